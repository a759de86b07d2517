/*
 * Draws curves as a rotated 3-D plot on a flat device. Each point goes through two rows of three
 * coefficients plus a pixel origin, which fold the viewing angles, the fit factors, the percent
 * scale and the axis scales into one step. DrawGraph sets the order: axis ranges, then the
 * projection, then ticks, axes, box and titles, and the data last. Zooming, clipping and bars
 * reuse the projection computed last, so a change of range or angle shows only after Rescale3D.
 * Range and zoom scans share the graph's one cursor and follow slave containers until the chain
 * ends or returns to the graph's own container.
 */
#include "graph/z_man3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "graph/pixel_guard.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_shades.h"
#include "graph/z_strans_cursor.h"
#include "platform/micro_sign.h"

namespace {

// An autoscaled axis starts with its ends reversed, 1e10 as minimum and -1e10 as maximum, before
// the data ranges are gathered.
constexpr long double kEmptyRangeEnd = 1e10L;
// The projected box reaches this many percent either side of the device's centre.
constexpr long double kHalfSpanPercent = 40;
// The axis centres are projected to this percentage in both directions.
constexpr long double kCentrePercent = 50;
// Limits of the plot box as fractions of the draw rectangle's right and bottom: with right at
// 1000, the box lies between x = 100 and x = 900.
constexpr long double kPlotBoxLow = 0.1L;
constexpr long double kPlotBoxHigh = 0.9L;
// In pixels: a zoom rectangle 3 wide is ignored, one 4 wide is used.
constexpr std::int32_t kMinZoomWidth = 4;
// Length given to the direction vectors that span a bar's footprint.
constexpr long double kBarFootprint = 100;

// A fit factor: 40 over the projected half-extent, 1 where that has no finite value.
long double FitFactor(long double denominator) {
    // Dividing before the test is harmless in floating point: a zero denominator gives an infinity
    // or NaN, which the next line turns into 1. A half-extent of 50 gives 40 / 50 = 0.8.
    const long double factor = kHalfSpanPercent / denominator;
    return denominator != 0 && std::isfinite(factor) ? factor : 1;
}

// Tick numbers count from 1, as in the loops up to TickCount.
long double Tick(const axis& ax, int i) { return ax.Ticks[static_cast<std::size_t>(i)]; }

// A direction in pixels scaled to kBarFootprint; `fallback` when it has no length.
DrawPoint Direction(long double dx, long double dy, DrawPoint fallback) {
    // For dx = 3 and dy = 4 the length is 5 and the result (60, 80).
    const long double length = std::hypot(dx, dy);
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(length > 0) || !std::isfinite(length)) return fallback;
    return {static_cast<std::int32_t>(std::lround(dx / length * kBarFootprint)),
            static_cast<std::int32_t>(std::lround(dy / length * kBarFootprint))};
}

}  // namespace

// Sets axis positions from the legend sizes and computes a first fit, so that both fit factors
// hold values before the first Rescale3D.
win3d::win3d(PlotGraph& graph) : win2d(graph) {
    // The summaries of long curves map rows with the 2-D scales; here every row is projected.
    SummarizeLongCurves = false;
    Polyline.SetCapacity(kPolylineCapacity3D);
    const Tlegend& legend = graph.Attributes.mlegends;
    XAxis.StartPosition = 0;
    // A legend size is a half-length: the axis spans twice that, which is why ComputeFitScale can
    // use the plain size as the half-extent.
    XAxis.EndPosition = 2 * legend.XaxisSize;
    YAxis.StartPosition = 0;
    YAxis.EndPosition = 2 * legend.YaxisSize;
    ZAxis.EndPosition = 2 * legend.ZaxisSize;
    XAxis.Reset();
    YAxis.Reset();
    ZAxis.Reset();
    FitOn = true;
    ComputeFitScale();
}

win3d::~win3d() = default;

// Tests against fixed fractions of the device, not against the projected axes. The comparisons are
// strict, so a pixel exactly on a limit counts as outside.
bool win3d::IsOutsidePlotBox(std::int32_t x, std::int32_t y) {
    PixelRect r;
    Device().GetDrawRect(r);
    const bool insideX = kPlotBoxLow * r.right < x && x < kPlotBoxHigh * r.right;
    const bool insideY = kPlotBoxLow * r.bottom < y && y < kPlotBoxHigh * r.bottom;
    return !(insideX && insideY);
}

bool win3d::IsInDataRect(const DrawPoint& pixel) { return !IsOutsidePlotBox(pixel.x, pixel.y); }

// A pixel does not determine three coordinates, so the rectangle is not projected back. Instead
// the new limits are the extent of the data rows whose pixels fall inside it. They are only stored
// in the settings here and take effect when DrawGraph next reads them.
void win3d::ZoomToRect(const DrawPoint& p1, const DrawPoint& p2) {
    // The drag may run in any direction; sorting the two corners puts left before right and top
    // before bottom.
    const PixelRect rect{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
                         std::max(p1.y, p2.y)};
    if (rect.right - rect.left < kMinZoomWidth) return;
    TZtContainer* data = Graph().DataContainer;
    if (data == nullptr) return;
    std::array<long double, 3> lo{};
    std::array<long double, 3> hi{};
    // Without a single finite row in the rectangle the settings stay untouched.
    if (!WidenOverRect(*data, rect, lo, hi, false)) return;
    Taxisoutlook& axes = Attributes().maxisoutlook;
    Taxisparameters* settings[] = {&axes.Xaxis, &axes.Yaxis, &axes.Zaxis};
    for (std::size_t k = 0; k < 3; ++k) {
        // DrawGraph reads min and max only for an axis whose autoscale is off.
        settings[k]->autoscale = false;
        settings[k]->min = lo[k];
        settings[k]->max = hi[k];
    }
}

// Widens lo and hi by every finite row whose pixel lies in the rectangle, then goes on with the
// slave container. `found` says whether lo and hi already hold a row, and it is passed down the
// chain so that a slave widens the limits instead of restarting them. The shared cursor is left on
// the last container visited.
bool win3d::WidenOverRect(TZtContainer& container, const PixelRect& rect,
                          std::array<long double, 3>& lo, std::array<long double, 3>& hi,
                          bool found) {
    Tzointtransform& cursor = Graph().Cursor;
    cursor.AttachContainer(&container);
    const std::int32_t columns[] = {XColumn, YColumn, ZColumn};
    for (std::int32_t i = 1; i <= container.LineCount(); ++i) {
        cursor.SelectLine(i);
        const std::int32_t rows = cursor.RowCount();
        for (std::int32_t r = 1; r <= rows; ++r) {
            cursor.SelectRow(r);
            const std::int32_t x = PixelX(cursor);
            const std::int32_t y = PixelY(cursor);
            // Left and top belong to the rectangle, right and bottom do not.
            if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) continue;
            std::array<long double, 3> v{};
            for (std::size_t k = 0; k < 3; ++k) v[k] = cursor.GetCoordinate(columns[k]);
            // One non-finite coordinate drops the whole row; otherwise it could spoil the limits
            // of its axis.
            if (!std::all_of(v.begin(), v.end(), [](long double c) { return std::isfinite(c); }))
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                // The first row sets both ends: (1, 2, 3) gives lo = hi = (1, 2, 3). A second row
                // (0, 5, 3) then gives lo = (0, 2, 3) and hi = (1, 5, 3).
                lo[k] = found ? std::min(lo[k], v[k]) : v[k];
                hi[k] = found ? std::max(hi[k], v[k]) : v[k];
            }
            found = true;
        }
    }
    TZtContainer* slave = container.SlaveContainer();
    // The comparison with the graph's own container ends a chain that leads back to its start.
    if (slave != nullptr && slave != Graph().DataContainer)
        return WidenOverRect(*slave, rect, lo, hi, found);
    return found;
}

// Redraws everything in a fixed order: ranges feed the projection, the projection and the ticks
// feed the axes, and the data come last so that they lie on top.
void win3d::DrawGraph() {
    TZtAattributes& a = Attributes();
    const Taxisoutlook& settings = a.maxisoutlook;
    TZtContainer* data = Graph().DataContainer;
    const std::pair<axis*, const Taxisparameters*> axes[] = {
        {&XAxis, &settings.Xaxis}, {&YAxis, &settings.Yaxis}, {&ZAxis, &settings.Zaxis}};
    if (HasData(data)) {
        for (const auto& [ax, s] : axes)
            if (s->autoscale)
                ax->SetRange(kEmptyRangeEnd, -kEmptyRangeEnd);
            else
                ax->SetRange(s->min, s->max);
        // Must follow the loop above, which prepares the ranges of the autoscaled axes; axes with
        // fixed limits keep those.
        RangeOverChain(data);
        XYEqualScale();
    } else {
        for (const auto& [ax, s] : axes) ax->SetDefaultRange();
    }
    // Needs the final ranges, and must run before anything is projected.
    Rescale3D();
    for (const auto& [ax, s] : axes) {
        ax->MicroSignAsU = platform::MicroSign::Program().AsU();
        ax->Unit = s->UnitText;
        // DrawAxes reads the tick values and labels, so they are computed first.
        ax->ComputeTicks();
    }
    DrawAxes();
    if (a.mlegends.Boxed3D) DrawBox();
    DrawTitles();
    if (!settings.Xaxis.autoscale || !settings.Yaxis.autoscale || !settings.Zaxis.autoscale) {
        // The data keep the projection just computed; only the axes forget their ranges.
        ClipToDataRect();
        // Resetting an axis leaves Row1, Row2 and the data origin alone, so the rows drawn below
        // still land where the axes were drawn.
        for (const auto& [ax, s] : axes)
            if (s->autoscale) ax->Reset();
    }
    if (data != nullptr && data->LineCount() > 0) DrawContainerData(*data);
}

// Recomputes all that depends on ranges, sizes or angles. The order matters: ComputeProjection
// comes last because it multiplies the fit factors by the percent and axis scales.
void win3d::Rescale3D() {
    const Tlegend& legend = Attributes().mlegends;
    const std::pair<axis*, long double> sizes[] = {
        {&XAxis, legend.XaxisSize}, {&YAxis, legend.YaxisSize}, {&ZAxis, legend.ZaxisSize}};
    for (const auto& [ax, size] : sizes) {
        ax->StartPosition = 0;
        ax->EndPosition = 2 * size;
        ax->Recalc();
    }
    Layout();
    // With FitOn off the previous fit factors stay, so turning the plot does not change its
    // magnification.
    if (FitOn) ComputeFitScale();
    ComputeProjection();
}

// Finds how far the turned box reaches from its centre by adding the absolute projections of its
// three half-sizes. With all sizes 50 and both angles 0 each sum is 50 and each factor 0.8, so the
// box reaches 40 percent either side. Turning HAngle to pi/4 raises the horizontal sum to about
// 70.7 and lowers that factor to about 0.57. Angles are in radians.
void win3d::ComputeFitScale() {
    const Tlegend& legend = Attributes().mlegends;
    const long double h = legend.HAngle;
    const long double v = legend.VAngle;
    const long double sx = legend.XaxisSize, sy = legend.YaxisSize, sz = legend.ZaxisSize;
    FitScaleH = FitFactor(std::fabs(sx * std::cos(h)) + std::fabs(sz * std::sin(h)));
    FitScaleV = FitFactor(std::fabs(sx * std::sin(h) * std::sin(v)) + std::fabs(sy * std::cos(v)) +
                          std::fabs(sz * std::sin(v) * std::cos(h)));
}

// Builds the coefficients that ProjectX and ProjectY apply to raw data coordinates.
void win3d::ComputeProjection() {
    const Tlegend& legend = Attributes().mlegends;
    const long double h = legend.HAngle;
    const long double v = legend.VAngle;
    const long double across = FitScaleH * PercentScaleX;
    const long double down = FitScaleV * PercentScaleY;
    // The middle coefficient is 0 because Y is the upright axis: a change of height never moves a
    // point sideways.
    Row1 = {std::cos(h) * across * XAxis.Scale, 0, -std::sin(h) * across * ZAxis.Scale};
    Row2 = {-std::sin(h) * std::sin(v) * down * XAxis.Scale, std::cos(v) * down * YAxis.Scale,
            -std::sin(v) * std::cos(h) * down * ZAxis.Scale};
    const long double cx = XAxis.Centre, cy = YAxis.Centre, cz = ZAxis.Centre;
    // Chosen so that the axis centres project to the middle of the plot. If the middle is pixel
    // 400 and the centres contribute 150, the origin is 250, and projecting them gives 150 + 250 =
    // 400. The rows must already be set.
    DataOriginX = GuardedPixel(kCentrePercent * PercentScaleX + PercentOriginX -
                               (cx * Row1[0] + cy * Row1[1] + cz * Row1[2]));
    DataOriginY = GuardedPixel(kCentrePercent * PercentScaleY + PercentOriginY -
                               (cx * Row2[0] + cy * Row2[1] + cz * Row2[2]));
}

std::int32_t win3d::ProjectX(long double x, long double y, long double z) const {
    return GuardedPixel(Row1[0] * x + Row1[1] * y + Row1[2] * z + DataOriginX);
}

std::int32_t win3d::ProjectY(long double x, long double y, long double z) const {
    return GuardedPixel(Row2[0] * x + Row2[1] * y + Row2[2] * z + DataOriginY);
}

void win3d::ProjectToPoint(DrawPoint& pixel, long double x, long double y, long double z) const {
    pixel = {ProjectX(x, y, z), ProjectY(x, y, z)};
}

void win3d::MoveTo3D(long double x, long double y, long double z) {
    Device().MoveTo(ProjectX(x, y, z), ProjectY(x, y, z));
}

void win3d::LineTo3D(long double x, long double y, long double z) {
    Device().LineTo(ProjectX(x, y, z), ProjectY(x, y, z));
}

// Projects the cursor's current row; the caller selects line and row first.
std::int32_t win3d::PixelX(Tzointtransform& cursor) {
    return ProjectX(cursor.GetCoordinate(XColumn), cursor.GetCoordinate(YColumn),
                    cursor.GetCoordinate(ZColumn));
}

std::int32_t win3d::PixelY(Tzointtransform& cursor) {
    return ProjectY(cursor.GetCoordinate(XColumn), cursor.GetCoordinate(YColumn),
                    cursor.GetCoordinate(ZColumn));
}

// The foot of the current row: the same X and Z, with Y replaced by the first value of the Y axis.
std::int32_t win3d::FloorPixelX(Tzointtransform& cursor) {
    return ProjectX(cursor.GetCoordinate(XColumn), YAxis.FirstValue, cursor.GetCoordinate(ZColumn));
}

std::int32_t win3d::FloorPixelY(Tzointtransform& cursor) {
    return ProjectY(cursor.GetCoordinate(XColumn), YAxis.FirstValue, cursor.GetCoordinate(ZColumn));
}

// Gathers the data ranges of the autoscaled axes over a container and its slaves. The shared
// cursor is attached to each in turn and stays on the last one.
void win3d::RangeOverChain(TZtContainer* container) {
    Tzointtransform& cursor = Graph().Cursor;
    const Taxisoutlook& settings = Attributes().maxisoutlook;
    cursor.AttachContainer(container);
    // Set here, before DrawGraph computes the ticks. Y compares with a different transform than X
    // and Z.
    XAxis.IntegerSteps = settings.Xaxis.transform == ttransform::_logfreq;
    YAxis.IntegerSteps = settings.Yaxis.transform == ttransform::_logZ;
    ZAxis.IntegerSteps = settings.Zaxis.transform == ttransform::_logfreq;
    if (settings.Xaxis.autoscale) cursor.GetRange(XColumn, XAxis.Minimum, XAxis.Maximum);
    if (settings.Yaxis.autoscale) cursor.GetRange(YColumn, YAxis.Minimum, YAxis.Maximum);
    if (settings.Zaxis.autoscale) cursor.GetRange(ZColumn, ZAxis.Minimum, ZAxis.Maximum);
    TZtContainer* slave = container->SlaveContainer();
    if (slave != nullptr && slave != Graph().DataContainer) RangeOverChain(slave);
}

// Returns true when none of the three GetRange calls reports a change, that is, when the current
// ranges already fit this container. Slaves are not visited.
bool win3d::FitRangeToData(TZtContainer& container) {
    bool widened = container.GetRange(XColumn, XAxis.Minimum, XAxis.Maximum);
    // GetRange stands left of || so that it runs for each axis; the other way round, a change in X
    // would leave Y and Z unmeasured.
    widened = container.GetRange(YColumn, YAxis.Minimum, YAxis.Maximum) || widened;
    widened = container.GetRange(ZColumn, ZAxis.Minimum, ZAxis.Maximum) || widened;
    return !widened;
}

// Clips to the outline of the projected axis box. Neighbouring corners differ in one coordinate,
// so the polygon follows box edges all the way round; (xF, yF, zL) and (xL, yL, zF) are not on it.
void win3d::ClipToDataRect() {
    const long double xF = XAxis.FirstValue, xL = XAxis.LastValue;
    const long double yF = YAxis.FirstValue, yL = YAxis.LastValue;
    const long double zF = ZAxis.FirstValue, zL = ZAxis.LastValue;
    const long double corners[6][3] = {{xF, yF, zF}, {xL, yF, zF}, {xL, yF, zL},
                                       {xL, yL, zL}, {xF, yL, zL}, {xF, yL, zF}};
    std::int32_t polygon[12];
    for (int k = 0; k < 6; ++k) {
        polygon[2 * k] = ProjectX(corners[k][0], corners[k][1], corners[k][2]);
        polygon[2 * k + 1] = ProjectY(corners[k][0], corners[k][1], corners[k][2]);
    }
    Device().SetClipPolygon(polygon);
}

// Paints from back to front: background, colour bands, grid, axis lines, ticks. A later step
// covers an earlier one.
void win3d::DrawAxes() {
    TZDdevice& dev = Device();
    const TZtAattributes& a = Attributes();
    const long double xF = XAxis.FirstValue, xL = XAxis.LastValue;
    const long double yF = YAxis.FirstValue, yL = YAxis.LastValue;
    const long double zF = ZAxis.FirstValue, zL = ZAxis.LastValue;
    struct Corner {
        long double x, y, z;
    };
    const auto quad = [&](Corner c1, Corner c2, Corner c3, Corner c4) {
        std::array<DrawPoint, 4> q;
        ProjectToPoint(q[0], c1.x, c1.y, c1.z);
        ProjectToPoint(q[1], c2.x, c2.y, c2.z);
        ProjectToPoint(q[2], c3.x, c3.y, c3.z);
        ProjectToPoint(q[3], c4.x, c4.y, c4.z);
        dev.DrawQuad(q);
    };
    // Joins the corners through the device's current position; the list must hold at least one
    // corner.
    const auto path = [&](std::initializer_list<Corner> corners) {
        auto c = corners.begin();
        MoveTo3D(c->x, c->y, c->z);
        for (++c; c != corners.end(); ++c) LineTo3D(c->x, c->y, c->z);
    };

    if (a.mcoloretc.Databgfill) {
        dev.SelectBrush(4);
        dev.SelectPen(4);
        // The floor at the first Y value; the two walls, at the first X and the last Z, are filled
        // only together with the grid.
        quad({xF, yF, zF}, {xL, yF, zF}, {xL, yF, zL}, {xF, yF, zL});
        if (a.mlegends.AxisGrid) {
            quad({xF, yF, zF}, {xF, yL, zF}, {xF, yL, zL}, {xF, yF, zL});
            quad({xF, yF, zL}, {xF, yL, zL}, {xL, yL, zL}, {xL, yF, zL});
        }
    }
    if (a.mlegends.AxisGrid) {
        dev.SelectPen(4);
        // Comes before the grid lines, which the bands would otherwise cover, and leaves pen 4
        // selected for them.
        DrawColourBands();
        for (int i = 1; i <= XAxis.TickCount; ++i) {
            const long double t = Tick(XAxis, i);
            // Each X line crosses the floor and then climbs the wall at the last Z value.
            path({{t, yF, zF}, {t, yF, zL}, {t, yL, zL}});
        }
        for (int i = 1; i <= YAxis.TickCount; ++i) {
            const long double t = Tick(YAxis, i);
            path({{xF, t, zF}, {xF, t, zL}, {xL, t, zL}});
        }
        const auto zLine = [&](long double t) { path({{xL, yF, t}, {xF, yF, t}, {xF, yL, t}}); };
        for (int i = 1; i <= ZAxis.TickCount; ++i) zLine(Tick(ZAxis, i));
        if (ZAxis.IntegerSteps && ZAxis.TickCount > 0) {
            // Decade lines of a logarithmic Z axis: log10(2..9) above every tick and below the
            // first.
            for (int i = 1; i <= ZAxis.TickCount; ++i)
                for (int m = 2; m <= 9; ++m) {
                    // Ticks here are exponents: above a tick at 2 (the value 100) the lines run
                    // from 2.301 for 200 to 2.954 for 900.
                    const long double v = Tick(ZAxis, i) + std::log10(static_cast<long double>(m));
                    if (v < zL) zLine(v);
                }
            for (int m = 9; m >= 2; --m) {
                // Taking 1 off steps down a decade: for a first tick at 1 the lines run from 0.954
                // for 9 down to 0.301 for 2, as far as they lie above zF.
                const long double v = Tick(ZAxis, 1) - 1 + std::log10(static_cast<long double>(m));
                if (v > zF) zLine(v);
            }
        }
    }
    dev.SelectPen(2);
    path({{xF, yF, zF}, {xL, yF, zF}});
    path({{xF, yF, zF}, {xF, yL, zF}});
    path({{xL, yF, zF}, {xL, yF, zL}});
    if (a.mlegends.originaxis) {
        // Three lines through the data point (0, 0, 0), one along each axis.
        path({{0, 0, zF}, {0, 0, zL}});
        path({{0, yF, 0}, {0, yL, 0}});
        path({{xF, 0, 0}, {xL, 0, 0}});
    }
    DrawXTicks3D();
    DrawYTicks3D();
    DrawZTicks3D();
}

// Fills the floor and the wall at the first X with strips along Z, coloured by their Z value. Each
// tick starts a band of ten strips, each a tenth of a tick step wide, and band 0 starts at the
// axis minimum. Where bands overlap, the later one covers the earlier.
void win3d::DrawColourBands() {
    // The band width comes from the first tick step; without two ticks there are no bands.
    if (ZAxis.TickCount < 2) return;
    TZDdevice& dev = Device();
    Tcoloretc& colors = Attributes().mcoloretc;
    const Tdataoutlook& outlook = Attributes().mdataoutlook;
    // The brush takes its colour from the shared data colour, so that is saved here and put back
    // at the end.
    const std::uint32_t dataColor = colors.Datacolor();
    dev.SetDataPen(0, 0, dataColor);
    dev.SelectPen(1);
    const long double xF = XAxis.FirstValue, xL = XAxis.LastValue;
    const long double yF = YAxis.FirstValue, yL = YAxis.LastValue;
    const long double zMin = ZAxis.Minimum, zMax = ZAxis.Maximum;
    const long double d = (Tick(ZAxis, 2) - Tick(ZAxis, 1)) / 10;
    const auto strip = [&](long double x1, long double y1, long double x2, long double y2,
                           long double v) {
        std::array<DrawPoint, 4> q;
        ProjectToPoint(q[0], x1, y1, v);
        ProjectToPoint(q[1], x2, y2, v);
        ProjectToPoint(q[2], x2, y2, v + d);
        ProjectToPoint(q[3], x1, y1, v + d);
        dev.DrawQuad(q);
    };
    for (int k = 0; k <= ZAxis.TickCount; ++k) {
        const long double a = k == 0 ? zMin : Tick(ZAxis, k);
        // Maps the Z range to colour steps 0 to 255: for a range of 0 to 10 a band starting at 5
        // gets trunc(127.5) = 127.
        const long double index = std::trunc((a - zMin) * 255 / (zMax - zMin));
        // An empty Z range makes the index non-finite, and converting that to an integer would be
        // undefined; step 0 is used instead.
        const std::uint8_t step =
            std::isfinite(index) ? static_cast<std::uint8_t>(std::clamp(index, 0.0L, 255.0L)) : 0;
        colors.SetDatacolor(outlook.ContourColor(step));
        for (int j = 0; j <= 9; ++j) {
            long double v = a + j * d;
            // Keeps the strip inside the axis: with zMax = 10 and d = 0.2 a strip starting at 9.9
            // moves back to 9.8.
            if (v + d > zMax) v = zMax - d;
            if (v < zMin) v = zMin;
            dev.SelectBrush(1);
            strip(xL, yF, xF, yF, v);
            strip(xF, yF, xF, yL, v);
        }
    }
    // The brush is selected again after the colour is restored, so that it does not keep the last
    // band's colour.
    colors.SetDatacolor(dataColor);
    dev.SelectBrush(1);
    dev.SelectPen(4);
}

// Length of a minor floor tick in Z units. It grows with the horizontal angle, from 1.5 times
// TwoUnitSpan at 0 to 2.5 times at pi/2.
long double win3d::FloorTickUnit() const {
    return (2 * Attributes().mlegends.HAngle / std::numbers::pi_v<long double> + 1.5L) *
           ZAxis.TwoUnitSpan;
}

// Draws the ticks of X (coordinate 0) or Y (coordinate 1) along the edge at the first Z value,
// pointing towards lower Z. The other coordinate stays at its axis' first value.
void win3d::DrawFloorTicks(const axis& ax, std::size_t coordinate) {
    TZDdevice& dev = Device();
    const long double u = FloorTickUnit();
    std::array<long double, 3> at = {XAxis.FirstValue, YAxis.FirstValue, ZAxis.FirstValue};
    const long double zF = at[2];
    const auto mark = [&](long double v, long double length) {
        at[coordinate] = v;
        MoveTo3D(at[0], at[1], zF);
        LineTo3D(at[0], at[1], zF - length);
    };
    EachMinorTick(ax, [&](long double v) { mark(v, u); });
    for (int i = 1; i <= ax.TickCount; ++i) {
        // Main ticks are twice as long as minor ones. The label is drawn right after the line, so
        // it starts from the tick's outer end.
        mark(Tick(ax, i), 2 * u);
        dev.DrawText(ax.TickLabels[static_cast<std::size_t>(i)]);
    }
}

void win3d::DrawXTicks3D() {
    Device().SetTextStyle(7);
    DrawFloorTicks(XAxis, 0);
    if (XAxis.ExponentForm) {
        MoveTo3D(XAxis.LastValue - XAxis.TwoUnitSpan, YAxis.FirstValue - 3.5L * YAxis.TwoUnitSpan,
                 ZAxis.FirstValue);
        Device().DrawText(XAxis.LabelSuffix);
    }
}

void win3d::DrawYTicks3D() {
    Device().SelectPen(2);
    Device().SetTextStyle(8);
    DrawFloorTicks(YAxis, 1);
    if (YAxis.ExponentForm) {
        MoveTo3D(XAxis.FirstValue, YAxis.LastValue + YAxis.TwoUnitSpan, ZAxis.FirstValue);
        Device().DrawText(YAxis.LabelSuffix);
    }
}

// Z ticks stand on the floor edge at the last X value and point outwards along X, so they need
// their own loop instead of DrawFloorTicks.
void win3d::DrawZTicks3D() {
    TZDdevice& dev = Device();
    const long double xL = XAxis.LastValue, yF = YAxis.FirstValue;
    const long double sx = XAxis.TwoUnitSpan;
    dev.SelectPen(2);
    dev.SetTextStyle(9);
    if (!ZAxis.IntegerSteps)
        EachMinorTick(ZAxis, [&](long double v) {
            MoveTo3D(xL, yF, v);
            LineTo3D(xL + sx, yF, v);
        });
    const std::int32_t mode = Attributes().maxisoutlook.Zaxis.tickstrnr;
    std::string label;
    for (int i = 1; i <= ZAxis.TickCount; ++i) {
        const long double t = Tick(ZAxis, i);
        MoveTo3D(xL, yF, t);
        LineTo3D(xL + 2 * sx, yF, t);
        // Mode 0 uses the labels computed with the ticks; any other mode formats the tick value
        // anew.
        if (mode == 0)
            label = ZAxis.TickLabels[static_cast<std::size_t>(i)];
        else
            TickLabel(mode, label, t);
        dev.DrawText(label);
    }
    if (ZAxis.ExponentForm) {
        MoveTo3D(xL, yF, ZAxis.LastValue + ZAxis.TwoUnitSpan);
        dev.DrawText("   " + ZAxis.LabelSuffix);
    }
}

// Outlines the axis ranges from Minimum to Maximum: four parallel edges for each of the three
// directions, twelve in all.
void win3d::DrawBox() {
    Device().SelectPen(3);
    const long double xs[] = {XAxis.Minimum, XAxis.Maximum};
    const long double ys[] = {YAxis.Minimum, YAxis.Maximum};
    const long double zs[] = {ZAxis.Minimum, ZAxis.Maximum};
    // Four edges along X, then along Y, then along Z: no edge ends where the one before it
    // ended, which the device would take for a repeated point and skip.
    for (std::size_t i : {0u, 1u})
        for (std::size_t j : {0u, 1u}) {
            MoveTo3D(xs[0], ys[i], zs[j]);
            LineTo3D(xs[1], ys[i], zs[j]);
        }
    for (std::size_t i : {0u, 1u})
        for (std::size_t j : {0u, 1u}) {
            MoveTo3D(xs[i], ys[0], zs[j]);
            LineTo3D(xs[i], ys[1], zs[j]);
        }
    for (std::size_t i : {0u, 1u})
        for (std::size_t j : {0u, 1u}) {
            MoveTo3D(xs[i], ys[j], zs[0]);
            LineTo3D(xs[i], ys[j], zs[1]);
        }
}

// Titles sit at fixed percentages of the plot area, so turning the data does not move them.
void win3d::DrawTitles() {
    TZDdevice& dev = Device();
    const Tlegend& legend = Attributes().mlegends;
    std::string text;
    MoveToPercent(91, 50);
    dev.SetTextStyle(4);
    legend.GetAxisLabel(2, text);
    dev.DrawText(text);
    MoveToPercent(5, 2);
    dev.SetTextStyle(3);
    legend.GetAxisLabel(1, text);
    dev.DrawText(text);
    MoveToPercent(65, 2);
    dev.SetTextStyle(3);
    // When the cursor takes Z from the line, the configured Z label is replaced by "index".
    if (Graph().Cursor.ZFromLine)
        text = "index";
    else
        legend.GetAxisLabel(3, text);
    dev.DrawText(text);
    MoveToPercent(30, 92);
    dev.SetTextStyle(5);
    dev.DrawText(legend.TitleLabel);
}

void win3d::MoveToLabel(const Tdatalabel& label) { MoveTo3D(label.X, label.Y, label.Z); }

// Draws a block for style 1 or a cylinder for style 2 at the cursor's current row; other styles
// draw nothing.
void win3d::DrawBar(std::int32_t style, Tzointtransform& cursor) {
    if (style != 1 && style != 2) return;
    // The footprint follows the projected X and Z directions, so the block stands on the floor.
    const DrawPoint ex = Direction(Row1[0], Row2[0], {static_cast<std::int32_t>(kBarFootprint), 0});
    // Seen edge-on, an axis has no projected length; X then falls back to pointing right and Z to
    // pointing down, so the footprint still has two directions.
    const DrawPoint ez = Direction(Row1[2], Row2[2], {0, static_cast<std::int32_t>(kBarFootprint)});
    std::unique_ptr<Tcube3D> body;
    if (style == 1)
        body = std::make_unique<Tcube3D>(Outlook().barcolor, SymbolSizeX, SymbolSizeY);
    else
        body = std::make_unique<Tcylinder3D>(Outlook().barcolor, SymbolSizeX, SymbolSizeY);
    // The four corners go once round the footprint, each sharing an edge direction with the next.
    body->SetOffsets({-ex.x - ez.x, -ex.y - ez.y}, {ex.x - ez.x, ex.y - ez.y},
                     {ex.x + ez.x, ex.y + ez.y}, {-ex.x + ez.x, -ex.y + ez.y});
    // The body runs from the row's own pixel to its foot on the floor.
    body->SetBox(PixelX(cursor), PixelY(cursor), FloorPixelX(cursor), FloorPixelY(cursor));
    Device().DrawShape(*body);
}

// Adds only the segment from the previous row to the newest one, with the projection already in
// place; ranges are not measured again, so an autoscaled axis does not follow the new point here.
void win3d::DrawNewPoints(TZtContainer& container) {
    TZDdevice& dev = Device();
    dev.SelectPen(1);
    const std::int32_t active = container.ActiveLine();
    dev.SetPenColorIndex(1, Attributes().mdataoutlook.linecolorI ? active : 1);
    const std::int32_t row = container.PointCounter();
    // The first row has no predecessor to draw from, and the line number is checked here before it
    // is used to fetch the line.
    if (row <= 1 || active < 1 || active > container.LineCount()) return;
    const TZtLine& line = *container.LineList().Items(active);
    // The counter belongs to the container, so it is checked against the length of this particular
    // line before rows are read.
    if (row > line.Count()) return;
    MoveTo3D(line.Get(XColumn, row - 1), line.Get(YColumn, row - 1), line.Get(ZColumn, row - 1));
    LineTo3D(line.Get(XColumn, row), line.Get(YColumn, row), line.Get(ZColumn, row));
}

std::unique_ptr<win2d> MakeWin3d(PlotGraph& graph) { return std::make_unique<win3d>(graph); }
