#include "graph/win2d.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "graph/recording_target.h"
#include "graph/win2d_variants.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/extended.h"
#include "platform/message_sink.h"
#include "platform/micro_sign.h"
#include "tests/graph/plot_curves.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// A graph of one 2-D window on a recording window of 800 x 600 at 96 pixels per inch. The
// container starts without curves; each test adds what it needs.
class Plot : public testing::Test {
protected:
    Plot() {
        TransformValues::Program().Reset();
        attributes.mcoloretc.Bitmapmode = false;
        data.LineList().Clear();
    }
    ~Plot() override { TransformValues::Program().Reset(); }

    void Paint() {
        drawn().Clear();
        device.BeginPaint(window);
        plot.Draw();
        device.EndPaint();
    }
    RecordingTarget& drawn() { return window.WindowTarget(); }
    std::vector<DrawRecord> Of(DrawOp op) {
        std::vector<DrawRecord> found;
        for (const DrawRecord& r : drawn().Records())
            if (r.op == op) found.push_back(r);
        return found;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const DrawRecord& r : Of(DrawOp::Text)) texts.push_back(r.text);
        return texts;
    }
    // Curve i with rows (r, y(r), z) for r = 1..rows.
    template <class Y>
    void Curve(std::int32_t i, std::int32_t rows, Y y, long double z = 0) {
        TZtLine* line = data.GetLine(i);
        line->Clear();
        for (std::int32_t r = 1; r <= rows; ++r) line->Append(r, y(r), z);
    }
    // The lines the data layer drew: every line record after the axes' last tick label.
    std::vector<DrawRecord> DataLines() { return DataLinesOf(drawn().Records()); }
    static std::vector<DrawRecord> DataLinesOf(const std::vector<DrawRecord>& all) {
        std::vector<DrawRecord> lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].op == DrawOp::Text) start = i + 1;
        for (std::size_t i = start; i < all.size(); ++i)
            if (all[i].op == DrawOp::Line || all[i].op == DrawOp::Polyline ||
                all[i].op == DrawOp::PolyBezier)
                lines.push_back(all[i]);
        return lines;
    }

    // Curve 1 drawn through the summary, a first and a second time, gives the lines of the
    // walk row by row.
    void ExpectTheSummaryDrawsThePerRowPicture() {
        plot.SummarizeLongCurves = false;
        Paint();
        const std::vector<DrawRecord> perRow = DataLines();
        plot.SummarizeLongCurves = true;
        Paint();
        EXPECT_TRUE(DataLines() == perRow);
        Paint();  // the kept summary draws the same again
        EXPECT_TRUE(DataLines() == perRow);
        EXPECT_GT(perRow.size(), 100u);
    }

    TZtAattributes attributes;
    RecordingWindow window{800, 600};
    TZDdevice device{attributes.mcoloretc};
    Tzointtransform cursor;
    TZtdata data;
    platform::RecordingMessageSink messages;
    PlotGraph graph{attributes, device, cursor, &data, false, false, &messages};
    win2d plot{graph};
};

TEST_F(Plot, WithoutContainerOnlyTheBackgroundIsDrawn) {
    graph.DataContainer = nullptr;
    Paint();
    ASSERT_EQ(drawn().Records().size(), 1u);
    EXPECT_EQ(drawn().Records()[0].op, DrawOp::FillRect);
}

TEST_F(Plot, EmptyContainerGetsTheDefaultRangeAndTitles) {
    data.GetLine(1);  // a curve without rows
    Paint();
    EXPECT_NEAR(static_cast<double>(plot.XAxis.Minimum), -0.1, 1e-15);
    EXPECT_NEAR(static_cast<double>(plot.YAxis.Maximum), 0.1, 1e-15);
    EXPECT_THAT(Texts(), Contains("X axis"));
    EXPECT_THAT(Texts(), Contains("Y axis"));
    EXPECT_THAT(Texts(), Contains("Title"));
    EXPECT_THAT(Texts(), Contains("-0.10"));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Plot, FixedAxisClipsTheDataAndResetsTheAutoscaledAxis) {
    Curve(1, 10, [](int r) { return r * r; });
    Paint();
    EXPECT_TRUE(drawn().Clips().empty());
    EXPECT_NEAR(static_cast<double>(plot.YAxis.Maximum), 100 + 99 * 0.05, 1e-9);

    attributes.maxisoutlook.Xaxis.autoscale = false;
    attributes.maxisoutlook.Xaxis.min = 0;
    attributes.maxisoutlook.Xaxis.max = 5;
    Paint();
    ASSERT_EQ(drawn().Clips().size(), 1u);
    const std::vector<DrawRecord> lines = DataLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].clip, 0);
    // The clip polygon runs through the data rectangle's corners at 15 % and 90 % of each side
    // (x 8.001 and y -6.001 pixels per percent; the rounded origin puts y a pixel lower).
    EXPECT_EQ(drawn().Clips()[0],
              (std::vector<DrawPoint>{{120, 510}, {720, 510}, {720, 60}, {120, 60}}));
    // Reset after the axes were drawn: the inverted range about 1e15 .. -1e15.
    EXPECT_NEAR(static_cast<double>(plot.YAxis.Minimum), 1e15, 1e10);
    EXPECT_NEAR(static_cast<double>(plot.YAxis.Maximum), -1e15, 1e10);
    EXPECT_EQ(plot.XAxis.Minimum, 0);
}

TEST_F(Plot, LogarithmicAxisGetsDecadeTicksAndMinorGridLines) {
    // Impedance points: the frequency is z, drawn across as log10(f).
    attributes.maxisoutlook.Xaxis.transform = ttransform::_logfreq;
    plot.SetProjection(2);
    cursor.SetAxisTransform(3, ttransform::_logfreq);
    TZtLine* line = data.GetLine(1);
    for (long double f : {1.0L, 10.0L, 100.0L, 1000.0L}) line->Append(0, 1, f);
    Paint();
    ASSERT_TRUE(plot.XAxis.IntegerSteps);
    EXPECT_EQ(plot.XAxis.Ticks[2] - plot.XAxis.Ticks[1], 1);
    // Dotted grid lines at log10(2) and log10(5) above the first decade.
    std::vector<std::int32_t> gridX;
    for (const DrawRecord& r : Of(DrawOp::Line))
        if (r.pen.style == PenStyle::Dot && r.points[0].x == r.points[1].x)
            gridX.push_back(r.points[0].x);
    const long double first = plot.XAxis.Ticks[1];
    EXPECT_THAT(gridX, Contains(plot.PixOfX(first + std::log10(2.0L))));
    EXPECT_THAT(gridX, Contains(plot.PixOfX(first + std::log10(5.0L))));
}

TEST_F(Plot, EqualScaleGrowsTheShorterSpan) {
    attributes.mlegends.XYequalscale = true;
    plot.XAxis.Minimum = 2;
    plot.XAxis.Maximum = 4;
    plot.YAxis.Minimum = -1;
    plot.YAxis.Maximum = 5;
    plot.XYEqualScale();
    EXPECT_EQ(plot.XAxis.Minimum, 0);
    EXPECT_EQ(plot.XAxis.Maximum, 6);
    EXPECT_EQ(plot.YAxis.Minimum, -1);
    EXPECT_EQ(plot.YAxis.Maximum, 5);

    attributes.maxisoutlook.Yaxis.autoscale = false;  // only with both axes autoscaled
    plot.XAxis.Minimum = 2;
    plot.XYEqualScale();
    EXPECT_EQ(plot.XAxis.Minimum, 2);
}

TEST_F(Plot, ProjectionTwoDrawsZAcrossAndXUp) {
    attributes.mlegends.projection = 2;
    win2d projected(graph);
    EXPECT_EQ(projected.XColumn, 3);
    EXPECT_EQ(projected.YColumn, 1);
    TZtLine* line = data.GetLine(1);
    line->Append(1, 0, 100);
    line->Append(2, 0, 200);
    drawn().Clear();
    device.BeginPaint(window);
    projected.Draw();
    device.EndPaint();
    EXPECT_LT(projected.XAxis.Minimum, 100);
    EXPECT_GT(projected.XAxis.Maximum, 200);
    EXPECT_LT(projected.YAxis.Minimum, 1);
    EXPECT_GT(projected.YAxis.Maximum, 2);
    const std::vector<DrawRecord> texts = Of(DrawOp::Text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Z axis");
    EXPECT_EQ(texts[1].text, "X axis");
}

TEST_F(Plot, CurvesUpTo2048RowsGoThroughOnePolyline) {
    for (std::int32_t rows : {2048, 2049}) {
        SCOPED_TRACE(rows);
        Curve(1, rows, [](int r) { return r % 7; });
        Paint();
        const std::vector<DrawRecord> lines = DataLines();
        if (rows == 2048) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].op, DrawOp::Polyline);
            EXPECT_EQ(lines[0].points.size(), 2048u);
        } else {
            EXPECT_GT(lines.size(), 1u);
            for (const DrawRecord& r : lines) EXPECT_EQ(r.op, DrawOp::Line);
        }
        EXPECT_EQ(device.SkipDistance, 0);
    }
}

TEST_F(Plot, ThinLongLinesVisitsEveryStepFromTenThousandRows) {
    graph.ThinLongLines = true;
    // y cycles through 0..2, so every row that is visited draws a line; dashed, so that the
    // rows of one pixel column are not folded into its extremes.
    attributes.mdataoutlook.linestyle = 3;
    struct Case {
        std::int32_t rows;
        std::size_t lines;
    };
    // The step is a power of two: 15,002 rows are drawn through every 4th one.
    const Case cases[] = {{9999, 9999}, {15002, 3752}, {10000, 5001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Curve(1, c.rows, [](int r) { return r % 3; });
        Paint();
        EXPECT_EQ(DataLines().size(), c.lines);
        EXPECT_EQ(DataLines().back().points.back(), DataLines().back().points.back());
    }
    // The last line of the thinned curve ends at the last row, after row 9999.
    const std::vector<DrawRecord> lines = DataLines();
    EXPECT_EQ(lines[lines.size() - 2].points[1].x, plot.PixOfX(9999));
    EXPECT_EQ(lines.back().points[1].x, plot.PixOfX(10000));
}

TEST_F(Plot, BezierOfTwoPointsDrawsNothingAndLeavesTheBufferEmpty) {
    attributes.mdataoutlook.bezierlines = true;
    Curve(1, 2, [](int r) { return r; });
    Curve(2, 3, [](int r) { return 2 * r; });
    Paint();
    const std::vector<DrawRecord> beziers = Of(DrawOp::PolyBezier);
    ASSERT_EQ(beziers.size(), 1u);
    ASSERT_EQ(beziers[0].points.size(), 7u);
    EXPECT_EQ(beziers[0].points[0].y, plot.PixOfY(2));  // curve 2's first point
    EXPECT_EQ(beziers[0].points[1], beziers[0].points[0]);
    EXPECT_EQ(beziers[0].points[5], beziers[0].points[6]);
    EXPECT_EQ(plot.Polyline.Count(), 0);
}

TEST_F(Plot, ACurveOfOnePointShowsAsAnOpenSquareOfItsLine) {
    // A lone point, or five rows on one spot (one frequency measured five times), would draw a
    // polyline that shows nothing; the curve after it still gets its own dashed pen.
    attributes.mdataoutlook.linestyle = 3;
    attributes.mdataoutlook.linesize = 2;
    attributes.mdataoutlook.linecolor = 0x0000FF;
    for (const auto& [segments, rows] : {std::pair{false, 1}, {true, 1}, {false, 5}, {true, 5}}) {
        SCOPED_TRACE(testing::Message() << segments << " " << rows);
        graph.SegmentLines = segments;
        TZtLine* spot = data.GetLine(1);
        spot->Clear();
        for (int r = 1; r <= rows; ++r) spot->Append(1, 2, 0);
        Curve(2, 3, [](int r) { return r; });
        Paint();
        std::vector<DrawRecord> squares;
        for (const DrawRecord& r : Of(DrawOp::Rectangle))
            if (r.pen.color == 0x0000FF) squares.push_back(r);
        ASSERT_EQ(squares.size(), 1u);
        const std::int32_t x = plot.PixOfX(1), y = plot.PixOfY(2);
        // 1 mm at 96 pixels per inch is 3.78 pixels, whole pixels 3.
        EXPECT_EQ(squares[0].box, (PixelRect{x - 3, y - 3, x + 3, y + 3}));
        EXPECT_EQ(squares[0].pen, (DrawPen{0x0000FF, 2, PenStyle::Solid}));
        EXPECT_EQ(squares[0].brush.color, attributes.mcoloretc.DataBGcolor());
        const std::vector<DrawRecord> lines = DataLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().pen.style, PenStyle::Dash);
        EXPECT_EQ(lines.back().points.back(), (DrawPoint{plot.PixOfX(3), plot.PixOfY(3)}));
    }
}

// A piece of one point between rows without a value (a spectrum's one harmonic among empty
// ones) has no line either, and shows as the square of a curve of one point, in either line
// form; a piece of two points is a line, without squares.
TEST_F(Plot, APieceOfOnePointShowsAsAnOpenSquare) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    attributes.mdataoutlook.linecolor = 0x0000FF;
    for (const bool segments : {false, true}) {
        SCOPED_TRACE(segments);
        graph.SegmentLines = segments;
        // Values in rows 1, 3, 5 and 6, and 8 (the last).
        const bool has[] = {true, false, true, false, true, true, false, true};
        Curve(1, 8, [&](int r) { return has[r - 1] ? r : nan; });
        Paint();
        std::vector<DrawPoint> centres;
        for (const DrawRecord& r : Of(DrawOp::Rectangle))
            if (r.pen.color == 0x0000FF)
                centres.push_back({(r.box.left + r.box.right) / 2, (r.box.top + r.box.bottom) / 2});
        EXPECT_THAT(centres, ElementsAre(DrawPoint{plot.PixOfX(1), plot.PixOfY(1)},
                                         DrawPoint{plot.PixOfX(3), plot.PixOfY(3)},
                                         DrawPoint{plot.PixOfX(8), plot.PixOfY(8)}));
        const std::vector<DrawRecord> lines = DataLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0].points, ElementsAre(DrawPoint{plot.PixOfX(5), plot.PixOfY(5)},
                                                 DrawPoint{plot.PixOfX(6), plot.PixOfY(6)}));
    }
}

// A curve without rows (a scan just begun, an overlay cleared) draws nothing, in either line
// form: the picture is the one drawn with that curve hidden.
TEST_F(Plot, ACurveWithoutRowsDrawsNothing) {
    for (const bool segments : {false, true}) {
        SCOPED_TRACE(segments);
        graph.SegmentLines = segments;
        data.LineList().Clear();
        data.GetLine(1);
        Curve(2, 3, [](int r) { return r; });
        Paint();
        const std::vector<DrawRecord> shown = drawn().Records();
        data.GetLine(1)->Visible = false;
        Paint();
        EXPECT_TRUE(shown == drawn().Records());
    }
}

TEST_F(Plot, BezierControlPointsFollowTheSlopeAtEachKnot) {
    // Knots (0, 0), (30, 30), (60, 0): at the middle knot x lies between its neighbours and
    // the slope is ((-30)(-30) + (-30)(30)) / (900 + 900) = 0, so both control points sit at
    // y 30, a third of the way to each neighbour.
    const std::int32_t knots[][2] = {{0, 0}, {30, 30}, {60, 0}};
    for (const auto& k : knots) plot.Polyline.AddRow(k);
    device.BeginPaint(window);
    drawn().Clear();
    plot.FlushPolyBezier();
    device.EndPaint();
    const std::vector<DrawRecord> beziers = Of(DrawOp::PolyBezier);
    ASSERT_EQ(beziers.size(), 1u);
    EXPECT_THAT(beziers[0].points,
                ElementsAre(DrawPoint{0, 0}, DrawPoint{0, 0}, DrawPoint{20, 30}, DrawPoint{30, 30},
                            DrawPoint{40, 30}, DrawPoint{60, 0}, DrawPoint{60, 0}));
}

TEST_F(Plot, IndexedStylesCycleOverTheCurves) {
    attributes.mdataoutlook.linestyle = 6;
    attributes.mdataoutlook.symbolstyle = 10;
    attributes.mcoloretc.SetDatacolor(0x00FF00);
    for (std::int32_t i = 1; i <= 9; ++i) Curve(i, 2, [i](int r) { return i * r; });
    Paint();
    const std::vector<DrawRecord> lines = Of(DrawOp::Polyline);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].pen.style, PenStyle::Dot);    // curve 1: style 2
    EXPECT_EQ(lines[4].pen.style, PenStyle::Solid);  // curve 5: style 1
    EXPECT_EQ(lines[3].pen.style, PenStyle::DashDotDot);
    EXPECT_EQ(attributes.mcoloretc.Datacolor(), 0u);  // left black for what follows
    // Symbols: squares for curve 1 (open, style 2) and curve 6 (filled, style 7), circles for
    // curve 5 (filled, style 6) and curve 9 (open, style 1).
    const std::vector<DrawRecord> squares = Of(DrawOp::Rectangle);
    const std::vector<DrawRecord> circles = Of(DrawOp::Ellipse);
    ASSERT_EQ(squares.size(), 4u);
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_EQ(squares[0].brush.color, attributes.mcoloretc.DataBGcolor());
    EXPECT_EQ(squares[2].brush.color, 0u);
    EXPECT_EQ(circles[0].brush.color, 0u);
    EXPECT_EQ(circles[2].brush.color, attributes.mcoloretc.DataBGcolor());
    EXPECT_EQ(circles[2].box.left, plot.PixOfX(1) - 3);
    // 2 mm symbols at 96 pixels per inch: half size 3 pixels.
    EXPECT_EQ(squares[0].box.right - squares[0].box.left, 6);
}

TEST_F(Plot, PointLabelsLabelTheChosenRows) {
    Curve(1, 12, [](int r) { return r; });
    struct Case {
        std::uint16_t choice;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {2, {"1.000E+00 ", "3.000E+00 ", "5.000E+00 ", "7.000E+00 ", "9.000E+00 ", "1.100E+01 "}},
        {3, {"1.000E+00 ", "6.000E+00 ", "1.100E+01 "}},
        {1,
         {"1.000E+00 ", "2.000E+00 ", "3.000E+00 ", "4.000E+00 ", "5.000E+00 ", "6.000E+00 ",
          "7.000E+00 ", "8.000E+00 ", "9.000E+00 ", "1.000E+01 ", "1.100E+01 ", "1.200E+01 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        plot.PointLabels = c.choice;
        Paint();
        std::vector<std::string> xLines;
        const std::vector<DrawRecord> texts = Of(DrawOp::Text);
        // Each readout is an x line 24 pixels above its point, then the y line.
        for (std::size_t i = 0; i + 1 < texts.size(); ++i)
            if (texts[i].points[0].y + 12 == texts[i + 1].points[0].y &&
                texts[i].text.find("E+") != std::string::npos)
                xLines.push_back(texts[i].text);
        EXPECT_EQ(xLines, c.rows);
    }
}

TEST_F(Plot, SlopedLabelTurnsToTheSlopeOnScreen) {
    RecordingWindow square(400, 400);
    for (auto* a : {&attributes.maxisoutlook.Xaxis, &attributes.maxisoutlook.Yaxis}) {
        a->autoscale = false;
        a->min = -5;  // equal spans and, on the square window, equal pixel spans
        a->max = 5;
    }
    Curve(1, 2, [](int r) { return r; });
    data.AddLabel(0, "flat", 1, 1, 0);
    data.AddLabel(1, "slope", 2, 2, 0);
    device.BeginPaint(square);
    plot.Draw();
    device.EndPaint();
    std::vector<DrawRecord> labels;
    for (const DrawRecord& r : square.WindowTarget().Records())
        if (r.op == DrawOp::Text && (r.text == "flat" || r.text == "slope")) labels.push_back(r);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].font.escapement, 0);
    EXPECT_EQ(labels[1].font.escapement, 450);
}

TEST_F(Plot, NonFiniteAndHugeValuesDrawWithoutFailing) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    TZtLine* line = data.GetLine(1);
    const long double ys[] = {1, nan, inf, -inf, 1e300L, -1e4000L, 2, 0};
    for (int r = 0; r < 8; ++r) line->Append(r, ys[r], r);
    attributes.mdataoutlook.symbolstyle = 1;
    plot.PointLabels = 1;
    // Only the points with a finite transformed y get a symbol. Worked by hand from the rows
    // (x = 0..7): _Tan is log10 |x / y|, finite for rows 4, 5 and 6 only; _Y1 is
    // x / (x^2 + y^2), NaN for row 1 only (-1e4000 squared overflows to infinity, giving 0);
    // _log10 keeps rows 0 (1), 4, 5, 6 and 7 (0 is drawn at 0).
    struct Case {
        ttransform transform;
        std::size_t symbols;
    };
    const Case cases[] = {{ttransform::_linear, 5},
                          {ttransform::_Tan, 3},
                          {ttransform::_Y1, 7},
                          {ttransform::_log10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transform));
        cursor.SetAxisTransform(2, c.transform);
        Paint();
        EXPECT_TRUE(messages.Messages().empty());
        // One piece of two points or more in each case: rows 4..7, 4..6, 2..7 and 4..7.
        EXPECT_EQ(Of(DrawOp::Polyline).size(), 1u);
        EXPECT_EQ(Of(DrawOp::Ellipse).size(), c.symbols);
    }
    // Range widening passed over the non-finite values.
    cursor.SetAxisTransform(2, ttransform::_linear);
    Paint();
    EXPECT_TRUE(std::isfinite(plot.YAxis.Maximum));
}

// A point without a value (NaN, as an analysis marks a spectrum bin without amplitude) is
// left out: the line breaks there instead of running to the window's edge, and autoscaling
// passes over it. Every way a curve is drawn: one polyline, a Bezier line, sweep segments, a
// long curve walked row by row and through its summary, and a thinned one.
TEST_F(Plot, APointWithoutAValueBreaksTheLine) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        const char* name;
        std::int32_t rows;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"polyline", 12, [] {}},
        {"bezier", 12, [this] { attributes.mdataoutlook.bezierlines = true; }},
        {"sweep segments", 12, [this] { graph.SegmentLines = true; }},
        {"walked", 3000, [this] { plot.SummarizeLongCurves = false; }},
        {"summary", 3000, [this] { plot.SummarizeLongCurves = true; }},
        {"thinned", 12000, [this] { graph.ThinLongLines = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attributes.mdataoutlook.bezierlines = false;
        graph.SegmentLines = false;
        graph.ThinLongLines = false;
        c.setUp();
        // y rises by one a row, 0..7 repeating; rows 1, 5 and 6 and the last have no value.
        Curve(1, c.rows,
              [&](int r) { return r == 1 || r == 5 || r == 6 || r == c.rows ? nan : (r - 1) % 8; });
        Paint();
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_LT(plot.YAxis.Maximum, 8.0L);
        const std::int32_t top = plot.PixOfY(7), bottom = plot.PixOfY(0);
        const std::int32_t left = plot.PixOfX(2), right = plot.PixOfX(c.rows - 1);
        const std::vector<DrawRecord> lines = DataLines();
        ASSERT_FALSE(lines.empty());
        // Every point drawn lies on the curve's rows 2..rows - 1 (a Bezier line's control
        // points may swing beyond them; its knots are every third point).
        for (const DrawRecord& line : lines)
            for (std::size_t k = 0; k < line.points.size(); ++k) {
                if (line.op == DrawOp::PolyBezier && k % 3 != 0) continue;
                const DrawPoint& p = line.points[k];
                EXPECT_GE(p.x, left);
                EXPECT_LE(p.x, right);
                EXPECT_GE(p.y, std::min(top, bottom));
                EXPECT_LE(p.y, std::max(top, bottom));
            }
        // Nothing joins row 4 to row 7 across the gap: the pieces are rows 2..4 and 7 on.
        const DrawPoint row4{plot.PixOfX(4), plot.PixOfY(3)};
        const DrawPoint row7{plot.PixOfX(7), plot.PixOfY(6)};
        for (const DrawRecord& line : lines)
            for (std::size_t k = 1; k < line.points.size(); ++k)
                EXPECT_FALSE(line.points[k - 1] == row4 && line.points[k] == row7);
        if (c.rows == 12 && !graph.SegmentLines) {
            EXPECT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines.front().points.front(), (DrawPoint{plot.PixOfX(2), plot.PixOfY(1)}));
            EXPECT_EQ(lines.back().points.front(), row7);
        }
    }
    // The walk through the summary draws what the walk row by row draws.
    ExpectTheSummaryDrawsThePerRowPicture();

    // A curve without any value draws nothing, on the default range of a graph without data.
    Curve(1, 12, [&](int) { return nan; });
    Paint();
    EXPECT_TRUE(DataLines().empty());
    EXPECT_EQ(plot.YAxis.Maximum, 0.1L);
    EXPECT_EQ(plot.YAxis.Minimum, -0.1L);
}

// Zoomed far in on a fixed range: a symbol at the edge of the pixel range and a Bezier curve
// swinging a million ranges beyond it draw without overflowing (the sanitizer build checks).
TEST_F(Plot, PointsFarBeyondAFixedRangeDrawWithoutOverflow) {
    Taxisparameters& xs = attributes.maxisoutlook.Xaxis;
    xs.autoscale = false;
    xs.min = 0;
    xs.max = 1;
    attributes.mdataoutlook.symbolstyle = 2;
    TZtLine* line = data.GetLine(1);
    line->Append(0.5L, 0.5L, 0);
    line->Append(0.6L, 0.6L, 0);
    Paint();
    line->Append((2147483646.5L - plot.DataOriginX) / plot.DataScaleX, 0.7L, 0);
    Paint();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(Of(DrawOp::Rectangle).size(), 2u);

    attributes.mdataoutlook.symbolstyle = 0;
    attributes.mdataoutlook.bezierlines = true;
    Taxisparameters& ys = attributes.maxisoutlook.Yaxis;
    ys.autoscale = false;
    ys.min = -1e-9L;
    ys.max = 1e-9L;
    xs.autoscale = true;
    line->Clear();
    for (int i = 1; i <= 5; ++i) line->Append(1 + i % 2, i % 2 ? 4.8e-3L : -4.8e-3L, 0);
    Paint();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(Of(DrawOp::PolyBezier).size(), 1u);
}

TEST_F(Plot, AFailingPaintIsReportedOnce) {
    Curve(1, 3, [](int r) { return r; });
    attributes.mdataoutlook.linestyle = 7;  // no such pen style
    Paint();
    Paint();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "The graph cannot be drawn: Range check error");
    EXPECT_EQ(device.SkipDistance, 0);
    attributes.mdataoutlook.linestyle = 1;
    Paint();
    attributes.mdataoutlook.linestyle = 7;
    Paint();
    EXPECT_EQ(messages.Messages().size(), 2u);
}

// The axes take the micro flag from the one program-wide object the instrument texts read.
TEST_F(Plot, AxesWriteTheMicroPrefixAsTheProgramFlagSays) {
    Curve(1, 10, [](int r) { return r * 1e-6L; });
    attributes.maxisoutlook.Yaxis.UnitText = "A";
    platform::MicroSign::Program().SetAsU(true);
    Paint();
    EXPECT_EQ(plot.YAxis.LabelSuffix, "uA");
    platform::MicroSign::Program().SetAsU(false);
    Paint();
    EXPECT_EQ(plot.YAxis.LabelSuffix,
              "\xC2\xB5"
              "A");
    platform::MicroSign::Program().Reset();
}

TEST_F(Plot, TorchMarksTheNewestPointAtTheTopEdge) {
    attributes.mcoloretc.Torch = true;
    data.SelectLine(1);
    Curve(1, 5, [](int r) { return r; });
    Paint();
    const std::vector<DrawRecord> lines = drawn().Lines();
    ASSERT_GE(lines.size(), 3u);
    const DrawPoint top{plot.PixOfX(5), plot.PixOfY(plot.YAxis.LastValue)};
    EXPECT_EQ(lines[lines.size() - 3].points[0], top);
    EXPECT_EQ(lines[lines.size() - 3].points[1], (DrawPoint{top.x, top.y + 15}));
}

// Both 1,000,000-row curves, and a noisy and a transformed one, drawn with the summary and row
// by row.
TEST_F(Plot, SummaryWalkDrawsExactlyThePerRowPicture) {
    using Builder = void (*)(TZtLine&, std::int32_t, long double);
    struct Case {
        const char* name;
        Builder build;
        std::int32_t rows;
        long double noise;
        ttransform yTransform;
    };
    const Case cases[] = {
        {"chronoamperometry", plot_curves::Chronoamperometry, 1'000'000, 1e-9L,
         ttransform::_linear},
        {"voltammogram", plot_curves::Voltammogram, 1'000'000, 1e-9L, ttransform::_linear},
        {"noisy chronoamperometry", plot_curves::Chronoamperometry, 100'000, 1e-7L,
         ttransform::_linear},
        {"voltammogram, log of |y|", plot_curves::Voltammogram, 100'000, 1e-9L, ttransform::_log10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build(*data.GetLine(1), c.rows, c.noise);
        cursor.SetAxisTransform(2, c.yTransform);
        ExpectTheSummaryDrawsThePerRowPicture();
    }
}

// Long stays of the rows in one pixel column are folded without visiting their rows; each
// shape below must still draw the lines of the walk row by row, with the line layer's skip
// distance of 2 pixels deciding which rows pass.
TEST_F(Plot, SummaryFoldsColumnStaysAsTheWalkRowByRowDraws) {
    struct Case {
        const char* name;
        std::int32_t rows;
        std::function<long double(std::int32_t)> x;
        std::function<long double(std::int32_t)> y;
        std::int32_t lineStyle = 1;
    };
    plot_curves::Noise noise(1);
    const auto noisy = [&noise](long double amplitude) {
        return [&noise, amplitude](std::int32_t r) { return r * 1e-5L + amplitude * noise.Next(); };
    };
    const auto row = [](std::int32_t r) { return static_cast<long double>(r); };
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const Case cases[] = {
        {"noise over the whole height", 100'000, row, noisy(1)},
        // About 2 pixels of noise: few rows jump past twice the skip distance.
        {"noise near the skip distance", 100'000, row, noisy(0.005L)},
        {"a staircase of repeated pixels", 100'000, row,
         [](std::int32_t r) { return static_cast<long double>(r / 37); }},
        {"vertical stretches, smooth and noisy", 100'000,
         [](std::int32_t r) { return static_cast<long double>(r / 500); },
         [&noise](std::int32_t r) {
             return (r / 500) % 2 == 0 ? (r % 500) / 500.0L : noise.Next();
         }},
        {"rows that are not numbers", 100'000,
         [nan](std::int32_t r) { return r % 1499 == 0 ? nan : r; },
         [nan, &noise](std::int32_t r) { return r % 997 == 0 ? nan : noise.Next(); }},
        {"sweeps back and forth", 100'000,
         [](std::int32_t r) { return static_cast<long double>(std::abs(r % 20'000 - 10'000)); },
         noisy(1)},
        {"noise in both directions", 100'000,
         [&noise](std::int32_t r) { return r + 200 * noise.Next(); }, noisy(1)},
        {"a dashed pen, which folds nothing", 100'000, row, noisy(1), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attributes.mdataoutlook.linestyle = c.lineStyle;
        TZtLine& line = *data.GetLine(1);
        line.Clear();
        for (std::int32_t r = 1; r <= c.rows; ++r) {
            const long double x = c.x(r);
            line.Append(x, c.y(r), 0);
        }
        ExpectTheSummaryDrawsThePerRowPicture();
    }
}

// 100,000 noisy rows over some 600 pixel columns: each column draws as the line into it and
// at most three lines between its extremes, not a line per row.
TEST_F(Plot, NoisyLongCurveDrawsEachPixelColumnAsItsExtremes) {
    plot_curves::Chronoamperometry(*data.GetLine(1), 100'000, 1e-7L);
    Paint();
    const std::vector<DrawRecord> lines = DataLines();
    std::set<std::int32_t> columns;
    std::size_t vertical = 0;
    for (const DrawRecord& line : lines) {
        columns.insert(line.points[1].x);
        if (line.points[0].x == line.points[1].x) ++vertical;
    }
    EXPECT_GT(columns.size(), 500u);
    EXPECT_LE(lines.size(), 4 * columns.size());
    EXPECT_GT(vertical, columns.size());  // the noise spans many pixels in every column
}

// The summary keeps each row as floats: values apart by less than a float can tell, or
// outside the range of normal floats, must still draw as their exact values do.
TEST_F(Plot, SummaryWalkDrawsValuesFinerThanAFloatExactly) {
    struct Case {
        const char* name;
        long double base;
        long double step;
    };
    const Case cases[] = {
        {"steps far below a float's precision", 1.0L, 0x1p-30L},
        {"steps near a float's precision", 1.0L, 0x1p-21L},
        {"beyond the float range", 1e39L, 1e33L},
        {"below the normal floats", 1e-39L, 1e-45L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A saw of 2,000-row teeth with a jitter of a few steps.
        Curve(1, 30'000, [&c](int r) {
            return c.base + c.step * (std::abs(r % 2000 - 1000) + (r * 7919) % 5);
        });
        ExpectTheSummaryDrawsThePerRowPicture();
    }
}

TEST_F(Plot, SummaryFollowsChangesToTheCurve) {
    plot_curves::Voltammogram(*data.GetLine(1), 20'000, 1e-9L);
    Paint();
    // A changed value, an appended row and a new curve of equal length in its place: each
    // must show.
    const long double maxBefore = plot.YAxis.Maximum;
    data.GetLine(1)->Put(2, 10'000, 5e-6L);
    Paint();
    EXPECT_GT(plot.YAxis.Maximum, 5e-6L);  // the kept extremes were read again
    EXPECT_LT(maxBefore, 5e-6L);
    const std::vector<DrawRecord> changed = DataLines();
    plot.SummarizeLongCurves = false;
    Paint();
    EXPECT_TRUE(DataLines() == changed);

    plot.SummarizeLongCurves = true;
    data.LineList().Clear();
    plot_curves::Chronoamperometry(*data.GetLine(1), 20'000, 1e-9L);
    Paint();
    const std::vector<DrawRecord> replaced = DataLines();
    plot.SummarizeLongCurves = false;
    Paint();
    EXPECT_TRUE(DataLines() == replaced);
}

// Over the picture kept in the bitmap, rows the last curve gained are drawn as its lines alone;
// any other change draws the whole picture again (background first).
TEST_F(Plot, OnlyNewRowsDrawOverTheKeptPicture) {
    attributes.mcoloretc.Bitmapmode = true;
    TZtdata over;
    Taxisoutlook& axes = attributes.maxisoutlook;
    axes.Xaxis.autoscale = false;
    axes.Xaxis.max = 20'000;
    axes.Yaxis.autoscale = false;
    axes.Yaxis.min = -2;
    axes.Yaxis.max = 2;
    Curve(1, 10'000, [](std::int32_t r) { return std::sin(r / 500.0L); });
    Paint();
    TZtLine& line = *data.GetLine(1);
    const auto grow = [&line] {
        for (std::int32_t i = 0; i < 500; ++i)
            line.Append(line.Count() + 1, std::cos(line.Count() / 300.0L), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool linesOnly;
    };
    const Case cases[] = {
        {"rows appended", grow, true},
        {"nothing changed", [] {}, true},
        {"the title", [&] { attributes.mlegends.TitleLabel = "other"; }, false},
        {"rows appended after a whole picture", grow, true},
        {"the Y range", [&] { axes.Yaxis.max = 3; }, false},
        {"rows appended under an empty container over the data",
         [&] {
             over.LineList().Clear();
             data.SetSlaveContainer(&over);
             grow();
         },
         true},
        {"a curve in the container over the data", [&] { over.GetLine(1)->Append(1, 0.5L, 0); },
         false},
        {"rows appended under that curve", grow, false},
        {"that curve gone", [&] { over.LineList().Clear(); }, false},
        {"rows appended under the emptied container", grow, true},
        {"rows appended to an autoscaled axis",
         [&] {
             axes.Xaxis.autoscale = true;
             grow();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        RecordingTarget& bitmap = *window.LastBitmapTarget();
        bitmap.Clear();
        ASSERT_TRUE(device.BeginResume(window));
        plot.DrawOverLast();
        device.EndPaint();
        bool linesOnly = true;
        for (const DrawRecord& r : bitmap.Records()) linesOnly = linesOnly && r.op == DrawOp::Line;
        EXPECT_EQ(linesOnly, c.linesOnly);
        EXPECT_EQ(bitmap.Records().empty(), std::string(c.name) == "nothing changed");
    }
}

// A sweep drawn in segments (thicker where X rises) grows over the kept picture by its new
// segments alone. Where the sweep turns at the kept end, the whole curve draws that segment in
// the other width, so the whole picture comes again. Either way the lines kept are those of a
// whole picture of the curve.
TEST_F(Plot, SweepSegmentsGrowOverTheKeptPicture) {
    attributes.mcoloretc.Bitmapmode = true;
    attributes.mdataoutlook.linesize = 1;
    graph.SegmentLines = true;
    Taxisoutlook& axes = attributes.maxisoutlook;
    axes.Xaxis.autoscale = false;
    axes.Xaxis.min = 0;
    axes.Xaxis.max = 100;
    axes.Yaxis.autoscale = false;
    axes.Yaxis.min = -2;
    axes.Yaxis.max = 2;
    // The potential of a voltammogram: up to 60, then down.
    TZtLine& line = *data.GetLine(1);
    const auto grow = [&line](std::int32_t rows) {
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::int32_t r = line.Count() + 1;
            line.Append(r <= 60 ? r : 120 - r, std::sin(r / 7.0L), 0);
        }
    };
    grow(2);
    Paint();
    RecordingTarget& bitmap = *window.LastBitmapTarget();
    const auto wholeLines = [&] {
        win2d fresh{graph};
        bitmap.Clear();
        device.BeginPaint(window);
        fresh.Draw();
        device.EndPaint();
        return DataLinesOf(bitmap.Records());
    };
    std::vector<DrawRecord> kept = wholeLines();
    struct Step {
        const char* name;
        std::int32_t rows;
        bool linesOnly;
    };
    const Step steps[] = {
        {"the first segment widens: it now rises to a row after it", 1, false},
        {"rows on the rise", 5, true},
        {"one row", 1, true},
        {"up to the turn", 51, true},
        {"the turn: the segment to it narrows", 1, false},
        {"one row down", 1, true},
        {"rows down", 20, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        grow(step.rows);
        bitmap.Clear();
        ASSERT_TRUE(device.BeginResume(window));
        plot.DrawOverLast();
        device.EndPaint();
        const std::vector<DrawRecord>& records = bitmap.Records();
        bool linesOnly = !records.empty();
        for (const DrawRecord& r : records) linesOnly = linesOnly && r.op == DrawOp::Line;
        EXPECT_EQ(linesOnly, step.linesOnly);
        if (linesOnly)
            kept.insert(kept.end(), records.begin(), records.end());
        else
            kept = DataLinesOf(records);
        EXPECT_TRUE(kept == wholeLines());
    }
}

// A live curve: between paints it grows by whole rows and column by column, its last row is
// rewritten, then an early row. Each paint of the kept window (extending what it keeps of the
// curve where the curve only grew) must equal the paint of a new window, which reads the
// whole curve.
class GrowingPlot : public Plot {
protected:
    void ExpectEachKeptPaintAsAFreshOne() {
        TZtLine& line = *data.GetLine(1);
        plot_curves::Voltammogram(line, 20'000, 1e-9L);
        Paint();
        const auto freshPaint = [this] {
            win2d fresh{graph};
            drawn().Clear();
            device.BeginPaint(window);
            fresh.Draw();
            device.EndPaint();
            return drawn().Records();
        };
        const auto appendRows = [&line](std::int32_t rows, long double y) {
            for (std::int32_t i = 0; i < rows; ++i)
                line.Append(0.5L - 1e-4L * i, y * (1 + 1e-3L * i), 11);
        };
        struct Step {
            const char* name;
            std::function<void()> change;
        };
        const std::int32_t early = 100;
        const Step steps[] = {
            {"rows appended", [&] { appendRows(1'000, -1e-6L); }},
            {"more rows, beyond the old extremes", [&] { appendRows(3'000, 4e-6L); }},
            // A thinned line takes every 4th row up to 24,999 rows, every 8th from 25,000.
            {"rows appended past 25,000", [&] { appendRows(1'500, 3e-6L); }},
            {"a row begun: x only", [&] { line.Put(1, line.Count() + 1, 0.0L); }},
            {"the row completed",
             [&] {
                 line.Put(2, line.Count(), -6e-6L);
                 line.Put(3, line.Count(), 11);
             }},
            // The extreme just drawn goes away again: the kept range must shrink back.
            {"the last row rewritten", [&] { line.Put(2, line.Count(), 0.0L); }},
            {"an early row rewritten after appends",
             [&] {
                 appendRows(10, 1e-6L);
                 line.Put(2, early, 7e-6L);
             }},
            {"an early row moved by an insertion",
             [&] {
                 line.InsertRow(early);
                 line.Put(2, early, -7e-6L);
                 line.Put(1, early, 0.3L);
             }},
            {"the curve cut and grown to its old length",
             [&] {
                 const std::int32_t rows = line.Count();
                 line.SetCount(rows - 500);
                 appendRows(500, 2e-6L);
             }},
            {"the curve written through a row's address",
             [&] {
                 const long double y = 6e-6L;
                 platform::WriteExtended(y, line.RowPointer(early) + platform::kExtendedBytes);
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            Paint();
            const std::vector<DrawRecord> kept = drawn().Records();
            EXPECT_TRUE(kept == freshPaint());
        }
    }
};

// The summary and the extremes kept for a long line walked row by row.
TEST_F(GrowingPlot, GrowingCurveDrawsAsAFreshlySummarizedOne) { ExpectEachKeptPaintAsAFreshOne(); }

// The rows kept for a thinned long line, also when the growth changes the step between them.
TEST_F(GrowingPlot, GrowingThinnedCurveDrawsAsAFreshlyReadOne) {
    graph.ThinLongLines = true;
    ExpectEachKeptPaintAsAFreshOne();
}

// What a text takes on the recording target: half its height per character, the height
// across. Tick labels stand on their point (digits have no descenders); vertical titles read
// upwards from their point, the tops of their letters to the left.
struct TextBox {
    std::int32_t left, top, right, bottom;
    bool Overlaps(const TextBox& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};
TextBox BoxOf(const DrawRecord& r) {
    std::int32_t characters = 0;
    for (const char c : r.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const std::int32_t w = characters * r.font.height / 2;
    const std::int32_t h = r.font.height;
    const DrawPoint at = r.points.at(0);
    if (r.font.escapement == 900) return {at.x, at.y - w, at.x + h, at.y};
    const std::int32_t left = r.hAlign == TextHAlign::Left     ? at.x
                              : r.hAlign == TextHAlign::Centre ? at.x - w / 2
                                                               : at.x - w;
    const std::int32_t top = r.vAlign == TextVAlign::Top      ? at.y
                             : r.vAlign == TextVAlign::Bottom ? at.y - h
                                                              : at.y - 3 * h / 4;
    return {left, top, left + w, top + h};
}

// Every text inside a window of width x height, none covering another.
void ExpectInsideAndApart(const std::vector<DrawRecord>& texts, std::int32_t width,
                          std::int32_t height) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextBox a = BoxOf(texts[i]);
        SCOPED_TRACE(texts[i].text);
        EXPECT_GE(a.left, 0);
        EXPECT_GE(a.top, 0);
        EXPECT_LE(a.right, width);
        EXPECT_LE(a.bottom, height);
        for (std::size_t k = i + 1; k < texts.size(); ++k)
            EXPECT_FALSE(a.Overlaps(BoxOf(texts[k]))) << "covers " << texts[k].text;
    }
}

// Small plots (a tool window's strip, a channel tile) of flat, narrow and ordinary curves: the
// tick labels differ from tick to tick, and no text leaves the window or covers another.
TEST_F(Plot, TextsOfSmallPlotsAreDistinctInsideAndApart) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        long double low, high;  // of the curve's y, rising over 0..20 ms
    };
    const Case cases[] = {
        {"flat strip", 640, 180, 0.0279397L, 0.0279397L},
        {"narrow strip", 640, 180, 0.027939675L, 0.027939715L},
        {"flat tile", 300, 200, 1.777519L, 1.777519L},
        {"ordinary tile", 300, 200, -2e-6L, 5e-6L},
        {"low tile", 300, 150, -2e-6L, 5e-6L},
        {"window", 800, 600, 0.027939675L, 0.027939715L},
    };
    attributes.mlegends.XaxisLabel = "time";
    attributes.mlegends.YaxisLabel = "Current";
    attributes.mlegends.TitleLabel = "Ch 1";
    attributes.maxisoutlook.Xaxis.SetUnit("s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Resize(c.width, c.height);
        Curve(1, 21, [&c](std::int32_t r) { return c.low + (c.high - c.low) * (r - 1) / 20; });
        for (std::int32_t r = 1; r <= 21; ++r) data.GetLine(1)->Put(1, r, (r - 1) * 1e-3L);
        Paint();
        ASSERT_GE(plot.YAxis.TickCount, 3);
        std::set<std::string> yLabels(plot.YAxis.TickLabels.begin() + 1,
                                      plot.YAxis.TickLabels.begin() + 1 + plot.YAxis.TickCount);
        EXPECT_EQ(yLabels.size(), plot.YAxis.TickCount);
        EXPECT_THAT(Texts(), testing::IsSupersetOf({"time", "Current", "Ch 1", "ms"}));
        ExpectInsideAndApart(Of(DrawOp::Text), c.width, c.height);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// The twin-axis window (an impedance Bode plot: |Z| on the left, the phase on the right) with
// right-hand tick labels as wide as a narrow range makes them: they stay inside the window and
// clear of the right axis's title, in a tile as in a window. In a low strip the titles read
// upwards start lower, so that they neither leave the window nor cover the label suffixes.
TEST_F(Plot, TwinAxisTextsStayInsideAndApart) {
    struct Case {
        const char* name;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {"tile", 300, 200}, {"strip", 640, 180}, {"low strip", 640, 160}, {"window", 800, 600}};
    win2dxyxz twin{graph};
    attributes.mlegends.XaxisLabel = "10log(frequency) /Hz";
    attributes.mlegends.YaxisLabel = "10log|Z| /ohm";
    attributes.mlegends.ZaxisLabel = "-phase /degrees";
    attributes.mlegends.TitleLabel = "Bode";
    TZtLine* line = data.GetLine(1);
    for (std::int32_t r = 1; r <= 21; ++r)
        line->Append(r, 100 + 50 * r, 0.027939675L + 0.00000004L * (r - 1) / 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Resize(c.width, c.height);
        drawn().Clear();
        device.BeginPaint(window);
        twin.Draw();
        device.EndPaint();
        ASSERT_GE(twin.ZAxis.TickCount, 3);
        EXPECT_THAT(Texts(), testing::IsSupersetOf({"10log(frequency) /Hz", "10log|Z| /ohm",
                                                    "-phase /degrees", "Bode"}));
        ExpectInsideAndApart(Of(DrawOp::Text), c.width, c.height);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
