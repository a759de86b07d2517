#include "numerics/fouriersmooth.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "graph/z_data.h"
#include "graph/z_lists.h"
#include "platform/errors.h"
#include "tests/analysis/line_test_support.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using Values = std::vector<long double>;
using analysis_test::MakeLine;
using graph_test::Column;

constexpr long double kPiLong = std::numbers::pi_v<long double>;

// Deterministic values in -1..1.
Values Noise(std::size_t n, std::uint32_t seed) {
    Values values;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(static_cast<long double>(seed >> 8) / (1u << 23) - 1.0L);
    }
    return values;
}

// X(k) = sum_j x(j) exp(+2 pi i sign j k / n), straight from the definition.
void Dft(const Values& re, const Values& im, int sign, Values& outRe, Values& outIm) {
    const std::size_t n = re.size();
    outRe.assign(n, 0.0L);
    outIm.assign(n, 0.0L);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) {
            const long double angle =
                sign * 2.0L * kPiLong * static_cast<long double>((j * k) % n) / n;
            const long double c = std::cos(angle);
            const long double s = std::sin(angle);
            outRe[k] += re[j] * c - im[j] * s;
            outIm[k] += re[j] * s + im[j] * c;
        }
}

TEST(FFT, AgreesWithTheDefinitionForBothSignsAndSeveralLengths) {
    struct Columns {
        int re;
        int im;
        int other;
    };
    const Columns columnSets[] = {{2, 3, 1}, {1, 2, 3}};
    for (std::size_t n : {1u, 2u, 4u, 8u, 16u, 64u, 512u}) {
        for (int sign : {1, -1}) {
            for (const Columns& columns : columnSets) {
                SCOPED_TRACE(testing::Message() << "n " << n << " sign " << sign << " columns "
                                                << columns.re << "," << columns.im);
                const Values re = Noise(n, static_cast<std::uint32_t>(n) * 7 + 1);
                const Values im = Noise(n, static_cast<std::uint32_t>(n) * 13 + 5);
                const Values other = Noise(n, 99);
                Values cols[4];
                cols[columns.re] = re;
                cols[columns.im] = im;
                cols[columns.other] = other;
                auto line = MakeLine(cols[1], cols[2], cols[3]);
                FFT(*line, columns.re, columns.im, sign);
                Values expectedRe;
                Values expectedIm;
                Dft(re, im, sign, expectedRe, expectedIm);
                const Values gotRe = Column(*line, columns.re);
                const Values gotIm = Column(*line, columns.im);
                // values of order sqrt(n); extended rounding over log2(n) stages
                for (std::size_t k = 0; k < n; ++k) {
                    EXPECT_NEAR(gotRe[k], expectedRe[k], 1e-14L) << "row " << k + 1;
                    EXPECT_NEAR(gotIm[k], expectedIm[k], 1e-14L) << "row " << k + 1;
                }
                EXPECT_EQ(Column(*line, columns.other), other);
            }
        }
    }
}

TEST(FFT, LongLinesBeyondSixtyFourThousandRowsAreTransformedCorrectly) {
    // A pure tone exp(-2 pi i sign f j / n) transforms into n at row f + 1 and 0 elsewhere.
    for (std::size_t n : {65536u}) {
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " sign " << sign);
            const std::size_t f = 40000;
            Values re;
            Values im;
            for (std::size_t j = 0; j < n; ++j) {
                const long double angle = -sign * 2.0L * kPiLong * ((f * j) % n) / n;
                re.push_back(std::cos(angle));
                im.push_back(std::sin(angle));
            }
            auto line = MakeLine(Values(n, 0.0L), re, im);
            FFT(*line, 2, 3, sign);
            long double worst = 0.0L;
            for (std::size_t k = 0; k < n; ++k) {
                const long double expected = k == f ? static_cast<long double>(n) : 0.0L;
                worst =
                    std::max(worst, std::fabs(line->Get(2, static_cast<int>(k + 1)) - expected));
                worst = std::max(worst, std::fabs(line->Get(3, static_cast<int>(k + 1))));
            }
            EXPECT_LT(worst, 1e-9L);  // rounding of n terms of size 1
        }
    }
}

TEST(FFT, RejectsWhatItCannotTransformAndLeavesTheLineUnchanged) {
    struct Case {
        const char* name;
        std::size_t rows;
        int re;
        int im;
        int sign;
        const char* message;
    };
    const Case cases[] = {
        {"1000 rows", 1000, 2, 3, 1,
         "cannot transform 1000 rows: the FFT needs a power of two (pad the line to 1024 rows)"},
        {"3 rows", 3, 2, 3, -1,
         "cannot transform 3 rows: the FFT needs a power of two (pad the line to 4 rows)"},
        {"sign 0", 8, 2, 3, 0, "FFT direction 0 is invalid: use 1 (forward) or -1 (inverse)"},
        {"sign 2", 8, 2, 3, 2, "FFT direction 2 is invalid: use 1 (forward) or -1 (inverse)"},
        {"one column", 8, 2, 2, 1, "FFT needs two different columns, not column 2 twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Values y = Noise(c.rows, 3);
        auto line = MakeLine(y, y, y);
        EXPECT_THAT([&] { FFT(*line, c.re, c.im, c.sign); },
                    ThrowsMessage<FftArgumentError>(StrEq(c.message)));
        EXPECT_EQ(Column(*line, 2), y);
    }
    auto line = MakeLine({1, 2}, {1, 2}, {1, 2});
    EXPECT_THROW(FFT(*line, 2, 4, 1), platform::RangeError);
    EXPECT_THROW(FFT(*line, 0, 2, 1), platform::RangeError);
}

TEST(FFT, ScalingTheValuesByAPowerOfTwoScalesEveryResultExactly) {
    // Multiplying by 2^e is exact in binary floating point, so the transform of the scaled values
    // must be the scaled transform bit for bit. Beyond the range of a double and near its smallest
    // values the transform works differently from the unscaled values, so each row also shows
    // that both ways round alike. The tone gathers in one result, which alone leaves a double's
    // range in the last stages.
    struct Case {
        const char* name;
        std::size_t n;
        bool tone;
        int exponent;
        int sign;
    };
    const Case cases[] = {
        {"noise beyond a double's range", 32768, false, 1023, 1},
        {"noise beyond a double's smallest values", 32768, false, -1050, -1},
        {"noise near the top of the extended range", 16384, false, 16000, 1},
        {"a tone that alone leaves a double's range", 32768, true, 1010, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values re = Noise(c.n, 11);
        Values im = Noise(c.n, 17);
        if (c.tone) {
            const std::size_t f = 12345;
            for (std::size_t j = 0; j < c.n; ++j) {
                const long double angle =
                    2.0L * kPiLong * static_cast<long double>((f * j) % c.n) / c.n;
                re[j] = std::cos(angle);
                im[j] = std::sin(angle);
            }
        }
        Values scaledRe;
        Values scaledIm;
        for (std::size_t j = 0; j < c.n; ++j) {
            scaledRe.push_back(std::ldexp(re[j], c.exponent));
            scaledIm.push_back(std::ldexp(im[j], c.exponent));
        }
        auto line = MakeLine(Values(c.n, 0.0L), re, im);
        auto scaled = MakeLine(Values(c.n, 0.0L), scaledRe, scaledIm);
        FFT(*line, 2, 3, c.sign);
        FFT(*scaled, 2, 3, c.sign);
        const Values gotRe = Column(*scaled, 2);
        const Values gotIm = Column(*scaled, 3);
        const Values plainRe = Column(*line, 2);
        const Values plainIm = Column(*line, 3);
        std::size_t differing = 0;
        for (std::size_t k = 0; k < c.n; ++k) {
            if (gotRe[k] != std::ldexp(plainRe[k], c.exponent) ||
                gotIm[k] != std::ldexp(plainIm[k], c.exponent))
                ++differing;
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST(FFT, AResultThatIsNotANumberOrOverflowsThrows) {
    // Two neighbouring rows of ordinary values get the case's value. A NaN reaches the sum of
    // all values, the first result checked; infinities meet and may turn into NaNs on the way,
    // so either math error is right there.
    const Values ordinary = Noise(16384, 5);
    struct Case {
        const char* name;
        std::size_t row;
        long double value;
    };
    const Case cases[] = {
        {"a NaN", 9000, std::numeric_limits<long double>::quiet_NaN()},
        {"an infinity", 3, std::numeric_limits<long double>::infinity()},
        {"a sum beyond the extended range", 100, 0.9L * std::numeric_limits<long double>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values re = ordinary;
        re[c.row] = c.value;
        re[c.row + 1] = c.value;
        auto line = MakeLine(Values(re.size(), 0.0L), re, ordinary);
        if (std::isnan(c.value))
            EXPECT_THROW(FFT(*line, 2, 3, 1), InvalidOperationError);
        else
            EXPECT_THROW(FFT(*line, 2, 3, 1), EMathError);
    }
}

TEST(WindowAndDetrend, SubtractingTheBaselineOfAStraightLineLeavesMinusFivePointFiveSlopes) {
    // Square window: only the baseline step acts. Column 2 has slope 2, column 3 slope -1.
    Values x;
    Values y;
    Values z;
    for (int r = 1; r <= 30; ++r) {
        x.push_back(r);
        y.push_back(2.0L * r + 7);
        z.push_back(-1.0L * r + 3);
    }
    auto line = MakeLine(x, y, z);
    WindowAndDetrend(0, true, *line);
    for (long double v : Column(*line, 2)) EXPECT_NEAR(v, -11.0L, 1e-15L);
    for (long double v : Column(*line, 3)) EXPECT_NEAR(v, 5.5L, 1e-15L);
    EXPECT_EQ(Column(*line, 1), x);
}

TEST(WindowAndDetrend, WeightsBothEndsTowardsTheMiddle) {
    // 21 rows of ones, h = 10: row i and row 22 - i get w(1 - i/10); row 11 is not weighted.
    struct Case {
        int type;
        long double row1;  // floored to 1/h where the window is smaller
        long double row5;  // t = 0.5
    };
    const Case cases[] = {
        {0, 1, 1},
        {1, 0.1L, 0.5L},
        {2, 0.19L, 0.75L},
        {3, 0.1L, 0.5L},
        {4, 0.54L - 0.46L * 0.95105651629515357212L, 0.54L},
        {5, 0.1L, 0.34L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kWindowTypeNames[c.type]);
        auto line = MakeLine(Values(21, 1.0L), Values(21, 1.0L), Values(21, 1.0L));
        WindowAndDetrend(c.type, false, *line);
        for (int column = 2; column <= 3; ++column) {
            EXPECT_NEAR(line->Get(column, 1), c.row1, 1e-15L);
            EXPECT_NEAR(line->Get(column, 21), c.row1, 1e-15L);
            EXPECT_NEAR(line->Get(column, 5), c.row5, 1e-15L);
            EXPECT_NEAR(line->Get(column, 17), c.row5, 1e-15L);
            EXPECT_NEAR(line->Get(column, 10), 1.0L, 1e-15L);
            EXPECT_EQ(line->Get(column, 11), 1.0L);
        }
        EXPECT_EQ(Column(*line, 1), Values(21, 1.0L));
    }
}

TEST(WindowAndDetrend, ShortLinesAreUnchangedAndUnknownTypesRejected) {
    const Values y = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto line = MakeLine(y, y, y);
    WindowAndDetrend(3, true, *line);
    EXPECT_EQ(Column(*line, 2), y);
    EXPECT_EQ(Column(*line, 3), y);

    const Values longer = Noise(20, 1);
    auto other = MakeLine(longer, longer, longer);
    EXPECT_THROW(WindowAndDetrend(6, true, *other), platform::RangeError);
    EXPECT_THROW(WindowAndDetrend(-1, false, *other), platform::RangeError);
    EXPECT_EQ(Column(*other, 2), longer);
}

// A line of n rows with x = r dt, y from the function of t = (r - 1) dt, and z = 3.
template <class Signal>
std::unique_ptr<TZtLine> Sampled(int n, long double dt, Signal signal) {
    auto line = std::make_unique<TZtLine>(n);
    for (int r = 1; r <= n; ++r) line->Append(r * dt, signal((r - 1) * dt), 3.0L);
    return line;
}

long double Cos(long double hertz, long double t) { return std::cos(2.0L * kPiLong * hertz * t); }

TEST(TFFTtransform, PadsTheSourceWithTheMeanOfItsLastTenValues) {
    // y = 0 except the last ten rows, which hold 1..10: mean 5.5.
    auto source = Sampled(1000, 0.01L, [](long double) { return 0.0L; });
    for (int r = 991; r <= 1000; ++r) source->Put(2, r, r - 990);
    source->Name = "scan 4";
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 0.01L, spectrum, output);

    EXPECT_EQ(transform.TransformLength(), 1024);
    EXPECT_EQ(transform.NyquistFrequency(), 50.0L);
    const TZtLine& padded = transform.PaddedLine();
    ASSERT_EQ(padded.Count(), 1024);
    for (int r = 1; r <= 1024; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(padded.Get(3, r), 0.0L);
        if (r <= 1000) {
            EXPECT_EQ(padded.Get(1, r), source->Get(1, r));
            EXPECT_EQ(padded.Get(2, r), source->Get(2, r));
        } else {
            EXPECT_NEAR(padded.Get(1, r), r * 0.01L, 1e-15L);
            EXPECT_NEAR(padded.Get(2, r), 5.5L, 1e-17L);
        }
    }
    // df = 1 / (1024 * 0.01 s)
    ASSERT_EQ(spectrum.Count(), 512);
    EXPECT_NEAR(spectrum.Get(1, 1), 0.09765625L, 1e-17L);
    EXPECT_NEAR(spectrum.Get(1, 512), 50.0L, 1e-15L);
    ASSERT_EQ(output.Count(), 1000);
    EXPECT_EQ(output.Name, "scan 4");
    EXPECT_EQ(output.Get(2, 995), 5.0L);
    EXPECT_EQ(output.Get(3, 1), 3.0L);
}

TEST(TFFTtransform, PowerOfTwoSourcesAreNotExtendedAndShortOnesUseTheirOwnMean) {
    auto exact = Sampled(512, 1.0L, [](long double t) { return t; });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform whole(*exact, 1.0L, spectrum, output);
    EXPECT_EQ(whole.TransformLength(), 512);
    EXPECT_EQ(whole.PaddedLine().Count(), 512);

    // Five values 1..5 pad rows 6..8 with their mean 3 (not a tenth of their sum).
    auto few = Sampled(5, 1.0L, [](long double t) { return t + 1; });
    TFFTtransform shortLine(*few, 1.0L, spectrum, output);
    EXPECT_EQ(shortLine.TransformLength(), 8);
    for (int r = 6; r <= 8; ++r) EXPECT_EQ(shortLine.PaddedLine().Get(2, r), 3.0L);
    EXPECT_EQ(spectrum.Count(), 4);
}

TEST(TFFTtransform, ZeroIntervalIsAMathError) {
    auto source = Sampled(8, 1.0L, [](long double t) { return t; });
    TZtLine spectrum;
    TZtLine output;
    EXPECT_THROW(TFFTtransform(*source, 0.0L, spectrum, output), DivisionByZeroError);
}

TEST(TFFTtransform, EmptySourceIsALineErrorAndChangesNothing) {
    // There is no second row to take the padding step from.
    TZtLine source;
    auto spectrum = Sampled(3, 1.0L, [](long double t) { return t; });
    auto output = Sampled(2, 1.0L, [](long double t) { return t; });
    EXPECT_THAT([&] { TFFTtransform(source, 1.0L, *spectrum, *output); },
                ThrowsMessage<EztlistError>(StrEq(" varlist : reading beyond max element")));
    EXPECT_EQ(spectrum->Count(), 3);
    EXPECT_EQ(output->Count(), 2);
}

TEST(TFFTtransform, SpectrumShowsEachBinAtItsOwnFrequency) {
    // N = 64, dt = 1/64 s: df = 1 Hz. A 5 Hz cosine of amplitude 1 gives bin 5 the magnitude
    // N/2 = 32, shown as log10(32 / 2 pi) at x = 5 Hz; the DC offset has no row.
    auto source = Sampled(64, 1.0L / 64, [](long double t) { return 7.0L + Cos(5, t); });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 1.0L / 64, spectrum, output);
    transform.ComputeSpectrum();
    ASSERT_EQ(spectrum.Count(), 32);
    EXPECT_EQ(spectrum.Get(1, 5), 5.0L);
    EXPECT_NEAR(spectrum.Get(2, 5), 0.70697010996179092650L, 1e-15L);
    // every other bin holds rounding noise, or nothing at all (shown as 0)
    for (int i = 1; i <= 32; ++i) {
        if (i == 5) continue;
        const long double shown = spectrum.Get(2, i);
        EXPECT_TRUE(shown == 0.0L || shown < -10.0L) << "row " << i << ": " << shown;
    }
}

TEST(TFFTtransform, AllZeroSourceGivesAZeroSpectrum) {
    auto source = Sampled(100, 0.5L, [](long double) { return 0.0L; });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 0.5L, spectrum, output);
    transform.ComputeSpectrum();
    ASSERT_EQ(spectrum.Count(), 64);
    for (int i = 1; i <= 64; ++i) EXPECT_EQ(spectrum.Get(2, i), 0.0L) << "row " << i;
}

// Both a bin without amplitude and one of amplitude 1 show 0 (= log10 1); only HasAmplitude
// tells them apart. N = 8: x = (pi / 4) (-1)^k puts all of it into bin 4, 8 pi / 4 = 2 pi,
// shown as 2 pi / 2 pi = 1; bins 1..3 cancel exactly (every butterfly adds equal values of
// opposite sign).
TEST(TFFTtransform, ABinWithoutAmplitudeIsToldApartFromAnAmplitudeOfOne) {
    auto source = Sampled(8, 0.1L, [](long double t) {
        return std::lround(t / 0.1L) % 2 == 0 ? kPiLong / 4 : -kPiLong / 4;
    });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 0.1L, spectrum, output);
    transform.ComputeSpectrum();
    ASSERT_EQ(spectrum.Count(), 4);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // log10 of 1 within the rounding of pi / 4 and of the division by 2 pi
        EXPECT_NEAR(spectrum.Get(2, i), 0.0L, 1e-18L);
        EXPECT_EQ(transform.HasAmplitude(i), i == 4);
    }
}

TEST(TFFTtransform, InverseTransformReturnsTheSource) {
    auto source = Sampled(1000, 0.01L, [](long double t) { return std::sin(3 * t) + t * t; });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 0.01L, spectrum, output);
    transform.ComputeSpectrum();
    transform.InverseTransform();
    ASSERT_EQ(output.Count(), 1000);
    for (int r = 1; r <= 1000; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(output.Get(2, r), source->Get(2, r), 1e-13L);  // values up to 100
        EXPECT_EQ(output.Get(1, r), source->Get(1, r));
        EXPECT_EQ(output.Get(3, r), 3.0L);
    }
}

// The filters on N = 64 rows with dt = 1/64 s (df = 1 Hz), compared with the components that
// must survive. A filter that clears a frequency but not its mirror leaves half of it.
TEST(TFFTtransform, FiltersRemoveWholeComponents) {
    struct Case {
        const char* name;
        std::function<void(TFFTtransform&)> filter;
        std::function<long double(long double)> input;
        std::function<long double(long double)> expected;
    };
    const Case cases[] = {
        // k = 6: bins 6..58 are cleared, bins 0..5 and their mirrors stay.
        {"low pass", [](TFFTtransform& f) { f.LowPass(6); },
         [](long double t) { return 2 + Cos(2, t) + Cos(5, t) + Cos(12, t) + Cos(6, t); },
         [](long double t) { return 2 + Cos(2, t) + Cos(5, t); }},
        {"low pass below 1.5 df keeps only the mean", [](TFFTtransform& f) { f.LowPass(1.4L); },
         [](long double t) { return 2 + Cos(1, t) + Cos(2, t); }, [](long double) { return 2.0L; }},
        {"low pass at the Nyquist frequency", [](TFFTtransform& f) { f.LowPass(40); },
         [](long double t) { return 2 + Cos(2, t) + Cos(12, t) + Cos(31, t); },
         [](long double t) { return 2 + Cos(2, t) + Cos(12, t) + Cos(31, t); }},
        // k = Round(2.5) = 2, ties to even: bin 1 stays.
        {"low pass cut-off halfway between bins", [](TFFTtransform& f) { f.LowPass(2.5L); },
         [](long double t) { return 2 + Cos(1, t) + Cos(2, t) + Cos(3, t); },
         [](long double t) { return 2 + Cos(1, t); }},
        {"low pass above the Nyquist frequency clears only its bin",
         [](TFFTtransform& f) { f.LowPass(40); },
         [](long double t) { return 2 + Cos(31, t) + Cos(32, t); },
         [](long double t) { return 2 + Cos(31, t); }},
        // k = 8, w = Round(2 / 2) = 1: bins 7..9 and their mirrors.
        {"band reject", [](TFFTtransform& f) { f.BandReject(8, 2); },
         [](long double t) { return 2 + Cos(8, t) + Cos(20, t); },
         [](long double t) { return 2 + Cos(20, t); }},
        {"band reject at the edge keeps the mean", [](TFFTtransform& f) { f.BandReject(1, 2); },
         [](long double t) { return 2 + Cos(1, t) + Cos(2, t) + Cos(3, t); },
         [](long double t) { return 2 + Cos(3, t); }},
        // w = Round(5 / 2) = 2, ties to even: bins 14..18.
        {"band reject half width halfway", [](TFFTtransform& f) { f.BandReject(16, 5); },
         [](long double t) { return 2 + Cos(13, t) + Cos(14, t) + Cos(18, t) + Cos(19, t); },
         [](long double t) { return 2 + Cos(13, t) + Cos(19, t); }},
        // A band of width 0 clears exactly the bins at 5, 10 and 20 Hz, each with its mirror;
        // their neighbours stay.
        {"narrow harmonic notches", [](TFFTtransform& f) { f.BandRejectHarmonics(5, 0); },
         [](long double t) {
             return 1 + Cos(4, t) + Cos(5, t) + Cos(10, t) + Cos(12, t) + Cos(20, t) + Cos(21, t);
         },
         [](long double t) { return 1 + Cos(4, t) + Cos(12, t) + Cos(21, t); }},
        // notches around bins 4, 8, 16 (k doubles while below N/2 = 32)
        {"band reject harmonics", [](TFFTtransform& f) { f.BandRejectHarmonics(4, 2); },
         [](long double t) { return 1 + Cos(4, t) + Cos(8, t) + Cos(12, t) + Cos(16, t); },
         [](long double t) { return 1 + Cos(12, t); }},
        // w = 2e9 bins: every bin but the mean, at once rather than bin by bin.
        {"band far wider than the spectrum",
         [](TFFTtransform& f) { f.BandRejectHarmonics(1, 4e9L); },
         [](long double t) { return 1 + Cos(3, t) + Cos(25, t) + Cos(32, t); },
         [](long double) { return 1.0L; }},
        // k = 5, w = 10: bands 1..15, 1..20, 10..30; the next centre, 40, is not below
        // N/2 = 32, so its band (30..50) is not cleared and bin 31 stays.
        {"harmonic notches stop at half the length",
         [](TFFTtransform& f) { f.BandRejectHarmonics(5, 20); },
         [](long double t) { return 1 + Cos(3, t) + Cos(25, t) + Cos(31, t); },
         [](long double t) { return 1 + Cos(31, t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Sampled(64, 1.0L / 64, c.input);
        TZtLine spectrum;
        TZtLine output;
        TFFTtransform transform(*source, 1.0L / 64, spectrum, output);
        transform.ComputeSpectrum();
        c.filter(transform);
        for (int r = 1; r <= 64; ++r)
            EXPECT_NEAR(output.Get(2, r), c.expected((r - 1) / 64.0L), 1e-15L) << "row " << r;
    }
}

TEST(TFFTtransform, OnePointSourceIsItsOwnMeanThroughEveryFilter) {
    // N = 1 holds bin 0 only, which no filter clears.
    struct Case {
        const char* name;
        std::function<void(TFFTtransform&)> filter;
    };
    const Case cases[] = {
        {"inverse", [](TFFTtransform& f) { f.InverseTransform(); }},
        {"low pass", [](TFFTtransform& f) { f.LowPass(0.1L); }},
        {"band reject", [](TFFTtransform& f) { f.BandReject(0.1L, 1); }},
        {"band reject harmonics", [](TFFTtransform& f) { f.BandRejectHarmonics(0.1L, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Sampled(1, 1.0L, [](long double) { return 5.0L; });
        TZtLine spectrum;
        TZtLine output;
        TFFTtransform transform(*source, 1.0L, spectrum, output);
        transform.ComputeSpectrum();
        c.filter(transform);
        ASSERT_EQ(output.Count(), 1);
        EXPECT_EQ(output.Get(2, 1), 5.0L);
    }
}

TEST(TFFTtransform, FiltersStartFromTheSameSpectrum) {
    auto source = Sampled(64, 1.0L / 64, [](long double t) { return 2 + Cos(8, t) + Cos(20, t); });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 1.0L / 64, spectrum, output);
    transform.ComputeSpectrum();
    transform.BandReject(20, 2);
    transform.BandReject(8, 2);
    for (int r = 1; r <= 64; ++r)
        EXPECT_NEAR(output.Get(2, r), 2 + Cos(20, (r - 1) / 64.0L), 1e-15L) << "row " << r;
}

TEST(TFFTtransform, WindowTypeIsStoredWithinItsRange) {
    auto source = Sampled(8, 1.0L, [](long double t) { return t; });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 1.0L, spectrum, output);
    EXPECT_EQ(transform.WindowType(), 0);
    transform.SetWindowType(5);
    EXPECT_EQ(transform.WindowType(), 5);
    EXPECT_THROW(transform.SetWindowType(6), platform::RangeError);
    EXPECT_EQ(transform.WindowType(), 5);
}

// The transform's window step is a no-op: windowing the data would change both the spectrum and
// the filtered output, which must stay those of the raw data whatever window is picked.
TEST(TFFTtransform, WindowTypeDoesNotWeightTheTransform) {
    const Values y = Noise(20, 7);
    auto line = MakeLine(y, y, y);
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        ApplyWindow(type, true, *line);
        EXPECT_EQ(Column(*line, 2), y);
        EXPECT_EQ(Column(*line, 3), y);
    }

    // As SpectrumShowsEachBinAtItsOwnFrequency, with the Blackman window picked.
    auto source = Sampled(64, 1.0L / 64, [](long double t) { return 7.0L + Cos(5, t); });
    TZtLine spectrum;
    TZtLine output;
    TFFTtransform transform(*source, 1.0L / 64, spectrum, output);
    transform.SetWindowType(5);
    transform.ComputeSpectrum();
    EXPECT_NEAR(spectrum.Get(2, 5), 0.70697010996179092650L, 1e-15L);
    transform.InverseTransform();
    for (int r = 1; r <= 64; ++r)
        EXPECT_NEAR(output.Get(2, r), source->Get(2, r), 1e-15L) << "row " << r;
}

}  // namespace
