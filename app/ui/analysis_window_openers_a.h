#pragma once

struct ResultPageViews;
struct WindowContext;

// Installs the openers of the peak, manual peak, data edit, ohmic-drop, phase, CV time view,
// curve and level windows: each takes what its window needs from the active channel's current
// result and the result page, gives the window's graphs the result page's graph pop-up menu,
// shows the window modally, frees it and redraws what it changed.
void InstallAnalysisWindowOpenersA(const WindowContext& window, const ResultPageViews& result);
