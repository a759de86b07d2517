/*
 * Replaces isolated outliers by the mean of their neighbours and smooths whole columns in place.
 * The spike functions share TestSpike, which touches one column only, while the smoothing is left
 * to the Savitzky-Golay routines. SmoothResultList joins both steps at the level kept by
 * SmoothingLevel::Program.
 */
#include "numerics/smooth_unit.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "platform/errors.h"

namespace {

constexpr std::int32_t kSpikeWindow = 5;

// The spike test of column c at row i (rows i-2..i+2 must exist).
void TestSpike(TZtLine& line, std::int32_t c, std::int32_t i) {
    const long double farLeft = line.Get(c, i - 2);
    const long double left = line.Get(c, i - 1);
    const long double v = line.Get(c, i);
    const long double right = line.Get(c, i + 1);
    const long double farRight = line.Get(c, i + 2);
    const long double meanLeft = (farLeft + left) / 2.0L;
    const long double meanRight = (right + farRight) / 2.0L;
    // Differences are taken inside each pair only, so noisy neighbours demand a larger excess
    // before v is replaced.
    const long double spread = std::fabs(farLeft - left) + std::fabs(farRight - right);
    // A point at a mean counts as below it, so the last low row before a step is pulled up.
    const bool aboveLeft = v - meanLeft > 0.0L;
    const bool aboveRight = v - meanRight > 0.0L;
    // For 1 1 5 1 1 both means are 1 and the spread is 0; the excess of 8 exceeds it and 5 becomes
    // 1. A value between the two means stays.
    if (aboveLeft == aboveRight && std::fabs(2.0L * v - meanLeft - meanRight) > spread)
        line.Put(c, i, (meanLeft + meanRight) / 2.0L);
}

void PutColumn(TZtLine& line, std::int32_t c, const std::vector<long double>& values) {
    for (std::size_t p = 0; p < values.size(); ++p)
        line.Put(c, static_cast<std::int32_t>(p + 1), values[p]);
}

}  // namespace

SmoothingLevel& SmoothingLevel::Program() {
    static SmoothingLevel level;
    return level;
}

void SmoothingLevel::SetLevel(std::int32_t level) {
    if (level < 0 || level > 3) throw platform::RangeError();
    level_ = level;
}

void RemoveSpikes(TZtLine& line) {
    const std::int32_t n = line.Count();
    if (n < kSpikeWindow) return;
    for (std::int32_t i = 3; i <= n - 2; ++i) {
        TestSpike(line, 2, i);
        TestSpike(line, 1, i);
    }
}

void RemoveSpikesRange(std::int32_t first, std::int32_t last, TZtLine& line) {
    // The range is not compared with the line's row count, so the caller must keep it within
    // 1..Count.
    if (last - first + 1 < kSpikeWindow) return;
    for (std::int32_t i = first + 2; i <= last - 2; ++i) TestSpike(line, 2, i);
}

void SmoothY(TZtLine& line, std::int32_t level) { SmoothLineSG(line, level); }

void SmoothLine(TZtLine& line, std::int32_t level) {
    // Both columns are copied out before either is written back.
    std::vector<long double> x = ColumnValues(line, 1);
    std::vector<long double> y = ColumnValues(line, 2);
    SmoothArraySG(x, level);
    SmoothArraySG(y, level);
    PutColumn(line, 1, x);
    PutColumn(line, 2, y);
}

void SmoothResultList(Tztlinelist& results) {
    const std::int32_t level = SmoothingLevel::Program().Level();
    for (std::int32_t i = 1; i <= results.Count(); ++i) {
        TZtLine& result = *results.Items(i);
        // Spikes go first, since smoothing would spread them into neighbouring rows. At level 0
        // they are still removed.
        RemoveSpikesRange(1, result.Count(), result);
        SmoothY(result, level);
    }
}
