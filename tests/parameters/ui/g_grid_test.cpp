/*
 * Drives the parameter grid the way a user does, with synthetic clicks, keys and wheel events, and
 * checks both what the cells show and what reaches the parameters behind them. The fixture builds
 * a fresh method set and a grid that reads it, with a recording message sink and a fake instrument
 * behind both. A typical test finds a row by its name, clicks the value cell to open an editor,
 * types, and then leaves the cell by a key, a focus change or scrolling. Rows count from 1 here
 * and columns from 0, with the names in column 0, while Qt's own item and index calls count rows
 * from 0.
 */
#include "parameters/ui/g_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_interface.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

using grid_test::CellText;
using grid_test::ClickCell;
using grid_test::KeyClick;
using grid_test::KeyClicks;
using grid_test::RowOf;
using testing::ElementsAre;

// A grid showing the main method set, tall enough that no row needs scrolling.
class GridTest : public grid_test::ParameterWindowTest {
protected:
    void SetUp() override {
        // The base class installs the set factories, the message sink and the fake instrument, so
        // it has to run before the method set and the grid are built.
        ParameterWindowTest::SetUp();
        method_ = std::make_unique<Tmainmethodparameters>();
        grid_ = std::make_unique<Tmulticolparametergrid>();
        // 2600 pixels of height keep the rows in view, since ClickCell aims at the visible
        // rectangle of a cell.
        grid_->resize(420, 2600);
        grid_->Setparametersource(method_.get());
        grid_->show();
        // Delivers the pending show and resize events, so that the cells have their final places
        // before a test clicks on them.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The grid goes before the set: it has hooked itself into the set's OnRefresh and takes
        // that hook out when it is destroyed, which needs a living set.
        grid_.reset();
        method_.reset();
        ParameterWindowTest::TearDown();
    }

    Tmethodparameter& P(const std::string& name) { return method_->ParamByName(name); }
    // Row numbers shift when a boolean shows its children or the shown set changes, so they are
    // looked up by name. A missing name gives 0 and a test failure.
    int Row(const std::string& name) { return RowOf(*grid_, name); }

    std::unique_ptr<Tmainmethodparameters> method_;
    std::unique_ptr<Tmulticolparametergrid> grid_;
};

TEST_F(GridTest, ListLayoutShowsVisibleParametersWithNameValueAndUnit) {
    EXPECT_EQ(grid_->columnCount(), 3);
    EXPECT_EQ(grid_->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(grid_->horizontalHeaderItem(2)->text(), "Unit");
    // "Method", "Technique" and "Dconfig" are hidden.
    EXPECT_EQ(CellText(*grid_, 0, 1), "  Mode");
    EXPECT_EQ(CellText(*grid_, 1, 1), "Standard");
    const int start = Row("E start");
    EXPECT_EQ(CellText(*grid_, 1, start), "0.0000");
    EXPECT_EQ(CellText(*grid_, 2, start), " V");
    // A boolean with an inline child set is marked "+"; false, it lists no children.
    const int vsEoc = Row("vs Eoc");
    EXPECT_EQ(CellText(*grid_, 0, vsEoc), "+vs Eoc");
    EXPECT_EQ(CellText(*grid_, 1, vsEoc), "");  // drawn as a check box
    // HIRES follows directly on "vs Eoc", which shows that the children of a false boolean take no
    // rows.
    EXPECT_EQ(CellText(*grid_, 0, vsEoc + 1), "  HIRES");
    // A child set shown in its own dialog gives one row with two blanks.
    const int options = Row("Data Options");
    EXPECT_EQ(CellText(*grid_, 0, options), "  Data Options");
    EXPECT_EQ(CellText(*grid_, 0, options + 1), "+Automatic save");
    EXPECT_EQ(grid_->ParameterAt(1, start), &P("E start"));
    // The unit cell belongs to the same row but stands for no parameter, so only the value column
    // gives one.
    EXPECT_EQ(grid_->ParameterAt(2, start), nullptr);
}

TEST_F(GridTest, BooleanTogglesOnEveryClickAndShowsItsChildren) {
    grid_->noedit = true;  // toggling is not typing
    const int vsEoc = Row("vs Eoc");
    const int rowsBefore = grid_->ParameterRowCount();
    const int gridRows = grid_->rowCount();

    ClickCell(*grid_, 1, vsEoc);
    EXPECT_TRUE(P("vs Eoc").Working.Flag);
    // The row count grows by the number of shown children, as no other row changes between the two
    // readings.
    const int children = grid_->ParameterRowCount() - rowsBefore;
    EXPECT_GT(children, 0);
    // Children are indented by four blanks where a plain top-level name has two.
    EXPECT_EQ(CellText(*grid_, 0, vsEoc + 1).substr(0, 4), "    ");

    ClickCell(*grid_, 1, vsEoc);
    EXPECT_FALSE(P("vs Eoc").Working.Flag);
    EXPECT_EQ(grid_->ParameterRowCount(), rowsBefore);
    // The rows the children took go with them; no empty rows stay at the end.
    EXPECT_EQ(grid_->rowCount(), gridRows);
    // CellText takes rows from 1, so rowCount() names the last row itself. A leftover blank row
    // would give an empty text here.
    EXPECT_NE(CellText(*grid_, 0, grid_->rowCount()), "");
}

TEST_F(GridTest, NoeditOpensNoNumberEditor) {
    grid_->noedit = true;
    ClickCell(*grid_, 1, Row("E start"));
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    grid_->noedit = false;
    ClickCell(*grid_, 1, Row("E end"));
    EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
    // The editor opens with the value as the cell formats it: E end is 1 and reads "1.0000".
    EXPECT_EQ(grid_->NumberEditor()->text(), "1.0000");
}

TEST_F(GridTest, TypedNumberIsTakenOverOnDownAndTheEditorMoves) {
    const int start = Row("E start");
    ClickCell(*grid_, 1, start);
    ASSERT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
    // The first typed character replaces the "0.0000" the editor opened with. Were the old text
    // kept, the two together would be no number and Down would be refused.
    KeyClicks(grid_->NumberEditor(), "0.25");
    KeyClick(grid_->NumberEditor(), Qt::Key_Down);
    QApplication::processEvents();

    EXPECT_EQ(P("E start").Working.Value, 0.25);
    EXPECT_EQ(CellText(*grid_, 1, start), "0.2500");
    EXPECT_EQ(grid_->EditRow(), start + 1);
    // The same editor widget moves down a row and is loaded with that row's value, so the typed
    // 0.25 must be gone from it.
    EXPECT_EQ(grid_->NumberEditor()->text(), "1.0000");  // "E end"
    // Up takes over the untouched "1.0000" of E end, which passes its check, so the editor moves
    // back without a message.
    KeyClick(grid_->NumberEditor(), Qt::Key_Up);
    EXPECT_EQ(grid_->EditRow(), start);
    EXPECT_TRUE(Messages().empty());
}

// Text typed into a number cell and taken over with Return: a comma is the decimal point, and
// text that is no number of the parameter's kind is refused with a message, the value kept.
// The editor used to drop what it did not expect, so "0,5" became 5 V and "1.5" in an integer 15.
TEST_F(GridTest, ReturnTakesTypedTextOverOrRefusesItWithAMessage) {
    struct Case {
        const char* name;
        const char* typed;
        double value;         // E end (a float; 1 before)
        std::int32_t number;  // Duration (an integer)
        const char* message;  // empty when taken over
    };
    // Read once from the fixture's set. The sets built in the loop start with the same value, so
    // this is what Duration must still hold wherever a case leaves it alone.
    const std::int32_t duration = P("Duration").Working.IntValue;
    // Two kinds of refusal are covered. "1x5" and, for an integer, "1.5" fail as text, while "-3"
    // is a proper integer that fails the lower limit and so gets the other message. For E end
    // "0,5" is read as 0.5.
    const Case cases[] = {
        {"E end", "0,5", 0.5, duration, ""},
        {"E end", "1,5", 1.5, duration, ""},
        {"E end", "-0,25", -0.25, duration, ""},
        {"E end", "1x5", 1, duration, "Numerical format required for E end"},
        {"E end", "1+5", 1, duration, "Numerical format required for E end"},
        {"Duration", "7", 1, 7, ""},
        {"Duration", "1.5", 1, duration, "Numerical format required for Duration"},
        {"Duration", "1,5", 1, duration, "Numerical format required for Duration"},
        {"Duration", "-3", 1, duration, "Duration must be higher than 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.typed);
        // The grid must let go of the old set before the next line replaces it. A new pair for
        // each case keeps a refused text or a changed value from reaching the following case.
        grid_.reset();
        method_ = std::make_unique<Tmainmethodparameters>();
        grid_ = std::make_unique<Tmulticolparametergrid>();
        grid_->resize(420, 2600);
        grid_->Setparametersource(method_.get());
        grid_->show();
        // Leaves only the messages of this case for the exact comparison below.
        sink_.Clear();
        ClickCell(*grid_, 1, Row(c.name));
        ASSERT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
        KeyClicks(grid_->NumberEditor(), c.typed);
        KeyClick(grid_->NumberEditor(), Qt::Key_Return);
        QApplication::processEvents();

        EXPECT_EQ(P("E end").Working.Value, c.value);
        EXPECT_EQ(P("Duration").Working.IntValue, c.number);
        if (*c.message == '\0') {
            EXPECT_TRUE(Messages().empty());
            // An accepted Return closes the editor, unlike Down, which carries it on to the next
            // row.
            EXPECT_EQ(grid_->ActiveEditor(), nullptr);
        } else {
            EXPECT_THAT(Messages(), ElementsAre(c.message));
            EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
            // A refused text stays in the editor for correction, with the comma already turned
            // into a point: "1,5" for Duration is still there as "1.5".
            EXPECT_EQ(grid_->NumberEditor()->text(), QString(c.typed).replace(',', '.'));
        }
    }
}

TEST_F(GridTest, SelectionReportsTheCellAndTheHelpId) {
    // Collecting the calls instead of the last one also shows that a single click reports the
    // selection once.
    std::vector<std::pair<int, int>> selected;
    grid_->OnCellSelected = [&](int col, int row) { selected.emplace_back(col, row); };
    const int start = Row("E start");
    ClickCell(*grid_, 1, start);
    EXPECT_THAT(selected, ElementsAre(std::make_pair(1, start)));
    EXPECT_EQ(grid_->HelpContext, 1030);
    EXPECT_EQ(grid_->EditParameter(), &P("E start"));
}

// Leaving the number editor for another control takes its text over.
TEST_F(GridTest, LeavingTheEditorCommitsIt) {
    // Keyboard focus can pass between the editor and another control only inside an active window,
    // so the grid and a second line edit are put into one.
    QWidget window;
    grid_->setParent(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    const int start = Row("E start");
    ClickCell(*grid_, 1, start);
    ASSERT_TRUE(grid_->NumberEditor()->hasFocus());
    KeyClicks(grid_->NumberEditor(), "-2");
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(P("E start").Working.Value, -2);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_EQ(CellText(*grid_, 1, start), "-2.0000");
    // The window is destroyed at the end of this test and deletes its children with it. Taking the
    // grid out first leaves grid_ as its only owner.
    grid_->setParent(nullptr);
}

TEST_F(GridTest, BadNumberShowsTheMessageAndKeepsTheRow) {
    const int start = Row("E start");
    ClickCell(*grid_, 1, start);
    // Setting the text directly skips the key handling, so only the check made on leaving the cell
    // is tested.
    grid_->NumberEditor()->setText("abc");
    KeyClick(grid_->NumberEditor(), Qt::Key_Down);
    QApplication::processEvents();

    EXPECT_THAT(Messages(), ElementsAre("Numerical format required for E start"));
    EXPECT_EQ(grid_->EditRow(), start);
    EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
    EXPECT_EQ(P("E start").Working.Value, 0);

    // 99 is a number, so it passes the format check and fails the upper limit. Tab runs the same
    // check as Down and is held in the row too.
    grid_->NumberEditor()->setText("99");
    KeyClick(grid_->NumberEditor(), Qt::Key_Tab);
    // The format message from the first attempt is still in the sink, so only the newest one is
    // compared.
    EXPECT_EQ(Messages().back(), "E start must be lower than 10.9227 V");
    EXPECT_EQ(grid_->EditRow(), start);
}

TEST_F(GridTest, ScrollingIsRefusedWhileTheNumberFailsItsCheck) {
    // At 200 pixels the rows no longer fit, which gives the scroll bar a range to move in. The
    // fixture's height would leave nothing to scroll.
    grid_->resize(420, 200);
    QApplication::processEvents();
    ClickCell(*grid_, 1, Row("Duration"));
    ASSERT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
    // Makes sure the click landed on Duration in the small grid, as the steps below rely on an
    // integer with a lower limit.
    ASSERT_EQ(grid_->EditParameter(), &P("Duration"));
    // An exponent without digits is no integer, so the text fails its check.
    grid_->NumberEditor()->setText("1e");
    QScrollBar* bar = grid_->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();

    // Takes the path of a user's page click on the bar. A refused page step must leave the value
    // where it was and give a single message.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());

    // 5 is allowed, so the same page step now takes the text over, closes the editor and scrolls.
    // The message count stays at the 1 left by the refusal.
    grid_->NumberEditor()->setText("5");
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(GridTest, WheelIsRefusedWhileTheNumberFailsItsCheck) {
    grid_->resize(420, 200);
    QApplication::processEvents();
    ClickCell(*grid_, 1, Row("Duration"));
    grid_->NumberEditor()->setText("1");  // below its minimum of 2
    const int before = grid_->verticalScrollBar()->value();
    const QPointF at(grid_->viewport()->rect().center());
    // An angle delta of -120 is one notch of an ordinary wheel, turned to scroll down. It is sent
    // to the viewport, where a real wheel event over the cells arrives.
    QWheelEvent wheel(at, grid_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->viewport(), &wheel);
    EXPECT_EQ(grid_->verticalScrollBar()->value(), before);
    EXPECT_THAT(Messages(), ElementsAre("Duration must be higher than 2"));
    EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());

    // Backspace removes the "1" and the typed 5 stands alone, so the text passes the minimum and
    // the same wheel event scrolls.
    KeyClick(grid_->NumberEditor(), Qt::Key_Backspace);
    KeyClicks(grid_->NumberEditor(), "5");
    QApplication::sendEvent(grid_->viewport(), &wheel);
    EXPECT_GT(grid_->verticalScrollBar()->value(), before);
    // Scrolling itself took the number over, as no Return or other leaving key was pressed.
    EXPECT_EQ(P("Duration").Working.IntValue, 5);
}

TEST_F(GridTest, SelectRowRunsPendingEventsThroughTheClock) {
    // Stands in for the real clock and counts the pumps, so the test can tell that selecting a row
    // lets pending events run exactly once.
    platform::VirtualClock clock;
    grid_->Clock = &clock;
    grid_->SelectRow(3);
    // SelectRow counts from 1 and Qt from 0, so row 3 is Qt's row 2. The value column becomes
    // current.
    EXPECT_EQ(grid_->currentRow(), 2);
    EXPECT_EQ(grid_->currentColumn(), 1);
    EXPECT_EQ(clock.TickCount(), 1u);  // one pump
}

TEST_F(GridTest, CurrentRangeDropDownPerInstrument) {
    const int range = Row("Current Range");
    ClickCell(*grid_, 1, range);
    QComboBox* box = grid_->ChoiceEditor();
    ASSERT_EQ(grid_->ActiveEditor(), box);
    EXPECT_EQ(box->count(), 14);
    EXPECT_EQ(box->currentText(), "1mA");  // index 4
    int changes = 0;
    grid_->OnParameterChanged = [&](Tmulticolparametergrid&) { ++changes; };
    // A combo box does not emit activated when the program sets its index, so the signal a user's
    // choice would send is emitted by hand.
    box->setCurrentIndex(6);
    Q_EMIT box->activated(6);
    EXPECT_EQ(P("Current Range").Working.Index, 6);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grid_->ActiveEditor(), box);  // stays shown

    instrument_.facts.Brisane = true;  // a Brisane offers the ranges from 10 mA on
    // The drop-down is filled when its cell is opened. Going to another row and back makes it read
    // the changed instrument facts.
    ClickCell(*grid_, 1, Row("E start"));
    ClickCell(*grid_, 1, range);
    // The offset is what a box item lacks to the parameter's index: 14 ranges less the first 3
    // leave 11 items, and the stored index 6 is shown by item 3, "10uA".
    EXPECT_EQ(grid_->ChoiceOffset(), 3);
    EXPECT_EQ(box->count(), 11);
    EXPECT_EQ(box->currentText(), "10uA");
    // Item 0 must be stored as 0 + 3 = 3. Without the offset the parameter would get index 0, a
    // range this instrument does not offer.
    Q_EMIT box->activated(0);
    EXPECT_EQ(P("Current Range").Working.Index, 3);
    EXPECT_EQ(P("Current Range").GetValueText(), "10mA");
}

TEST_F(GridTest, StabilityOffersServiceItemsAtOnce) {
    // Raised after the grid was filled and without a refresh, so the service item shows that the
    // level is read when the drop-down opens.
    ProgramParameterFramework().AccessLevel = 2;
    ClickCell(*grid_, 1, Row("Stability"));
    ASSERT_EQ(grid_->ActiveEditor(), grid_->ChoiceEditor());
    EXPECT_EQ(grid_->ChoiceEditor()->count(), 7);
    EXPECT_EQ(grid_->ChoiceEditor()->itemText(6), "3MHz");
}

TEST_F(GridTest, ListAndGroupClicksOpenTheirDialogs) {
    std::vector<std::string> opened;
    ParameterDialogs& dialogs = ProgramParameterDialogs();
    for (std::uint8_t type : {0, 2, 4}) {
        // The type is captured by value because each handler runs long after its turn of the loop,
        // while the list of opened dialogs is shared by reference.
        dialogs.RegisterListDialog(type, [&, type](Tmethodparameters& set, Tmethodparameter& p) {
            EXPECT_EQ(&set, method_.get());
            // Checked from inside the dialog, as the button is drawn pressed only while the dialog
            // is being handled. After the last click the row is back at -1.
            EXPECT_EQ(grid_->PressedButtonRow(), Row(p.Working.Name));  // drawn pressed
            opened.push_back(std::to_string(type) + " " + p.Working.Name);
        });
    }
    dialogs.RegisterGroupDialog(
        17, [&](Tmethodparameter& p) { opened.push_back("17 " + p.Working.Name); });

    // Five rows are clicked but four dialogs are expected: the click on Report reaches none of the
    // handlers registered here.
    for (const char* name : {"Levels", "Tessel32_offsets", "Data Options", "Frequencies", "Report"})
        ClickCell(*grid_, 1, Row(name));

    EXPECT_THAT(opened,
                ElementsAre("2 Levels", "0 Tessel32_offsets", "17 Data Options", "4 Frequencies"));
    EXPECT_EQ(grid_->PressedButtonRow(), -1);
}

TEST_F(GridTest, AdapterRowOperationsReachTheRowParameter) {
    Parametergridinterface& rows = grid_->GridInterface();
    const int levels = Row("Levels");
    const int range = Row("Current Range");
    EXPECT_EQ(rows.RowName(levels), "  Levels");
    EXPECT_EQ(rows.RowKind(levels), ParameterKind::ListCount);
    EXPECT_EQ(rows.GetRowListId(levels), 5);
    EXPECT_EQ(rows.GetRowListId(range), 3);
    EXPECT_EQ(rows.GetRowIndex(range), 4);
    // Writing through the row changes the parameter itself: index 2 reads "100mA" when the
    // parameter is asked directly.
    rows.SetRowIndex(range, 2);
    EXPECT_EQ(P("Current Range").GetValueText(), "100mA");
    EXPECT_EQ(rows.GetRowList(range), &ProgramChoiceLists().List(3));
    // An id of 256 is refused by an exception, and the parameter must still have its old list id 3
    // afterwards.
    EXPECT_THROW(rows.SetRowListId(range, 256), platform::RangeError);
    EXPECT_EQ(P("Current Range").Working.ListId, 3);
    // 11 lies above the upper limit of 10.9227, so the check fails. 0.5 is accepted and comes back
    // formatted as "0.5000".
    EXPECT_FALSE(rows.CheckRowText(Row("E start"), "11"));
    EXPECT_TRUE(rows.SetRowValueText(Row("E start"), "0.5"));
    EXPECT_EQ(rows.RowDisplayText(Row("E start")), "0.5000");
    EXPECT_EQ(rows.ErrorText(), "error");
    EXPECT_EQ(rows.ButtonText(), "press to edit");
}

TEST_F(GridTest, FiveColumnLayoutShowsLimitsOfFloatsOnly) {
    // Setting Tag alone does not rebuild the columns. The layout changes with the refresh that
    // follows.
    grid_->Tag = 1;
    grid_->RefreshParameterGrid();
    EXPECT_EQ(grid_->columnCount(), 5);
    const int start = Row("E start");
    EXPECT_EQ(CellText(*grid_, 3, start), "-10.9227");
    EXPECT_EQ(CellText(*grid_, 4, start), "10.9227");
    const int vsEoc = Row("vs Eoc");
    EXPECT_EQ(CellText(*grid_, 3, vsEoc), "");
    EXPECT_EQ(CellText(*grid_, 4, vsEoc), "");
    // Column 5 is still within the adapter's range and gives null silently, while column 6 gives
    // null with a message. The sink is read between the two calls to tell them apart.
    EXPECT_EQ(grid_->ParameterAt(5, start), nullptr);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(grid_->ParameterAt(6, start), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("invalid col 6"));
}

TEST_F(GridTest, ColumnWidthsFollowTheGridWidth) {
    const int width = grid_->viewport()->width();
    const int names = grid_->columnWidth(0);
    const int units = grid_->columnWidth(2);
    EXPECT_GE(names, 100);
    EXPECT_GE(units, 40);
    // The value column takes what names and units leave, less 2 pixels. With a width of 400, names
    // of 120 and units of 40 it gets 238.
    EXPECT_EQ(grid_->columnWidth(1), width - names - units - 2);

    grid_->Tag = 1;
    grid_->LimitColumns = true;
    grid_->RefreshParameterGrid();
    grid_->resize(520, 2600);
    QApplication::processEvents();
    // What remains without names and units is shared by value, minimum and maximum, the two limits
    // being a pixel narrower. If w - u is 300, they get 100, 99 and 99.
    const int w = grid_->viewport()->width() - grid_->columnWidth(0);
    const int u = grid_->columnWidth(2);
    EXPECT_EQ(grid_->columnWidth(1), (w - u) / 3);
    EXPECT_EQ(grid_->columnWidth(3), (w - u) / 3 - 1);
    EXPECT_EQ(grid_->columnWidth(4), (w - u) / 3 - 1);
}

// Every shown name and unit is whole in its column in the grid's font, however the shown set
// changes, and the rows of parameters no longer shown go.
TEST_F(GridTest, NamesAreWholeAndRowsFollowTheShownSet) {
    const QFontMetrics metrics(grid_->font());
    // Run after each change of the shown set. A failing ASSERT inside leaves only this lambda, so
    // the test itself goes on.
    auto expectWhole = [&] {
        ASSERT_EQ(grid_->rowCount(), grid_->ParameterRowCount());
        for (int row = 1; row <= grid_->ParameterRowCount(); ++row)
            for (int col : {0, 2}) {
                const QString text = QString::fromStdString(CellText(*grid_, col, row));
                SCOPED_TRACE(text.toStdString());
                // The cell draws its text 2 pixels in from either side.
                EXPECT_LE(metrics.horizontalAdvance(text) + 4, grid_->columnWidth(col));
            }
    };
    ASSERT_GT(Row("Equilibration time"), 0);
    expectWhole();
    const int allRows = grid_->rowCount();

    // A set that shows only short names keeps the least widths and drops the other rows.
    for (std::int32_t i = 1; i <= method_->Count(); ++i) {
        // Param counts from 1 up to and including Count(). Names of up to 6 characters stay shown,
        // so "E end" is kept and "Duration" goes.
        Tmethodparameter& parameter = method_->Param(i);
        parameter.Working.InUse = parameter.Working.Name.size() <= 6;
    }
    grid_->RefreshParameterGrid();
    expectWhole();
    EXPECT_LT(grid_->rowCount(), allRows);
    EXPECT_EQ(grid_->columnWidth(0), 100);
    // Qt's item counts rows from 0, so this asks for the row after the last one, where no item may
    // be left over.
    EXPECT_EQ(grid_->item(grid_->rowCount(), 0), nullptr);

    // A long name shown again widens its column again.
    P("Equilibration time").Working.InUse = true;
    P("Equilibration time").Working.Name = "Equilibration time of the electrode";
    grid_->RefreshParameterGrid();
    expectWhole();
    EXPECT_GT(grid_->columnWidth(0), 100);
}

TEST_F(GridTest, MarkedRowIsPaintedAndCleared) {
    // Gives the background colour of a row's name cell as really painted. The pixel lies near the
    // right edge, where a name shorter than its column does not reach.
    auto ground = [&](int row) {
        const QImage image = grid_->viewport()->grab().toImage();
        const QRect cell = grid_->visualRect(grid_->model()->index(row - 1, 0));
        return QColor(image.pixel(cell.right() - 3, cell.center().y())).rgb();
    };
    const QRgb normal = ground(2);
    grid_->Setmarkedrow(2);
    EXPECT_EQ(grid_->markedrow(), 2);
    EXPECT_EQ(ground(2), QColor(0x77, 0xEE, 0xEE).rgb());
    grid_->Setmarkedrow(grid_->rowCount() + 1);  // past the last row: ignored
    EXPECT_EQ(grid_->markedrow(), 2);
    // -1 takes the mark away, and the row must be painted in its former colour again.
    grid_->Setmarkedrow(-1);
    EXPECT_EQ(ground(2), normal);
}

// A dynamic list is a table: one column per list column, one row per list row.
TEST_F(GridTest, TableLayoutShowsAListWithUnitHeaders) {
    Tmethodparameter& frequencies = P("Frequencies");
    grid_->Setparametersource(&ChildList(frequencies));
    EXPECT_EQ(grid_->columnCount(), 3);
    EXPECT_EQ(grid_->rowCount(), 5);
    EXPECT_EQ(grid_->horizontalHeaderItem(1)->text(), "freq / Hz");
    EXPECT_EQ(grid_->horizontalHeaderItem(2)->text(), "amp /mV");
    EXPECT_EQ(CellText(*grid_, 0, 3), "freq[3]");
    EXPECT_EQ(CellText(*grid_, 1, 3), "1000");
    EXPECT_EQ(CellText(*grid_, 2, 3), "10.00");
    // Items takes the column first and counts both from 1, just as ParameterAt does, so the same
    // pair names the same cell.
    EXPECT_EQ(grid_->ParameterAt(2, 3), &ChildList(frequencies).Items(2, 3));
    // The row names stand whole in their column, which is at least 40 wide; the value columns
    // share the rest.
    const int width = grid_->viewport()->width();
    const int names = grid_->columnWidth(0);
    EXPECT_GE(names, 40);
    for (int row = 1; row <= grid_->ParameterRowCount(); ++row)
        EXPECT_LE(QFontMetrics(grid_->font())
                          .horizontalAdvance(QString::fromStdString(CellText(*grid_, 0, row))) +
                      4,
                  names);
    // A table has no unit column, so two value columns halve the rest. With a width of 400 and
    // names of 50 each gets 348 / 2 = 174.
    EXPECT_EQ(grid_->columnWidth(1), (width - names - 2) / 2);
    EXPECT_EQ(grid_->columnWidth(2), (width - names - 2) / 2);

    ClickCell(*grid_, 2, 4);  // every value column is editable in a table
    EXPECT_EQ(grid_->ActiveEditor(), grid_->NumberEditor());
    EXPECT_EQ(grid_->EditCol(), 2);
    // The source is taken away while an editor is open on one of its cells. The grid must cope
    // with that and end up with no rows.
    grid_->Setparametersource(nullptr);
    EXPECT_EQ(grid_->ParameterRowCount(), 0);
}

// The adapter serves columns 1..5; wider lists are shown whole, and painting or clicking
// their further columns must not report "invalid col".
TEST_F(GridTest, ColumnsBeyondFiveArePaintedWithoutMessages) {
    std::unique_ptr<Tdynamiclistparameters> wide = CreateDynamicList(9);
    ASSERT_GT(wide->ColCount(), 6);
    wide->SetCount(2);
    grid_->Setparametersource(wide.get());
    ASSERT_EQ(grid_->columnCount(), wide->ColCount() + 1);
    // Grabbing the viewport makes the grid paint its cells, including those in the columns past
    // the fifth.
    grid_->viewport()->grab();
    // Column 6 is the first one for which the adapter would report "invalid col".
    ClickCell(*grid_, 6, 1);
    EXPECT_TRUE(Messages().empty());
    // The list belongs to this test and is destroyed before the fixture's grid, so the grid has to
    // let go of it first.
    grid_->Setparametersource(nullptr);
}

TEST_F(GridTest, RefreshOfTheSetRefillsAndDestroyingTheGridUnhooksIt) {
    // Changed directly in the parameter, so the cell keeps its old text until the set calls its
    // refresh hook.
    P("E start").Working.Value = 0.5;
    ASSERT_TRUE(method_->OnRefresh);
    method_->OnRefresh(*method_);
    EXPECT_EQ(CellText(*grid_, 1, Row("E start")), "0.5000");
    // The set lives on without the grid. A hook left in place would call into a destroyed object
    // at the next refresh.
    grid_.reset();
    EXPECT_FALSE(method_->OnRefresh);
}

// Every typed character shows, so that text which is no number is refused when the grid takes it
// over; a comma is the decimal point. Dropped characters used to change the value: "0,5" became 5.
TEST(Trightedit, ShowsEveryTypedCharacterWithACommaAsThePoint) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Letters and blanks are kept as typed and only the comma is changed, even in a text that is
    // no number: "12abc,3" shows as "12abc.3".
    const Case cases[] = {
        {"-1.5E-3", "-1.5E-3"}, {"1e+3", "1e+3"}, {"12abc,3", "12abc.3"}, {"-1.5", "-1.5"},
        {"2E4", "2E4"},         {" 7 ", " 7 "},   {"0,5", "0.5"},         {"1,5E-3", "1.5E-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Trightedit edit;
        KeyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text().toStdString(), c.shown);
    }
    Trightedit edit;
    // Editing keys still work beside the character handling: Backspace makes "123" into "12", and
    // Delete at the start leaves "2".
    KeyClicks(&edit, "123");
    KeyClick(&edit, Qt::Key_Backspace);
    KeyClick(&edit, Qt::Key_Home);
    KeyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "2");
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
}

}  // namespace
