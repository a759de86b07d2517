#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/z_axis.h"
#include "graph/z_dev.h"
#include "graph/z_lists.h"
#include "graph/z_pars.h"

class CurveSummaries;
class Taxisparameters;
class Tdataoutlook;
class TZtAattributes;
class TZtContainer;
class Tdatalabel;
class Tzointtransform;
struct DrawPoint;

namespace platform {
class IMessageSink;
}

// What a plot window reads of its graph control. The control owns every part, keeps this
// record up to date (it changes DataContainer and the flags) and outlives its window.
struct PlotGraph {
    TZtAattributes& Attributes;
    TZDdevice& Device;
    Tzointtransform& Cursor;
    TZtContainer* DataContainer = nullptr;  // none: nothing is drawn
    bool SegmentLines = false;              // thicker lines where X rises (sweep direction)
    // Long curves drawn through every step-th row, step the power of two at or above rows div
    // 5000 (2,500 to 5,000 rows drawn).
    bool ThinLongLines = false;
    // Told once when a paint fails; none: failures are dropped.
    platform::IMessageSink* Messages = nullptr;
    // Twin-axis style drawn as two stacked panes; the z data then keep the line colour.
    bool DualPanes = false;
};

// The 2-D plot window: scales the graph's data to its device and draws axes, titles and the
// data layers of the container and its slave chain. Owned by the graph control; reads the
// graph's settings, container, cursor and device and owns none of them. Curves and rows are
// 1-based. Drawing never raises: Draw catches what the data below throws and tells the graph's
// message sink once. GUI thread only.
class win2d {
public:
    static constexpr std::int32_t kPolylineCapacity = 2048;
    // Curves of more rows are drawn by walking their rows (or thinned), not as one polyline.
    static constexpr std::int32_t kLongCurveRows = 2048;
    // A thinned curve is drawn through every (rows div this)-th row.
    static constexpr std::int32_t kThinningRows = 5000;
    // Curves of this many rows or more show no symbols.
    static constexpr std::int32_t kNoSymbolsRows = 5000;
    // The skip distance of the line layer, pixels.
    static constexpr std::int32_t kLineSkipDistance = 2;
    // Pixels kept between texts (FitPlotBoxToTexts, the tick labels).
    static constexpr std::int32_t kTextGap = 2;
    // Where a vertical axis title starts, percent of the height from the bottom, unless it
    // would run beyond the top (VerticalTitleBottom).
    static constexpr long double kVerticalTitleBottom = 30;
    // The least span of the plot box, percent of the window, however far its texts move it in.
    static constexpr long double kLeastPlotBoxSpan = 10;

    explicit win2d(PlotGraph& graph);
    win2d(const win2d&) = delete;
    win2d& operator=(const win2d&) = delete;
    virtual ~win2d();

    long double PercentScaleX = 0;  // pixels per percent of width
    long double PercentScaleY = 0;  // pixels per percent of height (negative)
    long double PercentOriginX = 0;
    long double PercentOriginY = 0;
    long double DataScaleX = 0;  // pixels per X unit
    long double DataScaleY = 0;
    std::int32_t DataOriginX = 0;  // pixel of the X value 0
    std::int32_t DataOriginY = 0;
    std::int32_t XColumn = 1;  // coordinate drawn horizontally (1 x, 2 y, 3 z)
    std::int32_t YColumn = 2;
    std::int32_t ZColumn = 3;
    std::int32_t BestDistance = 0;  // squared pixel distance of the nearest point found
    std::int32_t BestDy = 0;        // its vertical pixel distance
    std::int32_t PickedRow = 0;     // 0 none
    std::int32_t PickedLine = 0;    // 0 none
    bool ShowPickedPoint = false;
    bool PickedOnZ = false;
    bool ShowPickedLabel = false;
    std::uint16_t SymbolSizeX = 0;  // half width of a symbol, pixels
    std::uint16_t SymbolSizeY = 0;
    std::uint16_t PointLabels = 0;  // 0 none, 1 every row, 2..8 every 2nd .. 200th row
    std::int32_t ShownYAxes = 0;    // 0 both, 1 left only, 2 right only
    // Long curves drawn row by row skip the rows that stay within the line skip distance
    // through a summary of their values (two extended values per row, kept between paints).
    // Off: every row is visited. The picture is the same either way.
    bool SummarizeLongCurves = true;
    TZtintegerList Polyline{2, kPolylineCapacity};
    axis XAxis{15, 90};
    axis YAxis{15, 90};
    // Where the graph's title stands, percent of the height from the bottom: 92 unless the
    // window is too low for its text (FitPlotBoxToTexts).
    long double TitleBottom = 92;
    // Where the Y axis's title (read upwards) starts, percent of the height from the bottom: 30
    // unless its letters would run beyond the top or into the label suffix there.
    long double YTitleBottom = kVerticalTitleBottom;
    // Where the X axis's title starts, percent of the width from the left: 50 unless it would
    // run beyond the right edge.
    long double XTitleLeft = 50;

    // The columns for projection 0..5; other values keep the projection's columns. Swapped: the
    // X and Y columns change places, and each axis takes the settings of the values it shows
    // (HorizontalSettings, VerticalSettings).
    void SetProjection(std::int32_t projection, bool swapped = false);
    bool AxesSwapped() const { return swapped_; }
    // The settings of the axis drawn across and of the one drawn upwards: those of X and Y, the
    // other way round while the axes are swapped.
    Taxisparameters& HorizontalSettings() const;
    Taxisparameters& VerticalSettings() const;

    // Interaction (win2d_interaction.cpp). Pixel arguments are client pixels; every operation
    // uses the mapping the last paint left.
    // True unless 15 % < x < 90 % of the drawing rectangle's right edge and likewise y.
    virtual bool IsOutsidePlotBox(std::int32_t x, std::int32_t y);
    // Nearest shown point of the container to the pixel; replaces the pick when one beats
    // BestDistance (which only PickPoint resets). Ties keep the point met first.
    virtual bool FindNearestPoint(TZtContainer& container, std::int32_t x, std::int32_t y);
    virtual bool IsInDataRect(const DrawPoint& pixel);
    // The inverting rubber band between two corners (drawing it twice removes it).
    virtual void DrawRect(const DrawPoint& a, const DrawPoint& b);
    // Fixed axis ranges from a dragged rectangle; narrower than 4 pixels: nothing.
    virtual void ZoomToRect(const DrawPoint& a, const DrawPoint& b);
    // The picked point's y (the value under pixel row y, through the reverse transform); its x
    // while the axes are swapped, since the vertical axis then shows x.
    virtual void DragPointTo(long double y);
    // A shown point of the graph's container within 24 pixels of the pixel.
    virtual bool PickPoint(std::int32_t x, std::int32_t y);

    // The whole picture when the graph has a data container; nothing otherwise.
    virtual void Draw();
    // The picture on a pass that began over the last one this window drew on its device's
    // bitmap (TZDdevice::BeginResume), the same picture as Draw gives on a fresh pass
    // (win2d_append.cpp). When the curves only gained rows since and nothing else drawn
    // changed (settings, size, axes and their labels, the other curves and layers), only the
    // lines to the new rows are drawn over it; else the background and the whole picture.
    void DrawOverLast();
    virtual void DrawGraph();
    // The axes' ranges, the mapping of values to pixels and the ticks with their labels, as
    // the picture is drawn with them.
    void PrepareAxes();
    virtual void Layout();
    virtual void RescaleAndLayout();
    virtual bool HasData(TZtContainer* container);
    virtual void RangeOverChain(TZtContainer* container);
    // Raw values of the X and Y columns into the axes; true when neither was widened.
    virtual bool FitRangeToData(TZtContainer& container);
    virtual void ClipToDataRect();
    virtual void DrawAxes();
    virtual void DrawTitles();
    // The plot box's left, bottom and top edges from the texts around it (PrepareAxes, once
    // the ticks are labelled): 15 % and 90 % of the window where they fit, further in where a
    // small window leaves the tick labels, the axis titles, the label suffixes and the graph's
    // title less room, so that none covers another; an axis title that would leave the window
    // moves in (XTitleLeft, YTitleBottom). True when an edge or a title moved since the last
    // call.
    virtual bool FitPlotBoxToTexts();

    // A point whose transformed X or Y is not finite has no place in the plot: it is not
    // drawn, and a line breaks there (the next point with a value starts a new piece).
    bool PointHasValue(Tzointtransform& cursor);
    virtual void MoveToPoint(Tzointtransform& cursor);
    virtual void LineToPoint(Tzointtransform& cursor);
    virtual void AddPolylinePoint(Tzointtransform& cursor);
    virtual std::int32_t PixelX(Tzointtransform& cursor);
    virtual std::int32_t PixelY(Tzointtransform& cursor);
    virtual std::int32_t PixelZ(Tzointtransform& cursor);
    virtual void PointToPixel(Tzointtransform& cursor, DrawPoint& pixel);

    // Data layers, in the order DrawContainerData calls them.
    virtual void DrawContainerData(TZtContainer& container);
    virtual void DrawDataFill(Tzointtransform& cursor);
    virtual void DrawFill(Tzointtransform& cursor);
    virtual void DrawLines(Tzointtransform& cursor);
    virtual void DrawSymbols(Tzointtransform& cursor);
    virtual void DrawDataLabels(Tzointtransform& cursor);
    // Where DrawDataLabels puts a label's text, and the angle (tenths of a degree) of a label
    // whose tag is not 0.
    virtual void MoveToLabel(const Tdatalabel& label);
    virtual std::int32_t LabelAngle(std::int32_t tag);
    virtual void DrawPickedPoint(Tzointtransform& cursor);
    virtual void DrawPointLabels(Tzointtransform& cursor);
    virtual void DrawPickedLabel(Tzointtransform& cursor);
    virtual void DrawPointReadout(Tzointtransform& cursor);
    virtual void DrawCursor();
    virtual void DrawBar(std::int32_t style, Tzointtransform& cursor);
    virtual void DrawBars(Tzointtransform& cursor);
    // The newest segment of the container's active curve, raw values.
    virtual void DrawNewPoints(TZtContainer& container);

    // Pixel of a raw value; a pixel at 2147483647 or beyond, or not a number, is 0.
    std::int32_t PixOfX(long double value) const;
    std::int32_t PixOfY(long double value) const;
    void ValuesToPixel(DrawPoint& pixel, long double x, long double y) const;
    void MoveToValue(long double x, long double y);
    void LineToValue(long double x, long double y);
    void MoveToPercent(long double x, long double y);
    void LineToPercent(long double x, long double y);
    // A curve of one point has no line to draw: it shows as an open square of 1 mm half size
    // in the line's colour and width, so that a single measured point stays in view. `row`
    // (1-based) is the point's row; a row without a value shows nothing.
    void DrawLonePoint(Tzointtransform& cursor, std::int32_t width, std::uint32_t color,
                       std::int32_t row = 1);
    // Nor has a piece of one point between rows without a value (or the curve's end): each
    // shows as a lone point. Rows 1..rows of the cursor's current curve, read once each.
    void MarkLonePieces(Tzointtransform& cursor, std::int32_t rows, std::int32_t width,
                        std::uint32_t color);
    // Every one of the curve's first rows falls on the pixel of its first: a line through them
    // shows nothing either (an impedance run repeating one frequency).
    bool AllOnOnePixel(Tzointtransform& cursor, std::int32_t rows);
    void FlushPolyline();
    void FlushPolyBezier();
    void DrawSymbol(std::int32_t style, std::int32_t x, std::int32_t y);
    void DrawReadoutLines(std::int32_t x, std::int32_t y, std::string_view line1,
                          std::string_view line2, std::string_view line3);
    void XYEqualScale();
    void DrawXTicks();
    void DrawYTicks();
    // The data rectangle filled with the data background brush.
    void FillDataArea();
    // The data rectangle's outline and, with originaxis, the lines through value 0.
    void DrawDataFrame();
    // With AxisGrid, the grid lines at the X ticks and, when shown Y axes < 2, at the Y ticks,
    // each with the decade lines of a logarithmic axis.
    void DrawGridLines();
    // Minor tick values of an axis from its first minor tick while not beyond its maximum.
    static void EachMinorTick(const axis& ax, const std::function<void(long double)>& draw);

protected:
    // The tick labels along an axis, in tick order: a label that would run into the last one
    // drawn is left out (its tick stays), so a narrow plot shows every other label, not a
    // smudge.
    class LabelSpacing {
    public:
        // True, and the label counted as drawn, when a label of `extent` pixels along the axis
        // centred on pixel `at` keeps clear of the last one drawn.
        bool Free(std::int32_t at, std::int32_t extent);

    private:
        bool any_ = false;
        std::int32_t at_ = 0;
        std::int32_t extent_ = 0;
    };
    // Where a title of `length` pixels read upwards starts (percent of a window `height`
    // pixels high): 30 %, or lower where it would reach the top or, `suffixHeight` > 0, the
    // label suffix hanging from 98 %.
    static long double VerticalTitleBottom(long double length, long double height,
                                           long double suffixHeight);
    PlotGraph& Graph() const { return graph_; }
    CurveSummaries& Summaries() const { return *summaries_; }
    // The row search of FindNearestPoint over the shown curves with the current Y mapping and
    // column; `pass` keeps a separate set of curve summaries (0 y data, 1 z data).
    bool SearchNearest(TZtContainer& container, std::int32_t x, std::int32_t y, bool onZ,
                       std::int32_t pass);
    // True when PixelX and PixelY are the X and Y column values through the data mapping, so
    // that picks may search long curves through their summaries. A window that maps points
    // otherwise (the 3-D window) returns false and is searched row by row.
    virtual bool PixelsFromColumns() const { return true; }
    // DragPointTo writing `coordinate` (2 y, 3 z) with the current Y mapping.
    void DragCoordinateTo(std::int32_t coordinate, long double y);
    // The picked line and row name a point of the cursor's container.
    bool PickedPointExists(Tzointtransform& cursor) const;
    TZDdevice& Device() const;
    TZtAattributes& Attributes() const;
    // The appearance of the container being drawn (its own or the graph's).
    const Tdataoutlook& Outlook() const;

private:
    // Row `row` (1-based) of the polyline buffer.
    DrawPoint BufferPoint(std::int32_t row) const;
    // LineTo (x, y), or MoveTo there when the line broke at a point without a value before;
    // for a point without a value nothing but the break.
    void LineOnTo(bool hasValue, std::int32_t x, std::int32_t y);
    // Lines to rows first..last of the cursor's current curve, every row in turn.
    void WalkRows(Tzointtransform& cursor, std::int32_t first, std::int32_t last);
    // The line of curve j, drawn before up to row from - 1 and left at `trail`, on to its last
    // row as DrawLines draws it: walked with the curve's pen, or in sweep segments
    // (win2d_layers.cpp).
    void ContinueLine(Tzointtransform& cursor, std::int32_t j, std::int32_t from,
                      const TZDdevice::LineTrail& trail);
    // Sweep segments (SegmentLines): lines to rows from..last of the cursor's current curve,
    // each thicker where X rises from its row to the next; the last keeps the width before it.
    void DrawSegments(Tzointtransform& cursor, std::int32_t from, std::int32_t last,
                      std::int32_t style, std::uint32_t color);
    // Whether X rises from row k of the cursor's current curve to row k + 1.
    bool RisesAfter(Tzointtransform& cursor, std::int32_t k);
    // Whether curve j, drawn in segments up to row kept, goes on with the segment to that row
    // as the whole curve draws it: the whole curve widens or narrows it where the sweep turns
    // at that row.
    bool SegmentsGoOn(Tzointtransform& cursor, std::int32_t j, std::int32_t kept);

    // What the last picture drawn on the device's bitmap was drawn from, so that a later pass
    // can draw only the rows a curve gained (win2d_append.cpp).
    struct KeptPicture;
    void ForgetPicture();
    // Notes that curve `curve` was drawn by walking its rows 1..rows, and the trail the walk
    // left (before the device drew its last column run).
    void NoteWalk(std::int32_t curve, std::int32_t rows);
    // At the end of a whole picture: records it when it was drawn on the bitmap.
    void KeepPicture();
    // Everything apart from the data and the axes' ranges that decides the picture.
    std::vector<PropertyValue> PictureSettings() const;
    // Draws the rows gained since the kept picture when that is all that changed; false with
    // nothing drawn otherwise.
    bool AppendRows();

    PlotGraph& graph_;
    const Tdataoutlook* outlook_ = nullptr;  // not owned; set while a container is drawn
    std::unique_ptr<CurveSummaries> summaries_;
    // Long curves searched by picks, kept between picks while unchanged (y and z passes).
    std::unique_ptr<CurveSummaries> pickSummaries_[2];
    std::unique_ptr<KeptPicture> kept_;
    bool failureReported_ = false;
    bool swapped_ = false;
    bool lineBroken_ = false;  // the last point of the line being drawn had no value
};
