#pragma once

class TGUIForm;

// Fills the main window's tool-window openers with the windows this program has; each
// window family adds its installer here. Runs once, after the window is created.
void InstallToolWindows(TGUIForm& form);
