#pragma once

class IServiceHost;
class TGUIForm;

// Installs the openers of the service windows the main window's commands reach: the
// performance test (Tools > "Performance test") and the stored-method chooser (File >
// "Load Testmethod"), both on the active channel. The main window's part for the service
// code (IServiceHost) is made here, once, and belongs to the window. Runs once, after the
// window is created.
void InstallServiceWindows(TGUIForm& form);

// The main window's part for the service code; installed by InstallServiceWindows, null
// before.
IServiceHost* ServiceHostOf(TGUIForm& form);
