/*
 * Derives the main window's enabled, visible and status flags from the active channel, and carries
 * out the measurement commands on that channel. Commands go out through the channel's despatcher,
 * and their effect on the window goes through the view interface. The rule function works on a
 * plain input record, so it needs no channel or window. A start runs in a fixed order: commit the
 * edit, keep the method, prepare the run, start the scan, and only then open a result. Between
 * calls the class itself keeps just the pause caption and the optional slot pointer; the rest is
 * read afresh from the channel list.
 */
#include "app/measurement_control.h"

#include <optional>

#include "app/direct_page.h"
#include "app/slot_status.h"
#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "platform/rounding.h"

namespace {

using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

// Compared for equality below, so only access level 2 opens the service commands.
constexpr std::int32_t kServiceLevel = 2;
using technique_catalogue::kCorrosion;
using technique_catalogue::kCyclicVoltammetry;
using technique_catalogue::kImpedance;
using technique_catalogue::kLinearSweep;
using technique_catalogue::kMixedMode;
using technique_catalogue::kTransients;

// A saved (in-use, indexed) boolean of the method that is switched on.
bool SavedAndOn(Tmethodparameters& method, std::string_view path) {
    // Exists is asked first, so a method without the parameter counts as switched off and no
    // lookup by name is made for it.
    return method.Exists(path) && method.ParamByName(path).Working.Flag;
}

// Clears a flag when the scope ends, also when a handler throws.
class ScopedFlag {
public:
    // The destructor writes false, not the value found here, so two scopes on the same flag must
    // not be nested.
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    // A copy would clear the flag at its own end, while the first scope is still running.
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Depends on nothing but its inputs, so equal inputs give equal flags. NotConnected is neither
// idle nor measuring: rules written as "idle" are then off, while those written as "not measuring"
// stay on.
ActionRuleOutputs EvaluateActionRules(const ActionRuleInputs& inputs) {
    const bool idle = inputs.state == ChannelState::Idle;
    const bool measuring = inputs.state == ChannelState::Measuring;
    ActionRuleOutputs out;
    out.startEnabled = idle;
    out.abortEnabled = measuring;
    out.sendMethodEnabled = idle && inputs.accessLevel == kServiceLevel;
    out.pauseEnabled = measuring;
    out.reverseScanEnabled = measuring;
    out.setValueEnabled = measuring;
    out.skipStageEnabled = true;
    out.skipButtonVisible = measuring && inputs.pointCounter == 0;
    out.directControlSheetEnabled = idle;
    // Tests for not measuring rather than for idle, so the batch button also works without a
    // connected instrument, where Start does not.
    out.batchButtonEnabled = !measuring;
    out.defineScanPanelVisible = !measuring;
    out.calibrationTabVisible = inputs.accessLevel == kServiceLevel;
    // A state other than Idle or Measuring is reported as 0, so the slot never carries a number
    // outside the known ones.
    out.slotStatus = (idle || measuring) ? static_cast<std::uint16_t>(inputs.state) : 0;

    const bool service = inputs.accessLevel == kServiceLevel;
    const std::int32_t group = inputs.group;
    out.dataCommandsEnabled = !measuring;
    out.allChannelsEnabled = inputs.allIdle;
    out.peakAndEditEnabled = group != kImpedance && !measuring;
    out.spectralEnabled = group == kImpedance;
    out.corrosionEnabled = (group == kLinearSweep || group == kCorrosion) && !measuring;
    out.transientToolsEnabled = group == kTransients && !measuring;
    // Among the transients only the mixed mode technique qualifies; linear sweep and cyclic
    // voltammetry qualify with any technique.
    out.solarCellEnabled = (group == kLinearSweep || group == kCyclicVoltammetry ||
                            (group == kTransients && inputs.technique == kMixedMode)) &&
                           !measuring;
    // Two alternatives: a sweep or cyclic voltammetry result needs the channel not to be
    // measuring, while a corrosion result depends on its technique alone. Corrosion technique 4
    // enables the command, technique 5 does not.
    out.subtractIrEnabled =
        ((group == kLinearSweep || group == kCyclicVoltammetry) && !measuring) ||
        (group == kCorrosion && inputs.technique >= 1 && inputs.technique <= 4);
    out.idleToolsEnabled = idle;
    out.disconnectedToolsEnabled = inputs.state == ChannelState::NotConnected;
    out.serviceCommandsVisible = service;
    out.loadTestMethodVisible = service && !measuring;
    return out;
}

MeasurementControl::MeasurementControl(Tchannels& channels, DirectPage& directPage,
                                       ParameterFramework& framework, IMeasurementControlView& view)
    : channels_(channels), directPage_(directPage), framework_(framework), view_(view) {}

// Looked up on each call, so a command follows a change of the active channel; commands with
// several steps keep the reference to stay on one channel.
Ttorvane0& MeasurementControl::Active() { return channels_.GetChannel(channels_.ActiveIndex()); }

void MeasurementControl::StartMethodExecute() {
    if (!view_.CommitMethodEdit()) return;
    view_.KeepMethod();
    if (channels_.SynchronisedStart) {
        channels_.StartAllSynchronised();
        // The channel list cannot tell a refused start frame; the links can.
        ReturnRefusedStarts();
        view_.PrepareResultGraph();
        view_.SelectZoomTool();
        ShowRunStarted();
        // The slot follows on the next idle update.
        return;
    }
    Ttorvane0& channel = Active();
    // A failed preparation ends the start here, before the graph is set up and before a result is
    // opened.
    if (!channel.PrepareRun()) return;
    view_.PrepareResultGraph();
    view_.SelectZoomTool();
    // The scan start is checked before the data manager opens a result: a run that never
    // began must neither add an empty result nor clear the list the method clears.
    channel.StartPreparedScan(false);
    // On refusal the channel is already back to idle. The torch, the pause caption and the data
    // manager have not been touched yet, so only the status text is left to set.
    if (ReturnRefusedStarts()) {
        view_.ShowMeasurementStatus(kScanStartFailedText);
        return;
    }
    channel.DataManager().StartMeasurement();
    // TogpauseExecute inverts this flag, so it must be false at the start for the first toggle to
    // mean "paused".
    channel.DeviceConf().SetPaused(false);
    ShowRunStarted();
    // Written at once so that a remote reader need not wait for the next UpdateActions.
    if (slot_ != nullptr) slot_->SetStatus(static_cast<std::uint16_t>(ChannelState::Measuring));
}

// The caption is reset because a run aborted while paused leaves it at "Resume".
void MeasurementControl::ShowRunStarted() {
    pauseCaption_ = kPauseCaption;
    view_.ShowMeasurementStatus(kInProgressText);
    view_.SetResultGraphTorch(true);
    ReleaseExternalAcInput();
}

void MeasurementControl::ReleaseExternalAcInput() {
    DirectControls& controls = directPage_.Controls();
    // Leaving early when the box is already off keeps the click handler from running without a
    // change.
    if (!controls.extAcIn) return;
    controls.extAcIn = false;
    directPage_.ACinputcheckboxClick();
    view_.DirectControlsChanged();
}

// Visits every channel, also after a single start; channels already scanning are left alone
// because their link is in scan mode. If channels 1 to 3 are measuring and only the link of 2 is
// not in scan mode, 2 goes to idle, and the result is true only when 2 is the active one.
bool MeasurementControl::ReturnRefusedStarts() {
    bool activeRefused = false;
    for (std::int32_t i = 1; i <= channels_.Count(); ++i) {
        Ttorvane0& channel = channels_.GetChannel(i);
        if (channel.State() != ChannelState::Measuring ||
            channel.Despatcher().Mode() == LinkMode::Scan)
            continue;
        channel.SetState(ChannelState::Idle);
        if (i == channels_.ActiveIndex()) activeRefused = true;
    }
    return activeRefused;
}

void MeasurementControl::SendMethodExecute() {
    if (!view_.CommitMethodEdit()) return;
    Ttorvane0& channel = Active();
    channel.Despatcher().SetMode(LinkMode::Ready);
    // The channel's run preparation uploads only a changed array; this command always sends.
    channel.Translator().ForceUpload();
    // PrepareRun marks the channel measuring for the length of the exchange; nothing starts.
    if (channel.PrepareRun()) channel.SetState(ChannelState::Idle);
}

// The switch is read at the moment of the abort, not remembered from the start.
void MeasurementControl::AbortMethodExecute() {
    if (channels_.SynchronisedStart)
        channels_.AbortAll();
    else
        Active().Abort();
}

// The instrument gets a bare toggle, so the host keeps its own copy of the paused state and
// inverts it with each command. From false it becomes true, which gives the caption "Resume" and
// the status "Paused".
void MeasurementControl::TogpauseExecute() {
    Ttorvane0& channel = Active();
    channel.Despatcher().SendPauseToggle();
    Tdevice_conf& conf = channel.DeviceConf();
    conf.SetPaused(!conf.Paused());
    pauseCaption_ = conf.Paused() ? kResumeCaption : kPauseCaption;
    view_.ShowMeasurementStatus(conf.Paused() ? kPausedText : kInProgressText);
}

void MeasurementControl::VertexNOWExecute() { Active().Despatcher().SendReverseScan(); }

void MeasurementControl::skipstageActionExecute() { Active().Despatcher().SendSkipStage(); }

void MeasurementControl::SetEExecute() {
    Ttorvane0& channel = Active();
    Tmethodparameters& method = channel.GetMethodParameters();
    const long double value = view_.SetValueEditValue();
    if (method.Param(2).Working.Index == 0) {
        channel.Despatcher().SetPotentialNow(value);
        return;
    }
    // The checked conversion throws before anything is sent; a plain cast would turn index 300
    // into 44 and select another range.
    const auto range =
        platform::CheckedNarrow<std::uint8_t>(method.ParamByName("Current Range").Working.Index);
    channel.Despatcher().SetCurrentNow(range, value);
}

void MeasurementControl::ApplyCellAfterMeasurement() {
    view_.SetResultGraphTorch(false);
    Ttorvane0& channel = Active();
    Tmethodparameters& method = channel.GetMethodParameters();
    DirectControls& controls = directPage_.Controls();
    {
        // The flag covers the changes to the controls and ShowCellAfterRun, and is down again
        // before the view is told to show the new values.
        const ScopedFlag updating(directPage_.ControlsUpdating);
        const bool biStat = SavedAndOn(method, "BiStat");
        const bool cellOn = SavedAndOn(method, "Cell after meas");
        if (cellOn) {
            controls.potentialV =
                static_cast<double>(method.ParamByName("Cell after meas.E standby").Working.Value);
            controls.current = 0;
            // With the cell left on but BiStat off, the earlier BiStat potential stays as it was;
            // with the cell off it is zeroed regardless.
            if (biStat)
                controls.biStatPotentialV = method.ParamByName("BiStat.E offset").Working.Value;
        } else {
            controls.potentialV = 0;
            controls.current = 0;
            controls.biStatPotentialV = 0;
        }
        // The instrument keeps the connection the run made, so the box shows it and "cell on"
        // serves it at once rather than showing "Off" with the cell box greyed.
        const std::optional<int> connectTo =
            method.Exists("Connect to")
                ? std::optional<int>(method.ParamByName("Connect to").Working.Index)
                : std::nullopt;
        // Only the lowest bit counts: a value of 5 means current controlled, 4 does not.
        const bool currentControlled =
            (method_set_values::ValueAt(method, method_set_values::kDconfigPosition) & 1) != 0;
        directPage_.ShowCellAfterRun(connectTo, currentControlled, cellOn);
        if (biStat) controls.biStatScanning = method.ParamByName("BiStat.Mode").Working.Index != 0;
    }
    view_.DirectControlsChanged();
    channel.Despatcher().SetAbortLine(false);
    if (channel.Record().GetAutoChargeCalc() && view_.ChargePlotShown()) view_.BuildChargePlot();
}

ActionRuleInputs MeasurementControl::RuleInputs() {
    Ttorvane0& channel = Active();
    // The group and technique of the current result, as the analysis menu sees them.
    Tmethodparameters& resultMethod = channel.ResultList().GetCurrentResult().MethodSet;
    // The values must follow the field order of ActionRuleInputs. Several neighbours are integers
    // of the same type, so a swapped pair would compile and feed the wrong rule.
    return {channel.State(),
            framework_.AccessLevel,
            channel.DataManager().PointCounter(),
            method_set_values::ValueAt(resultMethod, kMethodPosition),
            method_set_values::ValueAt(resultMethod, kTechniquePosition),
            channels_.AllIdle()};
}

// Only the slot is written here; applying the returned flags to the window is left to the caller.
ActionRuleOutputs MeasurementControl::UpdateActions() {
    const ActionRuleOutputs out = EvaluateActionRules(RuleInputs());
    if (slot_ != nullptr) slot_->SetStatus(out.slotStatus);
    return out;
}
