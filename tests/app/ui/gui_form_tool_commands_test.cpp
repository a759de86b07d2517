// The tool, analysis and service commands of the main window: each waits for its window, then
// follows its rule and opens the window for the active channel.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "app/tool_windows.h"
#include "app/ui/gui_form.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "parameters/g_database.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

// Drives channel 0 into chosen states and result methods by hand, without an instrument, and
// checks which tool commands the main window then offers and opens. Openers registered with
// ToolWindows() stand in for the real windows and only count or record the call. Where a test sets
// an opener, a state or a result method, UpdateActions() has to follow before an action's enabled
// flag is read. Commands that cannot act yet answer through the fixture's message list, which the
// other tests expect to stay empty.
class GuiFormToolCommandsTest : public gui_form_test::GuiFormTest {
protected:
    void Make() {
        GuiFormTest::Make();
        // Children of a hidden window report isVisible() as false, so the form is shown and its
        // show events are handled before a test looks at its buttons.
        form->show();
        QApplication::processEvents();
    }
    // The current result's group and technique, as the analysis rules read them.
    void SetResultMethod(std::int32_t group, std::int32_t technique) {
        // Taken by reference, so the indices land in the stored result itself. The group goes to
        // parameter 1 and the technique to parameter 2 of the result's own method, not of the
        // method being edited on the channel.
        Tmethodparameters& method = form->GetChannel(0).ResultList().GetCurrentResult().MethodSet;
        method.Param(1).Working.Index = group;
        method.Param(2).Working.Index = technique;
    }
};

TEST_F(GuiFormToolCommandsTest, CommandsWaitForTheirWindowsThenFollowTheirRules) {
    Make();
    struct Case {
        const char* name;
        ToolWindow window;
        ChannelState state;
        std::int32_t group;
        std::int32_t technique;
        // The expected state once an opener is set. Without an opener each row expects the action
        // to be disabled, whatever this says.
        bool enabled;
    };
    // Rows for the same command differ in the input that decides. "Editdata" is refused for group
    // 4 and allowed for group 1, both while idle. "HarmonicsAnalysis" is allowed for group 4 even
    // while measuring and refused for group 1 even while idle, so there the group decides.
    const Case cases[] = {
        {"SetOptions", ToolWindow::Options, ChannelState::Idle, 0, 0, true},
        {"SetOptions", ToolWindow::Options, ChannelState::NotConnected, 0, 0, false},
        {"restoredevice", ToolWindow::RestoreDevice, ChannelState::NotConnected, 0, 0, true},
        {"restoredevice", ToolWindow::RestoreDevice, ChannelState::Idle, 0, 0, false},
        {"CurrentInterrupt", ToolWindow::CurrentInterrupt, ChannelState::Measuring, 0, 0, false},
        {"HarmonicsAnalysis", ToolWindow::SpectralAnalysis, ChannelState::Measuring, 4, 0, true},
        {"HarmonicsAnalysis", ToolWindow::SpectralAnalysis, ChannelState::Idle, 1, 0, false},
        {"Editdata", ToolWindow::EditData, ChannelState::Idle, 4, 0, false},
        {"Editdata", ToolWindow::EditData, ChannelState::Idle, 1, 0, true},
        {"SubtractIR", ToolWindow::SubtractOhmicDrop, ChannelState::Measuring, 5, 2, true},
        {"SubtractIR", ToolWindow::SubtractOhmicDrop, ChannelState::Measuring, 1, 0, false},
        {"SolarcellReport", ToolWindow::SolarCell, ChannelState::Idle, 2, 2, true},
        {"ECNanalyse", ToolWindow::NoiseAnalysis, ChannelState::Idle, 2, 3, true},
        {"CurveFit", ToolWindow::CurveFit, ChannelState::Measuring, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(static_cast<int>(c.state)) +
                     " group " + std::to_string(c.group));
        // A null opener takes away whatever the form registered itself; otherwise the check for a
        // disabled action would fail on rows whose rule allows the command.
        form->ToolWindows().SetOpener(c.window, nullptr);
        form->GetChannel(0).SetState(c.state);
        SetResultMethod(c.group, c.technique);
        form->UpdateActions();
        QAction* action = form->ToolAction(c.name);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isEnabled());
        int opened = 0;
        // The second half changes nothing but the opener, so a change from disabled to enabled can
        // only come from the window having become available.
        form->ToolWindows().SetOpener(c.window, [&] { ++opened; });
        form->UpdateActions();
        EXPECT_EQ(action->isEnabled(), c.enabled);
        // QAction::trigger() does nothing on a disabled action, so refused rows end at the enabled
        // check.
        if (c.enabled) {
            action->trigger();
            EXPECT_EQ(opened, 1);
        }
        // The opener refers to this round's local counter and must be gone before that counter
        // goes out of scope.
        form->ToolWindows().SetOpener(c.window, nullptr);
    }
    // The last row leaves the channel at Measuring with no instrument behind it, so the state is
    // put back before the fixture tears the form down.
    form->GetChannel(0).SetState(ChannelState::NotConnected);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The service windows are hidden below the service level.
TEST_F(GuiFormToolCommandsTest, ServiceWindowsShowOnlyAtTheServiceLevel) {
    Make();
    form->UpdateActions();
    for (const char* name :
         {"ServiceForm", "Productiontest", "MultiTessel32", "Verificationtest"}) {
        SCOPED_TRACE(name);
        // QAction::isVisible() is the action's own flag, so this holds whether or not a menu is
        // open. The test never raises the access level, so it checks the level the form starts
        // with.
        EXPECT_FALSE(form->ToolAction(name)->isVisible());
    }
}

// "Analysis" opens the window of the current result's group; the equivalent circuit reads the
// active channel's instrument record.
TEST_F(GuiFormToolCommandsTest, AnalysisOpensTheWindowOfTheResultsGroup) {
    Make();
    std::vector<ToolWindow> opened;
    const TEnvoptionfile* record = nullptr;
    // Each opener copies its loop value, which ends with the round, but refers to the list and the
    // record pointer, which outlive the calls. Every opening overwrites the pointer, so the value
    // left is the one seen by the last window.
    for (ToolWindow window : {ToolWindow::EquivalentCircuit, ToolWindow::CorrosionRate,
                              ToolWindow::NoiseAnalysis, ToolWindow::LevelSearch})
        form->ToolWindows().SetOpener(window, [&, window] {
            opened.push_back(window);
            record = InstrumentRecords().CurrentInstrumentRecord();
        });
    // Starting from null shows that the command itself sets the record before it opens a window.
    InstrumentRecords().SetCurrentInstrumentRecord(nullptr);
    // Group 2 is split by technique: 3 leads to the noise analysis and 0 to the level search,
    // while groups 4 and 0 lead to the equivalent circuit and the corrosion rate.
    for (auto [group, technique] : {std::pair{4, 0}, {0, 0}, {2, 3}, {2, 0}}) {
        SetResultMethod(group, technique);
        form->GenericAnalysisExecute();
    }
    EXPECT_THAT(opened,
                testing::ElementsAre(ToolWindow::EquivalentCircuit, ToolWindow::CorrosionRate,
                                     ToolWindow::NoiseAnalysis, ToolWindow::LevelSearch));
    // Compares addresses: the window has to work on the channel's own record, not on an equal
    // copy.
    EXPECT_EQ(record, &form->GetChannel(0).Record());
}

// "Manual peakfind" sits in the analysis menu's peak group and opens its window by a click.
TEST_F(GuiFormToolCommandsTest, ManualPeakfindIsInTheAnalysisMenusPeakGroup) {
    Make();
    form->resize(1200, 800);
    // A widget on a tab page that is not current counts as not visible, so the result page is
    // brought to the front before the button is checked.
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    int opened = 0;
    form->ToolWindows().SetOpener(ToolWindow::ManualPeaks, [&] { ++opened; });
    form->UpdateActions();
    // Separators are written as "|", so the expected list fixes the grouping as well as the order;
    // the peak group is what stands between the two bars.
    std::vector<std::string> items;
    for (QAction* item : form->AnalysisPopupMenu()->actions())
        items.push_back(item->isSeparator() ? "|" : item->text().toStdString());
    EXPECT_THAT(items, testing::ElementsAre(
                           "Equivalent circuit", "Spectral analysis", "Corrosion rate", "|",
                           "Peakfind automatic", "Peakfind advanced", "Manual peakfind",
                           "Clear peaks", "Clear all peaks", "|", "Electrochemical noise",
                           "Find Levels", "SolarcellReport", "Curve Fit", "Electrolysisreport"));
    auto* analysis = form->findChild<QToolButton*>("analyisToolButton");
    ASSERT_NE(analysis, nullptr);
    ASSERT_TRUE(analysis->isVisible());
    // The arrow at the button's right edge opens the menu.
    const QPoint arrow(analysis->width() - 3, analysis->height() / 2);
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(*analysis, arrow, "ManualPeakfind"));
    EXPECT_EQ(opened, 1);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The windows offered during a run that work on a result the run may delete (it keeps only its
// last results) open when the run has ended, and say so.
TEST_F(GuiFormToolCommandsTest, ResultWindowsOfferedDuringARunWaitForItsEnd) {
    Make();
    int shown = 0;
    // Replaces the modal run of a dialog with a counter, so a window that opened too early would
    // be counted instead of blocking the test.
    form->RunModal = [&](QDialog&) { ++shown; };
    form->GetChannel(0).SetState(ChannelState::Measuring);
    form->UpdateActions();
    for (const char* action : {"ManualPeakfind", "CurveFit", "EquivalentCircuit"}) {
        SCOPED_TRACE(action);
        // Messages add up over the commands; clearing them lets the size check count this
        // command's message alone.
        messages.Clear();
        ASSERT_TRUE(form->ToolAction(action)->isEnabled());
        form->ToolAction(action)->trigger();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_THAT(messages.Messages()[0].text,
                    testing::HasSubstr("opens when the run has ended"));
    }
    form->GetChannel(0).SetState(ChannelState::NotConnected);
    // Neither the triggers nor the direct change of state may have run a dialog.
    EXPECT_EQ(shown, 0);
}

}  // namespace
