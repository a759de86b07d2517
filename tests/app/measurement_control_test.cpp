#include "app/measurement_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/direct_page.h"
#include "app/slot_status.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/channel/channel_test_support.h"
#include "tests/instrument/fastscan_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every call of the window side as one line in the log the instruments' frames go to, so a
// test sees both in the order they happened: "graph", "zoom", "status Paused", "torch 1",
// "controls", "charge".
class RecordingView : public IMeasurementControlView {
public:
    explicit RecordingView(std::vector<std::string>& log) : log_(log) {}

    void ShowMeasurementStatus(std::string_view text) override {
        log_.push_back("status " + std::string(text));
    }
    void PrepareResultGraph() override { log_.push_back("graph"); }
    void SelectZoomTool() override { log_.push_back("zoom"); }
    void SetResultGraphTorch(bool on) override { log_.push_back(on ? "torch 1" : "torch 0"); }
    long double SetValueEditValue() const override { return setValue; }
    void DirectControlsChanged() override { log_.push_back("controls"); }
    bool ChargePlotShown() const override { return chargePlotShown; }
    void BuildChargePlot() override { log_.push_back("charge"); }
    bool CommitMethodEdit() override { return !editRefused; }
    void KeepMethod() override {}

    long double setValue = 0;
    bool chargePlotShown = false;
    bool editRefused = false;  // the method's editor holds a value it refuses

private:
    std::vector<std::string>& log_;
};

class RecordingSlot : public ISlotStatus {
public:
    void SetName(std::string_view) override {}
    void SetStatus(std::uint16_t status) override { statuses.push_back(status); }
    std::vector<std::uint16_t> statuses;
};

// The measurement commands over a channel list on simulated instruments, with the direct
// page bound to the active channel as the main window binds it.
class MeasurementControlTest : public channel_test::ChannelTest {
protected:
    void BuildConnected(int count) {
        Build(count);
        for (int n = 1; n <= count; ++n) Connect(n);
        Ttorvane0& active = Channel(1);
        direct = std::make_unique<DirectChannel>(
            DirectChannel{active.Record(), active.InstrumentControl(), active.DirectControl(),
                          active.Despatcher(), active.DataCalc(), active.DeviceConf()});
        page.BindChannel(direct.get());
        page.ApplyInstrumentCapabilities();
        control = std::make_unique<MeasurementControl>(*channels, page, ProgramParameterFramework(),
                                                       view);
        control->SetSlotStatus(&slot);
        ClearLogs();
    }
    void TearDown() override {
        control.reset();
        page.BindChannel(nullptr);
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel(std::int32_t n) { return channels->GetChannel(n); }
    Tmethodparameters& Method() { return Channel(1).GetMethodParameters(); }

    // Every byte the host wrote to instrument n since the last ClearLogs.
    const Bytes& Written(int n) { return instruments[n - 1]->Device().Received(); }
    void ClearLogs() {
        frames.clear();
        host.lines.clear();
        slot.statuses.clear();
        for (auto& instrument : instruments) instrument->Device().ClearReceived();
    }

    // Ends every running scan as the instruments do at the end of their methods.
    void FinishRuns() {
        for (auto& instrument : instruments) instrument->EndScan();
        for (int i = 0; i < 10 && !channels->AllIdle(); ++i) Poll();
        ASSERT_TRUE(channels->AllIdle());
    }

    std::unique_ptr<DirectChannel> direct;
    platform::RecordingMessageSink messages;
    DirectPage page{clock, messages};
    RecordingView view{frames};
    RecordingSlot slot;
    std::unique_ptr<MeasurementControl> control;
};

TEST(ActionRules, FollowStateAccessLevelAndFirstPoint) {
    struct Case {
        const char* name;
        ActionRuleInputs in;
        ActionRuleOutputs out;
    };
    ActionRuleOutputs notConnected;
    notConnected.batchButtonEnabled = true;
    notConnected.defineScanPanelVisible = true;
    ActionRuleOutputs idle = notConnected;
    idle.startEnabled = true;
    idle.directControlSheetEnabled = true;
    idle.slotStatus = 1;
    ActionRuleOutputs idleService = idle;
    idleService.sendMethodEnabled = true;
    idleService.calibrationTabVisible = true;
    ActionRuleOutputs measuringLater;
    measuringLater.abortEnabled = true;
    measuringLater.pauseEnabled = true;
    measuringLater.reverseScanEnabled = true;
    measuringLater.setValueEnabled = true;
    measuringLater.slotStatus = 2;
    ActionRuleOutputs measuringFirst = measuringLater;
    measuringFirst.skipButtonVisible = true;
    ActionRuleOutputs measuringService = measuringFirst;
    measuringService.calibrationTabVisible = true;
    ActionRuleOutputs notConnectedService = notConnected;
    notConnectedService.calibrationTabVisible = true;

    const Case cases[] = {
        {"not connected", {ChannelState::NotConnected, 0, 0}, notConnected},
        {"not connected, service", {ChannelState::NotConnected, 2, 0}, notConnectedService},
        {"idle, basic: no send", {ChannelState::Idle, 0, 0}, idle},
        {"idle, advanced: no send", {ChannelState::Idle, 1, 0}, idle},
        {"idle, service", {ChannelState::Idle, 2, 0}, idleService},
        {"idle with old points: Continue stays hidden", {ChannelState::Idle, 0, 5}, idle},
        {"measuring before the first point", {ChannelState::Measuring, 0, 0}, measuringFirst},
        {"measuring after the first point", {ChannelState::Measuring, 0, 1}, measuringLater},
        {"measuring, service: no send", {ChannelState::Measuring, 2, 0}, measuringService},
        {"unknown state counts as not connected",
         {static_cast<ChannelState>(3), 0, 0},
         notConnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionRuleOutputs out = EvaluateActionRules(c.in);
        EXPECT_EQ(out.startEnabled, c.out.startEnabled);
        EXPECT_EQ(out.abortEnabled, c.out.abortEnabled);
        EXPECT_EQ(out.sendMethodEnabled, c.out.sendMethodEnabled);
        EXPECT_EQ(out.pauseEnabled, c.out.pauseEnabled);
        EXPECT_EQ(out.reverseScanEnabled, c.out.reverseScanEnabled);
        EXPECT_TRUE(out.skipStageEnabled);
        EXPECT_EQ(out.setValueEnabled, c.out.setValueEnabled);
        EXPECT_EQ(out.skipButtonVisible, c.out.skipButtonVisible);
        EXPECT_EQ(out.directControlSheetEnabled, c.out.directControlSheetEnabled);
        EXPECT_EQ(out.batchButtonEnabled, c.out.batchButtonEnabled);
        EXPECT_EQ(out.defineScanPanelVisible, c.out.defineScanPanelVisible);
        EXPECT_EQ(out.calibrationTabVisible, c.out.calibrationTabVisible);
        EXPECT_EQ(out.slotStatus, c.out.slotStatus);
    }
}

// Starts in a row, each from an idle channel: what reached the instrument and the window, in
// order, and where the channel ended. The rows run in order: each start's upload decides
// what the next start must send.
TEST_F(MeasurementControlTest, StartSendsOnlyWhatChangedAndStopsOnEveryFailure) {
    BuildConnected(1);
    const double scanrate = Method().ParamByName("Scanrate").Working.Value;
    const double eEnd = Method().ParamByName("E end").Working.Value;
    const std::vector<std::string> started = {"graph", "zoom", "1 R",
                                              "status Measurement in progress", "torch 1"};
    struct Case {
        const char* name;
        std::function<void()> before;
        std::vector<std::string> log;
        ChannelState state;
        std::vector<std::string> hostLines;  // "main" and "dialog" lines of the link
        std::function<void()> after;
    };
    const Case cases[] = {
        {"first start after connect uploads",
         nullptr,
         {"1 M", "graph", "zoom", "1 R", "status Measurement in progress", "torch 1"},
         ChannelState::Measuring,
         {"main Method uploaded"},
         nullptr},
        {"unchanged method: no upload", nullptr, started, ChannelState::Measuring, {}, nullptr},
        {"upload refused: nothing starts",
         [&] {
             Method().ParamByName("E end").Working.Value = eEnd + 0.125;
             instruments[0]->SetWrongStatus(3);
         },
         {"1 M"},
         ChannelState::Idle,
         {"main Method upload failed", "dialog"},
         [&] {
             instruments[0]->SetWrongStatus(0);
             Method().ParamByName("E end").Working.Value = eEnd;
         }},
        // 10 mV steps at 0.1 mV/s are 100 s apart, beyond the longest point interval.
        {"range error while translating",
         [&] { Method().ParamByName("Scanrate").Working.Value = 1e-4; },
         {},
         ChannelState::Idle,
         {"dialog"},
         [&] { Method().ParamByName("Scanrate").Working.Value = scanrate; }},
        // A file upload holds the link silent: the start frame cannot go out.
        {"scan start refused by the link",
         [&] { Channel(1).Despatcher().SetMode(LinkMode::Silent); },
         {"graph", "zoom", "status Scan start failed"},
         ChannelState::Idle,
         {},
         [&] { Channel(1).Despatcher().SetMode(LinkMode::Ready); }},
        // The method's editor refused the value being typed (and said why): the method is
        // not read, nothing goes out.
        {"typed value refused",
         [&] { view.editRefused = true; },
         {},
         ChannelState::Idle,
         {},
         [&] { view.editRefused = false; }},
        {"next start after the failures", nullptr, started, ChannelState::Measuring, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Method().RebuildIndex();
        if (c.before) c.before();
        const std::int32_t results = Channel(1).ResultList().Count();
        ClearLogs();
        control->StartMethodExecute();
        EXPECT_EQ(frames, c.log);
        EXPECT_EQ(Channel(1).State(), c.state);
        std::vector<std::string> hostLines = host.With("main");
        hostLines.insert(hostLines.end(), host.With("dialog").size(), "dialog");
        EXPECT_EQ(hostLines, c.hostLines);
        if (c.state == ChannelState::Measuring) {
            EXPECT_EQ(slot.statuses, (std::vector<std::uint16_t>{2}));
            FinishRuns();
        } else {
            // No result was opened for a run that never began.
            EXPECT_EQ(Channel(1).ResultList().Count(), results);
            EXPECT_TRUE(slot.statuses.empty());
        }
        if (c.after) c.after();
    }
}

// A run begins with the external AC input released through its own handler, which the
// direct page shows again.
TEST_F(MeasurementControlTest, StartReleasesTheExternalAcInput) {
    BuildConnected(1);
    page.Controls().extAcIn = true;
    control->StartMethodExecute();
    EXPECT_FALSE(page.Controls().extAcIn);
    EXPECT_EQ(frames.back(), "controls");
    EXPECT_EQ(Channel(1).State(), ChannelState::Measuring);
}

// A FastScan method sent to the instrument arms the board for its scan start; a standard run
// that Start begins next must disarm it, or the armed board drops every point of that run.
TEST_F(MeasurementControlTest, StartOfAStandardRunDisarmsAFastScanLeftPending) {
    FakeBoard board;
    fastScanLibrary = FakeBoard::Path();
    BuildConnected(1);
    namespace layout = envoption_layout;
    TEnvoptionfile& record = Channel(1).Record();
    record.Set(layout::kOptionWord, record.Get(layout::kOptionWord) | 1u << 13);  // the board
    record.Set(layout::kElGain, 1.0L);
    record.Set(layout::kFastScanPotentialOffset, 32768.0L);
    record.Set(layout::kFastScanPotentialGain, 1.0L);
    run_model_test::LinearSweep(Method());
    translator_test::ParamAt(Method(), "Mode").Working.InUse = true;
    translator_test::ParamAt(Method(), "Mode").Working.Index = 2;  // FastScan
    translator_test::ParamAt(Method(), "E end").Working.Value = 0.1;
    translator_test::ParamAt(Method(), "E step").Working.Value = 0.001;
    translator_test::ParamAt(Method(), "Scanrate").Working.Value = 1.0;
    control->SendMethodExecute();
    ASSERT_TRUE(Channel(1).FastScanArmed());

    run_model_test::Chronoamperometry(Method());
    control->StartMethodExecute();
    EXPECT_EQ(Channel(1).State(), ChannelState::Measuring);
    EXPECT_FALSE(Channel(1).Despatcher().FastScan());
    EXPECT_FALSE(Channel(1).FastScanArmed());
}

// "Send method" uploads whether or not the array changed and starts nothing; a start after it
// finds the array uploaded.
TEST_F(MeasurementControlTest, SendMethodAlwaysUploadsAndLeavesTheChannelIdle) {
    BuildConnected(1);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ClearLogs();
        control->SendMethodExecute();
        EXPECT_EQ(frames, (std::vector<std::string>{"1 M"}));
        EXPECT_EQ(host.With("main"), (std::vector<std::string>{"main Method uploaded"}));
        EXPECT_EQ(Channel(1).State(), ChannelState::Idle);
        EXPECT_EQ(Channel(1).Despatcher().Mode(), LinkMode::Ready);
    }
    EXPECT_EQ(instruments[0]->MethodUploads(), 2u);
    view.editRefused = true;
    control->SendMethodExecute();
    EXPECT_EQ(instruments[0]->MethodUploads(), 2u);
    view.editRefused = false;
    ClearLogs();
    control->StartMethodExecute();
    EXPECT_EQ(FramesWith('M'), std::vector<std::string>{});
    EXPECT_EQ(FramesWith('R'), (std::vector<std::string>{"1 R"}));
}

TEST_F(MeasurementControlTest, PauseTogglesItsTextsAndANewStartShowsPauseAgain) {
    BuildConnected(1);
    control->StartMethodExecute();
    EXPECT_EQ(control->PauseCaption(), "Pause");
    struct Step {
        const char* caption;
        const char* status;
    };
    const Step steps[] = {{"Resume", "status Paused"},
                          {"Pause", "status Measurement in progress"},
                          {"Resume", "status Paused"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption);
        ClearLogs();
        control->TogpauseExecute();
        EXPECT_EQ(Written(1), (Bytes{2}));
        EXPECT_EQ(control->PauseCaption(), step.caption);
        EXPECT_EQ(frames, (std::vector<std::string>{"1 \x02", step.status}));
    }
    EXPECT_TRUE(Channel(1).DeviceConf().Paused());
    FinishRuns();
    control->StartMethodExecute();
    EXPECT_EQ(control->PauseCaption(), "Pause");
    EXPECT_FALSE(Channel(1).DeviceConf().Paused());
}

// With the synchronise switch on, Start and Abort take every channel; the commands that steer
// a running scan reach the active channel's instrument only.
TEST_F(MeasurementControlTest, SynchronisedStartAndAbortTakeAllChannelsTheRestOnlyTheActive) {
    BuildConnected(2);
    channels->SynchronisedStart = true;
    control->StartMethodExecute();
    EXPECT_EQ(FramesWith('R'), (std::vector<std::string>{"1 R", "2 R"}));
    EXPECT_EQ(Channel(1).State(), ChannelState::Measuring);
    EXPECT_EQ(Channel(2).State(), ChannelState::Measuring);
    EXPECT_EQ(control->PauseCaption(), "Pause");
    // The slot follows in the idle update.
    EXPECT_TRUE(slot.statuses.empty());
    control->UpdateActions();
    EXPECT_EQ(slot.statuses, (std::vector<std::uint16_t>{2}));

    struct Case {
        const char* name;
        std::function<void()> command;
        Bytes active;
    };
    // A value during the run: the lead byte, then the DAC code of 0 V high byte first.
    view.setValue = 0;
    const Case cases[] = {
        {"pause", [&] { control->TogpauseExecute(); }, {2}},
        {"reverse", [&] { control->VertexNOWExecute(); }, {1}},
        {"continue", [&] { control->skipstageActionExecute(); }, {4}},
        {"set value", [&] { control->SetEExecute(); }, {0x81, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        c.command();
        EXPECT_EQ(Written(1), c.active);
        EXPECT_EQ(Written(2), Bytes{});
    }

    control->AbortMethodExecute();
    EXPECT_TRUE(instruments[0]->AbortActive());
    EXPECT_TRUE(instruments[1]->AbortActive());
    FinishRuns();

    // Without the switch only the active channel is aborted. The end of a run releases the
    // active channel's line only; the next start releases the other's.
    channels->SynchronisedStart = false;
    Channel(2).Despatcher().SetAbortLine(false);
    control->StartMethodExecute();
    control->AbortMethodExecute();
    EXPECT_TRUE(instruments[0]->AbortActive());
    EXPECT_FALSE(instruments[1]->AbortActive());
}

// A channel whose link refuses the synchronised start frame is idle again; the others run.
TEST_F(MeasurementControlTest, SynchronisedStartReturnsARefusedChannelToIdle) {
    BuildConnected(2);
    channels->SynchronisedStart = true;
    Channel(2).Despatcher().SetMode(LinkMode::Silent);
    control->StartMethodExecute();
    EXPECT_EQ(FramesWith('R'), (std::vector<std::string>{"1 R"}));
    EXPECT_EQ(Channel(1).State(), ChannelState::Measuring);
    EXPECT_EQ(Channel(2).State(), ChannelState::Idle);
}

TEST_F(MeasurementControlTest, SetValueInACurrentTechniqueNeedsARangeThatFitsAByte) {
    BuildConnected(1);
    control->StartMethodExecute();
    Method().Param(2).Working.Index = 1;
    Tmethodparameter& range = Method().ParamByName("Current Range");
    ASSERT_NE(&range, &ProgramParameterFramework().DefaultParameter());
    for (const std::int32_t bad : {256, -1}) {
        SCOPED_TRACE(bad);
        range.Working.Index = bad;
        ClearLogs();
        EXPECT_THROW(control->SetEExecute(), platform::RangeError);
        EXPECT_EQ(Written(1), Bytes{});
    }
    range.Working.Index = 4;
    control->SetEExecute();
    ASSERT_EQ(Written(1).size(), 3u);
    EXPECT_EQ(Written(1)[0], 0x81);
}

// The direct page after a run, from the method's "Cell after meas" and "BiStat" settings.
TEST_F(MeasurementControlTest, CellAfterMeasurementSetsTheDirectPage) {
    BuildConnected(1);
    // A Torvane with BiStat, LinScan, HiSens and FRA.
    Channel(1).Record().Set(envoption_layout::kInstrumentOptionWord, std::uint16_t{86});
    Channel(1).Record().DeriveFlags();
    ProgramParameterFramework().AccessLevel = 2;
    Method().ParamByName("Dconfig").Working.IntValue = 2 << 14;
    struct Case {
        const char* name;
        bool cellAfter;
        bool biStat;
        bool chargePlot;  // automatic charge calculation on and the charge plot shown
        bool cellOn;
        double potentialV;
        double biStatV;
        bool biStatScanning;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"cell off after the run",
         false,
         false,
         false,
         false,
         0,
         0,
         false,
         {"torch 0", "controls"}},
        {"cell kept at E standby",
         true,
         false,
         false,
         true,
         0.2,
         0.7,
         false,
         {"torch 0", "controls"}},
        {"BiStat offset and scanning mode",
         true,
         true,
         false,
         true,
         0.2,
         0.125,
         true,
         {"torch 0", "controls"}},
        {"BiStat off after the run",
         false,
         true,
         false,
         false,
         0,
         0,
         true,
         {"torch 0", "controls"}},
        {"charge plot rebuilt",
         true,
         false,
         true,
         true,
         0.2,
         0.7,
         false,
         {"torch 0", "controls", "charge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Method().ParamByName("Cell after meas").Working.Flag = c.cellAfter;
        Method().ParamByName("BiStat").Working.Flag = c.biStat;
        for (int i = 0; i < 3; ++i) Method().RebuildIndex();
        ASSERT_TRUE(Method().Exists("Cell after meas"));
        ASSERT_TRUE(Method().Exists("BiStat"));
        Method().ParamByName("Cell after meas.E standby").Working.Value = 0.2;
        if (c.biStat) {
            Method().ParamByName("BiStat.E offset").Working.Value = 0.125;
            Method().ParamByName("BiStat.Mode").Working.Index = 1;
        }
        Channel(1).Record().SetAutoChargeCalc(c.chargePlot);
        view.chargePlotShown = c.chargePlot;
        DirectControls& controls = page.Controls();
        controls.connectionItem = 3;
        controls.cellOn = true;
        controls.cellEnabled = true;
        controls.potentialV = 0.5;
        controls.current = 1.5;
        controls.biStatPotentialV = 0.7;
        controls.biStatScanning = false;
        Channel(1).Despatcher().SetAbortLine(true);
        ClearLogs();

        control->ApplyCellAfterMeasurement();
        // The instrument keeps the connection the run made, the method's "Cell-4EL": the box
        // shows "Cell Estat4" and the cell box serves it, the cell on or off.
        EXPECT_EQ(controls.connectionItem, 1);
        EXPECT_TRUE(controls.cellEnabled);
        EXPECT_EQ(controls.cellOn, c.cellOn);
        EXPECT_EQ(controls.potentialV, c.potentialV);
        EXPECT_EQ(controls.current, 0);
        EXPECT_EQ(controls.biStatPotentialV, c.biStatV);
        EXPECT_EQ(controls.biStatScanning, c.biStatScanning);
        EXPECT_FALSE(page.ControlsUpdating);
        EXPECT_FALSE(instruments[0]->AbortActive());
        // The instrument applies the settings itself: no frame goes out.
        EXPECT_EQ(frames, c.log);
    }
}

// The idle update reads the active channel: "Continue" disappears with the first point of
// the run, and the slot follows the state.
TEST_F(MeasurementControlTest, IdleUpdateFollowsTheRunningScan) {
    BuildConnected(1);
    ProgramParameterFramework().AccessLevel = 2;
    EXPECT_TRUE(control->UpdateActions().sendMethodEnabled);
    // Plain point records 300 and 350 ms into the scan: 'D', kind 1, current and potential
    // words. A point without a checksum is stored once the next record shows where it ends.
    instruments[0]->SetScanScript({{300, Bytes{'D', 1, 0x20, 0x80, 0x00, 0x80}},
                                   {350, Bytes{'D', 1, 0x20, 0x80, 0x00, 0x80}}});
    control->StartMethodExecute();
    ClearLogs();
    ActionRuleOutputs out = control->UpdateActions();
    EXPECT_TRUE(out.skipButtonVisible);
    EXPECT_FALSE(out.directControlSheetEnabled);
    Poll(500);
    ASSERT_GT(Channel(1).DataManager().PointCounter(), 0);
    out = control->UpdateActions();
    EXPECT_FALSE(out.skipButtonVisible);
    EXPECT_TRUE(out.abortEnabled);
    FinishRuns();
    out = control->UpdateActions();
    EXPECT_TRUE(out.startEnabled);
    EXPECT_EQ(slot.statuses, (std::vector<std::uint16_t>{2, 2, 1}));
}

}  // namespace

// The commands on results, files and tools over every state, access level and group; each
// row is the rule of one command, read from the Part's table and edge cases.
TEST(ActionRules, ResultAndToolCommandsFollowStateAccessAndGroup) {
    struct Rule {
        const char* name;
        bool ActionRuleOutputs::*flag;
        std::function<bool(std::int32_t state, std::int32_t access, std::int32_t group)> expected;
    };
    const auto notMeasuring = [](std::int32_t state) { return state != 2; };
    const Rule rules[] = {
        {"data commands", &ActionRuleOutputs::dataCommandsEnabled,
         [&](auto state, auto, auto) { return notMeasuring(state); }},
        {"peaks and editing", &ActionRuleOutputs::peakAndEditEnabled,
         [&](auto state, auto, auto group) { return group != 4 && notMeasuring(state); }},
        {"spectral analysis, also while measuring", &ActionRuleOutputs::spectralEnabled,
         [](auto, auto, auto group) { return group == 4; }},
        {"corrosion rate", &ActionRuleOutputs::corrosionEnabled,
         [&](auto state, auto, auto group) {
             return (group == 0 || group == 5) && notMeasuring(state);
         }},
        {"noise, levels, electrolysis", &ActionRuleOutputs::transientToolsEnabled,
         [&](auto state, auto, auto group) { return group == 2 && notMeasuring(state); }},
        {"solar cell (technique 0)", &ActionRuleOutputs::solarCellEnabled,
         [&](auto state, auto, auto group) { return group <= 1 && notMeasuring(state); }},
        {"idle tools", &ActionRuleOutputs::idleToolsEnabled,
         [](auto state, auto, auto) { return state == 1; }},
        {"not connected tools", &ActionRuleOutputs::disconnectedToolsEnabled,
         [](auto state, auto, auto) { return state == 0; }},
        {"service windows", &ActionRuleOutputs::serviceCommandsVisible,
         [](auto, auto access, auto) { return access == 2; }},
        {"load test method", &ActionRuleOutputs::loadTestMethodVisible,
         [&](auto state, auto access, auto) { return access == 2 && notMeasuring(state); }},
    };
    for (std::int32_t state = 0; state <= 2; ++state)
        for (std::int32_t access = 0; access <= 2; ++access)
            for (std::int32_t group = 0; group <= 5; ++group) {
                const ActionRuleOutputs out =
                    EvaluateActionRules({static_cast<ChannelState>(state), access, 1, group, 0});
                for (const Rule& rule : rules) {
                    SCOPED_TRACE(testing::Message()
                                 << rule.name << ", state " << state << ", access " << access
                                 << ", group " << group);
                    EXPECT_EQ(out.*rule.flag, rule.expected(state, access, group));
                }
            }
}

TEST(ActionRules, TechniqueAndOtherChannelsDecideTheirEdgeCases) {
    struct Case {
        const char* name;
        ActionRuleInputs in;
        bool subtractIr, solarCell, allChannels;
    };
    const Case cases[] = {
        {"ohmic drop of a polarisation resistance while measuring",
         {ChannelState::Measuring, 0, 1, 5, 1},
         true,
         false,
         true},
        {"ohmic drop of a cyclic polarisation while measuring",
         {ChannelState::Measuring, 0, 1, 5, 4},
         true,
         false,
         true},
        {"no ohmic drop of corrosion technique 5",
         {ChannelState::Idle, 0, 0, 5, 5},
         false,
         false,
         true},
        {"no ohmic drop of a sweep while measuring",
         {ChannelState::Measuring, 0, 1, 0, 0},
         false,
         false,
         true},
        {"solar cell of a mixed mode", {ChannelState::Idle, 0, 0, 2, 2}, false, true, true},
        {"no solar cell of a chronoamperometry",
         {ChannelState::Idle, 0, 0, 2, 0},
         false,
         false,
         true},
        {"another channel measures", {ChannelState::Idle, 0, 0, 0, 0, false}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionRuleOutputs out = EvaluateActionRules(c.in);
        EXPECT_EQ(out.subtractIrEnabled, c.subtractIr);
        EXPECT_EQ(out.solarCellEnabled, c.solarCell);
        EXPECT_EQ(out.allChannelsEnabled, c.allChannels);
    }
}
