/*
 * Draws one container chain as a two-dimensional plot. Draw guards a whole paint: PrepareAxes
 * turns settings and curve extremes into axis ranges, ticks and a plot box, and after it come
 * titles, axes and curves. Positions are given either in axis values or in percent of the window,
 * and Layout keeps a scale and an origin for each, so Layout has to run again whenever a range or
 * the box changes. The graph's point cursor is shared by the steps and is attached anew to each
 * container that is ranged.
 */
#include "graph/win2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graph/curve_summary.h"
#include "graph/pixel_guard.h"
#include "graph/win2d_append.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/message_sink.h"
#include "platform/micro_sign.h"

namespace {

// An autoscaled axis starts with the reversed range 1e10 to -1e10, so that the extremes of the
// curves replace both ends.
constexpr long double kEmptyRangeEnd = 1e10L;
// Added to the size of the percent scale, which therefore never becomes zero, even for a drawing
// rectangle without width or height.
constexpr long double kPercentScaleNudge = 0.001L;
// Ticks must lie a whole decade apart before decade lines are drawn; the value just under 1 leaves
// room for rounding.
constexpr long double kLogGridStep = 0.99999L;

// The plot box from 15 % to 90 % of the window each way, the graph's title from 92 % of its
// height; a small window moves them in, by as far as a box of 10 % is left.
constexpr long double kPlotBoxStart = 15;
constexpr long double kPlotBoxEnd = 90;
constexpr long double kTitleBottom = 92;
constexpr long double kXTitleLeft = 50;
constexpr long double kSuffixTop = 98;  // the label suffixes hang from here
// The box may start no further in than this, so very large texts overlap the box instead of
// squeezing it away.
constexpr long double kMostPlotBoxStart = 45;
// Text styles of the device (TZDdevice::SetTextStyle).
constexpr std::int32_t kTickLabelStyle = 1;
constexpr std::int32_t kYTickLabelStyle = 2;
constexpr std::int32_t kXTitleStyle = 3;
constexpr std::int32_t kYTitleStyle = 4;
constexpr std::int32_t kTitleStyle = 5;
// Y ticks stand out of the box by a fiftieth of its width (75 % of the window's).
constexpr long double kTickLengthPercent = 1.5L;

struct Columns {
    std::int32_t x, y, z;
};
// Indexed by projection 0 to 5, holding all six orders of the three 1-based columns. Projection 1,
// for example, draws column 1 across and column 3 upwards and leaves column 2 as the Z column.
constexpr Columns kProjections[] = {{1, 2, 3}, {1, 3, 2}, {3, 1, 2},
                                    {3, 2, 1}, {2, 1, 3}, {2, 3, 1}};

}  // namespace

win2d::win2d(PlotGraph& graph)
    : graph_(graph),
      summaries_(std::make_unique<CurveSummaries>()),
      pickSummaries_{std::make_unique<CurveSummaries>(), std::make_unique<CurveSummaries>()} {
    SetProjection(graph.Attributes.mlegends.projection);
}

// Defined here because destroying the summaries needs the complete CurveSummaries type.
win2d::~win2d() = default;

TZDdevice& win2d::Device() const { return graph_.Device; }

TZtAattributes& win2d::Attributes() const { return graph_.Attributes; }

// An outlook set on the window itself takes precedence over the one in the graph's settings.
const Tdataoutlook& win2d::Outlook() const {
    return outlook_ != nullptr ? *outlook_ : graph_.Attributes.mdataoutlook;
}

// A projection outside 0 to 5 keeps the present columns and changes only the swap. That is why an
// old swap is undone first: with columns 2 and 1 already swapped, a call with -1 and true restores
// 1 and 2 and swaps them again. Without that step they would end up unswapped while swapped_ says
// otherwise.
void win2d::SetProjection(std::int32_t projection, bool swapped) {
    if (swapped_) std::swap(XColumn, YColumn);  // back to the projection's own columns
    if (projection >= 0 && projection <= 5) {
        const Columns& c = kProjections[projection];
        XColumn = c.x;
        YColumn = c.y;
        ZColumn = c.z;
    }
    swapped_ = swapped;
    if (swapped_) std::swap(XColumn, YColumn);
}

// XAxis is the axis drawn across the screen, whatever it shows. With the axes swapped it takes its
// settings from Yaxis, so code here must ask this method instead of reading the settings by name.
Taxisparameters& win2d::HorizontalSettings() const {
    Taxisoutlook& axes = Attributes().maxisoutlook;
    return swapped_ ? axes.Yaxis : axes.Xaxis;
}

Taxisparameters& win2d::VerticalSettings() const {
    Taxisoutlook& axes = Attributes().maxisoutlook;
    return swapped_ ? axes.Xaxis : axes.Yaxis;
}

// The kept picture is dropped before anything else and kept again only at the end of DrawGraph, so
// a paint that throws halfway leaves none behind. Without a container nothing is drawn, not even
// the axes.
void win2d::Draw() {
    ForgetPicture();
    if (graph_.DataContainer == nullptr) return;
    try {
        DrawGraph();
        // A paint that succeeds arms the message again, so a later, new failure is reported too.
        failureReported_ = false;
    } catch (const std::exception& e) {
        // A failed paint is repeated by every later paint; the user hears of it once.
        if (!failureReported_ && graph_.Messages != nullptr)
            graph_.Messages->ShowMessage(platform::MessageKind::Error,
                                         std::string("The graph cannot be drawn: ") + e.what());
        failureReported_ = true;
    }
}

// The order matters: PrepareAxes must come first because every later step converts through the
// scales it sets, and the curves come after the axes so that they lie over the grid.
void win2d::DrawGraph() {
    TZtAattributes& a = Attributes();
    const Taxisparameters& xs = HorizontalSettings();
    const Taxisparameters& ys = VerticalSettings();
    TZtContainer* data = graph_.DataContainer;
    summaries_->BeginPaint();
    PrepareAxes();
    DrawTitles();
    DrawAxes();
    // Curves can leave the box only where an axis has a fixed range. The clip is set after titles
    // and axes, since tick marks and labels stand outside the box and would be cut off.
    if (!xs.autoscale || !ys.autoscale || !a.maxisoutlook.Zaxis.autoscale) {
        ClipToDataRect();
        if (xs.autoscale) XAxis.Reset();
        if (ys.autoscale) YAxis.Reset();
    }
    if (data != nullptr && data->LineCount() > 0) DrawContainerData(*data);
    if (a.mcoloretc.Torch) DrawCursor();
    summaries_->EndPaint();
    KeepPicture();
}

// Ranges come first, then the scales, then the ticks, and only then the box, because the box
// depends on the size of the tick labels. Moving the box changes the scales, hence the possible
// second layout.
void win2d::PrepareAxes() {
    const Taxisparameters& xs = HorizontalSettings();
    const Taxisparameters& ys = VerticalSettings();
    TZtContainer* data = graph_.DataContainer;
    if (HasData(data)) {
        if (!xs.autoscale)
            XAxis.SetRange(xs.min, xs.max);
        else
            XAxis.SetRange(kEmptyRangeEnd, -kEmptyRangeEnd);
        if (!ys.autoscale)
            YAxis.SetRange(ys.min, ys.max);
        else
            YAxis.SetRange(kEmptyRangeEnd, -kEmptyRangeEnd);
        if (data->LineCount() >= 1) RangeOverChain(data);
        // Runs before the flat ranges are opened, since it may itself widen a range that holds a
        // single value.
        XYEqualScale();
        if (xs.autoscale) XAxis.OpenFlatRange();
        if (ys.autoscale) YAxis.OpenFlatRange();
    } else {
        // With no points in the chain both axes take the default range, also an axis whose
        // settings fix its minimum and maximum.
        XAxis.SetDefaultRange();
        YAxis.SetDefaultRange();
    }
    RescaleAndLayout();
    XAxis.MicroSignAsU = platform::MicroSign::Program().AsU();
    YAxis.MicroSignAsU = platform::MicroSign::Program().AsU();
    XAxis.Unit = xs.UnitText;
    XAxis.ComputeTicks();
    YAxis.Unit = ys.UnitText;
    YAxis.ComputeTicks();
    // The ticks depend on the ranges alone, so they stay as they are when the box moves.
    if (FitPlotBoxToTexts()) RescaleAndLayout();
}

// Computes the box and title positions in percent of the window from the measured texts and
// returns whether any of them moved. It starts from the defaults each time, so the box returns to
// them when the window grows or the texts shrink, and the result does not depend on the previous
// paint.
bool win2d::FitPlotBoxToTexts() {
    const PixelRect r = Device().DrawRect;
    const long double width = r.right - r.left;
    const long double height = r.bottom - r.top;
    const auto placed = std::make_tuple(XAxis.StartPosition, YAxis.StartPosition, YAxis.EndPosition,
                                        TitleBottom, YTitleBottom, XTitleLeft);
    XAxis.StartPosition = kPlotBoxStart;
    YAxis.StartPosition = kPlotBoxStart;
    YAxis.EndPosition = kPlotBoxEnd;
    TitleBottom = kTitleBottom;
    YTitleBottom = kVerticalTitleBottom;
    XTitleLeft = kXTitleLeft;
    if (width > 0 && height > 0) {
        const TZDdevice& dev = Device();
        const Tlegend& legend = Attributes().mlegends;
        std::string xTitle, yTitle;
        legend.GetAxisLabel(XColumn, xTitle);
        legend.GetAxisLabel(YColumn, yTitle);
        const std::int32_t tickHeight = dev.MeasureText("0", kTickLabelStyle).height;
        std::int32_t widestY = 0;
        for (int i = 1; i <= YAxis.TickCount; ++i)
            widestY = std::max(
                widestY,
                dev.MeasureText(YAxis.TickLabels[static_cast<std::size_t>(i)], kYTickLabelStyle)
                    .width);
        const auto suffixHeight = [&dev](const axis& ax) {
            return ax.ExponentForm ? dev.MeasureText(ax.LabelSuffix, kTickLabelStyle).height : 0;
        };
        // Pixels each text needs from the window's edge, gaps included.
        const TextSize xTitleSize = dev.MeasureText(xTitle, kXTitleStyle);
        // Moves the title left just far enough to end a gap before the right edge. A 400 pixel
        // title in a 600 pixel window starts a little below 33 percent instead of at 50; one wider
        // than the window starts at 0.
        XTitleLeft =
            std::clamp((width - xTitleSize.width - kTextGap) * 100 / width, 0.0L, kXTitleLeft);
        // The X title stands at 1 percent and the suffix at 2 percent of the height, as DrawTitles
        // and DrawXTicks place them. The taller of the two decides, and the tick labels go above
        // it.
        const long double belowTitle = height / 100 + xTitleSize.height + kTextGap;
        const long double belowSuffix = height * 2 / 100 + suffixHeight(XAxis) + kTextGap;
        const long double bottom = std::max(belowTitle, belowSuffix) + tickHeight + kTextGap;
        const TextSize yTitleSize = dev.MeasureText(yTitle, kYTitleStyle);
        // The Y title runs upwards, so its text height is what it takes from the width. Next to it
        // come the widest tick label and the tick itself.
        const long double left = width / 100 + yTitleSize.height + kTextGap + widestY +
                                 width * kTickLengthPercent / 100 + kTextGap;
        YTitleBottom = VerticalTitleBottom(yTitleSize.width, height, suffixHeight(YAxis));
        const std::int32_t titleHeight = dev.MeasureText(legend.TitleLabel, kTitleStyle).height;
        const long double titleTop = height * (100 - kTitleBottom) / 100;
        // The default leaves 8 percent above the title's bottom, 32 pixels in a 400 pixel window.
        // A title that needs 40 with its gap moves the bottom down to 90 percent.
        if (titleHeight + kTextGap > titleTop)
            TitleBottom = 100 - (titleHeight + kTextGap) * 100 / height;
        const long double aboveTitle =
            titleHeight > 0 ? height * (100 - TitleBottom) / 100 + kTextGap : 0;
        // The top tick label stands half above the box's edge.
        const long double aboveSuffix = height * 2 / 100 + suffixHeight(YAxis) + tickHeight;
        const long double top = std::max(aboveTitle, aboveSuffix);
        // Texts needing 120 of 600 pixels start the box at 20 percent; 60 pixels would give 10 and
        // are raised to 15, and 360 would give 60 and are cut to 45.
        XAxis.StartPosition = std::clamp(left * 100 / width, kPlotBoxStart, kMostPlotBoxStart);
        YAxis.StartPosition = std::clamp(bottom * 100 / height, kPlotBoxStart, kMostPlotBoxStart);
        // The lower limit follows the start just computed, so the box keeps its least height when
        // the texts below and above both want more room.
        YAxis.EndPosition = std::clamp(100 - top * 100 / height,
                                       YAxis.StartPosition + kLeastPlotBoxSpan, kPlotBoxEnd);
    }
    return placed != std::make_tuple(XAxis.StartPosition, YAxis.StartPosition, YAxis.EndPosition,
                                     TitleBottom, YTitleBottom, XTitleLeft);
}

// Returns the lower end of the upright Y title in percent. The title must end below the suffix, or
// below the window's top edge when there is none. If it does not fit from its default place it
// slides down: with the limit at 380 pixels, a length of 300 and a height of 400 it starts at 80
// pixels, which is 20 percent. It never starts lower than one gap above the bottom.
long double win2d::VerticalTitleBottom(long double length, long double height,
                                       long double suffixHeight) {
    const long double top =
        suffixHeight > 0 ? height * kSuffixTop / 100 - suffixHeight - kTextGap : height - kTextGap;
    const long double bottom = height * kVerticalTitleBottom / 100;
    if (bottom + length <= top) return kVerticalTitleBottom;
    return std::max(static_cast<long double>(kTextGap), top - length) * 100 / height;
}

// Joins two steps, value to percent and percent to pixel, into one scale and one origin per
// direction. Percent runs upwards from the bottom left corner while pixels run downwards, so
// PercentScaleY is negative: a 600 by 400 rectangle gives 6.001 and -4.001. The axes' Scale and
// OriginValue must be current, which RescaleAndLayout sees to.
void win2d::Layout() {
    PixelRect r;
    Device().GetDrawRect(r);
    PercentScaleX = static_cast<long double>(r.right - r.left) / 100 + kPercentScaleNudge;
    PercentScaleY = static_cast<long double>(r.top - r.bottom) / 100 - kPercentScaleNudge;
    PercentOriginX = r.left;
    PercentOriginY = r.bottom;
    // Symbols grow with the device's resolution: 96 pixels per inch give a size of 4, 300 give 11.
    SymbolSizeX = static_cast<std::uint16_t>(Device().PixelsPerInchX() / 30 + 1);
    SymbolSizeY = static_cast<std::uint16_t>(Device().PixelsPerInchY() / 30 + 1);
    DataScaleX = XAxis.Scale * PercentScaleX;
    DataOriginX = GuardedOrigin(XAxis.StartPosition * PercentScaleX + PercentOriginX -
                                XAxis.OriginValue * DataScaleX);
    DataScaleY = YAxis.Scale * PercentScaleY;
    DataOriginY = GuardedOrigin(YAxis.StartPosition * PercentScaleY + PercentOriginY -
                                YAxis.OriginValue * DataScaleY);
}

void win2d::RescaleAndLayout() {
    XAxis.Recalc();
    YAxis.Recalc();
    Layout();
}

// Looks for at least one point in the container or those chained below it. A container without any
// curve ends the search, whatever is chained to it, and a chain that leads back to the graph's own
// container stops there instead of recursing forever.
bool win2d::HasData(TZtContainer* container) {
    if (container == nullptr || container->LineCount() == 0) return false;
    for (std::int32_t i = 1; i <= container->LineCount(); ++i)
        if (container->LineList().Items(i)->Count() >= 1) return true;
    TZtContainer* slave = container->SlaveContainer();
    if (slave != nullptr && slave != graph_.DataContainer) return HasData(slave);
    return false;
}

// Widens the ranges of the autoscaled axes by this container and then by those chained below.
// Minimum and Maximum are handed on from one container to the next, so they must be initialised
// before the first call. The shared cursor stays attached to the last container of the chain.
void win2d::RangeOverChain(TZtContainer* container) {
    Tzointtransform& cursor = graph_.Cursor;
    const Taxisoutlook& axes = Attributes().maxisoutlook;
    cursor.AttachContainer(container);
    const bool frequencySteps = axes.Xaxis.transform == ttransform::_logfreq;
    const bool impedanceSteps = axes.Yaxis.transform == ttransform::_logZ;
    // The logarithmic choices belong to the settings, so they change sides together with the swap.
    // IntegerSteps turns off the minor ticks and allows the decade grid lines.
    XAxis.IntegerSteps = swapped_ ? impedanceSteps : frequencySteps;
    YAxis.IntegerSteps = swapped_ ? frequencySteps : impedanceSteps;
    {
        // The extremes of each curve are kept between paints; a long curve is read again only
        // when it changed. The cursor outlives the window, so it forgets them right after.
        struct KeptExtremes {
            Tzointtransform& cursor;
            // As a destructor this also runs when GetRange throws, so the cursor is not left
            // holding a callback that refers to this window.
            ~KeptExtremes() { cursor.CurveExtremes = nullptr; }
        } kept{cursor};
        cursor.CurveExtremes = [this, &cursor](std::int32_t curve, std::int32_t axis) {
            return summaries_->Extremes(cursor, curve, axis);
        };
        if (HorizontalSettings().autoscale) cursor.GetRange(XColumn, XAxis.Minimum, XAxis.Maximum);
        if (VerticalSettings().autoscale) cursor.GetRange(YColumn, YAxis.Minimum, YAxis.Maximum);
    }
    TZtContainer* slave = container->SlaveContainer();
    if (slave != nullptr && slave != graph_.DataContainer) RangeOverChain(slave);
}

// The Y range is read only if the call for X returns false, and the result is true only when both
// calls return false.
bool win2d::FitRangeToData(TZtContainer& container) {
    if (container.GetRange(XColumn, XAxis.Minimum, XAxis.Maximum)) return false;
    return !container.GetRange(YColumn, YAxis.Minimum, YAxis.Maximum);
}

// The corners go round the rectangle in order; exchanging two neighbours would make the outline
// cross itself.
void win2d::ClipToDataRect() {
    DrawPoint a, b, c, d;
    ValuesToPixel(a, XAxis.FirstValue, YAxis.FirstValue);
    ValuesToPixel(b, XAxis.LastValue, YAxis.FirstValue);
    ValuesToPixel(c, XAxis.LastValue, YAxis.LastValue);
    ValuesToPixel(d, XAxis.FirstValue, YAxis.LastValue);
    const std::int32_t polygon[] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
    Device().SetClipPolygon(polygon);
}

// Gives both axes the same span of values, provided both are autoscaled. Positive minima are
// pulled down to zero, then the shorter span grows: x from 2 to 10 and y from 5 to 30 become 0 to
// 10 and 0 to 30, and x is then extended to 30.
void win2d::XYEqualScale() {
    const TZtAattributes& a = Attributes();
    if (!a.mlegends.XYequalscale || !a.maxisoutlook.Xaxis.autoscale ||
        !a.maxisoutlook.Yaxis.autoscale)
        return;
    if (XAxis.Minimum > 0) XAxis.Minimum = 0;
    if (YAxis.Minimum > 0) YAxis.Minimum = 0;
    const long double spanX = std::fabs(XAxis.Maximum - XAxis.Minimum);
    const long double spanY = std::fabs(YAxis.Maximum - YAxis.Minimum);
    // Grows away from zero, so a range lying wholly below zero is extended downwards: -8 to -3
    // grown by 2 becomes -10 to -3.
    const auto grow = [](axis& ax, long double by) {
        if (ax.Maximum > 0)
            ax.Maximum += by;
        else
            ax.Minimum -= by;
    };
    if (spanY >= spanX)
        grow(XAxis, spanY - spanX);
    else
        grow(YAxis, spanX - spanY);
}

// Uses the positions FitPlotBoxToTexts left behind. The labels are looked up by column, so they
// follow the projection and the swap.
void win2d::DrawTitles() {
    const Tlegend& legend = Attributes().mlegends;
    std::string text;
    MoveToPercent(XTitleLeft, 1);
    Device().SetTextStyle(kXTitleStyle);
    legend.GetAxisLabel(XColumn, text);
    Device().DrawText(text);
    MoveToPercent(1, YTitleBottom);
    Device().SetTextStyle(kYTitleStyle);
    legend.GetAxisLabel(YColumn, text);
    Device().DrawText(text);
    MoveToPercent(30, TitleBottom);
    Device().SetTextStyle(kTitleStyle);
    Device().DrawText(legend.TitleLabel);
}

// The filled background goes first, as it would cover the grid, and the frame is drawn over the
// ends of the grid lines.
void win2d::DrawAxes() {
    if (Attributes().mcoloretc.Databgfill) FillDataArea();
    DrawGridLines();
    DrawDataFrame();
    DrawXTicks();
    if (ShownYAxes < 2) DrawYTicks();
}

void win2d::DrawGridLines() {
    if (!Attributes().mlegends.AxisGrid) return;
    const long double xFirst = XAxis.FirstValue, xLast = XAxis.LastValue;
    const long double yFirst = YAxis.FirstValue, yLast = YAxis.LastValue;
    const auto line = [this](long double x1, long double y1, long double x2, long double y2) {
        MoveToValue(x1, y1);
        LineToValue(x2, y2);
    };
    // Decade lines of a logarithmic axis: log10(2..9) above every tick, and below the first.
    const auto logGrid = [](const axis& ax, auto&& draw, long double first, long double last) {
        // Needs two ticks to know their distance. With ticks at 1 and 2, meaning 10 and 100, the
        // first line above tick 1 is at 1.301 for 20, and the nearest one below it at 0.954 for 9.
        if (!ax.IntegerSteps || ax.TickCount <= 1 ||
            !(std::fabs(ax.Ticks[2] - ax.Ticks[1]) > kLogGridStep))
            return;
        for (int i = 1; i <= ax.TickCount; ++i)
            for (int k = 2; k <= 9; ++k) {
                const long double v = ax.Ticks[static_cast<std::size_t>(i)] + std::log10(k);
                if (v < last) draw(v);
            }
        for (int k = 9; k >= 2; --k) {
            const long double v = ax.Ticks[1] - 1 + std::log10(k);
            if (v > first) draw(v);
        }
    };
    Device().SelectPen(3);
    const auto vertical = [&](long double t) { line(t, yLast, t, yFirst); };
    for (int i = 1; i <= XAxis.TickCount; ++i) vertical(XAxis.Ticks[static_cast<std::size_t>(i)]);
    logGrid(XAxis, vertical, xFirst, xLast);
    if (ShownYAxes < 2) {
        const auto horizontal = [&](long double t) { line(xLast, t, xFirst, t); };
        for (int i = 1; i <= YAxis.TickCount; ++i)
            horizontal(YAxis.Ticks[static_cast<std::size_t>(i)]);
        logGrid(YAxis, horizontal, yFirst, yLast);
    }
}

namespace {

// Minor ticks from the axis's first minor tick up to its maximum; the first is drawn in any
// case. A step that cannot advance (no ticks were computed) draws only the first.
template <class Draw>
void MinorTicks(const axis& ax, Draw&& draw) {
    long double v = ax.FirstMinorTick;
    // Bounds the loop at 10000 ticks, also when the step is positive but too small to change v.
    int guard = 0;
    do {
        draw(v);
        v += ax.MinorStep;
    } while (v <= ax.Maximum && ax.MinorStep > 0 && ++guard < 10000);
}

}  // namespace

// Tells whether a label centred at this pixel clears the last accepted one, and records it if so.
// Labels 40 and 30 wide need their centres 35 pixels plus the gap apart, so centres at 100 and 130
// collide. A refused label leaves the record alone, and the next is compared with the last one
// drawn.
bool win2d::LabelSpacing::Free(std::int32_t at, std::int32_t extent) {
    if (any_ && std::abs(at - at_) < (extent + extent_) / 2 + kTextGap) return false;
    any_ = true;
    at_ = at;
    extent_ = extent;
    return true;
}

void win2d::FillDataArea() {
    TZDdevice& dev = Device();
    dev.SelectBrush(4);
    std::array<DrawPoint, 4> corners;
    ValuesToPixel(corners[0], XAxis.FirstValue, YAxis.FirstValue);
    ValuesToPixel(corners[1], XAxis.LastValue, YAxis.FirstValue);
    ValuesToPixel(corners[2], XAxis.LastValue, YAxis.LastValue);
    ValuesToPixel(corners[3], XAxis.FirstValue, YAxis.LastValue);
    dev.DrawQuad(corners);
}

void win2d::DrawDataFrame() {
    const long double xFirst = XAxis.FirstValue, xLast = XAxis.LastValue;
    const long double yFirst = YAxis.FirstValue, yLast = YAxis.LastValue;
    const auto line = [this](long double x1, long double y1, long double x2, long double y2) {
        MoveToValue(x1, y1);
        LineToValue(x2, y2);
    };
    Device().SelectPen(2);
    line(xFirst, yFirst, xLast, yFirst);
    line(xFirst, yLast, xLast, yLast);
    line(xFirst, yFirst, xFirst, yLast);
    line(xLast, yFirst, xLast, yLast);
    if (Attributes().mlegends.originaxis) {
        // The quotient is negative when the ends have opposite signs, which means zero lies
        // between them: -5 to 10 gives -0.5.
        if (xFirst / xLast < 0) line(0, yFirst, 0, yLast);
        if (yFirst / yLast < 0) line(xFirst, 0, xLast, 0);
    }
}

// Makes the file-local template available to callers that cannot see it.
void win2d::EachMinorTick(const axis& ax, const std::function<void(long double)>& draw) {
    MinorTicks(ax, draw);
}

void win2d::DrawXTicks() {
    TZDdevice& dev = Device();
    const TZtAattributes& a = Attributes();
    const long double yFirst = YAxis.FirstValue, yLast = YAxis.LastValue;
    // Shifts the ticks and labels onto the zero line when that line is drawn: with yFirst at -5
    // the shift is 5 and the ticks start at 0. Otherwise they start at the lower edge.
    const long double y0 = a.mlegends.originaxis && yFirst / yLast < 0 ? -yFirst : 0;
    // Selecting pen 3 here also changes the tick marks below; without this border they are drawn
    // with the pen that DrawDataFrame selected.
    if (a.mcoloretc.lolited()) {
        dev.SelectPen(3);
        MoveToPercent(0, 0.4L);
        LineToPercent(0, 99.8L);
        LineToPercent(99.9L, 99.8L);
        LineToPercent(99.9L, 0.2L);
        LineToPercent(0, 0.2L);
    }
    dev.SetTextStyle(kTickLabelStyle);
    // The tick length is a signed part of the value range, so ticks point out of the box even if
    // the last value is below the first.
    const long double d = (yLast - yFirst) / 40;
    if (!XAxis.IntegerSteps)
        MinorTicks(XAxis, [&](long double v) {
            MoveToValue(v, y0 + yFirst);
            LineToValue(v, y0 + yFirst - d / 2);
        });
    LabelSpacing spacing;
    for (int i = 1; i <= XAxis.TickCount; ++i) {
        const long double t = XAxis.Ticks[static_cast<std::size_t>(i)];
        MoveToValue(t, y0 + yFirst);
        LineToValue(t, y0 + yFirst - d);
        const std::string& label = XAxis.TickLabels[static_cast<std::size_t>(i)];
        // A crowded label is left out but its tick stays. The text is placed where the tick line
        // ended, so no move may come between the two.
        if (spacing.Free(PixOfX(t), dev.MeasureText(label, kTickLabelStyle).width))
            dev.DrawText(label);
    }
    if (XAxis.ExponentForm) {
        dev.SetTextAlignment(2, 0);
        MoveToPercent(98, 2);
        dev.DrawText(XAxis.LabelSuffix);
    }
}

void win2d::DrawYTicks() {
    TZDdevice& dev = Device();
    const TZtAattributes& a = Attributes();
    const long double xFirst = XAxis.FirstValue, xLast = XAxis.LastValue;
    const long double x0 = a.mlegends.originaxis && xFirst / xLast < 0 ? -xFirst : 0;
    dev.SelectPen(2);
    dev.SetTextStyle(kYTickLabelStyle);
    // A fiftieth of the range is 1.5 percent of the window for a box 75 percent wide, the room
    // FitPlotBoxToTexts sets aside for it.
    const long double d = (xLast - xFirst) / 50;
    if (!YAxis.IntegerSteps)
        MinorTicks(YAxis, [&](long double v) {
            MoveToValue(x0 + xFirst, v);
            LineToValue(x0 + xFirst - d / 2, v);
        });
    LabelSpacing spacing;
    for (int i = 1; i <= YAxis.TickCount; ++i) {
        const long double t = YAxis.Ticks[static_cast<std::size_t>(i)];
        MoveToValue(x0 + xFirst, t);
        LineToValue(x0 + xFirst - d, t);
        const std::string& label = YAxis.TickLabels[static_cast<std::size_t>(i)];
        // Labels on this axis stand above each other, so their height decides whether they
        // collide, not their width.
        if (spacing.Free(PixOfY(t), dev.MeasureText(label, kYTickLabelStyle).height))
            dev.DrawText(label);
    }
    if (YAxis.ExponentForm) {
        dev.SetTextAlignment(0, 2);
        MoveToPercent(2, 98);
        dev.DrawText(YAxis.LabelSuffix);
    }
}

// A point counts as a gap if either drawn coordinate is infinite or not a number, as the logarithm
// of zero would be.
bool win2d::PointHasValue(Tzointtransform& cursor) {
    return std::isfinite(cursor.GetCoordinate(XColumn)) &&
           std::isfinite(cursor.GetCoordinate(YColumn));
}

// Starts a curve. If its first point has no value the line counts as broken, and the next point
// with a value begins it.
void win2d::MoveToPoint(Tzointtransform& cursor) {
    lineBroken_ = !PointHasValue(cursor);
    if (!lineBroken_) Device().MoveTo(PixelX(cursor), PixelY(cursor));
}

void win2d::LineToPoint(Tzointtransform& cursor) {
    LineOnTo(PointHasValue(cursor), PixelX(cursor), PixelY(cursor));
}

// Skips points without a value and resumes after them with a move. For points A, B, gap, D, E it
// draws A to B and D to E, never B to D. A point with gaps on both sides leaves no line.
void win2d::LineOnTo(bool hasValue, std::int32_t x, std::int32_t y) {
    if (!hasValue) {
        lineBroken_ = true;
    } else if (std::exchange(lineBroken_, false)) {
        Device().MoveTo(x, y);
    } else {
        Device().LineTo(x, y);
    }
}

void win2d::AddPolylinePoint(Tzointtransform& cursor) {
    const std::int32_t row[] = {PixelX(cursor), PixelY(cursor)};
    Polyline.AddRow(row);
}

std::int32_t win2d::PixelX(Tzointtransform& cursor) {
    return GuardedPixel(cursor.GetCoordinate(XColumn) * DataScaleX + DataOriginX);
}

std::int32_t win2d::PixelY(Tzointtransform& cursor) {
    return GuardedPixel(cursor.GetCoordinate(YColumn) * DataScaleY + DataOriginY);
}

// Z values are drawn against the vertical axis, with the Y scale and origin.
std::int32_t win2d::PixelZ(Tzointtransform& cursor) {
    return GuardedPixel(cursor.GetCoordinate(ZColumn) * DataScaleY + DataOriginY);
}

void win2d::PointToPixel(Tzointtransform& cursor, DrawPoint& pixel) {
    pixel = {PixelX(cursor), PixelY(cursor)};
}

// GuardedPixel makes the conversion because turning a floating value outside the integer's range
// into an integer is undefined in C++, and a narrow range can push values far off the screen.
std::int32_t win2d::PixOfX(long double value) const {
    return GuardedPixel(value * DataScaleX + DataOriginX);
}

std::int32_t win2d::PixOfY(long double value) const {
    return GuardedPixel(value * DataScaleY + DataOriginY);
}

void win2d::ValuesToPixel(DrawPoint& pixel, long double x, long double y) const {
    pixel = {PixOfX(x), PixOfY(y)};
}

void win2d::MoveToValue(long double x, long double y) { Device().MoveTo(PixOfX(x), PixOfY(y)); }

void win2d::LineToValue(long double x, long double y) { Device().LineTo(PixOfX(x), PixOfY(y)); }

// Percent positions count from the bottom left corner of the drawing rectangle, so y grows upwards
// here.
void win2d::MoveToPercent(long double x, long double y) {
    Device().MoveTo(GuardedPixel(x * PercentScaleX + PercentOriginX),
                    GuardedPixel(y * PercentScaleY + PercentOriginY));
}

void win2d::LineToPercent(long double x, long double y) {
    Device().LineTo(GuardedPixel(x * PercentScaleX + PercentOriginX),
                    GuardedPixel(y * PercentScaleY + PercentOriginY));
}

// The lines are 12 pixels apart and y is the position of the last, so the block extends upwards
// from the given point.
void win2d::DrawReadoutLines(std::int32_t x, std::int32_t y, std::string_view line1,
                             std::string_view line2, std::string_view line3) {
    TZDdevice& dev = Device();
    dev.MoveTo(x, y - 24);
    dev.DrawText(line1);
    dev.MoveTo(x, y - 12);
    dev.DrawText(line2);
    dev.MoveTo(x, y);
    dev.DrawText(line3);
}
