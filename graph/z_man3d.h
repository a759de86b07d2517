#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "graph/draw_target.h"
#include "graph/win2d.h"

// The 3-D plot window (graph style 1): the curves' three coordinates in a box seen at the
// angles of the graph's settings, by a fixed linear projection without perspective. It keeps
// the 2-D window's data layers, which reach pixels through the overridden PixelX and PixelY;
// it replaces the scaling, the axes with their decoration and the zoom. The box's centre is
// drawn at the centre of the device, and its outermost corners at 10 % and 90 % of the
// device's width and height whatever the angles and sizes. Owned by the graph control like
// every plot window; reads the same graph parts and owns only its axes. GUI thread only.
class win3d : public win2d {
public:
    static constexpr std::int32_t kPolylineCapacity3D = 32;

    explicit win3d(PlotGraph& graph);
    ~win3d() override;

    axis ZAxis{0, 80};
    // Pixels per X, Y and Z axis unit: row 1 across, row 2 down. DataOriginX and DataOriginY
    // hold the pixel of the axis values (0, 0, 0).
    std::array<long double, 3> Row1{};
    std::array<long double, 3> Row2{};
    long double FitScaleH = 0;
    long double FitScaleV = 0;
    // ComputeFitScale runs at every Rescale3D; never cleared.
    bool FitOn = true;

    // False only strictly inside the central 80 % of the device in both directions. Pixels.
    bool IsOutsidePlotBox(std::int32_t x, std::int32_t y) override;
    // The data area of the 3-D window is the central 80 % of the device.
    bool IsInDataRect(const DrawPoint& pixel) override;
    // Fixed ranges on all three axes from the data points whose pixels lie in the rectangle
    // (left and top inclusive); nothing for a rectangle under 4 pixels wide or without points.
    void ZoomToRect(const DrawPoint& p1, const DrawPoint& p2) override;

    void DrawGraph() override;
    // Picks map points through the 3-D projection, never through pixel columns.
    bool PixelsFromColumns() const override { return false; }
    void RangeOverChain(TZtContainer* container) override;
    // Raw values of the three columns into the three axes; true when none was widened.
    bool FitRangeToData(TZtContainer& container) override;
    void ClipToDataRect() override;
    void DrawAxes() override;
    void DrawTitles() override;
    std::int32_t PixelX(Tzointtransform& cursor) override;
    std::int32_t PixelY(Tzointtransform& cursor) override;
    void MoveToLabel(const Tdatalabel& label) override;
    // In 3-D the tag is the text's angle itself, in tenths of a degree.
    std::int32_t LabelAngle(std::int32_t tag) override { return tag; }
    // A block from the current point down to the box floor.
    void DrawBar(std::int32_t style, Tzointtransform& cursor) override;
    void DrawNewPoints(TZtContainer& container) override;
    // The matrix rows and the data origin from the axes, the fit scales and the angles.
    virtual void ComputeProjection();
    // Fit factors that make the projected box span 40 percent either side of the centre. A
    // size and angle set whose denominator is 0 or not finite gets the factor 1.
    virtual void ComputeFitScale();

    // Pixel of the axis values (x, y, z), truncated; 0 beyond the 32-bit range.
    std::int32_t ProjectX(long double x, long double y, long double z) const;
    std::int32_t ProjectY(long double x, long double y, long double z) const;
    void ProjectToPoint(DrawPoint& pixel, long double x, long double y, long double z) const;
    void MoveTo3D(long double x, long double y, long double z);
    void LineTo3D(long double x, long double y, long double z);
    // The cursor's point dropped onto the box floor (its Y-column value replaced by the Y
    // axis's first value).
    std::int32_t FloorPixelX(Tzointtransform& cursor);
    std::int32_t FloorPixelY(Tzointtransform& cursor);
    // Axis positions from the sizes, the percent frame, the fit and the projection.
    void Rescale3D();

private:
    void DrawColourBands();
    void DrawBox();
    // Tick length unit of the X and Y ticks, which point along -Z: longer the more the view
    // turns towards the front.
    long double FloorTickUnit() const;
    // Minor and major ticks with labels along the X (coordinate 0) or Y (1) axis.
    void DrawFloorTicks(const axis& ax, std::size_t coordinate);
    void DrawXTicks3D();
    void DrawYTicks3D();
    void DrawZTicks3D();
    // Zoom search over one container and its slave chain.
    bool WidenOverRect(TZtContainer& container, const PixelRect& rect,
                       std::array<long double, 3>& lo, std::array<long double, 3>& hi, bool found);
};

// The plot window the graph control makes for graph style 1.
std::unique_ptr<win2d> MakeWin3d(PlotGraph& graph);
