#pragma once

#include <cstdint>
#include <string>

#include "graph/z_strans.h"

// What an analysis chooses for the graph that shows one of its views: titles, units and
// transforms of the three axes, the graph's title, its style and the twin-axis flag. The
// windows copy it into their graph controls; the analyses only describe it.

struct AxisSetup {
    std::string title;
    std::string unit;  // empty for none
    ttransform transform = ttransform::_linear;

    bool operator==(const AxisSetup&) const = default;
};

struct GraphSetup {
    std::string title;
    AxisSetup x;
    AxisSetup y;
    AxisSetup z;
    std::int32_t style = 0;  // 0 two-dimensional, 1 three-dimensional
    bool twinAxes = false;   // y on the left axis, z on the right one

    bool operator==(const GraphSetup&) const = default;
};
