#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// What the drawing device draws on. The device keeps the drawing state (pens, brushes, fonts,
// current position, alignment) and hands every primitive to a target with the state it needs,
// so a target only paints: QPainter in graph/ui, a recording target in tests and benchmarks.
// Pixels, y growing downwards; colours 0x00BBGGRR.

struct DrawPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const DrawPoint&, const DrawPoint&) = default;
};

// left, top, right, bottom as the rectangle operations take them.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pen styles in their platform numbering.
enum class PenStyle : std::uint8_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5
};

// Width 0 is the thinnest line the target draws (one pixel at any scale).
struct DrawPen {
    std::uint32_t color = 0;
    std::int32_t width = 0;
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const DrawPen&, const DrawPen&) = default;
};

// A solid brush, or none (shapes are outlined only).
struct DrawBrush {
    bool solid = true;
    std::uint32_t color = 0xFFFFFF;
    friend bool operator==(const DrawBrush&, const DrawBrush&) = default;
};

// height: pixel size of the em; escapement: text direction in tenths of a degree,
// counter-clockwise.
struct DrawFont {
    std::string face = "Arial";
    std::int32_t height = 6;
    std::int32_t escapement = 0;
    friend bool operator==(const DrawFont&, const DrawFont&) = default;
};

enum class TextHAlign : std::uint8_t { Left, Centre, Right };
enum class TextVAlign : std::uint8_t { Top, Baseline, Bottom };

struct TextSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class IDrawTarget {
public:
    virtual ~IDrawTarget() = default;

    virtual std::int32_t PixelsPerInchX() const = 0;
    virtual std::int32_t PixelsPerInchY() const = 0;

    virtual void DrawLine(DrawPoint from, DrawPoint to, const DrawPen& pen) = 0;
    virtual void DrawPolyline(std::span<const DrawPoint> points, const DrawPen& pen) = 0;
    // 3n + 1 points: start, then two control points and an end per cubic segment.
    virtual void DrawPolyBezier(std::span<const DrawPoint> points, const DrawPen& pen) = 0;
    // Filled with the odd-even rule.
    virtual void DrawPolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                             const DrawBrush& brush) = 0;
    virtual void DrawEllipse(const PixelRect& box, const DrawPen& pen, const DrawBrush& brush) = 0;
    virtual void DrawRectangle(const PixelRect& box, const DrawPen& pen,
                               const DrawBrush& brush) = 0;
    // The inverting dotted frame of a rubber band.
    virtual void DrawFocusRect(const PixelRect& box) = 0;
    // Right and bottom edges excluded.
    virtual void FillRect(const PixelRect& box, std::uint32_t color) = 0;
    // Text is UTF-8. `at` is the reference point, placed by the alignment; the text turns
    // about it by the font's escapement.
    virtual void DrawText(DrawPoint at, std::string_view text, const DrawFont& font,
                          std::uint32_t color, TextHAlign hAlign, TextVAlign vAlign) = 0;
    virtual TextSize MeasureText(std::string_view text, const DrawFont& font) = 0;
    // Later drawing is clipped to the polygon (odd-even rule); an empty polygon clips nothing.
    virtual void SetClip(std::span<const DrawPoint> polygon) = 0;
};

// An off-screen bitmap: drawn on like a window, then copied to one.
class IDrawBitmap {
public:
    virtual ~IDrawBitmap() = default;
    virtual IDrawTarget& Target() = 0;
    virtual void CopyTo(IDrawTarget& destination, DrawPoint at) = 0;
};

// The window a graph draws into: its client area, its own target and bitmaps like it.
class IDrawWindow {
public:
    virtual ~IDrawWindow() = default;
    // (0, 0, width, height) of the client area.
    virtual PixelRect ClientRect() const = 0;
    virtual IDrawTarget& Target() = 0;
    // None when the bitmap cannot be made.
    virtual std::unique_ptr<IDrawBitmap> CreateBitmap(std::int32_t width, std::int32_t height) = 0;
};
