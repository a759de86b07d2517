/*
 * Paints a 3-D graph window onto a recording target and checks what was recorded. A test fills the
 * data container, sets view and axis attributes, and calls Paint; it then compares the recorded
 * lines, texts, polygons and clips with the window's own projection. The projection and axis
 * ranges are those left by the last paint, so a test has to paint before it asks for pixels.
 * Zooming works the other way: it reads that projection and writes ranges back into the shared
 * attributes. The program-wide transform values outlive a test and are therefore reset around it.
 */
#include "graph/z_man3d.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "graph/recording_target.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/message_sink.h"

namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::Not;

constexpr long double kPi = std::numbers::pi_v<long double>;

// A graph of one 3-D window on a recording window of 800 x 600. The container starts
// without curves.
class Plot3D : public testing::Test {
protected:
    Plot3D() {
        // These values belong to the program, not to the fixture, so a setting left by an earlier
        // test would otherwise change the axes here.
        TransformValues::Program().Reset();
        attributes.mcoloretc.Bitmapmode = false;
        data.LineList().Clear();
    }
    ~Plot3D() override { TransformValues::Program().Reset(); }

    void Paint() {
        // The target accumulates records, so it is emptied first; counts of lines, polygons and
        // clips then refer to a single drawing.
        drawn().Clear();
        device.BeginPaint(window);
        plot->Draw();
        device.EndPaint();
    }
    RecordingTarget& drawn() { return window.WindowTarget(); }
    // The cast is unchecked and relies on MakeWin3d having built the object behind the win2d
    // pointer.
    win3d& view() { return static_cast<win3d&>(*plot); }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const DrawRecord& r : drawn().Records())
            if (r.op == DrawOp::Text) texts.push_back(r.text);
        return texts;
    }
    // Points (x, y, z) of a grid: x = 1..nx, y = x * j, z = j for curve j = 1..nz.
    void Grid(std::int32_t nx, std::int32_t nz) {
        // Grid(5, 2) ends with the point (5, 10, 2). The slope grows with the curve number, so the
        // curves stay distinct even in a view that hides depth.
        for (std::int32_t j = 1; j <= nz; ++j) {
            TZtLine* line = data.GetLine(j);
            for (std::int32_t i = 1; i <= nx; ++i) line->Append(i, i * j, j);
        }
    }
    // The projected corners of the box the last paint drew.
    std::vector<DrawPoint> Corners() {
        // Reads the axis ranges as they stand after the paint. This needs automatic scaling on all
        // three axes: once one is fixed, the automatic ones are back at the empty range when
        // drawing ends, and the corners would be meaningless.
        const win3d& w = view();
        std::vector<DrawPoint> corners;
        for (long double x : {w.XAxis.Minimum, w.XAxis.Maximum})
            for (long double y : {w.YAxis.Minimum, w.YAxis.Maximum})
                for (long double z : {w.ZAxis.Minimum, w.ZAxis.Maximum}) {
                    DrawPoint p;
                    w.ProjectToPoint(p, x, y, z);
                    corners.push_back(p);
                }
        return corners;
    }

    // The order of these members matters. The device is built from the colours, the graph from the
    // attributes, device, cursor, data and message sink, and the plot from the graph; members are
    // constructed top to bottom and destroyed in reverse.
    TZtAattributes attributes;
    RecordingWindow window{800, 600};
    TZDdevice device{attributes.mcoloretc};
    Tzointtransform cursor;
    TZtdata data;
    platform::RecordingMessageSink messages;
    PlotGraph graph{attributes, device, cursor, &data, false, false, &messages};
    std::unique_ptr<win2d> plot = MakeWin3d(graph);
};

TEST_F(Plot3D, FrontViewIgnoresDepth) {
    attributes.mlegends.HAngle = 0;
    attributes.mlegends.VAngle = 0;
    Grid(5, 3);
    Paint();
    const win3d& w = view();
    // With both angles 0 the z entries of the two rows vanish, so z = 1 and z = 3 land on the same
    // pixel while a change of x still moves the point.
    EXPECT_EQ(w.Row1[2], 0);
    EXPECT_EQ(w.Row2[0], 0);
    EXPECT_EQ(w.Row2[2], 0);
    EXPECT_EQ(w.ProjectX(2, 3, 1), w.ProjectX(2, 3, 3));
    EXPECT_EQ(w.ProjectY(2, 3, 1), w.ProjectY(2, 3, 3));
    EXPECT_NE(w.ProjectX(2, 3, 1), w.ProjectX(4, 3, 1));
    EXPECT_TRUE(messages.Messages().empty());
}

// Whatever the view and the proportions, the projected box fills the central 80 % of the
// device: 80 and 720 across, 60 and 540 down on 800 x 600 (within the two truncations).
TEST_F(Plot3D, BoxCornersReachTenAndNinetyPercentForAnyViewAndSize) {
    Grid(6, 4);
    // The fixed seed makes the 200 views the same sequence on each run with a given library, so a
    // failure can be repeated; the trace below names the failing angles and sizes.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> angle(-kPi / 2, 0);
    std::uniform_real_distribution<double> size(0.4, 40);
    for (int n = 0; n < 200; ++n) {
        Tlegend& legend = attributes.mlegends;
        legend.HAngle = angle(random);
        legend.VAngle = angle(random);
        legend.XaxisSize = size(random);
        legend.YaxisSize = size(random);
        legend.ZaxisSize = size(random);
        SCOPED_TRACE(testing::Message() << "angles " << static_cast<double>(legend.HAngle) << ", "
                                        << static_cast<double>(legend.VAngle) << " sizes "
                                        << static_cast<double>(legend.XaxisSize) << ", "
                                        << static_cast<double>(legend.YaxisSize) << ", "
                                        << static_cast<double>(legend.ZaxisSize));
        Paint();
        const std::vector<DrawPoint> corners = Corners();
        // The extremes are searched separately for x and y, because which corner of the box lies
        // outermost changes with the angles.
        const auto [left, right] = std::minmax_element(
            corners.begin(), corners.end(), [](DrawPoint a, DrawPoint b) { return a.x < b.x; });
        const auto [top, bottom] = std::minmax_element(
            corners.begin(), corners.end(), [](DrawPoint a, DrawPoint b) { return a.y < b.y; });
        EXPECT_NEAR(left->x, 80, 2);
        EXPECT_NEAR(right->x, 720, 2);
        EXPECT_NEAR(top->y, 60, 2);
        EXPECT_NEAR(bottom->y, 540, 2);
    }
}

TEST_F(Plot3D, ZeroFitDenominatorGivesFactorOneAndDrawsWithoutFailing) {
    // Sizes 0 make both denominators 0; a front view with no depth leaves the horizontal one
    // at |sx| alone.
    attributes.mlegends.XaxisSize = 0;
    attributes.mlegends.YaxisSize = 0;
    attributes.mlegends.ZaxisSize = 0;
    Grid(4, 2);
    Paint();
    EXPECT_EQ(view().FitScaleH, 1);
    EXPECT_EQ(view().FitScaleV, 1);
    EXPECT_TRUE(messages.Messages().empty());

    // A new legend brings back the size 40 on the axes. The factor 1 below is then a real quotient
    // and not the substitute for a zero denominator.
    attributes.mlegends = Tlegend();
    attributes.mlegends.HAngle = 0;
    attributes.mlegends.VAngle = 0;
    Paint();
    EXPECT_EQ(view().FitScaleH, 1);  // 40 / |40 cos 0|
    EXPECT_EQ(view().FitScaleV, 1);
}

TEST_F(Plot3D, ContainerWithoutRowsGetsDefaultRangesOnAllAxes) {
    // The curve exists but has no rows, so there is no value to scale from. The axes must still
    // get a span that is not zero, here -0.1 to 0.1, and the title is still drawn.
    data.GetLine(1);
    Paint();
    for (const axis* ax : {&view().XAxis, &view().YAxis, &view().ZAxis}) {
        EXPECT_NEAR(static_cast<double>(ax->Minimum), -0.1, 1e-15);
        EXPECT_NEAR(static_cast<double>(ax->Maximum), 0.1, 1e-15);
    }
    EXPECT_THAT(Texts(), Contains("Title"));
}

TEST_F(Plot3D, PlotBoxIsTheCentralEightyPercentWithStrictEdges) {
    Paint();
    struct Case {
        std::int32_t x, y;
        bool outside;
    };
    // The edges themselves count as outside: 10 % of 800 is 80, so 80 is out and 81 is the first
    // column inside; likewise 60 and 61 for the rows.
    const Case cases[] = {
        {400, 300, false}, {80, 300, true}, {81, 300, false}, {719, 300, false},
        {720, 300, true},  {400, 60, true}, {400, 61, false}, {400, 539, false},
        {400, 540, true},  {0, 0, true},    {799, 599, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(view().IsOutsidePlotBox(c.x, c.y), c.outside);
        EXPECT_EQ(view().IsInDataRect({c.x, c.y}), !c.outside);
    }
}

TEST_F(Plot3D, DataArePlacedThroughTheProjection) {
    // A colour of its own separates the data lines from the black axes and box in the records.
    attributes.mdataoutlook.linecolor = 0x0000FF;
    Grid(5, 2);
    Paint();
    std::vector<DrawPoint> points;
    for (const DrawRecord& r : drawn().Lines())
        if (r.pen.color == 0x0000FF) points.insert(points.end(), r.points.begin(), r.points.end());
    // Two curves of five points, in curve order: index 0 is the first point of curve 1 and index 9
    // the last of curve 2, where x = 5 gives y = 5 * 2 = 10.
    ASSERT_EQ(points.size(), 10u);
    const win3d& w = view();
    EXPECT_EQ(points[0], (DrawPoint{w.ProjectX(1, 1, 1), w.ProjectY(1, 1, 1)}));
    EXPECT_EQ(points[9], (DrawPoint{w.ProjectX(5, 10, 2), w.ProjectY(5, 10, 2)}));
}

TEST_F(Plot3D, ZoomTakesTheRangesOfThePointsInside) {
    attributes.mlegends.HAngle = 0;
    attributes.mlegends.VAngle = 0;
    Grid(6, 3);
    Paint();
    const win3d& w = view();
    // Zooming writes its result here. The window is not painted again within this test, so the
    // pixel positions computed from w stay valid for all three zooms.
    Taxisoutlook& axes = attributes.maxisoutlook;

    // A rectangle between the data points changes nothing.
    const std::int32_t gapX = (w.ProjectX(2, 0, 0) + w.ProjectX(3, 0, 0)) / 2;
    // This rectangle is exactly 4 pixels wide, enough to be accepted, so the ranges stay automatic
    // because no point lies inside.
    view().ZoomToRect({gapX - 2, 0}, {gapX + 2, 599});
    EXPECT_TRUE(axes.Xaxis.autoscale);
    EXPECT_TRUE(axes.Yaxis.autoscale);
    EXPECT_TRUE(axes.Zaxis.autoscale);

    // Narrower than 4 pixels: nothing, even over points.
    const std::int32_t at2 = w.ProjectX(2, 0, 0);
    // Covers the column x = 2 but is 3 pixels wide, from at2 - 1 to at2 + 2.
    view().ZoomToRect({at2 - 1, 0}, {at2 + 2, 599});
    EXPECT_TRUE(axes.Xaxis.autoscale);

    // Columns x = 2 and 3 in full height, dragged from bottom right to top left: x 2..3,
    // y 2..9 over the three curves, z 1..3; all three fixed although the front view shows
    // no depth.
    const std::int32_t at3 = w.ProjectX(3, 0, 0);
    // The extra pixel on the right keeps the column x = 3 inside, since the right edge does not
    // belong to the rectangle.
    view().ZoomToRect({at3 + 1, 599}, {at2, 0});
    EXPECT_FALSE(axes.Xaxis.autoscale);
    EXPECT_FALSE(axes.Yaxis.autoscale);
    EXPECT_FALSE(axes.Zaxis.autoscale);
    EXPECT_EQ(axes.Xaxis.min, 2);
    EXPECT_EQ(axes.Xaxis.max, 3);
    EXPECT_EQ(axes.Yaxis.min, 2);
    EXPECT_EQ(axes.Yaxis.max, 9);
    EXPECT_EQ(axes.Zaxis.min, 1);
    EXPECT_EQ(axes.Zaxis.max, 3);
}

// The right and bottom edges of the zoom rectangle are exclusive.
TEST_F(Plot3D, ZoomRectangleExcludesItsRightEdge) {
    attributes.mlegends.HAngle = 0;
    attributes.mlegends.VAngle = 0;
    Grid(6, 1);
    Paint();
    const win3d& w = view();
    const std::int32_t at2 = w.ProjectX(2, 0, 0);
    const std::int32_t at4 = w.ProjectX(4, 0, 0);
    // The left edge lies on x = 2 and counts; the right edge lies on x = 4 and does not, so the
    // largest x found is 3.
    view().ZoomToRect({at2, 0}, {at4, 599});
    EXPECT_EQ(attributes.maxisoutlook.Xaxis.min, 2);
    EXPECT_EQ(attributes.maxisoutlook.Xaxis.max, 3);
}

TEST_F(Plot3D, FixedAxisClipsToTheBoxOutlineAndResetsTheOthers) {
    Grid(5, 3);
    Paint();
    // With automatic ranges the data cannot leave the box, and no clip is set.
    EXPECT_TRUE(drawn().Clips().empty());
    EXPECT_LT(view().YAxis.Minimum, view().YAxis.Maximum);

    attributes.maxisoutlook.Xaxis.autoscale = false;
    attributes.maxisoutlook.Xaxis.min = 2;
    attributes.maxisoutlook.Xaxis.max = 4;
    Paint();
    ASSERT_EQ(drawn().Clips().size(), 1u);
    // A box seen at an angle has a hexagon as its outline, hence six clip points.
    EXPECT_EQ(drawn().Clips()[0].size(), 6u);
    EXPECT_EQ(view().XAxis.Minimum, 2);
    // The autoscaled axes hold the empty range until the next drawing.
    EXPECT_NEAR(static_cast<double>(view().YAxis.Minimum), 1e15, 1e10);
    EXPECT_NEAR(static_cast<double>(view().ZAxis.Minimum), 1e15, 1e10);
    // The data were drawn with the ranges found for this drawing, inside the clip.
    bool clippedData = false;
    // Here 0 is the index of the single recorded clip.
    for (const DrawRecord& r : drawn().Lines()) clippedData = clippedData || r.clip == 0;
    EXPECT_TRUE(clippedData);
}

TEST_F(Plot3D, ZLabelsFollowTheTickLabelMode) {
    // z runs over the curve numbers 1..4.
    Grid(3, 4);
    Paint();
    // In the default mode 0 the ticks carry plain numbers.
    EXPECT_THAT(Texts(), Not(Contains("scan 2")));
    attributes.maxisoutlook.Zaxis.tickstrnr = 1;
    Paint();
    EXPECT_THAT(Texts(), Contains("scan 2"));
    EXPECT_THAT(Texts(), Contains("scan 3"));
    attributes.maxisoutlook.Zaxis.tickstrnr = 3;
    Paint();
    EXPECT_THAT(Texts(), Contains("Sample"));
    // In mode 3 the first curve is the sample and the standards count from the second, so z = 3 is
    // labelled Std.2.
    EXPECT_THAT(Texts(), Contains("Std.2"));
}

TEST_F(Plot3D, TitlesUseTheFirstThreeAxisLabelsAndIndexForCurveNumbers) {
    attributes.mlegends.projection = 2;
    attributes.mlegends.ZaxisLabel = "depth";
    Grid(3, 2);
    Paint();
    EXPECT_THAT(Texts(), Contains("X axis"));
    EXPECT_THAT(Texts(), Contains("depth"));
    // The flag takes precedence over the label text, which is still "depth" in the attributes.
    cursor.ZFromLine = true;
    Paint();
    EXPECT_THAT(Texts(), Contains("index"));
    EXPECT_THAT(Texts(), Not(Contains("depth")));
}

TEST_F(Plot3D, ColourBandsNeedTwoZTicks) {
    attributes.mdataoutlook.Cstartcolor = 0x000000;
    attributes.mdataoutlook.Cendcolor = 0xFFFFFF;
    // A new colour object has this fill switched on; it is off here because the count below takes
    // in any polygon with a solid brush.
    attributes.mcoloretc.Databgfill = false;
    const auto bands = [this] {
        int n = 0;
        for (const DrawRecord& r : drawn().Records())
            if (r.op == DrawOp::Polygon && r.brush.solid) ++n;
        return n;
    };
    Grid(3, 4);
    Paint();
    // Floor and wall strips, ten each per interval from the minimum and each tick.
    EXPECT_EQ(bands(), 2 * 10 * (view().ZAxis.TickCount + 1));
    EXPECT_EQ(attributes.mcoloretc.Datacolor(), 0x000000u);  // restored

    // A z range with no finite span gets no ticks, and so no bands.
    data.Clear();
    TZtLine* line = data.GetLine(1);
    // With an extended-precision long double both ends are finite, but their difference of 2e4932
    // overflows to infinity. Tick placement has to cope with that without reporting a message.
    line->Append(1, 1, -1e4932L);
    line->Append(2, 2, 1e4932L);
    Paint();
    EXPECT_EQ(view().ZAxis.TickCount, 0);
    EXPECT_EQ(bands(), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Plot3D, BoxIsDrawnOnlyWhenAsked) {
    Grid(3, 2);
    attributes.mlegends.AxisGrid = false;
    Paint();
    // The grid is off in both paints, so the box alone makes the difference: its 12 edges,
    // recorded as one line each.
    const std::size_t without = drawn().Lines().size();
    attributes.mlegends.Boxed3D = true;
    Paint();
    EXPECT_EQ(drawn().Lines().size(), without + 12);
}

TEST_F(Plot3D, LabelsAndNewestSegmentAreProjected) {
    Grid(4, 2);
    data.AddLabel(0, "peak", 2, 4, 2);
    data.AddLabel(450, "turned", 3, 3, 1);
    Paint();
    const win3d& w = view();
    // Taken after Paint, as the pixel depends on the ranges that drawing found.
    const DrawPoint peakAt{w.ProjectX(2, 4, 2), w.ProjectY(2, 4, 2)};
    bool peak = false, turned = false;
    for (const DrawRecord& r : drawn().Records()) {
        if (r.op != DrawOp::Text) continue;
        peak = peak || (r.text == "peak" && r.points[0] == peakAt);
        // The first argument of AddLabel has to arrive unchanged as the font's escapement.
        turned = turned || (r.text == "turned" && r.font.escapement == 450);
    }
    EXPECT_TRUE(peak);
    EXPECT_TRUE(turned);

    // A live curve: the newest segment joins its last two rows, z being the curve number.
    data.Clear();
    data.SelectLine(1);
    data.AddPoints(9, 1, std::vector<long double>{5});
    data.AddPoints(10, 1, std::vector<long double>{6});
    // Paint is not used here, since it would redraw the whole plot; the new segment goes through
    // the projection of the earlier paint, although x = 9 and 10 lie beyond that paint's range.
    drawn().Clear();
    device.BeginPaint(window);
    view().DrawNewPoints(data);
    device.EndPaint();
    const std::vector<DrawRecord> lines = drawn().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[1], (DrawPoint{w.ProjectX(10, 6, 1), w.ProjectY(10, 6, 1)}));
}

}  // namespace
