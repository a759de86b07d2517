#pragma once

#include <cstdint>

// What the command-array translator hands to a channel's FastScan waveform device while it
// translates a method in FastScan mode: the levels of a sweep, a cyclic scan or a level
// sequence, in volts, or for current-controlled methods as fractions of the current range's
// full scale. The channel's FastScan board (TFS_device) implements it. GUI thread only.
class IFastScanDevice {
public:
    virtual ~IFastScanDevice() = default;

    // The value the waveform's codes are relative to.
    virtual void SetStart(long double value) = 0;
    // Makes the waveform a sweep ending at value.
    virtual void SetEnd(long double value) = 0;
    virtual void SetStep(long double value) = 0;
    // Seconds per point.
    virtual void SetInterval(long double seconds) = 0;
    // Makes the waveform a cyclic scan; vertex 2 follows vertex 1.
    virtual void SetVertex1(long double value) = 0;
    virtual void SetVertex2(long double value) = 0;
    virtual void SetScanCount(std::uint16_t count) = 0;
    // Makes the waveform a level sequence of count levels.
    virtual void SetLevelCount(std::uint16_t count) = 0;
    // Level 1..256: what = 1 sets its value (level 1's also becomes the start value), any
    // other what its duration in seconds.
    virtual void SetLevel(std::int32_t level, std::int32_t what, long double value) = 0;
};
