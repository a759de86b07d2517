#pragma once

#include <cstdint>

#include "graph/draw_target.h"
#include "graph/win2d.h"

// The twin-axis window: y against the left axis and z against a right axis over one x, in one
// plot box. The y data are drawn in black and, unless the graph draws two panes, the z data in
// blue; the settings' line colour is restored after every paint. GUI thread only.
class win2dxyxz : public win2d {
public:
    explicit win2dxyxz(PlotGraph& graph);

    long double ZDataScale = 0;    // pixels per Z unit
    std::int32_t ZDataOrigin = 0;  // pixel y of the Z value 0
    axis ZAxis{15, 90};
    bool YPass = false;  // true only while the y data are drawn
    // Where the Z axis's title stands, percent of the width from the left: 95 unless the
    // window is too narrow for its letters (FitPlotBoxToTexts).
    long double ZTitleLeft = 95;
    // Where the Z title starts, percent of the height from the bottom (as YTitleBottom).
    long double ZTitleBottom = kVerticalTitleBottom;

    bool FindNearestPoint(TZtContainer& container, std::int32_t x, std::int32_t y) override;
    void Layout() override;
    void RescaleAndLayout() override;
    // win2d's, then the right edge of the box from 85 % in as far as the Z tick labels need
    // between it and the Z title, and the top down below the Z label suffix.
    bool FitPlotBoxToTexts() override;
    bool FitRangeToData(TZtContainer& container) override;
    void ZoomToRect(const DrawPoint& a, const DrawPoint& b) override;
    void DrawPickedPoint(Tzointtransform& cursor) override;
    void DrawPickedLabel(Tzointtransform& cursor) override;
    void RangeOverChain(TZtContainer* container) override;
    void DrawNewPoints(TZtContainer& container) override;
    void DragPointTo(long double y) override;
    void DrawGraph() override;
    void DrawAxes() override;
    void DrawTitles() override;
    // The right-hand Z axis.
    virtual void DrawZAxis();
    virtual void ClipToZPane();
    virtual void ClipToPlotArea();

protected:
    // Puts the Z mapping and column (and, with axes, the Z axis) in place of the Y ones for
    // its lifetime.
    class ZInPlaceOfY {
    public:
        ZInPlaceOfY(win2dxyxz& window, bool axes);
        ~ZInPlaceOfY();
        ZInPlaceOfY(const ZInPlaceOfY&) = delete;
        ZInPlaceOfY& operator=(const ZInPlaceOfY&) = delete;

    private:
        void Swap();
        win2dxyxz& window_;
        bool axes_;
    };
    // The Z range from two pixel rows through the Z mapping (autoscale off).
    void ZoomZ(std::int32_t y1, std::int32_t y2);
    void ZoomX(std::int32_t x1, std::int32_t x2);
    bool AnyAxisFixed() const;
};

// The twin-axis data in two stacked panes: y in the upper pane (55..90 % of the height), z in
// the lower one (15..50 %), one x axis.
class win2ddual : public win2dxyxz {
public:
    explicit win2ddual(PlotGraph& graph);

    bool LowerPane = false;  // the last pixel IsInDataRect tested lies in the lower pane

    bool IsInDataRect(const DrawPoint& pixel) override;
    void ZoomToRect(const DrawPoint& a, const DrawPoint& b) override;
    void DrawAxes() override;
    void DrawTitles() override;
    bool FitPlotBoxToTexts() override;
    void DrawZAxis() override;
    void ClipToZPane() override;
    void ClipToPlotArea() override;

private:
    // Background, grid, frame and X ticks of the lower pane.
    void DrawLowerPane();
    // Pixel rectangle of a pane given in percent (y from the bottom).
    PixelRect PercentRect(long double left, long double bottom, long double right,
                          long double top) const;
    void ClipToPercentRect(long double left, long double bottom, long double right,
                           long double top);
};

// The pseudo-3-D window: solid axis walls, a receding grid, ribbon lines and block bars.
class win2dspace : public win2d {
public:
    using win2d::win2d;

    std::int32_t DepthX = 0;  // back plane offset, pixels right
    std::int32_t DepthY = 0;  // back plane offset, pixels up
    std::int32_t Wall = 0;    // thickness below the floor

    void DrawAxes() override;
    void DrawLines(Tzointtransform& cursor) override;
    void DrawBars(Tzointtransform& cursor) override;

private:
    // The pixel of a value pair moved onto the back plane.
    DrawPoint Shifted(long double x, long double y) const;
};
