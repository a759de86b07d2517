#pragma once

class ICalibrationSequences;
class TGUIForm;

// Installs the main window's periphery: the signal monitor (made here, once, with its "SigView"
// button), the E-scan sheet's content, the calibration page's content and the openers of the
// instrument options dialog and the instrument tool windows. Runs once, after the window is
// created; what it makes belongs to the window.
void InstallPeripheryWindows(TGUIForm& form);

// The service subsystem's calibration sequences for the calibration page and the options
// dialog, which enable their buttons for them; null takes them away. Not owned: the caller
// keeps them while the window lives or until it takes them away.
void SetCalibrationSequences(TGUIForm& form, ICalibrationSequences* sequences);
