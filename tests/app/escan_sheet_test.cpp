/*
 * Checks how impedance results, each measured at one potential over several frequencies, are
 * turned into one curve per frequency with potential along X. The fixture fills results 1 to 4
 * with synthetic points, BuildEscanCurves regroups a range of them into a TZtdata, and the
 * frequency labels and Mott-Schottky rows are then read from those curves. Results, curves and
 * rows all count from 1, while the vectors that hold frequencies and fitted rows count from 0. The
 * first two tests need no results and check the formulas and number texts alone.
 */
#include "app/escan_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
// Long double literals matter here: 0.1L is compared exactly with the frequency stored in a curve,
// and a plain 0.1 would be a different value wherever long double is wider than double.
const std::vector<long double> kFrequencies = {1000, 100, 10, 1, 0.1L};

class EscanSheetTest : public app_test::ChannelFixture {
protected:
    EscanSheetTest() { escan_.Clear(); }

    // Result r at potential e with one point per frequency; z'' from zImag(e, f).
    template <typename ZImag>
    void Scan(std::int32_t r, long double e, const std::vector<long double>& frequencies,
              ZImag zImag) {
        // Dropping the old points first lets a result be refilled. The potential goes into
        // SummaryValues[1], from where it becomes column 1 of each curve; the points themselves
        // hold z', z'' and f.
        TD_result& result = results_->GetResult(r);
        result.SetCount(0);
        result.SummaryValues[1] = e;
        for (long double f : frequencies) result.Append(100, zImag(e, f), f);
    }
    // Three results at 0.0, 0.1, 0.2 V whose 1/Cs^2 lies on 4e9 x E + 1e9 at every frequency.
    void MottSchottkyScans() {
        for (std::int32_t r = 1; r <= 3; ++r)
            Scan(r, (r - 1) * 0.1L, kFrequencies, [](long double e, long double f) {
                // With w = 2 pi f and Cs = -1/(w z''), 1/Cs^2 is (w z'')^2, so the frequency
                // cancels and all five curves lie on one line. At 0.1 V that is 4e9 x 0.1 + 1e9 =
                // 1.4e9. The minus sign makes Cs positive.
                return -std::sqrt(4e9L * e + 1e9L) / (2 * kPi * f);
            });
    }

    TZtdata escan_;
};

TEST(EscanValues, DerivedQuantitiesOfOnePoint) {
    // Z = 3 - 4j ohm at 1/(2 pi) Hz, so w = 1: |Z|^2 = 25.
    const long double f = 1 / (2 * kPi);
    struct Case {
        EscanPlot plot;
        long double value;
        const char* title;
        const char* unit;
    };
    // With w = 1, Cs = -1/(1 x -4) = 0.25, Y1 = 3/25 = 0.12 and 1/Cs^2 = 1/0.0625 = 16.
    const Case cases[] = {
        {EscanPlot::Cs, 0.25L, "Cs", "F"},  {EscanPlot::Z1, 3, "Z1", "Ohm"},
        {EscanPlot::Z2, -4, "Z2", "Ohm"},   {EscanPlot::Y1, 0.12L, "Y1", "S"},
        {EscanPlot::Y2, -0.16L, "Y2", "S"}, {EscanPlot::MottSchottky, 16, "1/Cs^2", "F^-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // One division and a rounded 2 pi: a few ulps.
        EXPECT_NEAR(static_cast<double>(EscanValue(c.plot, 3, -4, f)), static_cast<double>(c.value),
                    1e-15);
        EXPECT_STREQ(EscanYAxis(c.plot).title, c.title);
        EXPECT_STREQ(EscanYAxis(c.plot).unit, c.unit);
    }
}

TEST(EscanValues, FrequencyTextFollowsTheMagnitude) {
    // The exact powers of ten are the edges: 100.4 loses its decimals, but 100 itself still gets
    // one, 10 gets two and 1 gets three.
    const std::pair<long double, const char*> cases[] = {
        {1000, "1000"}, {100.4L, "100"}, {100, "100.0"},   {10, "10.00"},
        {1, "1.000"},   {0.5L, "0.500"}, {0.1L, "0.1000"}, {0.01234L, "0.01234"},
    };
    for (const auto& [f, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EscanFrequencyText(f), text);
    }
}

TEST_F(EscanSheetTest, RegroupsResultsIntoOneCurvePerFrequency) {
    MottSchottkyScans();
    BuildEscanCurves(*results_, EscanPlot::Z2, 1, 3, escan_);

    ASSERT_EQ(escan_.LineCount(), 5);
    for (std::int32_t p = 1; p <= 5; ++p) {
        SCOPED_TRACE(p);
        const TZtLine& line = *escan_.GetLine(p);
        ASSERT_EQ(line.Count(), 3);
        for (std::int32_t r = 1; r <= 3; ++r) {
            // Exact equality holds because Scan computed the potential with this same expression;
            // column 2 is likewise the z'' of point p taken over unchanged.
            EXPECT_EQ(line.Get(1, r), (r - 1) * 0.1L);
            EXPECT_EQ(line.Get(2, r), results_->GetResult(r).Get(2, p));
            EXPECT_EQ(line.Get(3, r), kFrequencies[static_cast<std::size_t>(p - 1)]);
        }
    }
    // Each potential entry pairs its text with the 1-based number of its result.
    EXPECT_EQ(EscanPotentialEntries(*results_),
              (std::vector<EscanPotentialEntry>{{"0.000 V", 1}, {"0.100 V", 2}, {"0.200 V", 3}}));
    EXPECT_EQ(
        EscanFrequencyEntries(escan_),
        (std::vector<std::string>{"1000 Hz", "100.0 Hz", "10.00 Hz", "1.000 Hz", "0.1000 Hz"}));
}

TEST_F(EscanSheetTest, AReversedRangeGivesTheSameCurves) {
    MottSchottkyScans();
    TZtdata forward;
    BuildEscanCurves(*results_, EscanPlot::Cs, 2, 3, forward);
    BuildEscanCurves(*results_, EscanPlot::Cs, 3, 2, escan_);

    ASSERT_EQ(escan_.LineCount(), forward.LineCount());
    for (std::int32_t p = 1; p <= forward.LineCount(); ++p) {
        ASSERT_EQ(escan_.GetLine(p)->Count(), 2);
        for (std::int32_t r = 1; r <= 2; ++r)
            for (std::int32_t c = 1; c <= 3; ++c)
                EXPECT_EQ(escan_.GetLine(p)->Get(c, r), forward.GetLine(p)->Get(c, r));
    }
    // Rebuilt from the boxes, the capacitance keeps its positive sign.
    EXPECT_GT(escan_.GetLine(1)->Get(2, 1), 0);
    // Row 1 is result 2, at (2 - 1) x 0.1 V, even though the range was given as 3 to 2.
    EXPECT_EQ(escan_.GetLine(1)->Get(1, 1), 0.1L);
}

TEST_F(EscanSheetTest, AShortResultAddsNoZeroRows) {
    MottSchottkyScans();
    // An aborted scan: only the first two frequencies.
    Scan(4, 0.3L, {1000, 100}, [](long double, long double) { return -1; });
    BuildEscanCurves(*results_, EscanPlot::Z2, 1, 4, escan_);

    EXPECT_EQ(escan_.GetLine(1)->Count(), 4);
    EXPECT_EQ(escan_.GetLine(2)->Count(), 4);
    // Result 4 has no third to fifth point, so these curves keep the three rows of the full scans.
    // A row of zeros here would bend the plot and spoil a fit.
    for (std::int32_t p = 3; p <= 5; ++p) EXPECT_EQ(escan_.GetLine(p)->Count(), 3);
}

TEST_F(EscanSheetTest, MottSchottkyRowsFitEachShownCurve) {
    MottSchottkyScans();
    BuildEscanCurves(*results_, EscanPlot::MottSchottky, 1, 3, escan_);
    std::vector<MottSchottkyRow> rows;
    UpdateMottSchottkyRows(escan_, rows);

    ASSERT_EQ(rows.size(), 5u);
    const char* frequencies[] = {"1000", "100.0", "10.00", "1.000", "0.1000"};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(frequencies[k]);
        // The second text is the slope and the third the potential where the fitted line crosses
        // zero: -1e9 / 4e9 = -0.250 V.
        EXPECT_EQ(rows[k], (MottSchottkyRow{frequencies[k], "4.000E+09", "-0.250"}));
    }

    // A hidden curve keeps its former row while the shown ones follow new data.
    escan_.GetLine(2)->Visible = false;
    for (std::int32_t k = 1; k <= 5; ++k)
        for (std::int32_t r = 1; r <= 3; ++r)
            escan_.GetLine(k)->Put(2, r, 2e9L * escan_.GetLine(k)->Get(1, r) - 1e8L);
    // The same vector is passed again because the row of a hidden curve survives only in it.
    UpdateMottSchottkyRows(escan_, rows);
    EXPECT_EQ(rows[1], (MottSchottkyRow{"100.0", "4.000E+09", "-0.250"}));
    EXPECT_EQ(rows[0], (MottSchottkyRow{"1000", "2.000E+09", "0.050"}));
}

}  // namespace
