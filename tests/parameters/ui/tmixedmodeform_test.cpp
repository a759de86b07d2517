/*
 * Checks the dialog for measurements built from levels that each have their own control mode and
 * properties. One grid lists the levels with a mode and a summary text, the other shows the
 * properties of the level selected there. The fixture switches the Stages parameter on and fixes
 * the range and interval, and a test then adjusts the method before loading it. The checks cover
 * which properties are shown, their limits and units, the summaries, and the saved method.
 */
#include "parameters/ui/tmixedmodeform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

using grid_test::CellText;

class MixedModeDialog : public grid_test::MethodDialogTest<TMixedModeForm> {
protected:
    void SetUp() override {
        grid_test::MethodDialogTest<TMixedModeForm>::SetUp();
        // Walks through the parameters by number, which finds Stages even while it is not in use.
        for (int i = 1; i <= method_->Count(); ++i)
            if (method_->Param(i).Working.Name == "Stages") stages_ = &method_->Param(i);
        ASSERT_NE(stages_, nullptr);
        stages_->Working.InUse = true;
        // Comes after InUse is set, so that the index is built with Stages in use and the lookups
        // below work on it.
        method_->RebuildIndex();
        Method("Current Range").Working.Index = 3;  // 10 mA
        Method("Interval time").Working.Value = 0.1;
    }

    Tmethodparameter& Method(const std::string& path) {
        // Rebuilt before each lookup, since tests change what is in use and an older index could
        // be out of date.
        method_->RebuildIndex();
        return method_->ParamByName(path);
    }
    Tdynamiclistparameters& Levels() { return ChildList(*stages_); }
    // In the list, column 1 holds the mode and column 2 the level: its text is the summary, its
    // child set the properties.
    std::string Summary(int level) { return Levels().Items(2, level).Working.Text; }
    // Finds properties that are hidden at the moment too. It throws on an unknown name because
    // there is no reference to return.
    Tmethodparameter& Property(int level, const std::string& name) {
        Tmethodparameters& props = *Levels().Items(2, level).ChildSet;
        for (int i = 1; i <= props.Count(); ++i)
            if (props.Param(i).Working.Name == name) return props.Param(i);
        throw std::logic_error("no property " + name);
    }
    // 1-based row of the properties grid naming name; 0 when it is not shown.
    int ShownRow(const std::string& name) {
        return grid_test::ShownRow(*dialog_->PropertiesGrid(), name);
    }
    void Load() {
        dialog_->resize(900, 600);
        // Changes a test makes to the method belong before this, as limits, shown properties and
        // summaries are worked out from it on loading.
        dialog_->LoadFromParameter(*method_, *stages_);
        dialog_->show();
        QApplication::processEvents();
    }
    // Picks mode item `mode` in level row's Mode cell, as the user does with the drop-down.
    void ChooseMode(int row, int mode) {
        Tmulticolparametergrid& grid = *dialog_->LevelsGrid();
        // Qt counts rows from 0 and the levels count from 1; column 1 is the mode in both.
        grid.setCurrentCell(row - 1, 1);
        ASSERT_EQ(grid.ActiveEditor(), grid.ChoiceEditor());
        grid.ChoiceEditor()->setCurrentIndex(mode);
        // Setting the index does not emit activated, so the signal of a user's pick is sent by
        // hand.
        Q_EMIT grid.ChoiceEditor()->activated(mode);
    }

    Tmethodparameter* stages_ = nullptr;
};

TEST_F(MixedModeDialog, LoadShowsLevelOneAndEverySummary) {
    Property(2, "E applied").Working.Value = 0.5;
    Load();
    EXPECT_EQ(dialog_->windowTitle(), "Stages");
    EXPECT_EQ(dialog_->UpDown()->value(), stages_->Working.Rows);
    EXPECT_EQ(dialog_->PropertiesPanel()->title(), "Properties for Level[1]");
    EXPECT_EQ(dialog_->CurrentLevel(), 1);
    // Level 2 is not the selected one, so this shows that loading writes the summaries of other
    // levels as well.
    EXPECT_EQ(Summary(2), "E=0.500 V for 10 s");
    EXPECT_EQ(CellText(*dialog_->LevelsGrid(), 2, 2), "E=0.500 V for 10 s");
    EXPECT_EQ(CellText(*dialog_->LevelsGrid(), 1, 2), "E control");

    // Qt's row 2 is the third level; the properties grid has to switch to that level's own set.
    dialog_->LevelsGrid()->setCurrentCell(2, 2);
    EXPECT_EQ(dialog_->PropertiesPanel()->title(), "Properties for Level[3]");
    EXPECT_EQ(dialog_->PropertiesGrid()->parametersource(), Levels().Items(2, 3).ChildSet.get());
}

TEST_F(MixedModeDialog, SwitchingTheSweepOnHidesDurationAtOnce) {
    Property(1, "E applied").Working.Value = 0.5;
    Load();
    ASSERT_NE(ShownRow("Duration"), 0);
    grid_test::ClickCell(*dialog_->PropertiesGrid(), 1, ShownRow("SweepE"));
    EXPECT_TRUE(Property(1, "SweepE").Working.Flag);
    // A sweep's length follows from its ends and its rate, so Duration gives way to E end, and the
    // summary changes from a time to a rate.
    EXPECT_EQ(ShownRow("Duration"), 0);
    EXPECT_NE(ShownRow("E end"), 0);
    EXPECT_EQ(Summary(1), "E=0.500 V to 1.000 V at 10.0mV/s");
    // The levels grid is redrawn at once too, without the level being left.
    EXPECT_EQ(CellText(*dialog_->LevelsGrid(), 2, 1), "E=0.500 V to 1.000 V at 10.0mV/s");
}

TEST_F(MixedModeDialog, AutomaticRangingHidesTheCurrentConditions) {
    Method("AutoCR").Working.Flag = true;
    Load();
    for (const char* name : {"Until I>", "Until I<", "Until dI/dt>", "Until dI/dt<",
                             "Until Ifraction<", "Until |Q|>"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownRow(name), 0);
    }
    // The analog input's condition stays, so it is only the conditions on current that go.
    EXPECT_NE(ShownRow("Until An1>"), 0);
}

TEST_F(MixedModeDialog, WithoutRangingCurrentConditionsShowTheRangesUnit) {
    Method("AutoCR").Working.Flag = false;
    Load();
    const int row = ShownRow("Until I>");
    ASSERT_NE(row, 0);
    // Clicking the condition switches it on and opens its value row below. Rows shift by that, so
    // the value row is looked up after the click.
    grid_test::ClickCell(*dialog_->PropertiesGrid(), 1, row);
    ASSERT_NE(ShownRow("value"), 0);
    EXPECT_EQ(CellText(*dialog_->PropertiesGrid(), 2, ShownRow("value")), "mA");
    // The limit of 1 A is written in the unit of the 10 mA range, hence 1000.000mA.
    EXPECT_EQ(Summary(1), "E=0.000 V for 10 s or until:  I>1000.000mA");
}

TEST_F(MixedModeDialog, OpenCellDropsThePotentialPropertiesFromGridAndMethod) {
    // Both flags are on beforehand, so the change of mode has to remove properties that are in
    // use, with what hangs under them.
    Property(1, "SweepE").Working.Flag = true;
    Property(1, "Define Eac").Working.Flag = true;
    Load();
    ChooseMode(1, 2);
    EXPECT_EQ(Levels().Items(1, 1).Working.Index, 2);
    for (const char* name : {"E applied", "SweepE", "Define Eac", "Record ac"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownRow(name), 0);
    }
    EXPECT_NE(ShownRow("Duration"), 0);
    // An open cell has no applied value, so the summary starts at the blank before the duration.
    EXPECT_EQ(Summary(1), " for 10 s");

    std::string stream;
    method_->SaveToStream(stream);
    // The properties must leave the saved method as well as the grid, while Duration, which still
    // applies, is written.
    EXPECT_EQ(stream.find("Properties[1].E applied="), std::string::npos);
    EXPECT_EQ(stream.find("Properties[1].SweepE"), std::string::npos);
    EXPECT_EQ(stream.find("Properties[1].Define Eac"), std::string::npos);
    EXPECT_NE(stream.find("Properties[1].Duration=10\r\n"), std::string::npos);
}

TEST_F(MixedModeDialog, AMirloOffersNoAnalogConditionsOrOutputs) {
    instrument_.facts.Brisane = true;
    instrument_.facts.Mirlo = true;
    Levels().Items(1, 2).Working.Index = 3;  // Z control
    Load();
    for (const char* name :
         {"Until An1>", "Until An1<", "Until dAn1/dt>", "Until dAn1/dt<", "AnOut1", "Digouts"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownRow(name), 0);
    }
    // For a mode the instrument lacks, the notice takes the place of the whole summary.
    EXPECT_EQ(Summary(2), "This control not available for Mirlo");
}

TEST_F(MixedModeDialog, LimitsFollowTheMethodsRangeAndInterval) {
    Levels().Items(1, 1).Working.Index = 1;  // I control
    Levels().Items(1, 2).Working.Index = 3;  // Z control
    Property(1, "SweepI").Working.Flag = true;
    Load();
    // Four times the 10 mA range set in the fixture: 0.04 A in both directions.
    EXPECT_DOUBLE_EQ(Property(1, "I applied").Working.Max, 0.04);
    EXPECT_DOUBLE_EQ(Property(1, "I applied").Working.Min, -0.04);
    EXPECT_EQ(CellText(*dialog_->PropertiesGrid(), 2, ShownRow("I applied")), "mA");
    const Tmethodparameters& sweep = *Property(1, "SweepI").ChildSet;
    EXPECT_DOUBLE_EQ(sweep.Parameters.Items(2)->Working.Min, 4e-05);
    EXPECT_DOUBLE_EQ(sweep.Parameters.Items(2)->Working.Max, 0.08);
    EXPECT_DOUBLE_EQ(Property(2, "Z applied").Working.Max, 200);
    EXPECT_DOUBLE_EQ(Property(2, "Z applied").Working.Min, 0);
}

TEST_F(MixedModeDialog, LevelsAreAddedInsertedAndDeleted) {
    Load();
    // Unlike activated on a combo box, a spin box's valueChanged is sent when code sets the value,
    // so this alone removes the extra levels.
    dialog_->UpDown()->setValue(2);
    EXPECT_EQ(stages_->Working.Rows, 2);
    EXPECT_EQ(dialog_->LevelsGrid()->rowCount(), 2);

    Property(2, "E applied").Working.Value = 0.25;
    dialog_->LevelsGrid()->setCurrentCell(1, 1);
    dialog_->findChild<QPushButton*>(QStringLiteral("ButtonInsertLine"))->click();
    EXPECT_EQ(stages_->Working.Rows, 3);
    EXPECT_EQ(dialog_->UpDown()->value(), 3);
    // The new level takes second place with the default 0 V, and the level with 0.25 V moves to
    // third.
    EXPECT_EQ(Summary(2), "E=0.000 V for 10 s");
    EXPECT_EQ(Summary(3), "E=0.250 V for 10 s");
    EXPECT_EQ(dialog_->LevelsGrid()->currentRow(), 1);

    dialog_->LevelsGrid()->setCurrentCell(2, 1);
    dialog_->findChild<QPushButton*>(QStringLiteral("Buttondeleteline"))->click();
    EXPECT_EQ(stages_->Working.Rows, 2);
    EXPECT_EQ(dialog_->UpDown()->value(), 2);
    // The deleted level was the last, so the selection falls back to Qt's row 1, which is level 2.
    EXPECT_EQ(dialog_->LevelsGrid()->currentRow(), 1);
    EXPECT_EQ(dialog_->CurrentLevel(), 2);

    // The last level stays, and nothing happens without a selection.
    dialog_->UpDown()->setValue(1);
    dialog_->LevelsGrid()->setCurrentCell(0, 1);
    // The handler is called directly, so the rule is checked in the handler itself and not through
    // the button's state.
    dialog_->ButtondeletelineClick();
    EXPECT_EQ(stages_->Working.Rows, 1);
    // In Qt, cell -1, -1 means that no cell is current.
    dialog_->LevelsGrid()->setCurrentCell(-1, -1);
    dialog_->ButtonInsertLineClick();
    EXPECT_EQ(stages_->Working.Rows, 1);
}

TEST_F(MixedModeDialog, GridClickRunsTheDialogAndCloseRefreshesTheSummaries) {
    RegisterMixedModeDialog(ProgramParameterDialogs());
    std::string title;
    ModalAnswerer answerer([&](QWidget* widget) {
        auto* dialog = qobject_cast<TMixedModeForm*>(widget);
        // The callback may be handed another kind of widget; the cast then gives null and nothing
        // is done to it.
        if (dialog == nullptr) return;
        title = dialog->windowTitle().toStdString();
        // Changed behind the grid's back, so the summary is out of date until Button1 closes the
        // dialog and refreshes it.
        Property(1, "E applied").Working.Value = 0.75;  // as if typed
        dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    grid_test::ClickMethodRow(*method_, "Stages");
    EXPECT_EQ(title, "Stages");
    EXPECT_EQ(Summary(1), "E=0.750 V for 10 s");
}

}  // namespace
