#include "analysis/noise_analysis.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "numerics/fouriersmooth.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/analysis/data/noise_harmonic_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

using analysis_test::MakeLine;
using platform::MessageKind;
using Values = std::vector<long double>;
namespace ref = noise_harmonic_reference;

// Times k * dt for k = 1..n.
Values Times(std::size_t n, long double dt) {
    Values t;
    for (std::size_t k = 1; k <= n; ++k) t.push_back(static_cast<long double>(k) * dt);
    return t;
}

// Column c of rows 1..Count.
Values Column(const TZtLine& line, int c) {
    Values values;
    for (int r = 1; r <= line.Count(); ++r) values.push_back(line.Get(c, r));
    return values;
}

GraphSetup MainGraph() {
    GraphSetup graph;
    graph.title = "Noise";
    graph.x = {"Time", "s"};
    graph.y = {"Current", "A"};
    graph.z = {"Potential", "V"};
    return graph;
}

// A result's noise record, its "ECN" settings and the analysis bound to them.
class NoiseAnalysisTest : public parameter_test::ProgramStateTest {
protected:
    void Bind(const Values& t, const Values& i, const Values& e) {
        result_ = MakeLine(t, i, e);
        analysis_.SetData(*result_, &settings_, MainGraph());
    }
    // One segment over the whole record, thresholds in uA and mV.
    void AnalyseAsOneSegment(long double thresholdUA, long double thresholdMV) {
        analysis_.Controls.currentThresholdUA = thresholdUA;
        analysis_.Controls.potentialThresholdMV = thresholdMV;
        analysis_.Controls.segmentSizeS = result_->Count() * analysis_.SampleInterval();
        analysis_.TimeAnalysis();
    }

    std::unique_ptr<TZtLine> result_;
    Tecndcparameters settings_;
    platform::RecordingMessageSink sink_;
    NoiseAnalysis analysis_{sink_};
};

TEST_F(NoiseAnalysisTest, SegmentStatisticsMatchNumpyOverTheCompleteSegments) {
    // 1050 samples in segments of 100: the last 50 take part in nothing, Irms included.
    Bind(Times(ref::kSegmentCurrent.size(), 0.01L), ref::kSegmentCurrent, ref::kSegmentPotential);
    analysis_.Controls.currentThresholdUA = ref::kSegmentCurrentThreshold * 1e6L;
    analysis_.Controls.potentialThresholdMV = ref::kSegmentPotentialThreshold * 1e3L;
    analysis_.Controls.segmentSizeS = 1.0L;
    analysis_.TimeAnalysis();

    EXPECT_TRUE(sink_.Messages().empty());
    KELVO_EXPECT_RELATIVE(analysis_.Irms(), ref::kSegmentIrms, 1e-13L);
    const TZtLine& current = analysis_.CurrentStatistics();
    const TZtLine& potential = analysis_.PotentialStatistics();
    const TZtLine& segments = analysis_.SegmentLine();
    ASSERT_EQ(current.Count(), 10);
    ASSERT_EQ(potential.Count(), 10);
    ASSERT_EQ(segments.Count(), 10);
    for (int s = 1; s <= 10; ++s) {
        SCOPED_TRACE(s);
        const std::size_t k = static_cast<std::size_t>(s - 1);
        // Means of zero-mean noise are small against their samples: compare on the sample scale.
        EXPECT_NEAR(current.Get(1, s), ref::kSegmentCurrentMean[k], 1e-20L);
        EXPECT_NEAR(potential.Get(1, s), ref::kSegmentPotentialMean[k], 1e-17L);
        KELVO_EXPECT_RELATIVE(current.Get(2, s), ref::kSegmentCurrentSigma[k], 1e-13L);
        KELVO_EXPECT_RELATIVE(potential.Get(2, s), ref::kSegmentPotentialSigma[k], 1e-13L);
        EXPECT_EQ(current.Get(3, s), ref::kSegmentCurrentTransients[k]);
        EXPECT_EQ(potential.Get(3, s), ref::kSegmentPotentialTransients[k]);
        // Row s: the end time of the segment, sigma I (view 0), sigma E.
        KELVO_EXPECT_RELATIVE(segments.Get(1, s), s * 1.0L, 1e-15L);
        EXPECT_EQ(segments.Get(2, s), current.Get(2, s));
        EXPECT_EQ(segments.Get(3, s), potential.Get(2, s));
    }
}

TEST_F(NoiseAnalysisTest, TransientsAreRunsBeyondTheThreshold) {
    struct Case {
        const char* name;
        Values currentUA;  // one segment; the mean is taken from these samples
        long double thresholdUA;
        int transients;
    };
    const Case cases[] = {
        // Mean 0.5: deviations -0.5 4.5 4.5 4.5 -0.5 -5.5 -0.5 -5.5 -0.5 -0.5.
        {"one of three samples, two split by one quiet sample",
         {0, 5, 5, 5, 0, -5, 0, -5, 0, 0},
         1.0L,
         3},
        {"at the first and the last sample", {6, 0, 0, 0, 0, 0, 0, 0, 0, -6}, 1.0L, 2},
        {"nothing beyond", {1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, 1.0L, 0},
        // Exactly at the threshold is not beyond it.
        {"at the threshold", {2, -2, 2, -2, 2, -2, 2, -2, 2, -2}, 2.0L, 0},
        // A negative threshold (the edit allows it) makes the whole segment one transient.
        {"negative threshold", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1.0L, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values current;
        for (long double v : c.currentUA) current.push_back(v * 1e-6L);
        Bind(Times(current.size(), 0.5L), current, Values(current.size(), 0.0L));
        analysis_.Controls.segmentView = 5;
        AnalyseAsOneSegment(c.thresholdUA, 1.0L);
        ASSERT_EQ(analysis_.SegmentLine().Count(), 1);
        EXPECT_EQ(analysis_.CurrentStatistics().Get(3, 1), c.transients);
        EXPECT_EQ(analysis_.SegmentLine().Get(2, 1), c.transients);
    }
}

TEST_F(NoiseAnalysisTest, SegmentViewsShowTheirQuantityWithTheirAxes) {
    // Two segments of 4 samples: +-1 uA and +-2 mV, then +-2 uA and +-1 mV (mean 0, sigma the
    // amplitude). Irms = sqrt((1 + 4) / 2) uA. Thresholds 1.5 uA and 1.5 mV: segment 1 has one
    // E transient, segment 2 one I transient.
    const Values current = {1e-6L, -1e-6L, 1e-6L, -1e-6L, 2e-6L, -2e-6L, 2e-6L, -2e-6L};
    const Values potential = {2e-3L, -2e-3L, 2e-3L, -2e-3L, 1e-3L, -1e-3L, 1e-3L, -1e-3L};
    Bind(Times(8, 0.25L), current, potential);
    const long double irms = std::sqrt(2.5e-12L);
    struct Case {
        int item;
        Values y;
        AxisSetup axis;
        const char* title;
    };
    const Case cases[] = {
        {0, {1e-6L, 2e-6L}, {"Current", "A"}, "Inoise"},
        {1, {2e-3L, 1e-3L}, {"Potential", "V"}, "Enoise"},
        {2, {2000.0L, 500.0L}, {"Resistance", "Ohm"}, "Rp"},
        {3, {1e-6L / irms, 2e-6L / irms}, {"Index", ""}, "Pitting index"},
        {4, {1.0L, 0.0L}, {"Count/Segment", ""}, "#E transients"},
        {5, {0.0L, 1.0L}, {"Count/Segment", ""}, "#I transients"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kNoiseSegmentViewNames[static_cast<std::size_t>(c.item)]);
        analysis_.Controls.segmentView = c.item;
        analysis_.Controls.currentThresholdUA = 1.5L;
        analysis_.Controls.potentialThresholdMV = 1.5L;
        analysis_.Controls.segmentSizeS = 1.0L;
        analysis_.TimeAnalysis();
        const TZtLine& line = analysis_.SegmentLine();
        ASSERT_EQ(line.Count(), 2);
        for (int s = 1; s <= 2; ++s) {
            EXPECT_EQ(line.Get(1, s), s * 1.0L);
            KELVO_EXPECT_RELATIVE(line.Get(2, s), c.y[static_cast<std::size_t>(s - 1)], 1e-15L);
        }
        EXPECT_EQ(analysis_.SegmentGraph().y, c.axis);
        EXPECT_EQ(analysis_.SegmentGraph().title, c.title);
        EXPECT_EQ(analysis_.SegmentGraph().x, (AxisSetup{"Time", "s"}));
    }
    EXPECT_EQ(analysis_.CurrentThreshold(), 1.5e-6L);
    EXPECT_EQ(analysis_.PotentialThreshold(), 1.5e-3L);
    EXPECT_TRUE(analysis_.TimeGraph().twinAxes);
    EXPECT_EQ(analysis_.TimeGraph().z, (AxisSetup{"Potential", "V"}));
}

TEST_F(NoiseAnalysisTest, RpOfASilentCurrentFailsAfterTheStatistics) {
    // A constant current has no deviation to divide by: the view says so instead of showing an
    // infinite resistance, and the statistics stay for the other views.
    Bind(Times(4, 0.5L), Values(4, 1e-6L), {1e-3L, -1e-3L, 1e-3L, -1e-3L});
    analysis_.Controls.segmentView = 2;
    analysis_.Controls.segmentSizeS = 2.0L;
    EXPECT_THAT([&] { analysis_.TimeAnalysis(); },
                testing::ThrowsMessage<DivisionByZeroError>(
                    testing::StrEq("Floating point division by zero")));
    ASSERT_EQ(analysis_.PotentialStatistics().Count(), 1);
    EXPECT_EQ(analysis_.PotentialStatistics().Get(2, 1), 1e-3L);
    EXPECT_EQ(analysis_.CurrentStatistics().Get(2, 1), 0.0L);

    // A silent segment between noisy ones: no row of the view is shown, rather than
    // resistances before it and standard deviations of the current after it.
    const Values current = {1e-6L, 3e-6L, 1e-6L, 3e-6L, 2e-6L, 2e-6L,
                            2e-6L, 2e-6L, 1e-6L, 3e-6L, 1e-6L, 3e-6L};
    Values potential(12, 1e-3L);
    for (std::size_t k = 1; k < potential.size(); k += 2) potential[k] = -1e-3L;
    Bind(Times(12, 0.5L), current, potential);
    analysis_.Controls.segmentView = 2;
    analysis_.Controls.segmentSizeS = 2.0L;
    EXPECT_THROW(analysis_.TimeAnalysis(), DivisionByZeroError);
    EXPECT_EQ(analysis_.CurrentStatistics().Count(), 3);
    EXPECT_EQ(analysis_.SegmentLine().Count(), 0);
}

TEST_F(NoiseAnalysisTest, NoStatisticsWithoutACompleteSegment) {
    struct Case {
        const char* name;
        std::size_t samples;
        long double dt;
        long double segmentS;
        const char* message;
    };
    const Case cases[] = {
        // 0.004 s / 0.01 s rounds to 0 samples per segment.
        {"below half the interval", 20, 0.01L, 0.004L,
         "A segment of 0 samples gives no statistics: choose a segment size of at least half "
         "the sample interval (0.01 s)"},
        {"longer than the record", 20, 0.01L, 0.5L,
         "The record of 20 samples is shorter than one segment of 50 samples: choose a smaller "
         "segment size"},
        {"equal times", 20, 0.0L, 1.0L, kNoiseNoIntervalText},
        {"a single sample", 1, 0.01L, 1.0L, kNoiseNoIntervalText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous analysis leaves lines behind that must go.
        Bind(Times(20, 0.01L), Values(20, 1e-6L), Values(20, 1e-3L));
        analysis_.Controls.segmentSizeS = 0.1L;
        analysis_.TimeAnalysis();
        ASSERT_EQ(analysis_.SegmentLine().Count(), 2);

        Values t = Times(c.samples, c.dt);
        if (c.dt == 0.0L) t.assign(c.samples, 3.0L);
        Bind(t, Values(c.samples, 1e-6L), Values(c.samples, 1e-3L));
        analysis_.Controls.segmentSizeS = c.segmentS;
        sink_.Clear();
        analysis_.TimeAnalysis();
        EXPECT_THAT(sink_.Messages(),
                    testing::ElementsAre(platform::Message{MessageKind::Warning, c.message}));
        EXPECT_EQ(analysis_.SegmentLine().Count(), 0);
        EXPECT_EQ(analysis_.CurrentStatistics().Count(), 0);
        EXPECT_EQ(analysis_.PotentialStatistics().Count(), 0);
        EXPECT_EQ(analysis_.Irms(), 0.0L);
    }
}

TEST_F(NoiseAnalysisTest, FftSpectraMatchNumpyOfTheWindowedPaddedRecord) {
    Bind(ref::kNoiseTime, ref::kNoiseCurrent, ref::kNoisePotential);
    analysis_.Controls.windowType = 3;
    analysis_.Controls.subtractBaseline = true;
    analysis_.Controls.analysisType = 0;
    // A baseline applied on the baseline tab must not reach the spectra.
    analysis_.SetBaselineOrder(3);
    analysis_.ApplyBaseline();
    analysis_.CalculateSpectra();

    const TZtLine& spectrum = analysis_.FftSpectrum();
    const TZtLine& impedance = analysis_.FftImpedance();
    const int rows = ref::kNoiseTransformLength / 2;
    ASSERT_EQ(spectrum.Count(), rows);
    ASSERT_EQ(impedance.Count(), rows);
    const long double df = 1.0L / (ref::kNoiseTransformLength * ref::kNoiseDt);
    for (int r = 1; r <= rows; ++r) {
        SCOPED_TRACE(r);
        const std::size_t k = static_cast<std::size_t>(r - 1);
        KELVO_EXPECT_RELATIVE(spectrum.Get(1, r), r * df, 1e-12L);
        // log10 values of double-precision transforms: 1e-9 absolute is a relative 2e-9 in the
        // amplitudes, far above the rounding of either side.
        EXPECT_NEAR(spectrum.Get(2, r), ref::kNoiseLogCurrentSpectrum[k], 1e-9L);
        EXPECT_NEAR(spectrum.Get(3, r), ref::kNoiseLogPotentialSpectrum[k], 1e-9L);
        EXPECT_EQ(impedance.Get(1, r), spectrum.Get(1, r));
        EXPECT_NEAR(impedance.Get(2, r),
                    ref::kNoiseLogPotentialSpectrum[k] - ref::kNoiseLogCurrentSpectrum[k], 2e-9L);
    }
    EXPECT_EQ(analysis_.MemSpectrum().Count(), 0);
    EXPECT_EQ(analysis_.MemImpedance().Count(), 0);
}

// Eight samples 0.1 s apart (rows at 1.25, 2.5, 3.75 and 5 Hz). The current holds a 3.75 Hz
// cosine of 0.1 uA and the 5 Hz alternation of 0.1 uA, the potential a 2.5 Hz cosine of 10 uV
// and the alternation of 10 uV: neither has anything at 1.25 Hz, the current nothing at
// 2.5 Hz, the potential nothing at 3.75 Hz. A cosine puts N/2 = 4 times its amplitude into its
// bin, the alternation N = 8 times, each shown divided by 2 pi.
TEST_F(NoiseAnalysisTest, BinsWithoutAmplitudeAreLeftOutOfTheDrawnSpectra) {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    Values current, potential;
    const long double cosine2[] = {1, 0, -1, 0};
    for (int k = 0; k < 8; ++k) {
        const long double alternation = k % 2 == 0 ? 1 : -1;
        current.push_back(1e-7L * (std::cos(0.75L * kPi * k) + alternation));
        potential.push_back(1e-5L * (cosine2[k % 4] + alternation));
    }
    Bind(Times(8, 0.1L), current, potential);
    analysis_.Controls.analysisType = 0;
    analysis_.CalculateSpectra();

    const long double none = std::numeric_limits<long double>::quiet_NaN();
    const long double i3 = std::log10(4e-7L / (2 * kPi));  // -7.196
    const long double i4 = std::log10(8e-7L / (2 * kPi));  // -6.895
    const long double e2 = std::log10(4e-5L / (2 * kPi));  // -5.196
    const long double e4 = std::log10(8e-5L / (2 * kPi));  // -4.895
    struct Row {
        long double tableI, tableE, drawnI, drawnE, drawnImpedance;
    };
    const Row rows[] = {
        {0, 0, none, none, none},
        {0, e2, none, e2, none},
        {i3, 0, i3, none, none},
        {i4, e4, i4, e4, 2},  // 80 uV / 0.8 uA: 100 ohm
    };
    const auto expectValue = [](long double actual, long double expected) {
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << actual;
        else
            // log10 of long-double transforms: rounding stays far below 1e-12
            EXPECT_NEAR(actual, expected, 1e-12L);
    };
    ASSERT_EQ(analysis_.DrawnFftSpectrum().Count(), 4);
    ASSERT_EQ(analysis_.DrawnFftImpedance().Count(), 4);
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const Row& row = rows[r - 1];
        // The table keeps 0 for a bin without amplitude, as it is copied.
        expectValue(analysis_.FftSpectrum().Get(2, r), row.tableI);
        expectValue(analysis_.FftSpectrum().Get(3, r), row.tableE);
        expectValue(analysis_.FftImpedance().Get(2, r), row.tableE - row.tableI);
        EXPECT_EQ(analysis_.DrawnFftSpectrum().Get(1, r), 1.25L * r);
        expectValue(analysis_.DrawnFftSpectrum().Get(2, r), row.drawnI);
        expectValue(analysis_.DrawnFftSpectrum().Get(3, r), row.drawnE);
        expectValue(analysis_.DrawnFftImpedance().Get(2, r), row.drawnImpedance);
    }
}

TEST_F(NoiseAnalysisTest, MemSpectraFollowTheChosenTypeAndMatchFreqz) {
    // The current is an autoregressive series of order 2; the potential is ten times it, so its
    // amplitude is ten times larger everywhere and the impedance is 10 ohm (log10 1).
    const auto& series = ref::kBurgSeries[0];
    const ref::BurgCase* order2 = nullptr;
    for (const auto& c : ref::kBurgCases)
        if (c.series == 0 && c.order == 2) order2 = &c;
    ASSERT_NE(order2, nullptr);
    Values current(series.samples.begin(), series.samples.end());
    Values potential;
    for (long double v : current) potential.push_back(10.0L * v);
    const long double dt = 0.002L;
    Bind(Times(current.size(), dt), current, potential);
    analysis_.Controls.memCoefficients = 2.5L;  // rounds half to even: 2 poles

    struct TypeCase {
        int type;
        bool fft;
        bool mem;
    };
    for (const TypeCase& type :
         {TypeCase{0, true, false}, TypeCase{1, false, true}, TypeCase{2, true, true}}) {
        SCOPED_TRACE(kNoiseAnalysisTypeNames[static_cast<std::size_t>(type.type)]);
        analysis_.Controls.analysisType = type.type;
        analysis_.CalculateSpectra();
        EXPECT_EQ(analysis_.FftSpectrum().Count() > 0, type.fft);
        EXPECT_EQ(analysis_.FftImpedance().Count() > 0, type.fft);
        EXPECT_EQ(analysis_.MemImpedance().Count() > 0, type.mem);
        if (!type.mem) {
            EXPECT_EQ(analysis_.MemSpectrum().Count(), 0);
            continue;
        }
        const TZtLine& spectrum = analysis_.MemSpectrum();
        const int half = static_cast<int>(current.size()) / 2;
        ASSERT_EQ(spectrum.Count(), half);
        // Rows j = 64, 128, 256, 512, 1024 lie at the reference frequencies fdt = j / 2048.
        for (std::size_t f = 0; f < ref::kMemFdt.size(); ++f) {
            const long double j = ref::kMemFdt[f] * 2 * half;
            if (j < 1 || j != std::floor(j)) continue;
            const int row = static_cast<int>(j);
            SCOPED_TRACE(row);
            KELVO_EXPECT_RELATIVE(spectrum.Get(1, row), ref::kMemFdt[f] / dt, 1e-15L);
            const long double expected = 0.5L * std::log10(order2->power[f]);
            EXPECT_NEAR(spectrum.Get(2, row), expected, 1e-9L);
            EXPECT_NEAR(spectrum.Get(3, row), expected + 1.0L, 1e-9L);
            EXPECT_NEAR(analysis_.MemImpedance().Get(2, row), 1.0L, 1e-12L);
        }
    }
}

TEST_F(NoiseAnalysisTest, MemSpectraUseTheFirst128001Samples) {
    // A square window and no detrending leave the samples as they are, so the spectrum of a
    // long record equals that of its first 128001 samples whatever follows them.
    const std::size_t cap = static_cast<std::size_t>(kBurgMaxSamples);
    Values current(cap);
    for (std::size_t k = 0; k < cap; ++k) current[k] = ((k * 7919u) % 13u) * 1e-7L;
    Values longer = current;
    longer.insert(longer.end(), {5.0L, -5.0L, 5.0L});
    // The controls as the settings set holds them: binding shows the settings.
    settings_.RebuildIndex();
    settings_.ParamByName("freqtype").Working.IntValue = 1;
    settings_.ParamByName("memcoef").Working.IntValue = 3;

    Bind(Times(longer.size(), 0.1L), longer, longer);
    analysis_.CalculateSpectra();
    const Values fromLonger = Column(analysis_.MemSpectrum(), 2);
    Bind(Times(cap, 0.1L), current, current);
    analysis_.CalculateSpectra();
    const Values fromCap = Column(analysis_.MemSpectrum(), 2);

    EXPECT_EQ(fromLonger.size(), 64000u);
    EXPECT_EQ(fromLonger, fromCap);
}

TEST_F(NoiseAnalysisTest, SilentPotentialGivesAFlatMemSpectrumInsteadOfFailing) {
    Bind(Times(64, 1.0L), Values(64, 0.0L), Values(64, 0.0L));
    analysis_.Controls.analysisType = 2;
    analysis_.CalculateSpectra();
    ASSERT_EQ(analysis_.MemSpectrum().Count(), 32);
    for (int r = 1; r <= 32; ++r) {
        EXPECT_EQ(analysis_.MemSpectrum().Get(2, r), 0.0L);
        EXPECT_EQ(analysis_.MemSpectrum().Get(3, r), 0.0L);
        EXPECT_EQ(analysis_.FftSpectrum().Get(2, r), 0.0L);
        // Silence has no amplitude to draw, not one of 1 A or 1 V.
        EXPECT_TRUE(std::isnan(analysis_.DrawnMemSpectrum().Get(2, r)));
        EXPECT_TRUE(std::isnan(analysis_.DrawnMemSpectrum().Get(3, r)));
        EXPECT_TRUE(std::isnan(analysis_.DrawnMemImpedance().Get(2, r)));
    }
}

TEST_F(NoiseAnalysisTest, BaselineCalculateApplyAndRestore) {
    // Current: a straight line plus a parabola; potential: a parabola.
    const Values t = {0.0L, 1.0L, 2.0L, 3.0L, 4.0L, 5.0L, 6.0L, 7.0L};
    Values current;
    Values potential;
    for (long double x : t) {
        current.push_back(1e-6L + 2e-7L * x + 3e-8L * x * x);
        potential.push_back(0.2L - 1e-3L * x * x);
    }
    Bind(t, current, potential);
    analysis_.ShowBaselineTab();
    EXPECT_EQ(analysis_.Controls.baselineOrder, 0);

    // "Apply" without "Calculate" changes nothing.
    analysis_.ApplyBaseline();
    EXPECT_EQ(Column(analysis_.Record(), 2), current);

    // First order, applied: what is left is the parabola's deviation from its straight line.
    analysis_.CalculateBaseline();
    ASSERT_EQ(analysis_.Baseline().Count(), 8);
    EXPECT_EQ(Column(analysis_.Baseline(), 1), t);
    analysis_.ApplyBaseline();
    EXPECT_EQ(analysis_.Baseline().Count(), 0);
    // The least-squares line of x^2 over 0..7 is 7x - 7 (numpy.polyfit).
    for (int r = 1; r <= 8; ++r) {
        const long double x = t[static_cast<std::size_t>(r - 1)];
        EXPECT_NEAR(analysis_.Record().Get(2, r), 3e-8L * (x * x - 7.0L * x + 7.0L), 1e-20L);
        EXPECT_NEAR(analysis_.Record().Get(3, r), -1e-3L * (x * x - 7.0L * x + 7.0L), 1e-15L);
    }
    // Second order on top: the steps accumulate, and nothing is left.
    analysis_.SetBaselineOrder(1);
    EXPECT_EQ(analysis_.Baseline().Count(), 8);
    analysis_.ApplyBaseline();
    for (int r = 1; r <= 8; ++r) {
        EXPECT_NEAR(analysis_.Record().Get(2, r), 0.0L, 1e-20L);
        EXPECT_NEAR(analysis_.Record().Get(3, r), 0.0L, 1e-15L);
    }
    EXPECT_EQ(Column(*result_, 2), current);  // the result keeps its record until closing

    // Leaving the tab drops a calculated baseline, so "Apply" does nothing.
    analysis_.CalculateBaseline();
    analysis_.LeaveBaselineTab();
    const Values before = Column(analysis_.Record(), 2);
    analysis_.ApplyBaseline();
    EXPECT_EQ(Column(analysis_.Record(), 2), before);

    analysis_.RestoreRecord();
    EXPECT_EQ(Column(analysis_.Record(), 2), current);
    EXPECT_EQ(Column(analysis_.Record(), 3), potential);
}

TEST_F(NoiseAnalysisTest, BaselineOrderIsCappedByTheSampleCount) {
    // "9th order" would need 10 terms; three samples allow three, which interpolate exactly.
    Bind({1.0L, 2.0L, 4.0L}, {3e-6L, -1e-6L, 2e-6L}, {0.1L, 0.3L, -0.2L});
    analysis_.SetBaselineOrder(8);
    ASSERT_EQ(analysis_.Baseline().Count(), 3);
    analysis_.ApplyBaseline();
    for (int r = 1; r <= 3; ++r) {
        EXPECT_NEAR(analysis_.Record().Get(2, r), 0.0L, 1e-18L);
        EXPECT_NEAR(analysis_.Record().Get(3, r), 0.0L, 1e-14L);
    }
    // Fewer than two samples: nothing to fit.
    Bind({1.0L}, {1e-6L}, {0.1L});
    analysis_.CalculateBaseline();
    EXPECT_EQ(analysis_.Baseline().Count(), 0);
}

TEST_F(NoiseAnalysisTest, FailedBaselineFitLeavesRecordAndNoBaseline) {
    // All samples at one time: the straight line's normal equations are singular.
    Bind({2.0L, 2.0L, 2.0L}, {1e-6L, 2e-6L, 3e-6L}, {0.1L, 0.2L, 0.3L});
    analysis_.ShowBaselineTab();
    EXPECT_THAT([&] { analysis_.CalculateBaseline(); },
                testing::ThrowsMessage<EMathError>(
                    testing::StrEq("Error in GaussJordan: matrix is singular")));
    EXPECT_EQ(analysis_.Baseline().Count(), 0);
    EXPECT_EQ(Column(analysis_.Record(), 2), (Values{1e-6L, 2e-6L, 3e-6L}));
}

TEST_F(NoiseAnalysisTest, ClosingWritesTheRecordBackAndStoresTheSettings) {
    const Values t = {0.0L, 1.0L, 2.0L, 3.0L};
    const Values current = {1e-6L, 2e-6L, 3e-6L, 4e-6L};
    const Values potential = {0.1L, 0.1L, 0.1L, 0.1L};
    // Closing without touching the baseline writes the unchanged record back.
    Bind(t, current, potential);
    analysis_.Close();
    EXPECT_EQ(Column(*result_, 2), current);
    EXPECT_EQ(Column(*result_, 3), potential);

    Bind(t, current, potential);
    analysis_.CalculateBaseline();
    analysis_.ApplyBaseline();
    analysis_.Controls.segmentView = 4;
    analysis_.Controls.segmentSizeS = 0.5L;  // below the set's limit of 1: stored as it is
    analysis_.Controls.analysisType = 2;
    analysis_.Controls.memCoefficients = 12.5L;
    analysis_.Controls.windowType = 5;
    analysis_.Controls.subtractBaseline = true;
    analysis_.Close();
    EXPECT_EQ(Column(*result_, 1), t);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_NEAR(result_->Get(2, r), 0.0L, 1e-20L);
        EXPECT_NEAR(result_->Get(3, r), 0.0L, 1e-16L);
    }
    EXPECT_EQ(settings_.ParamByName("timetype").Working.IntValue, 4);
    EXPECT_EQ(settings_.ParamByName("timesegment").Working.Value, 0.5);
    EXPECT_EQ(settings_.ParamByName("freqtype").Working.IntValue, 2);
    EXPECT_EQ(settings_.ParamByName("memcoef").Working.IntValue, 12);
    EXPECT_EQ(settings_.ParamByName("freqwindow").Working.IntValue, 5);
    EXPECT_TRUE(settings_.ParamByName("freqbaseline").Working.Flag);
}

TEST_F(NoiseAnalysisTest, SettingsShowInTheControls) {
    settings_.RebuildIndex();
    // The defaults of a new set.
    Bind({0.0L, 1.0L}, {0.0L, 0.0L}, {0.0L, 0.0L});
    EXPECT_EQ(analysis_.Controls.segmentView, 0);
    EXPECT_EQ(analysis_.Controls.segmentSizeS, 10.0L);
    EXPECT_EQ(analysis_.Controls.memCoefficients, 10.0L);

    settings_.ParamByName("timetype").Working.IntValue = 3;
    settings_.ParamByName("timesegment").Working.Value = 25.0;
    settings_.ParamByName("freqtype").Working.IntValue = 1;
    settings_.ParamByName("memcoef").Working.IntValue = 40;
    settings_.ParamByName("freqwindow").Working.IntValue = 2;
    settings_.ParamByName("freqbaseline").Working.Flag = true;
    analysis_.ShowSettings();
    EXPECT_EQ(analysis_.Controls.segmentView, 3);
    EXPECT_EQ(analysis_.Controls.segmentSizeS, 25.0L);
    EXPECT_EQ(analysis_.Controls.analysisType, 1);
    EXPECT_EQ(analysis_.Controls.memCoefficients, 40.0L);
    EXPECT_EQ(analysis_.Controls.windowType, 2);
    EXPECT_TRUE(analysis_.Controls.subtractBaseline);

    // Items a stored file may hold beyond the groups land where a radio group puts them.
    settings_.ParamByName("timetype").Working.IntValue = 9;
    settings_.ParamByName("freqwindow").Working.IntValue = -4;
    analysis_.ShowSettings();
    EXPECT_EQ(analysis_.Controls.segmentView, 5);
    EXPECT_EQ(analysis_.Controls.windowType, -1);
}

}  // namespace
