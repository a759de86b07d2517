#pragma once

#include <cstdint>
#include <functional>

// What the despatcher does with its channel's FastScan device around a scan: opens the board
// and prepares the waveform for a method upload, arms it at the scan start, stops it with the
// instrument's abort, and at the scan's end reads the acquisition back. TFS_device implements
// it; the channel object hands its device to its despatcher. GUI thread only.
class IFastScanAcquisition {
public:
    using PointHandler = std::function<void(std::uint16_t first, std::uint16_t second)>;

    virtual ~IFastScanAcquisition() = default;

    // Opens (loading the board's library on first use) or closes the board.
    virtual void SetActive(bool on) = 0;
    virtual bool BoardOpen() const = 0;
    // Prepare leaves the acquisition for the scan start to arm instead of running it at once.
    virtual void SetArmAtScanStart(bool on) = 0;
    // Builds, uploads and configures the waveform; throws platform::RangeError, nothing sent,
    // for a waveform beyond the board's limits.
    virtual void Prepare() = 0;
    virtual void SetArmed(bool on) = 0;
    virtual void Abort() = 0;
    // Waits for the acquisition (or an abort), then hands every sampled pair to handler.
    virtual void ReadAndDeliver(PointHandler handler) = 0;
};
