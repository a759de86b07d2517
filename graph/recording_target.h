#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/draw_target.h"

enum class DrawOp : std::uint8_t {
    Line,
    Polyline,
    PolyBezier,
    Polygon,
    Ellipse,
    Rectangle,
    FocusRect,
    FillRect,
    Text,
    CopyBitmap,
};

// One primitive as a target received it, with the state it was drawn in. Fields an operation
// does not use keep their defaults.
struct DrawRecord {
    DrawOp op = DrawOp::Line;
    std::vector<DrawPoint> points;  // lines, polylines, polygons; a text's reference point
    PixelRect box;                  // rectangles, ellipses, fills, bitmap copies
    DrawPen pen;
    DrawBrush brush;
    DrawFont font;
    std::string text;
    std::uint32_t color = 0;  // text and fill colour
    TextHAlign hAlign = TextHAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    std::int32_t clip = -1;  // index into Clips(); -1 unclipped
    friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

// A target that paints nothing and logs every primitive, so that tests and benchmarks can
// check what a plot drew. Text is measured as half its pixel height per character (UTF-8
// characters, not bytes).
class RecordingTarget : public IDrawTarget {
public:
    explicit RecordingTarget(std::int32_t pixelsPerInch = 96) : pixelsPerInch_(pixelsPerInch) {}

    const std::vector<DrawRecord>& Records() const { return records_; }
    const std::vector<std::vector<DrawPoint>>& Clips() const { return clips_; }
    void Clear();
    // Only the line, polyline and Bézier records, in order (what a curve drew).
    std::vector<DrawRecord> Lines() const;

    std::int32_t PixelsPerInchX() const override { return pixelsPerInch_; }
    std::int32_t PixelsPerInchY() const override { return pixelsPerInch_; }
    void DrawLine(DrawPoint from, DrawPoint to, const DrawPen& pen) override;
    void DrawPolyline(std::span<const DrawPoint> points, const DrawPen& pen) override;
    void DrawPolyBezier(std::span<const DrawPoint> points, const DrawPen& pen) override;
    void DrawPolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                     const DrawBrush& brush) override;
    void DrawEllipse(const PixelRect& box, const DrawPen& pen, const DrawBrush& brush) override;
    void DrawRectangle(const PixelRect& box, const DrawPen& pen, const DrawBrush& brush) override;
    void DrawFocusRect(const PixelRect& box) override;
    void FillRect(const PixelRect& box, std::uint32_t color) override;
    void DrawText(DrawPoint at, std::string_view text, const DrawFont& font, std::uint32_t color,
                  TextHAlign hAlign, TextVAlign vAlign) override;
    TextSize MeasureText(std::string_view text, const DrawFont& font) override;
    void SetClip(std::span<const DrawPoint> polygon) override;

    // Logged by a recording bitmap copied onto this target.
    void RecordCopy(const PixelRect& box);

private:
    DrawRecord& Add(DrawOp op);

    std::int32_t pixelsPerInch_;
    std::vector<DrawRecord> records_;
    std::vector<std::vector<DrawPoint>> clips_;
    std::int32_t clip_ = -1;
};

// A window of a given client size whose bitmaps are recording targets too.
class RecordingWindow : public IDrawWindow {
public:
    RecordingWindow(std::int32_t width, std::int32_t height, std::int32_t pixelsPerInch = 96);

    void Resize(std::int32_t width, std::int32_t height);
    // Later CreateBitmap calls fail (return none) while set.
    bool FailBitmaps = false;
    std::int32_t BitmapsCreated() const { return bitmapsCreated_; }
    // The target the last bitmap made draws on; none before the first.
    RecordingTarget* LastBitmapTarget() const { return lastBitmap_; }
    RecordingTarget& WindowTarget() { return target_; }

    PixelRect ClientRect() const override { return {0, 0, width_, height_}; }
    IDrawTarget& Target() override { return target_; }
    std::unique_ptr<IDrawBitmap> CreateBitmap(std::int32_t width, std::int32_t height) override;

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t pixelsPerInch_;
    RecordingTarget target_;
    std::int32_t bitmapsCreated_ = 0;
    RecordingTarget* lastBitmap_ = nullptr;  // owned by the bitmap, which the device owns
};
