#pragma once

class GraphOptionMenu;
struct WindowContext;

// Installs the opener of the equivalent-circuit window: the active channel's current result,
// its instrument record as the current one (the calibration fits write into it), the graph
// pop-up menu for its graph, shown modally and freed when it closes.
void InstallEquivalentCircuitOpener(const WindowContext& window, GraphOptionMenu* graphMenu);
