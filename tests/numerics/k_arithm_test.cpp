/*
 * Checks the numeric helpers for smoothing weights, parabola and line fits, baseline search,
 * linear systems and polynomial fits, mostly with small inputs whose sums can be redone by hand.
 * Many tests loop over a local table of cases and use SCOPED_TRACE, so a failure names its case.
 * Outputs passed by reference are preset to a value the routine should not produce, which shows
 * whether they were written or left alone. Bad sizes must raise RangeError, while numeric failures
 * raise a math error with a fixed message.
 */
#include "numerics/k_arithm.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "tests/analysis/line_test_support.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using Values = std::vector<long double>;
using analysis_test::MakeLine;

// Results of a handful of extended operations on exact inputs; a few units in the last place.
constexpr long double kTightFit = 1e-15L;

TEST(SavGolWeight, AgreesWithTheClosedFormulaAtEveryOffset) {
    // Indexed by level: half widths 2, 5 and 12 give windows of 5, 11 and 25 points. Entry 0 only
    // fills the place of level 0, which the loop skips.
    const int halfWidths[] = {0, 2, 5, 12};
    for (int level = 1; level <= 3; ++level) {
        const long double m = halfWidths[level];
        for (int i = -halfWidths[level]; i <= halfWidths[level]; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << level << " offset " << i);
            // For level 1 at offset 0 this is 3 * (12 + 6 - 1) / (5 * 21) = 51/105 = 17/35, and at
            // offset 2 it is 3 * (17 - 20) / 105 = -3/35. The long double constants keep the
            // division from being done in integers.
            const long double expected = 3.0L * (3.0L * m * m + 3.0L * m - 1.0L - 5.0L * i * i) /
                                         ((2.0L * m + 1.0L) * (4.0L * m * m + 4.0L * m - 3.0L));
            EXPECT_NEAR(SavGolWeight(level, i), expected, 1e-18L);
        }
    }
    // The integer weights check level 1 a second time without relying on the formula above.
    const long double fivePoint[] = {-3, 12, 17, 12, -3};
    for (int i = -2; i <= 2; ++i) EXPECT_NEAR(SavGolWeight(1, i), fivePoint[i + 2] / 35, 1e-18L);
}

TEST(SavGolWeight, EveryWeightSetSumsToOneAndIsSymmetric) {
    const int halfWidths[] = {0, 2, 5, 12};
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const int m = halfWidths[level];
        long double sum = 0.0L;
        for (int i = -m; i <= m; ++i) {
            sum += SavGolWeight(level, i);
            // Compared without tolerance: opposite offsets must give the identical long double,
            // while the sum below may pick up rounding. A sum of one means that smoothing leaves
            // constant data at its level.
            EXPECT_EQ(SavGolWeight(level, i), SavGolWeight(level, -i)) << "offset " << i;
        }
        EXPECT_NEAR(sum, 1.0L, 1e-18L);  // 25 rounded weights
    }
}

TEST(SavGolWeight, LevelZeroIsOneForAnyOffset) {
    // At level 0 the offset is not range checked, in contrast to the other levels.
    for (int offset : {-1000, -1, 0, 3, 99}) EXPECT_EQ(SavGolWeight(0, offset), 1.0L);
}

TEST(SavGolWeight, OffsetOutsideTheWindowIsARangeError) {
    struct Case {
        int level;
        int offset;
    };
    // For levels 1 to 3 the offsets are the first ones outside the window on either side. Levels 4
    // and -1 have no window at all, so even offset 0 is refused.
    const Case cases[] = {{1, 3}, {1, -3}, {2, 6}, {2, -6}, {3, 13}, {3, -13}, {4, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " offset " << c.offset);
        EXPECT_THAT([&] { SavGolWeight(c.level, c.offset); },
                    ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    }
}

TEST(QuadraticFit5, RecoversAnExactParabola) {
    // y = 2x^2 - 3x + 1
    const Values x = {1, 2, 3, 4, 5, 6, 7};
    Values y;
    for (long double v : x) y.push_back(2 * v * v - 3 * v + 1);
    // The index is the centre of the five points, so among seven values only positions 2 to 4 have
    // two neighbours on both sides.
    for (int i = 2; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const ParabolaCoefficients p = QuadraticFit5(i, x, y);
        EXPECT_NEAR(p.a, 2.0L, 1e-12L);
        EXPECT_NEAR(p.b, -3.0L, 1e-12L);
        EXPECT_NEAR(p.c, 1.0L, 1e-12L);
    }
}

TEST(QuadraticFit5, WindowLeavingTheArraysIsARangeError) {
    const Values x = {1, 2, 3, 4, 5, 6};
    const Values y = {1, 2, 3, 4, 5};
    // Centre 1 would need position -1. Centre 3 needs positions 1 to 5, which x still has but y
    // does not, so both arrays have to be checked.
    EXPECT_THROW(QuadraticFit5(1, x, y), platform::RangeError);
    EXPECT_THROW(QuadraticFit5(3, x, y), platform::RangeError);  // y ends at position 4
}

TEST(QuadraticFit5, AllZeroXIsAnInvalidOperation) {
    // Sum x is floored, sum x^2 is not: S4 / S2 becomes 0 / 0.
    const Values x(5, 0.0L);
    const Values y = {1, 2, 3, 4, 5};
    EXPECT_THAT([&] { QuadraticFit5(2, x, y); },
                ThrowsMessage<InvalidOperationError>(StrEq("Invalid floating point operation")));
}

TEST(Derivative5, ExactParabolaGivesItsDerivativeAtEveryPoint) {
    // y = 2x^2 - 3x + 1, dy/dx = 4x - 3, unevenly spaced x.
    const Values x = {1.0L, 1.5L, 2.5L, 3.0L, 4.5L, 5.0L, 6.25L, 7.0L};
    Values y;
    for (long double v : x) y.push_back(2 * v * v - 3 * v + 1);
    // No expected slope is -99, so a position that was skipped fails the comparison. This matters
    // at the first two and last two points, which cannot be the centre of a five point window but
    // must still get a derivative.
    Values d(x.size(), -99.0L);
    Derivative5(static_cast<int>(x.size()), x, y, d);
    for (std::size_t p = 0; p < x.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(d[p], 4 * x[p] - 3, 1e-11L);
    }
}

TEST(Derivative5, DenseStepsFarFromZeroKeepTheirSlope) {
    // 4 uV steps near 1 V and near -1 V (a million-point voltammogram): the parabola's sums
    // alone cancel to a division by zero.
    for (long double start : {0.9999L, -1.0L}) {
        SCOPED_TRACE(static_cast<double>(start));
        Values x;
        Values y;
        for (int p = 0; p < 40; ++p) {
            const long double v = start + 4e-6L * p;
            x.push_back(v);
            // The exact derivative is 6e-6 * v + 1e-6. It changes by 6e-6 * 4e-6 = 2.4e-11 per
            // step, far more than the tolerance of 1e-15, so a slope belonging to a neighbouring
            // point would be noticed.
            y.push_back(3e-6L * v * v + 1e-6L * v);
        }
        Values d(x.size(), -99.0L);
        Derivative5(static_cast<int>(x.size()), x, y, d);
        for (std::size_t p = 0; p < x.size(); ++p)
            EXPECT_NEAR(d[p], 6e-6L * x[p] + 1e-6L, 1e-15L) << p;
    }
}

TEST(Derivative5, FewerThanFivePointsWriteNothing) {
    const Values x = {1, 2, 3, 4};
    const Values y = {1, 4, 9, 16};
    // Four points cannot fill one window; the call must return without an error and leave the
    // preset values in place.
    Values d(4, -99.0L);
    Derivative5(4, x, y, d);
    EXPECT_THAT(d, testing::Each(-99.0L));
}

TEST(Derivative5, CountBeyondTheArraysIsARangeError) {
    const Values x = {1, 2, 3, 4, 5};
    const Values y = {1, 4, 9, 16, 25};
    // Here d is long enough and the inputs are one value short. The second call reverses this: the
    // inputs fit the count and only the output is too small.
    Values d(6, 0.0L);
    EXPECT_THROW(Derivative5(6, x, y, d), platform::RangeError);
    Values shortD(4, 0.0L);
    EXPECT_THROW(Derivative5(5, x, y, shortD), platform::RangeError);
}

TEST(LinearRegression, HandWorkedLines) {
    struct Case {
        const char* name;
        Values x;
        Values y;
        long double slope;
        long double intercept;
    };
    // With D = N Sxx - Sx^2, the slope is (N Sxy - Sx Sy) / D and the intercept (Sy Sxx - Sx Sxy)
    // / D. The exact line has N 4, Sx 6, Sy 16, Sxy 34, Sxx 14 and D 20, which gives 40/20 = 2 and
    // 20/20 = 1. Without points all sums are 0, and the floor under D turns 0 / 0 into 0.
    const Case cases[] = {
        {"exact line", {0, 1, 2, 3}, {1, 3, 5, 7}, 2.0L, 1.0L},
        // Sx 6, Sy 9, Sxy 21, Sxx 14, D 6
        {"scattered", {1, 2, 3}, {2, 2, 5}, 1.5L, 0.0L},
        // D = 0 is replaced by 1e-15; both numerators vanish.
        {"identical x", {2, 2, 2}, {1, 2, 3}, 0.0L, 0.0L},
        {"no points", {}, {}, 0.0L, 0.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineCoefficients line = LinearRegression(static_cast<int>(c.x.size()), c.x, c.y);
        EXPECT_NEAR(line.slope, c.slope, kTightFit);
        EXPECT_NEAR(line.intercept, c.intercept, kTightFit);
    }
}

TEST(LinearRegression, TinyDeterminantIsRaisedToTheFloor) {
    // x = 0, 1e-8: D = 2e-16 - 1e-16 = 1e-16 is raised to 1e-15, so the slope comes out as
    // 1e-8 / 1e-15 = 1e7 instead of the true 1e8.
    const Values x = {0, 1e-8L};
    const Values y = {0, 1};
    const LineCoefficients line = LinearRegression(2, x, y);
    EXPECT_NEAR(line.slope, 1e7L, 1e-5L);
    // The numerator Sy Sxx - Sx Sxy is 1e-16 - 1e-16, so raising D changes the slope but not the
    // intercept.
    EXPECT_NEAR(line.intercept, 0.0L, 1e-12L);
}

TEST(LinearRegression, CountBeyondTheArraysIsARangeError) {
    const Values x = {1, 2};
    const Values y = {1, 2, 3};
    // y holds three values, so the count has to be checked against x as well.
    EXPECT_THROW(LinearRegression(3, x, y), platform::RangeError);
}

TEST(SlopeAtPoint, FiveRowSlopeWithTheRowLimitedToTheLine) {
    // y = x^2 on x = 1..8: the least-squares slope over a symmetric window is 2 * centre x.
    Values x;
    Values y;
    for (int v = 1; v <= 8; ++v) {
        x.push_back(v);
        y.push_back(v * v);
    }
    const auto line = MakeLine(x, y);
    struct Case {
        int row;
        long double slope;
    };
    // Rows count from 1, and the centre is held between 3 and count - 3. With 8 rows, -4 and 1 are
    // moved to centre 3 (slope 6), while 6 and 100 are moved to centre 5 (slope 10).
    const Case cases[] = {{-4, 6}, {1, 6}, {3, 6}, {4, 8}, {5, 10}, {6, 10}, {100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_NEAR(SlopeAtPoint(*line, c.row), c.slope, kTightFit);
    }
}

// The rows behind the slopes above: five around the row, moved inside the line.
TEST(SlopeAtPoint, RowsAreTheFiveTheSlopeIsFittedOver) {
    struct Case {
        int count;
        int row;
        int first;
        int last;
    };
    // Both ends of the span are included. With 6 rows the two limits meet, since count - 3 is also
    // 3, leaving rows 1 to 5 as the only choice. In the 8 row cases row 8 is not used even when
    // row 100 is asked for.
    const Case cases[] = {{8, -4, 1, 5},  {8, 3, 1, 5}, {8, 4, 2, 6},    {8, 6, 3, 7},
                          {8, 100, 3, 7}, {6, 3, 1, 5}, {40, 20, 18, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, row " << c.row);
        const RowSpan rows = SlopeAtPointRows(c.count, c.row);
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.last, c.last);
    }
}

TEST(SlopeAtPoint, ZeroSlopeIsReturnedAs1em18) {
    const auto line = MakeLine({1, 2, 3, 4, 5, 6, 7}, Values(7, 0.0L));
    // The comparison is exact because 1e-18 is a fixed substitute, not a rounded result. A caller
    // dividing by the slope then gets a huge finite number instead of a division by zero.
    EXPECT_EQ(SlopeAtPoint(*line, 4), 1e-18L);
}

TEST(RangeRegression, UsesTheRoundedPositionsAndNeverTheLast) {
    // 101 points, fractions 0.66..1: positions 66..99 lie on y = 2x + 1, the others do not.
    Values x;
    Values y;
    for (int p = 0; p <= 100; ++p) {
        x.push_back(p);
        y.push_back(p >= 66 && p <= 99 ? 2.0L * p + 1 : -50.0L);
    }
    y[100] = 1000.0L;
    // Fractions are scaled by the highest position, 100: 0.66 gives 66, and 1.0 gives 100, which
    // is limited to 99. The outliers on both sides would pull the fit off the line if one more
    // position were used.
    const LineCoefficients line = RangeRegression(x, y, 0.66L, 1.0L);
    EXPECT_NEAR(line.slope, 2.0L, 1e-12L);
    EXPECT_NEAR(line.intercept, 1.0L, 1e-9L);

    // The first position counts too: 0 over 66..99 but 34 at 66. N 34, Sy 34, Sxy 2244,
    // Sx 2805, N Sxx - Sx^2 = 34 * 3272.5: slope -6/35, intercept 1 + 82.5 * 6/35 = 106/7.
    Values spike(101, 0.0L);
    // Dropping position 66 from the straight line above would not change its fit, so here the only
    // non-zero value in the range sits there. The large values at 65 and 100 again betray a range
    // that is too wide.
    spike[65] = -1000.0L;
    spike[66] = 34.0L;
    spike[100] = 1000.0L;
    const LineCoefficients spiked = RangeRegression(x, spike, 0.66L, 1.0L);
    EXPECT_NEAR(spiked.slope, -6.0L / 35, 1e-15L);
    EXPECT_NEAR(spiked.intercept, 106.0L / 7, 1e-13L);
}

TEST(RangeRegression, HalfwayPositionRoundsToEven) {
    // H = 5: 5 * 0.5 = 2.5 rounds to 2; the end 5 is limited to 4. Positions 2..4 hold
    // (2, 0), (3, 0), (4, 3): Sx 9, Sy 3, Sxy 12, Sxx 29, N 3, D 6.
    const Values x = {0, 1, 2, 3, 4, 5};
    const Values y = {70, -70, 0, 0, 3, 90};
    // Rounding 2.5 up to 3 would leave only (3, 0) and (4, 3), with slope 3 instead of 1.5.
    const LineCoefficients line = RangeRegression(x, y, 0.5L, 1.0L);
    EXPECT_NEAR(line.slope, 1.5L, kTightFit);
    EXPECT_NEAR(line.intercept, -3.5L, kTightFit);
}

TEST(IsRising, WindowCases) {
    struct Case {
        const char* name;
        int c;
        int w;
        Values y;
        bool rising;
    };
    // The window reaches w / 2 positions to each side of c in integer division, so width 4 acts
    // like 5. It counts as rising only if n Sxy - Sx Sy is above 0, with n the full window size;
    // flat data gives 0 and is not rising. In the full size case, using the 3 points present as n
    // would give 3 * 60 - 6 * 30 = 0 and the opposite answer.
    const Case cases[] = {
        {"rising", 3, 5, {0, 1, 2, 3, 4, 5, 6}, true},
        {"falling", 3, 5, {6, 5, 4, 3, 2, 1, 0}, false},
        {"flat", 3, 5, {2, 2, 2, 2, 2, 2, 2}, false},
        // positions 2..4 fall, positions 1..5 rise (5*79 - 15*21 > 0)
        {"width 3", 3, 3, {0, 0, 5, 4, 3, 9, 0}, false},
        {"width 4 widens to 5 points", 3, 4, {0, 0, 5, 4, 3, 9, 0}, true},
        {"window starting before 0 sums nothing", 1, 5, {0, 1, 2, 3, 4, 5}, false},
        {"window past the end sums up to the end", 3, 5, {0, 1, 2, 3, 4}, true},
        // Positions 1..3 are summed but the window size stays 5: 5*60 - 6*30 > 0.
        {"window past the end keeps its full size", 3, 5, {0, 10, 10, 10}, true},
        {"empty array", 0, 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRising(c.c, c.w, c.y), c.rising);
    }
}

TEST(PointBelowChord, FindsTheFirstPointBelowTheChord) {
    struct Case {
        const char* name;
        int left;
        int right;
        Values y;
        bool below;
        int k;
    };
    // When a point is found, k is its position; when none lies below, k is the right end. If left
    // is negative or not smaller than right, the result is false and k keeps its preset 77.
    const Case cases[] = {
        {"dip in a flat chord", 0, 4, {0, 1, -1, 1, 0}, true, 2},
        // chord value at j is j; y[1] = 0 < 1
        {"sloping chord", 0, 3, {0, 0, 5, 3}, true, 1},
        {"point on the chord is not below", 0, 2, {0, 1, 2}, false, 2},
        {"nothing below", 0, 4, {0, 1, 1, 1, 0}, false, 4},
        {"left before 0", -1, 3, {0, 0, 0, 0}, false, 77},
        {"left equals right", 2, 2, {0, 0, 0, 0}, false, 77},
        {"reversed", 3, 1, {0, -5, -5, 0}, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int k = 77;
        EXPECT_EQ(PointBelowChord(c.left, c.right, c.y, k), c.below);
        EXPECT_EQ(k, c.k);
    }
    int k = 0;
    // A right end beyond the array raises an error, unlike a negative left end, which just returns
    // false.
    EXPECT_THROW(PointBelowChord(0, 4, Values{0, 0, 0}, k), platform::RangeError);
}

TEST(TightenBaseline, MovesTheEndsInwardUntilTheChordClearsTheCurve) {
    struct Case {
        const char* name;
        Values y;
        int top;
        int left;
        int right;
        int newLeft;
        int newRight;
    };
    // In the first case the chord from (0, 4) to (8, 4) has point 1 below it, so the left end
    // moves; the next chord is 4/7 at position 2, still above the 0 there, but 2 is too close to
    // top 4. In the second case position 4 holds 2, exactly the chord's value, so the first point
    // below is 5. The right end then moves a single step, not to 5.
    const Case cases[] = {
        // L 0 -> 1; then the first point below the chord is 2, within two of the top.
        {"left moves, stops near the top", {4, 0, 0, 0, 6, 0, 0, 0, 4}, 4, 0, 8, 1, 8},
        // k = 5 lies beyond top + 2: R 8 -> 7, after which nothing is below the chord.
        {"right moves", {0, 3, 6, 3, 2, 0, 0, 0, 4}, 2, 0, 8, 0, 7},
        {"nothing below", {0, 1, 5, 1, 0}, 2, 0, 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The routine changes both ends in place, so it works on copies of the constant case.
        int left = c.left;
        int right = c.right;
        TightenBaseline(left, right, c.top, c.y);
        EXPECT_EQ(left, c.newLeft);
        EXPECT_EQ(right, c.newRight);
    }
}

TEST(NormalEquations, HandWorkedStraightLineBasis) {
    const ExtendedMatrix basis = {{1, 1}, {1, 2}, {1, 3}};
    const Values y = {1, 2, 2};
    ExtendedMatrix m;
    Values r;
    // With 2 terms and 3 points, m becomes the basis transposed times itself and r the basis
    // transposed times y: 1 + 2 + 3 = 6, 1 + 4 + 9 = 14, and 1 * 1 + 2 * 2 + 3 * 2 = 11. Both
    // outputs start empty, so the routine has to size them.
    NormalEquations(basis, y, 2, 3, m, r);
    EXPECT_EQ(m, (ExtendedMatrix{{3, 6}, {6, 14}}));
    EXPECT_EQ(r, (Values{5, 11}));
}

void ExpectMatrixNear(const ExtendedMatrix& actual, const ExtendedMatrix& expected) {
    // A failed ASSERT leaves only this helper, not the calling test. It stops the loops from
    // indexing rows that do not exist; the rows of actual must be at least as long as the expected
    // ones.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            SCOPED_TRACE(testing::Message() << "element " << i << "," << j);
            EXPECT_NEAR(actual[i][j], expected[i][j], kTightFit);
        }
}

TEST(GaussJordan, SolvesAndInvertsInPlace) {
    struct Case {
        const char* name;
        ExtendedMatrix a;
        Values b;
        Values x;
        ExtendedMatrix inverse;
    };
    const Case cases[] = {
        {"2x2", {{2, 1}, {1, 3}}, {3, 5}, {0.8L, 1.4L}, {{0.6L, -0.2L}, {-0.2L, 0.4L}}},
        // Every pivot lies off the diagonal, so rows are swapped and columns swapped back.
        {"permutation", {{0, 1}, {1, 0}}, {3, 5}, {5, 3}, {{0, 1}, {1, 0}}},
        {"scaled permutation",
         {{0, 0, 2}, {0, 3, 0}, {1, 0, 0}},
         {4, 6, 5},
         {5, 2, 2},
         {{0, 0, 1}, {0, 1.0L / 3, 0}, {0.5L, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedMatrix a = c.a;
        Values x(c.b.size(), -99.0L);
        // Preset to the opposite of the expected result, so the routine has to clear the flag
        // itself. The failure test below presets false for the same reason.
        bool singular = true;
        GaussJordan(a, c.b, x, static_cast<int>(c.b.size()), singular);
        EXPECT_FALSE(singular);
        for (std::size_t j = 0; j < x.size(); ++j) EXPECT_NEAR(x[j], c.x[j], kTightFit);
        // The matrix passed in now holds its inverse. For the 2x2 case the determinant is 5,
        // giving {{3, -1}, {-1, 2}} / 5, and that times (3, 5) is (0.8, 1.4).
        ExpectMatrixNear(a, c.inverse);
    }
}

TEST(GaussJordan, SingularMatricesSetTheFlagAndRaise) {
    struct Case {
        const char* name;
        ExtendedMatrix a;
        const char* message;
    };
    const Case cases[] = {
        // The second pass finds no candidate, reuses column 0; the final check reports it.
        {"equal rows", {{1, 1}, {1, 1}}, "Error in GaussJordan: matrix is singular"},
        // The reused column 0 is met again by the third pass.
        {"rank one 3x3",
         {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
         "Error in GaussJordan2: matrix is singular"},
        {"zero matrix", {{0, 0}, {0, 0}}, "Error in GaussJordan: matrix is singular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedMatrix a = c.a;
        const Values b(c.a.size(), 1.0L);
        Values x(c.a.size(), -99.0L);
        bool singular = false;
        EXPECT_THAT([&] { GaussJordan(a, b, x, static_cast<int>(b.size()), singular); },
                    ThrowsMessage<EMathError>(StrEq(c.message)));
        // The flag must be set before the exception leaves the routine, and x is not touched on
        // this path.
        EXPECT_TRUE(singular);
        EXPECT_THAT(x, testing::Each(-99.0L));
    }
}

TEST(GaussJordan, ArraysSmallerThanTheSizeAreARangeError) {
    ExtendedMatrix a = {{1, 0}, {0, 1}};
    Values x(3, 0.0L);
    bool singular = false;
    // The right side and x both fit size 3, so the matrix is what falls short.
    EXPECT_THROW(GaussJordan(a, Values{1, 1, 1}, x, 3, singular), platform::RangeError);
    Values shortX(1, 0.0L);
    EXPECT_THROW(GaussJordan(a, Values{1, 1}, shortX, 2, singular), platform::RangeError);
    EXPECT_EQ(a, (ExtendedMatrix{{1, 0}, {0, 1}}));
}

TEST(PolyFit, HandWorkedFits) {
    struct Case {
        const char* name;
        Values x;
        Values y;
        int points;
        int terms;
        Values c;
        long double r;
    };
    // Coefficients run from the constant term upwards: {1, 2, 3} stands for 1 + 2x + 3x^2, which
    // is 17 at x = 2. The result r is sqrt(1 - SSres / SStot). In the last case the count of 3
    // keeps the points at 50 and 60 out of the fit.
    const Case cases[] = {
        {"exact quadratic", {0, 1, 2, 3}, {1, 6, 17, 34}, 4, 3, {1, 2, 3}, 1.0L},
        // fits 1.5, 3, 4.5: SSres 1.5, SStot 33 - 27 = 6, r = sqrt(0.75)
        {"scattered line", {1, 2, 3}, {2, 2, 5}, 3, 2, {0, 1.5L}, 0.86602540378443864676L},
        // one term is the mean; SSres equals SStot, so r = 0
        {"one term", {1, 2, 3}, {1, 2, 6}, 3, 1, {3}, 0.0L},
        // no variance at all: r = 0 instead of 0 / 0
        {"constant y", {1, 2, 3}, {5, 5, 5}, 3, 2, {5, 0}, 0.0L},
        {"only the first points", {0, 1, 2, 50, 60}, {1, 3, 5, -9, 99}, 3, 2, {1, 2}, 1.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long double> coefficients;
        long double r = -1.0L;
        PolyFit(c.x, c.y, coefficients, r, c.points, c.terms);
        // ASSERT rather than EXPECT, because the loop below would read past the end of a result
        // that is too short.
        ASSERT_EQ(coefficients.size(), c.c.size());
        for (std::size_t j = 0; j < c.c.size(); ++j) EXPECT_NEAR(coefficients[j], c.c[j], 1e-12L);
        // Looser than the coefficients because of the square root: where r should be 0, a rounding
        // remainder of 1e-19 already becomes about 3e-10.
        EXPECT_NEAR(r, c.r, 1e-9L);
    }
}

TEST(PolyFit, FailuresLeaveTheResultsUnchanged) {
    struct Case {
        const char* name;
        Values x;
        int points;
        int terms;
        const char* message;
    };
    // The first case breaks both limits, with one point and no term, and its message shows that
    // the terms are checked first. In the singular case only the corner element of the 3x3 normal
    // matrix is non-zero, so the error comes from the solver and passes through PolyFit.
    const Case cases[] = {
        {"no term", {1, 2, 3}, 1, 0, "PolyFit called with less than one term"},
        {"one point", {1, 2, 3}, 1, 2, "PolyFit called with less than two points"},
        // all x equal 0: the normal matrix has rank one
        {"singular", {0, 0, 0}, 3, 3, "Error in GaussJordan2: matrix is singular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Values y = {1, 2, 3};
        std::vector<long double> coefficients = {7, 7};
        long double r = 7.0L;
        EXPECT_THAT([&] { PolyFit(c.x, y, coefficients, r, c.points, c.terms); },
                    ThrowsMessage<EMathError>(StrEq(c.message)));
        // The old contents, including the old length of 2, must survive, so results may be stored
        // only once the solver has succeeded.
        EXPECT_EQ(coefficients, (Values{7, 7}));
        EXPECT_EQ(r, 7.0L);
    }
}

TEST(PolyFit, PointCountBeyondTheArraysIsARangeError) {
    std::vector<long double> coefficients;
    long double r = 0.0L;
    // Only x is too short for 3 points; y has enough values.
    EXPECT_THROW(PolyFit(Values{1, 2}, Values{1, 2, 3}, coefficients, r, 3, 2),
                 platform::RangeError);
}

}  // namespace
