#include "graph/curve_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

// Both ends of [lo, hi] map to pixels within `reach` of `centre`.
bool WithinReach(long double lo, long double hi, long double scale, std::int32_t origin,
                 std::int32_t centre, std::int32_t reach) {
    long double a = 0;
    long double b = 0;
    if (!Mapped(lo, scale, origin, a) || !Mapped(hi, scale, origin, b)) return false;
    const std::int64_t pa = static_cast<std::int64_t>(std::trunc(a));
    const std::int64_t pb = static_cast<std::int64_t>(std::trunc(b));
    return std::llabs(pa - centre) <= reach && std::llabs(pb - centre) <= reach;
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
    const std::size_t n = static_cast<std::size_t>(std::max(rows, 0));
    xs_.resize(n);
    ys_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        cursor.SelectRow(static_cast<std::int32_t>(i + 1));
        xs_[i] = cursor.GetCoordinate(xColumn);
        ys_[i] = cursor.GetCoordinate(yColumn);
    }
    for (std::size_t level = 0; level < kBlockRows.size(); ++level) {
        const std::size_t size = static_cast<std::size_t>(kBlockRows[level]);
        std::vector<Block>& blocks = levels_[level];
        blocks.assign((n + size - 1) / size, Block{});
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t begin = b * size;
            const std::size_t end = std::min(n, begin + size);
            Block block{xs_[begin], xs_[begin], ys_[begin], ys_[begin], true};
            for (std::size_t i = begin; i < end; ++i) {
                if (!std::isfinite(xs_[i]) || !std::isfinite(ys_[i])) block.drawable = false;
                block.minX = std::min(block.minX, xs_[i]);
                block.maxX = std::max(block.maxX, xs_[i]);
                block.minY = std::min(block.minY, ys_[i]);
                block.maxY = std::max(block.maxY, ys_[i]);
            }
            blocks[b] = block;
        }
    }
}

bool CurveSummary::StaysNear(const Block& block, const TZDdevice& device,
                             const PlotMapping& m) const {
    if (!block.drawable) return false;
    // A decreasing mapping swaps which end gives the smaller pixel; checking both ends against
    // the box covers either direction.
    return WithinReach(block.minX, block.maxX, m.scaleX, m.originX, device.LastPoint.x,
                       device.SkipDistance) &&
           WithinReach(block.minY, block.maxY, m.scaleY, m.originY, device.LastPoint.y,
                       device.SkipDistance);
}

void CurveSummary::Walk(TZDdevice& device, const PlotMapping& m, std::int32_t first,
                        std::int32_t last) const {
    const std::size_t end = static_cast<std::size_t>(std::min(last, Rows()));
    std::size_t i = static_cast<std::size_t>(std::max(first, 1) - 1);
    while (i < end) {
        bool skipped = false;
        for (std::size_t level = 0; level < kBlockRows.size() && !skipped; ++level) {
            const std::size_t size = static_cast<std::size_t>(kBlockRows[level]);
            if (i % size != 0 || i + size > end) continue;
            if (StaysNear(levels_[level][i / size], device, m)) {
                i += size;
                skipped = true;
            }
        }
        if (skipped) continue;
        device.LineTo(PlotPixel(xs_[i], m.scaleX, m.originX),
                      PlotPixel(ys_[i], m.scaleY, m.originY));
        ++i;
    }
}

bool CurveSummaries::Key::operator==(const Key& o) const {
    return changeCount == o.changeCount && rows == o.rows && curveNumber == o.curveNumber &&
           xColumn == o.xColumn && yColumn == o.yColumn && xTransform == o.xTransform &&
           yTransform == o.yTransform && SameBits(offset, o.offset) && SameBits(slope, o.slope) &&
           SameBits(xSlope, o.xSlope) && SameBits(options[0], o.options[0]) &&
           SameBits(options[1], o.options[1]) && SameBits(options[2], o.options[2]) &&
           zFromLine == o.zFromLine && zMode == o.zMode && SameBits(zConstant, o.zConstant);
}

void CurveSummaries::BeginPaint() {
    for (auto& [line, entry] : entries_) entry.used = false;
}

void CurveSummaries::EndPaint() {
    std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
}

const CurveSummary& CurveSummaries::Get(Tzointtransform& cursor, const TZtLine& line,
                                        std::int32_t curveNumber, std::int32_t xColumn,
                                        std::int32_t yColumn) {
    const TZtContainer* container = cursor.Container();
    Key key{line.ChangeCount(),
            line.Count(),
            curveNumber,
            xColumn,
            yColumn,
            xColumn >= 1 && xColumn <= 3 ? cursor.AxisTransform(xColumn) : ttransform::_linear,
            yColumn >= 1 && yColumn <= 3 ? cursor.AxisTransform(yColumn) : ttransform::_linear,
            cursor.TransOffset(),
            cursor.TransSlope(),
            cursor.TransXSlope(),
            {line.DataOptions[1], line.DataOptions[2], line.DataOptions[3]},
            cursor.ZFromLine,
            container != nullptr ? container->ZMode : 0,
            container != nullptr ? container->ZConstant : 0};
    Entry& entry = entries_[&line];
    if (!(entry.key == key) || entry.summary.Rows() != line.Count()) {
        entry.key = key;
        entry.summary.Build(cursor, xColumn, yColumn, line.Count());
    }
    entry.used = true;
    return entry.summary;
}
