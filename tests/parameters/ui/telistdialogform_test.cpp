/*
 * Drives the electrode offset dialog through its own buttons and fields and checks what ends up in
 * the method's Tessel32_offsets list. The fixture base supplies the method and the dialog; the
 * helpers here find widgets by caption or object name and read stored values. The tests load the
 * parameter, click or type, then read the list, since changes go to the method at once and not on
 * closing. The last test instead opens the dialog by a click in the method grid.
 */
#include "parameters/ui/telistdialogform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "parameters/ui/tkedit.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

using grid_test::CellText;

class OffsetsDialog : public grid_test::MethodDialogTest<TElistdialogForm> {
protected:
    Tmethodparameter& Offsets() { return method_->ParamByName("Tessel32_offsets"); }
    // Reads the stored number, not the grid's text. Column and electrode both count from 1, and
    // the row must exist already.
    double E(int i) { return ChildList(Offsets()).Items(1, i).Working.Value; }
    template <class T>
    T* Find(const char* name) {
        return dialog_->findChild<T*>(QString::fromLatin1(name));
    }
    // Gives null when no caption matches; the tests use the result unchecked, so the captions must
    // equal the dialog's exactly.
    QRadioButton* Radio(const char* text) {
        for (QRadioButton* button : dialog_->findChildren<QRadioButton*>())
            if (button->text() == QString::fromLatin1(text)) return button;
        return nullptr;
    }
};

TEST_F(OffsetsDialog, LinearDistributionRunsFromFirstToLastElectrode) {
    ASSERT_EQ(Offsets().Working.Rows, 0);
    dialog_->LoadFromParameter(*method_, Offsets());
    EXPECT_EQ(dialog_->windowTitle(), "Tessel32_offsets");
    EXPECT_TRUE(Radio("no offsets")->isChecked());

    Radio("32 offset values")->click();
    EXPECT_EQ(Offsets().Working.Rows, 32);
    EXPECT_EQ(dialog_->Grid()->rowCount(), 32);
    Find<QPushButton>("Button2")->click();

    // The step is 2/31, about 0.064516, so electrode 2 gets -1 + 0.064516 = -0.935484 and
    // electrode 16 gets -1 + 15 * 2/31 = -0.032258. The ends -1 and 1 are what the fields hold
    // when nothing is typed.
    const std::pair<int, double> cases[] = {
        {1, -1}, {2, -0.935484}, {16, -0.032258}, {17, 0.032258}, {32, 1}};
    for (const auto& [electrode, value] : cases) {
        SCOPED_TRACE(electrode);
        EXPECT_NEAR(E(electrode), value, 5e-7);  // six places
    }
    EXPECT_EQ(CellText(*dialog_->Grid(), 1, 2), "-0.9355");
}

// Enter in a field takes the number and clicks no button: the ramp applied stays.
TEST_F(OffsetsDialog, EnterInAFieldAppliesNothing) {
    dialog_->LoadFromParameter(*method_, Offsets());
    dialog_->show();
    QApplication::processEvents();
    Radio("32 offset values")->click();
    Find<QPushButton>("Button2")->click();
    // Makes sure the ramp is in place, as otherwise the last checks would prove nothing.
    ASSERT_NEAR(E(32), 1, 1e-12);
    TKedit* last = Find<TKedit>("Kedit3");
    last->setFocus();
    last->selectAll();
    grid_test::KeyClicks(last, "0.5");
    // In a QDialog, Return can click a default button. Were Button2 clicked here, the ramp would
    // run to 0.5 and electrode 32 would no longer hold 1.
    grid_test::KeyClick(last, Qt::Key_Return, "\r");
    QApplication::processEvents();
    EXPECT_NEAR(E(1), -1, 1e-12);
    EXPECT_NEAR(E(32), 1, 1e-12);
}

// A value typed into the grid is taken when the dialog closes by its close box.
TEST_F(OffsetsDialog, AValueTypedInTheGridSurvivesTheCloseBox) {
    dialog_->LoadFromParameter(*method_, Offsets());
    dialog_->show();
    QApplication::processEvents();
    Radio("32 offset values")->click();
    Tmulticolparametergrid& grid = *dialog_->Grid();
    grid_test::ClickCell(grid, 1, 3);
    // The keys are sent to the number editor directly, so it has to be the one open on the clicked
    // cell.
    ASSERT_EQ(grid.ActiveEditor(), static_cast<QWidget*>(grid.NumberEditor()));
    grid.NumberEditor()->selectAll();
    grid_test::KeyClicks(grid.NumberEditor(), "0.25");
    // No Return was sent, so 0.25 is still just text in the editor and closing has to store it.
    dialog_->close();
    QApplication::processEvents();
    EXPECT_EQ(E(3), 0.25);
}

TEST_F(OffsetsDialog, SingleValueAndEqualEndsFillEveryElectrode) {
    dialog_->LoadFromParameter(*method_, Offsets());
    Radio("32 offset values")->click();
    Find<TKedit>("Kedit1")->setText("0.125");
    Find<QPushButton>("Button1")->click();
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(E(i), 0.125);

    Find<TKedit>("Kedit2")->setText("0.5");
    Find<TKedit>("Kedit3")->setText("0.5");
    // Equal ends make the step 0, so the ramp becomes a constant.
    Find<QPushButton>("Button2")->click();
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(E(i), 0.5);

    // Back to none and to 32 again: the rows start from the default.
    Radio("no offsets")->click();
    EXPECT_EQ(Offsets().Working.Rows, 0);
    Radio("32 offset values")->click();
    // Electrode 32 held 0.5 before; reading 0 shows that the old rows were dropped and not kept
    // aside.
    EXPECT_EQ(E(32), 0);
}

TEST_F(OffsetsDialog, WithNoOffsetsApplyDoesNothing) {
    dialog_->LoadFromParameter(*method_, Offsets());
    Find<QPushButton>("Button1")->click();
    Find<QPushButton>("Button2")->click();
    EXPECT_EQ(Offsets().Working.Rows, 0);
    // The parameter's row count and the child list's own count are separate figures and must
    // agree.
    EXPECT_EQ(ChildList(Offsets()).RowCount(), 0);
}

// A file may hold another count: it opens as "32 offset values" and keeps its rows.
TEST_F(OffsetsDialog, OtherCountFromAFileOpensUnchanged) {
    // Done before loading, because the test is about a count, 5, that neither radio button stands
    // for.
    ResizeListParameter(Offsets(), 5);
    ChildList(Offsets()).Items(1, 5).Working.Value = 0.3;
    dialog_->LoadFromParameter(*method_, Offsets());
    EXPECT_TRUE(Radio("32 offset values")->isChecked());
    EXPECT_EQ(Offsets().Working.Rows, 5);
    EXPECT_EQ(E(5), 0.3);
    Find<QPushButton>("Button1")->click();  // writes the rows there are
    EXPECT_EQ(E(5), 0);
    EXPECT_EQ(ChildList(Offsets()).RowCount(), 5);
}

TEST_F(OffsetsDialog, GridClickRunsTheRegisteredDialog) {
    RegisterOffsetsDialog(ProgramParameterDialogs());
    std::string title;
    // Must exist before the click below: the dialog runs modally inside that click, and this
    // callback is what answers and ends it.
    ModalAnswerer answerer([&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
            if (button->text() == "32 offset values") button->click();
        static_cast<QDialog*>(dialog)->accept();
    });
    grid_test::ClickMethodRow(*method_, "Tessel32_offsets");
    EXPECT_EQ(title, "Tessel32_offsets");
    EXPECT_EQ(Offsets().Working.Rows, 32);
}

}  // namespace
