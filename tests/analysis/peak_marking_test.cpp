#include "analysis/peak_marking.h"

#include <gmock/gmock.h>

#include <vector>

#include "analysis/peak_baseline.h"
#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Values = std::vector<long double>;
using Rows = std::vector<std::int32_t>;

// A rising sweep x = 0, 0.1, ... with a peak of 10 at row 6 on a flat line at 1.
std::unique_ptr<TZtLine> PeakOnAFlatLine() {
    Values x;
    Values y;
    for (int i = 0; i < 11; ++i) {
        x.push_back(0.1L * i);
        y.push_back(i == 5 ? 10.0L : i == 4 || i == 6 ? 4.0L : 1.0L);
    }
    return MakeLine(x, y);
}

TEST(MarkerRows, FindTheClickedRowOnEachSweep) {
    // Forward 0..0.4, back 0.4..0.
    auto curve = MakeLine({0, 0.1L, 0.2L, 0.3L, 0.4L, 0.3L, 0.2L, 0.1L, 0}, Values(9, 0));
    struct Case {
        long double x;
        bool reverse;
        std::int32_t manual;
        std::int32_t marker;
    };
    const Case cases[] = {
        // The manual arrow takes the nearest row, the marker the next one beyond the click.
        {0.14L, false, 2, 3},
        {0.26L, true, 6, 7},  // the reverse sweep starts after the vertex, row 6
        {0.5L, false, 0, 8},  // beyond every point: no arrow; the marker stops at n - 1
        {-1.0L, true, 0, 9},  // the marker stops at n
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        EXPECT_EQ(ManualArrowRow(*curve, c.x, c.reverse, 5), c.manual);
        EXPECT_EQ(MarkerRow(*curve, c.x, c.reverse, 5), c.marker);
    }
}

TEST(MarkerRows, TheReverseSweepStartsAtTheVertex) {
    // 0 -> 0.6 -> -0.1 in 10 mV steps: the vertex is row 61 of 131, not the middle row 65.
    Values x;
    for (int p = 0; p <= 60; ++p) x.push_back(0.01L * p);
    for (int p = 59; p >= -10; --p) x.push_back(0.01L * p);
    auto curve = MakeLine(x, Values(x.size(), 0));
    EXPECT_EQ(MarkerRow(*curve, 0.555L, true, 61), 62 + 4);  // 0.55 V, the first below it
    EXPECT_EQ(ManualArrowRow(*curve, 0.553L, true, 61), 62 + 4);
}

TEST(MarkerRows, TheManualArrowGoesToTheRowNearestTheClick) {
    // 10 mV steps: a click on 0.100, 0.300 or 0.500 V, or a little beside it, keeps that row,
    // where the next row beyond the click would move it one step.
    Values x;
    for (int p = 0; p <= 60; ++p) x.push_back(0.01L * p);
    for (int p = 59; p >= -10; --p) x.push_back(0.01L * p);
    auto curve = MakeLine(x, Values(x.size(), 0));
    for (const long double aimed : {0.1L, 0.3L, 0.5L}) {
        for (const long double beside : {-0.004L, 0.0L, 0.004L}) {
            const long double clicked = aimed + beside;
            SCOPED_TRACE(static_cast<double>(clicked));
            const std::int32_t forward = ManualArrowRow(*curve, clicked, false, 61);
            ASSERT_GE(forward, 1);
            EXPECT_LE(forward, 61);
            EXPECT_NEAR(static_cast<double>(curve->Get(1, forward)), static_cast<double>(aimed),
                        1e-9);
            const std::int32_t reverse = ManualArrowRow(*curve, clicked, true, 61);
            EXPECT_GT(reverse, 61);
            EXPECT_NEAR(static_cast<double>(curve->Get(1, reverse)), static_cast<double>(aimed),
                        1e-9);
        }
    }
}

TEST(MarkerCycle, AFourthClickMovesTheFirstMarker) {
    MarkerCycle cycle;
    EXPECT_EQ(cycle.Place(3), 1);
    EXPECT_EQ(cycle.Place(5), 2);
    EXPECT_EQ(cycle.Place(7), 3);
    EXPECT_EQ(cycle.Place(9), 1);
    EXPECT_EQ(cycle.Placed(), 3);
    EXPECT_EQ(cycle.Row(1), 9);
    EXPECT_EQ(cycle.Row(2), 5);
    EXPECT_EQ(cycle.Row(3), 7);
    cycle.Clear();
    EXPECT_EQ(cycle.Placed(), 0);
    EXPECT_EQ(cycle.Place(4), 1);
}

TEST(AddMarkedPeak, TwoMarkersSearchTheTopAndThreeGiveIt) {
    auto curve = PeakOnAFlatLine();
    struct Case {
        const char* name;
        Rows rows;
        bool reverse;
        MarkedWidth width;
        long double topX, height, width_, area;
    };
    const Case cases[] = {
        // Chord at 1 between rows 3 and 9 (x 0.2, 0.8); the area sums y - 1 over rows 3..9
        // times the first x step 0.1: (3 + 9 + 3) * 0.1.
        {"two markers", {9, 3}, false, MarkedWidth::Distance, 0.5L, 9.0L, 0.6L, 1.5L},
        {"manual width is signed", {9, 3}, false, MarkedWidth::Signed, 0.5L, 9.0L, 0.6L, 1.5L},
        // Any order: the middle row is the top, whatever its y.
        {"three markers", {9, 5, 3}, false, MarkedWidth::Distance, 0.4L, 3.0L, 0.6L, 1.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tpeaklist peaks;
        Tpeak* peak = AddMarkedPeak(peaks, *curve, c.rows, c.reverse, c.width);
        ASSERT_NE(peak, nullptr);
        EXPECT_EQ(peaks.Count(), 1);
        EXPECT_NEAR(static_cast<double>(peak->TopX), static_cast<double>(c.topX), 1e-15);
        EXPECT_NEAR(static_cast<double>(peak->Height), static_cast<double>(c.height), 1e-12);
        EXPECT_NEAR(static_cast<double>(peak->Width), static_cast<double>(c.width_), 1e-15);
        EXPECT_NEAR(static_cast<double>(peak->Area), static_cast<double>(c.area), 1e-12);
        EXPECT_EQ(peak->Label, "unknown");
        EXPECT_EQ(peak->Flag, 0);
        EXPECT_EQ(peak->BaseX, peak->TopX);
    }
}

TEST(AddMarkedPeak, FlatChordsAndSignsOfMarkedPeaks) {
    auto curve = PeakOnAFlatLine();
    Tpeaklist peaks;
    // Ends at the same y: the base is that y and the width the full distance of the ends.
    const Rows flat = {2, 10};
    Tpeak* peak = AddMarkedPeak(peaks, *curve, flat, false, MarkedWidth::Distance);
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->BaseY, 1.0L);
    EXPECT_EQ(peak->Height, 9.0L);
    EXPECT_NEAR(static_cast<double>(peak->Width), 0.8, 1e-15);

    // On a falling sweep the manual width and the area keep their sign, and the lowest point
    // between reverse-scan markers is the top, below the chord.
    auto falling = MakeLine({1.0L, 0.9L, 0.8L, 0.7L, 0.6L}, {0, 0, -5, 0, 0});
    const Rows ends = {1, 5};
    peak = AddMarkedPeak(peaks, *falling, ends, true, MarkedWidth::Signed);
    ASSERT_NE(peak, nullptr);
    EXPECT_NEAR(static_cast<double>(peak->Width), -0.4, 1e-15);
    EXPECT_NEAR(static_cast<double>(peak->Area), 0.5, 1e-15);  // -0.1 * -5
    EXPECT_EQ(peak->Height, -5.0L);
    EXPECT_EQ(peaks.Count(), 2);
}

TEST(AddMarkedPeak, TooFewMarkersOrOneRowOrOneXChangeNothing) {
    auto curve = PeakOnAFlatLine();
    Tpeaklist peaks;
    const Rows one = {4};
    const Rows same = {4, 4};
    EXPECT_EQ(AddMarkedPeak(peaks, *curve, one, false, MarkedWidth::Signed), nullptr);
    EXPECT_EQ(AddMarkedPeak(peaks, *curve, same, false, MarkedWidth::Signed), nullptr);
    // Rows 2 and 8 of a voltammogram lie at one potential, one on each sweep.
    auto sweeps =
        MakeLine({0, 0.1L, 0.2L, 0.3L, 0.4L, 0.3L, 0.2L, 0.1L, 0}, {0, 1, 2, 3, 4, 3, 2, 5, 0});
    const Rows oneX = {2, 8};
    EXPECT_EQ(AddMarkedPeak(peaks, *sweeps, oneX, false, MarkedWidth::Signed), nullptr);
    EXPECT_EQ(peaks.Count(), 0);
}

TEST(PeakTables, CellsOfBothPeakWindows) {
    Tpeak peak;
    peak.LeftX = 0.1L;
    peak.TopX = 0.25L;
    peak.RightX = 0.4L;
    peak.Height = 1.5e-6L;
    peak.Width = 0.3L;
    peak.Area = 2e-7L;
    EXPECT_THAT(ManualPeakRow(peak, 2), ElementsAre("2", "0.100", "0.250", "0.400"));
    EXPECT_THAT(PeakTableHeader("V", "A"),
                ElementsAre("index", "position/V", "height/A", "width/V", "area/V*A", "charge/C"));
    // 1 mV steps every 10 ms: the charge is 10 times the area.
    EXPECT_THAT(
        PeakTableRow(peak, 1, 0.01L, 0.001L),
        ElementsAre("1", "0.250", "1.5000000E-06", "0.300", "2.0000000E-07", "2.0000000E-06"));
}

TEST(DrawNumberedMarkers, LabelsEachPeakWithItsNumber) {
    Tpeaklist peaks;
    for (int i = 1; i <= 2; ++i) {
        Tpeak& peak = peaks.AddPeak(i);
        peak.TopX = i;
        peak.TopY = 10 * i;
    }
    TZtdata container;
    DrawNumberedMarkers(peaks, container, 1.0L);
    EXPECT_EQ(container.LineCount(), 2);
    ASSERT_EQ(container.LabelList().Count(), 2);
    const Tdatalabel& second = *container.LabelList().GetLabel(2);
    EXPECT_EQ(second.Text, "2");
    EXPECT_EQ(second.X, 2.0L);
    EXPECT_EQ(second.Y, 20.0L);
    EXPECT_EQ(second.Z, 2.0L);
}

TEST(AutomaticBaseline, ClipsSpikesButNotDips) {
    struct Case {
        const char* name;
        Values y;
        Values expected;
    };
    const Case cases[] = {
        {"spike on a flat line", {5, 5, 5, 5, 9, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"negative spike",
         {-5, -5, -5, -5, -9, -5, -5, -5, -5},
         {-5, -5, -5, -5, -5, -5, -5, -5, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values x;
        for (std::size_t i = 0; i < c.y.size(); ++i) x.push_back(static_cast<long double>(i));
        auto curve = MakeLine(x, c.y);
        TZtLine baseline;
        AutomaticBaseline(*curve, curve->Count(), baseline);
        EXPECT_THAT(Column(baseline, 2), ElementsAreArray(c.expected));
        EXPECT_THAT(Column(*curve, 2), ElementsAreArray(c.y));
    }

    // Only values larger in magnitude than their neighbours' mean are clipped: the dip stays,
    // while its neighbours are drawn down towards it.
    auto dip = MakeLine({0, 1, 2, 3, 4, 5, 6, 7, 8}, {5, 5, 5, 5, 1, 5, 5, 5, 5});
    TZtLine baseline;
    AutomaticBaseline(*dip, dip->Count(), baseline);
    EXPECT_EQ(baseline.Get(2, 5), 1.0L);
    EXPECT_LT(baseline.Get(2, 4), 5.0L);
    EXPECT_EQ(baseline.Get(2, 1), 5.0L);
}

TEST(AutomaticBaseline, ClipsTheTwoSweepsApart) {
    // A step between the halves survives, since neither half sees the other's rows.
    auto curve =
        MakeLine(Values{0, 1, 2, 3, 4, 5, 4, 3, 2, 1}, Values{1, 1, 1, 1, 1, 8, 8, 8, 8, 8});
    TZtLine baseline;
    AutomaticBaseline(*curve, 5, baseline);
    EXPECT_THAT(Column(baseline, 2), ElementsAre(1, 1, 1, 1, 1, 8, 8, 8, 8, 8));
    AutomaticBaseline(*curve, curve->Count(), baseline);
    EXPECT_NE(Column(baseline, 2), Column(*curve, 2));
}

TEST(MarkedBaseline, FitsThroughTheMarkers) {
    auto curve = MakeLine({0, 1, 2, 3}, {9, 9, 9, 9});
    TZtLine baseline;
    const MarkerPoint two[] = {{0, 1}, {2, 5}};
    ASSERT_TRUE(MarkedBaseline(*curve, two, 1, false, baseline));
    EXPECT_THAT(Column(baseline, 1), ElementsAre(0, 1, 2, 3));
    const double line[] = {1, 3, 5, 7};
    for (int r = 1; r <= 4; ++r)
        EXPECT_NEAR(static_cast<double>(baseline.Get(2, r)), line[r - 1], 1e-12);

    // Order 3 with two markers falls back to the straight line; in e^x a baseline
    // y = e^x is met exactly.
    ASSERT_TRUE(MarkedBaseline(*curve, two, 3, false, baseline));
    EXPECT_NEAR(static_cast<double>(baseline.Get(2, 4)), 7.0, 1e-12);
    const MarkerPoint exponential[] = {{0, 1}, {1, std::exp(1.0L)}};
    ASSERT_TRUE(MarkedBaseline(*curve, exponential, 1, true, baseline));
    EXPECT_NEAR(static_cast<double>(baseline.Get(2, 4)), static_cast<double>(std::exp(3.0L)), 1e-9);

    const MarkerPoint one[] = {{0, 1}};
    baseline.Clear();
    EXPECT_FALSE(MarkedBaseline(*curve, one, 1, false, baseline));
    EXPECT_EQ(baseline.Count(), 0);
}

TEST(MarkedBaseline, AnExponentialBeyondTheNumberRangeLeavesTheBaseline) {
    // A time record of hours: e^x of its last row is beyond the extended range.
    auto curve = MakeLine({0, 200, 300, 12000}, {1, 1, 1, 1});
    TZtLine baseline;
    baseline.Append(0, 7, 0);
    const MarkerPoint markers[] = {{200, 1}, {300, 2}};
    EXPECT_THROW(MarkedBaseline(*curve, markers, 1, true, baseline), std::exception);
    ASSERT_EQ(baseline.Count(), 1);
    EXPECT_EQ(baseline.Get(2, 1), 7.0L);
}

TEST(SubtractBaseline, TouchesOnlyTheChosenSweep) {
    struct Case {
        std::int32_t firstSweepEnd;  // 10: no reversal
        bool both, reverse;
        std::int32_t first, last;
    };
    const Case cases[] = {
        {10, false, false, 1, 10},
        {10, false, true, 1, 10},
        {5, true, false, 1, 10},
        {5, false, true, 6, 10},
        {5, false, false, 1, 5},
        // A vertex off the middle splits the rows there.
        {3, false, true, 4, 10},
        {7, false, false, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstSweepEnd << c.both << c.reverse);
        const RowRange rows = SubtractionRows(10, c.firstSweepEnd, c.both, c.reverse);
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.last, c.last);
    }
    auto curve = MakeLine(Values{0, 1, 2, 3}, Values{5, 5, 5, 5});
    auto baseline = MakeLine(Values{0, 1, 2, 3}, Values{1, 2, 3, 4});
    SubtractBaseline(*curve, *baseline, SubtractionRows(4, 2, false, false));
    EXPECT_THAT(Column(*curve, 2), ElementsAre(4, 3, 5, 5));
    // Without a baseline nothing is subtracted.
    SubtractBaseline(*curve, TZtLine(), {1, 4});
    EXPECT_THAT(Column(*curve, 2), ElementsAre(4, 3, 5, 5));
}

}  // namespace
