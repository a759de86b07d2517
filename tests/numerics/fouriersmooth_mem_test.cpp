#include "numerics/fouriersmooth_mem.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/checked_math.h"
#include "platform/errors.h"
#include "tests/analysis/data/noise_harmonic_reference.h"
#include "tests/analysis/relative_test_support.h"

namespace {

using noise_harmonic_reference::kBurgCases;
using noise_harmonic_reference::kBurgSeries;
using noise_harmonic_reference::kMemFdt;

// Samples 1..n behind an unused position 0.
std::vector<double> OneBased(const std::vector<double>& samples) {
    std::vector<double> padded{0.0};
    padded.insert(padded.end(), samples.begin(), samples.end());
    return padded;
}

TEST(BurgCoefficients, MatchAnIndependentBurgAndTheGeneratingModel) {
    for (const auto& c : kBurgCases) {
        const auto& series = kBurgSeries[c.series];
        SCOPED_TRACE(std::string(series.name) + " order " + std::to_string(c.order));
        const std::vector<double> samples = OneBased(series.samples);
        std::vector<long double> d(static_cast<std::size_t>(c.order) + 1, -7.0L);
        long double pm = -1.0L;
        BurgCoefficients(samples, static_cast<std::int32_t>(series.samples.size()), c.order, pm, d);
        // The reference runs in doubles throughout, this routine sums in extended precision;
        // over 2048 samples and a dozen orders they agree to far better than 1e-9.
        KELVO_EXPECT_RELATIVE(pm, c.pm, 1e-9L);
        EXPECT_EQ(d[0], -7.0L);
        for (int k = 1; k <= c.order; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(d[k], c.d[k - 1], 1e-9L * std::fabs(c.d[0]));
        }
        // At the generating order, 2048 samples estimate the model to a few hundredths, and
        // the residual power to the unit variance of the driving noise.
        if (static_cast<std::size_t>(c.order) == series.known.size()) {
            for (int k = 1; k <= c.order; ++k) EXPECT_NEAR(d[k], series.known[k - 1], 0.06L);
            EXPECT_NEAR(pm, 1.0L, 0.1L);
        }
        // The spectrum of these coefficients is the one freqz gives for the same model.
        for (std::size_t f = 0; f < kMemFdt.size(); ++f) {
            SCOPED_TRACE(kMemFdt[f]);
            KELVO_EXPECT_RELATIVE(MemPowerAt(d, c.order, pm, kMemFdt[f]), c.power[f], 1e-8L);
        }
    }
}

TEST(MemPowerAt, EqualsFreqzOfTheReferenceCoefficients) {
    for (const auto& c : kBurgCases) {
        SCOPED_TRACE(c.order);
        std::vector<long double> d{0.0L};
        d.insert(d.end(), c.d.begin(), c.d.end());
        for (std::size_t f = 0; f < kMemFdt.size(); ++f)
            KELVO_EXPECT_RELATIVE(MemPowerAt(d, c.order, c.pm, kMemFdt[f]), c.power[f], 1e-12L);
    }
}

TEST(BurgCoefficients, HandWorkedSmallCases) {
    struct Case {
        const char* name;
        std::vector<double> samples;
        int poles;
        std::vector<long double> d;  // positions 1..poles
        long double pm;
    };
    const Case cases[] = {
        // No poles: pm is the mean square and d is left alone.
        {"no poles", {1.0, -2.0, 2.0}, 0, {}, 3.0L},
        // Two samples: one product; d1 = 2 * 1 * 2 / (1 + 4), pm = 2.5 * (1 - 0.64).
        {"two samples", {1.0, 2.0}, 1, {0.8L}, 0.9L},
        // The second order has nothing left (k >= n): it stays 0 and pm as reached.
        {"order beyond the samples", {1.0, 2.0}, 3, {0.8L, 0.0L, 0.0L}, 0.9L},
        // Silence has no residual at all: zero coefficients, zero power, no error.
        {"silence", {0.0, 0.0, 0.0, 0.0}, 2, {0.0L, 0.0L}, 0.0L},
        // One sample: nothing to correlate.
        {"one sample", {3.0}, 2, {0.0L, 0.0L}, 9.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long double> d(static_cast<std::size_t>(c.poles) + 2, 5.0L);
        long double pm = -1.0L;
        BurgCoefficients(OneBased(c.samples), static_cast<std::int32_t>(c.samples.size()), c.poles,
                         pm, d);
        EXPECT_NEAR(pm, c.pm, 1e-18L);
        EXPECT_EQ(d[0], 5.0L);
        for (int k = 1; k <= c.poles; ++k) EXPECT_NEAR(d[k], c.d[k - 1], 1e-18L);
        EXPECT_EQ(d[c.poles + 1], 5.0L);
    }
}

TEST(MemPowerAt, WithoutPolesIsFlatAtHundredTimesThePower) {
    const std::vector<long double> none{0.0L};
    for (long double fdt : {0.0L, 0.1L, 0.37L, 0.5L})
        EXPECT_EQ(MemPowerAt(none, 0, 0.25L, fdt), 25.0L);
}

TEST(MemPowerAt, PeaksAtTheFrequencyOfASine) {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    for (long double f0dt : {0.05L, 0.125L, 0.3L}) {
        SCOPED_TRACE(f0dt);
        std::vector<double> samples{0.0};
        for (int j = 1; j <= 400; ++j)
            samples.push_back(static_cast<double>(std::sin(2.0L * kPi * f0dt * j + 0.4L)));
        for (int poles : {2, 6}) {
            std::vector<long double> d(static_cast<std::size_t>(poles) + 1);
            long double pm = 0.0L;
            BurgCoefficients(samples, 400, poles, pm, d);
            long double best = 0.0L;
            long double bestPower = -1.0L;
            for (int k = 0; k <= 1000; ++k) {
                const long double fdt = 0.0005L * k;
                const long double power = MemPowerAt(d, poles, pm, fdt);
                if (power > bestPower) {
                    bestPower = power;
                    best = fdt;
                }
            }
            EXPECT_NEAR(best, f0dt, 0.001L) << poles << " poles";
        }
    }
}

TEST(BurgCoefficients, RefusesWhatItsWorkStorageCannotHoldBeforeWriting) {
    const std::vector<double> longest(static_cast<std::size_t>(kBurgMaxSamples) + 2, 0.5);
    std::vector<long double> d(1002, 3.0L);
    long double pm = 7.0L;
    struct Case {
        const char* name;
        std::size_t samplePositions;
        std::int32_t n;
        std::int32_t poles;
        std::size_t dPositions;
    };
    const Case cases[] = {
        {"128002 samples", longest.size(), kBurgMaxSamples + 1, 2, d.size()},
        {"1001 poles", 20, 10, kBurgMaxPoles + 1, d.size()},
        {"samples shorter than n + 1", 10, 10, 2, d.size()},
        {"coefficients shorter than m + 1", 20, 10, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const double> samples(longest.data(), c.samplePositions);
        EXPECT_THROW(BurgCoefficients(samples, c.n, c.poles, pm,
                                      std::span<long double>(d.data(), c.dPositions)),
                     platform::RangeError);
        EXPECT_EQ(pm, 7.0L);
        EXPECT_EQ(d[1], 3.0L);
    }
    EXPECT_THAT([&] { BurgCoefficients(longest, 0, 2, pm, d); },
                testing::ThrowsMessage<EMathError>(
                    testing::StrEq("Burg's method needs at least one sample, not 0")));
    // The longest series fits exactly; a constant is predicted perfectly by one pole.
    BurgCoefficients(longest, kBurgMaxSamples, 1, pm, d);
    EXPECT_EQ(d[1], 1.0L);
    EXPECT_EQ(pm, 0.0L);
}

}  // namespace
