/*
 * Checks the evaluation of a measured curve, from naming the columns of a data kind to the
 * statistics of a picked range. A result line is projected onto an x/y curve by BuildProjection,
 * with a transform and a multiplier for each axis. CurveAnalysis holds such a curve together with
 * a row range, a polynomial fit and two memos. Clicks move the range bounds in turn and fit at
 * once, so the tests reach a given range through PickRange and then read the coefficients, memos
 * and fit curve. Subtracting the fit changes the held curve until Rebuild projects the result
 * again.
 */
#include "analysis/curve_analysis.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/analysis/data/curve_level_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Values = std::vector<long double>;

// Data kind 0 has the columns Potential, Current and time, and its third column is computed from
// the row and the interval instead of being read.
constexpr std::int32_t kPotentialKind = 0;
// Data kind 5 has the columns Z1, Z2 and frequency, and its list of projections is three items
// longer.
constexpr std::int32_t kImpedanceKind = 5;

// x = 1..n.
std::unique_ptr<TZtLine> Ramp(int n) {
    // With y = 2x + 1 a straight fit must give A[0] = 1 and A[1] = 2 with a correlation of 1, and
    // row 10 holds 21. Because x equals the row number, a click at 5.5 falls between rows 5 and 6.
    Values x, y;
    for (int r = 1; r <= n; ++r) {
        x.push_back(r);
        y.push_back(2.0L * r + 1);
    }
    return MakeLine(x, y);
}

// A click between rows r - 1 and r of a curve picks row r (left of the curve for row 1).
long double ClickAt(const TZtLine& curve, std::int32_t row) {
    // Row 1 has no row before it, so the first interval is extended outwards: x = 1, 2 gives 0,
    // and a falling 10, 9 gives 11. This needs a curve of at least two rows.
    if (row == 1) return curve.Get(1, 1) - (curve.Get(1, 2) - curve.Get(1, 1));
    return (curve.Get(1, row - 1) + curve.Get(1, row)) / 2;
}

// After a reset the first click sets the end, the second the start.
void PickRange(CurveAnalysis& analysis, std::int32_t start, std::int32_t end, std::int32_t order) {
    // Clicks alternate between the two bounds, so without the reset the first click could move the
    // start. The start must lie below the end, since equal or crossed rows are shifted or
    // exchanged by Click.
    analysis.ResetRange();
    analysis.Click(ClickAt(analysis.Curve(), end), order);
    // The second click also fits with the given order over the finished range, which is why
    // callers read the coefficients without calling Fit.
    analysis.Click(ClickAt(analysis.Curve(), start), order);
}

// A kind outside the known ones, such as 9 or -1, yields empty names and units and raises nothing.
TEST(CurveColumns, NamesAndUnitsFollowTheDataKind) {
    struct Case {
        std::int32_t kind;
        std::array<std::string, 3> names;
        std::array<std::string, 3> units;
    };
    const Case cases[] = {
        {0, {"Potential", "Current", "time"}, {"V", "A", "s"}},
        {1, {"Current", "Potential", "time"}, {"A", "V", "s"}},
        {2, {"time", "Current", "-"}, {"s", "A", ""}},
        {4, {"time", "dt/dE", "Potential"}, {"s", "s/V", "V"}},
        {5, {"Z1", "Z2", "frequency"}, {"Ohm", "Ohm", "Hz"}},
        {6, {"time", "Rs", "Cs"}, {"s", "Ohm", "F"}},
        {8, {"time", "Rp", "Corr Rate"}, {"s", "", ""}},
        {9, {"", "", ""}, {"", "", ""}},
        {-1, {"", "", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CurveColumns columns = ColumnsOfDataKind(c.kind);
        EXPECT_EQ(columns.names, c.names);
        EXPECT_EQ(columns.units, c.units);
    }
}

// The position in this list, counted from 0, is what ProjectionSettings::item selects: item 2 is
// "Current vs time" and item 4 of the impedance list is "Phase vs freq". Each entry names the
// vertical quantity first, so reordering the list would change what a stored item number means.
TEST(CurveColumns, ProjectionItemsNameTheColumns) {
    EXPECT_THAT(ProjectionItems(ColumnsOfDataKind(kPotentialKind), kPotentialKind),
                ElementsAre("Current vs Potential", "time vs Potential", "Current vs time"));
    EXPECT_THAT(ProjectionItems(ColumnsOfDataKind(kImpedanceKind), kImpedanceKind),
                ElementsAre("Z2 vs Z1", "frequency vs Z1", "Z2 vs frequency", "Zabs vs freq",
                            "Phase vs freq", "Z1 vs freq^2"));
}

// Logarithms, roots and powers work on the magnitude, so -100 gives log10 = 2 and -9 gives a root
// of 3, while the reciprocal keeps the sign (-4 gives -0.25). Where a value near zero would make a
// logarithm or reciprocal blow up, the result is 0 instead of an error.
TEST(AxisTransform, GivesTheTransformOfEachEntry) {
    struct Case {
        std::int32_t kind;
        long double v;
        long double k;
        long double expected;
    };
    const Case cases[] = {
        {0, -3.5L, 0, -3.5L},
        {1, -100, 0, 2},
        {1, 1e-20L, 0, 0},  // at the limit: 0
        {2, 1e-21L, 0, 0},
        {2, -std::numbers::e_v<long double>, 0, 1},
        {3, 0, 0, 1},
        {3, -1, 0, 1 / std::numbers::e_v<long double>},
        {4, -4, 0, -0.25L},
        {4, -1e-20L, 0, 0},
        {5, -9, 0, 3},
        {6, 4, 0, 0.5L},
        {6, 0, 0, 0},
        {7, -4, 0.5L, 2},
        {7, 2, -10, 1.0L / 1024},
        {7, 0, 3, 0},
        {8, -7, 3, -7},  // the ninth, empty entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " of " << c.v);
        // A relative tolerance of 1e-18 is finer than double resolves (about 2e-16), so a value
        // such as 1/e has to be computed in long double to pass.
        KELVO_EXPECT_RELATIVE(AxisTransform(c.kind, c.v, c.k), c.expected, 1e-18L);
    }
    // The valid kinds are 0 to 8, and one step outside on either side must raise.
    EXPECT_THROW(AxisTransform(9, 1, 0), platform::RangeError);
    EXPECT_THROW(AxisTransform(-1, 1, 0), platform::RangeError);
    // e^20000 is about 1e8686, beyond the largest extended long double of about 1e4932, so the
    // overflow must surface as an exception and not as infinity.
    EXPECT_THROW(AxisTransform(3, 20000, 0), EMathError);
}

TEST(CurveProjection, PicksTransformsAndScalesTheColumns) {
    // Potential, current and a third column that the data kind names "time".
    auto result = MakeLine({0.1L, 0.2L, 0.3L}, {-100, 10, 1000}, {7, 8, 9});
    const CurveColumns columns = ColumnsOfDataKind(kPotentialKind);
    TZtLine curve;

    ProjectionSettings settings;
    settings.item = 2;  // Current vs time: time is the row times the interval, from 1 interval
    ProjectionAxes axes = BuildProjection(*result, 0.5L, columns, settings, curve);
    // Row r gives r * 0.5, and the stored 7, 8, 9 are ignored because this kind calls its third
    // column "time".
    EXPECT_THAT(Column(curve, 1), ElementsAre(0.5L, 1.0L, 1.5L));
    EXPECT_THAT(Column(curve, 2), ElementsAre(-100, 10, 1000));
    EXPECT_EQ(axes.xLabel, "time");
    EXPECT_EQ(axes.xUnit, "s");
    EXPECT_EQ(axes.yLabel, "Current");
    EXPECT_EQ(axes.horizontalCaption, "Horizontal [time]");
    EXPECT_EQ(axes.verticalCaption, "Vertical [Current]");

    // The axes are swapped before the axis settings apply, so the horizontal transform now acts on
    // the current and the vertical one on the time.
    settings.swapAxes = true;
    settings.horizontal = {1, 0, 2};  // 2 * log10 |current|
    // A multiplier of -1 without a transform just flips the sign, so the time 0.5 becomes -0.5.
    settings.vertical = {0, 0, -1};
    axes = BuildProjection(*result, 0.5L, columns, settings, curve);
    // 2 log10 of 100, 10 and 1000.
    const Values logs = Column(curve, 1);
    // For the first row log10 |-100| = 2, and the multiplier applied afterwards makes it 4.
    for (std::size_t p = 0; p < logs.size(); ++p)
        KELVO_EXPECT_RELATIVE(logs[p], (Values{4, 2, 6})[p], 1e-18L);
    EXPECT_THAT(Column(curve, 2), ElementsAre(-0.5L, -1.0L, -1.5L));
    EXPECT_EQ(axes.xLabel, "Current");
    EXPECT_EQ(axes.yLabel, "time");
    EXPECT_EQ(axes.verticalCaption, "Vertical [time]");

    // The settings start from their defaults again, or the swap and the multipliers above would
    // carry over into this projection.
    settings = ProjectionSettings{};
    settings.item = 1;  // time vs Potential
    BuildProjection(*result, 0.5L, columns, settings, curve);
    EXPECT_THAT(Column(curve, 2), ElementsAre(0.5L, 1.0L, 1.5L));

    // A column 3 of another name is read as it is.
    BuildProjection(*result, 0.5L, ColumnsOfDataKind(7), settings, curve);
    EXPECT_THAT(Column(curve, 2), ElementsAre(7, 8, 9));
}

// Items 3 to 5 derive their values from two columns or square one, so they need their own labels
// and units as well as their own arithmetic. The phase must tell the quadrants apart: a plain
// arctangent of Z2 / Z1 would give 45 degrees for -1 - j instead of -135.
TEST(CurveProjection, ImpedanceItemsShowMagnitudePhaseAndSquaredFrequency) {
    // Z1 + j Z2 in all four quadrants, frequency in column 3.
    auto result = MakeLine({3, -1, -1, 0}, {4, 0, -1, 1}, {10, 20, 30, 40});
    const CurveColumns columns = ColumnsOfDataKind(kImpedanceKind);
    TZtLine curve;
    ProjectionSettings settings;

    settings.item = 3;
    ProjectionAxes axes = BuildProjection(*result, 1, columns, settings, curve);
    EXPECT_THAT(Column(curve, 1), ElementsAre(10, 20, 30, 40));
    // For the first row sqrt(3^2 + 4^2) = 5.
    EXPECT_EQ(curve.Get(2, 1), 5.0L);
    EXPECT_EQ(curve.Get(2, 2), 1.0L);
    EXPECT_EQ(axes.yLabel, "Zabs");
    EXPECT_EQ(axes.yUnit, "");
    EXPECT_EQ(axes.verticalCaption, "Vertical [Zabs]");

    settings.item = 4;
    axes = BuildProjection(*result, 1, columns, settings, curve);
    // The reference value is written with 16 digits, so the tolerance is wider here than for the
    // exact angles.
    KELVO_EXPECT_RELATIVE(curve.Get(2, 1), 53.13010235415598L, 1e-14L);
    EXPECT_EQ(curve.Get(2, 2), 180.0L);
    KELVO_EXPECT_RELATIVE(curve.Get(2, 3), -135.0L, 1e-15L);
    EXPECT_EQ(curve.Get(2, 4), 90.0L);
    EXPECT_EQ(axes.yLabel, "Phase");
    EXPECT_EQ(axes.yUnit, "deg");
    EXPECT_EQ(axes.verticalCaption, "Vertical [Phase]");

    settings.item = 5;
    settings.horizontal.multiplier = 2;  // squared after the multiplier
    axes = BuildProjection(*result, 1, columns, settings, curve);
    // The first row gives (2 * 10)^2 = 400, while squaring before the multiplier would give 2 *
    // 100 = 200.
    EXPECT_THAT(Column(curve, 1), ElementsAre(400, 1600, 3600, 6400));
    EXPECT_THAT(Column(curve, 2), ElementsAre(3, -1, -1, 0));
    EXPECT_EQ(axes.xLabel, "frequency^2");
    EXPECT_EQ(axes.xUnit, "Hz^2");
    // The values are Z1, and so is the title.
    EXPECT_EQ(axes.yLabel, "Z1");
    EXPECT_EQ(axes.yUnit, "Ohm");
    EXPECT_EQ(axes.verticalCaption, "Vertical [Z1]");
}

// A projection that raises must leave the target curve complete, so no new row may reach it before
// the whole calculation has succeeded.
TEST(CurveProjection, FailureKeepsTheShownCurve) {
    auto result = MakeLine({1, 2, 20000}, {1, 2, 3});
    TZtLine curve;
    BuildProjection(*result, 1, ColumnsOfDataKind(0), ProjectionSettings{}, curve);
    ProjectionSettings settings;
    settings.horizontal.transform = 3;  // e^20000 overflows at the last row
    // Rows 1 and 2 transform without trouble, so the exception comes when part of the new curve
    // has already been calculated.
    EXPECT_THROW(BuildProjection(*result, 1, ColumnsOfDataKind(0), settings, curve), EMathError);
    settings = ProjectionSettings{};
    // Item 6 is past the end of even the longest list, whose items run from 0 to 5.
    settings.item = 6;
    EXPECT_THROW(BuildProjection(*result, 1, ColumnsOfDataKind(0), settings, curve),
                 platform::RangeError);
    // One check after both failures is enough, as either of them would have disturbed these x
    // values.
    EXPECT_THAT(Column(curve, 1), ElementsAre(1, 2, 20000));
}

// Each click moves one bound, and the next click moves the bound in which the last clicked row did
// not end up. The bounds stay ordered and at least one row apart.
TEST(CurveRange, ClicksSetEndThenStartAndNeverOneRow) {
    auto result = Ramp(10);
    CurveAnalysis analysis(*result, 1, kPotentialKind);
    // Before any click the range spans the whole curve, with the markers hidden and their texts
    // empty.
    EXPECT_EQ(analysis.RangeStart(), 1);
    EXPECT_EQ(analysis.RangeEnd(), 10);
    EXPECT_FALSE(analysis.MarkersShown());
    EXPECT_EQ(analysis.StartText(), "");

    struct Step {
        long double x;
        std::int32_t start;
        std::int32_t end;
    };
    // The steps share one analysis, so each expectation rests on the state left by the one before.
    // At 9.5 the start is due: it is held at row n - 1 = 9, lies beyond the end 7, and the
    // exchange gives 7..9. The clicked row is now the end, so 4.5 sets the start.
    const Step steps[] = {
        {5.5L, 1, 6},  // after a reset: start 1 and the end
        {2.5L, 3, 6},  // then the start
        {8.5L, 3, 9},  // then the end
        {100, 8, 9},   // beyond the curve: row n - 1 as start, on the end: one row lower
        {-5, 1, 8},    // left of the curve: end row 1, exchanged with the start ...
        {6.5L, 1, 7},  // ... so that the next click sets the end again
        {9.5L, 7, 9},  // a start beyond the end is exchanged too
        {4.5L, 5, 9},  // and the next click sets the start
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "click at " << s.x);
        analysis.Click(s.x, 1);
        EXPECT_EQ(analysis.RangeStart(), s.start);
        EXPECT_EQ(analysis.RangeEnd(), s.end);
    }
    EXPECT_TRUE(analysis.MarkersShown());
    EXPECT_EQ(analysis.StartText(), "5.000");
    EXPECT_EQ(analysis.EndText(), "9.000");

    analysis.ResetRange();
    analysis.Click(-5, 1);  // left of the whole curve
    // The click picks row 1 as the end, where the start already stands after the reset, so the end
    // moves up to row 2 to keep two rows.
    EXPECT_EQ(analysis.RangeStart(), 1);
    EXPECT_EQ(analysis.RangeEnd(), 2);
}

// The search has to follow the direction of the curve: 5.5 lies between x = 6 in row 5 and x = 5
// in row 6 and picks row 6. A new analysis needs no reset, as its first click sets the end.
TEST(CurveRange, FallingCurvePicksTheFirstRowBelowTheClick) {
    auto result = MakeLine({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, Values(10, 1.0L));
    CurveAnalysis analysis(*result, 1, kPotentialKind);
    analysis.Click(5.5L, 0);
    EXPECT_EQ(analysis.RangeEnd(), 6);
    analysis.Click(8.5L, 0);
    EXPECT_EQ(analysis.RangeStart(), 3);
}

TEST(CurveFit, AgreesWithNumpyPolyfitAndStd) {
    for (const auto& c : curve_level_reference::kFitCases) {
        SCOPED_TRACE(c.name);
        auto result = MakeLine(c.x, c.y);
        CurveAnalysis analysis(*result, 1, kPotentialKind);
        PickRange(analysis, c.start, c.end, c.order);
        // The range is asserted first, so that a click that picks the wrong row shows up as such
        // and not as a set of wrong coefficients.
        ASSERT_EQ(analysis.RangeStart(), c.start);
        ASSERT_EQ(analysis.RangeEnd(), c.end);

        // Normal equations in extended precision against numpy's scaled least squares in
        // double: the offset parabola loses about ten digits to its conditioning.
        ASSERT_EQ(analysis.Coefficients().size(), c.coefficients.size());
        for (std::size_t k = 0; k < c.coefficients.size(); ++k)
            KELVO_EXPECT_RELATIVE(analysis.Coefficients()[k], c.coefficients[k], 1e-6L);
        KELVO_EXPECT_RELATIVE(analysis.Correlation(), c.r, 1e-9L);
        // The fit curve covers the rows of the whole curve, although the coefficients come from
        // the picked range alone.
        ASSERT_EQ(analysis.FitCurve().Count(), static_cast<std::int32_t>(c.x.size()));
        // The largest magnitude of the reference fit sets the tolerance for all points. A
        // tolerance relative to each point would become impossibly strict where the polynomial
        // passes through zero.
        const long double scale = *std::max_element(
            c.fit.begin(), c.fit.end(), [](auto a, auto b) { return std::fabs(a) < std::fabs(b); });
        for (std::size_t p = 0; p < c.fit.size(); ++p)
            EXPECT_NEAR(static_cast<double>(analysis.FitCurve().Get(2, static_cast<int>(p + 1))),
                        static_cast<double>(c.fit[p]), 1e-9 * std::fabs(static_cast<double>(scale)))
                << p;
        // The memo has one line per coefficient and a last line for the correlation.
        EXPECT_EQ(analysis.FitMemo().size(), c.coefficients.size() + 1);
        EXPECT_THAT(analysis.FitMemo().front(), testing::StartsWith("A[0] = "));
        EXPECT_THAT(analysis.FitMemo().back(), testing::StartsWith("Cor.Coef. = "));

        analysis.CalculateStatistics();
        // The expected texts go through the same number format as the memo, so the comparison
        // reaches to four significant digits.
        const auto text = [](long double v) { return platform::FormatFloat("0.000E+00", v); };
        EXPECT_THAT(analysis.StatisticsMemo(),
                    ElementsAre("Xmean = " + text(c.meanX), "Ymean = " + text(c.meanY),
                                "Sx = " + text(c.sdX), "Sy = " + text(c.sdY),
                                "Sx% = " + text(c.sdX * 100 / c.meanX),
                                "Sy% = " + text(c.sdY * 100 / c.meanY)));
    }
}

// Order 5 asks for six terms, but the range 4..6 has 6 - 4 + 1 = 3 rows, so the memo stops at
// A[2].
TEST(CurveFit, MemoListsAtMostOneTermPerRangeRow) {
    auto result = Ramp(10);
    CurveAnalysis analysis(*result, 1, kPotentialKind);
    PickRange(analysis, 4, 6, 5);
    EXPECT_THAT(analysis.FitMemo(),
                ElementsAre(testing::StartsWith("A[0] = "), testing::StartsWith("A[1] = "),
                            testing::StartsWith("A[2] = "), "Cor.Coef. = 1.0000"));
    // Fit works on the range already picked, so a change of order needs no new clicks.
    analysis.Fit(1);
    EXPECT_THAT(analysis.FitMemo(),
                ElementsAre("A[0] = 1.000E+00", "A[1] = 2.000E+00", "Cor.Coef. = 1.0000"));
}

// The range 1..5 fits rows 1..4: x = 1..4, y = 4, 2, 3, 1. About the means (2.5, 2.5) the
// products sum to -4 and both squares to 5, so Pearson's r is -0.8; mirrored it is +0.8.
TEST(CurveFit, AStraightLineCorrelatesWithTheSignOfItsSlope) {
    struct Case {
        const char* name;
        Values y;
        const char* memo;
        long double r;
    };
    // The 9 stands in row 5, the end of the range, and must stay out of the fit. With it the
    // products of the falling case would sum to +9 instead of -4 and the sign would turn.
    const Case cases[] = {
        {"falling", {4, 2, 3, 1, 9}, "Cor.Coef. = -0.8000", -0.8L},
        {"rising", {1, 3, 2, 4, 9}, "Cor.Coef. = 0.8000", 0.8L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = MakeLine({1, 2, 3, 4, 5}, c.y);
        CurveAnalysis analysis(*line, 1, kPotentialKind);
        PickRange(analysis, 1, 5, 1);
        EXPECT_EQ(analysis.FitMemo().back(), c.memo);
        EXPECT_NEAR(static_cast<double>(analysis.Correlation()), static_cast<double>(c.r), 1e-12);
    }
}

TEST(CurveFit, SubtractionIsFittedAgainAndRestoreUndoesIt) {
    auto result = Ramp(10);
    CurveAnalysis analysis(*result, 1, kPotentialKind);
    analysis.SubtractFit();  // no fit yet: nothing
    EXPECT_EQ(analysis.Curve().Get(2, 10), 21.0L);

    PickRange(analysis, 2, 8, 1);
    analysis.SubtractFit();
    // The fit is taken off the whole curve, so rows 1, 9 and 10 outside the range 2..8 vanish as
    // well.
    for (int r = 1; r <= 10; ++r)
        EXPECT_NEAR(static_cast<double>(analysis.Curve().Get(2, r)), 0, 1e-15);
    // The subtracted fit no longer belongs to the curve, so its line and the markers go, but the
    // range stays and Fit can run again without clicks.
    EXPECT_EQ(analysis.FitCurve().Count(), 0);
    EXPECT_FALSE(analysis.MarkersShown());
    EXPECT_EQ(analysis.RangeStart(), 2);

    analysis.Fit(1);
    EXPECT_NEAR(static_cast<double>(analysis.Coefficients()[1]), 0, 1e-15);

    // Rebuild projects the result afresh, which brings back y = 21 in row 10 because the
    // subtraction touched just the curve held by the analysis.
    analysis.Rebuild(ProjectionSettings{});
    EXPECT_EQ(analysis.Curve().Get(2, 10), 21.0L);
    EXPECT_EQ(analysis.FitCurve().Count(), 0);
    EXPECT_EQ(analysis.RangeEnd(), 8);  // the range stays across rebuilds
}

// The end row counts here, unlike in the fit: rows 1..3 give a mean of (2 + 4 + 6) / 3 = 4. The
// deviation divides by n - 1, so Sy = sqrt(8 / 2) = 2, which is 50 % of the mean.
TEST(CurveStatistics, WorkedRangeAndZeroMean) {
    auto result = MakeLine({1, 2, 3, 4}, {2, 4, 6, 0});
    CurveAnalysis analysis(*result, 1, kPotentialKind);
    PickRange(analysis, 1, 3, 1);
    analysis.CalculateStatistics();
    EXPECT_THAT(analysis.StatisticsMemo(),
                ElementsAre("Xmean = 2.000E+00", "Ymean = 4.000E+00", "Sx = 1.000E+00",
                            "Sy = 2.000E+00", "Sx% = 5.000E+01", "Sy% = 5.000E+01"));

    // Over rows 1..3 the x values -1, 0, 1 have mean 0, so Sx% would divide by zero and is shown
    // as n/a. A zero deviation over a nonzero mean is an ordinary 0 %.
    auto centred = MakeLine({-1, 0, 1, 2}, {1, 1, 1, 1});
    CurveAnalysis zero(*centred, 1, kPotentialKind);
    PickRange(zero, 1, 3, 1);
    zero.CalculateStatistics();
    EXPECT_THAT(zero.StatisticsMemo(),
                ElementsAre("Xmean = 0.000E+00", "Ymean = 1.000E+00", "Sx = 1.000E+00",
                            "Sy = 0.000E+00", "Sx% = n/a", "Sy% = 0.000E+00"));
}

}  // namespace
