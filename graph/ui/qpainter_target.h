#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "graph/draw_target.h"

// The drawing target over a QPainter: pens of width 0 are cosmetic, nothing is antialiased,
// polygons and clips use the odd-even rule, and turned text is a painter rotation about its
// reference point. The painter is not owned and stays active while the target draws.
// Texts are laid out once per font and device and kept, so a label drawn again in the next
// picture costs no shaping.
class QPainterTarget : public IDrawTarget {
public:
    explicit QPainterTarget(QPainter& painter);

    QPainter& Painter() const { return painter_; }

    std::int32_t PixelsPerInchX() const override;
    std::int32_t PixelsPerInchY() const override;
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

private:
    struct LaidText {
        QStaticText text;
        int width = 0;
    };
    struct FontTexts {
        QFont font;
        QFontMetrics metrics;
        qreal ascent = 0;  // unrounded
        std::unordered_map<std::string, LaidText> texts;
    };

    void Use(const DrawPen& pen, const DrawBrush& brush);
    // Whether one-pixel lines and fills on the painter may be set as rectangle fills of the
    // same pixels: a raster device at its own scale, opaque paint, nothing antialiased.
    bool FillsPixelsDirectly() const;
    // Whether p lies on the painter's device.
    bool OnDevice(DrawPoint p) const;
    // The line as the painter would set it, by fills; false where only the painter knows.
    bool FillAxisLine(DrawPoint from, DrawPoint to, const DrawPen& pen);
    // Every kDotStep-th pixel of `color` from the first, the others clear: a row or a column at
    // least `length` long, kept for the next dotted line.
    const QImage& DotStrip(bool horizontal, std::uint32_t color, std::int32_t length);
    // The polygon as the painter would fill and outline it, by fills, if it is a rectangle.
    bool FillRectanglePolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                              const DrawBrush& brush);
    // The painter's pen for pen. A curve's segments are drawn one by one with one pen: the pen
    // is made once and handed on shared, which the painter takes as unchanged.
    const QPen& PenOf(const DrawPen& pen);
    FontTexts& Fetch(const DrawFont& font);
    const LaidText& Lay(FontTexts& entry, std::string_view text);

    QPainter& painter_;
    DrawPen penMade_;
    QPen qpenMade_;                             // ToQPen(penMade_)
    const QPaintDevice* textDevice_ = nullptr;  // the device the kept layouts were made for
    std::map<std::pair<std::string, std::int32_t>, FontTexts> fonts_;
    static constexpr std::int32_t kDotStep = 3;  // a dotted pen's period in pixels
    QImage dotRow_;
    QImage dotColumn_;
    std::uint32_t dotColor_[2] = {};  // of the row and the column
};

// A window whose client area is an image: pictures for files and the clipboard, and tests.
// Its off-screen bitmaps are images too.
class ImageDrawWindow : public IDrawWindow {
public:
    // Where a bitmap as large as the window draws. Apart: on an image of its own, copied onto
    // the window's when the pass ends, so that the window never holds half a picture. Own: on
    // the window's image itself, for a window shown only between passes (a widget's kept
    // frame), which then needs no copy.
    enum class Bitmaps { Apart, Own };

    ImageDrawWindow(std::int32_t width, std::int32_t height, Bitmaps bitmaps = Bitmaps::Apart);
    ~ImageDrawWindow() override;

    // Ends painting on the image; the window draws nothing afterwards.
    void Finish();
    // The picture; complete after Finish.
    const QImage& Image() const { return image_; }

    PixelRect ClientRect() const override;
    IDrawTarget& Target() override { return *target_; }
    std::unique_ptr<IDrawBitmap> CreateBitmap(std::int32_t width, std::int32_t height) override;

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QPainterTarget> target_;
    Bitmaps bitmaps_;
};
