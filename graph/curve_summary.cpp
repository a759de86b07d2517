#include "graph/curve_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_strans_cursor.h"

namespace {

constexpr long double kPixelLimit = 2147483647.0L;

// The mapped value, or false when it gives no pixel.
bool Mapped(long double value, long double scale, std::int32_t origin, long double& p) {
    p = value * scale + origin;
    return std::fabs(p) < kPixelLimit;
}

// The mapped values p whose pixel, trunc(p), lies within `reach` of `centre`: two comparisons
// instead of a rounding per value. Values beyond the pixel limit are never inside, since
// their pixel is the stand-in 0, which the caller checks through the device.
class PixelWindow {
public:
    PixelWindow(std::int32_t centre, std::int32_t reach) {
        const std::int64_t low = std::int64_t{centre} - reach;
        const std::int64_t high = std::int64_t{centre} + reach;
        // trunc(p) >= low: p >= low from 1 up; p > low - 1 at 0 and below (towards zero).
        lowInclusive_ = low >= 1;
        low_ = static_cast<long double>(lowInclusive_ ? low : low - 1);
        // trunc(p) <= high: p < high + 1 from 0 up; p <= high below 0.
        highInclusive_ = high < 0;
        high_ = static_cast<long double>(highInclusive_ ? high : high + 1);
    }
    bool Holds(long double p) const {
        return (lowInclusive_ ? p >= low_ : p > low_) &&
               (highInclusive_ ? p <= high_ : p < high_) && std::fabs(p) < kPixelLimit;
    }
    // The middle of the mapped values held, and the ends, just beyond them.
    long double Middle() const { return (low_ + high_) / 2; }
    long double Low() const { return low_; }
    long double High() const { return high_; }

private:
    long double low_ = 0;
    long double high_ = 0;
    bool lowInclusive_ = false;
    bool highInclusive_ = false;
};

// Order-preserving integer keys of the floats that are not NaN (-0 and 0 share one), so
// that floats can be searched by bisection.
std::int64_t FloatKey(float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits : bits;
}
float FromFloatKey(std::int64_t key) {
    const std::int64_t bits = key < 0 ? std::numeric_limits<std::int32_t>::min() - key : key;
    return std::bit_cast<float>(static_cast<std::int32_t>(bits));
}

// The floats whose mapped value a pixel window holds. The mapping, a rounded product and a
// rounded sum, is monotone, so they form one interval, found once per window with a few
// exact mappings; after that a float is tested with two float comparisons instead of a
// mapping in extended precision. Empty when the window's middle maps to no float in it.
class FloatWindow {
public:
    FloatWindow() = default;  // holds nothing
    FloatWindow(const PixelWindow& window, long double scale, std::int32_t origin) {
        const auto holds = [&](std::int64_t key) {
            return window.Holds(FromFloatKey(key) * scale + origin);
        };
        const std::int64_t middle = FloatKey(Narrow((window.Middle() - origin) / scale));
        if (!holds(middle)) return;
        const std::int64_t a = FloatKey(Narrow((window.Low() - origin) / scale));
        const std::int64_t b = FloatKey(Narrow((window.High() - origin) / scale));
        low_ = FromFloatKey(End(holds, std::min(a, b), middle, -1));
        high_ = FromFloatKey(End(holds, std::max(a, b), middle, 1));
    }
    // Whether the window holds the mapped float.
    bool Holds(float f) const { return f >= low_ && f <= high_; }
    // Whether it holds every value whose nearest float is f: they lie between the floats
    // next to f.
    bool HoldsAround(float f) const { return f > low_ && f < high_; }

private:
    // v as a float for a first guess: beyond the float range the largest one, NaN kept.
    static float Narrow(long double v) {
        constexpr float kMax = std::numeric_limits<float>::max();
        return v > kMax ? kMax : v < -kMax ? -kMax : static_cast<float>(v);
    }
    // The last key held, going from `middle` (held) in direction `step`, starting the search
    // at `guess`: a few steps from the guess, else bisection.
    template <class Holds>
    static std::int64_t End(const Holds& holds, std::int64_t guess, std::int64_t middle,
                            std::int64_t step) {
        constexpr std::int64_t kInfinity = 0x7F800000;  // key of the infinity: never held
        const auto beyond = [step](std::int64_t a, std::int64_t b) {
            return step > 0 ? a > b : a < b;
        };
        std::int64_t in = middle;
        std::int64_t out = step * kInfinity;
        if (!beyond(guess, middle)) guess = middle;
        if (holds(guess)) {
            in = guess;
            for (int k = 0; k < 4 && in != out - step; ++k) {
                if (!holds(in + step)) return in;
                in += step;
            }
        } else {
            out = guess;
            for (int k = 0; k < 4; ++k) {
                if (holds(out - step)) return out - step;
                out -= step;
            }
        }
        while (beyond(out, in + step)) {
            const std::int64_t mid = in + (out - in) / 2;
            (holds(mid) ? in : out) = mid;
        }
        return in;
    }

    float low_ = HUGE_VALF;
    float high_ = -HUGE_VALF;
};

// The nearest float of v, or NaN when v is not zero and lies outside the range of normal
// floats: for the others, v is within 2^-24 of the float's magnitude.
float NearestFloat(long double v) {
    const long double magnitude = std::fabs(v);
    if (v == 0) return 0.0F;
    if (magnitude >= std::numeric_limits<float>::min() &&
        magnitude <= std::numeric_limits<float>::max())
        return static_cast<float>(v);
    return std::numeric_limits<float>::quiet_NaN();
}

// The float next to f towards +infinity (up) or -infinity, as std::nextafter gives it.
float NextFloat(float f, bool up) {
    if (std::isnan(f) || (std::isinf(f) && (f > 0) == up)) return f;
    if (f == 0)
        return up ? std::numeric_limits<float>::denorm_min()
                  : -std::numeric_limits<float>::denorm_min();
    // Sign and magnitude: one step of the magnitude's bits is one float.
    const auto bits = std::bit_cast<std::int32_t>(f);
    return std::bit_cast<float>((f > 0) == up ? bits + 1 : bits - 1);
}

// The pixel of every value from a to b (a <= b, the mapping is monotone), when they all share
// one. Most are told in double precision, whose rounding stays far inside the margin; values
// near a pixel edge are mapped as the plot maps them.
bool SharedPixel(float a, float b, long double scale, std::int32_t origin, std::int32_t& pixel) {
    constexpr double kFastLimit = 2147483646.0;
    const double fastScale = static_cast<double>(scale);
    const double pa = a * fastScale + origin;
    const double pb = b * fastScale + origin;
    const double margin =
        (std::fabs(pa) + std::fabs(pb) + std::fabs(static_cast<double>(origin)) + 1.0) * 0x1p-48;
    const double low = std::min(pa, pb) - margin;
    const double high = std::max(pa, pb) + margin;
    if (low > -kFastLimit && high < kFastLimit) {  // also false for NaN
        const auto lowPixel = static_cast<std::int64_t>(low);
        if (lowPixel == static_cast<std::int64_t>(high)) {
            pixel = static_cast<std::int32_t>(lowPixel);
            return true;
        }
    }
    long double lowMapped = 0, highMapped = 0;
    if (!Mapped(a, scale, origin, lowMapped) || !Mapped(b, scale, origin, highMapped))
        return false;  // also for NaN
    const long double lowPixel = std::trunc(lowMapped);
    if (lowPixel != std::trunc(highMapped)) return false;
    pixel = static_cast<std::int32_t>(lowPixel);
    return true;
}

// The pixel of every value whose nearest float is f, when they all share one: they lie
// between the floats next to f.
bool SurePixel(float f, long double scale, std::int32_t origin, std::int32_t& pixel) {
    return SharedPixel(NextFloat(f, false), NextFloat(f, true), scale, origin, pixel);
}

// The nearest float at or below v, and at or above it: bounds that still hold every value
// (beyond the float range, the infinities).
float Below(long double v) {
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
    if (v < -std::numeric_limits<float>::max()) return -HUGE_VALF;
    const float f = static_cast<float>(v);
    return static_cast<long double>(f) > v ? std::nextafter(f, -HUGE_VALF) : f;
}
float Above(long double v) {
    if (v > std::numeric_limits<float>::max()) return HUGE_VALF;
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
    const float f = static_cast<float>(v);
    return static_cast<long double>(f) < v ? std::nextafter(f, HUGE_VALF) : f;
}

// Equal stored images (NaN equals NaN); the padding beyond the 10 bytes is not compared.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

}  // namespace

std::int32_t PlotPixel(long double value, long double scale, std::int32_t origin) {
    long double p = 0;
    if (!Mapped(value, scale, origin, p)) return 0;
    return static_cast<std::int32_t>(std::trunc(p));
}

void CurveSummary::Build(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
                         std::int32_t rows) {
    rows_.clear();
    Extend(cursor, xColumn, yColumn, rows);
}

void CurveSummary::ReadExact(Tzointtransform& cursor, std::size_t i, long double& x,
                             long double& y) const {
    cursor.SelectRow(static_cast<std::int32_t>(i + 1));
    x = cursor.GetCoordinate(xColumn_);
    y = cursor.GetCoordinate(yColumn_);
}

void CurveSummary::Extend(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
                          std::int32_t rows) {
    xColumn_ = xColumn;
    yColumn_ = yColumn;
    const std::size_t n = static_cast<std::size_t>(std::max(rows, 0));
    // The last row summarized may have been completed column by column since; the smallest
    // blocks are computed from exact values, so the one holding it is read again whole.
    const std::size_t kept = std::min(rows_.empty() ? 0 : rows_.size() - 1, n);
    rows_.resize(n);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr std::size_t kSmall = kBlockShift.size() - 1;
    std::vector<Block>& smallest = levels_[kSmall];
    const std::size_t smallShift = kBlockShift[kSmall];
    smallest.resize((n + (std::size_t{1} << smallShift) - 1) >> smallShift);
    for (std::size_t b = kept >> smallShift; b < smallest.size(); ++b) {
        const std::size_t begin = b << smallShift;
        const std::size_t end = std::min(n, begin + (std::size_t{1} << smallShift));
        long double minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool drawable = true;
        for (std::size_t i = begin; i < end; ++i) {
            long double x = 0, y = 0;
            ReadExact(cursor, i, x, y);
            rows_[i] = {NearestFloat(x), NearestFloat(y)};
            if (!std::isfinite(x) || !std::isfinite(y)) drawable = false;
            minX = i == begin ? x : std::min(minX, x);
            maxX = i == begin ? x : std::max(maxX, x);
            minY = i == begin ? y : std::min(minY, y);
            maxY = i == begin ? y : std::max(maxY, y);
        }
        smallest[b] = drawable ? Block{Below(minX), Above(maxX), Below(minY), Above(maxY)}
                               : Block{nan, nan, nan, nan};
    }
    // Larger blocks from the ones they hold: the float bounds are monotone in the values, so
    // this gives the bounds of their values.
    for (std::size_t level = kSmall; level-- > 0;) {
        const std::size_t shift = kBlockShift[level];
        const std::size_t childShift = kBlockShift[level + 1];
        const std::vector<Block>& children = levels_[level + 1];
        std::vector<Block>& blocks = levels_[level];
        blocks.resize((n + (std::size_t{1} << shift) - 1) >> shift);
        for (std::size_t b = kept >> shift; b < blocks.size(); ++b) {
            const std::size_t first = (b << shift) >> childShift;
            const std::size_t last = std::min(children.size(), ((b + 1) << shift) >> childShift);
            Block block = children[first];
            for (std::size_t c = first + 1; c < last && !std::isnan(block.minX); ++c) {
                const Block& child = children[c];
                if (std::isnan(child.minX)) {
                    block = child;
                    break;
                }
                block = {std::min(block.minX, child.minX), std::max(block.maxX, child.maxX),
                         std::min(block.minY, child.minY), std::max(block.maxY, child.maxY)};
            }
            blocks[b] = block;
        }
    }
}

// Hands the rows of a stay in the pixel column of the device's last point to the device as
// the skip rule leaves them, without visiting them. Within the column, a row passes the rule
// when its pixel lies more than the skip distance from the last one that passed, and a
// folding device keeps of the rows that pass only the first, the last and the extremes of
// those before the last. A row that jumps more than twice the skip distance from the row
// before it passes whatever passed before, since the last point that passed lies within the
// skip distance of every row; from such a row a few rows tell which rows near an extreme or
// the end pass. The extremes come from the block bounds, and their first rows from a search
// down the blocks. Where the rows around an extreme or the end do not settle it within a few
// rows (a smooth curve), the fold gives up and the walk goes on row by row.
class CurveSummary::ColumnFolder {
public:
    ColumnFolder(const CurveSummary& summary, Tzointtransform& cursor, const PlotMapping& m,
                 const TZDdevice& device)
        : summary_(summary), cursor_(cursor), m_(m), skip_(device.SkipDistance) {}

    // The end (0-based, exclusive) of the rows from `from` on, up to `end`, that surely lie in
    // the pixel column of the device's last point: whole blocks by their x bounds, then rows
    // by their floats.
    std::size_t StayEnd(const TZDdevice& device, std::size_t from, std::size_t end) {
        if (!columnKnown_ || columnX_ != device.LastPoint.x) {
            columnX_ = device.LastPoint.x;
            column_ = FloatWindow(PixelWindow(columnX_, 0), m_.scaleX, m_.originX);
            columnKnown_ = true;
        }
        return Scan(
            from, end,
            [&](std::size_t level, std::size_t k) {
                const Block& b = summary_.levels_[level][k >> kBlockShift[level]];
                return column_.Holds(b.minX) && column_.Holds(b.maxX);
            },
            // A row whose y float is NaN may have no value; it ends the stay, so that the walk
            // reads it.
            [&](std::size_t k) {
                return column_.HoldsAround(summary_.rows_[k].x) && !std::isnan(summary_.rows_[k].y);
            });
    }

    // Hands rows from..to-1 (0-based), which StayEnd found in the column, to the device in at
    // most four LineTo calls that leave it as LineTo to each row would. False, with nothing
    // drawn, where the rows cannot be settled without visiting them.
    bool Fold(TZDdevice& device, std::size_t from, std::size_t to) {
        const std::int32_t x = device.LastPoint.x;
        const std::int32_t before = device.LastPoint.y;
        first_ = FirstRow(
            from, to,
            [&](std::int32_t low, std::int32_t high) { return Reaches(low, high, before); },
            [&](std::size_t k) { return Passes(Y(k), before); });
        if (first_ == to) return true;  // no row leaves the skip box
        std::int32_t last = 0;
        std::size_t lastRow = 0;
        if (!Settle(to - 1, last, lastRow)) return false;
        std::int32_t low = 0, high = 0;
        if (lastRow != first_) {
            Extremes(first_, lastRow, low, high);
            if (!Passed(high, lastRow) || !Passed(low, lastRow)) return false;
        }
        // The rows that passed repeat no point, so calls that skip only repeats leave the
        // device as they did: the first, the extremes (the one equal to the last first, so
        // that the last call is no repeat) and the last.
        const std::int32_t skip = device.SkipDistance;
        device.SkipDistance = 0;
        device.LineTo(x, Y(first_));
        if (lastRow != first_) {
            device.LineTo(x, high == last ? high : low);
            device.LineTo(x, high == last ? low : high);
            device.LineTo(x, last);
        }
        device.SkipDistance = skip;
        return true;
    }

private:
    // Rows read back from a settled row before giving up: a noisy stay settles in one or two.
    static constexpr std::size_t kSettleRows = 16;
    // Rows at an extreme tried before giving up.
    static constexpr int kExtremeTries = 3;

    std::int32_t Y(std::size_t k) const {
        std::int32_t y = 0;
        if (SurePixel(summary_.rows_[k].y, m_.scaleY, m_.originY, y)) return y;
        long double vx = 0, vy = 0;
        summary_.ReadExact(cursor_, k, vx, vy);
        return PlotPixel(vy, m_.scaleY, m_.originY);
    }
    bool Passes(std::int32_t y, std::int32_t from) const {
        return std::abs(std::int64_t{y} - from) > skip_;
    }
    // Whether rows whose pixels span low..high may pass from `from`.
    bool Reaches(std::int32_t low, std::int32_t high, std::int32_t from) const {
        return std::int64_t{low} < std::int64_t{from} - skip_ ||
               std::int64_t{high} > std::int64_t{from} + skip_;
    }
    // The end of the block of `level` that starts at row k and ends by `end`, or 0.
    std::size_t BlockEnd(std::size_t level, std::size_t k, std::size_t end) const {
        const std::size_t shift = kBlockShift[level];
        if ((k & ((std::size_t{1} << shift) - 1)) != 0) return 0;
        const std::size_t blockEnd = std::min(summary_.rows_.size(), k + (std::size_t{1} << shift));
        return blockEnd <= end ? blockEnd : 0;
    }
    // The pixels of the block's rows, when its bounds tell them.
    bool BlockY(std::size_t level, std::size_t k, std::int32_t& low, std::int32_t& high) const {
        const Block& b = summary_.levels_[level][k >> kBlockShift[level]];
        std::int32_t a = 0, z = 0;
        if (!SharedPixel(b.minY, NextFloat(b.minY, true), m_.scaleY, m_.originY, a) ||
            !SharedPixel(NextFloat(b.maxY, false), b.maxY, m_.scaleY, m_.originY, z))
            return false;
        low = std::min(a, z);
        high = std::max(a, z);
        return true;
    }
    // Goes through rows from..to-1: past the largest whole block starting at each row that
    // `overBlock(level, row)` lets it pass, else past the row when `overRow(row)` does. Where
    // it stopped, or `to`.
    template <class OverBlock, class OverRow>
    std::size_t Scan(std::size_t from, std::size_t to, const OverBlock& overBlock,
                     const OverRow& overRow) const {
        std::size_t k = from;
        while (k < to) {
            std::size_t next = k;
            for (std::size_t level = 0; level < kBlockShift.size() && next == k; ++level) {
                const std::size_t blockEnd = BlockEnd(level, k, to);
                if (blockEnd != 0 && overBlock(level, k)) next = blockEnd;
            }
            if (next == k) {
                if (!overRow(k)) return k;
                ++next;
            }
            k = next;
        }
        return to;
    }
    // The first row in from..to-1 that `holds`, past whole blocks whose pixels `may` not.
    template <class May, class Holds>
    std::size_t FirstRow(std::size_t from, std::size_t to, const May& may,
                         const Holds& holds) const {
        return Scan(
            from, to,
            [&](std::size_t level, std::size_t k) {
                std::int32_t low = 0, high = 0;
                return BlockY(level, k, low, high) && !may(low, high);
            },
            [&](std::size_t k) { return !holds(k); });
    }
    // The lowest and highest pixels of rows from..to-1.
    void Extremes(std::size_t from, std::size_t to, std::int32_t& low, std::int32_t& high) const {
        low = std::numeric_limits<std::int32_t>::max();
        high = std::numeric_limits<std::int32_t>::min();
        const auto widen = [&](std::int32_t a, std::int32_t z) {
            low = std::min(low, a);
            high = std::max(high, z);
        };
        Scan(
            from, to,
            [&](std::size_t level, std::size_t k) {
                std::int32_t a = 0, z = 0;
                if (!BlockY(level, k, a, z)) return false;
                widen(a, z);
                return true;
            },
            [&](std::size_t k) {
                const std::int32_t y = Y(k);
                widen(y, y);
                return true;
            });
    }
    // The last point passed after row k (at or after the first row passed) and the row that
    // passed it, from the last row before it that jumps; false when none is near.
    bool Settle(std::size_t k, std::int32_t& point, std::size_t& passedRow) const {
        std::array<std::int32_t, kSettleRows> ys{};
        std::size_t j = k;
        ys[0] = Y(j);
        std::size_t n = 1;
        while (j > first_) {
            const std::int32_t previous = Y(j - 1);
            if (std::abs(std::int64_t{ys[n - 1]} - previous) > 2 * std::int64_t{skip_}) break;
            if (n == kSettleRows) return false;
            ys[n++] = previous;
            --j;
        }
        // Row j passed; the rows after it, read backwards into ys, follow the rule.
        point = ys[n - 1];
        passedRow = j;
        for (std::size_t t = n - 1; t-- > 0;) {
            if (Passes(ys[t], point)) {
                point = ys[t];
                passedRow = k - t;
            }
        }
        return true;
    }
    // Whether a row before `lastRow` at pixel y (an extreme of those rows) passes.
    bool Passed(std::int32_t y, std::size_t lastRow) const {
        std::size_t k = first_;
        for (int tries = 0; tries < kExtremeTries; ++tries, ++k) {
            k = FirstRow(
                k, lastRow,
                [y](std::int32_t low, std::int32_t high) { return low <= y && y <= high; },
                [&](std::size_t row) { return Y(row) == y; });
            if (k == lastRow) return false;
            if (k == first_) return true;
            std::int32_t point = 0;
            std::size_t passedRow = 0;
            if (!Settle(k - 1, point, passedRow)) return false;
            if (Passes(y, point)) return true;
        }
        return false;
    }

    const CurveSummary& summary_;
    Tzointtransform& cursor_;
    const PlotMapping& m_;
    std::int32_t skip_;
    FloatWindow column_;
    std::int32_t columnX_ = 0;
    bool columnKnown_ = false;
    std::size_t first_ = 0;  // the first row of the fold in progress that passes
};

void CurveSummary::Walk(Tzointtransform& cursor, TZDdevice& device, const PlotMapping& m,
                        std::int32_t first, std::int32_t last, bool& broken) const {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr std::size_t kRun = kBlockShift.size() - 2;    // 16 rows
    constexpr std::size_t kSmall = kBlockShift.size() - 1;  // 4 rows
    // A fold costs about as much as this many rows one by one; one that gave up is tried
    // again this many rows on, twice as many after each further try in the same column.
    constexpr std::size_t kFoldRows = 32;
    constexpr std::size_t kFoldRetryRows = 16;
    const std::size_t end = static_cast<std::size_t>(std::min(last, Rows()));
    std::size_t i = static_cast<std::size_t>(std::max(first, 1) - 1);
    // The box around the device's last point: a LineTo that ends inside it draws nothing.
    DrawPoint centre = device.LastPoint;
    PixelWindow boxX(centre.x, device.SkipDistance);
    PixelWindow boxY(centre.y, device.SkipDistance);
    const auto inBox = [&](long double x, long double y) {
        return boxX.Holds(x * m.scaleX + m.originX) && boxY.Holds(y * m.scaleY + m.originY);
    };
    // The mapping is monotone in each direction, so a block's bounds bound every row in it,
    // and a block wholly inside the box lets the walk jump past its end (rows of it before
    // the walk's position take no part).
    FloatWindow floatsX(boxX, m.scaleX, m.originX);
    FloatWindow floatsY(boxY, m.scaleY, m.originY);
    const auto inside = [&](std::size_t level) {
        const Block& b = levels_[level][i >> kBlockShift[level]];
        return floatsX.Holds(b.minX) && floatsX.Holds(b.maxX) && floatsY.Holds(b.minY) &&
               floatsY.Holds(b.maxY);
    };
    const auto blockEnd = [&](std::size_t level) {
        return std::min(end, ((i >> kBlockShift[level]) + 1) << kBlockShift[level]);
    };
    // A block found outside the box stays outside until the box moves.
    std::size_t failedRun = kNone;
    std::size_t failedSmall = kNone;
    const auto follow = [&] {
        if (device.LastPoint == centre) return;
        centre = device.LastPoint;
        boxX = PixelWindow(centre.x, device.SkipDistance);
        boxY = PixelWindow(centre.y, device.SkipDistance);
        floatsX = FloatWindow(boxX, m.scaleX, m.originX);
        floatsY = FloatWindow(boxY, m.scaleY, m.originY);
        failedRun = kNone;
        failedSmall = kNone;
    };
    // Stays in the column of the last point, folded where they are long enough to pay.
    const bool folds = device.FoldsColumns();
    ColumnFolder folder(*this, cursor, m, device);
    std::size_t foldFrom = 0;  // no fold is tried before this row
    std::size_t foldGap = kFoldRetryRows;
    std::int32_t foldColumn = device.LastPoint.x;  // where the last fold was tried
    while (i < end) {
        if (broken) {
            // The piece after a break starts at its first row, wherever that lies.
            long double x = 0, y = 0;
            ReadExact(cursor, i, x, y);
            ++i;
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            device.MoveTo(PlotPixel(x, m.scaleX, m.originX), PlotPixel(y, m.scaleY, m.originY));
            broken = false;
            continue;
        }
        const std::size_t run = i >> kBlockShift[kRun];
        if (run != failedRun) {
            if (inside(kRun)) {
                i = blockEnd(kRun);
                // On from a block boundary: the largest blocks starting there that the box
                // holds (the smaller arrays stay in the cache).
                for (std::size_t level = 0; level < kRun && i < end;) {
                    const std::size_t mask = (std::size_t{1} << kBlockShift[level]) - 1;
                    if ((i & mask) == 0 && inside(level)) {
                        i = blockEnd(level);
                        level = 0;
                    } else {
                        ++level;
                    }
                }
                continue;
            }
            failedRun = run;
        }
        const std::size_t small = i >> kBlockShift[kSmall];
        if (small != failedSmall) {
            if (inside(kSmall)) {
                i = blockEnd(kSmall);
                continue;
            }
            failedSmall = small;
        }
        // A row kFoldRows on in another column rules a fold out cheaply.
        std::int32_t probe = 0;
        if (folds && i >= foldFrom && i + kFoldRows <= end &&
            SurePixel(rows_[i + kFoldRows - 1].x, m.scaleX, m.originX, probe) &&
            probe == device.LastPoint.x) {
            if (foldColumn != device.LastPoint.x) {
                foldColumn = device.LastPoint.x;
                foldGap = kFoldRetryRows;
            }
            const std::size_t stay = folder.StayEnd(device, i, end);
            if (stay - i < kFoldRows) {
                foldFrom = stay;
            } else if (folder.Fold(device, i, stay)) {
                i = stay;
                follow();
                continue;
            } else {
                // A smooth stay does not fold; it is cheap row by row.
                foldFrom = i + foldGap;
                foldGap = std::min(2 * foldGap, stay - i);
            }
        }
        // Most rows are told inside the box by their floats, and most others their pixel;
        // the rest are read exactly.
        const Values& v = rows_[i];
        ++i;
        if (floatsX.HoldsAround(v.x) && floatsY.HoldsAround(v.y)) continue;
        std::int32_t px = 0, py = 0;
        bool held = false;
        if (SurePixel(v.x, m.scaleX, m.originX, px) && SurePixel(v.y, m.scaleY, m.originY, py)) {
            held = std::abs(std::int64_t{px} - centre.x) <= device.SkipDistance &&
                   std::abs(std::int64_t{py} - centre.y) <= device.SkipDistance;
        } else {
            long double x = 0, y = 0;
            ReadExact(cursor, i - 1, x, y);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                broken = true;
                continue;
            }
            held = inBox(x, y);
            px = PlotPixel(x, m.scaleX, m.originX);
            py = PlotPixel(y, m.scaleY, m.originY);
        }
        if (held) continue;
        device.LineTo(px, py);
        follow();
    }
    // Where the walk row by row leaves the cursor.
    if (first <= last) cursor.SelectRow(last);
}

namespace {

// The smallest capped distance any pixel between the mapped bounds a and b can have from the
// click, or -1 when a bound gives no pixel (its rows are then searched one by one).
std::int64_t BoundGap(float a, float b, long double scale, std::int32_t origin,
                      std::int32_t click) {
    long double pa = 0, pb = 0;
    if (!Mapped(a, scale, origin, pa) || !Mapped(b, scale, origin, pb)) return -1;
    const std::int64_t lo = static_cast<std::int64_t>(std::trunc(std::min(pa, pb)));
    const std::int64_t hi = static_cast<std::int64_t>(std::trunc(std::max(pa, pb)));
    const std::int64_t gap = std::max<std::int64_t>({0, lo - click, click - hi});
    return std::min(gap, kPickCap);
}

}  // namespace

std::int32_t CurveSummary::FindNearest(Tzointtransform& cursor, const PlotMapping& m,
                                       std::int32_t x, std::int32_t y, std::int32_t& best,
                                       std::int32_t& bestDy) const {
    std::int32_t found = 0;
    const std::size_t n = rows_.size();
    const auto scanRows = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::int32_t px = 0, py = 0;
            if (!SurePixel(rows_[i].x, m.scaleX, m.originX, px) ||
                !SurePixel(rows_[i].y, m.scaleY, m.originY, py)) {
                long double vx = 0, vy = 0;
                ReadExact(cursor, i, vx, vy);
                px = PlotPixel(vx, m.scaleX, m.originX);
                py = PlotPixel(vy, m.scaleY, m.originY);
            }
            const std::int64_t dx = PickGap(px, x);
            const std::int64_t dy = PickGap(py, y);
            const std::int64_t d = dx * dx + dy * dy;
            if (d < best) {
                best = static_cast<std::int32_t>(d);
                bestDy = static_cast<std::int32_t>(dy);
                found = static_cast<std::int32_t>(i + 1);
            }
        }
    };
    // Depth-first over the block levels, in row order, so that ties keep the first row.
    const auto search = [&](auto&& self, std::size_t level, std::size_t block) -> void {
        const std::size_t shift = kBlockShift[level];
        const std::size_t begin = block << shift;
        const std::size_t end = std::min(n, (block + 1) << shift);
        const Block& b = levels_[level][block];
        const std::int64_t gx = BoundGap(b.minX, b.maxX, m.scaleX, m.originX, x);
        const std::int64_t gy = BoundGap(b.minY, b.maxY, m.scaleY, m.originY, y);
        if (gx >= 0 && gy >= 0 && gx * gx + gy * gy >= best) return;
        if (level + 1 == kBlockShift.size()) {
            scanRows(begin, end);
            return;
        }
        const std::size_t childShift = kBlockShift[level + 1];
        for (std::size_t child = begin >> childShift; (child << childShift) < end; ++child)
            self(self, level + 1, child);
    };
    const std::size_t topShift = kBlockShift[0];
    for (std::size_t block = 0; (block << topShift) < n; ++block) search(search, 0, block);
    return found;
}

bool CurveSummaries::Key::operator==(const Key& o) const {
    return changeCount == o.changeCount && rewriteCount == o.rewriteCount && rows == o.rows &&
           curveNumber == o.curveNumber && xColumn == o.xColumn && yColumn == o.yColumn &&
           xTransform == o.xTransform && yTransform == o.yTransform && SameBits(offset, o.offset) &&
           SameBits(slope, o.slope) && SameBits(xSlope, o.xSlope) &&
           SameBits(options[0], o.options[0]) && SameBits(options[1], o.options[1]) &&
           SameBits(options[2], o.options[2]) && zFromLine == o.zFromLine && zMode == o.zMode &&
           SameBits(zConstant, o.zConstant);
}

bool CurveSummaries::Key::Extends(const Key& older) const {
    if (older.rows < 1 || rows < older.rows) return false;
    Key grown = older;
    grown.changeCount = changeCount;
    grown.rows = rows;
    return grown == *this;
}

void CurveSummaries::BeginPaint() {
    for (auto& [line, entry] : entries_) entry.used = false;
    for (auto& [place, entry] : extremes_) entry.used = false;
    for (auto& [line, entry] : thinned_) entry.used = false;
}

void CurveSummaries::EndPaint() {
    std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
    std::erase_if(extremes_, [](const auto& item) { return !item.second.used; });
    std::erase_if(thinned_, [](const auto& item) { return !item.second.used; });
}

CurveSummaries::Key CurveSummaries::KeyOf(const Tzointtransform& cursor, const TZtLine& line,
                                          std::int32_t curveNumber, std::int32_t xColumn,
                                          std::int32_t yColumn) {
    const TZtContainer* container = cursor.Container();
    const auto transformOf = [&cursor](std::int32_t column) {
        return column >= 1 && column <= 3 ? cursor.AxisTransform(column) : ttransform::_linear;
    };
    return Key{line.ChangeCount(),
               line.RewriteCount(),
               line.Count(),
               curveNumber,
               xColumn,
               yColumn,
               transformOf(xColumn),
               transformOf(yColumn),
               cursor.TransOffset(),
               cursor.TransSlope(),
               cursor.TransXSlope(),
               {line.DataOptions[1], line.DataOptions[2], line.DataOptions[3]},
               cursor.ZFromLine,
               container != nullptr ? container->ZMode : 0,
               container != nullptr ? container->ZConstant : 0};
}

ValueExtremes CurveSummaries::Extremes(Tzointtransform& cursor, std::int32_t curveNumber,
                                       std::int32_t axis) {
    const TZtLine& line = *cursor.Lines()->Items(curveNumber);
    const Key key = KeyOf(cursor, line, curveNumber, axis, 0);
    ExtremesEntry& entry = extremes_[{&line, axis}];
    if (!(entry.key == key)) {
        // Rows before the last one are settled while the curve grows; the last may change.
        std::int32_t from = 1;
        if (key.Extends(entry.key)) {
            from = entry.key.rows;
        } else {
            entry.settled = ValueExtremes{};
        }
        entry.key = key;
        Widen(entry.settled, cursor.ScanExtremes(curveNumber, axis, from, key.rows - 1));
        entry.extremes = entry.settled;
        Widen(entry.extremes, cursor.ScanExtremes(curveNumber, axis, key.rows, key.rows));
    }
    entry.used = true;
    return entry.extremes;
}

const CurveSummary& CurveSummaries::Get(Tzointtransform& cursor, const TZtLine& line,
                                        std::int32_t curveNumber, std::int32_t xColumn,
                                        std::int32_t yColumn) {
    const Key key = KeyOf(cursor, line, curveNumber, xColumn, yColumn);
    Entry& entry = entries_[&line];
    if (!(entry.key == key) || entry.summary.Rows() != line.Count()) {
        if (key.Extends(entry.key) && entry.summary.Rows() == entry.key.rows) {
            entry.summary.Extend(cursor, xColumn, yColumn, line.Count());
        } else {
            entry.summary.Build(cursor, xColumn, yColumn, line.Count());
        }
        entry.key = key;
    }
    entry.used = true;
    return entry.summary;
}

const std::vector<CurveSummaries::RowValues>& CurveSummaries::ThinnedRows(
    Tzointtransform& cursor, const TZtLine& line, std::int32_t curveNumber, std::int32_t xColumn,
    std::int32_t yColumn, std::int32_t step) {
    const Key key = KeyOf(cursor, line, curveNumber, xColumn, yColumn);
    ThinnedEntry& entry = thinned_[&line];
    if (!(entry.key == key) || entry.step != step) {
        // Rows before the old last row are settled while the curve grows; the last may change.
        // A step that grew by a whole factor keeps every factor-th of them.
        std::size_t kept = 0;
        if (entry.step >= 1 && step % entry.step == 0 && entry.key.rows >= 2 &&
            key.Extends(entry.key)) {
            const std::size_t settled = std::min(
                entry.rows.size(), static_cast<std::size_t>((entry.key.rows - 2) / entry.step + 1));
            const auto factor = static_cast<std::size_t>(step / entry.step);
            for (std::size_t i = 0; i < settled; i += factor) entry.rows[kept++] = entry.rows[i];
        }
        entry.rows.resize(kept);
        for (std::int64_t r = 1 + static_cast<std::int64_t>(kept) * step; r <= key.rows;
             r += step) {
            cursor.SelectRow(static_cast<std::int32_t>(r));
            entry.rows.push_back({cursor.GetCoordinate(xColumn), cursor.GetCoordinate(yColumn)});
        }
        entry.key = key;
        entry.step = step;
    }
    entry.used = true;
    return entry.rows;
}
