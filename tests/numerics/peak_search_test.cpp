#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "numerics/peak_sweeps.h"
#include "parameters/g_parametersets.h"
#include "platform/checked_math.h"
#include "platform/micro_sign.h"
#include "platform/number_text.h"
#include "tests/analysis/line_test_support.h"
#include "tests/support/test_data.h"

namespace {

using analysis_test::MakeLine;
using Values = std::vector<long double>;

// The factories must be in place before a set is built, so that "Peakresults" gets the row
// list of its template; as a base, this runs before the fixture's members are made.
struct WithSetFactories {
    WithSetFactories() { InstallParameterSetFactories(ProgramParameterFramework()); }
};

class PeakSearch : public testing::Test, private WithSetFactories {
protected:
    // Owners of an analysis set build its path index before they look parameters up by name.
    void SetUp() override { settings.RebuildIndex(); }
    void TearDown() override {
        ProgramParameterFramework().Reset();
        platform::MicroSign::Program().Reset();
    }

    // Absolute limits small enough to keep every peak, the given construction, no smoothing
    // by the set (the search still smooths its working copy for the slopes).
    void AbsoluteLimits(long double height, long double width) {
        settings.ParamByName("Height mode").Working.Index = 1;
        settings.ParamByName("Minimum height").Working.Value = static_cast<double>(height);
        settings.ParamByName("Width mode").Working.Index = 1;
        settings.ParamByName("Minimum width").Working.Value = static_cast<double>(width);
    }

    std::int32_t StoredRows() { return settings.ParamByName("Peakresults").Working.Rows; }

    Tpeakanalysisparameters settings;
    Tpeaklist peaks;
};

// x = x0 + step * p for p = 0..n-1, y a Gaussian of height h and sigma s at centre c on a
// flat background.
std::unique_ptr<TZtLine> GaussianSweep(int n, long double x0, long double step, long double c,
                                       long double h, long double s,
                                       long double background = 0.0L) {
    Values x;
    Values y;
    for (int p = 0; p < n; ++p) {
        const long double v = x0 + step * p;
        x.push_back(v);
        y.push_back(background + h * std::exp(-(v - c) * (v - c) / (2 * s * s)));
    }
    return MakeLine(x, y);
}

TEST_F(PeakSearch, FindsOneGaussianOnARisingAndOnAFallingSweep) {
    AbsoluteLimits(1e-9L, 1e-3L);
    auto rising = GaussianSweep(201, -0.5L, 0.005L, 0.0L, 5e-6L, 0.03L, 1e-6L);
    peaks.Search(*rising, settings);
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_NEAR(static_cast<double>(peaks.Peak(1).TopX), 0.0, 0.0051);
    EXPECT_GT(peaks.Peak(1).Height, 4e-6L);
    EXPECT_GT(peaks.Peak(1).Width, 0.0L);

    // The same peak pointing down on a falling sweep, as a cathodic peak of a reverse scan,
    // has a positive height and width.
    auto falling = GaussianSweep(201, 0.5L, -0.005L, 0.0L, -5e-6L, 0.03L, -1e-6L);
    peaks.Search(*falling, settings);
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_GT(peaks.Peak(1).Height, 4e-6L);
    EXPECT_GT(peaks.Peak(1).Width, 0.0L);
    EXPECT_LT(peaks.Peak(1).TopY, -5e-6L);
}

TEST_F(PeakSearch, ACyclicScanStartingAtAPeakFindsItOnce) {
    // 0 -> 0.5 -> -0.5 -> 0 with a peak at the start potential on the rising direction: the
    // return part and the first part form one sweep, so the peak is not split in two.
    AbsoluteLimits(1e-9L, 1e-3L);
    Values x;
    Values y;
    const auto add = [&](long double v, bool risingSweep) {
        x.push_back(v);
        y.push_back(risingSweep ? 4e-6L * std::exp(-v * v / (2 * 0.03L * 0.03L)) : 0.0L);
    };
    for (int p = 0; p <= 100; ++p) add(0.005L * p, true);
    for (int p = 1; p <= 200; ++p) add(0.5L - 0.005L * p, false);
    for (int p = 1; p <= 100; ++p) add(-0.5L + 0.005L * p, true);
    auto line = MakeLine(x, y);
    peaks.Search(*line, settings);
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_NEAR(static_cast<double>(peaks.Peak(1).TopX), 0.0, 0.0051);
}

TEST_F(PeakSearch, ASplitCurveIsSearchedSweepBySweep) {
    // The peak window's working curve of 0 -> 0.6 -> -0.1 -> 0, 10 mV steps, whose last point
    // came out 0.1 mV above its first: -0.09..-0.01, 0.0001, then 0..0.6, then 0.59..-0.1. An
    // anodic Gaussian of 4 uA at 0.3 V on the rising sweep and a cathodic one of -3 uA at
    // 0.2 V on the falling sweep, both on a flat line.
    AbsoluteLimits(1e-9L, 1e-3L);
    Values x;
    Values y;
    const auto add = [&](long double v, long double centre, long double height) {
        x.push_back(v);
        y.push_back(height * std::exp(-(v - centre) * (v - centre) / (2 * 0.03L * 0.03L)));
    };
    for (int p = -9; p <= -1; ++p) add(0.01L * p, 0.3L, 4e-6L);
    add(0.0001L, 0.3L, 4e-6L);
    for (int p = 0; p <= 60; ++p) add(0.01L * p, 0.3L, 4e-6L);
    for (int p = 59; p >= -10; --p) add(0.01L * p, 0.2L, -3e-6L);
    auto line = MakeLine(x, y);
    const std::int32_t vertex = 71;  // the row of 0.6 V
    ASSERT_NEAR(static_cast<double>(line->Get(1, vertex)), 0.6, 1e-12);

    peaks.SearchSplit(*line, vertex, 11, settings);
    ASSERT_EQ(peaks.Count(), 2);
    const Tpeak& anodic = peaks.Peak(1);
    const Tpeak& cathodic = peaks.Peak(2);
    // Each peak is measured between ends on its own sweep, against the flat line.
    EXPECT_NEAR(static_cast<double>(anodic.TopX), 0.3, 1e-9);
    EXPECT_NEAR(static_cast<double>(anodic.Height), 4e-6, 0.05e-6);
    EXPECT_LT(anodic.LeftX, anodic.TopX);
    EXPECT_GT(anodic.RightX, anodic.TopX);
    EXPECT_NEAR(static_cast<double>(cathodic.TopX), 0.2, 1e-9);
    EXPECT_LT(cathodic.TopY, 0.0L);
    EXPECT_NEAR(static_cast<double>(cathodic.Height), 3e-6, 0.05e-6);  // positive, as searched
    EXPECT_GT(cathodic.LeftX, cathodic.TopX);
    EXPECT_LT(cathodic.RightX, cathodic.TopX);
    EXPECT_EQ(StoredRows(), 2);
}

// Measuring at a known top row is the search's own measurement of a candidate there: every
// peak the search finds comes out the same when measured at its top row, on a rising and a
// falling sweep, for each construction and smoothing. Rows where the search takes no
// candidate give nothing.
TEST_F(PeakSearch, MeasuringAtAFoundTopGivesTheSearchsPeak) {
    AbsoluteLimits(1e-9L, 1e-3L);
    // Two Gaussians on a sloping base, sharp enough that smoothing changes their tops; anodic
    // on the rising sweep, cathodic on the falling one.
    const auto sweep = [](long double x0, long double step, long double sign) {
        Values x;
        Values y;
        for (int p = 0; p < 121; ++p) {
            const long double v = x0 + step * p;
            x.push_back(v);
            y.push_back(sign * (1e-6L * v + 4e-6L * std::exp(-(v - 0.2L) * (v - 0.2L) / 2e-4L) +
                                2e-6L * std::exp(-(v - 0.45L) * (v - 0.45L) / 8e-4L)));
        }
        return MakeLine(x, y);
    };
    const std::unique_ptr<TZtLine> sweeps[] = {sweep(0.0L, 0.005L, 1), sweep(0.6L, -0.005L, -1)};
    for (const auto& line : sweeps) {
        for (const std::int32_t construction : {0, 1, 2}) {
            for (const std::int32_t smoothing : {0, 2}) {
                SCOPED_TRACE(testing::Message()
                             << "first x " << static_cast<double>(line->Get(1, 1))
                             << ", construction " << construction << ", smoothing " << smoothing);
                settings.ParamByName("Construct from").Working.Index = construction;
                settings.ParamByName("Smoothing").Working.Index = smoothing;
                peaks.Search(*line, settings);
                ASSERT_GE(peaks.Count(), 2);
                for (std::int32_t k = 1; k <= peaks.Count(); ++k) {
                    const Tpeak& found = peaks.Peak(k);
                    const std::optional<Tpeak> measured =
                        Tpeaklist::MeasureAt(*line, found.TopIndex, settings);
                    ASSERT_TRUE(measured.has_value());
                    for (const long double Tpeak::*field :
                         {&Tpeak::LeftX, &Tpeak::LeftY, &Tpeak::RightX, &Tpeak::RightY,
                          &Tpeak::TopX, &Tpeak::TopY, &Tpeak::BaseY, &Tpeak::Height, &Tpeak::Width,
                          &Tpeak::Area})
                        EXPECT_EQ((*measured).*field, found.*field);
                }
            }
        }
        for (const std::int32_t top : {1, 8, 116, 121}) {
            SCOPED_TRACE(top);
            EXPECT_FALSE(Tpeaklist::MeasureAt(*line, top, settings).has_value());
        }
    }
    // A sweep of one point, which a curve without points gives too: no peak, no error.
    EXPECT_FALSE(Tpeaklist::MeasureAt(*MakeLine({0.1L}, {1e-6L}), 1, settings).has_value());
}

// The first scan of a voltammogram starts from rest, 0 -> 0.3 -> -0.1 -> 0 V in 10 mV steps:
// no current before the anodic peak, -2 uA all the way back, so where the scan's end (-2 uA
// at -0.01 and 0 V) is put before its start (0 at 0 and 0.01 V) the current jumps. The
// measured points of that rising sweep never fall before the peak. Before, the 5-point
// smoothing ran across the jump, swung 0.17 uA above the later points at 0.01 V
// ((-3 (-2) + 12 * 0 + 17 * 0 + 12 * 0 - 3 * 0) / 35 uA) and the search labelled a second
// anodic peak there.
TEST_F(PeakSearch, AScansEndIsNotSmoothedIntoItsStart) {
    AbsoluteLimits(1e-9L, 1e-3L);
    // With 11 points the rows next to the start stay as measured, 0 above -2 uA, and the
    // smoothing dips a little below 0 after them: before, a top of equal readings above both
    // sides at 0.02 V, once the smoothing no longer ran across the jump.
    for (const std::int32_t level : {0, 1, 2, 3}) {  // "none", "5", "11", "25 points"
        SCOPED_TRACE(level);
        settings.ParamByName("Smoothing").Working.Index = level;
        Values x;
        Values y;
        for (int p = 0; p <= 30; ++p) {
            const long double v = 0.01L * p;
            x.push_back(v);
            y.push_back(v < 0.105L
                            ? 0.0L
                            : 4e-6L * std::exp(-(v - 0.2L) * (v - 0.2L) / (2 * 0.03L * 0.03L)));
        }
        for (int p = 29; p >= -10; --p) {
            x.push_back(0.01L * p);
            y.push_back(-2e-6L);
        }
        for (int p = -9; p <= 0; ++p) {
            x.push_back(0.01L * p);
            y.push_back(-2e-6L);
        }
        auto line = MakeLine(x, y);
        peaks.Search(*line, settings);
        ASSERT_EQ(peaks.Count(), 1);
        EXPECT_NEAR(static_cast<double>(peaks.Peak(1).TopX), 0.2, 1e-9);
        EXPECT_EQ(StoredRows(), 1);
        // Measured again at its top on the rising sweep that holds the scan's start, as after
        // "Smooth all data", the peak is the search's.
        TZtLine working(line->Count());
        const SweepTurns turns = SplitSweeps(*line, working);
        const std::int32_t risingEnd = RisingSweepEnd(turns, working.Count());
        TZtLine rising(risingEnd);
        for (std::int32_t row = 1; row <= risingEnd; ++row)
            rising.Append(working.Get(1, row), working.Get(2, row), 0.0L);
        const std::optional<Tpeak> measured =
            Tpeaklist::MeasureAt(rising, peaks.Peak(1).TopIndex, settings,
                                 ScanStartRow(turns, working.Count()));
        ASSERT_TRUE(measured.has_value());
        EXPECT_EQ(measured->Height, peaks.Peak(1).Height);
        EXPECT_EQ(measured->LeftX, peaks.Peak(1).LeftX);
        EXPECT_EQ(measured->RightX, peaks.Peak(1).RightX);
    }
}

TEST_F(PeakSearch, ShortSweepsGiveNoCandidateAndAFlatTopOne) {
    AbsoluteLimits(1e-12L, 1e-9L);
    struct Case {
        const char* name;
        Values y;
        int expected;
        long double topX;  // of the one peak expected
    };
    // Candidates need two lower points on each side and lie at positions 8..n-7. A top of
    // equal readings, as a converter step leaves the top of a finely stepped peak, is one
    // candidate at its middle.
    const Case cases[] = {
        {"14 points", {0, 0, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0, 0}, 0, 0},
        {"15 points", {0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0, 0}, 1, 0.8L},
        {"flat top", {0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0}, 1, 0.8L},
        {"three equal", {0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0}, 1, 0.9L},
        {"a step, no top", {0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6}, 0, 0},
    };
    settings.ParamByName("Smoothing").Working.Index = 0;
    settings.ParamByName("Sensitivity").Working.IntValue = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values x;
        for (std::size_t p = 0; p < c.y.size(); ++p)
            x.push_back(0.1L * static_cast<long double>(p));
        auto line = MakeLine(x, c.y);
        peaks.Search(*line, settings);
        ASSERT_EQ(peaks.Count(), c.expected);
        if (c.expected == 1) {
            EXPECT_NEAR(static_cast<double>(peaks.Peak(1).TopX), static_cast<double>(c.topX),
                        1e-12);
        }
    }
}

TEST_F(PeakSearch, TwoTopsOfOnePeakWithTheSameEndsCountOnce) {
    // A Gaussian whose top is notched, as noise leaves it: rows 99 and 103 are both strict
    // maxima, and both delimit to the same ends (without smoothing, which would fill the notch).
    AbsoluteLimits(1e-9L, 1e-3L);
    auto clean = GaussianSweep(201, -0.5L, 0.005L, 0.0L, 5e-6L, 0.03L, 1e-6L);
    Values x;
    Values y;
    for (int row = 1; row <= 201; ++row) {
        x.push_back(clean->Get(1, row));
        y.push_back(clean->Get(2, row));
    }
    for (int p = 99; p <= 101; ++p) y[static_cast<std::size_t>(p)] = 0.99L * y[98];
    y[102] *= 0.999L;
    settings.ParamByName("Smoothing").Working.Index = 0;
    auto notched = MakeLine(x, y);
    peaks.Search(*notched, settings);
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).TopX, x[98]);  // the first of the two
    EXPECT_EQ(StoredRows(), 1);
}

TEST_F(PeakSearch, ALineWithoutNumbersOrWithoutASweepRaisesNamingTheInput) {
    AbsoluteLimits(1e-9L, 1e-3L);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double infinity = std::numeric_limits<long double>::infinity();
    struct Case {
        Values x;
        Values y;
        const char* message;
    };
    const Case cases[] = {
        {{0.1L, 0.2L, 0.3L},
         {1, 2, nan},
         "peak search: row 3 holds NaN as its y (remove or correct the point before searching)"},
        {{0.1L, infinity, 0.3L},
         {1, 2, 3},
         "peak search: row 2 holds an infinite value as its x (remove or correct the point before "
         "searching)"},
        {{0.2L, 0.2L, 0.2L},
         {1, 2, 3},
         "peak search: every row has the same x, so the curve has no sweep to search (search a "
         "curve against potential or time)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto line = MakeLine(c.x, c.y);
        EXPECT_THAT([&] { peaks.Search(*line, settings); },
                    testing::ThrowsMessage<EMathError>(testing::StrEq(c.message)));
        EXPECT_EQ(peaks.Count(), 0);
    }
}

TEST_F(PeakSearch, EndsAreFoundAsPositionsAndReadAsRows) {
    // A triangle of height 10 on a flat line, x = position: 0 up to position 20, rising to 30,
    // falling to 40, 0 again up to 60. Worked by hand with the five-point weights: the
    // smoothed curve dips to -3/35 at positions 19 and 41, the scans end on the flat line, and
    // tightening the chord stops at exactly those two positions (L = 19, R = 41). Those ends
    // are then read as rows of the sweep, so the stored points lie one position earlier, at
    // x = 18 and 40, while the area sums positions 19..41 above their mean of -3/35:
    // 10^2 + 23 * 3/35.
    AbsoluteLimits(1e-9L, 1e-9L);
    settings.ParamByName("Smoothing").Working.Index = 0;
    settings.ParamByName("Sensitivity").Working.IntValue = 2;
    Values x;
    Values y;
    for (int p = 0; p <= 60; ++p) {
        x.push_back(p);
        y.push_back(p <= 20 || p >= 40 ? 0 : p <= 30 ? p - 20 : 40 - p);
    }
    auto line = MakeLine(x, y);
    peaks.Search(*line, settings);
    ASSERT_EQ(peaks.Count(), 1);
    const Tpeak& peak = peaks.Peak(1);
    EXPECT_EQ(peak.TopIndex, 31);
    EXPECT_EQ(peak.TopX, 30.0L);
    EXPECT_EQ(peak.TopY, 10.0L);
    EXPECT_EQ(peak.LeftX, 18.0L);
    EXPECT_EQ(peak.RightX, 40.0L);
    EXPECT_EQ(peak.BaseY, 0.0L);
    EXPECT_EQ(peak.Height, 10.0L);
    EXPECT_EQ(peak.Width, 22.0L);
    EXPECT_NEAR(static_cast<double>(peak.Area), 100.0 + 69.0 / 35.0, 1e-12);
}

TEST_F(PeakSearch, ProportionalLimitsScaleWithTheLargestMagnitudeOfTheCurve) {
    // A 1 uA peak on a background reaching 30 uA: below 5 % of the largest |y| it is dropped,
    // above an absolute 0.05 uA it stays.
    auto line = GaussianSweep(201, 10.0L, 0.005L, 10.5L, 1e-6L, 0.03L, 30e-6L);
    settings.ParamByName("Width mode").Working.Index = 1;
    settings.ParamByName("Minimum width").Working.Value = 1e-3;
    settings.ParamByName("Height mode").Working.Index = 0;
    settings.ParamByName("Minimum height").Working.Value = 0.05;
    peaks.Search(*line, settings);
    EXPECT_EQ(peaks.Count(), 0);
    settings.ParamByName("Height mode").Working.Index = 1;
    settings.ParamByName("Minimum height").Working.Value = 0.05e-6;
    peaks.Search(*line, settings);
    ASSERT_EQ(peaks.Count(), 1);
    const long double width = peaks.Peak(1).Width;

    // The width limit compares with the largest |x| (11), not with the x range (1).
    settings.ParamByName("Width mode").Working.Index = 0;
    settings.ParamByName("Minimum width").Working.Value = static_cast<double>(width / 10.0L);
    peaks.Search(*line, settings);
    EXPECT_EQ(peaks.Count(), 0);
    settings.ParamByName("Minimum width").Working.Value = static_cast<double>(width / 12.0L);
    peaks.Search(*line, settings);
    EXPECT_EQ(peaks.Count(), 1);
}

TEST_F(PeakSearch, EverySearchReplacesTheStoredRows) {
    AbsoluteLimits(1e-9L, 1e-3L);
    auto line = GaussianSweep(201, -0.5L, 0.005L, 0.0L, 5e-6L, 0.03L);
    peaks.Search(*line, settings);
    ASSERT_EQ(StoredRows(), 1);

    // Nothing found, and a line too short to search: the old rows must not come back when the
    // stored peaks are read again.
    auto flat = MakeLine(Values(50, 0.0L), Values(50, 0.0L));
    for (int i = 0; i < 50; ++i) flat->Put(1, i + 1, 0.01L * i);
    auto single = MakeLine({1.0L}, {2.0L});
    for (TZtLine* empty : {flat.get(), single.get()}) {
        peaks.Search(*line, settings);
        ASSERT_EQ(StoredRows(), 1);
        peaks.Search(*empty, settings);
        EXPECT_EQ(peaks.Count(), 0);
        EXPECT_EQ(StoredRows(), 0);
        Tpeaklist reread;
        reread.ReadResults(settings);
        EXPECT_EQ(reread.Count(), 0);
    }

    // Every peak filtered out: 0 rows as well.
    AbsoluteLimits(1.0L, 1e-3L);
    peaks.Search(*line, settings);
    EXPECT_EQ(StoredRows(), 0);
}

TEST_F(PeakSearch, StoredPeaksReadBackWithoutTheirSearchState) {
    for (int i = 1; i <= 2; ++i) {
        Tpeak& p = peaks.AddPeak(10 * i);
        p.TopX = 0.1L * i;
        p.TopY = 2e-6L * i;
        p.RightX = 0.2L * i;
        p.RightY = 3e-7L;
        p.LeftX = -0.1L * i;
        p.LeftY = 1e-7L;
        p.BaseX = p.TopX;
        p.BaseY = 2e-7L;
        p.Height = 1.8e-6L * i;
        p.Width = 0.3L * i;
        p.Area = 4e-8L * i;
        p.LeftSlope = 5.0L;
        p.Sensitivity = 6;
    }
    peaks.WriteResults(settings);
    EXPECT_EQ(StoredRows(), 2);
    settings.RebuildIndex();
    EXPECT_EQ(settings.ParamByName("Peakresults.area[2]").Working.Value, 8e-8);

    Tpeaklist reread;
    reread.ReadResults(settings);
    ASSERT_EQ(reread.Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const Tpeak& a = peaks.Peak(i);
        const Tpeak& b = reread.Peak(i);
        // Stored as doubles.
        for (auto field : {&Tpeak::TopX, &Tpeak::TopY, &Tpeak::RightX, &Tpeak::RightY,
                           &Tpeak::LeftX, &Tpeak::LeftY, &Tpeak::BaseX, &Tpeak::BaseY,
                           &Tpeak::Height, &Tpeak::Width, &Tpeak::Area})
            EXPECT_EQ(b.*field, static_cast<long double>(static_cast<double>(a.*field)));
        EXPECT_EQ(b.TopIndex, 0);
        EXPECT_EQ(b.LeftSlope, 0.0L);
        EXPECT_EQ(b.Sensitivity, 0);
    }
}

TEST_F(PeakSearch, HighSensitivityNearTheEndsStaysInsideTheSweep) {
    // Peaks close to both ends of short sweeps push the scanned ends beyond the sweep; they
    // are clamped (or the peak dropped), never read outside it.
    AbsoluteLimits(1e-12L, 1e-9L);
    settings.ParamByName("Sensitivity").Working.IntValue = 32;
    settings.ParamByName("Find method").Working.Index = 1;
    for (int n : {15, 16, 20, 40}) {
        for (long double centre : {0.8L, 0.5L, 0.0L}) {
            SCOPED_TRACE(n);
            auto line = GaussianSweep(n, 0.0L, 1.0L / (n - 1), centre, 1.0L, 0.05L);
            peaks.Search(*line, settings);
            for (int i = 1; i <= peaks.Count(); ++i) {
                const Tpeak& p = peaks.Peak(i);
                EXPECT_TRUE(std::isfinite(static_cast<double>(p.Area)));
                EXPECT_GE(p.LeftX, 0.0L);
                EXPECT_LE(p.RightX, 1.0L);
            }
        }
    }
}

TEST_F(PeakSearch, LeftEndScannedToTheStartOfAFallingSweepStaysOnIt) {
    // With the second derivative a falling sweep's left scan runs to the sweep's start; at
    // sensitivity 1 the end lands there and must read the sweep's first point.
    AbsoluteLimits(1e-9L, 1e-3L);
    settings.ParamByName("Sensitivity").Working.IntValue = 1;
    settings.ParamByName("Find method").Working.Index = 1;
    auto falling = GaussianSweep(201, 0.8L, -0.003L, 0.5L, -5e-6L, 0.02L, -1e-6L);
    peaks.Search(*falling, settings);
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_GE(peaks.Peak(1).LeftX, 0.2L);
    EXPECT_LE(peaks.Peak(1).LeftX, 0.8L);
    EXPECT_GT(peaks.Peak(1).Width, 0.0L);
}

TEST_F(PeakSearch, MarkersAppendOneLineAndOneLabelPerPeak) {
    TZtdata container;
    container.Clear();
    container.GetLine(2)->Append(9, 9, 9);
    Tpeak& p = peaks.AddPeak(5);
    p.LeftX = 1;
    p.LeftY = 2;
    p.RightX = 3;
    p.RightY = 4;
    p.BaseX = 5;
    p.BaseY = 6;
    p.TopX = 7;
    p.TopY = 8;
    p.Height = 0.0015L;
    peaks.DrawMarkers(&container, false, 0.5L);
    ASSERT_EQ(container.LineCount(), 3);
    EXPECT_EQ(container.GetLine(2)->Count(), 1);
    TZtLine& marker = *container.GetLine(3);
    ASSERT_EQ(marker.Count(), 4);
    const long double expected[4][3] = {{1, 2, 0.5L}, {3, 4, 0.5L}, {5, 6, 0.5L}, {7, 8, 0.5L}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(marker.Get(c + 1, r + 1), expected[r][c]);
    EXPECT_TRUE(container.OwnOutlookOn());
    ASSERT_EQ(container.LabelList().Count(), 1);
    EXPECT_EQ(container.LabelList().GetLabel(1)->Text, "1.500 mA");

    peaks.DrawMarkers(&container, true, 0.0L);
    EXPECT_EQ(container.LineCount(), 1);
    peaks.DrawMarkers(nullptr, true, 0.0L);
}

TEST(PeakFormatCurrent, ChoosesThePrefixAboveEachDecade) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0015L, "1.500 mA"},
        {1.0L, "1000.000 mA"},
        {0.0L, "0.000 fA"},
        {2.5L, "2.500 A"},
        {-3e-6L,
         "-3.000 \xC2\xB5"
         "A"},
        {4e-9L, "4.000 nA"},
        {5e-12L, "5.000 pA"},
        {1e-3L,
         "1000.000 \xC2\xB5"
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatCurrent(c.value), c.text);
    }
    platform::MicroSign::Program().SetAsU(true);
    EXPECT_EQ(FormatCurrent(-3e-6L), "-3.000 uA");
    EXPECT_EQ(FormatCurrent(3e-3L), "3.000 mA");
    platform::MicroSign::Program().Reset();
}

// The curves of tools/make_peak_reference.py: known peaks on sloping backgrounds.
struct KnownPeak {
    std::string kind;
    long double centre = 0;
    long double height = 0;
    long double width = 0;  // sigma of a Gaussian, half width of a Lorentzian
    int sweep = 1;          // +1 rising, -1 falling
    long double topX = 0;

    long double Fwhm() const {
        return kind == "gauss" ? 2.0L * std::sqrt(2.0L * std::numbers::ln2_v<long double>) * width
                               : 2.0L * width;
    }
    long double Value(long double x) const {
        const long double u = (x - centre) / width;
        return kind == "gauss" ? height * std::exp(-u * u / 2) : height / (1 + u * u);
    }
    long double Integral(long double a, long double b) const {
        const long double ua = (a - centre) / width;
        const long double ub = (b - centre) / width;
        if (kind == "gauss")
            return height * width * std::sqrt(std::numbers::pi_v<long double> / 2) *
                   (std::erf(ub / std::sqrt(2.0L)) - std::erf(ua / std::sqrt(2.0L)));
        return height * width * (std::atan(ub) - std::atan(ua));
    }
};

struct ReferenceCurve {
    std::string name;
    long double noise = 0;
    std::vector<KnownPeak> peaks;
    Values scipy;
    Values x;
    Values y;
};

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<ReferenceCurve> ReadReferenceCurves() {
    std::ifstream file((TestsFolder() / "numerics") / "data" / "peak_reference.txt");
    std::vector<ReferenceCurve> curves;
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "curve") {
            curves.emplace_back();
            curves.back().name = w[1];
        } else if (w[0] == "noise") {
            curves.back().noise = platform::StrToFloat(w[1]);
        } else if (w[0] == "peak") {
            curves.back().peaks.push_back({w[1], platform::StrToFloat(w[2]),
                                           platform::StrToFloat(w[3]), platform::StrToFloat(w[4]),
                                           w[5] == "+1" ? 1 : -1, platform::StrToFloat(w[6])});
        } else if (w[0] == "scipy") {
            for (std::size_t i = 1; i < w.size(); ++i)
                curves.back().scipy.push_back(platform::StrToFloat(w[i]));
        } else if (w.size() == 2 && w[0] != "points") {
            curves.back().x.push_back(platform::StrToFloat(w[0]));
            curves.back().y.push_back(platform::StrToFloat(w[1]));
        }
    }
    return curves;
}

// The known peak whose top lies within one full width at half maximum of x on that sweep.
const KnownPeak* Near(const ReferenceCurve& curve, long double x) {
    for (const KnownPeak& k : curve.peaks)
        if (std::fabs(x - k.centre) <= k.Fwhm()) return &k;
    return nullptr;
}

TEST_F(PeakSearch, FindsTheKnownPeaksOfTheReferenceCurves) {
    const std::vector<ReferenceCurve> curves = ReadReferenceCurves();
    ASSERT_EQ(curves.size(), 8u);
    const long double step = 0.0025L;
    // The defaults, with an absolute height limit just below the smallest peak (2 uA) and a
    // width limit of five steps, so that noise bumps are filtered as a user would.
    AbsoluteLimits(1e-6L, 5 * step);
    for (const ReferenceCurve& curve : curves) {
        SCOPED_TRACE(curve.name);
        ASSERT_EQ(curve.x.size(), curve.y.size());
        // The table itself: scipy finds the known peaks and nothing else.
        EXPECT_EQ(curve.scipy.size(), curve.peaks.size());
        for (long double x : curve.scipy) EXPECT_NE(Near(curve, x), nullptr) << x;

        auto line = MakeLine(curve.x, curve.y);
        peaks.Search(*line, settings);
        // The direction of each row's sweep, and the curve smoothed sweep by sweep with the
        // five-point weights the search smooths with.
        std::vector<int> sweeps(curve.x.size());
        for (std::size_t r = 0; r < curve.x.size(); ++r) {
            const std::size_t a = r + 1 < curve.x.size() ? r : r - 1;
            sweeps[r] = curve.x[a + 1] > curve.x[a] ? 1 : -1;
        }
        Values smoothed = curve.y;
        for (std::size_t first = 0; first < curve.x.size();) {
            std::size_t last = first;
            while (last + 1 < curve.x.size() && sweeps[last + 1] == sweeps[first]) ++last;
            SmoothArraySG(std::span(smoothed).subspan(first, last - first + 1), 1);
            first = last + 1;
        }
        for (const KnownPeak& known : curve.peaks) {
            int found = 0;
            for (int i = 1; i <= peaks.Count(); ++i)
                if (Near(curve, peaks.Peak(i).TopX) == &known) ++found;
            if (curve.noise == 0)
                EXPECT_EQ(found, 1) << known.centre;
            else
                EXPECT_GE(found, 1) << known.centre;
        }
        for (int i = 1; i <= peaks.Count(); ++i) {
            const Tpeak& p = peaks.Peak(i);
            SCOPED_TRACE(static_cast<double>(p.TopX));
            const KnownPeak* known = Near(curve, p.TopX);
            ASSERT_NE(known, nullptr);
            // The top: the largest |y| of the curve, which the noise moves by less than a step
            // on these peaks.
            EXPECT_LE(std::fabs(p.TopX - known->topX), step * 1.0001L);
            // Whole peak: the chord never runs outside the curve by more than the noise, and the
            // area above it matches the analytic area above the same chord. The background is
            // linear, so it cancels between curve and chord.
            const int s = known->sweep;
            for (std::size_t r = 0; r < curve.x.size(); ++r) {
                const long double x = curve.x[r];
                if (sweeps[r] != s || x < std::min(p.LeftX, p.RightX) ||
                    x > std::max(p.LeftX, p.RightX))
                    continue;
                const long double chord =
                    p.LeftY + (p.RightY - p.LeftY) * (x - p.LeftX) / (p.RightX - p.LeftX);
                // 1e-5 of the peak: the chord's ends are the rows one after the positions the
                // baseline was tightened on, and the tails still bend there.
                EXPECT_LE(s * (chord - smoothed[r]), curve.noise + 1e-5L * std::fabs(known->height))
                    << x;
            }
            const long double a = std::min(p.LeftX, p.RightX);
            const long double b = std::max(p.LeftX, p.RightX);
            const long double analytic = std::fabs(
                known->Integral(a, b) - (known->Value(a) + known->Value(b)) / 2 * (b - a));
            // 5 %: the search sums smoothed samples over its ends, which sit one row apart
            // from the ends of the chord it stores.
            EXPECT_NEAR(static_cast<double>(p.Area), static_cast<double>(analytic),
                        static_cast<double>(0.05L * analytic));
        }
    }
}

}  // namespace
