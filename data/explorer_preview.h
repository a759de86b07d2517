#pragma once

#include <cstdint>

class TZtAattributes;
class TZtContainer;

// How the data explorer's preview graph shows a file of a technique. GUI thread only.

// The view kind (data/view_kinds.h) of a technique group (0 LSV, 1 CV, 2 TR, 3 EA, 4 EIS,
// 5 COR) and technique: the result graph's kind, except galvanic corrosion (5, 5), which
// previews as kind 3. Techniques outside the catalogue preview as kind 2 in the transients
// group and as kind 0 elsewhere.
std::int32_t PreviewGraphKind(std::int32_t group, std::int32_t technique);

// The technique controls the current rather than the potential.
bool IsCurrentControlled(std::int32_t group, std::int32_t technique);

// Sets a graph's settings, its container's z mode and the graph's segment-lines switch for a
// technique: title and units cleared, transforms linear, then the axes of its view kind. inches:
// corrosion rates in mpy rather than mm/year.
void ConfigurePreviewGraph(TZtAattributes& graph, TZtContainer& data, bool& segmentLines,
                           std::int32_t group, std::int32_t technique, bool inches);
