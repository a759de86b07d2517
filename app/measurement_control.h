#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "instrument/channel_state.h"

class DirectPage;
class ISlotStatus;
class ParameterFramework;
class Tchannels;
class Ttorvane0;

// What the measurement commands need of the main window's controls. The main window
// implements it; every call comes on the GUI thread while the window lives.
class IMeasurementControlView {
public:
    virtual ~IMeasurementControlView() = default;

    // Panel 5 of the status bar: the measurement state.
    virtual void ShowMeasurementStatus(std::string_view text) = 0;
    // Sets the result graph's axes and curves up for the active channel's technique.
    virtual void PrepareResultGraph() = 0;
    // Presses the zoom tool button and takes the result graph out of point-edit mode.
    virtual void SelectZoomTool() = 0;
    // The result graph draws its "measurement running" marker.
    virtual void SetResultGraphTorch(bool on) = 0;
    // The value of the set-value edit of a running transient, in V or A.
    virtual long double SetValueEditValue() const = 0;
    // The direct page's control values changed under the window: show them again.
    virtual void DirectControlsChanged() = 0;
    // The extra-data panel is visible and shows the charge plot.
    virtual bool ChargePlotShown() const = 0;
    virtual void BuildChargePlot() = 0;
    // Takes over a value still being typed into the method's editor; false when the value was
    // refused (the editor has shown why), so the command that reads the method must not run.
    virtual bool CommitMethodEdit() = 0;
    // The method a run starts with is kept where the next start of the program reads it, so
    // that a program killed in the run does not lose it.
    virtual void KeepMethod() = 0;
};

// What the idle-time update reads: the active channel's state, the program's access level
// (0 Basic, 1 Advanced, 2 Service) and the points received since the running scan or cycle
// began.
struct ActionRuleInputs {
    ChannelState state = ChannelState::NotConnected;
    std::int32_t accessLevel = 0;
    std::int32_t pointCounter = 0;
    // "Method" and "Technique" of the current result's method set.
    std::int32_t group = 0;
    std::int32_t technique = 0;
    // No channel of the list measures.
    bool allIdle = true;

    bool operator==(const ActionRuleInputs&) const = default;
};

// What the idle-time update applies: the enabled flags of the seven measurement actions and
// the window controls that follow the active channel.
struct ActionRuleOutputs {
    bool startEnabled = false;
    bool abortEnabled = false;
    bool sendMethodEnabled = false;
    bool pauseEnabled = false;
    bool reverseScanEnabled = false;
    bool skipStageEnabled = true;
    bool setValueEnabled = false;
    // "Continue" is offered only before the first point of the running scan or cycle.
    bool skipButtonVisible = false;
    bool directControlSheetEnabled = false;
    bool batchButtonEnabled = false;
    bool defineScanPanelVisible = false;
    bool calibrationTabVisible = false;
    // The remote-control slot's status word mirrors the state: 0, 1 or 2.
    std::uint16_t slotStatus = 0;

    // The commands on results, files and tools.
    bool dataCommandsEnabled = false;    // loading, saving, exports, imports, deleting scans
    bool allChannelsEnabled = false;     // "Save all channels", "Load all channels", "Clear all"
    bool peakAndEditEnabled = false;     // peak searches, "Edit data", "Smooth all data"
    bool spectralEnabled = false;        // "Spectral analysis"
    bool corrosionEnabled = false;       // "Corrosion rate"
    bool transientToolsEnabled = false;  // "Electrochemical noise", "Find Levels", electrolysis
    bool solarCellEnabled = false;       // "SolarcellReport"
    bool subtractIrEnabled = false;      // "Subtract ohmic drop"
    bool idleToolsEnabled = false;       // "Options", "Calibrate", "Pulse Generator" and the like
    bool disconnectedToolsEnabled = false;  // "Define channels", "Restore device"
    bool serviceCommandsVisible = false;    // service windows, "SwapToAmnplitude "
    bool loadTestMethodVisible = false;     // "Load Testmethod"

    bool operator==(const ActionRuleOutputs&) const = default;
};

ActionRuleOutputs EvaluateActionRules(const ActionRuleInputs& inputs);

// The command side of a measurement on the active channel: start (alone or all armed channels
// together), send the method without starting, abort, pause and resume, reverse the sweep,
// skip the stage, set a value during a transient, and bring the direct page back in step
// when a run ends. Errors of the instrument exchanges are reported by the channel's link;
// nothing here shows a dialog. Owned by the main window together with the channel list, the
// direct page and the framework it refers to, which all outlive it. GUI thread only.
class MeasurementControl {
public:
    static constexpr char kInProgressText[] = "Measurement in progress";
    static constexpr char kPausedText[] = "Paused";
    // Panel 5 when the link refused the scan start frame; the channel is idle again.
    static constexpr char kScanStartFailedText[] = "Scan start failed";
    static constexpr char kPauseCaption[] = "Pause";
    static constexpr char kResumeCaption[] = "Resume";

    // framework: its AccessLevel is the program's access level.
    MeasurementControl(Tchannels& channels, DirectPage& directPage, ParameterFramework& framework,
                       IMeasurementControlView& view);

    // The remote-control slot of this instance; null while there is no status map.
    void SetSlotStatus(ISlotStatus* slot) { slot_ = slot; }

    // Starts the active channel's method, or every armed channel's when the channel list's
    // synchronised start is on. A translation range error (its message goes to the link's
    // dialog), a method upload the instrument refused ("Method upload failed") or a scan
    // start the link refused ("Scan start failed") leaves the channel idle and nothing
    // started. Throws what the data manager's start throws. A value still being typed into
    // the method is taken over first; when it is refused nothing starts. The method is then
    // kept (IMeasurementControlView::KeepMethod), whether or not the instrument takes it.
    void StartMethodExecute();
    // Configures, translates and uploads the method whether or not it changed; the channel
    // stays idle. A refused value being typed into the method stops it as it stops a start.
    void SendMethodExecute();
    // Aborts the active channel, or every measuring channel when synchronised; the channels
    // end through their end-of-scan path, on the host side when the instrument stays silent.
    void AbortMethodExecute();
    // The following act on the active channel only, synchronised or not.
    void TogpauseExecute();
    void VertexNOWExecute();
    void skipstageActionExecute();
    // The set-value edit as potential (technique 0) or current in the method's "Current
    // Range". Throws platform::RangeError, with nothing sent, for a range index outside
    // 0..255 or a value without a DAC code.
    void SetEExecute();

    // The end of a run of a channel: the direct page's controls follow what the instrument
    // does after the scan ("Cell after meas"), the abort line drops and the charge plot is
    // rebuilt when it is shown. Called by the data manager's end-of-run handling while the
    // channel is still measuring.
    void ApplyCellAfterMeasurement();

    // What the rules read now: the active channel's state, points and current result, the
    // access level and whether every channel is idle. Reads only; cheap enough for every poll.
    ActionRuleInputs RuleInputs();
    // The idle-time update: the rules for the active channel now; the slot status is written
    // when there is a slot.
    ActionRuleOutputs UpdateActions();
    // "Pause" or "Resume".
    const std::string& PauseCaption() const { return pauseCaption_; }

private:
    Ttorvane0& Active();
    // The window side of a start, once the scans went out.
    void ShowRunStarted();
    // "Ext ACin" off through its own handler.
    void ReleaseExternalAcInput();
    // Channels measuring whose link did not enter its scan mode go back to idle; true when
    // the active channel was one of them.
    bool ReturnRefusedStarts();

    Tchannels& channels_;
    DirectPage& directPage_;
    ParameterFramework& framework_;
    IMeasurementControlView& view_;
    ISlotStatus* slot_ = nullptr;  // not owned
    std::string pauseCaption_ = kPauseCaption;
};
