#pragma once

struct ResultPageViews;
struct WindowContext;

// Fills the openers of the current-interrupt, solar-cell, electrolysis, corrosion, noise and
// harmonics windows. Each opener makes its window over the active channel, hands it what it
// works on and the result page's graph pop-up menu for its graphs, shows it modally and frees
// it; what went wrong before the window showed is told through the main window's messages.
void InstallAnalysisWindowsB(const WindowContext& window, const ResultPageViews& result);
