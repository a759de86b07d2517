#pragma once

#include <cstdint>

#include "graph/z_strans.h"

class TZtAattributes;

// The result page's view tools that change only how a graph reads the points, never the points:
// "Idens", "Ecor", the pulse buttons " N "/"F"/"B", " L "/"R" and "2D ". GUI thread only.

// "Idens": every axis of the result graph (Z, X, Y) whose unit is exactly "A" shows current
// density (down) or current (up).
void ApplyCurrentDensity(TZtAattributes& resultGraph, bool down);
// The same for the charge curve of an extra graph: its Y axis when its unit is exactly "C".
// False when the graph shows no charge (nothing changed).
bool ApplyChargeDensity(TZtAattributes& extraGraph, bool down);
// "Ecor": every axis (Z, X, Y) whose unit is exactly "V" shows the corrected potential (down)
// or the potential (up).
void ApplyCorrectedPotential(TZtAattributes& resultGraph, bool down);

// " N ", "F", "B": the result graph's Y transform for button 0..2 (the first one down).
ttransform PulseTransform(std::int32_t button);

// " L " and "R": the Y axes a mouse zoom acts on (0 both, 1 left, 2 right).
std::int32_t ZoomAxesOf(bool leftDown, bool rightDown);

// "2D ": the result graph's style: the twin-axis style 3 for the two-electrode and mixed-mode
// views, else 0.
std::int32_t TwoDimensionalStyle(bool biStatView, bool mixedModeView);
