#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graph/z_strans.h"
#include "graph/z_strans_cursor.h"

class TZDdevice;
class TZtLine;

// Pixel of a plotted value: value x scale + origin, truncated; 0 where the result is not a
// number or lies at 2147483647 or beyond in either direction.
std::int32_t PlotPixel(long double value, long double scale, std::int32_t origin);

// Distances of a pick are capped, so that squaring them cannot overflow.
constexpr std::int64_t kPickCap = 1000;

// Capped pixel distance of a mapped row to the click, the same for the row-by-row search and
// the search through the summaries, so that both pick the same point.
inline std::int64_t PickGap(std::int32_t pixel, std::int32_t click) {
    const std::int64_t gap = std::int64_t{pixel} - click;
    return std::min<std::int64_t>(gap < 0 ? -gap : gap, kPickCap);
}

// The value-to-pixel mapping of one paint.
struct PlotMapping {
    long double scaleX = 0;
    std::int32_t originX = 0;
    long double scaleY = 0;
    std::int32_t originY = 0;
};

// The transformed X and Y values of one curve, row by row, with their minimum and maximum over
// blocks of 4 to 4096 rows. Walking a long curve with it skips whole blocks whose pixels
// stay within the line skip distance of the device's last point: the mapping is monotone in
// each direction, so the block's extremes bound every row in it. A block holding a value that
// is not finite or maps to no pixel is walked row by row.
//
// Each row is kept as the nearest floats of its values, 8 bytes a row (the block bounds add
// about 5), so that the walk reads little memory. A float decides a row only where every value
// rounding to it lies inside the box or maps to one pixel; the rare rows it cannot decide are
// read again through the cursor, so the lines drawn are those of the exact values.
class CurveSummary {
public:
    // Reads rows 1..rows of the cursor's current curve through the cursor.
    void Build(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
               std::int32_t rows);
    // As Build, for a curve whose rows before the last one summarized are unchanged (it grew
    // by appends): reads that last row again, and the rows after it up to `rows`.
    void Extend(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
                std::int32_t rows);
    std::int32_t Rows() const { return static_cast<std::int32_t>(rows_.size()); }

    // LineTo the pixel of every row first..last (1-based) in turn, as the device's skip rule
    // leaves them; the lines drawn are those of visiting every row. While the device folds
    // columns, a long stay of the rows in one pixel column costs a few blocks and rows around
    // its ends and extremes, not its rows. A row with a value that is not finite is not drawn
    // and breaks the line: the next row with values is a MoveTo. `broken` says whether the line
    // is broken as the walk starts and as it ends. The cursor, on the curve summarized, gives
    // the exact values where they are needed; it is left on row `last`.
    void Walk(Tzointtransform& cursor, TZDdevice& device, const PlotMapping& mapping,
              std::int32_t first, std::int32_t last, bool& broken) const;

    // The pick search: the first row whose pixel (dx and dy each capped at 1000) lies at a
    // squared distance below `best` from (x, y), nearer rows replacing it; best and bestDy are
    // updated. Blocks whose pixel box cannot beat the best distance are skipped, so the row
    // found is the one a row-by-row search finds. Returns the row (1-based) or 0. The cursor,
    // on the curve summarized, gives the exact values where the floats cannot tell a pixel.
    std::int32_t FindNearest(Tzointtransform& cursor, const PlotMapping& mapping, std::int32_t x,
                             std::int32_t y, std::int32_t& best, std::int32_t& bestDy) const;

private:
    // Bounds of a block's values, widened to the nearest floats outside them so that the
    // blocks stay small enough for the cache (a bound too coarse to decide only sends the walk
    // to the rows); NaN bounds mark a block with a value that is not finite.
    struct Block {
        float minX, maxX, minY, maxY;
    };
    // Block sizes as powers of two, largest first: 4096, 1024, 256, 64, 16 and 4 rows.
    static constexpr std::array<std::size_t, 6> kBlockShift = {12, 10, 8, 6, 4, 2};

    // A row's two values as their nearest floats, side by side: the walk reads both at once.
    // NaN stands for a value that is not zero and not within the range of normal floats.
    struct Values {
        float x, y;
    };
    // The exact values of row i (0-based), read through the cursor.
    void ReadExact(Tzointtransform& cursor, std::size_t i, long double& x, long double& y) const;

    // Hands the rows of a stay in one pixel column to a folding device (defined with Walk).
    class ColumnFolder;

    std::vector<Values> rows_;
    std::int32_t xColumn_ = 0;
    std::int32_t yColumn_ = 0;
    std::array<std::vector<Block>, kBlockShift.size()> levels_;  // in the order of kBlockShift
};

// The summaries of the long curves a window draws, kept between paints and rebuilt when
// anything they were computed from differs: the curve's values (its change count and row
// count), its curve number and data options, the columns drawn, the cursor's transforms and
// constants and how the container gives z. A curve that only grew by appends (its rewrite
// count stayed and it has at least as many rows) is not read again: its summary extends over
// the new rows. Owned by its window. A summary not used in a paint is freed at the paint's
// end.
class CurveSummaries {
public:
    void BeginPaint();
    void EndPaint();
    // The summary of the cursor's current curve (curve `curveNumber`), built when missing or
    // stale.
    const CurveSummary& Get(Tzointtransform& cursor, const TZtLine& line, std::int32_t curveNumber,
                            std::int32_t xColumn, std::int32_t yColumn);

    // The extremes of the cursor's values of curve `curveNumber` on `axis`, scanned when
    // missing or stale (the same rules as the summaries).
    ValueExtremes Extremes(Tzointtransform& cursor, std::int32_t curveNumber, std::int32_t axis);

    // The transformed X and Y values of rows 1, 1 + step, 1 + 2 step, ... (1-based) of the
    // cursor's current curve (curve `curveNumber`), in that order: what a thinned long line
    // is drawn through. Read when missing or stale (the same rules as the summaries); a curve
    // that only grew keeps the rows read before its old last row, so that a paint of a
    // growing curve reads only its new rows. step >= 1. The cursor is left on a row read.
    struct RowValues {
        long double x, y;
    };
    const std::vector<RowValues>& ThinnedRows(Tzointtransform& cursor, const TZtLine& line,
                                              std::int32_t curveNumber, std::int32_t xColumn,
                                              std::int32_t yColumn, std::int32_t step);

private:
    struct Key {
        std::uint64_t changeCount;
        std::uint64_t rewriteCount;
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
        // Whether the values keyed `older` are the first rows of these but the last of them:
        // only appends and writes to the last row came between.
        bool Extends(const Key& older) const;
    };
    struct Entry {
        Key key;
        CurveSummary summary;
        bool used = false;
    };
    struct ExtremesEntry {
        Key key;
        ValueExtremes settled;  // rows before the last: kept while the curve grows
        ValueExtremes extremes;
        bool used = false;
    };
    struct ThinnedEntry {
        Key key;
        std::int32_t step = 0;
        std::vector<RowValues> rows;
        bool used = false;
    };
    struct ExtremesPlace {
        const TZtLine* line;
        std::int32_t axis;
        bool operator==(const ExtremesPlace&) const = default;
    };
    struct PlaceHash {
        std::size_t operator()(const ExtremesPlace& p) const {
            return std::hash<const void*>()(p.line) ^ static_cast<std::size_t>(p.axis);
        }
    };
    static Key KeyOf(const Tzointtransform& cursor, const TZtLine& line, std::int32_t curveNumber,
                     std::int32_t xColumn, std::int32_t yColumn);

    std::unordered_map<const TZtLine*, Entry> entries_;
    std::unordered_map<ExtremesPlace, ExtremesEntry, PlaceHash> extremes_;
    std::unordered_map<const TZtLine*, ThinnedEntry> thinned_;
};
