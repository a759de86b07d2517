#pragma once

#include <cstdint>
#include <string>

// What a channel's measurement data manager needs of its channel: its place among the channels
// and what its FastScan device is doing. The channel object implements it; the manager skips
// every call while its pointer is unset. The windows above take what changed from the manager
// (MeasurementChanges); the manager never calls them. GUI thread only.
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
