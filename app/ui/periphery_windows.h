#pragma once

#include <memory>

class ICalibrationSequences;
struct PeripheryState;
class TSignalForm;
struct MainWindowParts;

// The main window's periphery: the signal monitor (made once, hidden, with its "SigView"
// button on the connection bar), the E-scan sheet's content, the calibration page's content
// and the openers of the instrument options dialog and the instrument tool windows, all on
// the active channel. Made once, after the window's pages exist, and owned by the window; the
// widgets it makes are the window's. GUI thread only.
class PeripheryWindows {
public:
    explicit PeripheryWindows(const MainWindowParts& parts);
    ~PeripheryWindows();
    PeripheryWindows(const PeripheryWindows&) = delete;
    PeripheryWindows& operator=(const PeripheryWindows&) = delete;

    // The service subsystem's calibration sequences for the calibration page and the options
    // dialog, which enable their buttons for them; null takes them away. Not owned: the caller
    // keeps them while the window lives or until it takes them away.
    void SetCalibrationSequences(ICalibrationSequences* sequences);

    TSignalForm* SignalMonitor() const;
    // The calibration page shows the active channel's record again when its calibration is no
    // longer what the page shows.
    void ShowCalibrationIfChanged();

private:
    std::unique_ptr<PeripheryState> state_;
};
