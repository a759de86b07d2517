#include "numerics/lbm_fit.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/checked_math.h"
#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::Throws;
using testing::ThrowsMessage;

// y = a1 + a2 x through four points, sigma 1. Worked by hand: S = 4, Sx = 6, Sxx = 14, Sy = 11,
// Sxy = 22, D = S Sxx - Sx^2 = 20; a1 = (Sxx Sy - Sx Sxy) / D = 1.1, a2 = (S Sxy - Sx Sy) / D
// = 1.1; variances Sxx / D = 0.7 and S / D = 0.2.
constexpr long double kX[] = {0, 1, 2, 3};
// A step is kept only when chi-square falls in extended precision, so the fit stops within
// about sqrt(1e-19 chi-square) of the minimum.
constexpr long double kAtMinimum = 1e-9L;
constexpr long double kY[] = {1, 3, 2, 5};

void StraightLine(std::uint16_t point, const TLMVector& a, TLMVector& dyda, long double& residual,
                  long double& sigma) {
    const long double x = kX[point - 1];
    dyda[1] = 1;
    dyda[2] = x;
    dyda[3] = 0;  // a parameter without influence, when a fit uses three
    residual = kY[point - 1] - (a[1] + a[2] * x);
    sigma = 1;
}

TEST(Tlbmarfit, ReachesTheLeastSquaresLineWithItsFormalErrors) {
    Tlbmarfit fitter;
    TLMVector a{};
    a[1] = 10;
    a[2] = -4;
    fitter.Run(2, 4, StraightLine, a, 0);
    EXPECT_NEAR(a[1], 1.1L, kAtMinimum);
    EXPECT_NEAR(a[2], 1.1L, kAtMinimum);
    TLMVector errors{};
    fitter.Finish(errors);
    EXPECT_NEAR(errors[1], std::sqrt(0.7L), 1e-12L);
    EXPECT_NEAR(errors[2], std::sqrt(0.2L), 1e-12L);
    EXPECT_EQ(fitter.Lambda(), 0.0L);
}

TEST(Tlbmarfit, AFixedParameterKeepsItsValueAndGetsErrorZero) {
    Tlbmarfit fitter;
    TLMVector a{};
    a[1] = 10;
    a[2] = 1;  // fixed: a1 becomes the mean of y - x = (1 + 2 + 0 + 2) / 4
    fitter.Run(2, 4, StraightLine, a, 0b10);
    EXPECT_NEAR(a[1], 1.25L, kAtMinimum);
    EXPECT_EQ(a[2], 1.0L);
    TLMVector errors{};
    fitter.Finish(errors);
    EXPECT_NEAR(errors[1], 0.5L, 1e-12L);  // 1 / sqrt(4)
    EXPECT_EQ(errors[2], 0.0L);
}

TEST(Tlbmarfit, AParameterWithoutInfluenceKeepsItsStartAndGetsAHugeError) {
    Tlbmarfit fitter;
    TLMVector a{};
    a[3] = 7;
    fitter.Run(3, 4, StraightLine, a, 0);
    EXPECT_EQ(a[3], 7.0L);
    EXPECT_NEAR(a[1], 1.1L, kAtMinimum);
    TLMVector errors{};
    fitter.Finish(errors);
    EXPECT_NEAR(errors[3], 1e16L, 1e15L);  // sqrt(1 / 1e-32)
    EXPECT_NEAR(errors[2], std::sqrt(0.2L), 1e-12L);
    // Named by its parameter number, also when a fixed parameter shifts the free list.
    EXPECT_EQ(fitter.Undetermined(), 0b100u);
    a[1] = 1;
    fitter.Run(3, 4, StraightLine, a, 0b1);
    EXPECT_EQ(fitter.Undetermined(), 0u) << "not before Finish";
    fitter.Finish(errors);
    EXPECT_EQ(fitter.Undetermined(), 0b100u);
    fitter.Run(2, 4, StraightLine, a, 0);
    fitter.Finish(errors);
    EXPECT_EQ(fitter.Undetermined(), 0u);
}

TEST(Tlbmarfit, StepsWithoutProgressEndTheFitAfterTheLimitPlusOne) {
    struct Case {
        std::int32_t limit;
        std::int32_t steps;
    };
    for (const Case c : {Case{8, 9}, Case{25, 26}, Case{0, 1}}) {
        SCOPED_TRACE(c.limit);
        Tlbmarfit fitter;
        fitter.NoProgressLimit = c.limit;
        TLMVector a{};
        a[1] = 3;
        a[2] = 4;
        fitter.Init(2, 4, StraightLine, a, 0b11);  // all fixed: every step is rejected
        bool done = false;
        std::int32_t iterations = 0;
        std::int32_t steps = 0;
        long double chisq = 0;
        while (!done) {
            fitter.Step(iterations, a, done, chisq);
            if (++steps == 1) {
                EXPECT_EQ(iterations, 2);
            }
            ASSERT_LE(steps, c.steps);
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(iterations, c.steps + 1);
        EXPECT_EQ(a[1], 3.0L);
        EXPECT_EQ(a[2], 4.0L);
        // (1-3)^2 + (3-7)^2 + (2-11)^2 + (5-15)^2
        EXPECT_EQ(chisq, 201.0L);
        TLMVector errors{};
        fitter.Finish(errors);
        EXPECT_EQ(errors[1], 0.0L);
        EXPECT_EQ(errors[2], 0.0L);
    }
}

// Chi-square of each pass over one point: entry 0 at Init, entry k at the k-th trial.
struct ScriptedChisq {
    std::vector<long double> passes;

    ScriptedChisq& Then(long double chisq, int times = 1) {
        passes.insert(passes.end(), static_cast<std::size_t>(times), chisq);
        return *this;
    }
    // times trials, each lower than the one before by the fraction `drop`.
    ScriptedChisq& Falling(long double drop, int times) {
        for (int k = 0; k < times; ++k) passes.push_back(passes.back() * (1 - drop));
        return *this;
    }
};

struct StepsTaken {
    std::int32_t steps = 0;
    long double chisq = 0;
};
// Steps an initialised fitter until it is done, at most `limit` times.
StepsTaken StepUntilDone(Tlbmarfit& fitter, TLMVector& a, std::int32_t limit) {
    StepsTaken taken;
    bool done = false;
    std::int32_t iterations = 0;
    while (!done && taken.steps < limit) {
        fitter.Step(iterations, a, done, taken.chisq);
        ++taken.steps;
    }
    return taken;
}

TEST(Tlbmarfit, OnlyConsecutiveStepsWithoutRelativeProgressEndTheFit) {
    struct Case {
        const char* name;
        ScriptedChisq script;
        std::int32_t steps;
        long double finalChisq;
        std::int32_t maxSteps = 1000;
        long double exactChisq = 0;
        long double parameterProgress = 0;
        bool atStepLimit = false;
    };
    const Case cases[] = {
        // Eight rejections, a good step, then nine rejections: the good step starts the count
        // afresh.
        {"good step between", ScriptedChisq{{100}}.Then(1000, 8).Then(50).Then(1000, 9), 18, 50},
        // Tiny chi-square in absolute terms, falling 0.1 % a step: progress, until the steps
        // lower it by less than a millionth.
        {"small units", ScriptedChisq{{1e-4L}}.Falling(1e-3L, 5).Falling(1e-7L, 9), 14,
         1e-4L * std::pow(1 - 1e-3L, 5) * std::pow(1 - 1e-7L, 9)},
        // Large chi-square falling by 0.5 a step is no progress.
        {"large units", ScriptedChisq{{1e6L}}.Falling(5e-7L, 9), 9, 1e6L * std::pow(1 - 5e-7L, 9)},
        {"chi-square zero", ScriptedChisq{{100}}.Then(10).Then(0), 2, 0},
        // Progress on every step ends at the step limit, which is not the fit's own end.
        {"step limit", ScriptedChisq{{100}}.Falling(0.01L, 60), 50, 100 * std::pow(0.99L, 50), 50,
         0, 0, true},
        // The rule ends the fit on the last step the limit allows: an end of its own.
        {"no progress on the last allowed step", ScriptedChisq{{1e6L}}.Falling(5e-7L, 9), 9,
         1e6L * std::pow(1 - 5e-7L, 9), 9},
        // The caller's rounding floor ends an exact fit on the step that reaches it; without
        // one, the fit goes on until the steps stop making progress.
        {"at the exact-fit floor", ScriptedChisq{{100}}.Then(10).Then(1e-25L).Then(1e-26L, 20), 2,
         1e-25L, 1000, 1e-24L},
        {"without a floor", ScriptedChisq{{100}}.Then(10).Then(1e-25L).Then(1e-26L, 20), 12,
         1e-26L},
        // Along a flat valley chi-square falls by less than a millionth a step while the
        // parameter still moves (by about 10 here): progress when the caller counts moves, until
        // the falls vanish in the rounding of chi-square.
        {"moving along a valley", ScriptedChisq{{100}}.Falling(1e-9L, 20).Then(1000, 9), 29,
         100 * std::pow(1 - 1e-9L, 20), 1000, 0, 1e-10L},
        {"moving without falling", ScriptedChisq{{100}}.Falling(1e-17L, 9), 9,
         100 * std::pow(1 - 1e-17L, 9), 1000, 0, 1e-10L},
        {"valley without counting moves", ScriptedChisq{{100}}.Falling(1e-9L, 20), 9,
         100 * std::pow(1 - 1e-9L, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pass = 0;
        const TLMModelProc scripted = [&](std::uint16_t, const TLMVector&, TLMVector& dyda,
                                          long double& residual, long double& sigma) {
            const long double chisq = pass < c.script.passes.size() ? c.script.passes[pass] : 1e9L;
            ++pass;
            dyda[1] = 1;
            residual = std::sqrt(chisq);
            sigma = 1;
        };
        Tlbmarfit fitter;
        fitter.MaxSteps = c.maxSteps;
        fitter.ExactChisq = c.exactChisq;
        fitter.ParameterProgress = c.parameterProgress;
        TLMVector a{};
        fitter.Init(1, 1, scripted, a, 0);
        const StepsTaken taken = StepUntilDone(fitter, a, 100);
        EXPECT_EQ(taken.steps, c.steps);
        // Squared back from its root.
        EXPECT_NEAR(taken.chisq, c.finalChisq, 1e-15L * c.finalChisq);
        EXPECT_EQ(fitter.EndedAtStepLimit(), c.atStepLimit);
        // Init starts afresh.
        fitter.Init(1, 1, scripted, a, 0);
        EXPECT_FALSE(fitter.EndedAtStepLimit());
    }
}

TEST(Tlbmarfit, ATrialWithAParameterThatIsNotFiniteIsRefused) {
    // At the top of the range the first step (1e16 / 1e-4900) overflows the parameter; the
    // model would turn it into a residual of 0, as a checked division giving 0 does.
    std::int32_t passes = 0;
    const TLMModelProc model = [&](std::uint16_t, const TLMVector& a, TLMVector& dyda,
                                   long double& residual, long double& sigma) {
        ++passes;
        dyda[1] = 1e-2450L;
        residual = std::isfinite(a[1]) ? 1e2466L : 0;
        sigma = 1;
    };
    Tlbmarfit fitter;
    TLMVector a{};
    a[1] = std::numeric_limits<long double>::max();
    fitter.Init(1, 1, model, a, 0);
    bool done = false;
    std::int32_t iterations = 0;
    long double chisq = 0;
    fitter.Step(iterations, a, done, chisq);
    EXPECT_EQ(passes, 1);  // the trial was not evaluated
    EXPECT_EQ(a[1], std::numeric_limits<long double>::max());
    EXPECT_EQ(chisq, 1e2466L * 1e2466L);
    EXPECT_EQ(fitter.Lambda(), 0.001L * 10);  // raised as for a rejected step
    EXPECT_FALSE(done);
}

TEST(Tlbmarfit, InitRejectsMoreThanTwelveParameters) {
    Tlbmarfit fitter;
    TLMVector a{};
    EXPECT_THAT([&] { fitter.Init(13, 4, StraightLine, a, 0); }, Throws<platform::RangeError>());
}

TEST(Tlbmarfit, PointNumbersBeyondSixteenBitsAreRangeErrors) {
    Tlbmarfit fitter;
    TLMVector a{};
    std::int32_t calls = 0;
    const TLMModelProc count = [&](std::uint16_t, const TLMVector&, TLMVector& dyda,
                                   long double& residual, long double& sigma) {
        ++calls;
        dyda[1] = 1;
        residual = 0;
        sigma = 1;
    };
    EXPECT_THAT([&] { fitter.Init(1, 65536, count, a, 0); }, Throws<platform::RangeError>());
    EXPECT_EQ(calls, 65535);
}

TEST(Tlbmarfit, AChiSquareThatIsNotFiniteRaisesInsteadOfLooping) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double infinity = std::numeric_limits<long double>::infinity();
    for (const long double bad : {nan, infinity}) {
        SCOPED_TRACE(bad);
        // Finite at the start values, not at the first trial.
        const TLMModelProc model = [bad](std::uint16_t, const TLMVector& a, TLMVector& dyda,
                                         long double& residual, long double& sigma) {
            dyda[1] = 1;
            residual = a[1] == 5 ? 1.0L : bad;
            sigma = 1;
        };
        Tlbmarfit fitter;
        TLMVector a{};
        a[1] = 5;
        fitter.Init(1, 3, model, a, 0);
        bool done = false;
        std::int32_t iterations = 0;
        long double chisq = 0;
        EXPECT_THAT([&] { fitter.Step(iterations, a, done, chisq); },
                    Throws<InvalidOperationError>());
        a[1] = 6;
        EXPECT_THAT([&] { fitter.Run(1, 3, model, a, 0); }, Throws<InvalidOperationError>());
    }
}

TEST(Tlbmarfit, ANotANumberCurvatureBreaksTheGaussJordanCheck) {
    // Pass 1 pivots on the only number; no element of the second pass can be chosen, so the
    // column of the first pass is marked twice.
    const TLMModelProc model = [](std::uint16_t, const TLMVector&, TLMVector& dyda,
                                  long double& residual, long double& sigma) {
        dyda[1] = 1;
        dyda[2] = std::numeric_limits<long double>::quiet_NaN();
        dyda[3] = std::numeric_limits<long double>::quiet_NaN();
        residual = 1;
        sigma = 1;
    };
    Tlbmarfit fitter;
    TLMVector a{};
    fitter.Init(3, 2, model, a, 0);
    bool done = false;
    std::int32_t iterations = 0;
    long double chisq = 0;
    EXPECT_THAT([&] { fitter.Step(iterations, a, done, chisq); },
                ThrowsMessage<ELM_Error>(StrEq("error 1 in GAUSSJ")));
}

TEST(Tlbmarfit, ModelErrorsPassThroughAndAZeroSigmaDividesByZero) {
    const TLMModelProc failing = [](std::uint16_t point, const TLMVector&, TLMVector&, long double&,
                                    long double&) {
        if (point == 2) throw std::runtime_error("model failed at 2");
    };
    Tlbmarfit fitter;
    TLMVector a{};
    EXPECT_THAT([&] { fitter.Init(1, 3, failing, a, 0); },
                ThrowsMessage<std::runtime_error>(StrEq("model failed at 2")));
    const TLMModelProc zeroSigma = [](std::uint16_t, const TLMVector&, TLMVector&,
                                      long double& residual, long double& sigma) {
        residual = 1;
        sigma = 0;
    };
    EXPECT_THAT([&] { fitter.Init(1, 3, zeroSigma, a, 0); }, Throws<DivisionByZeroError>());
}

TEST(Tlbmarfit, SigmaStartsEachPassAtOneAndCarriesBetweenPoints) {
    std::vector<long double> seen;
    const TLMModelProc model = [&](std::uint16_t point, const TLMVector& a, TLMVector& dyda,
                                   long double& residual, long double& sigma) {
        seen.push_back(sigma);
        dyda[1] = 1;
        residual = 2 - a[1];
        sigma = point + 1.0L;
    };
    Tlbmarfit fitter;
    TLMVector a{};
    fitter.Init(1, 3, model, a, 0);
    EXPECT_THAT(seen, testing::ElementsAre(1.0L, 2.0L, 3.0L));
}

}  // namespace
