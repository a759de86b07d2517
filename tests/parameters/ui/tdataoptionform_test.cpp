/*
 * Tests the data options dialog against the "Data Options" group of a main method and against a
 * channel holding three results. LoadFromParameter fills the fields from the group, and
 * StoreToParameter writes them back, so most tests look at the stored values before and after
 * storing. The buttons that act at once are clicked by their object names, and the channel's log
 * shows which results were touched and in what order. The last test opens the dialog from the
 * grid, through the registered handler.
 */
#include "parameters/ui/tdataoptionform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "tests/parameters/ui/channel_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

class DataOptions : public grid_test::ChannelDialogTest<TDataOptionForm, 3> {
protected:
    Tmethodparameter& Group() { return method_->ParamByName("Data Options"); }
    // Gives the record itself, so tests both prepare and check values through it. The index of the
    // child set is rebuilt before the lookup, which takes the name without the "Data Options."
    // prefix.
    p_parrecord& Stored(const std::string& name) {
        Group().ChildSet->RebuildIndex();
        return Group().ChildSet->ParamByName(name).Working;
    }
    Tdynamiclistparameters& Channels() {
        return ChildList(method_->ParamByName("Data Options.AnalogInputData"));
    }
    // Replaces the whole text of a field without any key events. The parameter keeps its value
    // until the dialog stores or applies.
    void Type(const std::string& parameter, const char* text) {
        dialog_->Edit(parameter)->setText(QString::fromLatin1(text));
    }
};

TEST_F(DataOptions, CalculateGivesTheOffsetBetweenReferenceElectrodes) {
    dialog_->LoadFromParameter(Group());
    EXPECT_EQ(dialog_->BaseReference()->count(), 9);
    EXPECT_EQ(dialog_->ActualReference()->itemText(3), "Ag/AgCl sat KCl");
    struct Case {
        int base;
        int actual;
        const char* shown;
    };
    // The second case starts with the first result still in the field and must replace it: -0.0424
    // is expected, not the sum -0.2412.
    for (const Case& c : {Case{0, 3, "-0.1988"}, Case{3, 1, "-0.0424"}}) {
        SCOPED_TRACE(c.shown);
        dialog_->BaseReference()->setCurrentIndex(c.base);
        dialog_->ActualReference()->setCurrentIndex(c.actual);
        dialog_->findChild<QPushButton*>(QStringLiteral("Button4"))->click();
        EXPECT_EQ(dialog_->Edit("E_correction")->text().toStdString(), c.shown);
    }
    // Only the field changed; the method takes it when the dialog stores.
    EXPECT_EQ(Stored("E_correction").Value, 0);
    dialog_->StoreToParameter();
    EXPECT_NEAR(Stored("E_correction").Value, -0.0424, 1e-15);
}

TEST_F(DataOptions, ReferenceCapacityIsShownInMicrofarads) {
    // The parameter holds farads and the field shows microfarads: 2e-05 times 1e6 is 20, written
    // as "2.000E+01".
    Stored("Cap0").Value = 2e-05;
    dialog_->LoadFromParameter(Group());
    EXPECT_EQ(dialog_->Pages()->tabText(dialog_->Pages()->currentIndex()), "Electrode");
    EXPECT_EQ(dialog_->Edit("Cap0")->text(), "2.000E+01");
    // Storing an untouched field must give back exactly the old value. A typed "20" goes through
    // the conversion and is therefore compared with a small tolerance further down.
    dialog_->StoreToParameter();
    EXPECT_EQ(Stored("Cap0").Value, 2e-05);
    Type("Cap0", "20");
    dialog_->StoreToParameter();
    EXPECT_DOUBLE_EQ(Stored("Cap0").Value, 2e-05);
}

// Negative constants would reach the density and capacitance transforms as a sign flip.
TEST_F(DataOptions, FieldsRefuseValuesTheirParametersDoNotAllow) {
    dialog_->LoadFromParameter(Group());
    struct Case {
        const char* parameter;
        const char* text;
    };
    const Case refused[] = {{"Area", "-1"},       {"Cap0", "-0.5"}, {"Equivalent Weight", "-1"},
                            {"Density", "-2"},    {"Ba", "-0.1"},   {"Bc", "1.5"},
                            {"E_correction", "6"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.parameter);
        // CheckText only judges the text it is given, so the text is then put into the field to
        // see what storing makes of it.
        EXPECT_FALSE(dialog_->Edit(c.parameter)->CheckText(c.text));
        Type(c.parameter, c.text);
    }
    // Storing with refused texts in the fields leaves those parameters at the values they had when
    // the dialog was loaded.
    dialog_->StoreToParameter();
    EXPECT_EQ(Stored("Area").Value, 1);
    EXPECT_EQ(Stored("Cap0").Value, 1e-06);
    EXPECT_EQ(Stored("Bc").Value, 0.1);
    EXPECT_EQ(Stored("E_correction").Value, 0);
}

TEST_F(DataOptions, SetDefaultResetsPlotsOffsetAndAreaOnly) {
    // These values differ from what the button sets, so the checks can tell a value that was reset
    // from one that was left alone.
    Stored("AnalogInputTitle2").Text = "Second";
    Stored("A_D").Value = 5;
    Stored("A_B2").Value = 3;
    Stored("A_Transform2").Index = 2;
    Stored("E_correction").Value = 0.3;
    Stored("Area").Value = 2;
    Stored("Cap0").Value = 2e-05;
    Stored("Density").Value = 8;
    Stored("Equivalent Weight").Value = 30;
    Stored("Ba").Value = 0.2;
    Stored("NominalCharge").Value = 7;
    Channels().Items(2, 3).Working.Flag = true;
    dialog_->LoadFromParameter(Group());
    dialog_->TitleEdit(1)->setText(QStringLiteral("Mine"));

    dialog_->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    // The channel rows change at once, the rest when the dialog stores.
    EXPECT_EQ(Channels().Items(1, 3).Working.Text, "Channel 3");
    // Column 2 of the channel list is a flag and column 1 the name, so Items(2, 3) is the flag of
    // the third channel.
    EXPECT_FALSE(Channels().Items(2, 3).Working.Flag);
    EXPECT_EQ(grid_test::CellText(*dialog_->Grid(), 1, 8), "Channel 8");
    EXPECT_EQ(Stored("A_D").Value, 5);
    EXPECT_EQ(channel().log, std::vector<std::string>{"graphs"});

    dialog_->StoreToParameter();
    EXPECT_EQ(Stored("AnalogInputTitle").Text, "Peripheral Port");
    EXPECT_EQ(Stored("AnalogInputTitle2").Text, "Second");
    EXPECT_EQ(Stored("A_D").Value, 1);  // not the parameter's own default 0
    EXPECT_EQ(Stored("A_B2").Value, 1);
    EXPECT_EQ(Stored("A_Transform2").Index, 0);
    EXPECT_EQ(Stored("E_correction").Value, 0);
    EXPECT_EQ(Stored("Area").Value, 1);
    // The electrode constants other than the area keep the values given above, although the same
    // button reset the area and the offset.
    EXPECT_EQ(Stored("Cap0").Value, 2e-05);
    EXPECT_EQ(Stored("Density").Value, 8);
    EXPECT_EQ(Stored("Equivalent Weight").Value, 30);
    EXPECT_EQ(Stored("Ba").Value, 0.2);
    EXPECT_EQ(Stored("NominalCharge").Value, 7);
}

TEST_F(DataOptions, ApplyToAllDataGivesEveryResultTheElectrodeConstants) {
    // Marks the second result with a value of its own. It must survive the button, which passes on
    // the electrode constants but not the analog-input options.
    channel().Param(2, "Data Options.A_A").Working.Value = 9;
    dialog_->LoadFromParameter(Group());
    Type("E_correction", "0.2");
    Type("Area", "2.5");
    Type("Cap0", "30");
    Type("Ba", "0.12");
    Type("A_A", "4");
    dialog_->findChild<QPushButton*>(QStringLiteral("Button5"))->click();

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(channel().Param(i, "Data Options.E_correction").Working.Value, 0.2);
        EXPECT_EQ(channel().Param(i, "Data Options.Area").Working.Value, 2.5);
        EXPECT_DOUBLE_EQ(channel().Param(i, "Data Options.Cap0").Working.Value, 3e-05);
        EXPECT_EQ(channel().Param(i, "Data Options.Ba").Working.Value, 0.12);
        // Results count from 1 and the vector of lines from 0.
        const TZtLine& line = *channel().lines[static_cast<std::size_t>(i - 1)];
        // Where long double is wider than double, a 0.2 once rounded to double would not equal
        // 0.2L, so the line has to get the number in full precision.
        EXPECT_EQ(line.DataOptions[1], 0.2L);
        EXPECT_EQ(line.DataOptions[2], 2.5L);
        EXPECT_NEAR(static_cast<double>(line.DataOptions[3]), 3e-05, 1e-20);
    }
    // The analog-input options of the results stay; the edited method takes them at once.
    EXPECT_EQ(channel().Param(2, "Data Options.A_A").Working.Value, 9);
    EXPECT_EQ(Stored("A_A").Value, 4);
    // The edited method still has its old area here, although the three results already took 2.5.
    EXPECT_EQ(Stored("Area").Value, 1);
    // Each result gets its method and then its graph before the next one is touched, and the
    // graphs as a whole follow once at the end.
    const std::vector<std::string> expected = {"method 1",     "result graph", "method 2",
                                               "result graph", "method 3",     "result graph",
                                               "graphs"};
    EXPECT_EQ(channel().log, expected);
}

TEST_F(DataOptions, ApplyToSelectedDataChangesTheCurrentResultOnly) {
    // The current result counts from 1 as well, so its line is lines[1]. Results 1 and 3 must keep
    // their area of 1.
    channel().current = 2;
    dialog_->LoadFromParameter(Group());
    Type("Area", "3");
    dialog_->findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    EXPECT_EQ(channel().Param(2, "Data Options.Area").Working.Value, 3);
    EXPECT_EQ(channel().lines[1]->DataOptions[2], 3.0L);
    EXPECT_EQ(channel().Param(1, "Data Options.Area").Working.Value, 1);
    EXPECT_EQ(channel().Param(3, "Data Options.Area").Working.Value, 1);
    const std::vector<std::string> expected = {"method 2", "result graph", "graphs"};
    EXPECT_EQ(channel().log, expected);

    // Without a channel only the edited method changes.
    SetActiveChannel(nullptr);
    Type("A_C", "2");
    dialog_->Button5Click();
    EXPECT_EQ(Stored("A_C").Value, 2);
}

TEST_F(DataOptions, ClosingByTheTitleBarStoresLikeOk) {
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        // Puts the area back, so that the second round cannot pass on the 4 stored by the first.
        Stored("Area").Value = 1;
        RegisterDataOptionsDialog(ProgramParameterDialogs());
        // Has to be in place before the row is clicked, because the dialog is modal and must be
        // answered while that click is still being handled.
        ModalAnswerer answerer([&](QWidget* widget) {
            auto* dialog = qobject_cast<TDataOptionForm*>(widget);
            // The answerer may be handed other widgets too, and only the data options dialog is
            // filled in and closed.
            if (dialog == nullptr) return;
            dialog->Edit("Area")->setText(QStringLiteral("4"));
            dialog->TitleEdit(4)->setText(QStringLiteral("mV"));
            if (byButton)
                dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            else
                dialog->close();
        });
        // Opens the dialog through a temporary grid on the method, so the registered handler is
        // tested along with the two ways of closing.
        grid_test::ClickMethodRow(*method_, "Data Options");
        EXPECT_EQ(Stored("Area").Value, 4);
        EXPECT_EQ(Stored("AnalogInputYlabel2").Text, "mV");
    }
}

}  // namespace
