/*
 * Checks the switches of the graph view that change how axes are shown, not the data behind them.
 * The corrections find their axis by its unit, V for potential, A for current and C for charge,
 * then set that axis's transform and label together. The last test covers plain mappings from
 * button states to transforms, zoom axes and drawing styles.
 */
#include "app/graph_view_tools.h"

#include <gtest/gtest.h>

#include "graph/z_pars.h"

namespace {

// A graph whose X axis is in V, Y in A and Z in s, as a sweep with time shows.
void MakeSweepGraph(TZtAattributes& graph) {
    graph.maxisoutlook.Xaxis.SetUnit("V");
    graph.maxisoutlook.Yaxis.SetUnit("A");
    graph.maxisoutlook.Zaxis.SetUnit("s");
    // A label of its own on the time axis shows whether a correction touches an axis of another
    // unit.
    graph.mlegends.ZaxisLabel = "time";
}

TEST(GraphViewTools, CorrectionsChangeOnlyTheAxesOfTheirUnitAndGoBack) {
    TZtAattributes graph;
    MakeSweepGraph(graph);
    ApplyCurrentDensity(graph, true);
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_currentdensity);
    EXPECT_EQ(graph.mlegends.YaxisLabel, "Current density /cm^2");
    EXPECT_EQ(graph.maxisoutlook.Xaxis.transform, ttransform::_linear);
    EXPECT_EQ(graph.mlegends.ZaxisLabel, "time");

    ApplyCorrectedPotential(graph, true);
    EXPECT_EQ(graph.maxisoutlook.Xaxis.transform, ttransform::_ecorrected);
    EXPECT_EQ(graph.mlegends.XaxisLabel, "Potential*");
    // Each correction can be undone while the other is still on, since they act on different axes.
    ApplyCorrectedPotential(graph, false);
    ApplyCurrentDensity(graph, false);
    EXPECT_EQ(graph.maxisoutlook.Xaxis.transform, ttransform::_linear);
    EXPECT_EQ(graph.mlegends.XaxisLabel, "Potential");
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_linear);
    EXPECT_EQ(graph.mlegends.YaxisLabel, "Current");
    EXPECT_EQ(graph.maxisoutlook.Zaxis.transform, ttransform::_linear);
}

TEST(GraphViewTools, ChargeDensityNeedsTheChargeCurve) {
    TZtAattributes extra;
    extra.maxisoutlook.Yaxis.SetUnit("C");
    EXPECT_TRUE(ApplyChargeDensity(extra, true));
    // Charge density shares the transform of current density; only the label tells them apart.
    EXPECT_EQ(extra.maxisoutlook.Yaxis.transform, ttransform::_currentdensity);
    EXPECT_EQ(extra.mlegends.YaxisLabel, "Charge density /cm^2");
    EXPECT_TRUE(ApplyChargeDensity(extra, false));
    EXPECT_EQ(extra.mlegends.YaxisLabel, "Charge");
    extra.maxisoutlook.Yaxis.SetUnit("V");
    // The result tells whether the Y axis is in C. With V the request is refused and the axis
    // stays linear.
    EXPECT_FALSE(ApplyChargeDensity(extra, true));
    EXPECT_EQ(extra.maxisoutlook.Yaxis.transform, ttransform::_linear);
}

TEST(GraphViewTools, ButtonsMapToTransformsZoomAxesAndStyles) {
    EXPECT_EQ(PulseTransform(0), ttransform::_linear);
    EXPECT_EQ(PulseTransform(1), ttransform::_forward);
    EXPECT_EQ(PulseTransform(2), ttransform::_backward);
    struct Zoom {
        bool left, right;
        std::int32_t axes;
    };
    // Both buttons down mean the same as neither, 0; the left alone gives 1 and the right alone 2.
    for (const Zoom z :
         {Zoom{true, true, 0}, Zoom{false, false, 0}, Zoom{true, false, 1}, Zoom{false, true, 2}}) {
        SCOPED_TRACE(testing::Message() << z.left << z.right);
        EXPECT_EQ(ZoomAxesOf(z.left, z.right), z.axes);
    }
    // Either flag on its own is enough for style 3.
    EXPECT_EQ(TwoDimensionalStyle(true, false), 3);
    EXPECT_EQ(TwoDimensionalStyle(false, true), 3);
    EXPECT_EQ(TwoDimensionalStyle(false, false), 0);
}

}  // namespace
