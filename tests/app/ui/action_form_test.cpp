/*
 * Sets a channel's state by hand, asks the action form for an update and compares the actions and
 * registered widgets with what that state allows. The form defers the update to the Qt event
 * queue, so a test drains the queue before it reads them; the click test instead sends its mouse
 * events while the update is still pending. The fixture keeps the rules of each pass in `applied`,
 * which lets a test count passes as well as read their outcome.
 */
#include "app/ui/action_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/direct_page.h"
#include "app/measurement_control.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "instrument/link_host.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/message_sink.h"
#include "tests/support/channel_program_state.h"
#include "tests/support/temp_dir.h"

namespace {

class NullView : public IMeasurementControlView {
public:
    void ShowMeasurementStatus(std::string_view) override {}
    void PrepareResultGraph() override {}
    void SelectZoomTool() override {}
    void SetResultGraphTorch(bool) override {}
    long double SetValueEditValue() const override { return 0; }
    void DirectControlsChanged() override {}
    bool ChargePlotShown() const override { return false; }
    void BuildChargePlot() override {}
    // Counts the edit as committed, since there is no editor here that could refuse.
    bool CommitMethodEdit() override { return true; }
    void KeepMethod() override {}
};

// The program-wide objects the channel list uses: ready before it is built, reset after it
// is gone.
struct ProgramState {
    ProgramState() {
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
    }
    ~ProgramState() { ResetChannelProgramState(); }
};

// The form over a channel list whose only channel has no instrument: the state is set by
// hand, so what is under test is the form's wiring and its idle-time update.
class ActionFormTest : public ::testing::Test {
protected:
    ActionFormTest() {
        form.SetSkipButton(&skipButton);
        form.SetDirectControlSheet(&directSheet);
        form.SetBatchButton(&batchButton);
        form.SetDefineScanPanel(&defineScanPanel);
        // Each pass of the update appends one entry.
        form.OnRulesApplied = [this](const ActionRuleOutputs& rules) { applied.push_back(rules); };
        // As its default action, StartMethod gives the button its enabled state and is triggered
        // by its click.
        startButton.setDefaultAction(form.StartMethod());
        // The widgets have no parent, so each must be shown itself before isVisible() can be true.
        // The cast gives the braced list a single element type.
        for (QWidget* widget : {&skipButton, &directSheet, &batchButton, &defineScanPanel,
                                static_cast<QWidget*>(&startButton)})
            widget->show();
        // Setup and showing may cause passes of their own; they are drained and dropped so that a
        // test starts with an empty record.
        QApplication::processEvents();
        applied.clear();
    }
    // `applied` is declared after the form and so destroyed before it; a pass during the form's
    // destruction would otherwise write to a dead vector.
    ~ActionFormTest() override { form.OnRulesApplied = nullptr; }

    Ttorvane0& Channel() { return channels.GetChannel(1); }

    // Must stay the first member: members are built in declaration order and destroyed in reverse,
    // which puts this state's setup before the channel list and its reset after the form.
    ProgramState program;
    TempDir temp;
    // The simulated driver, the channel list and the page are built from this clock, so it
    // precedes them.
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    NullLinkHost host;
    Tchannels channels{ChannelServices{clock, PortLibraries{d2xx}, host,
                                       ProgramParameterFramework(), ProgramChoiceLists(),
                                       temp.Path()}};
    platform::RecordingMessageSink messages;
    DirectPage page{clock, messages};
    NullView view;
    MeasurementControl control{channels, page, ProgramParameterFramework(), view};
    TActionForm form{control, messages};
    QWidget skipButton;
    QWidget directSheet;
    QWidget batchButton;
    QWidget defineScanPanel;
    QToolButton startButton;
    std::vector<ActionRuleOutputs> applied;
};

TEST_F(ActionFormTest, HoldsTheSevenActionsWithTheirCaptions) {
    // Togpause reads "Pause" because no run is paused; its caption changes with the run.
    const std::vector<std::string> captions = {
        form.StartMethod()->text().toStdString(), form.AbortMethod()->text().toStdString(),
        form.SendMethod()->text().toStdString(),  form.Togpause()->text().toStdString(),
        form.VertexNOW()->text().toStdString(),   form.skipstageAction()->text().toStdString(),
        form.SetE()->text().toStdString()};
    EXPECT_EQ(captions, (std::vector<std::string>{"Start", "Abort", "Send method", "Pause",
                                                  "ReverseScan", "Continue", "Apply"}));
}

// Many requests before the queue drains give one update, which sets the actions and the
// registered widgets from the active channel.
TEST_F(ActionFormTest, CoalescedIdleUpdateAppliesTheRules) {
    struct Case {
        ChannelState state;
        // `pause` also stands for VertexNOW and SetE, which are expected to follow Togpause.
        bool start, abort, pause, skipVisible, sheetEnabled, batchEnabled, panelVisible;
    };
    const Case cases[] = {
        {ChannelState::NotConnected, false, false, false, false, false, true, true},
        {ChannelState::Idle, true, false, false, false, true, true, true},
        {ChannelState::Measuring, false, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Channel().SetState(c.state);
        // Cleared after the state change, so that the counts below cover the five requests alone.
        applied.clear();
        for (int i = 0; i < 5; ++i) form.RequestUpdate();
        // Nothing runs until the queue drains.
        EXPECT_TRUE(applied.empty());
        // The update's own changes (shown, hidden, enabled) arm no further pass: the update
        // comes to rest.
        for (int i = 0; i < 20 && form.UpdatePending(); ++i) QApplication::processEvents();
        // The loop gives up after 20 rounds, so an update that kept arming itself would fail here
        // instead of hanging the test.
        EXPECT_FALSE(form.UpdatePending());
        // An assertion that stops the test, because front() and back() need at least one entry.
        ASSERT_GE(applied.size(), 1u);
        // More than one pass is tolerated, but five requests must not give five passes.
        EXPECT_LT(applied.size(), 5u);
        EXPECT_EQ(applied.front(), applied.back());
        EXPECT_EQ(form.StartMethod()->isEnabled(), c.start);
        EXPECT_EQ(form.AbortMethod()->isEnabled(), c.abort);
        EXPECT_EQ(form.Togpause()->isEnabled(), c.pause);
        EXPECT_EQ(form.VertexNOW()->isEnabled(), c.pause);
        EXPECT_EQ(form.SetE()->isEnabled(), c.pause);
        // This action stays enabled in all three states; what changes is the visibility of the
        // skip button.
        EXPECT_TRUE(form.skipstageAction()->isEnabled());
        EXPECT_FALSE(form.SendMethod()->isEnabled());
        EXPECT_EQ(skipButton.isVisible(), c.skipVisible);
        EXPECT_EQ(directSheet.isEnabled(), c.sheetEnabled);
        EXPECT_EQ(batchButton.isEnabled(), c.batchEnabled);
        EXPECT_EQ(defineScanPanel.isVisible(), c.panelVisible);
        EXPECT_FALSE(applied.back().calibrationTabVisible);
    }
    // The Idle case above had SendMethod disabled and the calibration tab hidden, so the access
    // level is what turns both on.
    ProgramParameterFramework().AccessLevel = 2;
    Channel().SetState(ChannelState::Idle);
    form.RequestUpdate();
    QApplication::processEvents();
    EXPECT_TRUE(form.SendMethod()->isEnabled());
    EXPECT_TRUE(applied.back().calibrationTabVisible);
}

// A click that arrives while an update is pending meets the rules of the current state: the
// run began elsewhere (the remote control, the batch), so the Start button no longer starts.
TEST_F(ActionFormTest, PendingUpdateRunsBeforeAClickIsDelivered) {
    Channel().SetState(ChannelState::Idle);
    form.RequestUpdate();
    QApplication::processEvents();
    // Without an enabled button to begin with, the zero starts below would prove nothing.
    ASSERT_TRUE(startButton.isEnabled());
    int starts = 0;
    QObject::connect(form.StartMethod(), &QAction::triggered, [&] { ++starts; });

    Channel().SetState(ChannelState::Measuring);
    // The queue is not drained here: the button still shows the Idle rules when the press is sent.
    form.RequestUpdate();
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, startButton.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, startButton.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not drain the queue, so the form itself has to run the
    // pending update before the button sees the press.
    QApplication::sendEvent(&startButton, &press);
    QApplication::sendEvent(&startButton, &release);
    EXPECT_FALSE(startButton.isEnabled());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(Channel().State(), ChannelState::Measuring);
}

// A command runs through the control, and its effects show in the next update; an error it
// raises becomes a message.
TEST_F(ActionFormTest, CommandsRunAndReportTheirErrors) {
    Channel().SetState(ChannelState::Measuring);
    // The update must run first, because trigger() does nothing on a disabled action and Togpause
    // is enabled only by the Measuring rules.
    form.RequestUpdate();
    QApplication::processEvents();
    form.Togpause()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form.Togpause()->text().toStdString(), "Resume");
    form.Togpause()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form.Togpause()->text().toStdString(), "Pause");

    Tmethodparameters& method = Channel().GetMethodParameters();
    method.RebuildIndex();
    method.Param(2).Working.Index = 1;
    method.ParamByName("Current Range").Working.Index = 300;
    // SetE must still be enabled from the Measuring rules, or the trigger would be ignored and no
    // message would appear.
    form.SetE()->trigger();
    // Stops the test unless there is exactly one message, which also guards the indexing below.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(messages.Messages()[0].text, "Range check error");
}

}  // namespace
