#pragma once

class IServiceHost;
class TGUIForm;

// Installs the openers of the service windows the main window's commands reach: the
// performance test (Tools > "Performance test") and the stored-method chooser (File >
// "Load Testmethod"), both on the active channel, and hands the calibration page and the
// options dialog the service subsystem's calibration sequences. Runs once, after the window
// and its periphery are created.
void InstallServiceWindows(TGUIForm& form);

// The main window's part for the service code, the one host every service and test window
// works through. Made on first use and owned by the window; the reference lives as long as
// the window.
IServiceHost& ServiceHostFor(TGUIForm& form);

// The host once ServiceHostFor or InstallServiceWindows made it, null before.
IServiceHost* ServiceHostOf(TGUIForm& form);

// The production window's "QuickTest": the performance window in quick-test mode on the test
// board, shown modally when it accepts the instrument; the quick-test mode ends with it.
void OpenQuickTest(TGUIForm& form);

// The production window's "ManualTest": the manual test window, shown modally.
void OpenManualTest(TGUIForm& form);
