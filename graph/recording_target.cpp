/*
 * Turns drawing calls into a list of records that can be compared afterwards. The drawing methods
 * append through Add, which stamps the operation and the current clip index, and then fill in the
 * fields that operation uses. Clip polygons live in a list of their own that records refer to by
 * index, so the two lists only make sense together. A window hands out bitmaps with separate
 * recording targets, and copying such a bitmap logs a single box on the destination.
 */
#include "graph/recording_target.h"

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte "é" adds
// 1.
std::int32_t CharacterCount(std::string_view text) {
    std::int32_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

class RecordingBitmap : public IDrawBitmap {
public:
    RecordingBitmap(std::int32_t width, std::int32_t height, std::int32_t pixelsPerInch)
        : width_(width), height_(height), target_(pixelsPerInch) {}

    IDrawTarget& Target() override { return target_; }
    RecordingTarget& Recording() { return target_; }
    void CopyTo(IDrawTarget& destination, DrawPoint at) override {
        // Only the covered box is logged, not the bitmap's own records; a destination of another
        // kind receives nothing.
        if (auto* recording = dynamic_cast<RecordingTarget*>(&destination))
            recording->RecordCopy({at.x, at.y, at.x + width_, at.y + height_});
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    RecordingTarget target_;
};

}  // namespace

void RecordingTarget::Clear() {
    records_.clear();
    clips_.clear();
    // The clip index must go with the list it points into, or the next record would name a polygon
    // that no longer exists.
    clip_ = -1;
}

std::vector<DrawRecord> RecordingTarget::Lines() const {
    std::vector<DrawRecord> lines;
    for (const DrawRecord& r : records_)
        if (r.op == DrawOp::Line || r.op == DrawOp::Polyline || r.op == DrawOp::PolyBezier)
            lines.push_back(r);
    return lines;
}

// The reference is good only until the next record is added, since the vector may move its
// elements; callers fill it in at once.
DrawRecord& RecordingTarget::Add(DrawOp op) {
    DrawRecord& r = records_.emplace_back();
    r.op = op;
    r.clip = clip_;
    return r;
}

void RecordingTarget::DrawLine(DrawPoint from, DrawPoint to, const DrawPen& pen) {
    DrawRecord& r = Add(DrawOp::Line);
    r.points = {from, to};
    r.pen = pen;
}

void RecordingTarget::DrawPolyline(std::span<const DrawPoint> points, const DrawPen& pen) {
    DrawRecord& r = Add(DrawOp::Polyline);
    // The points are copied because a span does not own them and the caller may reuse its buffer
    // after the call.
    r.points.assign(points.begin(), points.end());
    r.pen = pen;
}

void RecordingTarget::DrawPolyBezier(std::span<const DrawPoint> points, const DrawPen& pen) {
    DrawRecord& r = Add(DrawOp::PolyBezier);
    r.points.assign(points.begin(), points.end());
    r.pen = pen;
}

void RecordingTarget::DrawPolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                                  const DrawBrush& brush) {
    DrawRecord& r = Add(DrawOp::Polygon);
    r.points.assign(points.begin(), points.end());
    r.pen = pen;
    r.brush = brush;
}

void RecordingTarget::DrawEllipse(const PixelRect& box, const DrawPen& pen,
                                  const DrawBrush& brush) {
    DrawRecord& r = Add(DrawOp::Ellipse);
    r.box = box;
    r.pen = pen;
    r.brush = brush;
}

void RecordingTarget::DrawRectangle(const PixelRect& box, const DrawPen& pen,
                                    const DrawBrush& brush) {
    DrawRecord& r = Add(DrawOp::Rectangle);
    r.box = box;
    r.pen = pen;
    r.brush = brush;
}

void RecordingTarget::DrawFocusRect(const PixelRect& box) { Add(DrawOp::FocusRect).box = box; }

void RecordingTarget::FillRect(const PixelRect& box, std::uint32_t color) {
    DrawRecord& r = Add(DrawOp::FillRect);
    r.box = box;
    r.color = color;
}

void RecordingTarget::DrawText(DrawPoint at, std::string_view text, const DrawFont& font,
                               std::uint32_t color, TextHAlign hAlign, TextVAlign vAlign) {
    DrawRecord& r = Add(DrawOp::Text);
    r.points = {at};
    r.text = text;
    r.font = font;
    r.color = color;
    r.hAlign = hAlign;
    r.vAlign = vAlign;
}

TextSize RecordingTarget::MeasureText(std::string_view text, const DrawFont& font) {
    // Multiplies before halving, so the rounding loss happens once: 3 characters at height 15 are
    // 45 / 2 = 22 wide, not 3 * 7 = 21.
    return {CharacterCount(text) * font.height / 2, font.height};
}

void RecordingTarget::SetClip(std::span<const DrawPoint> polygon) {
    if (polygon.empty()) {
        clip_ = -1;
        return;
    }
    // Every non-empty call appends, even for a repeated polygon, so indexes held by earlier
    // records stay valid. The first polygon gets index 0.
    clips_.emplace_back(polygon.begin(), polygon.end());
    clip_ = static_cast<std::int32_t>(clips_.size()) - 1;
}

void RecordingTarget::RecordCopy(const PixelRect& box) { Add(DrawOp::CopyBitmap).box = box; }

RecordingWindow::RecordingWindow(std::int32_t width, std::int32_t height,
                                 std::int32_t pixelsPerInch)
    : width_(width), height_(height), pixelsPerInch_(pixelsPerInch), target_(pixelsPerInch) {}

void RecordingWindow::Resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
}

std::unique_ptr<IDrawBitmap> RecordingWindow::CreateBitmap(std::int32_t width,
                                                           std::int32_t height) {
    // A refused bitmap leaves the count and the last bitmap's target as they were.
    if (FailBitmaps) return nullptr;
    ++bitmapsCreated_;
    auto bitmap = std::make_unique<RecordingBitmap>(width, height, pixelsPerInch_);
    // Taken before ownership passes to the caller. Moving the unique_ptr does not move the bitmap,
    // so the pointer holds until the bitmap is destroyed, and must not be used after that.
    lastBitmap_ = &bitmap->Recording();
    return bitmap;
}
