/*
 * Builds a baseline under a curve, by fitting a polynomial to marker points or by clipping a copy
 * of the curve, and subtracts it from column 2. Both builders give one baseline row per curve row,
 * so SubtractBaseline can pair the two lines by row number alone. SubtractionRows turns the choice
 * of sweep into the range it works on.
 */
#include "analysis/peak_baseline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "graph/z_data.h"
#include "numerics/checked_exp_ln.h"
#include "numerics/k_arithm.h"
#include "platform/checked_math.h"

namespace {

constexpr int kMaxClipPasses = 1001;

}  // namespace

bool MarkedBaseline(const TZtLine& curve, std::span<const MarkerPoint> markers, int order,
                    bool exponential, TZtLine& baseline) {
    const int m = static_cast<int>(markers.size());
    if (m < 2) return false;
    std::vector<long double> x(static_cast<std::size_t>(m));
    std::vector<long double> y(static_cast<std::size_t>(m));
    for (std::size_t k = 0; k < markers.size(); ++k) {
        // The rows below go through the same mapping of x; otherwise the coefficients would not
        // fit them.
        x[k] = exponential ? CheckedExp(markers[k].x) : markers[k].x;
        y[k] = markers[k].y;
    }
    std::vector<long double> coefficients;
    long double r = 0.0L;
    // Order n needs n + 1 terms; order 3 over two markers is cut to two terms, a straight line.
    PolyFit(x, y, coefficients, r, m, std::min(order + 1, m));
    // Every value first: one beyond the number range must leave the baseline as it was, not
    // reach the curve it is subtracted from.
    std::vector<long double> values(static_cast<std::size_t>(curve.Count()));
    for (std::int32_t row = 1; row <= curve.Count(); ++row) {
        const long double rowX = curve.Get(1, row);
        values[static_cast<std::size_t>(row - 1)] =
            CheckedValue(PolynomialValue(coefficients, exponential ? CheckedExp(rowX) : rowX));
    }
    // The x values are still read from the curve after this, so curve and baseline must be
    // separate lines.
    baseline.Clear();
    for (std::int32_t row = 1; row <= curve.Count(); ++row)
        baseline.Append(curve.Get(1, row), values[static_cast<std::size_t>(row - 1)], 0.0L);
    return true;
}

void ClipSpikes(TZtLine& line, std::int32_t first, std::int32_t last) {
    for (int pass = 0; pass < kMaxClipPasses; ++pass) {
        bool changed = false;
        // The outer two rows at each end lack neighbours and keep their values, so a range under
        // five rows stays as it is. A clipped value already counts in the means of later rows of
        // the same pass.
        for (std::int32_t r = first + 2; r <= last - 2; ++r) {
            const long double mean = (line.Get(2, r - 2) + line.Get(2, r - 1) + line.Get(2, r + 1) +
                                      line.Get(2, r + 2)) /
                                     4.0L;
            if (std::fabs(line.Get(2, r)) > std::fabs(mean)) {
                line.Put(2, r, mean);
                changed = true;
            }
        }
        if (!changed) return;
    }
}

void AutomaticBaseline(const TZtLine& curve, std::int32_t risingEnd, TZtLine& baseline) {
    baseline.Assign(curve);
    const std::int32_t n = baseline.Count();
    // Clipping the sweeps apart keeps the means from mixing rows across the reversal.
    if (risingEnd < n) {
        ClipSpikes(baseline, 1, risingEnd);
        ClipSpikes(baseline, risingEnd + 1, n);
    } else {
        ClipSpikes(baseline, 1, n);
    }
}

// With 10 rows and risingEnd 6, the reverse sweep is rows 7..10 and the forward sweep 1..6; `both`
// outranks `reverse`.
RowRange SubtractionRows(std::int32_t rowCount, std::int32_t risingEnd, bool both, bool reverse) {
    if (risingEnd >= rowCount || both) return {1, rowCount};
    if (reverse) return {risingEnd + 1, rowCount};
    return {1, risingEnd};
}

void SubtractBaseline(TZtLine& curve, const TZtLine& baseline, RowRange rows) {
    const std::int32_t last = std::min({rows.last, curve.Count(), baseline.Count()});
    for (std::int32_t r = std::max(rows.first, 1); r <= last; ++r)
        curve.Put(2, r, curve.Get(2, r) - baseline.Get(2, r));
}
