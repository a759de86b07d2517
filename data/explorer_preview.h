#pragma once

#include <cstdint>

class TZtAattributes;
class TZtContainer;

// How the data explorer's preview graph shows a file of a technique. GUI thread only.

// The graph kind of a technique group (0 LSV, 1 CV, 2 TR, 3 EA, 4 EIS, 5 COR) and technique:
// 0 potential sweep, 1 current sweep, 2 and 3 against time, 4 dt/dE, 5 impedance, 6 Rs and Cs,
// 7 against time current-controlled, 8 corrosion rate. Pairs without a kind of their own
// (a technique above 6, a group above 5) preview as kind 0.
std::int32_t PreviewGraphKind(std::int32_t group, std::int32_t technique);

// The technique controls the current rather than the potential.
bool IsCurrentControlled(std::int32_t group, std::int32_t technique);

// Sets a graph's settings, its container's z mode and the graph's segment-lines switch for a
// technique: axis titles, units, transforms and graph style of its kind. inches: corrosion
// rates in mpy rather than mm/year.
void ConfigurePreviewGraph(TZtAattributes& graph, TZtContainer& data, bool& segmentLines,
                           std::int32_t group, std::int32_t technique, bool inches);
