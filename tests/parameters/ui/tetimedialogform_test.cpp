/*
 * Checks the dialog that edits lists of timed levels: potential levels, current levels and
 * pretreatment. The tests set the interval, mode and range in the method first, because loading
 * works out units, limits and raised times from them, and then load one list. They press buttons
 * by caption and compare the stored cells, the grid's text and the messages shown. Closing is part
 * of what is tested, since the dialog refuses it when the levels give too many data points for the
 * acquisition mode.
 */
#include "parameters/ui/tetimedialogform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <string>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

using grid_test::CellText;
using testing::ElementsAre;

// Compared as a whole with the message shown, so a change of wording in the dialog has to be made
// here too.
const char kHiSpeedMessage[] =
    "Too many datapoints for HiSpeed mode >8192. Use standard mode, or reduce leveldurations, or "
    "increase interval time";
const char kFastScanMessage[] =
    "Too many datapoints for Fastscan mode >16Msamples. Reduce leveldurations, or increase "
    "interval time";

class LevelDialog : public grid_test::MethodDialogTest<TEtimedialogform> {
protected:
    // By name among all parameters, in use or not.
    Tmethodparameter& P(const std::string& name) {
        for (std::int32_t i = 1; i <= method_->Count(); ++i)
            if (method_->Param(i).Working.Name == name) return method_->Param(i);
        // Marks the test as failed but lets it run on; the first parameter is returned just
        // because a reference is needed.
        ADD_FAILURE() << name;
        return method_->Param(1);
    }
    p_parrecord& Cell(const std::string& list, const std::string& cell) {
        return ChildList(P(list)).ParamByName(cell).Working;
    }
    // Levels of the given lengths, in seconds.
    void SetTimes(const std::string& list, std::initializer_list<double> times) {
        // Resizing comes first, because a cell such as time[3] can be looked up only once its row
        // exists.
        ResizeListParameter(P(list), static_cast<std::int32_t>(times.size()));
        int i = 1;
        for (double t : times) Cell(list, "time[" + std::to_string(i++) + "]").Value = t;
    }
    void Press(const char* caption) {
        for (QPushButton* button : dialog_->findChildren<QPushButton*>())
            if (button->text() == QString::fromLatin1(caption)) return button->click();
        ADD_FAILURE() << caption;
    }
};

TEST_F(LevelDialog, MillisecondIntervalShowsTimesInMsWithTheirLimits) {
    P("Interval time").Working.Value = 0.1;
    // Prefix -1 stands for milli, which is what makes the dialog open in ms.
    P("Interval time").Working.Prefix = -1;
    SetTimes("Levels", {0.5, 0.05, 2});

    dialog_->LoadFromParameter(*method_, P("Levels"));

    EXPECT_EQ(dialog_->windowTitle(), "Levels");
    EXPECT_EQ(dialog_->LevelCount()->value(), 3);
    EXPECT_EQ(dialog_->UnitBox()->currentText(), "ms");
    EXPECT_TRUE(dialog_->RangePanel()->isHidden());
    for (const char* name : {"time[1]", "time[2]", "time[3]"}) {
        SCOPED_TRACE(name);
        // Limits and values stay in seconds whatever unit is shown: the least is the interval, the
        // greatest 0.1 * 4294901760 = 429490176.
        EXPECT_EQ(Cell("Levels", name).Min, 0.1);
        EXPECT_DOUBLE_EQ(Cell("Levels", name).Max, 429490176.0);
    }
    EXPECT_EQ(Cell("Levels", "time[2]").Value, 0.1);  // raised to the interval
    EXPECT_EQ(dialog_->Grid()->horizontalHeaderItem(2)->text(), "time /ms");
    EXPECT_EQ(CellText(*dialog_->Grid(), 2, 1), "500");
    EXPECT_EQ(CellText(*dialog_->Grid(), 2, 2), "100");
    // The potential column follows the instrument.
    EXPECT_EQ(Cell("Levels", "E[3]").Max, 10);

    dialog_->UnitBox()->setCurrentIndex(0);
    // Setting the index from code does not emit activated in Qt, so the signal a user's pick would
    // send is sent by hand.
    Q_EMIT dialog_->UnitBox()->activated(0);
    EXPECT_EQ(CellText(*dialog_->Grid(), 2, 1), "0.5");
}

TEST_F(LevelDialog, CloseChecksThePointsOfTheAcquisitionMode) {
    struct Case {
        const char* name;
        std::int32_t dconfig;
        double interval;
        std::initializer_list<double> times;
        std::string message;  // empty when it closes
    };
    // Points are the summed times over the interval. 5 + 3.2 s at 0.001 s give 8200, above 8192,
    // while 5 + 3.1 s give 8100. For FastScan, 16 s at 1e-6 s is exactly 16000000 and still
    // passes; one microsecond more does not. The standard case has 2000000 points and closes
    // without a message.
    const Case cases[] = {
        {"HiSpeed 8200 points", 2, 0.001, {5, 3.2}, kHiSpeedMessage},
        {"HiSpeed 8100 points", 2, 0.001, {5, 3.1}, ""},
        {"FastScan 16000000 points", 6, 1e-6, {16}, ""},
        {"FastScan one point more", 6, 1e-6, {16.000001}, kFastScanMessage},
        {"standard", 0, 0.001, {1000, 1000}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        // A refused dialog stays open, so each case gets a new one and an emptied message list.
        dialog_ = std::make_unique<TEtimedialogform>();
        P("Dconfig").Working.IntValue = c.dconfig;
        P("Interval time").Working.Value = c.interval;
        SetTimes("Levels", c.times);
        // Loaded after the mode, interval and times are set, so the dialog starts from this case's
        // method.
        dialog_->LoadFromParameter(*method_, P("Levels"));
        dialog_->show();

        Press("Close");
        if (c.message.empty()) {
            EXPECT_TRUE(Messages().empty());
            EXPECT_FALSE(dialog_->isVisible());
            continue;
        }
        EXPECT_THAT(Messages(), ElementsAre(c.message));
        EXPECT_TRUE(dialog_->isVisible());
        // The title bar runs the same check.
        dialog_->close();
        // The second attempt adds the same message again and the dialog still stays open.
        EXPECT_THAT(Messages(), ElementsAre(c.message, c.message));
        EXPECT_TRUE(dialog_->isVisible());
    }
}

TEST_F(LevelDialog, PretreatmentCountsSecondsAndStopsAtFiveLevels) {
    // With an ordinary list this prefix would select ms; pretreatment stays in seconds and locks
    // the unit box.
    P("Interval time").Working.Prefix = -1;
    SetTimes("Pretreatment", {2.4, 0.5, 1, 1, 1});
    dialog_->LoadFromParameter(*method_, P("Pretreatment"));

    EXPECT_EQ(dialog_->UnitBox()->currentText(), "s");
    EXPECT_FALSE(dialog_->UnitBox()->isEnabled());
    EXPECT_FALSE(dialog_->RangePanel()->isEnabled());
    EXPECT_EQ(dialog_->LevelCount()->maximum(), 5);
    EXPECT_EQ(Cell("Pretreatment", "time[2]").Value, 1);  // the interval counts as 1 s
    // With 0.5 raised to 1 the times add up to 6.4 s, which counts as 6 points.
    EXPECT_EQ(dialog_->CountDataPoints(), 6);
    // Five levels is the maximum, so this press must change nothing.
    Press("Insert Level");
    EXPECT_EQ(P("Pretreatment").Working.Rows, 5);
    dialog_->LevelCount()->stepDown();
    EXPECT_EQ(P("Pretreatment").Working.Rows, 4);
    EXPECT_EQ(ChildList(P("Pretreatment")).RowCount(), 4);
}

TEST_F(LevelDialog, CurrentLevelsFollowTheRangeDropDown) {
    P("Dconfig").Working.IntValue = 1;
    P("Current Range").Working.Index = 3;
    dialog_->LoadFromParameter(*method_, P("I_Levels"));

    EXPECT_FALSE(dialog_->RangePanel()->isHidden());
    QComboBox* ranges = dialog_->RangeBox();
    EXPECT_EQ(ranges->count(), 10);
    EXPECT_EQ(ranges->currentText(), "10mA");
    // The limit is four times the range: 4 * 10 mA = 0.04 A, in both directions.
    EXPECT_DOUBLE_EQ(Cell("I_Levels", "I[2]").Max, 0.04);
    EXPECT_DOUBLE_EQ(Cell("I_Levels", "I[2]").Min, -0.04);
    EXPECT_EQ(dialog_->Grid()->horizontalHeaderItem(1)->text(), "I /mA");

    ranges->setCurrentIndex(5);
    Q_EMIT ranges->activated(5);
    EXPECT_EQ(ranges->currentText(), "100uA");
    EXPECT_EQ(P("Current Range").Working.Index, 5);
    // The new range moves the limits at once: 4 * 100 uA = 4e-4 A, and the prefix goes from milli
    // to micro.
    EXPECT_DOUBLE_EQ(Cell("I_Levels", "I[1]").Max, 4e-4);
    EXPECT_EQ(Cell("I_Levels", "I[1]").Prefix, -2);
}

// The list offered starts at the instrument's first range, so the item picked is the range
// stored (the 32-electrode module used to add 4 to a list that did not start there).
TEST_F(LevelDialog, RangePickedIsTheRangeStoredWithThe32ElectrodeModule) {
    instrument_.facts.Brisane = true;
    instrument_.facts.Tessel32 = true;
    P("Dconfig").Working.IntValue = 1;
    P("Current Range").Working.Index = 5;
    dialog_->LoadFromParameter(*method_, P("I_Levels"));
    QComboBox* ranges = dialog_->RangeBox();
    EXPECT_EQ(ranges->currentText(), "100uA");
    // The box itself still stands on 100uA; the item number in the signal decides. Item 0 is the
    // first range offered, index 4, so 4 + 0 is stored.
    Q_EMIT ranges->activated(0);
    EXPECT_EQ(P("Current Range").Working.Index, 4);
    EXPECT_EQ(P("Current Range").GetValueText(), "1mA");
}

TEST_F(LevelDialog, InsertPutsATemplateLevelAtTheSelectedRow) {
    // An interval other than 0.1 keeps the template's time of 0.1 s apart from the least time
    // allowed.
    P("Interval time").Working.Value = 0.01;
    SetTimes("Levels", {1, 2, 3});
    Cell("Levels", "E[2]").Value = 0.7;
    dialog_->LoadFromParameter(*method_, P("Levels"));
    // SelectRow counts from 1 and currentRow from 0, so the second level is 2 here and 1 in the
    // check below.
    dialog_->Grid()->SelectRow(2);

    Press("Insert Level");

    EXPECT_EQ(P("Levels").Working.Rows, 4);
    EXPECT_EQ(dialog_->LevelCount()->value(), 4);
    EXPECT_EQ(Cell("Levels", "E[2]").Value, 0);
    EXPECT_EQ(Cell("Levels", "time[2]").Value, 0.1);
    // The inserted level gets its limits from the interval as loaded levels do, not just its
    // values.
    EXPECT_DOUBLE_EQ(Cell("Levels", "time[2]").Max, 0.01 * 4294901760.0);
    // The former second level, 0.7 V for 2 s, has moved down to third place with both its values.
    EXPECT_EQ(Cell("Levels", "E[3]").Value, 0.7);
    EXPECT_EQ(Cell("Levels", "time[3]").Value, 2);
    EXPECT_EQ(dialog_->Grid()->currentRow(), 1);

    Press("Delete Level");  // the selected second level
    EXPECT_EQ(P("Levels").Working.Rows, 3);
    EXPECT_EQ(Cell("Levels", "E[2]").Value, 0.7);
}

TEST_F(LevelDialog, DeleteWithoutSelectionRemovesTheLastLevel) {
    SetTimes("Levels", {1, 2});
    dialog_->LoadFromParameter(*method_, P("Levels"));
    Press("Delete Level");
    EXPECT_EQ(P("Levels").Working.Rows, 1);
    Press("Delete Level");
    // The list is already empty here: the count goes 2, 1, 0 and then stays 0.
    Press("Delete Level");
    EXPECT_EQ(P("Levels").Working.Rows, 0);
    EXPECT_EQ(dialog_->LevelCount()->value(), 0);
    // Inserting must also work with no level left to select or to copy from.
    Press("Insert Level");
    EXPECT_EQ(P("Levels").Working.Rows, 1);
    EXPECT_EQ(Cell("Levels", "time[1]").Min, 0.2);  // the method's interval
}

TEST_F(LevelDialog, GridClickRunsTheRegisteredDialog) {
    RegisterLevelTimeDialog(ProgramParameterDialogs());
    std::string title;
    // Set up before the click, which does not return until the modal dialog is closed.
    ModalAnswerer answerer([&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        dialog->close();
    });
    grid_test::ClickMethodRow(*method_, "Levels");
    EXPECT_EQ(title, "Levels");
}

// A comma typed into a level's cell is its decimal point; the grid's editor used to drop it, so
// "0,5" became a level of 5 V.
TEST_F(LevelDialog, ACommaTypedIntoALevelIsItsDecimalPoint) {
    SetTimes("Levels", {1, 2});
    dialog_->LoadFromParameter(*method_, P("Levels"));
    dialog_->show();
    Tmulticolparametergrid& grid = *dialog_->Grid();
    // Makes sure that column 1 is the potential, so that the typed text does not land in a time.
    ASSERT_EQ(grid.horizontalHeaderItem(1)->text(), "E / V");
    grid_test::ClickCell(grid, 1, 2);
    ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor());
    grid_test::KeyClicks(grid.NumberEditor(), "0,5");
    grid_test::KeyClick(grid.NumberEditor(), Qt::Key_Return);

    EXPECT_EQ(Cell("Levels", "E[2]").Value, 0.5);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
