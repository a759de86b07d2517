#pragma once

class IServiceHost;
class PeripheryWindows;
class QObject;
struct MainWindowParts;
struct WindowContext;

// The main window's part for the service code, the one host every service and test window
// works through: the channels, the method page, the result page, the direct page and the
// Start command. Made once by the window's installers and owned by the window (its Qt
// child); the reference lives as long as the window.
IServiceHost& MakeServiceHost(const MainWindowParts& parts);

// The host MakeServiceHost made for the window, null before.
IServiceHost* ServiceHostOf(QObject& window);

// Installs the openers of the service windows the main window's commands reach: the
// performance test (Tools > "Performance test") and the stored-method chooser (File >
// "Load Testmethod"), both on the active channel, and hands the periphery's calibration page
// and options dialog the service subsystem's calibration sequences. Runs once, after the
// window and its periphery are created.
void InstallServiceWindows(const WindowContext& window, IServiceHost& host,
                           PeripheryWindows& periphery);

// The production window's "QuickTest": the performance window in quick-test mode on the test
// board, shown modally when it accepts the instrument; the quick-test mode ends with it.
void OpenQuickTest(const WindowContext& window, IServiceHost& host);

// The production window's "ManualTest": the manual test window, shown modally.
void OpenManualTest(const WindowContext& window, IServiceHost& host);
