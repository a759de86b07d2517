#pragma once

class TGUIForm;

// Installs the main window's periphery: the signal monitor (made here, once, with its "SigView"
// button), the E-scan sheet's content, the calibration page's content and the openers of the
// instrument options dialog and the instrument tool windows. Runs once, after the window is
// created; what it makes belongs to the window.
void InstallPeripheryWindows(TGUIForm& form);
