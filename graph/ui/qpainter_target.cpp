/*
 * Draws the graph's primitives through a QPainter, with shortcuts for the frequent ones. One-pixel
 * axis lines and upright rectangles are filled directly where that gives the painter's own pixels;
 * a shortcut that does not apply returns false without having drawn, and the painter takes over.
 * Pens, dot patterns, fonts and laid-out texts are kept between calls. The bitmaps and the window
 * each join an image, a painter on it and a target that refers to the painter, so these must be
 * created in that order.
 */
#include "graph/ui/qpainter_target.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "graph/ui/color_choice.h"

namespace {

QPen ToQPen(const DrawPen& pen) {
    // Returns before the table below is indexed, because Null has no entry there. The other values
    // of PenStyle must keep the order of kStyles.
    if (pen.style == PenStyle::Null) return QPen(Qt::NoPen);
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine};
    QPen q(ToQColor(pen.color));
    q.setWidth(pen.width);  // 0: cosmetic, one pixel at any scale
    q.setStyle(kStyles[static_cast<int>(pen.style)]);
    // A round cap would make a thin line cover its end point; with the flat one it stops short of
    // it, which FillAxisLine reproduces.
    q.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(Qt::RoundJoin);
    return q;
}

QBrush ToQBrush(const DrawBrush& brush) {
    return brush.solid ? QBrush(ToQColor(brush.color)) : QBrush(Qt::NoBrush);
}

QPolygon ToQPolygon(std::span<const DrawPoint> points) {
    QPolygon polygon(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    return polygon;
}

// The outline box of a rectangle operation: left and top inside, right and bottom outside.
QRect OutlineBox(const PixelRect& box) {
    // QRect counts both corners as inside, so a box from 0 to 10 becomes 10 wide. The painter's
    // one-pixel outline adds one more and covers pixels 0 to 10.
    return QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
}

QFont ToQFont(const DrawFont& font) {
    QFont q(QString::fromStdString(font.face));
    // Qt accepts only pixel sizes above zero, so a height of zero or less becomes 1.
    q.setPixelSize(font.height > 0 ? font.height : 1);
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

QString ToQString(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An off-screen picture with its own image. target_ refers to the painter object, so CopyTo ends
// and restarts that same object instead of replacing it.
class ImageBitmap : public IDrawBitmap {
public:
    ImageBitmap(std::int32_t width, std::int32_t height)
        : image_(width, height, QImage::Format_RGB32),
          painter_(std::make_unique<QPainter>(&image_)),
          target_(*painter_) {}

    IDrawTarget& Target() override { return target_; }
    void CopyTo(IDrawTarget& destination, DrawPoint at) override {
        // Only a QPainterTarget has a painter to draw into; for other destinations nothing is
        // copied.
        auto* painterTarget = dynamic_cast<QPainterTarget*>(&destination);
        if (painterTarget == nullptr) return;
        // Painting on the image is ended while the image is read, and begun again afterwards.
        // begin() resets the painter's state, including its clip and render hints, so antialiasing
        // has to be switched off once more.
        painter_->end();
        // A clip left on the destination would cut the picture. Clipping stays off after the copy.
        painterTarget->Painter().setClipping(false);
        painterTarget->Painter().drawImage(QPoint(at.x, at.y), image_);
        painter_->begin(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    QPainterTarget target_;
};

// The bitmap of an ImageDrawWindow that keeps its bitmaps' pictures on its own image: what is
// drawn on it is on the window already.
class WindowImageBitmap : public IDrawBitmap {
public:
    // Holds references to the window's image and target, so the bitmap must not outlive the
    // window.
    WindowImageBitmap(const QImage& image, QPainterTarget& target)
        : image_(image), target_(target) {}

    IDrawTarget& Target() override { return target_; }
    void CopyTo(IDrawTarget& destination, DrawPoint at) override {
        // Copying to the same target at the origin would change no pixel. Clipping is still turned
        // off, so the caller finds the destination in the same state as after a real copy.
        if (&destination == &target_ && at.x == 0 && at.y == 0) {
            target_.Painter().setClipping(false);
            return;
        }
        auto* painterTarget = dynamic_cast<QPainterTarget*>(&destination);
        if (painterTarget == nullptr) return;
        painterTarget->Painter().setClipping(false);
        painterTarget->Painter().drawImage(QPoint(at.x, at.y), image_);
    }

private:
    const QImage& image_;
    QPainterTarget& target_;
};

}  // namespace

// qpenMade_ is made from penMade_, so penMade_ has to be declared first in the class. The two then
// match from the start, as PenOf expects.
QPainterTarget::QPainterTarget(QPainter& painter) : painter_(painter), qpenMade_(ToQPen(penMade_)) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

std::int32_t QPainterTarget::PixelsPerInchX() const {
    // A painter that is not active has no device; 96 then stands in for its resolution.
    return painter_.device() != nullptr ? painter_.device()->logicalDpiX() : 96;
}

std::int32_t QPainterTarget::PixelsPerInchY() const {
    return painter_.device() != nullptr ? painter_.device()->logicalDpiY() : 96;
}

// Keeps the last converted pen, so a run of lines with the same pen converts it once. The returned
// reference changes its content with the next different pen.
const QPen& QPainterTarget::PenOf(const DrawPen& pen) {
    if (pen != penMade_) {
        qpenMade_ = ToQPen(pen);
        penMade_ = pen;
    }
    return qpenMade_;
}

void QPainterTarget::Use(const DrawPen& pen, const DrawBrush& brush) {
    painter_.setPen(PenOf(pen));
    painter_.setBrush(ToQBrush(brush));
}

// Tells whether a coordinate means exactly one device pixel and a fill simply covers it. Scaling,
// any transform, antialiasing, opacity below 1 or another composition mode would make a direct
// fill differ from the painter's line.
bool QPainterTarget::FillsPixelsDirectly() const {
    const QPaintDevice* device = painter_.device();
    return painter_.paintEngine() != nullptr &&
           painter_.paintEngine()->type() == QPaintEngine::Raster && device != nullptr &&
           device->devicePixelRatio() == 1 && !painter_.testRenderHint(QPainter::Antialiasing) &&
           painter_.worldTransform().type() == QTransform::TxNone &&
           painter_.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter_.opacity() == 1.0;
}

// Needs a painter with a device; the callers ask FillsPixelsDirectly first, which checks for one.
bool QPainterTarget::OnDevice(DrawPoint p) const {
    const QPaintDevice* device = painter_.device();
    return p.x >= 0 && p.y >= 0 && p.x < device->width() && p.y < device->height();
}

// The painter sets a one-pixel line pixel by pixel, some ten times slower than a fill of the
// same pixels; the axes, grids and ticks of a graph are such lines, drawn anew with every
// picture. A horizontal or vertical line of a flat-capped one-pixel pen covers [low, high)
// along its axis (one pixel if its ends meet), in either direction. A dotted one sets every
// third of those pixels from the end it starts at; the painter starts the pattern again where
// a line enters its clip, so dotted lines are set here only when nothing is clipped.
bool QPainterTarget::FillAxisLine(DrawPoint from, DrawPoint to, const DrawPen& pen) {
    // A line whose ends meet counts as horizontal and is then one pixel long.
    const bool horizontal = from.y == to.y;
    if (pen.width > 1 || (!horizontal && from.x != to.x) ||
        (pen.style != PenStyle::Solid && pen.style != PenStyle::Dot) || !FillsPixelsDirectly())
        return false;
    const bool dotted = pen.style == PenStyle::Dot;
    if (dotted && (painter_.hasClipping() || !OnDevice(from) || !OnDevice(to))) return false;
    const std::int32_t start = horizontal ? from.x : from.y;
    const std::int32_t end = horizontal ? to.x : to.y;
    const std::int32_t low = std::min(start, end);
    // Keeps at least one pixel: from 5 to 5, low is 5 and high becomes 6.
    const std::int32_t high = std::max(std::max(start, end), low + 1);
    const std::int32_t length = high - low;
    if (!dotted) {
        const QColor color = ToQColor(pen.color);
        if (horizontal)
            painter_.fillRect(low, from.y, length, 1, color);
        else
            painter_.fillRect(from.x, low, 1, length, color);
        return true;
    }
    // The strip's dots lie at 0, 3, 6, ...: it is read from where the line's first dot falls.
    const std::int32_t firstDot = end >= start ? low : high - 1;
    // In C++ the remainder of a negative number is not positive; adding the step and taking the
    // remainder again brings it into 0 to kDotStep - 1.
    const std::int32_t offset = ((low - firstDot) % kDotStep + kDotStep) % kDotStep;
    const QImage& strip = DotStrip(horizontal, pen.color, offset + length);
    if (horizontal)
        painter_.drawImage(QRect(low, from.y, length, 1), strip, QRect(offset, 0, length, 1));
    else
        painter_.drawImage(QRect(from.x, low, 1, length), strip, QRect(0, offset, 1, length));
    return true;
}

// Returns a row or column of dots at least as long as asked for. Each direction keeps one strip
// and its colour, so alternating between horizontal and vertical grid lines rebuilds nothing. The
// reference holds until the strip is next rebuilt.
const QImage& QPainterTarget::DotStrip(bool horizontal, std::uint32_t color, std::int32_t length) {
    QImage& strip = horizontal ? dotRow_ : dotColumn_;
    const std::int32_t has = horizontal ? strip.width() : strip.height();
    if (strip.isNull() || has < length || dotColor_[horizontal ? 0 : 1] != color) {
        const QPaintDevice* device = painter_.device();
        // Made longer than the device by one step, so that a line on the device fits at any offset
        // and a longer line does not force a rebuild.
        const std::int32_t made =
            std::max(length, (horizontal ? device->width() : device->height()) + kDotStep);
        strip = horizontal ? QImage(made, 1, QImage::Format_ARGB32_Premultiplied)
                           : QImage(1, made, QImage::Format_ARGB32_Premultiplied);
        // The gaps are transparent, so drawing the strip leaves the pixels between the dots as
        // they were.
        strip.fill(Qt::transparent);
        const QRgb dot = ToQColor(color).rgb();
        for (std::int32_t at = 0; at < made; at += kDotStep)
            strip.setPixel(horizontal ? at : 0, horizontal ? 0 : at, dot);
        dotColor_[horizontal ? 0 : 1] = color;
    }
    return strip;
}

// A rectangle from (x0, y0) to (x1, y1) fills [x0, x1) x [y0, y1), and a one-pixel outline
// sets its whole border, right and bottom included. Rectangles of no width or height and ones
// that leave the device are left to the painter, whose outline then differs.
bool QPainterTarget::FillRectanglePolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                                          const DrawBrush& brush) {
    if (points.size() != 4 || !brush.solid || pen.width > 1 ||
        (pen.style != PenStyle::Solid && pen.style != PenStyle::Null))
        return false;
    // Classes the side from point i to the next, wrapping from 3 to 0: vertical, horizontal or
    // slanted. For (0,0), (10,0), (10,5), (0,5) the sides are h, v, h, v.
    const auto side = [&](std::size_t i) {
        const DrawPoint a = points[i];
        const DrawPoint b = points[(i + 1) % 4];
        return a.x == b.x ? 'v' : a.y == b.y ? 'h' : 'x';
    };
    const char first = side(0);
    const char second = first == 'h' ? 'v' : 'h';
    // Four alternating sides prove an upright rectangle in either winding direction and make
    // points 0 and 2 opposite corners, which the lines below use.
    if (first == 'x' || side(1) != second || side(2) != first || side(3) != second) return false;
    const std::int32_t x0 = std::min(points[0].x, points[2].x);
    const std::int32_t x1 = std::max(points[0].x, points[2].x);
    const std::int32_t y0 = std::min(points[0].y, points[2].y);
    const std::int32_t y1 = std::max(points[0].y, points[2].y);
    // The device test covers (x1, y1) too, because the outline sets that corner pixel although the
    // fill stops before it.
    if (x0 == x1 || y0 == y1 || !FillsPixelsDirectly() || !OnDevice({x0, y0}) ||
        !OnDevice({x1, y1}))
        return false;
    // The fill goes first, since the outline covers its left column and top row.
    painter_.fillRect(x0, y0, x1 - x0, y1 - y0, ToQColor(brush.color));
    if (pen.style == PenStyle::Solid) {
        const QColor color = ToQColor(pen.color);
        // With x0 = 2 and x1 = 5 the fill covers columns 2 to 4 and this row columns 2 to 5. The
        // two side columns leave out the corners, which the rows have already set.
        painter_.fillRect(x0, y0, x1 - x0 + 1, 1, color);
        painter_.fillRect(x0, y1, x1 - x0 + 1, 1, color);
        painter_.fillRect(x0, y0 + 1, 1, y1 - y0 - 1, color);
        painter_.fillRect(x1, y0 + 1, 1, y1 - y0 - 1, color);
    }
    return true;
}

void QPainterTarget::DrawLine(DrawPoint from, DrawPoint to, const DrawPen& pen) {
    if (FillAxisLine(from, to, pen)) return;
    painter_.setPen(PenOf(pen));
    painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QPainterTarget::DrawPolyline(std::span<const DrawPoint> points, const DrawPen& pen) {
    painter_.setPen(PenOf(pen));
    painter_.drawPolyline(ToQPolygon(points));
}

void QPainterTarget::DrawPolyBezier(std::span<const DrawPoint> points, const DrawPen& pen) {
    // One start point and three more for each curve: 7 points give two curves, starting at i = 1
    // and i = 4. Points left over after the last full group are ignored.
    if (points.size() < 4) return;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    // drawPath would also fill the path with the painter's current brush, so a hollow one is set.
    Use(pen, DrawBrush{false, 0});
    painter_.drawPath(path);
}

void QPainterTarget::DrawPolygon(std::span<const DrawPoint> points, const DrawPen& pen,
                                 const DrawBrush& brush) {
    if (FillRectanglePolygon(points, pen, brush)) return;
    Use(pen, brush);
    painter_.drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

void QPainterTarget::DrawEllipse(const PixelRect& box, const DrawPen& pen, const DrawBrush& brush) {
    Use(pen, brush);
    painter_.drawEllipse(OutlineBox(box));
}

void QPainterTarget::DrawRectangle(const PixelRect& box, const DrawPen& pen,
                                   const DrawBrush& brush) {
    Use(pen, brush);
    painter_.drawRect(OutlineBox(box));
}

// Inverts the pixels under the dotted outline, so drawing the same box again removes it. Save and
// restore keep the composition mode from affecting later drawing.
void QPainterTarget::DrawFocusRect(const PixelRect& box) {
    painter_.save();
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(OutlineBox(box));
    painter_.restore();
}

void QPainterTarget::FillRect(const PixelRect& box, std::uint32_t color) {
    // Width and height are plain differences, so the right column and the bottom row of the box
    // are not filled.
    painter_.fillRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top),
                      ToQColor(color));
}

// Finds or makes the entry for a font. Face and height suffice as key because ToQFont uses nothing
// else; the escapement is applied while drawing. The reference holds until a later call clears the
// store.
QPainterTarget::FontTexts& QPainterTarget::Fetch(const DrawFont& font) {
    // Metrics depend on the device's resolution, so all entries are dropped when the painter has
    // moved to another device.
    if (painter_.device() != textDevice_) {
        fonts_.clear();
        textDevice_ = painter_.device();
    }
    const std::pair<std::string, std::int32_t> key(font.face, font.height);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        constexpr std::size_t kMostFonts = 16;
        if (fonts_.size() >= kMostFonts) fonts_.clear();
        QFont qfont = ToQFont(font);
        QFontMetrics metrics(qfont, painter_.device());
        // The ascent in entry.metrics is a whole number; DrawText needs the exact one to place a
        // static text.
        const qreal ascent = QFontMetricsF(qfont, painter_.device()).ascent();
        found = fonts_.emplace(key, FontTexts{std::move(qfont), metrics, ascent, {}}).first;
    }
    return found->second;
}

// Lays a text out once per font and keeps the result with its width, for DrawText and MeasureText
// alike. A full store is emptied as a whole, which ends references handed out earlier.
const QPainterTarget::LaidText& QPainterTarget::Lay(FontTexts& entry, std::string_view text) {
    const std::string key(text);
    auto found = entry.texts.find(key);
    if (found == entry.texts.end()) {
        // Readouts that change with every picture must not grow the store without end.
        constexpr std::size_t kMostTexts = 1024;
        if (entry.texts.size() >= kMostTexts) entry.texts.clear();
        const QString s = ToQString(text);
        LaidText laid{QStaticText(s), entry.metrics.horizontalAdvance(s)};
        // By default QStaticText guesses the format, and a label containing tags would be drawn as
        // markup.
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.prepare(QTransform(), entry.font);
        found = entry.texts.emplace(key, std::move(laid)).first;
    }
    return found->second;
}

void QPainterTarget::DrawText(DrawPoint at, std::string_view text, const DrawFont& font,
                              std::uint32_t color, TextHAlign hAlign, TextVAlign vAlign) {
    FontTexts& entry = Fetch(font);
    const LaidText& laid = Lay(entry, text);
    // The offset runs along the text, before rotation: centred, a text 41 wide starts 20 pixels to
    // the left of the point.
    const int dx = hAlign == TextHAlign::Left     ? 0
                   : hAlign == TextHAlign::Centre ? -laid.width / 2
                                                  : -laid.width;
    // Gives the baseline's distance below the point: the ascent puts the top of the text there,
    // the negative descent its bottom.
    const int baseline = vAlign == TextVAlign::Top        ? entry.metrics.ascent()
                         : vAlign == TextVAlign::Baseline ? 0
                                                          : -entry.metrics.descent();
    painter_.save();
    painter_.setFont(entry.font);
    painter_.setPen(ToQColor(color));
    // Moving the origin to the point first makes the text turn around that point, with dx and
    // baseline measured in the turned system.
    painter_.translate(at.x, at.y);
    // The escapement counts tenths of a degree counterclockwise, while the painter turns
    // clockwise: 900 becomes -90 degrees, and the text runs upwards.
    if (font.escapement != 0) painter_.rotate(-font.escapement / 10.0);
    // Pictures for files and printers keep their texts as texts.
    if (painter_.paintEngine() != nullptr &&
        painter_.paintEngine()->type() == QPaintEngine::Raster) {
        // The static text hangs from its top, its baseline one unrounded ascent below.
        painter_.drawStaticText(QPointF(dx, baseline - entry.ascent), laid.text);
    } else {
        painter_.drawText(QPoint(dx, baseline), laid.text.text());
    }
    painter_.restore();
}

TextSize QPainterTarget::MeasureText(std::string_view text, const DrawFont& font) {
    FontTexts& entry = Fetch(font);
    // Uses the same store as DrawText, so a text measured first is already laid out when it is
    // drawn. The height is the font's, even for an empty text.
    return {Lay(entry, text).width, entry.metrics.height()};
}

// An empty polygon turns clipping off; any other replaces the previous clip instead of narrowing
// it. While a clip is set, FillAxisLine leaves dotted lines to the painter.
void QPainterTarget::SetClip(std::span<const DrawPoint> polygon) {
    if (polygon.empty()) {
        painter_.setClipping(false);
        return;
    }
    painter_.setClipRegion(QRegion(ToQPolygon(polygon), Qt::OddEvenFill));
}

ImageDrawWindow::ImageDrawWindow(std::int32_t width, std::int32_t height, Bitmaps bitmaps)
    : image_(width, height, QImage::Format_RGB32),
      painter_(std::make_unique<QPainter>(&image_)),
      target_(std::make_unique<QPainterTarget>(*painter_)),
      bitmaps_(bitmaps) {
    image_.fill(Qt::white);
}

ImageDrawWindow::~ImageDrawWindow() = default;

void ImageDrawWindow::Finish() {
    // Ending an inactive painter makes Qt print a warning, so a second call does nothing. After
    // this the target can no longer draw.
    if (painter_->isActive()) painter_->end();
}

PixelRect ImageDrawWindow::ClientRect() const { return {0, 0, image_.width(), image_.height()}; }

std::unique_ptr<IDrawBitmap> ImageDrawWindow::CreateBitmap(std::int32_t width,
                                                           std::int32_t height) {
    // An image without pixels cannot be painted on, so the caller gets null and has to check for
    // it.
    if (width <= 0 || height <= 0) return nullptr;
    // The device asks for one pixel more than the client area each way; drawn there, it is
    // clipped either way.
    if (bitmaps_ == Bitmaps::Own && width >= image_.width() && height >= image_.height())
        return std::make_unique<WindowImageBitmap>(image_, *target_);
    return std::make_unique<ImageBitmap>(width, height);
}
