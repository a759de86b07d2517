/*
 * Draws plots with a second vertical axis, either in one box or in two stacked panes, and plots
 * with an oblique depth. The Z curves go through the same drawing and picking code as the Y
 * curves: a scope guard exchanges the Z mapping and column with those of Y, and its end puts them
 * back. DrawGraph of the twin-axis class sets the order for the stacked variant too: ranges,
 * layout, ticks, fitting to the texts, titles and axes, then one data pass per vertical axis. The
 * stacked variant replaces the steps that place, clip and zoom. In the depth variant the axes set
 * the offsets that its lines and bars read, so they have to be drawn first.
 */
#include "graph/win2d_variants.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "graph/curve_summary.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_shades.h"
#include "graph/z_strans_cursor.h"
#include "platform/micro_sign.h"

namespace {

// Used with both signs, as a minimum of 1e10 and a maximum of -1e10. The pair is inverted, so a
// first value of 3 lies below the one and above the other and can replace both.
constexpr long double kEmptyAxisEnd = 1e10L;
constexpr std::uint32_t kZPassBlue = 0xFF0000;
constexpr long double kInchMillimetres = 25.4L;
// The twin-axis box ends at 85 % of the width, the Z title stands at 95 %; a narrow window
// moves them in, by as far as a box of 10 % is left.
constexpr long double kTwinPlotBoxEnd = 85;
constexpr long double kZTitleLeft = 95;
// Text styles of the device (TZDdevice::SetTextStyle): the Z tick labels and the Z title.
constexpr std::int32_t kZTickLabelStyle = 10;
constexpr std::int32_t kZTitleStyle = 4;
// The Z ticks stand out of the box by a fiftieth of its width.
constexpr long double kTickLengthShare = 1.0L / 50;

// Pen style of the data pens: the indexed style 6 (and anything unknown) draws solid here.
std::int32_t PenStyleOf(const Tdataoutlook& o) {
    return o.linestyle >= 0 && o.linestyle <= 5 ? o.linestyle : 1;
}

// The fixed range of an axis setting, or the empty range that the data widen.
void StartRange(axis& ax, const Taxisparameters& settings) {
    if (!settings.autoscale)
        ax.SetRange(settings.min, settings.max);
    else
        ax.SetRange(kEmptyAxisEnd, -kEmptyAxisEnd);
}

// The fixed range of an axis setting from two pixels through a mapping. Vertically the lower
// pixel is the larger value.
void ZoomAxis(Taxisparameters& settings, bool reversed, std::int32_t p1, std::int32_t p2,
              long double scale, std::int32_t origin, bool vertical) {
    // Inverts pixel = value * scale + origin, so the scale must not be zero. Vertically, with
    // scale -2 and origin 400, the pixels 100 and 200 give 150 and 100, and the minimum is taken
    // from the second. A reversed axis turns that order round, which the swap undoes, so the
    // minimum stays the smaller value if p1 is not above p2.
    long double v1 = (p1 - origin) / scale;
    long double v2 = (p2 - origin) / scale;
    if (reversed) std::swap(v1, v2);
    // With autoscale left on, the next StartRange would ignore the two limits and open the range
    // for the data again.
    settings.autoscale = false;
    settings.min = vertical ? v2 : v1;
    settings.max = vertical ? v1 : v2;
}

bool ShownInVariant(const TZtLine& line) { return line.Visible && line.Included; }

}  // namespace

// --- win2dxyxz -----------------------------------------------------------------------------

win2dxyxz::ZInPlaceOfY::ZInPlaceOfY(win2dxyxz& window, bool axes) : window_(window), axes_(axes) {
    // Swapping is its own inverse, so the destructor restores the window by the same exchange,
    // also when an exception leaves the scope. A second guard with the same flag inside the first
    // would put Y back in place.
    Swap();
}

win2dxyxz::ZInPlaceOfY::~ZInPlaceOfY() { Swap(); }

void win2dxyxz::ZInPlaceOfY::Swap() {
    std::swap(window_.DataScaleY, window_.ZDataScale);
    std::swap(window_.DataOriginY, window_.ZDataOrigin);
    std::swap(window_.YColumn, window_.ZColumn);
    // Without the axes, ZAxis keeps its own ticks and labels under its own name while values are
    // already mapped by Z's scale. Base routines that read YAxis need the axes exchanged as well.
    if (axes_) std::swap(window_.YAxis, window_.ZAxis);
}

win2dxyxz::win2dxyxz(PlotGraph& graph) : win2d(graph) {
    XAxis = axis(15, 85);
    // The two passes draw other columns of the same curves: a kept summary would be made
    // anew in each pass, which costs more than walking the rows.
    SummarizeLongCurves = false;
}

bool win2dxyxz::FindNearestPoint(TZtContainer& container, std::int32_t x, std::int32_t y) {
    // The Y points are searched first, then the same container with the Z column and mapping in
    // Y's place. A hit in either search counts.
    bool found = win2d::FindNearestPoint(container, x, y);
    ZInPlaceOfY z(*this, false);
    if (SearchNearest(container, x, y, true, 1)) found = true;
    return found;
}

void win2dxyxz::Layout() {
    win2d::Layout();
    ZDataScale = ZAxis.Scale * PercentScaleY;
    // Chosen so that OriginValue falls on the axis's start position. With PercentScaleY -4,
    // PercentOriginY 400, start 15, Scale 0.7 and OriginValue 10, ZDataScale is -2.8 and the
    // origin 340 + 28 = 368; the value 10 then maps to 340, which is 15 %.
    const long double origin =
        ZAxis.StartPosition * PercentScaleY + PercentOriginY - ZAxis.OriginValue * ZDataScale;
    // Converting a number outside the 32-bit range, or a NaN, to an integer is undefined. Both
    // fail this comparison and give 0.
    ZDataOrigin =
        std::fabs(origin) < 2147483647.0L ? static_cast<std::int32_t>(std::nearbyint(origin)) : 0;
}

bool win2dxyxz::FitPlotBoxToTexts() {
    // The positions before fitting, compared at the end: the result tells DrawGraph whether the
    // layout has to be computed again. Tick labels are measured here, so ComputeTicks must have
    // run.
    const auto placed = std::make_tuple(XAxis.StartPosition, XAxis.EndPosition, YAxis.StartPosition,
                                        YAxis.EndPosition, TitleBottom, YTitleBottom, XTitleLeft,
                                        ZTitleLeft, ZTitleBottom);
    win2d::FitPlotBoxToTexts();
    // Starts again from the widest box at each call, so that a box narrowed for a small window can
    // grow back when the window does.
    XAxis.EndPosition = kTwinPlotBoxEnd;
    ZTitleLeft = kZTitleLeft;
    ZTitleBottom = kVerticalTitleBottom;
    const PixelRect r = Device().DrawRect;
    const long double width = r.right - r.left;
    const long double height = r.bottom - r.top;
    // Besides a hidden Z axis, this keeps out an empty window, whose width and height are divisors
    // below.
    if (ShownYAxes != 1 && width > 0 && height > 0) {
        const TZDdevice& dev = Device();
        std::string title;
        Attributes().mlegends.GetAxisLabel(ZColumn, title);
        // A vertical title's height runs across the window, its width upwards.
        const TextSize titleSize = dev.MeasureText(title, kZTitleStyle);
        std::int32_t widest = 0;
        for (int i = 1; i <= ZAxis.TickCount; ++i)
            widest = std::max(widest, dev.MeasureText(ZAxis.TickLabels[static_cast<std::size_t>(i)],
                                                      kZTickLabelStyle)
                                          .width);
        // Pixels from the window's left edge to where the title may start, and from the box's
        // right edge to the end of the widest label.
        const long double titleLeft =
            std::min(width * kZTitleLeft / 100, width - titleSize.height - kTextGap);
        const long double tick =
            width * (kTwinPlotBoxEnd - XAxis.StartPosition) / 100 * kTickLengthShare;
        const long double labels = tick + widest + kTextGap;
        // With a width of 300, a box starting at 15 %, a title 16 high, labels up to 40 wide and a
        // text gap of 4, the title starts at min(285, 280) = 280. The tick takes 4.2 and the
        // labels 48.2 in all, so the box ends at 231.8, or 77.3 %. A title that measures zero
        // leaves its room to the labels.
        const long double boxEnd = (titleSize.height > 0 ? titleLeft : width) - labels;
        ZTitleLeft = std::max(titleLeft * 100 / width, 0.0L);
        // A tiny window can make boxEnd negative; the lower bound then keeps the least box.
        // std::clamp requires that this bound does not exceed kTwinPlotBoxEnd.
        XAxis.EndPosition = std::clamp(boxEnd * 100 / width,
                                       XAxis.StartPosition + kLeastPlotBoxSpan, kTwinPlotBoxEnd);
        const std::int32_t suffixHeight =
            ZAxis.ExponentForm ? dev.MeasureText(ZAxis.LabelSuffix, kZTickLabelStyle).height : 0;
        ZTitleBottom = VerticalTitleBottom(titleSize.width, height, suffixHeight);
        // The Z label suffix hangs from 98 % of the height; the top tick label stands half
        // above the box's edge.
        if (ZAxis.ExponentForm) {
            const std::int32_t tickHeight = dev.MeasureText("0", kZTickLabelStyle).height;
            // For a height of 300 and texts 14 high this is 6 + 14 + 14 = 34 pixels, so the box
            // may reach up to 88.7 %. An end that is already lower stays, unless the least span
            // pushes it up.
            const long double top = height * 2 / 100 + suffixHeight + tickHeight;
            YAxis.EndPosition = std::max(std::min(YAxis.EndPosition, 100 - top * 100 / height),
                                         YAxis.StartPosition + kLeastPlotBoxSpan);
        }
    }
    // Both vertical axes span the one plot box.
    ZAxis.StartPosition = YAxis.StartPosition;
    ZAxis.EndPosition = YAxis.EndPosition;
    return placed != std::make_tuple(XAxis.StartPosition, XAxis.EndPosition, YAxis.StartPosition,
                                     YAxis.EndPosition, TitleBottom, YTitleBottom, XTitleLeft,
                                     ZTitleLeft, ZTitleBottom);
}

void win2dxyxz::RescaleAndLayout() {
    // Z is recalculated before the base goes on, because Layout derives ZDataScale and ZDataOrigin
    // from ZAxis.
    ZAxis.Recalc();
    win2d::RescaleAndLayout();
}

bool win2dxyxz::FitRangeToData(TZtContainer& container) {
    if (!win2d::FitRangeToData(container)) return false;
    // GetRange counts the other way round here: the fit is reported as true when it returns false
    // for Z. If the base fit fails, Z is not looked at.
    return !container.GetRange(ZColumn, ZAxis.Minimum, ZAxis.Maximum);
}

void win2dxyxz::ZoomX(std::int32_t x1, std::int32_t x2) {
    ZoomAxis(HorizontalSettings(), XAxis.Reversed, x1, x2, DataScaleX, DataOriginX, false);
}

void win2dxyxz::ZoomZ(std::int32_t y1, std::int32_t y2) {
    ZoomAxis(Attributes().maxisoutlook.Zaxis, ZAxis.Reversed, y1, y2, ZDataScale, ZDataOrigin,
             true);
}

void win2dxyxz::ZoomToRect(const DrawPoint& a, const DrawPoint& b) {
    // A drag from x 100 to 103 changes nothing, one to 104 zooms. The test comes before any axis
    // is touched, so that Z is not fixed by a mere click, and the 64-bit difference cannot
    // overflow.
    if (std::abs(std::int64_t{a.x} - b.x) < 4) return;
    win2d::ZoomToRect(a, b);
    ZoomZ(std::min(a.y, b.y), std::max(a.y, b.y));
}

void win2dxyxz::DrawPickedPoint(Tzointtransform& cursor) {
    // True in the Y pass for a point picked on Y and in the other pass for one picked on Z, so the
    // marker is drawn under the mapping it was picked with.
    if (YPass == !PickedOnZ) win2d::DrawPickedPoint(cursor);
}

void win2dxyxz::DrawPickedLabel(Tzointtransform& cursor) {
    // The column now standing in Y's place tells the passes apart: 2 is Y's own, 3 is there while
    // Z is swapped in.
    if ((YColumn == 2 && !PickedOnZ) || (YColumn == 3 && PickedOnZ)) win2d::DrawPickedLabel(cursor);
}

void win2dxyxz::RangeOverChain(TZtContainer* container) {
    if (container == nullptr) return;
    // A fixed Z range was already set by StartRange and must not be widened by the data.
    if (Attributes().maxisoutlook.Zaxis.autoscale) {
        Tzointtransform& cursor = Graph().Cursor;
        struct KeptExtremes {
            Tzointtransform& cursor;
            // The callback holds this window and a reference to the cursor, which belongs to the
            // graph. It is taken off at the end of this block, before the base ranges over X and
            // Y, and also if GetRange throws.
            ~KeptExtremes() { cursor.CurveExtremes = nullptr; }
        } kept{cursor};
        cursor.AttachContainer(container);
        // Lets the cursor take a column's extremes from the curve summaries. DrawGraph calls
        // BeginPaint on them before it gets here.
        cursor.CurveExtremes = [this, &cursor](std::int32_t curve, std::int32_t column) {
            return Summaries().Extremes(cursor, curve, column);
        };
        cursor.GetRange(ZColumn, ZAxis.Minimum, ZAxis.Maximum);
    }
    win2d::RangeOverChain(container);  // X, Y and, through the chain, the slaves
}

// Draws nothing by itself; the curves of this variant come from the two passes of DrawGraph.
void win2dxyxz::DrawNewPoints(TZtContainer&) {}

void win2dxyxz::DragPointTo(long double y) {
    if (!PickedOnZ) {
        win2d::DragPointTo(y);
        return;
    }
    // A point picked on Z moves along Z's scale, so the mapping is exchanged while column 3 is
    // changed.
    ZInPlaceOfY z(*this, false);
    DragCoordinateTo(3, y);
}

bool win2dxyxz::AnyAxisFixed() const {
    const Taxisoutlook& axes = Attributes().maxisoutlook;
    return !axes.Xaxis.autoscale || !axes.Yaxis.autoscale || !axes.Zaxis.autoscale;
}

void win2dxyxz::DrawGraph() {
    TZtAattributes& a = Attributes();
    Taxisoutlook& axes = a.maxisoutlook;
    TZtContainer* data = Graph().DataContainer;
    Summaries().BeginPaint();
    if (HasData(data)) {
        StartRange(XAxis, HorizontalSettings());
        StartRange(YAxis, VerticalSettings());
        StartRange(ZAxis, axes.Zaxis);
        RangeOverChain(data);
        XYEqualScale();
        // An autoscaled axis whose data all share one value has a range of no width, which gives
        // no usable scale. Limits set by the user are left as they are.
        if (HorizontalSettings().autoscale) XAxis.OpenFlatRange();
        if (VerticalSettings().autoscale) YAxis.OpenFlatRange();
        if (axes.Zaxis.autoscale) ZAxis.OpenFlatRange();
    } else {
        XAxis.SetDefaultRange();
        YAxis.SetDefaultRange();
        ZAxis.SetDefaultRange();
    }
    RescaleAndLayout();
    const std::pair<axis*, const Taxisparameters*> all[] = {
        {&XAxis, &HorizontalSettings()}, {&YAxis, &VerticalSettings()}, {&ZAxis, &axes.Zaxis}};
    for (const auto& [ax, settings] : all) {
        ax->MicroSignAsU = platform::MicroSign::Program().AsU();
        ax->Unit = settings->UnitText;
        ax->ComputeTicks();
    }
    // Ticks need a first layout and the fitting needs their labels, so the layout is repeated once
    // if the box or a title moved. Titles and axes are drawn after that, at their final places.
    if (FitPlotBoxToTexts()) RescaleAndLayout();
    DrawTitles();
    DrawAxes();
    const bool fixed = AnyAxisFixed();
    if (fixed) {
        // Data can lie beyond the box when a range is fixed. The clip is set after the axes are
        // drawn, since it would cut off their labels and titles outside the box.
        ClipToDataRect();
        for (const auto& [ax, settings] : all)
            if (settings->autoscale) ax->Reset();
    }
    Tdataoutlook& outlook = a.mdataoutlook;
    const std::uint32_t keptColour = outlook.linecolor;
    TZDdevice& dev = Device();
    {
        // The colour is the settings' own again however the passes end.
        struct RestoreColour {
            Tdataoutlook& outlook;
            std::uint32_t colour;
            ~RestoreColour() { outlook.linecolor = colour; }
        } restore{outlook, keptColour};
        // The pass colour is written into the shared settings, where the curve drawing can read
        // it, and RestoreColour puts the configured one back.
        outlook.linecolor = 0;
        dev.SetDataPen(PenStyleOf(outlook), outlook.linesize, 0);
        dev.SelectPen(1);
        YPass = true;
        // ShownYAxes of 0 runs both passes, 1 the Y pass alone, and 2 or more the Z pass alone.
        if (ShownYAxes < 2 && data != nullptr && data->LineCount() > 0) DrawContainerData(*data);
        YPass = false;
        // Lasts to the end of this block, so that DrawCursor below works with Y's mapping again.
        ZInPlaceOfY z(*this, false);
        // One plot box tells the passes apart by colour; two panes keep the configured one.
        outlook.linecolor = Graph().DualPanes ? keptColour : kZPassBlue;
        if (fixed) ClipToZPane();
        dev.SetDataPen(PenStyleOf(outlook), outlook.linesize, outlook.linecolor);
        if (ShownYAxes != 1 && data != nullptr && data->LineCount() > 0) DrawContainerData(*data);
    }
    YPass = false;
    if (a.mcoloretc.Torch) DrawCursor();
    // Empty for the single box; win2ddual widens the clip from the lower pane to the area of both.
    ClipToPlotArea();
    Summaries().EndPaint();
}

void win2dxyxz::DrawAxes() {
    win2d::DrawAxes();
    if (ShownYAxes != 1) DrawZAxis();
}

void win2dxyxz::DrawZAxis() {
    TZDdevice& dev = Device();
    dev.SelectPen(2);
    dev.SetTextStyle(kZTickLabelStyle);
    // The axes stay in place because the loops below read the ticks from ZAxis by name, while
    // MoveToValue and LineToValue go through Z's mapping.
    ZInPlaceOfY z(*this, false);
    const long double xFirst = XAxis.FirstValue, xLast = XAxis.LastValue;
    // This 50 and kTickLengthShare must agree, or the room kept for the labels is wrong. From 0 to
    // 100, d is 2 and a tick runs from 100 to 102, a minor one to 101. When the axis runs from 100
    // to 0, d is -2 and ticks still point out of the box.
    const long double d = (xLast - xFirst) / 50;
    if (!ZAxis.IntegerSteps)
        EachMinorTick(ZAxis, [&](long double v) {
            MoveToValue(xLast, v);
            LineToValue(xLast + d / 2, v);
        });
    LabelSpacing spacing;
    for (int i = 1; i <= ZAxis.TickCount; ++i) {
        const long double t = ZAxis.Ticks[static_cast<std::size_t>(i)];
        MoveToValue(xLast, t);
        LineToValue(xLast + d, t);
        const std::string& label = ZAxis.TickLabels[static_cast<std::size_t>(i)];
        // The tick is drawn in any case; a label that finds no free room beside its neighbours is
        // left out. The text starts where the tick line ended.
        if (spacing.Free(PixOfY(t), dev.MeasureText(label, kZTickLabelStyle).height))
            dev.DrawText(label);
    }
    if (ZAxis.ExponentForm) {
        dev.SetTextAlignment(0, 2);
        // The height of 98 % matches the 2 % that FitPlotBoxToTexts reserves above the suffix.
        MoveToPercent(92, 98);
        dev.DrawText(ZAxis.LabelSuffix);
    }
    if (Attributes().mlegends.AxisGrid) {
        dev.SelectPen(5);
        for (int i = 1; i <= ZAxis.TickCount; ++i) {
            const long double t = ZAxis.Ticks[static_cast<std::size_t>(i)];
            MoveToValue(xLast, t);
            LineToValue(xFirst, t);
        }
    }
}

void win2dxyxz::DrawTitles() {
    win2d::DrawTitles();
    std::string text;
    // Uses the place found by FitPlotBoxToTexts, so it has to run after it. No guard may be active
    // here, or ZColumn would name the Y column.
    MoveToPercent(ZTitleLeft, ZTitleBottom);
    Device().SetTextStyle(kZTitleStyle);
    Attributes().mlegends.GetAxisLabel(ZColumn, text);
    Device().DrawText(text);
}

// Both passes share one box, so a clip set by ClipToDataRect holds for Z too. win2ddual overrides
// this hook and the next.
void win2dxyxz::ClipToZPane() {}

void win2dxyxz::ClipToPlotArea() {}

// --- win2ddual -----------------------------------------------------------------------------

win2ddual::win2ddual(PlotGraph& graph) : win2dxyxz(graph) {
    // The upper pane spans 55 to 90 % and the lower 15 to 50 %. IsInDataRect, the clip methods and
    // the title places repeat these figures as literals and must change with them.
    XAxis = axis(15, 90);
    YAxis = axis(55, 90);
    ZAxis = axis(15, 50);
}

// The panes keep their places: each has its own ticks and titles between them.
bool win2ddual::FitPlotBoxToTexts() { return false; }

PixelRect win2ddual::PercentRect(long double left, long double bottom, long double right,
                                 long double top) const {
    const auto px = [this](long double p) {
        return static_cast<std::int32_t>(std::trunc(p * PercentScaleX + PercentOriginX));
    };
    const auto py = [this](long double p) {
        return static_cast<std::int32_t>(std::trunc(p * PercentScaleY + PercentOriginY));
    };
    // Percentages count from the bottom, pixels from the top. With PercentScaleY -4 and
    // PercentOriginY 400, a pane from 55 to 90 % has its top at 40 and its bottom at 180.
    return {px(left), py(top), px(right), py(bottom)};
}

bool win2ddual::IsInDataRect(const DrawPoint& pixel) {
    const auto inside = [&pixel](const PixelRect& r) {
        return r.left <= pixel.x && pixel.x < r.right && r.top <= pixel.y && pixel.y < r.bottom;
    };
    const bool upper = inside(PercentRect(15, 55, 90, 90));
    // Remembered for ZoomToRect, which zooms the pane hit by the latest test. A pixel outside both
    // panes sets it to false.
    LowerPane = inside(PercentRect(15, 15, 90, 50));
    return upper || LowerPane;
}

void win2ddual::ZoomToRect(const DrawPoint& a, const DrawPoint& b) {
    const std::int32_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
    const std::int32_t y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
    if (x2 - x1 < 4) return;
    // Both panes share the X axis, so it is zoomed whichever pane was hit. The vertical limits go
    // to that pane's axis alone, which is why the inherited method is not called.
    ZoomX(x1, x2);
    if (LowerPane) {
        ZoomZ(y1, y2);
        return;
    }
    ZoomAxis(VerticalSettings(), YAxis.Reversed, y1, y2, DataScaleY, DataOriginY, true);
}

void win2ddual::DrawAxes() {
    // Skips win2dxyxz::DrawAxes on purpose: that would draw the Z axis before the lower pane's
    // background.
    win2d::DrawAxes();  // the upper pane
    DrawLowerPane();
    // The lower pane's axis last, so that its background does not cover the labels.
    if (ShownYAxes != 1) DrawZAxis();
}

void win2ddual::DrawLowerPane() {
    ZInPlaceOfY z(*this, true);  // from here on the Y axis is the lower pane's
    DrawXTicks();
    if (Attributes().mcoloretc.Databgfill) FillDataArea();
    DrawGridLines();
    DrawDataFrame();
}

void win2ddual::DrawZAxis() {
    ZInPlaceOfY z(*this, true);
    // The Y tick routine on the lower pane's axis, with its unit suffix beside that pane.
    const bool exponent = YAxis.ExponentForm;
    // YAxis is the Z axis here. Its exponent flag is off while the ticks are drawn, so that the
    // routine does not put the suffix at the upper pane's place, and it is set back before the
    // guard returns the axis.
    YAxis.ExponentForm = false;
    DrawYTicks();
    YAxis.ExponentForm = exponent;
    if (exponent) {
        Device().SetTextAlignment(0, 2);
        // 54 % lies in the gap between the lower pane's top at 50 and the upper pane's bottom at
        // 55.
        MoveToPercent(2, 54);
        Device().DrawText(YAxis.LabelSuffix);
    }
}

void win2ddual::DrawTitles() {
    const Tlegend& legend = Attributes().mlegends;
    TZDdevice& dev = Device();
    std::string text;
    const auto label = [&](long double x, long double y, std::int32_t style, std::int32_t column) {
        MoveToPercent(x, y);
        dev.SetTextStyle(style);
        legend.GetAxisLabel(column, text);
        dev.DrawText(text);
    };
    label(50, 1, 3, XColumn);
    // Each vertical title starts 5 % above the bottom of its own pane: 60 for the upper, 20 for
    // the lower.
    label(1, 60, 4, YColumn);
    label(1, 20, 4, ZColumn);
    MoveToPercent(30, 92);
    dev.SetTextStyle(5);
    dev.DrawText(legend.TitleLabel);
}

void win2ddual::ClipToPercentRect(long double left, long double bottom, long double right,
                                  long double top) {
    const PixelRect r = PercentRect(left, bottom, right, top);
    // Four corners as x, y pairs, going round from the bottom left by way of the bottom right.
    const std::int32_t polygon[] = {r.left,  r.bottom, r.right, r.bottom,
                                    r.right, r.top,    r.left,  r.top};
    Device().SetClipPolygon(polygon);
}

void win2ddual::ClipToZPane() { ClipToPercentRect(15, 15, 90, 50); }

void win2ddual::ClipToPlotArea() { ClipToPercentRect(15, 15, 90, 90); }

// --- win2dspace ----------------------------------------------------------------------------

DrawPoint win2dspace::Shifted(long double x, long double y) const {
    DrawPoint p;
    ValuesToPixel(p, x, y);
    // The back of the drawing lies to the right and up, and pixels grow downwards, hence the
    // minus. With depths 10 and 15, the pixel (200, 300) becomes (210, 285).
    return {p.x + DepthX, p.y - DepthY};
}

void win2dspace::DrawAxes() {
    // DrawLines and DrawBars read these depths too, so the axes have to be drawn before the data.
    DepthX = 10;
    DepthY = 15;
    Wall = 6;
    TZDdevice& dev = Device();
    const TZtAattributes& a = Attributes();
    const long double xFirst = XAxis.FirstValue, xLast = XAxis.LastValue;
    const long double yFirst = YAxis.FirstValue, yLast = YAxis.LastValue;
    {
        Tcube2D body(a.mcoloretc.axiscolor(), DepthX, DepthY);
        const std::int32_t left = PixOfX(xFirst), right = PixOfX(xLast);
        const std::int32_t floor = PixOfY(yFirst), top = PixOfY(yLast);
        // The side wall reaches down by the floor's thickness to close the corner. With left 100
        // and floor 300 it covers x 94 to 100 down to y 306, and the floor slab covers y 300 to
        // 306.
        body.SetBox(left - Wall, top, left, floor + Wall);
        dev.DrawShape(body);
        body.SetBox(left, floor, right, floor + Wall);
        dev.DrawShape(body);
    }
    if (a.mcoloretc.Databgfill) FillDataArea();
    if (a.mlegends.AxisGrid) {
        dev.SelectPen(4);
        // One grid line in two strokes: from the axis a short slant back to the rear plane, then
        // along that plane to the far end.
        const auto receding = [&](long double x, long double y, DrawPoint back) {
            MoveToValue(x, y);
            const DrawPoint front = Shifted(x, y);
            dev.LineTo(front.x, front.y);
            dev.LineTo(back.x, back.y);
        };
        for (int i = 1; i <= XAxis.TickCount; ++i) {
            const long double t = XAxis.Ticks[static_cast<std::size_t>(i)];
            receding(t, yFirst, Shifted(t, yLast));
        }
        for (int i = 1; i <= YAxis.TickCount; ++i) {
            const long double t = YAxis.Ticks[static_cast<std::size_t>(i)];
            receding(xFirst, t, Shifted(xLast, t));
        }
    }
    dev.SelectPen(2);
    MoveToValue(xFirst, yFirst);
    LineToValue(xLast, yFirst);
    MoveToValue(xFirst, yFirst);
    LineToValue(xFirst, yLast);
    DrawXTicks();
    DrawYTicks();
}

void win2dspace::DrawLines(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    const Tcoloretc& colors = Attributes().mcoloretc;
    const bool perCurvePen = o.linecolorI || o.linestyle == 6;
    if (!perCurvePen) dev.SetDataPen(o.linestyle, o.linesize, o.linecolor);
    // The ribbons take a third of the depth in whole pixels: 10 and 15 give 3 and 5.
    const std::int32_t dx = DepthX / 3, dy = DepthY / 3;
    for (std::int32_t j = 1; j <= cursor.LineCount(); ++j) {
        const TZtLine& line = *cursor.Lines()->Items(j);
        if (!ShownInVariant(line)) continue;
        // Style 6 cycles through five pens: curve 1 gets 2, curve 4 gets 5, curve 5 gets 1. The
        // curve's own number counts, so hiding one does not change the look of the others. Without
        // linecolorI, each curve takes indexed colour 1.
        if (perCurvePen)
            dev.SetDataPen(o.linestyle == 6 ? j % 5 + 1 : o.linestyle, o.linesize,
                           colors.IndexedColor(o.linecolorI ? j : 1));
        cursor.SelectLine(j);
        DrawPoint previous;
        for (std::int32_t k = 1; k <= line.Count(); ++k) {
            cursor.SelectRow(k);
            DrawPoint p;
            PointToPixel(cursor, p);
            // A segment needs a previous point, so a curve of one point leaves no ribbon.
            if (k > 1) {
                dev.SelectBrush(1);
                dev.DrawSlantedBox(p.x, p.y, previous.x, previous.y, dx, dy);
            }
            previous = p;
        }
    }
}

void win2dspace::DrawBars(Tzointtransform& cursor) {
    const Tdataoutlook& o = Outlook();
    TZDdevice& dev = Device();
    // Limited before the cast, since a value outside 16 bits would be undefined. At 96 pixels per
    // inch, a barsize of 10 gives 5 mm, or 18.9 pixels, cut to 18; the bar is then 36 wide.
    const auto halfSize = [](std::int32_t pixelsPerInch, long double millimetres) {
        const long double pixels = pixelsPerInch * millimetres / kInchMillimetres;
        return static_cast<std::uint16_t>(std::clamp(std::trunc(pixels), 0.0L, 65535.0L));
    };
    SymbolSizeX = halfSize(dev.PixelsPerInchX(), o.barsize * 0.5L);
    SymbolSizeY = halfSize(dev.PixelsPerInchY(), o.barsize * 0.25L);
    Tcylinder2D cylinder(o.barcolor, DepthX, DepthY);
    Tcube2D cube(o.barcolor, DepthX, DepthY);
    Tcube2D& body = o.barstyle == 2 ? cylinder : cube;
    // Bars stand on the axis's first value, not on zero, so their length shows the distance from
    // there.
    const std::int32_t floor = PixOfY(YAxis.FirstValue);
    for (std::int32_t i = 1; i <= cursor.LineCount(); ++i) {
        if (o.barcolorI) body.SetColor(Attributes().mcoloretc.IndexedColor(i));
        cursor.SelectLine(i);
        for (std::int32_t r = 1; r <= cursor.RowCount(); ++r) {
            cursor.SelectRow(r);
            DrawPoint p;
            PointToPixel(cursor, p);
            // Centred on the point's X for each curve, so where bars of several curves meet, the
            // later curve covers the earlier.
            body.SetBox(p.x - SymbolSizeX, p.y, p.x + SymbolSizeX, floor);
            dev.DrawShape(body);
        }
    }
}
