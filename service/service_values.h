#pragma once

#include <cstdint>

// The program-wide values of the service and test code. The wait before an averaged ADC query
// belongs to the instrument link (DirectControlTimings().AdcSettleTime). GUI thread only;
// reached through ProgramServiceValues(); tests call Reset.
class ServiceValues {
public:
    // Milliseconds between a setting and its reading in the verification procedures.
    std::uint16_t StabilisationTime = 20;
    // Set while the performance test runs as the production window's quick test.
    bool ItestMode = false;
    // Set by the performance window's abort button; the calibration sequences stop on it.
    bool CalibrationAborted = false;

    void Reset();
};

ServiceValues& ProgramServiceValues();
