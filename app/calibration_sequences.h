#pragma once

#include <functional>

#include "app/calibration_page.h"

class IServiceHost;

// "Calibrate FastScan" when the active channel's FastScan board did not open.
inline constexpr const char* kFastScanBoardMissing =
    "Calibrate FastScan: the FastScan board does not respond; nothing was calibrated (fit the "
    "board and put its library libFastscan.so beside the program)";

// The calibration page's and the options dialog's service sequences, run by the calibration
// step library on the host's active channel. Each is refused, with the missing stored entry
// named through the host and nothing changed or sent, when the build does not carry every
// stored method it may run. Owned by the main window; the host outlives it. GUI thread only.
class ServiceCalibrationSequences : public ICalibrationSequences {
public:
    // calibrateFastScan: the service window's FastScan calibrations (DAC, then ADC); empty
    // does nothing.
    ServiceCalibrationSequences(IServiceHost& host, std::function<void()> calibrateFastScan);

    void CalibrateACGains() override;
    void CalibrateACRanges() override;
    // The factory options set to their defaults and sent, then the FRA calibration.
    void CalibrateFRA() override;
    // The service window's calibrations; when the board did not open they changed nothing,
    // and the host's message sink says so.
    void CalibrateFastScan() override;

private:
    IServiceHost& host_;
    std::function<void()> calibrateFastScan_;
};
