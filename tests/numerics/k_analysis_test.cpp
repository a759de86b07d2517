/*
 * Checks the smoothing, linearity, mean deviation and peak list routines against values worked out
 * by hand. Smoothing is tested first on a bare array, where an impulse exposes the single weights,
 * and then on a line, where the columns beside the smoothed one must survive. MakeLine builds a
 * line from its columns and Column reads one back, with columns numbered from 1. Each test builds
 * its own data, so no state passes between tests and their order does not matter.
 */
#include "numerics/k_analysis.h"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "graph/z_data.h"
#include "platform/checked_math.h"
#include "tests/analysis/line_test_support.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using Values = std::vector<long double>;
using analysis_test::MakeLine;
using graph_test::Column;

TEST(SmoothArraySG, ImpulseGivesThePublishedWeights) {
    // An impulse of the table's normaliser spreads into the integer weights; the values around
    // it are computed from the unsmoothed data, and everything else stays 0.
    struct Case {
        int level;
        long double normaliser;
        Values weights;  // offsets -m..m
    };
    const Case cases[] = {
        {1, 35, {-3, 12, 17, 12, -3}},
        {2, 429, {-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36}},
        {3, 5175, {-253, -138, -33, 62,  147, 222, 287, 342, 387, 422, 447,  462, 467,
                   462,  447,  422, 387, 342, 287, 222, 147, 62,  -33, -138, -253}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Values y(80, 0.0L);
        y[40] = c.normaliser;
        // At level 1 position 38 becomes -3 * 35 / 35 = -3. If smoothed values were fed back in,
        // that -3 would already disturb position 39.
        SmoothArraySG(y, c.level);
        const int m = static_cast<int>(c.weights.size()) / 2;
        for (int p = 0; p < 80; ++p) {
            const int offset = p - 40;
            // The test on offset comes first because weights[offset + m] is valid only for 0..2m;
            // at level 1, position 38 reads weights[0] and position 42 weights[4].
            const long double expected = offset >= -m && offset <= m ? c.weights[offset + m] : 0;
            EXPECT_NEAR(y[p], expected, 1e-15L) << "position " << p;
        }
    }
}

TEST(SmoothArraySG, KeepsACubicAtEveryLevel) {
    // Savitzky-Golay quadratic weights reproduce any cubic exactly.
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        Values y;
        for (int p = 0; p < 60; ++p) y.push_back(0.001L * p * p * p - 0.5L * p * p + 3 * p - 7);
        const Values original = y;
        SmoothArraySG(y, level);
        // The ends are compared too, so positions without a full window must also keep their
        // value.
        for (int p = 0; p < 60; ++p) EXPECT_NEAR(y[p], original[p], 1e-12L) << "position " << p;
    }
}

TEST(SmoothLineSG, SevenRowsAtLevelOneChangeRowsThreeToFiveOfColumnTwo) {
    // (-3 1 + 12 2 + 17 0 + 12 35 - 3 0) / 35 = 441/35, and so on.
    const Values x = {1, 2, 3, 4, 5, 6, 7};
    const Values z = {9, 9, 9, 9, 9, 9, 9};
    auto line = MakeLine(x, {1, 2, 0, 35, 0, 2, 1}, z);
    // Rows 3 to 5 are positions 2 to 4, the ones with two neighbours on each side. Position 3
    // gives (-3 * 2 + 17 * 35 - 3 * 2) / 35 = 583/35.
    SmoothLineSG(*line, 1);
    const Values expected = {1, 2, 441.0L / 35, 583.0L / 35, 441.0L / 35, 2, 1};
    const Values y = Column(*line, 2);
    for (std::size_t p = 0; p < y.size(); ++p) EXPECT_NEAR(y[p], expected[p], 1e-15L);
    EXPECT_EQ(Column(*line, 1), x);
    EXPECT_EQ(Column(*line, 3), z);
}

TEST(SmoothLineSG, LevelZeroOtherLevelsAndShortLinesAreUnchanged) {
    struct Case {
        const char* name;
        int level;
        int rows;
    };
    // The row counts 4, 10 and 24 are each one short of the window of 5, 11 or 25 points.
    const Case cases[] = {
        {"level 0", 0, 30},
        {"level 4", 4, 30},
        {"level -1", -1, 30},
        {"4 rows at level 1", 1, 4},
        {"10 rows at level 2", 2, 10},
        {"24 rows at level 3", 3, 24},
        {"empty", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values x;
        Values y;
        for (int p = 0; p < c.rows; ++p) {
            x.push_back(p);
            // The jumps make any smoothing visible: at level 1, position 2 would turn from -4 into
            // -14/35 = -0.4.
            y.push_back(p % 3 == 0 ? 10 : -4);
        }
        auto line = MakeLine(x, y, x);
        SmoothLineSG(*line, c.level);
        EXPECT_EQ(Column(*line, 2), y);
    }
}

// 101 rows x = 0..100 whose thirds (positions 0..33, 33..66, 66..99) have the given slopes.
std::unique_ptr<TZtLine> ThreeSlopeScan(long double first, long double last) {
    Values x;
    Values y;
    for (int p = 0; p <= 100; ++p) {
        x.push_back(p);
        // Neighbouring pieces agree at 33 and 66, so a shared border position lies on both lines
        // and each third still fits its slope exactly.
        if (p <= 33)
            y.push_back(first * p);
        else if (p <= 66)
            y.push_back(first * 33 + (p - 33));
        else
            y.push_back(first * 33 + 33 + last * (p - 66));
    }
    return MakeLine(x, y, Values(x.size(), 0.0L));
}

TEST(ScanLinearity, ComparesTheOuterThirdsWithTheMiddle) {
    struct Case {
        const char* name;
        long double firstSlope;
        long double lastSlope;
        long double deviation;
    };
    // With a middle slope of 1 the result is 100 * (1 - outer slope), taken from the outer third
    // that differs more: 0.5 gives 50, 1.5 gives -50.
    const Case cases[] = {
        {"straight", 1, 1, 0},
        {"first third deviates most", 0.5L, 1.25L, 50},
        {"last third deviates most", 0.875L, 1.5L, -50},
        // |0.5 - 1| = |1.5 - 1|: the tie takes the last third
        {"tie", 0.5L, 1.5L, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = ThreeSlopeScan(c.firstSlope, c.lastSlope);
        long double slope = 0;
        long double intercept = 0;
        EXPECT_NEAR(ScanLinearity(1, 2, *line, slope, intercept), c.deviation, 1e-12L);
        EXPECT_NEAR(slope, 1.0L, 1e-15L);
        // The middle piece is y = p + 33 * first - 33, so a first slope of 0.5 gives the intercept
        // -16.5.
        EXPECT_NEAR(intercept, c.firstSlope * 33 - 33, 1e-12L);
    }
}

TEST(ScanLinearity, FlatMiddleIsAMathError) {
    Values x;
    for (int p = 0; p <= 100; ++p) x.push_back(p);
    auto flat = MakeLine(x, Values(101, 2.0L), Values(101, 0.0L));
    long double slope = 0;
    long double intercept = 0;
    EXPECT_THAT([&] { ScanLinearity(1, 2, *flat, slope, intercept); },
                ThrowsMessage<InvalidOperationError>(StrEq("Invalid floating point operation")));
}

TEST(MeanAbsoluteDeviation, HandWorkedColumnAndEmptyLine) {
    // column 3: mean 3, deviations 2 1 0 3
    const auto line = MakeLine({0, 0, 0, 0}, {5, 5, 5, 5}, {1, 2, 3, 6});
    EXPECT_EQ(MeanAbsoluteDeviation(3, *line), 1.5L);
    EXPECT_EQ(MeanAbsoluteDeviation(2, *line), 0.0L);
    const auto empty = MakeLine({}, {}, {});
    EXPECT_THROW(MeanAbsoluteDeviation(2, *empty), InvalidOperationError);
}

TEST(Tpeaklist, StartsEmptyAndClearsItsPeaks) {
    Tpeaklist peaks;
    EXPECT_EQ(peaks.Count(), 0);
    // Asking an empty list for item 2 creates the items up to it. Count becomes 2 and not 3, so
    // items are numbered from 1.
    Tpeak* second = peaks.GetItem(2);
    EXPECT_EQ(peaks.Count(), 2);
    EXPECT_EQ(second->Height, 0.0L);
    EXPECT_EQ(second->TopIndex, 0);
    EXPECT_EQ(second->Label, "");
    peaks.Clear();
    EXPECT_EQ(peaks.Count(), 0);
    // Clear must give up the storage as well, unlike std::vector::clear, which keeps its capacity.
    EXPECT_EQ(peaks.Capacity(), 0);
}

}  // namespace
