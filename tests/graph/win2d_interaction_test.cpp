/*
 * Drives the plot windows without a display and checks picking, zooming, dragging and drawing
 * through what they leave behind. A test fills curves, sets axes or a window kind, and paints; the
 * paint fixes the scales and origins by which later calls turn pixels into values and back. Picks
 * then set the picked curve and row that a drag writes to, while zooms store ranges in the axis
 * attributes. Results are read from those attributes, the curve data or the records of the last
 * paint. Anything that changes the mapping therefore has to be set before the paint.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graph/recording_target.h"
#include "graph/win2d.h"
#include "graph/win2d_variants.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/message_sink.h"
#include "tests/graph/plot_curves.h"

namespace {

// A window searched row by row, as a window whose pixels are not the column values is.
template <class Window>
class RowByRow : public Window {
public:
    using Window::Window;

protected:
    bool PixelsFromColumns() const override { return false; }
};

// One graph on an 800 x 600 recording window; the window kind is chosen per test. After
// Paint the mapping of that paint is in force.
class Interaction : public testing::Test {
protected:
    // The transform values are reached through a static call and outlive the fixture, so they are
    // reset here and again in the destructor; otherwise one test's settings would reach the next.
    Interaction() {
        TransformValues::Program().Reset();
        attributes.mcoloretc.Bitmapmode = false;
        data.LineList().Clear();
    }
    ~Interaction() override { TransformValues::Program().Reset(); }

    template <class Window>
    Window& Use() {
        // The new window replaces the one in plot, and settings made on the old one are lost, so a
        // test calls this first. The returned reference is valid only while plot holds this
        // window.
        auto window = std::make_unique<Window>(graph);
        Window& made = *window;
        plot = std::move(window);
        return made;
    }
    void Paint() {
        // Clearing first makes the records those of one paint, so tests can count texts and lines
        // exactly.
        drawn().Clear();
        device.BeginPaint(surface);
        plot->Draw();
        device.EndPaint();
    }
    RecordingTarget& drawn() { return surface.WindowTarget(); }
    // Picks at 200 places around the plot give what a row-by-row search with the mapping of
    // the last paint gives.
    void ExpectPicksOfTheRowByRowSearch() {
        // The reference window is not painted itself, so it has no mapping of its own; the four
        // numbers copied below give it that of the last paint. Call Paint first.
        RowByRow<win2d> reference(graph);
        reference.DataScaleX = plot->DataScaleX;
        reference.DataScaleY = plot->DataScaleY;
        reference.DataOriginX = plot->DataOriginX;
        reference.DataOriginY = plot->DataOriginY;
        plot_curves::Noise where(1);
        for (int i = 0; i < 200; ++i) {
            // The centre of the window plus a random offset: a Next of 0.5 gives 625, 475. Offsets
            // beyond about 0.89 across or 0.86 down fall outside the 800 x 600 pixels, so misses
            // can be compared as well as hits.
            const auto x = static_cast<std::int32_t>(400 + 450 * where.Next());
            const auto y = static_cast<std::int32_t>(300 + 350 * where.Next());
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(plot->PickPoint(x, y), reference.PickPoint(x, y));
            EXPECT_EQ(plot->PickedLine, reference.PickedLine);
            EXPECT_EQ(plot->PickedRow, reference.PickedRow);
            EXPECT_EQ(plot->BestDistance, reference.BestDistance);
            EXPECT_EQ(plot->BestDy, reference.BestDy);
        }
    }
    template <class Y, class Z>
    void Curve(std::int32_t i, std::int32_t rows, Y y, Z z) {
        // Clearing makes a second call for the same curve replace it, which tests use to shorten a
        // curve. Rows count from 1 and x is the row number, so x, y and z go to columns 1, 2 and
        // 3.
        TZtLine* line = data.GetLine(i);
        line->Clear();
        for (std::int32_t r = 1; r <= rows; ++r) line->Append(r, y(r), z(r));
    }
    // The pixel of curve i, row r through the window.
    DrawPoint PixelOf(std::int32_t i, std::int32_t r) {
        // Moves the shared cursor and leaves it on this row. The result depends on the mapping in
        // force, so it is meaningful only after a Paint.
        cursor.AttachLines(&data.LineList());
        cursor.AttachContainer(&data);
        cursor.SelectLine(i);
        cursor.SelectRow(r);
        DrawPoint p;
        plot->PointToPixel(cursor, p);
        return p;
    }
    const Taxisparameters& X() const { return attributes.maxisoutlook.Xaxis; }
    const Taxisparameters& Y() const { return attributes.maxisoutlook.Yaxis; }
    const Taxisparameters& Z() const { return attributes.maxisoutlook.Zaxis; }

    // Members are built in this order and destroyed in reverse. The graph is given the attributes,
    // device, cursor, data and messages, and the window is given the graph, so those two have to
    // stay last.
    TZtAattributes attributes;
    RecordingWindow surface{800, 600};
    TZDdevice device{attributes.mcoloretc};
    Tzointtransform cursor;
    TZtdata data;
    platform::RecordingMessageSink messages;
    PlotGraph graph{attributes, device, cursor, &data, false, false, &messages};
    std::unique_ptr<win2d> plot = std::make_unique<win2d>(graph);
};

const auto kFlat = [](int) { return 0.0L; };

TEST_F(Interaction, PickTiesKeepTheFirstCurveAndRowMet) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    Curve(
        2, 10, [](int r) { return r; }, kFlat);  // the same points again
    Paint();
    // Both curves have a point at exactly this pixel, at distance 0. Asking for curve 2 and
    // getting curve 1 shows that an equal distance does not replace an earlier find.
    const DrawPoint p = PixelOf(2, 4);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    EXPECT_EQ(plot->PickedLine, 1);
    EXPECT_EQ(plot->PickedRow, 4);
    EXPECT_EQ(plot->BestDistance, 0);
}

TEST_F(Interaction, PickReachesTwentyFourPixelsNotTwentyFive) {
    Curve(
        1, 3, [](int r) { return r; }, kFlat);
    Paint();
    const DrawPoint p = PixelOf(1, 2);
    struct Case {
        int dx, dy;
        bool picked;
    };
    // BestDistance is a square: 24, 0 gives 576 and 17, 17 gives 578, both within reach, while 18,
    // 17 gives 613 and 25, 0 gives 625, both too far. The distance is kept even when nothing is
    // picked.
    for (const Case c : {Case{24, 0, true}, Case{25, 0, false}, Case{0, -24, true},
                         Case{17, 17, true}, Case{18, 17, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Far from the other rows: the rows lie over 100 pixels apart.
        EXPECT_EQ(plot->PickPoint(p.x + c.dx, p.y + c.dy), c.picked);
        EXPECT_EQ(plot->BestDistance, c.dx * c.dx + c.dy * c.dy);
    }
}

TEST_F(Interaction, PickSkipsHiddenCurvesAndAnEmptyContainerPicksNothing) {
    // Runs before any curve or paint exists: the search has to cope with an empty container and
    // report curve 0 for no pick.
    EXPECT_FALSE(plot->PickPoint(400, 300));
    EXPECT_EQ(plot->PickedLine, 0);
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    Curve(
        2, 10, [](int r) { return r; }, kFlat);
    Paint();
    // Hidden after the paint, so it is the pick itself that has to look at Visible. The pixel of
    // curve 1 still serves, because curve 2 has the same points.
    data.GetLine(1)->Visible = false;
    const DrawPoint p = PixelOf(1, 5);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    EXPECT_EQ(plot->PickedLine, 2);
}

// Long curves are searched through block bounds; the pick must be the one a row-by-row search
// makes, ties, values off the plot and values that are not numbers included.
TEST_F(Interaction, LongCurvePickMatchesTheRowByRowSearch) {
    TZtLine* line = data.GetLine(1);
    // Long enough for several blocks of the largest size (4096 rows).
    plot_curves::Voltammogram(*line, 20000, 1e-7L);
    // Put takes column, row, value. The 1e30 still fits a float, while -1e300 is far beyond the
    // float limit of about 3.4e38, so block bounds kept as floats have to cope with both, and with
    // a value that compares false to everything.
    line->Put(2, 5000, std::numeric_limits<long double>::quiet_NaN());
    line->Put(2, 7000, 1e30L);
    line->Put(1, 7001, -1e300L);
    plot_curves::Chronoamperometry(*data.GetLine(2), 5000, 1e-9L);
    Paint();
    ExpectPicksOfTheRowByRowSearch();
    // A changed curve is searched anew.
    const DrawPoint far = PixelOf(1, 20000);
    line->Put(2, 20000, line->Get(2, 20000) + 1e-3L);
    EXPECT_TRUE(plot->PickPoint(far.x, far.y));
    EXPECT_NE(plot->PickedRow, 20000);
}

// The summary keeps rows as floats: values apart by less than a float can tell are picked
// by their exact pixels.
TEST_F(Interaction, LongCurvePickTellsValuesFinerThanAFloat) {
    TZtLine* line = data.GetLine(1);
    line->Clear();
    // Floats just above 1 are 2^-23 apart. The x offsets reach 2999 x 2^-40, about 2.7e-9, and the
    // y offsets 600 x 2^-36, about 8.7e-9, so every value rounds to 1.0f. Since 7919 leaves 106
    // modulo 601, y jumps by 106 steps from row to row instead of rising evenly.
    for (std::int32_t r = 1; r <= 20'000; ++r)
        line->Append(1.0L + 0x1p-40L * (r % 3000), 1.0L + 0x1p-36L * ((r * 7919) % 601), 0);
    Paint();
    ExpectPicksOfTheRowByRowSearch();
}

TEST_F(Interaction, OutsidePlotBoxIsStrict) {
    Paint();
    // 0.15 x 800 = 120, 0.9 x 800 = 720; 0.15 x 600 = 90, 0.9 x 600 = 540.
    EXPECT_TRUE(plot->IsOutsidePlotBox(120, 300));
    // These are two opposite inner corners, one pixel inside the edges; a point on an edge counts
    // as outside.
    EXPECT_FALSE(plot->IsOutsidePlotBox(121, 91));
    EXPECT_FALSE(plot->IsOutsidePlotBox(719, 539));
    EXPECT_TRUE(plot->IsOutsidePlotBox(400, 540));
}

TEST_F(Interaction, ZoomRangesDoNotDependOnTheDragDirection) {
    Curve(
        1, 10, [](int r) { return r * r; }, kFlat);
    Paint();
    plot->ZoomToRect({200, 150}, {500, 400});
    // Copies, because X() and Y() refer to the live attributes that the zooms below overwrite.
    const long double x1 = X().min, x2 = X().max, y1 = Y().min, y2 = Y().max;
    EXPECT_FALSE(X().autoscale);
    EXPECT_FALSE(Y().autoscale);
    EXPECT_LT(x1, x2);
    EXPECT_LT(y1, y2);
    EXPECT_NEAR(static_cast<double>(x1),
                static_cast<double>((200 - plot->DataOriginX) / plot->DataScaleX), 1e-12);
    // The same rectangle dragged from the opposite corner and from the bottom left. No paint comes
    // between, so the mapping is unchanged although the ranges were set, and the results can be
    // compared exactly.
    for (const auto& [a, b] :
         {std::pair<DrawPoint, DrawPoint>{{500, 400}, {200, 150}}, {{200, 400}, {500, 150}}}) {
        plot->ZoomToRect(a, b);
        EXPECT_EQ(X().min, x1);
        EXPECT_EQ(X().max, x2);
        EXPECT_EQ(Y().min, y1);
        EXPECT_EQ(Y().max, y2);
    }
}

TEST_F(Interaction, ReversedXStillZoomsToAnIncreasingRange) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    // Set before the paint, which builds the mapping. On a reversed axis the left pixel has the
    // larger value, so the zoom has to order the two ends and not take them as dragged.
    plot->XAxis.Reversed = true;
    Paint();
    plot->ZoomToRect({200, 150}, {500, 400});
    EXPECT_LT(X().min, X().max);
}

TEST_F(Interaction, NarrowZoomChangesNothing) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    Paint();
    // Only the width differs between the two calls: 3 pixels are ignored, 4 are enough. An axis
    // still on autoscale shows that the zoom left it alone.
    plot->ZoomToRect({300, 100}, {303, 300});
    EXPECT_TRUE(X().autoscale);
    EXPECT_TRUE(Y().autoscale);
    plot->ZoomToRect({300, 100}, {304, 300});
    EXPECT_FALSE(X().autoscale);
}

TEST_F(Interaction, DataRectIsHalfOpen) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    Paint();
    DrawPoint topLeft, bottomRight;
    // Pixel rows grow downwards, so the top left corner pairs the first x with the last y. That
    // corner belongs to the rectangle, while the one at the last x and first y does not.
    plot->ValuesToPixel(topLeft, plot->XAxis.FirstValue, plot->YAxis.LastValue);
    plot->ValuesToPixel(bottomRight, plot->XAxis.LastValue, plot->YAxis.FirstValue);
    EXPECT_TRUE(plot->IsInDataRect(topLeft));
    EXPECT_FALSE(plot->IsInDataRect(bottomRight));
    EXPECT_TRUE(plot->IsInDataRect({bottomRight.x - 1, bottomRight.y - 1}));
    EXPECT_FALSE(plot->IsInDataRect({topLeft.x - 1, topLeft.y}));
}

TEST_F(Interaction, DragThroughLogarithmicAxisStoresTheReversedValue) {
    Curve(
        1, 10, [](int r) { return r * 10.0L; }, kFlat);
    attributes.maxisoutlook.Yaxis.transform = ttransform::_log10;
    // The transform is set twice, in the axis attributes and on the cursor that reads the points;
    // axis 2 is Y.
    cursor.SetAxisTransform(2, ttransform::_log10);
    Paint();
    const DrawPoint p = PixelOf(1, 3);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    const std::int32_t targetRow = p.y - 40;
    plot->DragPointTo(targetRow);
    // The inverse mapping gives the logarithm, not the value: row 3 starts at y = 30, plotted at
    // about 1.477. The drag has to store ten to the power of the plotted number.
    const long double plotted = (targetRow - plot->DataOriginY) / plot->DataScaleY;
    EXPECT_NEAR(static_cast<double>(data.GetLine(1)->Get(2, 3)),
                std::pow(10.0, static_cast<double>(plotted)), 1e-9);
    EXPECT_EQ(data.GetLine(1)->Get(1, 3), 3);  // x stays
}

// With the axes swapped the vertical axis shows x: a drag writes x and leaves y as measured.
TEST_F(Interaction, DragWithSwappedAxesWritesTheValueShownVertically) {
    Curve(
        1, 10, [](int r) { return 100 + 10.0L * r; }, kFlat);
    plot->SetProjection(-1, true);
    Paint();
    const DrawPoint p = PixelOf(1, 5);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    ASSERT_EQ(plot->PickedRow, 5);
    // The vertical place where the axis shows 8. Row 5 starts with x = 5 and y = 100 + 50, so the
    // drag has to turn x into 8 and leave y at 150.
    const long double target = plot->DataOriginY + 8 * plot->DataScaleY;
    plot->DragPointTo(target);
    EXPECT_EQ(data.GetLine(1)->Get(2, 5), 150);
    EXPECT_NEAR(static_cast<double>(data.GetLine(1)->Get(1, 5)), 8.0, 1e-9);
}

// A picked row the curve no longer holds (a new run made it shorter) shows no readout; before,
// it read as a point at 0, 0.
TEST_F(Interaction, APickedRowBeyondTheCurveShowsNoReadout) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    plot->ShowPickedLabel = true;
    Paint();
    const DrawPoint p = PixelOf(1, 8);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    const auto readouts = [&](const std::string& x) {
        std::size_t n = 0;
        for (const DrawRecord& r : drawn().Records())
            n += r.op == DrawOp::Text && r.text.starts_with(x) ? 1 : 0;
        return n;
    };
    // The first paint supplied the mapping for the pick; only this second one can draw the label
    // of the picked point.
    Paint();
    // Row 8 has x = 8 and y = 8, so the same number is written twice.
    EXPECT_EQ(readouts("8.000E+00"), 2u);
    Curve(
        1, 3, [](int r) { return r; }, kFlat);
    Paint();
    EXPECT_EQ(readouts("0.000E+00"), 0u);
}

TEST_F(Interaction, DragLeavesARecordingCurveAlone) {
    Curve(
        1, 10, [](int r) { return r; }, kFlat);
    Paint();
    const DrawPoint p = PixelOf(1, 3);
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    // Set after the pick, so the picked row is valid and it is the drag that has to refuse; y
    // stays 3.
    data.GetLine(1)->Recording = true;
    plot->DragPointTo(p.y - 50);
    EXPECT_EQ(data.GetLine(1)->Get(2, 3), 3);
}

// --- the twin-axis windows -------------------------------------------------------------------

std::vector<DrawRecord> DataPolylines(const RecordingTarget& target) {
    std::vector<DrawRecord> found;
    for (const DrawRecord& r : target.Records())
        if (r.op == DrawOp::Polyline) found.push_back(r);
    return found;
}

TEST_F(Interaction, TwinAxisDrawsYBlackAndZBlueAndKeepsTheSetting) {
    Use<win2dxyxz>();
    attributes.mdataoutlook.linecolor = 0x00FF00;
    Curve(
        1, 10, [](int r) { return r; }, [](int r) { return -r; });
    struct Case {
        std::int32_t shown;
        std::vector<std::uint32_t> colours;
    };
    // Red is in the low byte of a colour, so 0xFF0000 is blue. ShownYAxes 0 draws Y and then Z, 1
    // only Y, 2 only Z. The green line colour is not used for either curve and has to be unchanged
    // after each paint.
    for (const Case& c :
         {Case{0, {0x000000, 0xFF0000}}, Case{1, {0x000000}}, Case{2, {0xFF0000}}}) {
        SCOPED_TRACE(c.shown);
        plot->ShownYAxes = c.shown;
        Paint();
        std::vector<std::uint32_t> colours;
        for (const DrawRecord& r : DataPolylines(drawn())) colours.push_back(r.pen.color);
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(attributes.mdataoutlook.linecolor, 0x00FF00u);
    }
}

TEST_F(Interaction, ShownYAxesLeaveOutTheOtherAxis) {
    auto& twin = Use<win2dxyxz>();
    // y runs from 110 to 200 and z from 1000 to 10000, so the last tick labels of the two axes
    // differ and can be told apart among the texts.
    Curve(
        1, 10, [](int r) { return 100.0L + 10 * r; }, [](int r) { return 1000.0L * r; });
    const auto texts = [this] {
        std::vector<std::string> all;
        for (const DrawRecord& r : drawn().Records())
            if (r.op == DrawOp::Text) all.push_back(r.text);
        return all;
    };
    Paint();
    ASSERT_GT(twin.ZAxis.TickCount, 0);
    // Tick labels count from 1, so TickCount is the index of the last one. The strings are copied
    // while both axes are shown, before the paints that leave one out.
    const std::string zLabel = twin.ZAxis.TickLabels[twin.ZAxis.TickCount];
    const std::string yLabel = twin.YAxis.TickLabels[twin.YAxis.TickCount];
    EXPECT_THAT(texts(), testing::Contains(zLabel));
    EXPECT_THAT(texts(), testing::Contains(yLabel));
    twin.ShownYAxes = 1;
    Paint();
    EXPECT_THAT(texts(), testing::Not(testing::Contains(zLabel)));
    EXPECT_THAT(texts(), testing::Contains(yLabel));
    twin.ShownYAxes = 2;
    Paint();
    EXPECT_THAT(texts(), testing::Contains(zLabel));
    EXPECT_THAT(texts(), testing::Not(testing::Contains(yLabel)));
}

TEST_F(Interaction, TwinAxisPicksAndDragsTheZData) {
    auto& twin = Use<win2dxyxz>();
    Curve(
        1, 10, [](int r) { return r; }, [](int r) { return 100.0L - r; });
    Paint();
    DrawPoint p{plot->PixOfX(4), 0};
    // Row 4 has z = 100 - 4 = 96. Its pixel is worked out from the Z scale and origin, since Z has
    // a mapping of its own beside the Y one, and is cut to a whole pixel.
    p.y = static_cast<std::int32_t>(std::trunc(96 * twin.ZDataScale + twin.ZDataOrigin));
    ASSERT_TRUE(plot->PickPoint(p.x, p.y));
    EXPECT_TRUE(plot->PickedOnZ);
    EXPECT_EQ(plot->PickedRow, 4);
    // The pick was on Z, so the drag has to write column 3 through the Z mapping and leave y at 4.
    plot->DragPointTo(p.y + 30);
    EXPECT_NEAR(static_cast<double>(data.GetLine(1)->Get(3, 4)),
                static_cast<double>((p.y + 30 - twin.ZDataOrigin) / twin.ZDataScale), 1e-12);
    EXPECT_EQ(data.GetLine(1)->Get(2, 4), 4);
    // The mapping is the Y one again.
    EXPECT_EQ(plot->YColumn, 2);
}

TEST_F(Interaction, TwinAxisZoomSetsAllThreeRanges) {
    Use<win2dxyxz>();
    Curve(
        1, 10, [](int r) { return r; }, [](int r) { return -r; });
    Paint();
    plot->ZoomToRect({200, 150}, {500, 400});
    EXPECT_FALSE(Z().autoscale);
    // z falls from -1 to -10 along the curve, yet the stored range has to increase.
    EXPECT_LT(Z().min, Z().max);
    EXPECT_FALSE(Y().autoscale);
}

TEST_F(Interaction, DualZoomInTheLowerPaneChangesXAndZOnly) {
    auto& dual = Use<win2ddual>();
    graph.DualPanes = true;
    Curve(
        1, 10, [](int r) { return r; }, [](int r) { return -r; });
    Paint();
    // 15..50 % of the height from the bottom is the lower pane: y pixels 300..510.
    ASSERT_TRUE(dual.IsInDataRect({300, 400}));
    // IsInDataRect does more than answer: it also records which pane the point is in, so LowerPane
    // changes with each hit below.
    EXPECT_TRUE(dual.LowerPane);
    // Both corners lie within the lower pane, whose vertical axis is Z; Y belongs to the upper
    // pane and has to stay on autoscale.
    dual.ZoomToRect({200, 350}, {500, 450});
    EXPECT_FALSE(X().autoscale);
    EXPECT_FALSE(Z().autoscale);
    EXPECT_TRUE(Y().autoscale);
    ASSERT_TRUE(dual.IsInDataRect({300, 100}));
    EXPECT_FALSE(dual.LowerPane);
    EXPECT_FALSE(dual.IsInDataRect({300, 280}));  // between the panes
}

// A Bode plot in two panes, the frequency on a logarithmic X axis: the lower pane has the
// decade grid lines of the upper one.
TEST_F(Interaction, DualLowerPaneHasTheLogarithmicGridToo) {
    Use<win2ddual>();
    graph.DualPanes = true;
    attributes.maxisoutlook.Xaxis.transform = ttransform::_logfreq;
    attributes.mlegends.AxisGrid = true;
    attributes.mcoloretc.Databgfill = false;
    cursor.SetAxisTransform(1, ttransform::_logfreq);
    cursor.AttachContainer(&data);
    TZtLine* line = data.GetLine(1);
    // The third column runs from 1 to 10^4 in 41 rows, ten steps to a decade. Four decades have
    // only five decade lines, so the count above 20 below also needs the lines in between.
    for (int k = 0; k <= 40; ++k) line->Append(100 + k, -k, std::pow(10.0L, k / 10.0L));
    Paint();
    ASSERT_TRUE(messages.Messages().empty());
    // Vertical lines taller than a tick, counted per pane by their top (the upper pane ends
    // at half the height).
    int upper = 0;
    int lower = 0;
    for (const DrawRecord& r : drawn().Records()) {
        if (r.op != DrawOp::Line || r.points.size() != 2 || r.points[0].x != r.points[1].x)
            continue;
        const std::int32_t top = std::min(r.points[0].y, r.points[1].y);
        const std::int32_t bottom = std::max(r.points[0].y, r.points[1].y);
        // Ticks are far shorter than 100 pixels and the lower pane is about 210 high, so this
        // limit keeps the grid lines of either pane and drops the ticks.
        if (bottom - top < 100) continue;
        // Lines of the upper pane start near pixel 60 and those of the lower pane near 300, so 285
        // separates them.
        ++(top < 285 ? upper : lower);
    }
    EXPECT_GT(upper, 20);
    EXPECT_EQ(lower, upper);
}

TEST_F(Interaction, DualClipsZToTheLowerPaneAndEndsOnBothPanes) {
    Use<win2ddual>();
    graph.DualPanes = true;
    attributes.mdataoutlook.linecolor = 0x00FF00;
    Curve(
        1, 10, [](int r) { return r; }, [](int r) { return -r; });
    // The data run from 1 to 10 but the axis shows only 2 to 8, so parts of the curves lie outside
    // and the clip matters.
    attributes.maxisoutlook.Xaxis.autoscale = false;
    attributes.maxisoutlook.Xaxis.min = 2;
    attributes.maxisoutlook.Xaxis.max = 8;
    Paint();
    const auto& clips = drawn().Clips();
    ASSERT_GE(clips.size(), 3u);
    // Percent scales: 8.001 pixels across, -6.001 down; origin (0, 600).
    const std::vector<DrawPoint> lower = {{120, 509}, {720, 509}, {720, 299}, {120, 299}};
    const std::vector<DrawPoint> both = {{120, 509}, {720, 509}, {720, 59}, {120, 59}};
    EXPECT_EQ(clips[clips.size() - 2], lower);
    EXPECT_EQ(clips.back(), both);
    const std::vector<DrawRecord> lines = DataPolylines(drawn());
    ASSERT_EQ(lines.size(), 2u);
    // A record's clip is a zero-based index into Clips(). The second polyline, the Z curve, has to
    // be drawn under the last clip but one, before the clip is widened to both panes.
    EXPECT_EQ(lines[1].clip, static_cast<std::int32_t>(clips.size() - 2));
    EXPECT_EQ(lines[1].pen.color, 0x00FF00u);  // two panes keep the line colour
}

TEST_F(Interaction, SpaceRibbonsLieThreeLeftAndFiveDown) {
    Use<win2dspace>();
    Curve(
        1, 3, [](int r) { return r; }, kFlat);
    Paint();
    const DrawPoint a = PixelOf(1, 1), b = PixelOf(1, 2);
    // Row 2, its shifted copy, the shifted row 1, then row 1. Whole point lists are compared, so
    // the corner order counts too; adding 5 moves down because pixel rows grow downwards.
    const std::vector<DrawPoint> expected = {b, {b.x - 3, b.y + 5}, {a.x - 3, a.y + 5}, a};
    bool found = false;
    for (const DrawRecord& r : drawn().Records())
        if (r.op == DrawOp::Polygon && r.points == expected) found = true;
    EXPECT_TRUE(found);
}

}  // namespace
