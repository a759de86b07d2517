#pragma once

#include <cstdint>
#include <string>

class Tmeasdata_man;

// What a channel's measurement data manager needs of the channel and of the windows above it.
// The channel object and the main window implement these; the manager skips every call while
// its pointer is unset. GUI thread only.

// The main window's status bar: panels 0..5.
class IStatusPanels {
public:
    virtual ~IStatusPanels() = default;
    virtual void SetPanelText(std::int32_t panel, const std::string& text) = 0;
};

// The manager's channel: its place among the channels and what its FastScan device is doing.
class IMeasurementChannel {
public:
    virtual ~IMeasurementChannel() = default;
    // The program's current channel is this one.
    virtual bool IsCurrentChannel() const = 0;
    // The channel has new data for the windows.
    virtual void MarkChanged() = 0;

    // The FastScan acquisition board of the channel.
    virtual bool FastScanBoardOpen() = 0;
    // Points of one cycle of the prepared acquisition.
    virtual std::int32_t FastScanPointsPerCycle() = 0;
    // Acquisition started and not yet read back.
    virtual bool FastScanArmed() = 0;
    // The acquired samples are being handed over.
    virtual bool FastScanReadingBack() = 0;
    // The cause bits of an automatic shut-off the instrument reports (0 when none).
    virtual std::uint8_t ReadShutoffCause() = 0;
    // The firmware version word the instrument reported.
    virtual std::uint16_t FirmwareVersion() const = 0;
    // A fault that ended or spoilt the run (a save that failed): what failed, the file and
    // the reason, for the user.
    virtual void ReportRunFault(const std::string& text) = 0;
};

// The signal monitor's readout of the latest impedance block.
struct SignalLabels {
    std::string frequency;  // "Freq. = ..."
    std::string currentGain;
    std::string potentialGain;
    std::string filter;
    std::string distortion;
    std::string nonlinearity;
    std::string coupling;
    std::string currentRange;
};

// The main window and its tools as the manager calls them.
class IMeasurementWindow {
public:
    virtual ~IMeasurementWindow() = default;
    // Index of the active channel, to compare with the manager's channel index.
    virtual std::int32_t ActiveChannelIndex() const = 0;
    // The result graph's point hover goes to manager.PointPicked from now on (replacing the
    // previous manager's handler).
    virtual void SetPointHoverHandler(Tmeasdata_man* manager) = 0;
    // The manager dies: drop the handler when it is still this manager's.
    virtual void ReleasePointHoverHandler(Tmeasdata_man* manager) = 0;
    // The result graph's switch that draws long lines thin.
    virtual void SetThinLongLines(bool on) = 0;
    // The signal monitor's AC display.
    virtual void SetSignalMonitorACMode(bool on) = 0;
    // One impedance point in the signal monitor's AC panel (line and point 1-based).
    virtual void ShowImpedanceReadout(std::int32_t line, std::int32_t point, long double x,
                                      long double y, long double z) = 0;
    // Lays out the signal monitor for its time or frequency view.
    virtual void ApplySignalViewMode() = 0;
    // The frequency (Hz) the signal monitor shows its waveforms at, and its labels.
    virtual void SetSignalFrequency(long double hz) = 0;
    virtual void ShowSignalLabels(const SignalLabels& labels) = 0;
    // The second peripheral graph's title, redrawn at once.
    virtual void ShowCorrosionGraphTitle(const std::string& title) = 0;

    // The all-channel page is shown, and channel n's row of it.
    virtual bool AllChannelSheetVisible() const = 0;
    virtual void UpdateChannelStatusLine(std::int32_t channel) = 0;
    // The charge plot: recomputed for the current scan, or built anew when the extra-data
    // panel shows it.
    virtual void RecomputeChargePlot() = 0;
    virtual bool ChargePlotShown() const = 0;
    virtual void BuildChargePlot() = 0;
    // 2 open-circuit data, 3 pretreatment data.
    virtual void SetExtraPlot(std::int32_t kind) = 0;
    // The first peripheral graph, redrawn now; after a run only when its data are small.
    virtual void RedrawPeripheralGraph() = 0;
    virtual void RedrawPeripheralGraphAfterRun() = 0;
    // End of a run: the direct-control page and the remote-control status (idle).
    virtual void ApplyCellAfterMeasurement() = 0;
    virtual void SetRemoteStatusIdle() = 0;
    // A booster of another kind: limits, capabilities and the caption.
    virtual void ApplyPotentialLimits() = 0;
    virtual void ApplyInstrumentCapabilities() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void UpdateDirectReadings() = 0;
};
