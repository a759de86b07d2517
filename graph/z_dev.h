#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "graph/draw_target.h"

class Tcoloretc;
class Tshape;
class TZDdevice;

// The off-screen bitmap of a device: drawn on during a pass and copied to the window at its
// end. Kept between passes and made again only when the window's size changes. Owned by its
// device.
class TZDbitmap {
public:
    explicit TZDbitmap(TZDdevice& device);

    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Allocated() const { return bitmap_ != nullptr; }
    // How many bitmaps were made over the device's life.
    std::int32_t Allocations() const { return allocations_; }

    void Release();
    // A bitmap for the box (right - left + 1 by bottom - top + 1), filled white; false and
    // nothing kept when the window cannot make it.
    bool Allocate(IDrawWindow& window, const PixelRect& box);
    // False when the size is unchanged and the bitmap exists; otherwise releases, takes the
    // size and returns true.
    bool SizeChanged(std::int32_t width, std::int32_t height);
    // Makes the bitmap fit the window's client area; the target to draw on, or none.
    IDrawTarget* Prepare(IDrawWindow& window, IDrawTarget& windowTarget);
    // Copies the bitmap to the target Prepare was given, at (0, 0).
    void Flush();

private:
    TZDdevice& device_;
    std::unique_ptr<IDrawBitmap> bitmap_;
    IDrawTarget* targetDC_ = nullptr;  // not owned; valid during a pass
    std::int32_t allocations_ = 0;
};

// The drawing device of one graph: begins a pass on the graph's window (through the off-screen
// bitmap when the graph's Bitmapmode is set), on a given target or as an overlay, keeps five
// numbered pens, four brush kinds and eleven font kinds, writes text with the sub- and
// superscript and Greek markup, and skips line segments too short to matter. Every primitive
// goes to an IDrawTarget. Pen numbers are 1..5; a pen number or line style outside its range
// throws platform::RangeError. Owned by its graph; the window and targets are not owned and must
// outlive the pass they are used in. GUI thread only.
class TZDdevice {
    // LineTo calls gathered in pixel column x: the lines run from `start` (the position when
    // the run began) through its points to `last`; low and high bound the points before last.
    struct ColumnRun {
        bool open = false;
        std::int32_t x = 0;
        std::int32_t start = 0;
        std::int32_t low = 0;
        std::int32_t high = 0;
        std::int32_t last = 0;
    };

public:
    static constexpr std::int32_t kPenCount = 5;

    // What a line drawn by LineTo calls carries from one call to the next: the position, the
    // end of the last line drawn and the column run not drawn yet. A line continued in a later
    // pass from the trail it left (before the run was drawn) draws what the whole line draws.
    struct LineTrail {
        DrawPoint position;
        DrawPoint last;
        ColumnRun run;
    };

    // colors: the graph's colours and switches (not owned; outlives the device).
    explicit TZDdevice(const Tcoloretc& colors);
    TZDdevice(const TZDdevice&) = delete;
    TZDdevice& operator=(const TZDdevice&) = delete;
    ~TZDdevice();

    PixelRect DrawRect;  // the drawing area in pixels
    std::int32_t FontScale = 1000;
    std::int32_t TextAngle = 0;  // escapement of font kind 11, tenths of a degree
    std::int32_t CurrentPen = 0;
    std::int32_t CurrentFont = 0;
    std::int32_t CurrentBrush = 0;
    DrawPoint LastPoint{-1, -1};  // end of the last line drawn
    // A LineTo ending within this many pixels of LastPoint in both directions draws nothing.
    std::int32_t SkipDistance = 0;
    bool BitmapInUse = false;
    bool OverlayMode = false;

    const TZDbitmap* Bitmap() const { return bitmap_.get(); }
    const DrawPen& Pen(std::int32_t i) const;
    const DrawBrush& Brush() const { return brush_; }
    const DrawFont& Font() const { return font_; }
    DrawPoint CurrentPosition() const { return position_; }
    TextHAlign HAlign() const { return hAlign_; }
    TextVAlign VAlign() const { return vAlign_; }
    std::uint32_t TextColor() const { return textColor_; }
    // The target of the running pass; none outside a pass.
    IDrawTarget* Target() const { return dc_; }

    // A pass on the window; paintContext, when given, is drawn on instead of the window's own.
    void BeginPaint(IDrawWindow& window, IDrawTarget* paintContext = nullptr);
    // A pass on a given target (a printer page or a picture) of the given size; the font scale
    // is the one of the last BeginPaint.
    void BeginOnDC(IDrawTarget& context, std::int32_t width, std::int32_t height);
    // A pass on the window that draws over the picture the last pass on it left in the
    // off-screen bitmap, without background. False, with no pass begun, when there is no such
    // picture: no bitmap, another window or size, or an overlay or a pass on another target
    // came between.
    bool BeginResume(IDrawWindow& window);
    // A pass over what the last BeginPaint drew (the rubber band), without background.
    void BeginOverlay();
    void EndPaint();

    void GetDrawRect(PixelRect& rect) const { rect = DrawRect; }
    std::int32_t PixelsPerInchX() const;
    std::int32_t PixelsPerInchY() const;

    void MoveTo(std::int32_t x, std::int32_t y);
    void LineTo(std::int32_t x, std::int32_t y);
    // While on, the lines of successive LineTo calls that stay within one pixel column are
    // gathered and drawn as at most three lines over the same pixels once the column is left,
    // the pen or position changes, the pass ends or folding is switched off: a noisy curve of a
    // million rows puts thousands of rows into each column. The skip rule and LastPoint work
    // on every call as without folding. Only solid pens fold (a dash pattern follows each
    // line). Switch it off before drawing anything but LineTo and MoveTo.
    void SetColumnFolding(bool on);
    // Whether LineTo calls fold now: folding is on and the pen is solid.
    bool FoldsColumns() const;
    LineTrail Trail() const { return {position_, LastPoint, run_}; }
    // Goes on from a trail that Trail gave with the same pen and folding.
    void ResumeTrail(const LineTrail& trail);
    void SelectPen(std::int32_t pen);
    // Recolours pen `pen` with IndexedColor(index) of the graph's colours.
    void SetPenColorIndex(std::int32_t pen, std::int32_t index);
    // Pen 1 with line style index 0 none, 1 solid, 2 dotted, 3 dashed, 4 dash-dot,
    // 5 dash-dot-dot.
    void SetDataPen(std::int32_t styleIndex, std::int32_t width, std::uint32_t color);
    // 1 data colour, 2 background colour, 3 black, 4 data background colour; others no brush.
    void SelectBrush(std::int32_t kind);
    void SetTextStyle(std::int32_t kind);
    // The size text takes in the font of text style `kind` (width along the text, height
    // across it, whatever its direction), without changing the drawing state. Only during a
    // pass; throws std::logic_error outside one.
    TextSize MeasureText(std::string_view text, std::int32_t kind) const;
    void SetTextAngle(std::int32_t tenthsOfDegree);
    // horizontal 0 left, 1 centre, other right; vertical 0 bottom, 1 baseline, other top.
    void SetTextAlignment(std::int32_t horizontal, std::int32_t vertical);
    // Writes text at the current position and moves it behind the text. Markup: "@" starts a
    // segment whose first letter is its code: "S" superscript, "s" subscript, "g" Greek letters,
    // "n" normal.
    void DrawText(std::string_view text);
    void FillBackground();
    void DrawRectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
    void DrawEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void DrawFocusRect(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
    void DrawPolygon(std::span<const DrawPoint> points);
    void DrawQuad(const std::array<DrawPoint, 4>& points);
    void DrawSlantedBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        std::int32_t dx, std::int32_t dy);
    void DrawPolyline(std::span<const DrawPoint> points);
    void DrawPolyBezier(std::span<const DrawPoint> points);
    // x, y pairs; an odd last value is ignored.
    void SetClipPolygon(std::span<const std::int32_t> coordinates);
    void DrawShape(const Tshape& shape);

private:
    void ResetState();
    // The drawing area of a pass on a window, and the font scale of its width.
    void TakeWindowRect(const PixelRect& client);
    void SetFontKind(std::int32_t kind);
    DrawFont FontOfKind(std::int32_t kind) const;
    // Writes one run at the current position with the current font and advances.
    void WriteRun(std::string_view text);
    const DrawPen& ActivePen() const;
    IDrawTarget& Dc() const;
    // Draws the gathered column run, if any, and leaves the position at its last point.
    void DrawColumnRun();

    const Tcoloretc& colors_;
    std::unique_ptr<TZDbitmap> bitmap_;
    IDrawWindow* window_ = nullptr;      // not owned; the window of the last BeginPaint
    IDrawTarget* dc_ = nullptr;          // not owned; where drawing goes during a pass
    IDrawTarget* externalDC_ = nullptr;  // not owned; given by the caller
    std::array<DrawPen, kPenCount> pens_{};
    DrawBrush brush_;
    DrawFont font_;
    DrawPoint position_;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    std::uint32_t textColor_ = 0;

    bool columnFolding_ = false;
    ColumnRun run_;
    // The bitmap holds the picture of the last pass on window_, and nothing drew over it since.
    bool pictureKept_ = false;
};
