/*
 * Checks the paint device and the bar bodies by comparing recorded drawing calls (points, boxes,
 * pens, fonts, clips) with worked numbers. The device tests share a fixture that joins one colour
 * set, one recording window and one device: a test opens a pass, draws, and reads the window's
 * records back. Records of successive passes pile up in the same target, so counts and indices run
 * over the whole test. With the off-screen bitmap on, drawing lands in the bitmap's own target and
 * the window sees only the copy made when the pass ends. The shape tests need no device and draw
 * straight onto a target.
 */
#include "graph/z_dev.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/recording_target.h"
#include "graph/z_pars.h"
#include "graph/z_shades.h"
#include "platform/errors.h"

namespace {

// A device on a recording window, Bitmapmode off unless a test turns it on.
struct Device {
    explicit Device(std::int32_t width = 640, std::int32_t height = 480) : window(width, height) {
        // Set after the device is built, yet it still counts, because the device reads this same
        // colour set later. With the bitmap on, the window would record only copies, and Texts()
        // and Drawn().Lines() would find nothing.
        colors.Bitmapmode = false;
    }
    void Begin() { device.BeginPaint(window); }
    RecordingTarget& Drawn() { return window.WindowTarget(); }
    // Picks the text records out of everything drawn so far, in drawing order, so that background
    // fills and lines don't shift the indices.
    std::vector<DrawRecord> Texts() {
        std::vector<DrawRecord> texts;
        for (const DrawRecord& r : Drawn().Records())
            if (r.op == DrawOp::Text) texts.push_back(r);
        return texts;
    }

    // Members are built in this order, and the device is constructed from the colours, so colours
    // must stay declared above it. They also outlive it, as destruction runs the other way.
    Tcoloretc colors;
    RecordingWindow window;
    TZDdevice device{colors};
};

TEST(TZDdevice, FontScaleFollowsTheWindowWidth) {
    struct Case {
        std::int32_t width, fontScale, kind1Height, kind3Height, kind4Height;
    };
    // The scales fit width * 1000 / 400, held at 1000: 300 gives 750 and 200 gives 500, while 401
    // and 1200 both stay at 1000. Heights follow with the fraction dropped: kind 3 is 22 high at
    // full scale, and 22 * 750 / 1000 = 16.5 becomes 16.
    const Case cases[] = {{300, 750, 12, 16, 15},
                          {401, 1000, 16, 22, 20},
                          {1200, 1000, 16, 22, 20},
                          {200, 500, 8, 11, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Device d(c.width, 300);
        d.Begin();
        EXPECT_EQ(d.device.FontScale, c.fontScale);
        d.device.SetTextStyle(1);
        EXPECT_EQ(d.device.Font().height, c.kind1Height);
        d.device.SetTextStyle(3);
        EXPECT_EQ(d.device.Font().height, c.kind3Height);
        d.device.SetTextStyle(4);
        EXPECT_EQ(d.device.Font().height, c.kind4Height);
        // The escapement is an angle in tenths of a degree, so 900 is a quarter turn: text that
        // runs upwards. It doesn't change with the scale.
        EXPECT_EQ(d.device.Font().escapement, 900);
    }
}

TEST(TZDdevice, LineToSkipsSegmentsWithinTheSkipDistance) {
    Device d;
    d.Begin();
    d.device.MoveTo(0, 0);
    d.device.LineTo(10, 10);
    // Distance is measured per axis from LastPoint, the end of the last accepted line, and a point
    // exactly 2 away in both still counts as near. Skipped points leave LastPoint alone, so (8,
    // 12) is also measured from (10, 10).
    d.device.SkipDistance = 2;
    d.device.LineTo(12, 12);  // 2 away in both directions: nothing
    d.device.LineTo(8, 12);
    d.device.LineTo(13, 10);  // 3 away in x: drawn from the current position
    d.device.MoveTo(50, 50);
    d.device.LineTo(14, 11);  // within reach of LastPoint (13, 10): nothing, even after a move
    const std::vector<DrawRecord> lines = d.Drawn().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<DrawPoint>{{0, 0}, {10, 10}}));
    EXPECT_EQ(lines[1].points, (std::vector<DrawPoint>{{10, 10}, {13, 10}}));
    EXPECT_EQ(d.device.LastPoint, (DrawPoint{13, 10}));
    // A skipped LineTo leaves the current position where MoveTo put it. MoveTo in turn left
    // LastPoint at (13, 10), so the two can lie far apart.
    EXPECT_EQ(d.device.CurrentPosition(), (DrawPoint{50, 50}));
}

// Column folding: the lines drawn for a walk that stays in column 10, then leaves it.
TEST(TZDdevice, ColumnFoldingDrawsAColumnRunAsItsExtremes) {
    using Line = std::vector<DrawPoint>;
    struct Case {
        const char* name;
        std::vector<std::int32_t> ys;  // rows in column 10 after the move to (0, 50)
        std::vector<Line> lines;       // ending with the line to (20, 50)
    };
    // The line that enters the column is drawn as it is; the points after it become a run. For 60,
    // 40, 80, 70, 55 the run's extremes are 40 and 80, drawn in the order they were reached, and
    // then a line goes to 55, where the walk really stopped. If the last point is itself the later
    // extreme, as with 60, 40, 70, 90, that extra line falls away.
    const Case cases[] = {
        {"a point in the column", {60}, {{{0, 50}, {10, 60}}, {{10, 60}, {20, 50}}}},
        {"last point inside the run",
         {60, 40, 80, 70, 55},
         {{{0, 50}, {10, 60}},
          {{10, 60}, {10, 40}},
          {{10, 40}, {10, 80}},
          {{10, 80}, {10, 55}},
          {{10, 55}, {20, 50}}}},
        {"last point a new high",
         {60, 40, 70, 90},
         {{{0, 50}, {10, 60}}, {{10, 60}, {10, 40}}, {{10, 40}, {10, 90}}, {{10, 90}, {20, 50}}}},
        {"last point a new low",
         {60, 70, 45, 30},
         {{{0, 50}, {10, 60}}, {{10, 60}, {10, 70}}, {{10, 70}, {10, 30}}, {{10, 30}, {20, 50}}}},
        {"last point back on the high",
         {60, 80, 40, 80},
         {{{0, 50}, {10, 60}},
          {{10, 60}, {10, 80}},
          {{10, 80}, {10, 40}},
          {{10, 40}, {10, 80}},
          {{10, 80}, {20, 50}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        d.Begin();
        d.device.SetColumnFolding(true);
        d.device.MoveTo(0, 50);
        for (std::int32_t y : c.ys) {
            d.device.LineTo(10, y);
            EXPECT_EQ(d.device.LastPoint, (DrawPoint{10, y}));  // the skip rule's reference
        }
        // Leaving column 10 is what draws the pending run; without this line the expected list
        // would lack its folded part.
        d.device.LineTo(20, 50);
        std::vector<Line> lines;
        for (const DrawRecord& r : d.Drawn().Lines()) lines.push_back(r.points);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TZDdevice, ColumnFoldingKeepsTheSkipRuleAndTheOrderOfDrawing) {
    Device d;
    d.Begin();
    d.device.SelectPen(1);
    d.device.SetDataPen(1, 0, 0x00FF00);
    d.device.SetColumnFolding(true);
    d.device.SkipDistance = 2;
    // Here the move itself starts in column 5, so no entering line comes first and the whole walk
    // is pending. The accepted rows are 10, 30 and 20, which fold into 0 to 30 and 30 to 20.
    d.device.MoveTo(5, 0);
    for (std::int32_t y : {10, 12, 30, 28, 31, 20}) d.device.LineTo(5, y);  // 12, 28, 31 skipped
    EXPECT_TRUE(d.Drawn().Lines().empty());
    // A pen change draws what is pending first, with the pen it was gathered with.
    d.device.SetDataPen(1, 0, 0x0000FF);
    ASSERT_EQ(d.Drawn().Lines().size(), 2u);
    EXPECT_EQ(d.Drawn().Lines()[0].points, (std::vector<DrawPoint>{{5, 0}, {5, 30}}));
    EXPECT_EQ(d.Drawn().Lines()[1].points, (std::vector<DrawPoint>{{5, 30}, {5, 20}}));
    EXPECT_EQ(d.Drawn().Lines()[1].pen.color, 0x00FF00u);
    EXPECT_EQ(d.device.CurrentPosition(), (DrawPoint{5, 20}));

    // Dashed lines draw every line: their pattern starts again on each.
    d.device.SetDataPen(3, 0, 0);
    for (std::int32_t y : {40, 10, 50}) d.device.LineTo(5, y);
    EXPECT_EQ(d.Drawn().Lines().size(), 5u);

    // The end of the pass draws a run still pending.
    d.device.SetDataPen(1, 0, 0);
    // Back on a solid pen, the run starts at row 50, where the dashed lines ended. It folds into
    // 50 to 0 and 0 to 60, so the last record has index 6.
    for (std::int32_t y : {0, 60}) d.device.LineTo(5, y);
    d.device.EndPaint();
    ASSERT_EQ(d.Drawn().Lines().size(), 7u);
    EXPECT_EQ(d.Drawn().Lines()[6].points, (std::vector<DrawPoint>{{5, 0}, {5, 60}}));
}

TEST(TZDdevice, MarkupWritesScriptsAndGreekLetters) {
    struct Run {
        DrawPoint at;
        std::string text;
        std::int32_t height;
    };
    // One text with the runs it should be split into and the position it should leave behind. A
    // run breaks where the markup changes the height or the baseline; the markup characters
    // themselves are not drawn.
    struct Case {
        const char* text;
        std::int32_t kind;
        std::vector<Run> runs;
        DrawPoint end;
    };
    // Width 640: font scale 1000, kind 9 height 16 (a letter 8 wide, a script letter 11 high
    // and 5 wide), kind 4 height 20 and turned upwards. Every text starts at (100, 200).
    const Case cases[] = {
        {"I@s0@n=5",
         9,
         {{{100, 200}, "I", 16}, {{108, 203}, "0", 11}, {{113, 200}, "=5", 16}},
         {129, 200}},
        {"Z@S2", 9, {{{100, 200}, "Z", 16}, {{108, 194}, "2", 11}}, {113, 200}},
        {"@gabW x", 9, {{{100, 200}, "αβΩ ξ", 16}}, {140, 200}},
        {"A@s1", 4, {{{100, 200}, "A", 20}, {{110, 190}, "1", 14}}, {100, 183}},
        {"plain", 9, {{{100, 200}, "plain", 16}}, {140, 200}},
        {"a@x@", 9, {{{100, 200}, "a", 16}}, {108, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Device d;
        d.Begin();
        d.device.SetTextStyle(c.kind);
        d.device.MoveTo(100, 200);
        d.device.DrawText(c.text);
        const std::vector<DrawRecord> texts = d.Texts();
        ASSERT_EQ(texts.size(), c.runs.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].points.front(), c.runs[i].at);
            EXPECT_EQ(texts[i].text, c.runs[i].text);
            EXPECT_EQ(texts[i].font.height, c.runs[i].height);
            EXPECT_EQ(texts[i].font.face, "Arial");
        }
        EXPECT_EQ(d.device.CurrentPosition(), c.end);
        // The script font must not outlast the text, even when the text ends inside a script, as
        // Z@S2 and A@s1 do.
        EXPECT_EQ(d.device.Font().height, c.kind == 4 ? 20 : 16);
    }
}

TEST(TZDdevice, TextAlignmentMovesTheCurrentPosition) {
    Device d;
    d.Begin();
    d.device.SetTextStyle(7);  // right, top
    d.device.MoveTo(100, 50);
    d.device.DrawText("ab");
    // Right-aligned text moves the position left by its width: two letters of 8 take x from 100 to
    // 84, so a following text would end where this one begins.
    EXPECT_EQ(d.device.CurrentPosition(), (DrawPoint{84, 50}));
    d.device.SetTextStyle(1);  // centred: stays
    d.device.DrawText("ab");
    EXPECT_EQ(d.device.CurrentPosition(), (DrawPoint{84, 50}));
    // An empty text adds no record, so the count stays at the two texts drawn before.
    d.device.DrawText("");
    EXPECT_EQ(d.Texts().size(), 2u);
    EXPECT_EQ(d.Texts()[1].hAlign, TextHAlign::Centre);
    EXPECT_EQ(d.Texts()[1].vAlign, TextVAlign::Top);
}

TEST(TZDdevice, SameTextStyleOnlyRenewsTheTextColour) {
    Device d;
    d.Begin();
    d.device.SetTextStyle(1);
    // Alignment is changed behind the style's back. Choosing style 1 again must not bring its
    // centred, top alignment back, but must still pick up the new text colour.
    d.device.SetTextAlignment(0, 0);
    d.colors.SetTextcolor(0x123456);
    d.device.SetTextStyle(1);
    EXPECT_EQ(d.device.HAlign(), TextHAlign::Left);
    EXPECT_EQ(d.device.VAlign(), TextVAlign::Bottom);
    EXPECT_EQ(d.device.TextColor(), 0x123456u);
    d.device.SetTextAngle(450);
    EXPECT_EQ(d.device.Font().escapement, 450);
}

TEST(TZDdevice, PensBrushesAndTheirRanges) {
    Device d;
    // Set before the pass begins; the data pens 1 and 3 then carry this colour.
    d.colors.SetDatacolor(0x0000FF);
    d.Begin();
    EXPECT_EQ(d.device.Pen(1), (DrawPen{0x0000FF, 0, PenStyle::Solid}));
    EXPECT_EQ(d.device.Pen(3), (DrawPen{0x0000FF, 0, PenStyle::Dot}));
    EXPECT_EQ(d.device.Pen(4), (DrawPen{0xE0E0E0, 0, PenStyle::Solid}));
    EXPECT_EQ(d.device.Pen(5), (DrawPen{0xFFB0B0, 0, PenStyle::Dot}));
    const PenStyle styles[] = {PenStyle::Null, PenStyle::Solid,   PenStyle::Dot,
                               PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot};
    // The first argument selects the line style, not the pen: whatever its value from 0 to 5, pen
    // 1 is the one that changes.
    for (int i = 0; i <= 5; ++i) {
        d.device.SetDataPen(i, 3, 0x00FF00);
        EXPECT_EQ(d.device.Pen(1), (DrawPen{0x00FF00, 3, styles[i]}));
    }
    d.device.SetPenColorIndex(2, 3);
    EXPECT_EQ(d.device.Pen(2).color, d.colors.IndexedColor(3));
    // Pen numbers run from 1 to 5, so 0 is refused here although it is a valid style number for
    // SetDataPen, where it gives the null style.
    EXPECT_THROW(d.device.SelectPen(0), platform::RangeError);
    EXPECT_THROW(d.device.SelectPen(6), platform::RangeError);
    EXPECT_THROW(d.device.SetDataPen(6, 1, 0), platform::RangeError);
    EXPECT_THROW(d.device.SetPenColorIndex(6, 1), platform::RangeError);

    d.device.SelectBrush(4);
    EXPECT_EQ(d.device.Brush(), (DrawBrush{true, d.colors.DataBGcolor()}));
    // Unlike an out-of-range pen, brush number 7 doesn't throw; it leaves a brush that fills
    // nothing.
    d.device.SelectBrush(7);
    EXPECT_FALSE(d.device.Brush().solid);
}

TEST(TZDdevice, OffScreenBitmapIsKeptUntilTheWindowResizes) {
    Device d(300, 200);
    d.colors.Bitmapmode = true;
    for (int pass = 0; pass < 2; ++pass) {
        d.Begin();
        EXPECT_TRUE(d.device.BitmapInUse);
        d.device.EndPaint();
    }
    EXPECT_EQ(d.window.BitmapsCreated(), 1);
    // The bitmap is one pixel wider than the window, 301 for 300, and the copy box after the
    // resize shows the same in both directions: 401 by 201.
    EXPECT_EQ(d.device.Bitmap()->Width, 301);
    d.window.Resize(400, 200);
    d.Begin();
    d.device.EndPaint();
    d.Begin();
    d.device.EndPaint();
    EXPECT_EQ(d.window.BitmapsCreated(), 2);
    // The window received only the copies of the finished pictures.
    for (const DrawRecord& r : d.Drawn().Records()) EXPECT_EQ(r.op, DrawOp::CopyBitmap);
    // One copy for each of the four passes: two before the resize and two after it.
    EXPECT_EQ(d.Drawn().Records().size(), 4u);
    EXPECT_EQ(d.Drawn().Records().back().box, (PixelRect{0, 0, 401, 201}));
}

// A pass resumes only over the bitmap's picture as the last pass on the window left it: it
// draws no background, and whatever came between refuses it.
TEST(TZDdevice, ResumesOnlyOverTheKeptPicture) {
    struct Case {
        const char* between;
        std::function<void(Device&)> act;
        bool resumes;
    };
    // Each entry runs between a finished bitmap pass and the attempt to resume. Passes count even
    // when they draw nothing, as the overlay and the pass on the other target show.
    const Case cases[] = {
        {"nothing", [](Device&) {}, true},
        {"an overlay",
         [](Device& d) {
             d.device.BeginOverlay();
             d.device.EndPaint();
         },
         false},
        {"a pass on another target",
         [](Device& d) {
             // The page must live until EndPaint, since the pass draws on it.
             RecordingTarget page;
             d.device.BeginOnDC(page, 100, 100);
             d.device.EndPaint();
         },
         false},
        {"a resize", [](Device& d) { d.window.Resize(400, 200); }, false},
        {"the bitmap switched off", [](Device& d) { d.colors.Bitmapmode = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        Device d(300, 200);
        d.colors.Bitmapmode = true;
        d.Begin();
        d.device.EndPaint();
        c.act(d);
        RecordingTarget& bitmap = *d.window.LastBitmapTarget();
        // Drops the records of the first pass, background included. Whatever the bitmap's target
        // holds after the resumed pass must then come from that pass, and an empty list proves
        // that no background was painted again.
        bitmap.Clear();
        ASSERT_EQ(d.device.BeginResume(d.window), c.resumes);
        // A refused resume opens no pass, so there is nothing to end.
        if (!c.resumes) continue;
        d.device.EndPaint();
        EXPECT_TRUE(bitmap.Records().empty());
        // Resumed passes chain as long as nothing else comes between.
        EXPECT_TRUE(d.device.BeginResume(d.window));
        d.device.EndPaint();
    }
}

TEST(TZDdevice, WithoutABitmapThePassDrawsOnTheWindow) {
    Device d(300, 200);
    d.colors.Bitmapmode = true;
    // The pass doesn't fail when no bitmap can be made. It falls back to the window, which then
    // gets the background directly, at its exact 300 by 200, and no copy at the end.
    d.window.FailBitmaps = true;
    d.Begin();
    EXPECT_FALSE(d.device.BitmapInUse);
    d.device.EndPaint();
    ASSERT_EQ(d.Drawn().Records().size(), 1u);
    EXPECT_EQ(d.Drawn().Records()[0].op, DrawOp::FillRect);
    EXPECT_EQ(d.Drawn().Records()[0].color, d.colors.BGcolor());
    EXPECT_EQ(d.Drawn().Records()[0].box, (PixelRect{0, 0, 300, 200}));
}

TEST(TZDdevice, ClipPolygonAppliesToLaterDrawingUntilTheNextPass) {
    Device d;
    d.Begin();
    // Corners are given flat as x, y pairs: eight numbers make four points.
    const std::int32_t clip[] = {10, 10, 100, 10, 100, 100, 10, 100};
    d.device.SetClipPolygon(clip);
    d.device.MoveTo(0, 0);
    d.device.LineTo(50, 50);
    d.device.EndPaint();
    d.Begin();
    d.device.MoveTo(0, 0);
    d.device.LineTo(60, 60);
    const std::vector<DrawRecord> lines = d.Drawn().Lines();
    ASSERT_EQ(lines.size(), 2u);
    // A record's clip is an index into Clips(), and -1 means unclipped. The index is asserted
    // first because the next check reads that entry.
    ASSERT_EQ(lines[0].clip, 0);
    EXPECT_EQ(d.Drawn().Clips()[0],
              (std::vector<DrawPoint>{{10, 10}, {100, 10}, {100, 100}, {10, 100}}));
    EXPECT_EQ(lines[1].clip, -1);
}

TEST(TZDdevice, GradientBackgroundRunsFromWhiteAtTheTop) {
    // With 510 rows each of the 255 bands is exactly 2 rows high, so band i covers rows 2i to 2i +
    // 2 and has the colour Lighten(255 - i, colour).
    Device d(300, 510);
    d.colors.GradientFill = true;
    d.colors.SetBGcolor(0x0000FF);
    d.Begin();
    const std::vector<DrawRecord>& fills = d.Drawn().Records();
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().box, (PixelRect{0, 0, 300, 2}));
    EXPECT_EQ(fills.front().color, 0xFFFFFFu);
    EXPECT_EQ(fills[1].box, (PixelRect{0, 2, 300, 4}));
    EXPECT_EQ(fills[1].color, Lighten(254, 0x0000FF));
    // Band 255, the colour itself, lies just below the box; the last band drawn is 254.
    EXPECT_EQ(fills.back().box, (PixelRect{0, 508, 300, 510}));
    EXPECT_EQ(fills.back().color, Lighten(1, 0x0000FF));
}

TEST(Shapes, LightenMovesEachColourTowardsWhite) {
    struct Case {
        std::uint8_t k;
        std::uint32_t color, expected;
    };
    // A channel at 00 rises to k itself (180 is B4) and one at FF stays put. The ends are exact:
    // 255 gives white and 0 changes nothing. The last case shows that the top byte, 01, is not a
    // colour and is kept.
    const Case cases[] = {{180, 0x000000, 0xB4B4B4},
                          {90, 0x0000FF, 0x5A5AFF},
                          {255, 0x123456, 0xFFFFFF},
                          {0, 0x123456, 0x123456},
                          {128, 0x01000000, 0x01808080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(Lighten(c.k, c.color), c.expected);
    }
}

TEST(Shapes, BarBodiesDrawTheirFacesWithoutOutline) {
    RecordingTarget target;
    Tcube2D cube(0x0000FF, 0, 0);
    cube.SetBox(10, 20, 30, 60);
    cube.Draw(target);
    const std::vector<DrawRecord>& faces = target.Records();
    // Faces come in the order front, top, side. The front has the plain colour, the top is
    // lightened by 180 (B4) and the side by 90 (5A).
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].points, (std::vector<DrawPoint>{{10, 20}, {30, 20}, {30, 60}, {10, 60}}));
    EXPECT_EQ(faces[0].brush.color, 0x0000FFu);
    // Depth 0: top and side collapse onto the front's edges.
    EXPECT_EQ(faces[1].points, (std::vector<DrawPoint>{{10, 20}, {30, 20}, {30, 20}, {10, 20}}));
    EXPECT_EQ(faces[1].brush.color, 0xB4B4FFu);
    EXPECT_EQ(faces[2].points, (std::vector<DrawPoint>{{30, 20}, {30, 60}, {30, 60}, {30, 20}}));
    EXPECT_EQ(faces[2].brush.color, 0x5A5AFFu);
    for (const DrawRecord& r : faces) EXPECT_EQ(r.pen.style, PenStyle::Null);

    target.Clear();
    Tcylinder2D cylinder(0x00FF00, 4, 3);
    cylinder.SetBox(10, 20, 30, 60);
    cylinder.Draw(target);
    ASSERT_EQ(target.Records().size(), 4u);
    // The body is 4 wider than its box, so x runs from 10 to 34. Both ends are 6 high, twice the
    // depth of 3: the lower one rests on the box's bottom at 60, the upper one is centred on its
    // top edge at 20.
    EXPECT_EQ(target.Records()[2].box, (PixelRect{10, 54, 34, 60}));
    EXPECT_EQ(target.Records()[3].box, (PixelRect{10, 17, 34, 23}));
    EXPECT_EQ(target.Records()[3].brush.color, Lighten(180, 0x00FF00));
}

TEST(Shapes, SetOffsetsCentresAndScalesTheCorners) {
    Tcube3D cube(0xFF0000, 8, 0);
    cube.SetOffsets({-4, 2}, {4, 2}, {4, -2}, {-4, -2});
    // The x offsets grow from 4 to 5 on either side, while the y offsets stay at 2.
    EXPECT_EQ(cube.Offsets[0], (DrawPoint{-5, 2}));
    EXPECT_EQ(cube.Offsets[1], (DrawPoint{5, 2}));
    EXPECT_EQ(cube.Offsets[2], (DrawPoint{5, -2}));

    RecordingTarget target;
    // The box has no width of its own, so the front's width comes from the offsets alone: 100 - 5
    // to 100 + 5, with both rows moved down by 2.
    cube.SetBox(100, 50, 100, 150);
    cube.Draw(target);
    ASSERT_EQ(target.Records().size(), 3u);
    EXPECT_EQ(target.Records()[0].points,
              (std::vector<DrawPoint>{{95, 52}, {105, 52}, {105, 152}, {95, 152}}));

    const std::int32_t values[] = {1, 2, 3, 4, 5, 6};
    // The 5 is the last index, not a count: values 0 to 5 make three x, y pairs, the third being
    // (5, 6).
    cube.SetPoints(values, 5);
    EXPECT_EQ(cube.PointCount, 3);
    EXPECT_EQ(cube.Points[2], (DrawPoint{5, 6}));
    EXPECT_THROW(cube.SetPoints(values, 7), platform::RangeError);
}

}  // namespace
