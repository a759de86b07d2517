// The data layers of the 2-D window: colour map, bands, lines, symbols, labels, readouts and
// the newest-point marker.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "graph/curve_summary.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_shades.h"
#include "graph/z_strans_cursor.h"
#include "platform/number_text.h"

namespace {

// Draws the curves of a container layer by layer, then those of its slaves. DrawContainerData
// attaches the graph's cursor, sets outlook_ for the layers it calls and clears it afterwards. The
// layers share the cursor, the device's pens and brushes, the Polyline buffer and the symbol
// sizes, so a layer sets what it needs before it draws. DrawLines chooses its method by row count
// and settings, and where it walks row after row it calls NoteWalk, so that ContinueLine can later
// add new rows to the same line.
constexpr std::int32_t kBezierMaxPoints = 10000;
constexpr long double kMillimetresPerInch = 25.4L;
// Indexed by PointLabels: 3 labels every fifth row. Entry 0 is not reached, because
// DrawPointLabels returns first.
constexpr std::int32_t kPointLabelEvery[] = {0, 1, 2, 5, 10, 20, 50, 100, 200};
constexpr const char* kReadoutFormat = "0.000E+00";

bool ShownInLayers(const TZtLine& line) { return line.Visible && line.Included; }

// Puts SkipDistance back to 0 however the line layer ends.
class SkipDistanceScope {
public:
    explicit SkipDistanceScope(TZDdevice& device) : device_(device) {
        device_.SkipDistance = win2d::kLineSkipDistance;
    }
    ~SkipDistanceScope() { device_.SkipDistance = 0; }
    // Not copyable, since the end of a copy would put the distance back to 0 while the line layer
    // still draws.
    SkipDistanceScope(const SkipDistanceScope&) = delete;
    SkipDistanceScope& operator=(const SkipDistanceScope&) = delete;

private:
    TZDdevice& device_;
};

// Truncated; a size from the settings that no symbol size field holds is cut to it.
std::uint16_t SizeInPixels(std::int32_t pixelsPerInch, long double millimetres) {
    // At 96 pixels per inch, 1 mm gives 96 / 25.4 = 3.78, cut to 3 pixels.
    const long double pixels = pixelsPerInch * millimetres / kMillimetresPerInch;
    // Clamped before the cast, because converting a floating-point value outside the target's
    // range is undefined.
    return static_cast<std::uint16_t>(std::clamp(std::trunc(pixels), 0.0L, 65535.0L));
}

long double Times(std::int64_t a, std::int64_t b) {
    // Both factors are converted before multiplying, so the product cannot overflow 64 bits.
    return static_cast<long double>(a) * static_cast<long double>(b);
}
long double Square(std::int64_t a) { return Times(a, a); }

// Round for the Bézier control points (ties to even, like every Round of the program); a
// value beyond any pixel gives 0 like a plotted pixel does.
std::int64_t RoundControl(long double v) {
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 0
    // too.
    if (!(std::fabs(v) < 2147483647.0L)) return 0;
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// The line style and colour of curve j: the appearance's, or the curve's indexed ones where it
// asks for them, which leave the data colour black (later drawing relies on that).
struct CurvePen {
    std::int32_t style;
    std::uint32_t color;
};
CurvePen PenOfCurve(const Tdataoutlook& o, Tcoloretc& colors, std::int32_t j) {
    if (!o.linecolorI && o.linestyle != 6) return {o.linestyle, o.linecolor};
    colors.SetDatacolor(0);
    // Style 6 cycles through 1 to 5 by curve: curve 1 gets 2, curve 4 gets 5, curve 5 gets 1.
    // Without linecolorI the curves all take indexed colour 1.
    return {o.linestyle == 6 ? j % 5 + 1 : o.linestyle, colors.IndexedColor(o.linecolorI ? j : 1)};
}

// Bars and bands of curve i outlined in its indexed colour (the fill stays the data colour).
void UseIndexedBarColour(TZDdevice& dev, const Tcoloretc& colors, std::int32_t i) {
    dev.SetDataPen(1, 1, colors.IndexedColor(i));
    dev.SelectBrush(1);
}

}  // namespace

// Later layers cover earlier ones, so the fill comes first, then bands, lines, symbols and labels.
// The container's own appearance, when switched on, replaces the graph's for the layers that read
// Outlook().
void win2d::DrawContainerData(TZtContainer& container) {
    Tzointtransform& cursor = Graph().Cursor;
    cursor.AttachLines(&container.LineList());
    cursor.AttachContainer(&container);
    outlook_ = container.OwnOutlookOn() ? container.OwnOutlook() : &Attributes().mdataoutlook;
    const Tdataoutlook& o = Outlook();
    Device().SelectPen(1);
    DrawDataFill(cursor);
    if (o.barstyle != 0) DrawFill(cursor);
    if (o.linestyle != 0) DrawLines(cursor);
    if (o.symbolstyle != 0) DrawSymbols(cursor);
    DrawDataLabels(cursor);
    if (ShowPickedPoint) DrawPickedPoint(cursor);
    // Row readouts and the picked label belong to the graph's main container; slaves are drawn
    // without them.
    if (&container == Graph().DataContainer) {
        if (PointLabels != 0) DrawPointLabels(cursor);
        if (ShowPickedLabel) DrawPickedLabel(cursor);
    }
    outlook_ = nullptr;
    TZtContainer* slave = container.SlaveContainer();
    // The slave sets its own outlook_, so it is drawn after this one is cleared. A chain that
    // leads back to the main container ends here instead of recursing forever.
    if (slave != nullptr && slave != Graph().DataContainer) DrawContainerData(*slave);
}

// Colours the mesh between neighbouring curves, one quad for each pair of rows. It takes its
// settings from the graph's appearance even if the container has its own, and needs curves of
// equal length because each quad uses rows r and r + 1 of two curves.
void win2d::DrawDataFill(Tzointtransform& cursor) {
    Tdataoutlook& graphOutlook = Attributes().mdataoutlook;
    if (!cursor.SameLength() || !graphOutlook.datafill) return;
    Tcoloretc& colors = Attributes().mcoloretc;
    TZDdevice& dev = Device();
    const std::uint32_t dataColor = colors.Datacolor();
    dev.SetDataPen(0, 0, dataColor);
    long double zmin = 1e12L;
    long double zmax = -1e12L;
    const std::int32_t column = graphOutlook.contourindex;
    cursor.GetRange(column, zmin, zmax);
    const std::int32_t curves = cursor.LineCount();
    const std::int32_t rows = cursor.Lines()->Items(1)->Count();
    for (std::int32_t i = 1; i < curves; ++i)
        for (std::int32_t r = 1; r < rows; ++r) {
            cursor.SelectLine(i + 1);
            cursor.SelectRow(r + 1);
            // The value at the far corner, curve i + 1 and row r + 1, colours the whole quad. In a
            // range of 10 to 20, 14 gives 4 * 255 / 10 = step 102. If all values are equal, the
            // division is not finite and step 0 is used.
            const long double v = cursor.GetCoordinate(column);
            // Curves outside the range (hidden or excluded ones) clamp to its ends.
            const long double index = (v - zmin) * 255 / (zmax - zmin);
            const std::uint8_t step =
                std::isfinite(index)
                    ? static_cast<std::uint8_t>(std::clamp(std::trunc(index), 0.0L, 255.0L))
                    : 0;
            // The brush takes the fill from the data colour, so it is selected again after each
            // change.
            colors.SetDatacolor(graphOutlook.ContourColor(step));
            dev.SelectBrush(1);
            std::array<DrawPoint, 4> quad;
            // The corners run around the quad: out along curve i and back along curve i + 1. In
            // another order its sides would cross.
            cursor.SelectLine(i);
            cursor.SelectRow(r);
            PointToPixel(cursor, quad[0]);
            cursor.SelectRow(r + 1);
            PointToPixel(cursor, quad[1]);
            cursor.SelectLine(i + 1);
            cursor.SelectRow(r + 1);
            PointToPixel(cursor, quad[2]);
            cursor.SelectRow(r);
            PointToPixel(cursor, quad[3]);
            dev.DrawQuad(quad);
        }
    // The data colour is shared with the other layers, so the one found at the start is put back.
    colors.SetDatacolor(dataColor);
    dev.SelectBrush(1);
}

// Fills the band between the Y and Z values of each curve, one quad for each pair of neighbouring
// rows. A curve with a single row therefore gives no band.
void win2d::DrawFill(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    dev.SetDataPen(1, 1, o.barcolor);
    dev.SelectBrush(1);
    for (std::int32_t i = 1; i <= cursor.LineCount(); ++i) {
        if (o.barcolorI) UseIndexedBarColour(dev, Attributes().mcoloretc, i);
        cursor.SelectLine(i);
        for (std::int32_t r = 2; r <= cursor.RowCount(); ++r) {
            std::array<DrawPoint, 4> quad;
            cursor.SelectRow(r - 1);
            quad[0] = {PixelX(cursor), PixelY(cursor)};
            // Corners 0 and 1 lie on the Y side and 2 and 3 on the Z side, so the outline goes out
            // along one edge and back along the other.
            quad[3] = {PixelX(cursor), PixelZ(cursor)};
            cursor.SelectRow(r);
            quad[1] = {PixelX(cursor), PixelY(cursor)};
            quad[2] = {PixelX(cursor), PixelZ(cursor)};
            dev.DrawQuad(quad);
        }
    }
}

// Draws each shown curve in one of several ways: a lone mark, sweep segments, buffered pieces for
// short curves, or thinned or complete walks for long ones. Any step that changes the pen for its
// own use sets the curve's pen again afterwards.
void win2d::DrawLines(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    Tcoloretc& colors = Attributes().mcoloretc;
    SkipDistanceScope skip(dev);
    const bool perCurvePen = o.linecolorI || o.linestyle == 6;
    std::int32_t style = o.linestyle;
    std::uint32_t color = o.linecolor;
    if (!perCurvePen) dev.SetDataPen(style, o.linesize, color);
    const bool sameLength = cursor.SameLength();
    const std::int32_t curves = cursor.LineCount();
    for (std::int32_t j = 1; j <= curves; ++j) {
        const TZtLine& line = *cursor.Lines()->Items(j);
        // A curve without rows has no point to show, not even a lone one.
        if (!ShownInLayers(line) || line.Count() == 0) continue;
        cursor.SelectLine(j);
        const std::int32_t n = line.Count();
        if (perCurvePen) {
            const CurvePen pen = PenOfCurve(o, colors, j);
            style = pen.style;
            color = pen.color;
            dev.SetDataPen(style, o.linesize, color);
        }
        // A line that never leaves its pixel could hardly be seen, so the curve is marked as a
        // point. DrawLonePoint leaves its own pen selected, hence the second SetDataPen.
        if (n == 1 || AllOnOnePixel(cursor, n)) {
            DrawLonePoint(cursor, o.linesize, color);
            dev.SetDataPen(style, o.linesize, color);
        } else if (Graph().SegmentLines) {
            // Row 1 only sets the start; the first segment is the one to row 2.
            cursor.SelectRow(1);
            MoveToPoint(cursor);
            DrawSegments(cursor, 2, n, style, color);
            NoteWalk(j, n);
        } else if (n <= kLongCurveRows) {
            // Called after the last row and at each row without a value. With values in rows 1 to
            // 3 and 5 to 6, two separate pieces are drawn and nothing bridges row 4.
            const auto flush = [&] { o.bezierlines ? FlushPolyBezier() : FlushPolyline(); };
            for (std::int32_t r = 1; r <= n; ++r) {
                cursor.SelectRow(r);
                if (PointHasValue(cursor))
                    AddPolylinePoint(cursor);
                else
                    flush();  // the pieces either side of a point without a value
            }
            flush();
        } else {
            cursor.SelectRow(1);
            MoveToPoint(cursor);
            // A power of two: as the curve grows, the rows of the next step are among those
            // already read.
            const auto step = static_cast<std::int32_t>(
                std::bit_ceil(static_cast<std::uint32_t>(n / kThinningRows)));
            // At 5 times kThinningRows the quotient 5 becomes step 8, which holds up to just under
            // 9 times, where it becomes 16. Quotients 0 and 1 give step 1, and the complete walk
            // is used.
            if (Graph().ThinLongLines && step >= 2) {
                if (SummarizeLongCurves && PixelsFromColumns()) {
                    // Kept between paints: a growing curve reads only its new rows.
                    for (const CurveSummaries::RowValues& row :
                         summaries_->ThinnedRows(cursor, line, j, XColumn, YColumn, step))
                        LineOnTo(std::isfinite(row.x) && std::isfinite(row.y), PixOfX(row.x),
                                 PixOfY(row.y));
                } else {
                    for (std::int32_t r = 1; r <= n; r += step) {
                        cursor.SelectRow(r);
                        LineToPoint(cursor);
                    }
                }
                // The steps seldom land on the last row, so it is added by itself: 10 rows at step
                // 4 would read 1, 5 and 9, then 10. No walk is noted here, as a thinned line is
                // not continued by appending.
                cursor.SelectRow(n);
                LineToPoint(cursor);
            } else {
                // Rows by the thousand per pixel column draw as each column's extremes.
                dev.SetColumnFolding(true);
                WalkRows(cursor, 1, n);
                NoteWalk(j, n);
                dev.SetColumnFolding(false);
            }
        }
        // A piece of one row gives no line, so such rows are marked in a second pass, after which
        // the curve's pen is restored.
        if (n >= 2 && n <= kLongCurveRows) {
            MarkLonePieces(cursor, n, o.linesize, color);
            dev.SetDataPen(style, o.linesize, color);
        }
        // Grid lines join equal row numbers of neighbouring curves, so they need equal lengths,
        // and the last curve has no neighbour to join.
        if (o.datagrid && sameLength && j != curves && n > 1) {
            dev.SelectPen(3);
            for (std::int32_t r = 1; r <= n; ++r) {
                cursor.SelectLine(j);
                cursor.SelectRow(r);
                MoveToPoint(cursor);
                cursor.SelectLine(j + 1);
                cursor.SelectRow(r);
                LineToPoint(cursor);
            }
            dev.SelectPen(1);
        }
    }
}

// Draws rows from to n of curve j as if the earlier walk had not stopped. The pen is chosen as in
// DrawLines and the trail is restored before the first new row, so that row joins on to row from -
// 1.
void win2d::ContinueLine(Tzointtransform& cursor, std::int32_t j, std::int32_t from,
                         const TZDdevice::LineTrail& trail) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    SkipDistanceScope skip(dev);
    const CurvePen pen = PenOfCurve(o, Attributes().mcoloretc, j);
    cursor.SelectLine(j);
    const std::int32_t n = cursor.Lines()->Items(j)->Count();
    // Sweep segments are never folded; the segment to row from - 1 set the width the next one
    // keeps when it is the last.
    const bool segments = Graph().SegmentLines;
    const bool wide = segments && RisesAfter(cursor, from - 1);
    dev.SetDataPen(pen.style, wide ? o.linesize + 1 : o.linesize, pen.color);
    dev.SetColumnFolding(!segments);
    dev.ResumeTrail(trail);
    if (segments)
        DrawSegments(cursor, from, n, pen.style, pen.color);
    else
        WalkRows(cursor, from, n);
    // Noted before folding is switched off, so the next append can start from this walk's trail.
    NoteWalk(j, n);
    dev.SetColumnFolding(false);
}

// The segment ending at row k is one pixel wider when the X value rises from row k to k + 1. For X
// values 1, 2, 3, 2 the segment to row 2 is wide and the one to row 3 is not. The last row has no
// successor, so its segment keeps the width before it.
void win2d::DrawSegments(Tzointtransform& cursor, std::int32_t from, std::int32_t last,
                         std::int32_t style, std::uint32_t color) {
    const std::int32_t width = Outlook().linesize;
    for (std::int32_t k = from; k <= last; ++k) {
        if (k < last) Device().SetDataPen(style, RisesAfter(cursor, k) ? width + 1 : width, color);
        // Needed again, because RisesAfter leaves the cursor on row k + 1.
        cursor.SelectRow(k);
        LineToPoint(cursor);
    }
}

// Row k + 1 must exist. The cursor is left on it, and a NaN on either side counts as not rising.
bool win2d::RisesAfter(Tzointtransform& cursor, std::int32_t k) {
    cursor.SelectRow(k);
    const long double here = cursor.GetCoordinate(XColumn);
    cursor.SelectRow(k + 1);
    return here < cursor.GetCoordinate(XColumn);
}

// Tells whether the last kept segment would have the same width in a whole picture. It was drawn
// without a following row, and now there is one. With X values 1, 2, 3 kept and 2 arriving, that
// segment was wide but should now be narrow, so the answer is false. Row kept + 1 must exist;
// AppendRows returns earlier when no row was added.
bool win2d::SegmentsGoOn(Tzointtransform& cursor, std::int32_t j, std::int32_t kept) {
    if (kept < 2) return false;
    cursor.SelectLine(j);
    // The last segment kept has the width of the one before it, the first one the curve's own.
    const bool keptWide = kept >= 3 && RisesAfter(cursor, kept - 1);
    return keptWide == RisesAfter(cursor, kept);
}

// Draws on from the device's present position, so the caller first moves to the start or resumes a
// trail. It also needs the curve selected on the cursor.
void win2d::WalkRows(Tzointtransform& cursor, std::int32_t first, std::int32_t last) {
    const TZtLine* line = cursor.CurrentCurve();
    if (SummarizeLongCurves && line != nullptr) {
        const CurveSummary& summary =
            summaries_->Get(cursor, *line, cursor.CurrentLine(), XColumn, YColumn);
        // lineBroken_ is handed over so that the summary's walk goes by the window's own record of
        // a broken line.
        summary.Walk(cursor, Device(), {DataScaleX, DataOriginX, DataScaleY, DataOriginY}, first,
                     last, lineBroken_);
        return;
    }
    for (std::int32_t r = first; r <= last; ++r) {
        cursor.SelectRow(r);
        LineToPoint(cursor);
    }
}

// Rows count from 1, with x in column 1 and y in column 2. Copying the bytes makes no assumption
// about the type or alignment of the buffer.
DrawPoint win2d::BufferPoint(std::int32_t row) const {
    DrawPoint p;
    std::memcpy(&p.x, Polyline.ElementPointer(1, row), sizeof p.x);
    std::memcpy(&p.y, Polyline.ElementPointer(2, row), sizeof p.y);
    return p;
}

// Needs at least one row, which DrawLines ensures by skipping empty curves. It stops at the first
// differing pixel, so a curve that moves early costs little, while one standing still is read to
// its end.
bool win2d::AllOnOnePixel(Tzointtransform& cursor, std::int32_t rows) {
    cursor.SelectRow(1);
    const std::int32_t x = PixelX(cursor);
    const std::int32_t y = PixelY(cursor);
    for (std::int32_t r = 2; r <= rows; ++r) {
        cursor.SelectRow(r);
        if (PixelX(cursor) != x || PixelY(cursor) != y) return false;
    }
    return true;
}

// Marks one row with a small square, unless the row has no value. It overwrites the symbol sizes
// and the data pen and restores neither, so callers set their pen again.
void win2d::DrawLonePoint(Tzointtransform& cursor, std::int32_t width, std::uint32_t color,
                          std::int32_t row) {
    TZDdevice& dev = Device();
    SymbolSizeX = SizeInPixels(dev.PixelsPerInchX(), 1);
    SymbolSizeY = SizeInPixels(dev.PixelsPerInchY(), 1);
    dev.SetDataPen(1, width, color);
    cursor.SelectRow(row);
    if (PointHasValue(cursor)) DrawSymbol(2, PixelX(cursor), PixelY(cursor));
}

// Marks each row that has a value while neither neighbour has one. With values in rows 1, 2 and 4
// only row 4 is marked. The three flags move along with r, so each row is tested for a value once.
void win2d::MarkLonePieces(Tzointtransform& cursor, std::int32_t rows, std::int32_t width,
                           std::uint32_t color) {
    bool before = false;  // whether row r - 1 has a value
    cursor.SelectRow(1);
    bool here = PointHasValue(cursor);
    for (std::int32_t r = 1; r <= rows; ++r) {
        bool after = false;
        if (r < rows) {
            cursor.SelectRow(r + 1);
            after = PointHasValue(cursor);
        }
        if (here && !before && !after) DrawLonePoint(cursor, width, color, r);
        before = here;
        here = after;
    }
}

// Draws the buffered piece and empties the buffer. A single point makes no line; it is dropped
// here and marked by MarkLonePieces. Clearing in either case keeps it from being joined to the
// next piece.
void win2d::FlushPolyline() {
    const std::int32_t n = Polyline.Count();
    if (n >= 2) {
        std::vector<DrawPoint> points(static_cast<std::size_t>(n));
        for (std::int32_t r = 1; r <= n; ++r)
            points[static_cast<std::size_t>(r - 1)] = BufferPoint(r);
        Device().DrawPolyline(points);
    }
    Polyline.Clear();
}

void win2d::FlushPolyBezier() {
    // At most (10000 + 2) / 3 = 3334 knots, which make 3 * 3334 - 2 = 10000 points.
    const std::int32_t n = std::min(Polyline.Count(), (kBezierMaxPoints + 2) / 3);
    if (n <= 2) {
        Polyline.Clear();
        return;
    }
    std::vector<DrawPoint> knots(static_cast<std::size_t>(n));
    for (std::int32_t r = 1; r <= n; ++r) knots[static_cast<std::size_t>(r - 1)] = BufferPoint(r);
    std::vector<DrawPoint> points(static_cast<std::size_t>(3 * n - 2));
    // Knots sit at every third place with two control points between them: 4 knots fill places 0,
    // 3, 6 and 9 of 10 points. Knot k has its controls at 3k - 1 and 3k + 1.
    for (std::size_t k = 0; k < knots.size(); ++k) points[3 * k] = knots[k];
    // The end knots have a neighbour on one side only, so their controls coincide with them.
    points[1] = knots.front();
    points[points.size() - 2] = knots.back();
    for (std::size_t k = 1; k + 1 < knots.size(); ++k) {
        const std::int64_t x = knots[k].x, y = knots[k].y;
        const std::int64_t x0 = knots[k - 1].x, y0 = knots[k - 1].y;
        const std::int64_t x1 = knots[k + 1].x, y1 = knots[k + 1].y;
        DrawPoint& before = points[3 * k - 1];
        DrawPoint& after = points[3 * k + 1];
        // When the neighbours lie on different sides in x, the tangent is a slope of y over x.
        // Otherwise the curve turns back or stands upright there, and the same sum is done with x
        // and y exchanged.
        if ((x0 > x) != (x1 > x)) {
            // In long double: two squares of pixel distances overflow 64 bits when zoomed far in.
            long double den = Square(x - x0) + Square(x - x1);
            if (den == 0) den = 1;
            // The least-squares slope through the knot. For (0, 0), (10, 10), (20, 40) it is (100
            // + 300) / 200 = 2 and c = -10. The controls a third of the way to each neighbour are
            // (7, 4) and (13, 16), on one straight line through the knot, which keeps the join
            // smooth.
            const long double m = (Times(y0 - y, x0 - x) + Times(y1 - y, x1 - x)) / den;
            const long double c = y - m * x;
            const std::int64_t bx = x - (x - x0) / 3;
            const std::int64_t ax = x + (x1 - x) / 3;
            before = {static_cast<std::int32_t>(bx),
                      static_cast<std::int32_t>(RoundControl(m * bx + c))};
            after = {static_cast<std::int32_t>(ax),
                     static_cast<std::int32_t>(RoundControl(m * ax + c))};
        } else {
            long double den = Square(y - y0) + Square(y - y1);
            // Zero means that both neighbours are on the knot's pixel row. The numerator is 0 as
            // well, so dividing by 1 gives m = 0 and both controls fall on the knot.
            if (den == 0) den = 1;
            const long double m = (Times(x0 - x, y0 - y) + Times(x1 - x, y1 - y)) / den;
            const long double c = x - m * y;
            const std::int64_t by = y - (y - y0) / 3;
            const std::int64_t ay = y + (y1 - y) / 3;
            before = {static_cast<std::int32_t>(RoundControl(m * by + c)),
                      static_cast<std::int32_t>(by)};
            after = {static_cast<std::int32_t>(RoundControl(m * ay + c)),
                     static_cast<std::int32_t>(ay)};
        }
    }
    Device().DrawPolyBezier(points);
    Polyline.Clear();
}

void win2d::DrawSymbols(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    // Halved, because DrawSymbol reaches this far to each side of the point.
    SymbolSizeX = SizeInPixels(dev.PixelsPerInchX(), o.symbolsize * 0.5L);
    SymbolSizeY = SizeInPixels(dev.PixelsPerInchY(), o.symbolsize * 0.5L);
    dev.SetDataPen(1, 1, o.symbolcolor);
    dev.SelectBrush(1);
    for (std::int32_t i = 1; i <= cursor.LineCount(); ++i) {
        const TZtLine& line = *cursor.Lines()->Items(i);
        if (!ShownInLayers(line)) continue;
        // Style 10 cycles by curve: curve 1 gets 2, curve 8 gets 9, curve 9 gets 1.
        const std::int32_t style = o.symbolstyle == 10 ? i % 9 + 1 : o.symbolstyle;
        if (o.symbolcolorI) {
            dev.SetDataPen(1, 1, Attributes().mcoloretc.IndexedColor(i));
            dev.SelectBrush(1);
        }
        // Curves this long get no symbols. AppendRows uses the same limit to decide whether a
        // curve can be continued, so the two must stay in step.
        if (line.Count() >= kNoSymbolsRows) continue;
        cursor.SelectLine(i);
        for (std::int32_t r = 1; r <= line.Count(); ++r) {
            cursor.SelectRow(r);
            if (PointHasValue(cursor)) DrawSymbol(style, PixelX(cursor), PixelY(cursor));
        }
    }
}

// Draws one symbol centred on or pointing to (x, y), in the data pen already set. SymbolSizeX and
// SymbolSizeY must be set before shapes 1 to 9; they are half extents.
void win2d::DrawSymbol(std::int32_t style, std::int32_t x, std::int32_t y) {
    // Far beyond any window (a point far outside a fixed range): not drawn, and its corners
    // cannot leave the pixel range.
    constexpr std::int32_t kFarPixel = std::int32_t{1} << 30;
    if (x > kFarPixel || x < -kFarPixel || y > kFarPixel || y < -kFarPixel) return;
    TZDdevice& dev = Device();
    std::int32_t shape = style;
    if (style <= 5) {
        dev.SelectBrush(4);
    } else {
        dev.SelectBrush(1);
        // Styles 6 to 10 are shapes 1 to 5 with the other brush, so 7 is the rectangle of style 2.
        // Shapes 6 to 10 are reached through styles 11 to 15.
        shape = style - 5;
    }
    const std::int32_t sx = SymbolSizeX;
    const std::int32_t sy = SymbolSizeY;
    // The list must hold at least one point, since the first is read without a check.
    const auto stroke = [&dev](std::initializer_list<DrawPoint> points) {
        auto p = points.begin();
        dev.MoveTo(p->x, p->y);
        for (++p; p != points.end(); ++p) dev.LineTo(p->x, p->y);
    };
    switch (shape) {
        case 1:
            dev.DrawEllipse(x - sx, y - sy, x + sx, y + sy);
            break;
        case 2:
            dev.DrawRectangle(x - sx, y - sy, x + sx, y + sy);
            break;
        case 3: {
            const DrawPoint p[] = {{x, y - sy}, {x + sx, y + sy}, {x - sx, y + sy}};
            dev.DrawPolygon(p);
            break;
        }
        case 4: {
            const DrawPoint p[] = {{x, y - sy}, {x + sx, y}, {x, y + sy}, {x - sx, y}};
            dev.DrawPolygon(p);
            break;
        }
        case 5:
            stroke({{x - sx, y}, {x + sx + 1, y}});
            stroke({{x, y + sy}, {x, y - sy}});
            break;
        case 6:
            // Shapes 6 to 9 are arrows with their tip on the point, coming from above, below, left
            // and right. They use sx in both directions: with sx = 3 the shaft is 15 pixels long
            // and the head 6.
            stroke({{x - sx, y - 2 * sx}, {x, y}, {x + sx, y - 2 * sx}});
            stroke({{x, y}, {x, y - 5 * sx}});
            break;
        case 7:
            stroke({{x - sx, y + 2 * sx}, {x, y}, {x + sx, y + 2 * sx}});
            stroke({{x, y}, {x, y + 5 * sx}});
            break;
        case 8:
            stroke({{x - 2 * sx, y - sx}, {x, y}, {x - 2 * sx, y + sx}});
            stroke({{x, y}, {x - 5 * sx, y}});
            break;
        case 9:
            stroke({{x + 2 * sx, y - sx}, {x, y}, {x + 2 * sx, y + sx}});
            stroke({{x, y}, {x + 5 * sx, y}});
            break;
        case 10:
            // Its size is fixed in pixels, so it can be drawn without setting the symbol sizes.
            // The tip is 15 pixels below (x, y).
            stroke({{x, y}, {x, y + 15}, {x + 6, y + 6}});
            stroke({{x, y + 15}, {x - 6, y + 6}});
            break;
        default:
            break;
    }
}

// Draws the labels of the container the cursor is attached to. The alignment is set per label, and
// a Tag other than 0 turns the text to follow a line of that slope.
void win2d::DrawDataLabels(Tzointtransform& cursor) {
    TZtContainer* container = cursor.Container();
    if (container == nullptr) return;
    TZDdevice& dev = Device();
    dev.SetTextAlignment(0, 0);
    Tdatalabellist& labels = container->LabelList();
    for (std::int32_t i = 1; i <= labels.Count(); ++i) {
        const Tdatalabel& label = *labels.Items(i);
        if (!label.Shown) continue;
        dev.SetTextAlignment(label.HAlign, label.VAlign);
        MoveToLabel(label);
        if (label.Tag == 0) {
            dev.DrawText(label.Text);
            continue;
        }
        dev.SetTextAngle(LabelAngle(label.Tag));
        dev.DrawText(label.Text);
        dev.SetTextStyle(1);
    }
}

void win2d::MoveToLabel(const Tdatalabel& label) { MoveToValue(label.X, label.Y); }

std::int32_t win2d::LabelAngle(std::int32_t tag) {
    // The text follows a line of slope tag (Y units per X unit) as it looks on screen.
    const long double dx = PixOfX(XAxis.Maximum) - PixOfX(XAxis.Minimum);
    const long double dy = PixOfY(YAxis.Maximum) - PixOfY(YAxis.Minimum);
    // r is the number of Y units per X unit that looks like 45 degrees. If 0 to 10 in X and 0 to
    // 100 in Y each cover 500 pixels, with Y upwards, r is 10 and a tag of 10 gives 450, in tenths
    // of a degree.
    long double r = -dx / dy * (YAxis.Maximum - YAxis.Minimum) / (XAxis.Maximum - XAxis.Minimum);
    // Also catches NaN, and keeps the division below away from zero.
    if (!(std::fabs(r) >= 1e-16L)) r = 1e-16L;
    const long double degrees = std::atan(tag / r) * 10 * 180 / std::numbers::pi_v<long double>;
    return static_cast<std::int32_t>(std::nearbyint(degrees));
}

// A curve that a new run or a load made shorter may no longer hold the picked row.
bool win2d::PickedPointExists(Tzointtransform& cursor) const {
    // The picked numbers refer to the graph's main container, so while a slave is being drawn the
    // answer is false. It must be asked before the picked line and row are selected.
    return cursor.Container() == Graph().DataContainer && PickedLine >= 1 &&
           PickedLine <= cursor.LineCount() && PickedRow >= 1 &&
           PickedRow <= cursor.Lines()->Items(PickedLine)->Count();
}

void win2d::DrawPickedPoint(Tzointtransform& cursor) {
    if (!PickedPointExists(cursor)) return;
    TZDdevice& dev = Device();
    SymbolSizeX = SizeInPixels(dev.PixelsPerInchX(), 1);
    SymbolSizeY = SizeInPixels(dev.PixelsPerInchY(), 1);
    dev.SetDataPen(1, 1, Outlook().symbolcolor);
    dev.SelectBrush(1);
    cursor.SelectLine(PickedLine);
    cursor.SelectRow(PickedRow);
    // Style 7 is the rectangle, here reaching about 1 mm to each side of the point.
    DrawSymbol(7, PixelX(cursor), PixelY(cursor));
}

// Writes the values of the cursor's current row beside its pixel, so curve and row must be
// selected first. The Z text stays empty when the Z axis has no unit.
void win2d::DrawPointReadout(Tzointtransform& cursor) {
    const Taxisoutlook& axes = Attributes().maxisoutlook;
    const auto text = [&cursor](std::int32_t axis, const std::string& unit) {
        // The qualified name calls the base class's GetCoordinate, even where the cursor's class
        // has one of its own.
        return platform::FormatFloat(kReadoutFormat, cursor.Tzoint::GetCoordinate(axis)) + " " +
               unit;
    };
    const std::string x = text(1, axes.Xaxis.UnitText2);
    const std::string y = text(2, axes.Yaxis.UnitText2);
    const std::string z = axes.Zaxis.UnitText2.empty() ? "" : text(3, axes.Zaxis.UnitText2);
    DrawReadoutLines(PixelX(cursor), PixelY(cursor), x, y, z);
}

void win2d::DrawPointLabels(Tzointtransform& cursor) {
    // Keeps the index within the table of row steps.
    if (PointLabels < 1 || PointLabels > 8) return;
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    dev.SetTextAlignment(2, 0);
    // Style 6 stands for a style per curve and is no pen style itself, so anything outside 0 to 5
    // becomes 1.
    dev.SetDataPen(o.linestyle >= 0 && o.linestyle <= 5 ? o.linestyle : 1, o.linesize, o.linecolor);
    dev.SelectBrush(1);
    dev.SetTextStyle(1);
    const std::int32_t every = kPointLabelEvery[PointLabels];
    for (std::int32_t i = 1; i <= cursor.LineCount(); ++i) {
        const TZtLine& line = *cursor.Lines()->Items(i);
        if (!ShownInLayers(line)) continue;
        cursor.SelectLine(i);
        // A step of 5 labels rows 1, 6, 11 and so on. Step 1 is tested separately, because r % 1
        // is 0 and would never equal 1.
        for (std::int32_t r = 1; r <= line.Count(); ++r)
            if (every == 1 || r % every == 1) {
                cursor.SelectRow(r);
                DrawPointReadout(cursor);
            }
    }
}

void win2d::DrawPickedLabel(Tzointtransform& cursor) {
    if (!PickedPointExists(cursor)) return;
    // The readout is left out for a hidden or excluded curve, a test DrawPickedPoint does not
    // make.
    if (!ShownInLayers(*cursor.Lines()->Items(PickedLine))) return;
    TZDdevice& dev = Device();
    dev.SetTextAlignment(2, 0);
    dev.SetTextStyle(1);
    cursor.SelectLine(PickedLine);
    cursor.SelectRow(PickedRow);
    DrawPointReadout(cursor);
}

// Points at the X position of the active curve's last row from the upper end of the Y range.
// Without a valid active curve of at least two rows nothing is drawn.
void win2d::DrawCursor() {
    TZtContainer* data = Graph().DataContainer;
    if (data == nullptr) return;
    const std::int32_t active = data->ActiveLine();
    if (active < 1 || active > data->LineCount()) return;
    const std::int32_t rows = data->LineList().Items(active)->Count();
    if (rows < 2) return;
    Tzointtransform& cursor = Graph().Cursor;
    cursor.AttachContainer(data);
    cursor.SelectLine(active);
    cursor.SelectRow(rows);
    const long double x = cursor.GetCoordinate(XColumn);
    const long double yFirst = YAxis.FirstValue;
    const long double yLast = YAxis.LastValue;
    // A negative quotient means that the range spans zero. With originaxis on and a range of -2 to
    // 8, y0 is 2 and the arrow starts at Y value 10; otherwise it starts at yLast.
    const long double y0 = Attributes().mlegends.originaxis && yFirst / yLast < 0 ? -yFirst : 0;
    Device().SetTextStyle(1);
    DrawSymbol(15, PixOfX(x), PixOfY(yLast + y0));
}

// Draws one bar from the cursor's point to the pixel of the axis's first Y value. SymbolSizeX is
// half the width and must be set by the caller, as DrawBars does. Styles other than 1 and 2 draw
// nothing.
void win2d::DrawBar(std::int32_t style, Tzointtransform& cursor) {
    DrawPoint p;
    PointToPixel(cursor, p);
    const std::int32_t base = PixOfY(YAxis.FirstValue);
    if (style == 1) {
        Device().DrawRectangle(p.x - SymbolSizeX, p.y, p.x + SymbolSizeX, base);
    } else if (style == 2) {
        Tcube2D body(Outlook().barcolor, 20, 15);
        body.SetBox(p.x - SymbolSizeX, p.y, p.x + SymbolSizeX, base);
        Device().DrawShape(body);
    }
}

// Sets the bar size once and then draws a bar for each row of every curve. With barcolorI the pen
// changes per curve, so it is set before the curve's first bar.
void win2d::DrawBars(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    SymbolSizeX = SizeInPixels(dev.PixelsPerInchX(), o.barsize * 0.5L);
    SymbolSizeY = SizeInPixels(dev.PixelsPerInchY(), o.barsize * 0.25L);
    dev.SetDataPen(1, 1, o.barcolor);
    dev.SelectBrush(1);
    for (std::int32_t i = 1; i <= cursor.LineCount(); ++i) {
        if (o.barcolorI) UseIndexedBarColour(dev, Attributes().mcoloretc, i);
        cursor.SelectLine(i);
        for (std::int32_t r = 1; r <= cursor.RowCount(); ++r) {
            cursor.SelectRow(r);
            DrawBar(o.barstyle, cursor);
        }
    }
}

// Adds only the segment between the two newest points of the active curve, without redrawing the
// rest. The row comes from the container's point counter, not from the curve's own count.
void win2d::DrawNewPoints(TZtContainer& container) {
    TZDdevice& dev = Device();
    dev.SelectPen(1);
    const std::int32_t active = container.ActiveLine();
    dev.SetPenColorIndex(1, Attributes().mdataoutlook.linecolorI ? active : 1);
    const std::int32_t row = container.PointCounter();
    // The first point has no predecessor to draw from, and without an active curve there is
    // nothing to extend.
    if (row <= 1 || active < 1 || active > container.LineCount()) return;
    const TZtLine& line = *container.LineList().Items(active);
    // The counter may be ahead of the rows this curve holds; reading such a row would go past its
    // end.
    if (row > line.Count()) return;
    // The values are read from the curve itself, so no line or row has to be selected on the
    // shared cursor.
    MoveToValue(line.Get(XColumn, row - 1), line.Get(YColumn, row - 1));
    LineToValue(line.Get(XColumn, row), line.Get(YColumn, row));
}
