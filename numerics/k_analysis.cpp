/*
 * Smooths series with a sliding weighted window and derives two figures from the columns of a
 * line: how far its outer slopes depart from the middle one, and the mean absolute deviation.
 * SmoothLineSG reads column 2 through ColumnValues, smooths that copy through SmoothArraySG and
 * puts the interior rows back. Line rows count from 1 and vector positions from 0, hence the
 * shifts by one.
 */
#include "numerics/k_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "graph/z_data.h"
#include "numerics/k_arithm.h"
#include "platform/checked_math.h"

namespace {

// Sizes the weight array, so it must not be less than the largest value HalfWidth returns.
constexpr int kMaxHalfWidth = 12;

// An unlisted level gives 0, which SmoothSG takes as a request to change nothing.
int HalfWidth(int level) {
    switch (level) {
        case 1:
            return 2;
        case 2:
            return 5;
        case 3:
            return 12;
        default:
            return 0;
    }
}

// Smooths positions h..n-h-1 of the values. A new value is written only once no later window
// needs the old one (h positions behind), so the data need no copy: the pending values fit a
// ring larger than one half window.
void SmoothSG(std::span<long double> values, int level) {
    const int h = HalfWidth(level);
    const std::int64_t count = static_cast<std::int64_t>(values.size());
    // Without one full window nothing changes: at level 1, four values stay as they are, while
    // five get a new value at position 2 only.
    if (h == 0 || count <= 2 * h) return;
    std::array<long double, 2 * kMaxHalfWidth + 1> weights{};
    for (int j = -h; j <= h; ++j) weights[static_cast<std::size_t>(j + h)] = SavGolWeight(level, j);

    constexpr std::int64_t kRing = 32;  // > h + 1, a power of two
    std::array<long double, kRing> pending{};
    // The mask is a modulo because kRing is a power of two: position 33 shares slot 1 with
    // position 1, long since written out.
    const auto slot = [](std::int64_t p) { return static_cast<std::size_t>(p & (kRing - 1)); };
    const std::int64_t first = h;
    const std::int64_t last = count - h - 1;
    for (std::int64_t p = first; p <= last; ++p) {
        const long double* window = values.data() + (p - h);
        long double sum = 0.0L;
        for (int j = 0; j <= 2 * h; ++j) sum += weights[static_cast<std::size_t>(j)] * window[j];
        pending[slot(p)] = CheckedValue(sum);
        // The next window starts at p - h + 1, so position p - h can now be overwritten. With h =
        // 2, the step p = 4 releases position 2.
        const std::int64_t done = p - h;
        if (done >= first) values[static_cast<std::size_t>(done)] = pending[slot(done)];
    }
    // Flushes the up to h results still waiting. The max skips positions never computed: with 5
    // values and h = 2, last - h + 1 is 1 but the first result is at 2.
    for (std::int64_t q = std::max(first, last - h + 1); q <= last; ++q)
        values[static_cast<std::size_t>(q)] = pending[slot(q)];
}

}  // namespace

void SmoothLineSG(TZtLine& line, int level) {
    if (line.Count() <= 2 * HalfWidth(level)) return;
    // One read per row instead of one per row and weight.
    std::vector<long double> y = ColumnValues(line, 2);
    SmoothArraySG(y, level);
    const std::size_t h = static_cast<std::size_t>(HalfWidth(level));
    // The first and last h rows are not put back. Writing the bound as p + h avoids an unsigned
    // subtraction that could wrap.
    for (std::size_t p = h; p + h < y.size(); ++p)
        line.Put(2, static_cast<std::int32_t>(p + 1), y[p]);
}

void SmoothArraySG(std::span<long double> values, int level) { SmoothSG(values, level); }

std::vector<long double> ColumnValues(const TZtLine& line, std::int32_t column) {
    std::vector<long double> values(static_cast<std::size_t>(line.Count()));
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = line.Get(column, static_cast<std::int32_t>(p + 1));
    return values;
}

// Returns 0 when both outer slopes equal the middle one. It is positive when the outer slope that
// deviates more is the smaller in ratio, negative when it is the larger. slope and intercept
// describe the middle fit and are set only after both divisions.
long double ScanLinearity(int xColumn, int yColumn, const TZtLine& line, long double& slope,
                          long double& intercept) {
    const std::int32_t n = line.Count();
    std::vector<long double> x(static_cast<std::size_t>(n));
    std::vector<long double> y(static_cast<std::size_t>(n));
    for (std::int32_t row = 1; row <= n; ++row) {
        x[static_cast<std::size_t>(row - 1)] = line.Get(xColumn, row);
        y[static_cast<std::size_t>(row - 1)] = line.Get(yColumn, row);
    }
    const LineCoefficients middle = RangeRegression(x, y, 0.33L, 0.66L);
    const long double s1 = RangeRegression(x, y, 0.0L, 0.33L).slope;
    const long double s3 = RangeRegression(x, y, 0.66L, 1.0L).slope;
    const long double r1 = CheckedDivide(s1, middle.slope);
    const long double r3 = CheckedDivide(s3, middle.slope);
    // Keeps the ratio farther from 1. Slopes 1.8, 2 and 2.1 give r1 = 0.9 and r3 = 1.05, so r is
    // 0.9 and the result 10.
    const long double r = std::fabs(r1 - 1.0L) > std::fabs(r3 - 1.0L) ? r1 : r3;
    slope = middle.slope;
    intercept = middle.intercept;
    return (1.0L - r) * 100.0L;
}

// Takes two passes because the mean must be known before the deviations: values 1, 2, 6 have mean
// 3, deviations 2, 1, 3 and a result of 2.
long double MeanAbsoluteDeviation(int column, const TZtLine& line) {
    const std::int32_t n = line.Count();
    long double sum = 0.0L;
    for (std::int32_t row = 1; row <= n; ++row) sum += line.Get(column, row);
    const long double mean = CheckedDivide(CheckedValue(sum), static_cast<long double>(n));
    long double deviation = 0.0L;
    for (std::int32_t row = 1; row <= n; ++row)
        deviation += std::fabs(line.Get(column, row) - mean);
    return CheckedDivide(CheckedValue(deviation), static_cast<long double>(n));
}
