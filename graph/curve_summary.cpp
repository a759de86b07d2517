#include "graph/curve_summary.h"

#include <algorithm>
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

private:
    long double low_ = 0;
    long double high_ = 0;
    bool lowInclusive_ = false;
    bool highInclusive_ = false;
};

// The nearest float at or below v, and at or above it: bounds that still hold every value
// (beyond the float range, the infinities).
float Below(long double v) {
    const float f = static_cast<float>(v);
    return static_cast<long double>(f) > v ? std::nextafter(f, -HUGE_VALF) : f;
}
float Above(long double v) {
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

void CurveSummary::Extend(Tzointtransform& cursor, std::int32_t xColumn, std::int32_t yColumn,
                          std::int32_t rows) {
    const std::size_t n = static_cast<std::size_t>(std::max(rows, 0));
    // The last row summarized may have been completed column by column since.
    const std::size_t from = std::min(rows_.empty() ? 0 : rows_.size() - 1, n);
    rows_.resize(n);
    for (std::size_t i = from; i < n; ++i) {
        cursor.SelectRow(static_cast<std::int32_t>(i + 1));
        rows_[i].x = cursor.GetCoordinate(xColumn);
        rows_[i].y = cursor.GetCoordinate(yColumn);
    }
    for (std::size_t level = 0; level < kBlockShift.size(); ++level) {
        const std::size_t size = std::size_t{1} << kBlockShift[level];
        std::vector<Block>& blocks = levels_[level];
        blocks.resize((n + size - 1) / size);
        for (std::size_t b = from / size; b < blocks.size(); ++b) {
            const std::size_t begin = b * size;
            const std::size_t end = std::min(n, begin + size);
            long double minX = rows_[begin].x, maxX = rows_[begin].x;
            long double minY = rows_[begin].y, maxY = rows_[begin].y;
            bool drawable = true;
            for (std::size_t i = begin; i < end; ++i) {
                const Values& v = rows_[i];
                if (!std::isfinite(v.x) || !std::isfinite(v.y)) drawable = false;
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            const float nan = std::numeric_limits<float>::quiet_NaN();
            const Block block = drawable ? Block{Below(minX), Above(maxX), Below(minY), Above(maxY)}
                                         : Block{nan, nan, nan, nan};
            blocks[b] = block;
        }
    }
}

void CurveSummary::Walk(TZDdevice& device, const PlotMapping& m, std::int32_t first,
                        std::int32_t last) const {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr std::size_t kRun = kBlockShift.size() - 2;    // 16 rows
    constexpr std::size_t kSmall = kBlockShift.size() - 1;  // 4 rows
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
    const auto inside = [&](std::size_t level) {
        const Block& b = levels_[level][i >> kBlockShift[level]];
        return inBox(b.minX, b.minY) && inBox(b.maxX, b.maxY);
    };
    const auto blockEnd = [&](std::size_t level) {
        return std::min(end, ((i >> kBlockShift[level]) + 1) << kBlockShift[level]);
    };
    // A block found outside the box stays outside until the box moves.
    std::size_t failedRun = kNone;
    std::size_t failedSmall = kNone;
    while (i < end) {
        const std::size_t run = i >> kBlockShift[kRun];
        if (run != failedRun) {
            if (inside(kRun)) {
                std::size_t next = blockEnd(kRun);
                for (std::size_t level = kRun; level-- > 0 && inside(level);)
                    next = blockEnd(level);
                i = next;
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
        const Values& v = rows_[i];
        if (!inBox(v.x, v.y)) {
            device.LineTo(PlotPixel(v.x, m.scaleX, m.originX), PlotPixel(v.y, m.scaleY, m.originY));
            if (!(device.LastPoint == centre)) {
                centre = device.LastPoint;
                boxX = PixelWindow(centre.x, device.SkipDistance);
                boxY = PixelWindow(centre.y, device.SkipDistance);
                failedRun = kNone;
                failedSmall = kNone;
            }
        }
        ++i;
    }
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

std::int32_t CurveSummary::FindNearest(const PlotMapping& m, std::int32_t x, std::int32_t y,
                                       std::int32_t& best, std::int32_t& bestDy) const {
    std::int32_t found = 0;
    const std::size_t n = rows_.size();
    const auto scanRows = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::int64_t dx = PickGap(PlotPixel(rows_[i].x, m.scaleX, m.originX), x);
            const std::int64_t dy = PickGap(PlotPixel(rows_[i].y, m.scaleY, m.originY), y);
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
}

void CurveSummaries::EndPaint() {
    std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
    std::erase_if(extremes_, [](const auto& item) { return !item.second.used; });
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
