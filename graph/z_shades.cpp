/*
 * Paints bar bodies and a vertical colour gradient as filled areas without outlines. Each Draw
 * works out corner points from the box and the depth or offsets and hands them to Face and Oval;
 * later areas paint over earlier ones, so their order matters. The solid bars scale their corners
 * in SetOffsets and not while drawing, so the size must be set before it is called. The gradient
 * needs Setup before a fill, which reads the band height and centre band kept there.
 */
#include "graph/z_shades.h"

#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/rounding.h"

namespace {

constexpr DrawPen kNullPen{0, 0, PenStyle::Null};
constexpr int kBands = 255;

DrawPoint Add(DrawPoint a, DrawPoint b) { return {a.x + b.x, a.y + b.y}; }

}  // namespace

std::uint32_t Lighten(std::uint8_t k, std::uint32_t color) {
    std::uint32_t result = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t b = (color >> shift) & 0xFF;
        // The amount added is at most 255 - b, so a channel never spills into the next one when
        // shifted back. With k = 180, b = 100 becomes 100 + round(109.41) = 209.
        const std::int64_t lighter =
            b + platform::Round((255 - b) * static_cast<long double>(k) / 255);
        result |= static_cast<std::uint32_t>(lighter) << shift;
    }
    return result;
}

Tshape::Tshape(std::uint32_t color) : color_(color) {}

void Tshape::SetBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
}

void Tshape::SetPoints(std::span<const std::int32_t> values, std::int32_t high) {
    const std::int32_t count = high / 2 + 1;
    // A negative high is tested by itself because -1 / 2 + 1 is 1 and would pass as a count. Both
    // 6 and 7 give four points and need eight values. The checks precede the first write, so a
    // throw leaves the old points in place.
    if (high < 0 || count > static_cast<std::int32_t>(Points.size()) ||
        static_cast<std::size_t>(2 * count) > values.size())
        throw platform::RangeError();
    PointCount = count;
    for (std::int32_t i = 0; i < count; ++i)
        Points[static_cast<std::size_t>(i)] = {values[static_cast<std::size_t>(2 * i)],
                                               values[static_cast<std::size_t>(2 * i + 1)]};
}

void Tshape::Face(IDrawTarget& target, std::uint32_t color,
                  std::span<const DrawPoint> corners) const {
    target.DrawPolygon(corners, kNullPen, DrawBrush{true, color});
}

void Tshape::Oval(IDrawTarget& target, std::uint32_t color, const PixelRect& box) const {
    target.DrawEllipse(box, kNullPen, DrawBrush{true, color});
}

Tcube2D::Tcube2D(std::uint32_t color, std::int32_t depthX, std::int32_t depthY)
    : Tshape(color), DepthX(depthX), DepthY(depthY) {}

void Tcube2D::Draw(IDrawTarget& target) const {
    const DrawPoint front[] = {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}};
    const DrawPoint top[] = {
        {Left, Top}, {Right, Top}, {Right + DepthX, Top - DepthY}, {Left + DepthX, Top - DepthY}};
    const DrawPoint side[] = {{Right, Top},
                              {Right, Bottom},
                              {Right + DepthX, Bottom - DepthY},
                              {Right + DepthX, Top - DepthY}};
    Face(target, FrontColor(), front);
    Face(target, TopColor(), top);
    Face(target, SideColor(), side);
}

void Tcylinder2D::Draw(IDrawTarget& target) const {
    const DrawPoint front[] = {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}};
    const DrawPoint side[] = {
        {Right, Top}, {Right, Bottom}, {Right + DepthX, Bottom - DepthY}, {Right + DepthX, Top}};
    Face(target, FrontColor(), front);
    Face(target, FrontColor(), side);
    // Both ovals run from Left to Right + DepthX and are 2 * DepthY high: with Top 50, Bottom 100
    // and DepthY 6 they span 88 to 100 and 44 to 56. The upper one comes last so that its lighter
    // colour covers the body's straight top edge.
    Oval(target, FrontColor(), {Left, Bottom - 2 * DepthY, Right + DepthX, Bottom});
    Oval(target, TopColor(), {Left, Top - DepthY, Right + DepthX, Top + DepthY});
}

Tcube3D::Tcube3D(std::uint32_t color, std::int32_t size, std::int32_t size2)
    : Tshape(color), Size(size), Size2(size2) {}

void Tcube3D::SetColorAndSize(std::uint32_t color, std::int32_t size, std::int32_t size2) {
    // Offsets keep their old scale until SetOffsets is called again.
    Size = size;
    Size2 = size2;
    SetColor(color);
}

void Tcube3D::SetOffsets(DrawPoint o1, DrawPoint o2, DrawPoint o3, DrawPoint o4) {
    Offsets = {o1, o2, o3, o4};
    const DrawPoint mean{(o1.x + o2.x + o3.x + o4.x) / 4, (o1.y + o2.y + o3.y + o4.y) / 4};
    for (DrawPoint& o : Offsets) o = {o.x - mean.x, o.y - mean.y};
    // Only the centred x of the first and third corners set the length. For x values 0, 10, 10, 0
    // these are -5 and 5, so l = round(sqrt(50)) = 7, and with Size 20 a 5 becomes 100 / 7 = 14.
    const std::int64_t l = platform::Round(std::sqrt(static_cast<long double>(
        std::int64_t{Offsets[0].x} * Offsets[0].x + std::int64_t{Offsets[2].x} * Offsets[2].x)));
    if (l == 0) return;
    for (DrawPoint& o : Offsets)
        o = {static_cast<std::int32_t>(std::int64_t{o.x} * Size / l),
             static_cast<std::int32_t>(std::int64_t{o.y} * Size / l)};
}

void Tcube3D::Draw(IDrawTarget& target) const {
    const DrawPoint a{Left, Top};
    const DrawPoint b{Right, Bottom};
    const auto& o = Offsets;
    // Front and side share the edge through corner 1; corner 3 shows only in the top face.
    const DrawPoint front[] = {Add(a, o[0]), Add(a, o[1]), Add(b, o[1]), Add(b, o[0])};
    const DrawPoint top[] = {Add(a, o[0]), Add(a, o[1]), Add(a, o[2]), Add(a, o[3])};
    const DrawPoint side[] = {Add(a, o[1]), Add(b, o[1]), Add(b, o[2]), Add(a, o[2])};
    Face(target, FrontColor(), front);
    Face(target, TopColor(), top);
    Face(target, SideColor(), side);
}

void Tcylinder3D::Draw(IDrawTarget& target) const {
    const DrawPoint a{Left, Top};
    const DrawPoint b{Right, Bottom};
    const auto& o = Offsets;
    const DrawPoint body[] = {Add(a, o[0]), Add(a, o[2]), Add(b, o[2]), Add(b, o[0])};
    Face(target, FrontColor(), body);
    // Corners 0 and 2 bound the ovals left and right, 3 and 1 above and below. Offsets (-14, 0),
    // (0, 7), (14, 0), (0, -7) give ovals 28 wide and 14 high.
    Oval(target, TopColor(), {a.x + o[0].x, a.y + o[3].y, a.x + o[2].x, a.y + o[1].y});
    Oval(target, FrontColor(), {b.x + o[0].x, b.y + o[3].y, b.x + o[2].x, b.y + o[1].y});
}

void TZtshade::Setup(const PixelRect& box, std::uint8_t mode, std::int32_t centerX,
                     std::int32_t centerY) {
    Box = box;
    Mode = mode;
    CenterX = centerX;
    CenterY = centerY;
    // centerY counts from the top of the box: a height of 510 gives 2 pixels per band, so centerY
    // 100 lies in band 50.
    BandScale = static_cast<long double>(box.bottom - box.top) / kBands;
    // A box without height has no bands to centre on.
    CenterBand = BandScale > 0 ? static_cast<std::int32_t>(std::trunc(centerY / BandScale)) : 0;
}

void TZtshade::FillRegion(IDrawTarget& target, const PixelRect& region, std::uint32_t color) const {
    const PixelRect area{std::max(region.left, Box.left), std::max(region.top, Box.top),
                         std::min(region.right, Box.right), std::min(region.bottom, Box.bottom)};
    const auto strip = [&](std::int32_t band, std::uint32_t c) {
        if (band < 0 || band > kBands) return;
        const std::int32_t top =
            Box.top + static_cast<std::int32_t>(platform::Round(band * BandScale));
        // Rounded exactly as the next band's top, so neighbours meet without gap or overlap. At a
        // height of 100, band 0 runs from 0 to 0 and vanishes, and band 1 runs from 0 to 1.
        const std::int32_t bottom =
            Box.top + static_cast<std::int32_t>(platform::Round((band + 1) * BandScale));
        const PixelRect cut{area.left, std::max(top, area.top), area.right,
                            std::min(bottom, area.bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom) target.FillRect(cut, c);
    };
    for (std::int32_t s = 0; s <= kBands; ++s) {
        const std::uint32_t c = Lighten(static_cast<std::uint8_t>(kBands - s), color);
        strip(CenterBand - s, c);
        // At s = 0 both sides are the same band, which is painted once, in white.
        if (s != 0) strip(CenterBand + s, c);
    }
}

void TZtshade::Fill(IDrawTarget& target, const PixelRect& box, std::uint32_t color) const {
    FillRegion(target, box, color);
}
