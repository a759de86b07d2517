#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graph/z_strans.h"

class TZDdevice;
class TZtLine;
class Tzointtransform;

// Pixel of a plotted value: value x scale + origin, truncated; 0 where the result is not a
// number or lies at 2147483647 or beyond in either direction.
std::int32_t PlotPixel(long double value, long double scale, std::int32_t origin);

// The value-to-pixel mapping of one paint.
struct PlotMapping {
    long double scaleX = 0;
    std::int32_t originX = 0;
    long double scaleY = 0;
    std::int32_t originY = 0;
};

// The transformed X and Y values of one curve, row by row, with their minimum and maximum over
// blocks of 16, 256 and 4096 rows. Walking a long curve with it skips whole blocks whose pixels
// stay within the line skip distance of the device's last point: the mapping is monotone in
// each direction, so the block's extremes bound every row in it. A block holding a value that
// is not finite or maps to no pixel is walked row by row. Memory: two extended values per row.
class CurveSummary {
public:
    // Reads rows 1..rows of the cursor's current curve through the cursor.
    void Build(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
               std::int32_t rows);
    std::int32_t Rows() const { return static_cast<std::int32_t>(xs_.size()); }

    // LineTo the pixel of every row first..last (1-based) in turn, as the device's skip rule
    // leaves them; the lines drawn are those of visiting every row.
    void Walk(TZDdevice& device, const PlotMapping& mapping, std::int32_t first,
              std::int32_t last) const;

private:
    struct Block {
        long double minX, maxX, minY, maxY;
        bool drawable;  // every value finite
    };
    static constexpr std::array<std::int32_t, 3> kBlockRows = {4096, 256, 16};

    bool StaysNear(const Block& block, const TZDdevice& device, const PlotMapping& m) const;

    std::vector<long double> xs_;
    std::vector<long double> ys_;
    std::array<std::vector<Block>, 3> levels_;  // in the order of kBlockRows
};

// The summaries of the long curves a window draws, kept between paints and rebuilt when
// anything they were computed from differs: the curve's values (its change count and row
// count), its curve number and data options, the columns drawn, the cursor's transforms and
// constants and how the container gives z. Owned by its window. A summary not used in a paint
// is freed at the paint's end.
class CurveSummaries {
public:
    void BeginPaint();
    void EndPaint();
    // The summary of the cursor's current curve (curve `curveNumber`), built when missing or
    // stale.
    const CurveSummary& Get(Tzointtransform& cursor, const TZtLine& line, std::int32_t curveNumber,
                            std::int32_t xColumn, std::int32_t yColumn);

private:
    struct Key {
        std::uint64_t changeCount;
        std::int32_t rows;
        std::int32_t curveNumber;
        std::int32_t xColumn, yColumn;
        ttransform xTransform, yTransform;
        long double offset, slope, xSlope;
        long double options[3];
        bool zFromLine;
        std::int32_t zMode;
        long double zConstant;
        bool operator==(const Key&) const;
    };
    struct Entry {
        Key key;
        CurveSummary summary;
        bool used = false;
    };
    std::unordered_map<const TZtLine*, Entry> entries_;
};
