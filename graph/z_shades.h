#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graph/draw_target.h"

// Colour c moved towards white by k of 255 (0 keeps c, 255 is white), each of red, green and
// blue: b + round((255 - b) * k / 255); the fourth byte is kept.
std::uint32_t Lighten(std::uint8_t k, std::uint32_t color);

// A bar body: one colour in three brightnesses (front, top, side), drawn without outline in one
// call. Owned by whoever draws it. GUI thread only.
class Tshape {
public:
    explicit Tshape(std::uint32_t color);
    virtual ~Tshape() = default;

    std::array<DrawPoint, 4> Points{};
    std::int32_t PointCount = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;

    std::uint32_t CurrentColor() const { return color_; }
    std::uint32_t FrontColor() const { return color_; }
    std::uint32_t TopColor() const { return Lighten(180, color_); }
    std::uint32_t SideColor() const { return Lighten(90, color_); }

    void SetColor(std::uint32_t color) { color_ = color; }
    void SetBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // values holds x, y pairs; `high` is the index of the last value used (PointCount becomes
    // high / 2 + 1). platform::RangeError beyond the four points or the values given.
    void SetPoints(std::span<const std::int32_t> values, std::int32_t high);

    virtual void Draw(IDrawTarget& target) const = 0;

protected:
    void Face(IDrawTarget& target, std::uint32_t color, std::span<const DrawPoint> corners) const;
    void Oval(IDrawTarget& target, std::uint32_t color, const PixelRect& box) const;

private:
    std::uint32_t color_;
};

// A flat bar with an oblique top and side DepthX, DepthY pixels deep.
class Tcube2D : public Tshape {
public:
    Tcube2D(std::uint32_t color, std::int32_t depthX, std::int32_t depthY);
    std::int32_t DepthX;
    std::int32_t DepthY;
    void Draw(IDrawTarget& target) const override;
};

class Tcylinder2D : public Tcube2D {
public:
    using Tcube2D::Tcube2D;
    void Draw(IDrawTarget& target) const override;
};

// A solid bar from (Left, Top) to (Right, Bottom) whose cross-section corners are Offsets.
class Tcube3D : public Tshape {
public:
    Tcube3D(std::uint32_t color, std::int32_t size, std::int32_t size2);
    std::array<DrawPoint, 4> Offsets{};
    std::int32_t Size;
    std::int32_t Size2;

    void SetColorAndSize(std::uint32_t color, std::int32_t size, std::int32_t size2);
    // Centres the four corners on their mean and scales them to Size. Corners whose first and
    // third x are both 0 after centring cannot be scaled; they are stored centred.
    void SetOffsets(DrawPoint o1, DrawPoint o2, DrawPoint o3, DrawPoint o4);
    void Draw(IDrawTarget& target) const override;
};

class Tcylinder3D : public Tcube3D {
public:
    using Tcube3D::Tcube3D;
    void Draw(IDrawTarget& target) const override;
};

// The vertical colour gradient: horizontal bands from white at the centre band to the colour
// 255 bands away.
class TZtshade {
public:
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;
    std::int32_t CenterBand = 0;
    PixelRect Box;
    long double BandScale = 0;  // pixels per band
    std::uint8_t Mode = 0;      // 0 vertical bands, the only mode drawn

    void Setup(const PixelRect& box, std::uint8_t mode, std::int32_t centerX, std::int32_t centerY);
    // Fills `region` (cut to the box) band by band.
    void FillRegion(IDrawTarget& target, const PixelRect& region, std::uint32_t color) const;
    void Fill(IDrawTarget& target, const PixelRect& box, std::uint32_t color) const;
};
