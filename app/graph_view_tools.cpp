/*
 * Switches how the axes of a graph read and label their points by setting transform and legend
 * text. The unit text is the key that selects an axis and is never changed here, so the call for
 * "up" finds the same axes as the call for "down" before it.
 */
#include "app/graph_view_tools.h"

#include <array>
#include <string>
#include <string_view>

#include "graph/z_pars.h"

namespace {

// An axis of a graph with its legend label, in the order the tools visit them (Z, X, Y).
struct LabelledAxis {
    Taxisparameters& axis;
    std::string& label;
};

// The entries refer into graph, so writing through them changes it, and they must not outlive it.
std::array<LabelledAxis, 3> AxesZXY(TZtAattributes& graph) {
    Taxisoutlook& axes = graph.maxisoutlook;
    Tlegend& legend = graph.mlegends;
    return {{{axes.Zaxis, legend.ZaxisLabel},
             {axes.Xaxis, legend.XaxisLabel},
             {axes.Yaxis, legend.YaxisLabel}}};
}

// Every axis whose unit is exactly unit takes the down or up transform and label.
void ApplyByUnit(TZtAattributes& graph, std::string_view unit, bool down, ttransform downTransform,
                 std::string_view downLabel, std::string_view upLabel) {
    for (LabelledAxis& a : AxesZXY(graph)) {
        if (a.axis.UnitText != unit) continue;
        // Releasing the button sets the linear transform, whatever transform the axis had before;
        // no earlier state is remembered.
        a.axis.transform = down ? downTransform : ttransform::_linear;
        a.label = down ? downLabel : upLabel;
    }
}

}  // namespace

void ApplyCurrentDensity(TZtAattributes& resultGraph, bool down) {
    ApplyByUnit(resultGraph, "A", down, ttransform::_currentdensity, "Current density /cm^2",
                "Current");
}

bool ApplyChargeDensity(TZtAattributes& extraGraph, bool down) {
    Taxisparameters& y = extraGraph.maxisoutlook.Yaxis;
    if (y.UnitText != "C") return false;
    // Charge takes the same transform as current; only the label tells them apart.
    y.transform = down ? ttransform::_currentdensity : ttransform::_linear;
    extraGraph.mlegends.YaxisLabel = down ? "Charge density /cm^2" : "Charge";
    return true;
}

void ApplyCorrectedPotential(TZtAattributes& resultGraph, bool down) {
    ApplyByUnit(resultGraph, "V", down, ttransform::_ecorrected, "Potential*", "Potential");
}

ttransform PulseTransform(std::int32_t button) {
    switch (button) {
        case 1:
            return ttransform::_forward;
        case 2:
            return ttransform::_backward;
        // Button 0 and any number outside 0..2 end here.
        default:
            return ttransform::_linear;
    }
}

std::int32_t ZoomAxesOf(bool leftDown, bool rightDown) {
    // Equal states, both down or both up, do not single out an axis, so the zoom acts on both.
    if (leftDown == rightDown) return 0;
    return leftDown ? 1 : 2;
}

std::int32_t TwoDimensionalStyle(bool biStatView, bool mixedModeView) {
    return biStatView || mixedModeView ? 3 : 0;
}
