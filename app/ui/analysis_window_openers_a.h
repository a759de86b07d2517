#pragma once

class TGUIForm;

// Installs the openers of the peak, manual peak, data edit, ohmic-drop, phase, CV time view,
// curve and level windows: each takes what its window needs from the active channel's current
// result and the main window, gives the window's graphs the main window's graph pop-up menu,
// shows the window modally, frees it and redraws what it changed.
void InstallAnalysisWindowOpenersA(TGUIForm& form);
