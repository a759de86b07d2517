#pragma once

class QWidget;
class Tmethodparameter;
class Tmulticolparametergrid;

// The fit parameter grid of the equivalent-circuit window: the rows of the "Fit" list (name,
// value, fixed, error, unit) of the window's impedance-analysis set, edited in place.

// A grid owned by parent, filling it, bound to the list's child set.
Tmulticolparametergrid* CreateFitParameterGrid(QWidget& parent, Tmethodparameter& fitList);
// Refills the grid after the "Fit" list changed (rows added or removed, values written).
void RefreshFitParameterGrid(Tmulticolparametergrid& grid, Tmethodparameter& fitList);
