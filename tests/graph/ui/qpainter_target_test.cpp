#include "graph/ui/qpainter_target.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "tests/graph/plot_curves.h"

namespace {

QRgb Rgb(std::uint32_t bgr) {
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

TEST(QPainterTarget, PolygonsAndClipsUseTheOddEvenRule) {
    ImageDrawWindow window(100, 100);
    IDrawTarget& target = window.Target();
    target.FillRect({0, 0, 100, 100}, 0xFFFFFF);
    // A star whose centre is covered twice: odd-even leaves it empty.
    const DrawPoint star[] = {{50, 5}, {79, 95}, {3, 38}, {97, 38}, {21, 95}};
    target.DrawPolygon(star, {0, 0, PenStyle::Null}, {true, 0x0000FF});
    // Clip to the left half; a line across the whole width shows only there.
    const DrawPoint half[] = {{0, 0}, {50, 0}, {50, 100}, {0, 100}};
    target.SetClip(half);
    target.DrawLine({0, 98}, {99, 98}, {0x00FF00, 0, PenStyle::Solid});
    target.SetClip({});
    window.Finish();
    const QImage& image = window.Image();
    EXPECT_EQ(image.pixel(50, 55), Rgb(0xFFFFFF));
    EXPECT_EQ(image.pixel(50, 20), Rgb(0x0000FF));
    EXPECT_EQ(image.pixel(10, 98), Rgb(0x00FF00));
    EXPECT_EQ(image.pixel(80, 98), Rgb(0xFFFFFF));
}

// What the painter itself sets for a pen of ours: one pixel, flat ends, as the target makes it.
QPen PlainPen(const DrawPen& pen) {
    QPen q(QColor(Rgb(pen.color)));
    q.setWidth(pen.width);
    q.setStyle(pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::RoundJoin);
    return q;
}

// Horizontal and vertical lines and rectangles are set by fills where the painter would set
// them pixel by pixel: the same pixels as the painter's own lines and outlined polygons, in
// both directions, of no length, across the edges, one after another with one painter, among
// dotted ones, and with a clip.
TEST(QPainterTarget, FilledLinesAndRectanglesLeaveThePaintersPixels) {
    constexpr int kSide = 40;
    std::mt19937 random(7);
    const auto coordinate = [&] { return static_cast<std::int32_t>(random() % 50) - 5; };
    const DrawPoint clip[] = {{3, 4}, {31, 4}, {31, 27}, {3, 27}};
    for (const bool clipped : {false, true})
        for (int picture = 0; picture < 60; ++picture) {
            ImageDrawWindow window(kSide, kSide);
            QImage expected(kSide, kSide, QImage::Format_RGB32);
            expected.fill(Qt::white);
            window.Target().FillRect({0, 0, kSide, kSide}, 0xFFFFFF);
            QPainter plain(&expected);
            if (clipped) {
                window.Target().SetClip(clip);
                plain.setClipRegion(QRegion(QRect(3, 4, 28, 23)));
            }
            for (int shape = 0; shape < 6; ++shape) {
                const DrawPen pen{static_cast<std::uint32_t>(random() & 0xFFFFFF),
                                  static_cast<std::int32_t>(random() % 2),
                                  random() % 2 == 0 ? PenStyle::Solid : PenStyle::Dot};
                const std::int32_t a = coordinate(), b = coordinate(), c = coordinate();
                std::int32_t d = coordinate();
                if (shape % 3 == 2) {
                    // A rectangle, its corners in either turn, sometimes flat.
                    if (picture % 7 == 0) d = b;
                    const DrawPen outline{pen.color, pen.width, PenStyle::Solid};
                    const DrawBrush brush{true, static_cast<std::uint32_t>(random() & 0xFFFFFF)};
                    const std::vector<DrawPoint> corners =
                        shape == 2 ? std::vector<DrawPoint>{{a, b}, {c, b}, {c, d}, {a, d}}
                                   : std::vector<DrawPoint>{{a, b}, {a, d}, {c, d}, {c, b}};
                    window.Target().DrawPolygon(corners, outline, brush);
                    plain.setPen(PlainPen(outline));
                    plain.setBrush(QColor(Rgb(brush.color)));
                    QPolygon polygon;
                    for (const DrawPoint& p : corners) polygon << QPoint(p.x, p.y);
                    plain.drawPolygon(polygon, Qt::OddEvenFill);
                    continue;
                }
                const std::int32_t end = picture % 5 == 0 ? a : b;
                const DrawPoint from = shape % 2 == 0 ? DrawPoint{a, c} : DrawPoint{c, a};
                const DrawPoint to = shape % 2 == 0 ? DrawPoint{end, c} : DrawPoint{c, end};
                window.Target().DrawLine(from, to, pen);
                plain.setPen(PlainPen(pen));
                plain.drawLine(from.x, from.y, to.x, to.y);
            }
            plain.end();
            window.Finish();
            ASSERT_EQ(window.Image(), expected)
                << "picture " << picture << (clipped ? " clipped" : "");
        }
}

TEST(QPainterTarget, TextIsMeasuredInPixelsAndGrowsWithTheFont) {
    ImageDrawWindow window(200, 50);
    const TextSize small = window.Target().MeasureText("mA", {"Arial", 12, 0});
    const TextSize large = window.Target().MeasureText("mA", {"Arial", 24, 0});
    EXPECT_GT(small.width, 5);
    EXPECT_GT(large.width, small.width);
    EXPECT_GE(large.height, 24);
    window.Finish();
}

// Labels are laid out once and kept: drawn again, after other fonts and texts, turned or in
// every alignment, they give the very pixels a plain QPainter text draws.
TEST(QPainterTarget, KeptTextDrawsThePixelsOfAPlainText) {
    struct Case {
        const char* text;
        DrawFont font;
        TextHAlign hAlign;
        TextVAlign vAlign;
    };
    const Case cases[] = {
        {"1.25e-3", {"Arial", 12, 0}, TextHAlign::Left, TextVAlign::Top},
        {"-0.5", {"Arial", 12, 0}, TextHAlign::Centre, TextVAlign::Baseline},
        {"I / mA", {"Arial", 14, 900}, TextHAlign::Centre, TextVAlign::Bottom},
        {"E / V", {"Courier New", 11, 450}, TextHAlign::Right, TextVAlign::Top},
        {"\xc2\xb5" "A \xce\xa9", {"Arial", 16, 0}, TextHAlign::Right, TextVAlign::Bottom},
    };
    const DrawPoint at{100, 60};
    const auto plain = [&at](const Case& c) {
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        QFont font(QString::fromStdString(c.font.face));
        font.setPixelSize(c.font.height);
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font, &image);
        const QString text = QString::fromUtf8(c.text);
        const int width = metrics.horizontalAdvance(text);
        const int dx = c.hAlign == TextHAlign::Left     ? 0
                       : c.hAlign == TextHAlign::Centre ? -width / 2
                                                        : -width;
        const int dy = c.vAlign == TextVAlign::Top        ? metrics.ascent()
                       : c.vAlign == TextVAlign::Baseline ? 0
                                                          : -metrics.descent();
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.translate(at.x, at.y);
        painter.rotate(-c.font.escapement / 10.0);
        painter.drawText(QPoint(dx, dy), text);
        painter.end();
        return image;
    };
    ImageDrawWindow window(200, 120);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + ", pass " + std::to_string(pass));
            window.Target().FillRect({0, 0, 200, 120}, 0xFFFFFF);
            window.Target().DrawText(at, c.text, c.font, 0, c.hAlign, c.vAlign);
            const QImage expected = plain(c);
            const QImage& drawn = window.Image();
            std::int32_t differing = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    if (drawn.pixel(x, y) != expected.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0);
        }
    }
    window.Finish();
}

// A whole plot through the off-screen bitmap: the picture arrives on the window once the
// pass ends, with the data drawn in the line colour.
TEST(QPainterTarget, PlotReachesTheWindowThroughTheBitmap) {
    TZtAattributes attributes;
    attributes.mdataoutlook.linecolor = 0x0000FF;
    TZDdevice device(attributes.mcoloretc);
    Tzointtransform cursor;
    TZtdata data;
    data.LineList().Clear();
    plot_curves::Voltammogram(*data.GetLine(1), 10'000, 1e-9L);
    PlotGraph graph{attributes, device, cursor, &data};
    win2d plot(graph);
    ImageDrawWindow window(800, 600);
    device.BeginPaint(window);
    plot.Draw();
    EXPECT_EQ(window.Image().pixel(400, 300), qRgb(255, 255, 255));  // not yet copied
    device.EndPaint();
    window.Finish();
    ASSERT_TRUE(device.BitmapInUse);
    int red = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (window.Image().pixel(x, y) == qRgb(255, 0, 0)) ++red;
    EXPECT_GT(red, 1000);
}

// A window shown only between passes keeps its bitmap's picture on its own image: each pass
// leaves the picture a bitmap apart leaves, the second one covering the first whole.
TEST(QPainterTarget, OwnImageBitmapLeavesTheSamePictures) {
    const auto draw = [](ImageDrawWindow::Bitmaps bitmaps) {
        TZtAattributes attributes;
        attributes.mdataoutlook.linecolor = 0x0000FF;
        TZDdevice device(attributes.mcoloretc);
        Tzointtransform cursor;
        TZtdata data;
        PlotGraph graph{attributes, device, cursor, &data};
        win2d plot(graph);
        ImageDrawWindow window(400, 300, bitmaps);
        std::vector<QImage> pictures;
        for (const std::int32_t rows : {10'000, 300}) {
            data.LineList().Clear();
            plot_curves::Voltammogram(*data.GetLine(1), rows, 1e-9L * rows);
            device.BeginPaint(window);
            plot.Draw();
            device.EndPaint();
            pictures.push_back(window.Image().copy());
        }
        window.Finish();
        return pictures;
    };
    const std::vector<QImage> apart = draw(ImageDrawWindow::Bitmaps::Apart);
    const std::vector<QImage> own = draw(ImageDrawWindow::Bitmaps::Own);
    ASSERT_EQ(apart.size(), own.size());
    for (std::size_t pass = 0; pass < apart.size(); ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass + 1));
        std::int32_t differing = 0;
        for (int y = 0; y < apart[pass].height(); ++y)
            for (int x = 0; x < apart[pass].width(); ++x)
                if (own[pass].pixel(x, y) != apart[pass].pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
    EXPECT_NE(apart[0], apart[1]);
}

// Lines of a noisy walk drawn with and without column folding: the pictures must be the same
// pixel for pixel, for thin and wide pens, with and without the skip rule, whether a column run
// ends by leaving its column, by a move or at the end of the pass.
TEST(QPainterTarget, ColumnFoldingDrawsTheSamePixels) {
    struct Case {
        const char* name;
        std::int32_t penWidth;
        std::int32_t skipDistance;
        std::int32_t rowsPerColumn;
    };
    const Case cases[] = {
        {"cosmetic pen", 0, 0, 40},          {"one pixel pen, skip rule", 1, 2, 40},
        {"two pixel pen", 2, 0, 25},         {"three pixel pen, skip rule", 3, 2, 60},
        {"cosmetic pen, few rows", 0, 0, 3}, {"cosmetic pen, skip rule", 0, 2, 7},
    };
    const auto draw = [](const Case& c, bool folding, std::uint64_t seed) {
        Tcoloretc colors;
        colors.Bitmapmode = false;
        TZDdevice device(colors);
        ImageDrawWindow window(120, 100);
        device.BeginPaint(window);
        window.Target().FillRect({0, 0, 120, 100}, 0xFFFFFF);
        device.SetDataPen(1, c.penWidth, 0x0000FF);
        device.SkipDistance = c.skipDistance;
        device.SetColumnFolding(folding);
        std::uint64_t state = seed;
        const auto next = [&state](std::int32_t range) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(range));
        };
        device.MoveTo(5, 50);
        for (std::int32_t row = 0; row < 100 * c.rowsPerColumn; ++row) {
            const std::int32_t x = 5 + row / c.rowsPerColumn;
            if (next(500) == 0) device.MoveTo(x, next(100));
            device.LineTo(x, 30 + next(40) + (next(50) == 0 ? next(30) : 0));
        }
        // The last run climbs to a new high: its top pixel is the end of a line.
        device.LineTo(105, 20);
        device.LineTo(105, 60);
        device.LineTo(105, 10);
        device.LineTo(105, 90);
        device.EndPaint();
        window.Finish();
        return window.Image();
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const QImage folded = draw(c, true, seed);
            const QImage everyLine = draw(c, false, seed);
            std::int32_t differing = 0;
            for (int y = 0; y < everyLine.height(); ++y)
                for (int x = 0; x < everyLine.width(); ++x)
                    if (folded.pixel(x, y) != everyLine.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0);
        }
    }
}

}  // namespace
