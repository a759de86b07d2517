#include "analysis/harmonic_analysis.h"

#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/checked_math.h"
#include "platform/errors.h"
#include "tests/analysis/data/noise_harmonic_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"

namespace {

using analysis_test::MakeLine;
using Values = std::vector<long double>;
namespace ref = noise_harmonic_reference;

constexpr long double kPi = std::numbers::pi_v<long double>;

// Result points whose column 3 holds the frequencies, and their records.
struct Measurement {
    std::unique_ptr<TZtLine> result;
    Tztlinelist records;

    explicit Measurement(const Values& frequencies)
        : result(MakeLine(Values(frequencies.size(), 0.0L), Values(frequencies.size(), 0.0L),
                          frequencies)) {}

    // Record i (1-based) := the samples; column 1 holds something the analysis replaces.
    void SetRecord(int i, const Values& current, const Values& potential) {
        TZtLine& line = *records.GetLine(i);
        line.Clear();
        for (std::size_t k = 0; k < current.size(); ++k)
            line.Append(100.0L + k, current[k], potential[k]);
    }
};

// amplitude * cos(2 pi h k / n + phase) for k = 0..n-1.
Values Cosine(int n, int h, long double amplitude, long double phase = 0.0L) {
    Values v;
    for (int k = 0; k < n; ++k) v.push_back(amplitude * std::cos(2.0L * kPi * h * k / n + phase));
    return v;
}

Values Plus(Values a, const Values& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
    return a;
}

TEST(HarmonicAnalysis, SpectraOfCosineSumsMatchTheKnownAmplitudesAndNumpy) {
    // 32 and 64 samples go through the FFT, 48 through the direct sum: both must give the same
    // sign and scaling as numpy.fft.fft(x) / m with the imaginary part negated (direction +1).
    for (const auto& record : ref::kHarmonicRecords) {
        SCOPED_TRACE(record.name);
        const long double f0 = 12.5L;
        Measurement measurement({f0});
        measurement.SetRecord(1, record.current, record.potential);
        HarmonicAnalysis analysis;
        analysis.SetData(measurement.records, *measurement.result, nullptr);

        const int m = static_cast<int>(record.current.size()) / 2;
        const TZtLine& amplitude = *analysis.Amplitudes().Items(1);
        const TZtLine& current = *analysis.CurrentSpectra().Items(1);
        const TZtLine& potential = *analysis.PotentialSpectra().Items(1);
        ASSERT_EQ(amplitude.Count(), m);
        ASSERT_EQ(current.Count(), m);
        ASSERT_EQ(potential.Count(), m);
        for (int j = 1; j <= m; ++j) {
            SCOPED_TRACE(j);
            const std::size_t k = static_cast<std::size_t>(j - 1);
            // Row j holds bin j - 1, at (j - 1) f0: row 1 the doubled mean at 0 Hz.
            EXPECT_EQ(amplitude.Get(1, j), (j - 1) * f0);
            EXPECT_EQ(current.Get(1, j), (j - 1) * f0);
            // Amplitudes down to 1e-5 of the largest; the sums of 32..64 rounded values differ
            // from the exact ones by far less than 1e-15 of it.
            EXPECT_NEAR(amplitude.Get(2, j), record.currentAmplitude[k], 1e-15L);
            EXPECT_NEAR(amplitude.Get(3, j), record.potentialAmplitude[k], 1e-15L);
            EXPECT_NEAR(current.Get(2, j), record.currentRe[k], 1e-15L);
            EXPECT_NEAR(current.Get(3, j), -record.currentIm[k], 1e-15L);
            EXPECT_NEAR(potential.Get(2, j), record.potentialRe[k], 1e-15L);
            EXPECT_NEAR(potential.Get(3, j), -record.potentialIm[k], 1e-15L);
        }
        // The records' column 1 becomes the sample number.
        const TZtLine& copy = *analysis.Records().Items(1);
        for (int r = 1; r <= copy.Count(); ++r) EXPECT_EQ(copy.Get(1, r), r - 1);
    }
}

TEST(HarmonicAnalysis, RecordsOutsideTheSpectrumRangeGiveNoPointAnywhere) {
    // Records 1 and 4 are fine; 2 is too short, 3 too long, 5 has no result point.
    Measurement measurement({10.0L, 20.0L, 30.0L, 40.0L});
    const Values good = Cosine(32, 1, 1e-3L);
    measurement.SetRecord(1, good, Cosine(32, 1, 0.01L));
    measurement.SetRecord(2, Cosine(31, 1, 1e-3L), Cosine(31, 1, 0.01L));
    measurement.SetRecord(3, Cosine(16385, 1, 1e-3L), Cosine(16385, 1, 0.01L));
    measurement.SetRecord(4, good, Cosine(32, 1, 0.01L));
    measurement.SetRecord(5, good, Cosine(32, 1, 0.01L));
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, nullptr);

    ASSERT_EQ(analysis.Records().Count(), 5);
    ASSERT_EQ(analysis.Amplitudes().Count(), 5);
    for (int p : {2, 3, 5}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(analysis.Amplitudes().Items(p)->Count(), 0);
        EXPECT_EQ(analysis.CurrentSpectra().Items(p)->Count(), 0);
        EXPECT_EQ(analysis.PotentialSpectra().Items(p)->Count(), 0);
    }
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(kHarmonicViewNames[static_cast<std::size_t>(k)]);
        analysis.ShowView(k);
        Values frequencies;
        for (int line = 1; line <= analysis.ViewLines().Count(); ++line)
            for (int r = 1; r <= analysis.ViewLines().Items(line)->Count(); ++r)
                frequencies.push_back(analysis.ViewLines().Items(line)->Get(k == 7 ? 3 : 1, r));
        // Views 4..6 plot against the amplitude, so only "Z", "Y", "Eodd%", "Iodd%" and
        // "Zcor" show the frequencies; every view has exactly the two good records' points.
        const std::size_t perRecord[] = {5, 5, 1, 1, 3, 3, 2, 2};
        EXPECT_EQ(frequencies.size(), 2 * perRecord[k]);
        if (k < 4 || k == 7) {
            for (long double f : frequencies) EXPECT_TRUE(f == 10.0L || f == 40.0L) << f;
        }
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kHarmonicSpectrumNames[static_cast<std::size_t>(k)]);
        analysis.ShowSpectrum(k);
        ASSERT_EQ(analysis.SpectrumLines().Count(), 5);
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(analysis.SpectrumLines().Items(p)->Count() > 0, p == 1 || p == 4) << p;
    }
}

// A current without a first harmonic (a flat record) cannot divide "Z": that view stops at it and
// says so, while the data are set and the other views and spectra are there.
TEST(HarmonicAnalysis, AFlatCurrentRecordStopsOnlyTheViewThatDividesByIt) {
    Measurement measurement({10.0L, 20.0L});
    measurement.SetRecord(1, Values(32, 1e-9L), Cosine(32, 1, 0.01L));
    measurement.SetRecord(2, Cosine(32, 1, 1e-3L), Cosine(32, 1, 0.01L));
    HarmonicAnalysis analysis;
    EXPECT_NO_THROW(analysis.SetData(measurement.records, *measurement.result, nullptr));
    EXPECT_THROW(analysis.ShowView(0), DivisionByZeroError);
    analysis.ShowView(2);
    EXPECT_GT(analysis.ViewLines().Items(1)->Count(), 0);
    analysis.ShowSpectrum(0);
    EXPECT_GT(analysis.SpectrumLines().Items(2)->Count(), 0);
}

TEST(HarmonicAnalysis, ViewsOfALinearResponse) {
    // E = 10 mV cos, I = E / Z with Z = 100 - 50i ohm: I lags by arg Z. No harmonics.
    const std::complex<long double> z(100.0L, -50.0L);
    const long double a = 0.01L;
    Measurement measurement({5.0L, 50.0L});
    for (int p = 1; p <= 2; ++p)
        measurement.SetRecord(p, Cosine(32, 1, a / std::abs(z), -std::arg(z)), Cosine(32, 1, a));
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, nullptr);
    EXPECT_EQ(analysis.CurrentView(), 0);

    struct Point {
        int line;
        long double x;
        long double y;
        long double z;
    };
    const long double zabs = std::abs(z);
    struct Case {
        int view;
        std::vector<Point> first;  // the points of record 1 (f0 = 5 Hz)
    };
    // With the records' direction +1, E1 / I1 is the conjugate of Z, so the negated imaginary
    // part that "Zcor" plots is Im Z itself. The logarithmic "Z" and "Y" views have no value
    // (none) for the empty harmonics, the linear views keep their 0.
    const long double none = std::numeric_limits<long double>::quiet_NaN();
    const Case cases[] = {
        {0, {{1, 5, zabs, 1}, {2, 5, none, 2}, {3, 5, none, 3}, {4, 5, none, 4}, {5, 5, none, 5}}},
        {1,
         {{1, 5, 1 / zabs, 1}, {2, 5, none, 2}, {3, 5, none, 3}, {4, 5, none, 4}, {5, 5, none, 5}}},
        {2, {{1, 5, 0, 1}}},
        {3, {{1, 5, 0, 1}}},
        {4, {{1, a, 1 / zabs, 1}, {3, a, 0, 3}, {5, a, 0, 5}}},
        {5, {{1, a * a, 1 / zabs, 1}, {3, a * a, 0, 3}, {5, a * a, 0, 5}}},
        {6, {{1, a * a, 1 / zabs, 1}, {3, a * a, 1 / zabs, 3}}},
        {7, {{1, 100, -50, 5}, {2, 100, -50, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kHarmonicViewNames[static_cast<std::size_t>(c.view)]);
        analysis.ShowView(c.view);
        for (const Point& point : c.first) {
            SCOPED_TRACE(point.line);
            const TZtLine& line = *analysis.ViewLines().Items(point.line);
            ASSERT_EQ(line.Count(), 2);
            const long double scale = std::max({std::fabs(point.x), std::fabs(point.y), 1e-3L});
            EXPECT_NEAR(line.Get(1, 1), point.x, 1e-15L * scale);
            if (std::isnan(point.y))
                EXPECT_TRUE(std::isnan(line.Get(2, 1))) << line.Get(2, 1);
            else
                EXPECT_NEAR(line.Get(2, 1), point.y, 1e-13L * scale);
            EXPECT_EQ(line.Get(3, 1), point.z);
        }
    }
}

TEST(HarmonicAnalysis, OddHarmonicFractionsApproachHundredWhenTheThirdDominates) {
    Measurement measurement({1.0L});
    measurement.SetRecord(1, Plus(Cosine(64, 1, 1e-6L), Cosine(64, 3, 1.0L)),
                          Plus(Cosine(64, 1, 3.0L), Cosine(64, 3, 1.0L)));
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, nullptr);
    analysis.ShowView(3);
    EXPECT_NEAR(analysis.ViewLines().Items(1)->Get(2, 1), 100.0L / (1.0L + 1e-6L), 1e-9L);
    analysis.ShowView(2);
    EXPECT_NEAR(analysis.ViewLines().Items(1)->Get(2, 1), 25.0L, 1e-12L);
    // "Icor": (|I1| - 3 |I3|) / |E1| on line 3.
    analysis.ShowView(6);
    EXPECT_NEAR(analysis.ViewLines().Items(3)->Get(2, 1), (1e-6L - 3.0L) / 3.0L, 1e-12L);
}

TEST(HarmonicAnalysis, ZcorAddsTheCorrectedImpedanceToTheOverlayEachTime) {
    // I = I1 + I3 with I3 = -I1 / 6: the corrected current I1 + 3 I3 is half of I1, so the
    // corrected impedance is twice the plain one.
    Measurement measurement({2.0L});
    measurement.SetRecord(1, Plus(Cosine(32, 1, 1e-4L), Cosine(32, 3, -1e-4L / 6)),
                          Cosine(32, 1, 0.01L));
    TZtdata overlay;
    overlay.Clear();
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, &overlay);
    EXPECT_EQ(overlay.LineCount(), 0);

    analysis.ShowView(7);
    const TZtLine& plain = *analysis.ViewLines().Items(1);
    const TZtLine& corrected = *analysis.ViewLines().Items(2);
    EXPECT_NEAR(plain.Get(1, 1), 100.0L, 1e-12L);
    EXPECT_NEAR(corrected.Get(1, 1), 200.0L, 1e-12L);
    EXPECT_NEAR(corrected.Get(2, 1), 0.0L, 1e-12L);
    const long double correctedRe = corrected.Get(1, 1);
    ASSERT_EQ(overlay.LineCount(), 1);
    EXPECT_EQ(overlay.GetLine(1)->Get(1, 1), correctedRe);
    analysis.ShowView(7);  // rebuilds the view lines
    ASSERT_EQ(overlay.LineCount(), 2);
    EXPECT_EQ(overlay.GetLine(1)->Get(1, 1), correctedRe);
    EXPECT_EQ(overlay.GetLine(2)->Get(1, 1), correctedRe);
    // Other views leave the overlay alone.
    analysis.ShowView(0);
    EXPECT_EQ(overlay.LineCount(), 2);
}

TEST(HarmonicAnalysis, SpectrumPageShowsAmplitudesAndTheFirst32Samples) {
    Measurement measurement({3.0L});
    Values current = Plus(Cosine(64, 2, 1e-3L), Values(64, 5e-4L));
    Values potential = Cosine(64, 1, 0.02L);
    measurement.SetRecord(1, current, potential);
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, nullptr);
    EXPECT_EQ(analysis.SpectrumLines().Count(), 0);  // empty until a button is chosen

    // "IE_freq": the amplitude rows from harmonic 1 on; the mean has no place on a log axis.
    analysis.ShowSpectrum(0);
    const TZtLine& spectrum = *analysis.SpectrumLines().Items(1);
    ASSERT_EQ(spectrum.Count(), 31);
    EXPECT_EQ(spectrum.Get(1, 1), 3.0L);  // the fundamental at f0
    EXPECT_NEAR(spectrum.Get(2, 2), 1e-3L, 1e-15L);
    EXPECT_NEAR(spectrum.Get(3, 1), 0.02L, 1e-15L);
    // A harmonic without amplitude has no value to draw: the logarithmic axis would put its 0
    // at 10log = 0, a spike to 1 A or 1 V. The current has only harmonic 2, the potential 1.
    for (int j = 1; j <= 31; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(std::isnan(spectrum.Get(2, j)), j != 2);
        EXPECT_EQ(std::isnan(spectrum.Get(3, j)), j != 1);
    }

    for (int k : {1, 2}) {
        SCOPED_TRACE(kHarmonicSpectrumNames[static_cast<std::size_t>(k)]);
        analysis.ShowSpectrum(k);
        const TZtLine& line = *analysis.SpectrumLines().Items(1);
        ASSERT_EQ(line.Count(), 32);
        const Values& samples = k == 1 ? current : potential;
        for (int j = 1; j <= 32; ++j) {
            EXPECT_EQ(line.Get(1, j), 3.0L);
            EXPECT_EQ(line.Get(2, j), samples[static_cast<std::size_t>(j - 1)]);
            EXPECT_EQ(line.Get(3, j), j - 1);
        }
    }
}

TEST(HarmonicAnalysis, EmptyResultAndUnknownViews) {
    Measurement measurement(Values{});
    TZtdata overlay;
    overlay.Clear();
    HarmonicAnalysis analysis;
    analysis.SetData(measurement.records, *measurement.result, &overlay);
    for (int k = 0; k < 8; ++k) {
        analysis.ShowView(k);
        for (int line = 1; line <= analysis.ViewLines().Count(); ++line)
            EXPECT_EQ(analysis.ViewLines().Items(line)->Count(), 0);
    }
    analysis.ShowSpectrum(0);
    EXPECT_EQ(analysis.SpectrumLines().Count(), 0);
    EXPECT_THROW(analysis.ShowView(8), platform::RangeError);
    EXPECT_THROW(analysis.ShowSpectrum(-1), platform::RangeError);
    EXPECT_THROW(HarmonicAnalysis::SetupViewAxes(8), platform::RangeError);
    EXPECT_THROW(HarmonicAnalysis::SetupSpectrumAxes(3), platform::RangeError);
}

TEST(HarmonicAnalysis, ViewAxes) {
    struct Case {
        int view;
        AxisSetup x;
        AxisSetup y;
    };
    const AxisSetup logFrequency{"10log(frequency) /Hz", "", ttransform::_log10};
    const Case cases[] = {
        {0, logFrequency, {"Zabs", "ohm", ttransform::_log10}},
        {1, logFrequency, {"Yabs", "mho", ttransform::_log10}},
        {2, logFrequency, {"Eodd %", "", ttransform::_linear}},
        {3, logFrequency, {"Iodd %", "", ttransform::_linear}},
        {4, {"Amplitude", "V", ttransform::_linear}, {"Iabs", "A", ttransform::_linear}},
        {5, {"SQR(Amplitude)", "V^2", ttransform::_linear}, {"Iabs", "A", ttransform::_linear}},
        {6, {"SQR(Amplitude)", "V^2", ttransform::_linear}, {"Iabs", "A", ttransform::_linear}},
        {7, {"Z1", "ohm", ttransform::_linear}, {"Z2", "ohm", ttransform::_Z2c}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        const GraphSetup graph = HarmonicAnalysis::SetupViewAxes(c.view);
        EXPECT_EQ(graph.x, c.x);
        EXPECT_EQ(graph.y, c.y);
        EXPECT_EQ(graph.z.title, "Harmonic");
        EXPECT_EQ(graph.title, "");
        EXPECT_EQ(graph.style, 0);
    }
    const GraphSetup frequency = HarmonicAnalysis::SetupSpectrumAxes(0);
    EXPECT_TRUE(frequency.twinAxes);
    EXPECT_EQ(frequency.z, (AxisSetup{"10log(E)", "", ttransform::_log10}));
    const GraphSetup time = HarmonicAnalysis::SetupSpectrumAxes(2);
    EXPECT_FALSE(time.twinAxes);
    EXPECT_EQ(time.style, 1);
    EXPECT_EQ(time.y, (AxisSetup{"Potential", "V", ttransform::_linear}));
    EXPECT_EQ(time.z, (AxisSetup{"time", "s", ttransform::_linear}));
}

TEST(ComplexQuotient, RealAndNegatedImaginaryPart) {
    struct Case {
        long double a, b, c, d;
        long double re, nim;
    };
    const Case cases[] = {
        // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25.
        {1, 2, 3, 4, 0.44L, -0.08L},
        // (2 + 0i) / (0 + 1i) = -2i.
        {2, 0, 0, 1, 0, 2},
        {0, 0, 5, -5, 0, 0},
    };
    for (const Case& c : cases) {
        long double re = 9;
        long double nim = 9;
        ComplexQuotient(re, nim, c.a, c.b, c.c, c.d);
        EXPECT_NEAR(re, c.re, 1e-18L);
        EXPECT_NEAR(nim, c.nim, 1e-18L);
    }
    long double re = 9;
    long double nim = 9;
    EXPECT_THROW(ComplexQuotient(re, nim, 1, 1, 0, 0), EMathError);
    EXPECT_EQ(re, 9);
    EXPECT_EQ(nim, 9);
}

}  // namespace
