#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graph/win2d.h"
#include "graph/z_axis.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"

class TZtLine;

// The state of one curve as a kept picture drew it; the curve itself is not owned.
struct KeptCurve {
    const TZtLine* line = nullptr;
    std::uint64_t changeCount = 0;
    std::uint64_t rewriteCount = 0;
    std::int32_t rows = 0;
    bool shown = false;
    std::array<long double, 3> options{};
    std::array<long double, 3> lastRow{};  // the values of its last row, columns 1..3
};

// What the last picture a window drew on its device's bitmap was drawn from: everything that
// decides its pixels apart from the rows of the curve drawn last. A later pass compares them
// with what it would draw from; when only that curve gained rows, the lines to them continue
// from the trail its walk left. Owned by its window.
struct win2d::KeptPicture {
    bool valid = false;
    // Everything but the rows: the settings, the window's and the graph's switches, the
    // container's z rule, the size and the axes with their mapping and labels.
    std::vector<PropertyValue> settings;
    PixelRect drawRect;
    axis xAxis{0, 0};
    axis yAxis{0, 0};
    std::array<long double, 6> mapping{};
    const TZtContainer* container = nullptr;
    std::vector<KeptCurve> curves;
    // The containers drawn over the data held no row and no label.
    bool slavesBlank = false;
    // The curve whose rows were walked last (1-based; 0 none) and the trail the walk left.
    std::int32_t walkedCurve = 0;
    std::int32_t walkedRows = 0;
    TZDdevice::LineTrail trail;
};
