#include "analysis/impcpx_fit.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/imp_data_definitions.h"
#include "graph/z_lists.h"
#include "platform/clock.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/impedance_test_support.h"

namespace {

using analysis_test::MakeImpedanceTable;
using fit_reference::kDataSets;
using fit_reference::kFits;

// Relative distance, 0 for two zeros.
long double Relative(long double actual, long double expected) {
    return std::fabs(actual - expected) / std::fabs(expected);
}

TEST(ImpFitReference, EndsOnTheOptimumWithTheFormalErrors) {
    for (const fit_reference::FitCase& c : kFits) {
        const fit_reference::DataSet& set = kDataSets[c.dataSet];
        SCOPED_TRACE(testing::Message()
                     << set.equation << (set.noisy ? " noisy" : " ideal") << " mode "
                     << c.optimizeMode << " weight " << c.weightMode);
        const ImpFitOptions options{c.optimizeMode, c.weightMode};
        Timpfitobject fitter(options);
        TimpFitdata fit;
        fit.SetEquation(set.equation);
        ASSERT_EQ(fit.Count(), set.parameters);
        for (int i = 1; i <= set.parameters; ++i) fit.SetValue(i, set.start[i - 1]);
        const auto data = MakeImpedanceTable(set.points, set.count);
        TZtextendedList model(3, 0);

        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        EXPECT_EQ(model.Count(), set.count);
        if (c.optimizeMode == 4) {
            // The phase fixes only the ratio R2/R1 and the time constant R2 C1.
            EXPECT_LT(Relative(fit.GetValue(2) / fit.GetValue(1), c.expected[0]), 1e-6L);
            EXPECT_LT(Relative(fit.GetValue(2) * fit.GetValue(3), c.expected[1]), 1e-6L);
            continue;
        }
        // R2*C1 and R3*C2 in series are interchangeable: the optimum with the two elements in
        // the other order is the same optimum.
        std::array<int, 5> order = {0, 1, 2, 3, 4};
        if (std::string(set.equation) == "R1+R2*C1+R3*C2" &&
            Relative(fit.GetValue(2), c.expected[2]) < Relative(fit.GetValue(2), c.expected[1]))
            order = {0, 2, 1, 4, 3};
        for (int i = 1; i <= set.parameters; ++i) {
            SCOPED_TRACE(fit.Model.Strings(i - 1));
            const auto k = static_cast<std::size_t>(order[static_cast<std::size_t>(i - 1)]);
            long double value = fit.GetValue(i);
            const bool isR1 = fit.Model.Strings(i - 1) == "R1";
            if (c.optimizeMode == 3 && isR1) {
                // The imaginary part does not depend on a series resistance.
                EXPECT_EQ(value, static_cast<double>(set.start[i - 1]));
                EXPECT_GE(fit.Model.Errors(i - 1), 1e15);
                continue;
            }
            // Modulus and real part do not see the sign of Q.
            if ((c.optimizeMode == 1 || c.optimizeMode == 2) && fit.Model.FirstLetter(i - 1) == 'Q')
                value = std::fabs(value);
            // Noise-free data end within rounding of the generating values; the noisy optimum
            // is known to about 1e-10 (scipy's tolerances), the fitter's forward differences
            // shift it by about 1e-8.
            EXPECT_LT(Relative(value, c.expected[k]), 1e-6L) << value;
            // The fitter's curvature comes from forward differences at its last accepted
            // point; 2 % covers both.
            EXPECT_LT(Relative(fit.Model.Errors(i - 1), c.errors[k]), 0.02L)
                << fit.Model.Errors(i - 1) << " vs " << c.errors[k];
        }
    }
}

// rows rows of (re, im) at 1, 2, 3 ... Hz.
std::unique_ptr<TZtextendedList> ConstantTable(int rows, long double re, long double im) {
    auto table = std::make_unique<TZtextendedList>(3, rows);
    for (int r = 1; r <= rows; ++r) {
        const long double row[] = {re, im, static_cast<long double>(r)};
        table->AddRow(row);
    }
    return table;
}

// A fit data set of the equation with the given values, all fixed or all free.
TimpFitdata FitOf(const std::string& equation, const std::vector<double>& values,
                  bool fixed = false) {
    TimpFitdata fit;
    fit.SetEquation(equation);
    for (std::size_t i = 0; i < values.size(); ++i) {
        fit.Model.Values(static_cast<std::int32_t>(i)) = values[i];
        fit.Model.Fixed(static_cast<std::int32_t>(i)) = fixed;
    }
    return fit;
}

std::vector<double> StartValues(const fit_reference::DataSet& set) {
    return {set.start.begin(), set.start.begin() + set.parameters};
}

// The second arc of this spectrum lies under the first, so the data hardly determine R3 and
// C2. From 30 % off the optimum in every direction pattern, a fit runs to its end: at a
// residual sum no worse than the optimum's, or unsuccessful, naming what the data do not
// determine. From 0.7, 1.3, 0.7, 1.3, 0.7 times the optimum, its retry through the logarithms
// drives C2 below the range of double precision, where a capacitor cannot be evaluated.
TEST(ImpFit, AHiddenSecondArcEndsAtTheOptimumOrNamesWhatIsNotDetermined) {
    const int signs[][5] = {{1, 1, 1, 1, 1},    {-1, -1, -1, -1, -1}, {1, -1, 1, -1, 1},
                            {-1, 1, -1, 1, -1}, {1, 1, -1, -1, 1},    {-1, -1, 1, 1, -1},
                            {1, -1, -1, 1, -1}, {-1, 1, 1, -1, 1}};
    const auto data =
        MakeImpedanceTable(fit_reference::kPointsTwoRc, std::size(fit_reference::kPointsTwoRc));
    const ImpFitOptions options{};
    for (const auto& pattern : signs) {
        SCOPED_TRACE(testing::PrintToString(pattern));
        std::vector<double> start;
        for (std::size_t i = 0; i < 5; ++i)
            start.push_back(
                static_cast<double>(fit_reference::kTwoRcOptimum[i] * (1 + 0.3L * pattern[i])));
        TimpFitdata fit = FitOf("R1+R2*C1+R3*C2", start);
        Timpfitobject fitter(options);
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        if (fit.Success) {
            // Chisquare is the root of the residual sum over the points in weight mode 0.
            const long double points = std::size(fit_reference::kPointsTwoRc);
            const long double sum = fit.Chisquare * points * fit.Chisquare * points;
            EXPECT_LE(sum, fit_reference::kTwoRcResidualSum * (1 + 1e-6L)) << fit.StatusText;
        } else {
            EXPECT_THAT(
                fit.StatusText,
                testing::StartsWith("unsuccessful_fit_not_determined: the data do not determine "));
        }
    }
}

TEST(ImpFit, ChisquareIsTheRootSumOfWeightedResidualsOverTheRangePoints) {
    // R1 = 1 fixed against 50 rows of 3 + 4j: residuals 2 (real), 4 (imaginary), 4 (modulus
    // 5 - 1), 53.13 degrees (phase); model modulus 1; measured values 3, 4, 5 and 53.13.
    const long double phase = std::atan2(4.0L, 3.0L) * 180 / std::numbers::pi_v<long double>;
    const long double root50 = std::sqrt(50.0L);
    struct Case {
        std::int32_t mode;
        std::int32_t weight;
        long double chisquare;
    };
    const Case cases[] = {
        {0, 0, std::sqrt(50.0L * (4 + 16)) / 50},  // 100 points, divided by 50
        {0, 1, std::sqrt(50.0L * (4 + 16)) / 50},
        {0, 2, std::sqrt(50.0L * (4.0L / 9 + 1)) / 50},
        {1, 0, 4 * root50 / 50},
        {1, 2, 4.0L / 5 * root50 / 50},
        {2, 0, 2 * root50 / 50},
        {2, 2, 2.0L / 3 * root50 / 50},
        {3, 0, 4 * root50 / 50},
        {4, 0, phase * root50 / 50},
        {4, 2, root50 / 50},
    };
    const auto data = ConstantTable(50, 3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " weight " << c.weight);
        const ImpFitOptions options{c.mode, c.weight};
        Timpfitobject fitter(options);
        TimpFitdata fit = FitOf("R1", {1}, true);
        fit.Maxchisquare = 10;
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data));
        EXPECT_NEAR(fit.Chisquare, c.chisquare, 1e-15L);
        EXPECT_EQ(fit.Iterations, 10);  // nine rejected steps after the first iteration
        EXPECT_EQ(fit.GetValue(1), 1.0);
        EXPECT_EQ(fit.Model.Errors(0), 0.0);
        EXPECT_EQ(fit.StatusText, "succesful_fit");
        EXPECT_TRUE(fit.Success);
        EXPECT_EQ(fitter.PointCount(), 50);
        EXPECT_EQ(model.Count(), 50);
        // Modes 2 and 3 write only their own column.
        if (c.mode != 3) {
            EXPECT_EQ(model.Get(1, 50), 1.0L);
        }
        if (c.mode != 2) {
            EXPECT_EQ(model.Get(2, 50), 0.0L);
        }
    }
}

TEST(ImpFit, SuccessComparesTheLimitWithChiRelativeToTheData) {
    // R1 = 1 fixed against 4 rows of 3 + 4j (modulus 5): residuals 2 (real part) and 53.13
    // degrees (phase); Chisquare = sqrt(4 r^2) / 4 = r / 2 of the weighted residual r. In
    // weight mode 0 the real part is compared over the mean modulus 5; the phase is not in ohm
    // and is compared as it is.
    const long double phase = std::atan2(4.0L, 3.0L) * 180 / std::numbers::pi_v<long double>;
    struct Case {
        std::int32_t mode;
        std::int32_t weight;
        long double chisquare;
        long double verdictChi;
    };
    const Case cases[] = {
        {2, 0, 1, 0.2L},
        {2, 2, 1.0L / 3, 1.0L / 3},
        {4, 0, phase / 2, phase / 2},
    };
    const auto data = ConstantTable(4, 3, 4);
    for (const Case& c : cases) {
        for (const long double limit : {c.verdictChi * 0.99L, c.verdictChi * 1.01L}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << " weight " << c.weight << " limit " << limit);
            const ImpFitOptions options{c.mode, c.weight};
            Timpfitobject fitter(options);
            TZtextendedList model(3, 0);
            TimpFitdata fit = FitOf("R1", {1}, true);
            fit.Maxchisquare = limit;
            fitter.Fit(fit, fit, model, *data);
            EXPECT_NEAR(fit.Chisquare, c.chisquare, 1e-15L * c.chisquare);
            const bool success = limit > c.verdictChi;
            EXPECT_EQ(fit.Success, success);
            EXPECT_EQ(fit.StatusText,
                      success ? "succesful_fit" : "unsuccessful_fit_chisqr_too_large");
        }
    }
}

TEST(ImpFit, AScaledSpectrumGivesTheSameVerdictAndScaledValues) {
    // R1+R2*C1 with 1 % noise in ohm, milliohm and kiloohm: resistances scale with the data,
    // the capacitance inversely; Chisquare scales in weight mode 0 only, the verdict nowhere.
    const fit_reference::DataSet& set = kDataSets[1];
    ASSERT_TRUE(set.noisy);
    ASSERT_EQ(std::string(set.equation), "R1+R2*C1");
    for (const std::int32_t weight : {0, 1, 2}) {
        const fit_reference::FitCase* reference = nullptr;
        for (const fit_reference::FitCase& c : kFits)
            if (c.dataSet == 1 && c.optimizeMode == 0 && c.weightMode == weight) reference = &c;
        ASSERT_NE(reference, nullptr);
        long double unscaledChisquare = 0;
        for (const long double factor : {1.0L, 1e-3L, 1e3L}) {
            SCOPED_TRACE(testing::Message() << "weight " << weight << " factor " << factor);
            const auto data = MakeImpedanceTable(set.points, set.count);
            for (std::int32_t r = 1; r <= data->Count(); ++r) {
                data->Put(1, r, data->Get(1, r) * factor);
                data->Put(2, r, data->Get(2, r) * factor);
            }
            const long double scales[] = {factor, factor, 1 / factor};
            TimpFitdata fit;
            fit.SetEquation(set.equation);
            for (int i = 1; i <= 3; ++i)
                fit.SetValue(i, static_cast<double>(set.start[i - 1] * scales[i - 1]));
            fit.Maxchisquare = 0.01;
            const ImpFitOptions options{0, weight};
            Timpfitobject fitter(options);
            TZtextendedList model(3, 0);
            EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
            EXPECT_TRUE(fit.Success);
            // The optimum to the tolerance of the reference table.
            for (int i = 1; i <= 3; ++i)
                EXPECT_LT(Relative(fit.GetValue(i), reference->expected[i - 1] * scales[i - 1]),
                          1e-6L);
            if (factor == 1) unscaledChisquare = fit.Chisquare;
            const long double expectedChisquare =
                weight == 0 ? unscaledChisquare * factor : unscaledChisquare;
            EXPECT_LT(Relative(fit.Chisquare, expectedChisquare), 1e-6L);
        }
    }
}

TEST(ImpFit, TheFitRangeSelectsRowsAndFillsTheModelTableFromRowOne) {
    // Rows 5 to 20 hold 3 + 0j, the others 100 + 0j.
    auto data = ConstantTable(30, 100, 0);
    for (int r = 5; r <= 20; ++r) data->Put(1, r, 3);
    struct Case {
        std::int32_t start;
        std::int32_t end;
        std::int32_t points;
        long double r1;
    };
    const Case cases[] = {
        {5, 20, 16, 3},
        {0, 0, 30, (16 * 3 + 14 * 100) / 30.0L},
        {-3, -1, 30, (16 * 3 + 14 * 100) / 30.0L},  // below 1 means the first and last row
        {5, 0, 26, (16 * 3 + 10 * 100) / 26.0L},
        {0, 20, 20, (16 * 3 + 4 * 100) / 20.0L},
    };
    const ImpFitOptions options{2, 0};
    Timpfitobject fitter(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        TimpFitdata fit = FitOf("R1", {50});
        fit.FitStart = c.start;
        fit.FitEnd = c.end;
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data));
        EXPECT_EQ(fitter.PointCount(), c.points);
        EXPECT_EQ(model.Count(), c.points);
        EXPECT_NEAR(fit.GetValue(1), c.r1, 1e-9L * c.r1);
        EXPECT_NEAR(model.Get(1, c.points), c.r1, 1e-9L * c.r1);
        EXPECT_EQ(fit.FitStart, c.start);  // the stored range is not rewritten
    }
}

TEST(ImpFit, FromTheDefaultValuesNoiseFreeDataEndAtTheirGeneratingValues) {
    // R 100, C and Q 1e-6, N 1: several decades from the data's values. A fit that counted
    // every small step since its start stopped on the way.
    struct Case {
        const char* code;
        const char* equation;
    };
    const Case cases[] = {
        {"(RC)", "R1*C1"}, {"(RQ)", "R1*Q1"}, {"R(RC)", "R1+R2*C1"}, {"R(RQ)", "R1+R2*Q1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const fit_reference::StartCase* start = nullptr;
        for (const fit_reference::StartCase& s : fit_reference::kStarts)
            if (std::string(s.code) == c.code) start = &s;
        ASSERT_NE(start, nullptr);
        const auto data = MakeImpedanceTable(start->points, start->count);
        TimpFitdata fit;
        fit.SetEquation(c.equation);
        ASSERT_EQ(fit.Count(), start->outputs);
        const ImpFitOptions options{};
        Timpfitobject fitter(options);
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        EXPECT_TRUE(fit.Success);
        for (int i = 1; i <= fit.Count(); ++i)
            EXPECT_LT(Relative(fit.GetValue(i), start->generating[i - 1]), 1e-6L)
                << fit.Model.Strings(i - 1) << " " << fit.GetValue(i);
    }
}

TEST(ImpFit, AnExactFitEndsOnTheStepThatReachesTheRoundingOfTheData) {
    // Noise-free R(RC) in ohm, milliohm and kiloohm, in every weight mode: chi-square falls to
    // the rounding of the data, where steps no longer make steady progress. The fit ends on
    // the step that got there instead of after a run of steps without progress, in the same
    // number of steps whatever the units.
    const fit_reference::StartCase* start = nullptr;
    for (const fit_reference::StartCase& s : fit_reference::kStarts)
        if (std::string(s.code) == "R(RC)") start = &s;
    ASSERT_NE(start, nullptr);
    for (const std::int32_t weight : {0, 1, 2}) {
        std::int32_t unscaledSteps = 0;
        for (const long double factor : {1.0L, 1e-3L, 1e3L}) {
            SCOPED_TRACE(testing::Message() << "weight " << weight << " factor " << factor);
            const auto data = MakeImpedanceTable(start->points, start->count);
            for (std::int32_t r = 1; r <= data->Count(); ++r) {
                data->Put(1, r, data->Get(1, r) * factor);
                data->Put(2, r, data->Get(2, r) * factor);
            }
            const long double scales[] = {factor, factor, 1 / factor};
            TimpFitdata fit;
            fit.SetEquation("R1+R2*C1");
            for (int i = 1; i <= 3; ++i)
                fit.SetValue(i, static_cast<double>(start->generating[i - 1] * scales[i - 1] *
                                                    (i == 2 ? 1.3L : 0.7L)));
            const ImpFitOptions options{0, weight};
            Timpfitobject fitter(options);
            std::vector<long double> chisquares;
            fitter.OnProgress = [&](Timpfitobject&) { chisquares.push_back(fit.Chisquare); };
            TZtextendedList model(3, 0);
            EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
            for (int i = 1; i <= 3; ++i)
                EXPECT_LT(Relative(fit.GetValue(i), start->generating[i - 1] * scales[i - 1]),
                          1e-9L);
            ASSERT_GE(chisquares.size(), 2u);
            EXPECT_LT(chisquares.back(), chisquares[chisquares.size() - 2]);
            if (factor == 1) unscaledSteps = fit.Iterations;
            EXPECT_EQ(fit.Iterations, unscaledSteps);
        }
    }
}

TEST(ImpFit, WithoutNegativeValuesAParameterStopsAtTheBoundZero) {
    // R1 = 150 fixed against 100 ohm: the least-squares R2 is -50.
    struct Case {
        bool allowNegative;
        double r2;
        double error;  // of R2
        const char* status;
    };
    const Case cases[] = {
        {false, 0, 0, "succesful_fit; held at the bound 0 (negative values not allowed): R2"},
        {true, -50, 1.0 / std::sqrt(10.0) * 0.1, "succesful_fit"},
    };
    const auto data = ConstantTable(10, 100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowNegative);
        ImpFitOptions options{2, 0};
        options.AllowNegative = c.allowNegative;
        Timpfitobject fitter(options);
        TimpFitdata fit = FitOf("R1+R2", {150, 20});
        fit.Model.Fixed(0) = true;
        fit.Maxchisquare = 1;
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        EXPECT_EQ(fit.StatusText, c.status);
        // At the bound the fit ends within a millionth of the start (20) from 0, never below.
        EXPECT_NEAR(fit.GetValue(2), c.r2, 20e-6);
        EXPECT_GE(fit.GetValue(2), c.r2);
        // sigma is 0.001 times the mean modulus 100: the error of a mean of ten is 0.1/sqrt(10).
        EXPECT_NEAR(fit.Model.Errors(1), c.error, 1e-9);
    }
}

TEST(ImpFit, AFixedParameterKeepsItsValueWhileTheOthersFit) {
    const fit_reference::DataSet& set = kDataSets[0];  // R1+R2*C1, noise-free
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata fit = FitOf(
        set.equation, {static_cast<double>(set.start[0]), static_cast<double>(set.generating[1]),
                       static_cast<double>(set.start[2])});
    fit.Model.Fixed(1) = true;
    const auto data = MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, 0);
    EXPECT_TRUE(fitter.Fit(fit, fit, model, *data));
    EXPECT_EQ(fit.GetValue(2), static_cast<double>(set.generating[1]));
    EXPECT_EQ(fit.Model.Errors(1), 0.0);
    EXPECT_LT(Relative(fit.GetValue(1), set.generating[0]), 1e-9L);
    EXPECT_LT(Relative(fit.GetValue(3), set.generating[2]), 1e-9L);
    EXPECT_GT(fit.Model.Errors(0), 0.0);
}

// A fixed negative value (a lead compensation) stays negative without "allow negative", and
// the other parameters fit against it.
TEST(ImpFit, AFixedNegativeParameterKeepsItsSign) {
    const auto data = ConstantTable(10, 100, 0);
    const ImpFitOptions options{2, 0};
    Timpfitobject fitter(options);
    TimpFitdata fit = FitOf("R1+R2", {-50, 20});
    fit.Model.Fixed(0) = true;
    fit.Maxchisquare = 1;
    TZtextendedList model(3, 0);
    EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
    EXPECT_EQ(fit.GetValue(1), -50);
    EXPECT_EQ(fit.Model.Errors(0), 0.0);
    EXPECT_NEAR(fit.GetValue(2), 150, 1e-6);
}

TEST(ImpFit, AnExponentEntersAsItsReciprocalMinusOne) {
    // The exponent is held at 0.8, which the fitter carries as 0.25 and reports back.
    const fit_reference::DataSet& set = kDataSets[2];  // R1+R2*Q1, noise-free, N1 = 0.85
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata fit = FitOf(set.equation, {20, 500, 4e-7, 0.8});
    fit.Model.Fixed(3) = true;
    const auto data = MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, 0);
    fitter.Fit(fit, fit, model, *data);
    EXPECT_EQ(fit.GetValue(4), 0.8);
    EXPECT_EQ(fit.Model.Errors(3), 0.0);
}

TEST(ImpFit, AnExponentStartingAtOneIsFitted) {
    // N = 1 enters the fitter as 0; its derivative needs a step away from 0.
    const fit_reference::DataSet& set = kDataSets[2];  // R1+R2*Q1, noise-free, N1 = 0.85
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata fit;
    fit.SetEquation(set.equation);
    ASSERT_EQ(fit.GetValue(4), 1.0);
    const auto data = MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, 0);
    EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
    EXPECT_GT(std::fabs(fit.GetValue(4) - 1.0), 1e-3);
    EXPECT_GT(fit.Model.Errors(3), 0.0);
}

TEST(ImpFit, StopEndsTheFitAfterTheCurrentStepWithItsVerdict) {
    const fit_reference::DataSet& set = kDataSets[4];  // five parameters, noise-free
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    platform::VirtualClock clock;
    fitter.SetClock(&clock);
    TimpFitdata fit = FitOf(set.equation, StartValues(set));
    std::vector<std::int32_t> iterations;
    fitter.OnProgress = [&](Timpfitobject& sender) {
        iterations.push_back(sender.RunningResult()->Iterations);
        if (iterations.size() == 3) sender.Stop();
    };
    const auto data = MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, 0);
    EXPECT_FALSE(fitter.Fit(fit, fit, model, *data));
    EXPECT_TRUE(fitter.Stopped());
    EXPECT_THAT(iterations, testing::ElementsAre(2, 3, 4));
    EXPECT_EQ(fit.Iterations, 4);
    EXPECT_EQ(clock.TickCount(), 3u);  // events were processed once after every step
    EXPECT_GT(fit.Model.Errors(0), 0.0);
    EXPECT_GT(fit.Chisquare, 0.0L);
    // Whatever its chi-square, a fit stopped short is no success.
    EXPECT_EQ(fit.StatusText,
              "unsuccessful_fit_not_converged: the fit was stopped before it converged (Execute "
              "again to go on from these values)");
    EXPECT_FALSE(fit.Success);

    // The next fit clears the request and runs to its end.
    fitter.OnProgress = {};
    EXPECT_TRUE(fitter.Fit(fit, fit, model, *data));
    EXPECT_FALSE(fitter.Stopped());
    EXPECT_EQ(fit.StatusText, "succesful_fit");
}

TEST(ImpFit, AFitCalledWhileOneRunsReturnsAtOnceAndChangesNothing) {
    const fit_reference::DataSet& set = kDataSets[0];
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata fit = FitOf(set.equation, StartValues(set));
    TimpFitdata other = FitOf("R1+Q1", {5, 6, 0.5});
    TZtextendedList otherModel(3, 0);
    const auto data = MakeImpedanceTable(set.points, set.count);
    int calls = 0;
    fitter.OnProgress = [&](Timpfitobject& sender) {
        if (++calls == 1) {
            EXPECT_TRUE(sender.Running());
            EXPECT_FALSE(sender.Fit(other, other, otherModel, *data));
            sender.Stop();
        }
    };
    TZtextendedList model(3, 0);
    EXPECT_FALSE(fitter.Fit(fit, fit, model, *data));
    EXPECT_TRUE(fitter.Stopped());  // the refused call did not clear the stop request
    EXPECT_EQ(other.StatusText, "not_fitted");
    EXPECT_EQ(other.GetValue(1), 5.0);
    EXPECT_EQ(otherModel.Count(), 0);
    EXPECT_FALSE(fitter.Running());
}

TEST(ImpFit, ErrorsEndTheFitWithTheirMessageAndTheInputValues) {
    struct Case {
        const char* name;
        std::string equation;
        std::vector<double> values;
        std::int32_t weight;
        std::int32_t fitEnd;
        long double im;  // of every data row
        const char* status;
        std::int32_t rows = 10;
        bool oneFrequency = false;  // every row at 5 Hz, else at 1, 2, 3 ... Hz
    };
    const std::string thirteen = "R1+R1+R1+R1+R1+R1+R1+R1+R1+R1+R1+R1+R1";
    const Case cases[] = {
        {"parser error", "R1+X1", {3}, 0, 0, -1, "improper parameter"},
        {"more than 12 parameters",
         thirteen,
         {},
         0,
         0,
         -1,
         "the circuit has 13 parameters, more than the 12 a fit can adjust (use a circuit with "
         "fewer elements)"},
        {"more than 65535 values",
         "R1",
         {3},
         0,
         0,
         -1,
         "the fit range gives 65536 values to fit, more than the 65535 a fit can take (choose a "
         "narrower fit range)",
         32768},
        {"one point for three parameters",
         "R1+R2*C1",
         {50, 200, 2e-6},
         0,
         1,
         -1,
         "the fit range gives 2 values to fit (1 distinct frequency) for 3 free parameters "
         "(choose a wider fit range or fix parameters)"},
        {"two points for five parameters",
         "R1+R2*C1+R3*C2",
         {10, 100, 1000, 1e-6, 1e-4},
         0,
         2,
         -1,
         "the fit range gives 4 values to fit (2 distinct frequencies) for 5 free parameters "
         "(choose a wider fit range or fix parameters)"},
        {"21 identical rows",
         "R1+R2*C1",
         {50, 200, 2e-6},
         0,
         0,
         -1,
         "the fit range gives 2 values to fit (1 distinct frequency) for 3 free parameters "
         "(choose a wider fit range or fix parameters)",
         21,
         true},
        {"fit end beyond the data", "R1", {3}, 0, 11, -1, " varlist : reading beyond max element"},
        {"exponent stored as 0",
         "R1+Q1",
         {3, 1e-6, 0},
         0,
         0,
         -1,
         "Floating point division by zero"},
        {"measured value 0 with weight 2",
         "R1+C1",
         {3, 1e-6},
         2,
         0,
         0,
         "Floating point division by zero"},
        {"zero scale", "R1", {3}, 0, 0, 0, "Floating point division by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpFitOptions caseOptions{0, c.weight};
        Timpfitobject fitter(caseOptions);
        TimpFitdata fit = FitOf(c.equation, c.values);
        fit.FitEnd = c.fitEnd;
        auto data = ConstantTable(c.rows, std::string(c.name) == "zero scale" ? 0 : 2, c.im);
        for (std::int32_t r = 1; c.oneFrequency && r <= c.rows; ++r) data->Put(3, r, 5);
        TZtextendedList model(3, 0);
        EXPECT_FALSE(fitter.Fit(fit, fit, model, *data));
        EXPECT_EQ(fit.StatusText, c.status);
        EXPECT_FALSE(fit.Success);
        EXPECT_EQ(fit.Chisquare, -1.0L);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(fit.Model.Values(static_cast<std::int32_t>(i)), c.values[i]);
    }
    const ImpFitOptions badMode{7, 0};
    Timpfitobject fitter(badMode);
    TimpFitdata fit = FitOf("R1", {3});
    const auto data = ConstantTable(10, 2, 1);
    TZtextendedList model(3, 0);
    fitter.Fit(fit, fit, model, *data);
    EXPECT_EQ(fit.StatusText,
              "optimize mode 7 is not one of 0..4 (choose it in the fitting options)");
}

TEST(ImpFit, AFailureLateInTheFitReportsTheValuesFromBeforeIt) {
    const fit_reference::DataSet& set = kDataSets[4];
    const std::vector<double> start = StartValues(set);
    TimpFitdata fit = FitOf(set.equation, start);
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    fitter.OnProgress = [](Timpfitobject& sender) {
        if (sender.RunningResult()->Iterations == 4) throw std::runtime_error("window closed");
    };
    TZtextendedList model(3, 0);
    const auto data = MakeImpedanceTable(set.points, set.count);
    EXPECT_FALSE(fitter.Fit(fit, fit, model, *data));
    EXPECT_EQ(fit.StatusText, "window closed");
    EXPECT_EQ(fit.Iterations, 4);
    for (int i = 0; i < set.parameters; ++i)
        EXPECT_EQ(fit.Model.Values(i), start[static_cast<std::size_t>(i)]);
}

TEST(ImpFit, ASeparateInputIsLeftAsItWas) {
    const fit_reference::DataSet& set = kDataSets[0];
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    const std::vector<double> start = StartValues(set);
    TimpFitdata input = FitOf(set.equation, start);
    TimpFitdata result;
    const auto data = MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, 0);
    EXPECT_TRUE(fitter.Fit(input, result, model, *data));
    for (int i = 0; i < set.parameters; ++i) {
        EXPECT_EQ(input.Model.Values(i), start[static_cast<std::size_t>(i)]);
        EXPECT_LT(Relative(result.Model.Values(i), set.generating[i]), 1e-9L);
    }
    EXPECT_EQ(input.StatusText, "not_fitted");
}

TEST(ImpFit, AnEmptyDataTableChangesNothing) {
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata fit = FitOf("R1", {3});
    TZtextendedList model(3, 0);
    const long double row[] = {1, 2, 3};
    model.AddRow(row);
    TZtextendedList data(3, 0);
    EXPECT_FALSE(fitter.Fit(fit, fit, model, data));
    EXPECT_EQ(fit.StatusText, "not_fitted");
    EXPECT_EQ(model.Count(), 1);
}

TEST(ImpFit, ValuesAboveTenToTheNineteenMultiplyEveryResidualByFive) {
    // Real part of R1 + C1 + C2 is R1 = 1 against 3: residual 2 on each of 4 points.
    struct Case {
        double c1;
        double c2;
        long double chisquare;
    };
    const Case cases[] = {
        {1e-6, 1e-6, 1}, {2e19, 1e-6, 5}, {-2e19, 1e-6, 5}, {2e19, 3e19, 25}, {1e19, 1e-6, 1},
    };
    const ImpFitOptions options{2, 0};
    Timpfitobject fitter(options);
    const auto data = ConstantTable(4, 3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << " " << c.c2);
        TimpFitdata fit = FitOf("R1+C1+C2", {1, c.c1, c.c2}, true);
        TZtextendedList model(3, 0);
        fitter.Fit(fit, fit, model, *data);
        EXPECT_NEAR(fit.Chisquare, c.chisquare, 1e-15L * c.chisquare);
    }
}

TEST(ImpFit, AFitTheDataDoNotDetermineSaysSo) {
    // R(RC) on two points. Where the data hold no capacitance, only R1 + R2 is fixed once C1
    // opens, or the element shorts as R2 and C1 grow without end.
    struct Case {
        const char* name;
        long double im1;  // at 10 Hz; the real part is 5 ohm at both frequencies
        long double im2;  // at 1 kHz
        std::int32_t weight;
        std::vector<double> start;
        const char* status;
        bool startValues;  // the values go back to the start
    };
    const Case cases[] = {
        {"resistive points, C1 opens",
         0,
         0,
         0,
         {50, 200, 2e-6},
         "unsuccessful_fit_not_determined: the data do not determine R1, R2 (fix them or use a "
         "circuit with fewer elements); held at the bound 0 (negative values not allowed): C1",
         false},
        {"resistive points, C1 shorts R2",
         0,
         0,
         0,
         {50, 200, 1},
         "unsuccessful_fit_not_determined: the data do not determine R2, which ran off beyond "
         "twelve decades of the start values (fix them, start nearer or use a circuit with fewer "
         "elements)",
         true},
        {"inductive points",
         1,
         2,
         1,
         {50, 200, 2e-6},
         "unsuccessful_fit_not_determined: the data do not determine C1, which ran off beyond "
         "twelve decades of the start values (fix them, start nearer or use a circuit with fewer "
         "elements)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtextendedList data(3, 2);
        const long double low[] = {5, c.im1, 10};
        const long double high[] = {5, c.im2, 1000};
        data.AddRow(low);
        data.AddRow(high);
        const ImpFitOptions options{0, c.weight};
        Timpfitobject fitter(options);
        TimpFitdata fit = FitOf("R1+R2*C1", c.start);
        fit.Maxchisquare = 1;
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, data));
        EXPECT_FALSE(fit.Success);
        EXPECT_EQ(fit.StatusText, c.status);
        for (int i = 1; i <= 3; ++i) {
            if (c.startValues) {
                EXPECT_EQ(fit.GetValue(i), c.start[static_cast<std::size_t>(i - 1)]);
            } else {
                EXPECT_LT(fit.GetValue(i), 1e6 * c.start[static_cast<std::size_t>(i - 1)]);
            }
        }
        EXPECT_EQ(fit.Chisquare == -1.0L, c.startValues);
    }
}

class ProgramFit : public testing::Test {
protected:
    void TearDown() override { ResetImpFit(); }
};

TEST_F(ProgramFit, TheProgramDriverReadsTheProgramOptionsAndResets) {
    const auto data = ConstantTable(4, 3, 4);
    TimpFitdata fit = FitOf("R1", {1}, true);
    TZtextendedList model(3, 0);
    int calls = 0;
    ImpFitObject().OnProgress = [&](Timpfitobject&) { ++calls; };
    FitOptions().OptimizeMode = 2;
    EXPECT_TRUE(ImpFitObject().Fit(fit, fit, model, *data));
    EXPECT_EQ(fit.Chisquare, 1.0L);  // sqrt(4 * 2^2) / 4: the real part alone
    EXPECT_EQ(calls, 9);
    ResetImpFit();
    EXPECT_EQ(FitOptions().OptimizeMode, 0);
    EXPECT_FALSE(ImpFitObject().OnProgress);
}

}  // namespace

// The second arc of these spectra hides in the first, and chi-square falls so slowly along the
// valley between the arcs that a fit can use up the fitter's steps far short of the optimum
// (R2 290 ohm and R3 213 ohm for 2.46 and 500.6 on the first spectrum), its chi-square already
// under the limit. Such a fit is no success and says why; the next fit goes on from its values
// and ends at scipy's optimum.
TEST(ImpFit, AFitThatRunsOutOfStepsIsNoSuccessAndTheNextGoesOn) {
    const ImpFitOptions options{};
    int limitedRuns = 0;
    for (const fit_reference::HiddenArcSet& set : fit_reference::kHiddenArcs) {
        const auto data = MakeImpedanceTable(set.points, set.count);
        for (const long double factor : {1.0L, 1.3L}) {
            SCOPED_TRACE(testing::Message() << set.optimum[1] << " ohm, start x" << factor);
            std::vector<double> start;
            for (const long double value : fit_reference::kHiddenArcGenerating)
                start.push_back(static_cast<double>(value * factor));
            TimpFitdata fit = FitOf("R1+R2*C1+R3*C2", start);
            Timpfitobject fitter(options);
            TZtextendedList model(3, 0);
            bool ended = false;
            for (int run = 1; run <= 3 && !ended; ++run) {
                ended = fitter.Fit(fit, fit, model, *data);
                if (ended) break;
                ++limitedRuns;
                EXPECT_EQ(fit.StatusText,
                          "unsuccessful_fit_not_converged: the fit stopped at its limit of 1000 "
                          "steps before it converged (Execute again to go on from these values)");
                EXPECT_FALSE(fit.Success);
                EXPECT_EQ(fit.Iterations, 1001);
                EXPECT_FALSE(fitter.Stopped());
            }
            ASSERT_TRUE(ended);
            EXPECT_EQ(fit.StatusText, "succesful_fit");
            EXPECT_TRUE(fit.Success);
            // Chisquare is the root of the residual sum over the points in weight mode 0.
            const long double sum = fit.Chisquare * set.count * fit.Chisquare * set.count;
            // scipy's optimum is known to about 1e-6 along the valley, which changes the sum by
            // far less than 1e-9.
            EXPECT_LT(Relative(sum, set.residualSum), 1e-9L) << sum;
            // The arcs are interchangeable.
            std::array<int, 5> order = {0, 1, 2, 3, 4};
            if ((fit.GetValue(2) < fit.GetValue(3)) != (set.optimum[1] < set.optimum[2]))
                order = {0, 2, 1, 4, 3};
            for (int i = 1; i <= 5; ++i) {
                const long double expected = set.optimum[static_cast<std::size_t>(order[i - 1])];
                EXPECT_LT(Relative(fit.GetValue(i), expected), 1e-4L)
                    << fit.Model.Strings(i - 1) << " " << fit.GetValue(i);
            }
        }
    }
    // From the generating values on the first and third spectrum, from 30 % above them on the
    // second.
    EXPECT_EQ(limitedRuns, 3);
}

// The imaginary part does not depend on a series resistance: its pivot is zero and its error a
// placeholder of about 1e16 ohm, which a value of 1e11 ohm made look small beside the value.
TEST(ImpFit, AParameterWithAZeroPivotIsNotDeterminedWhateverItsValue) {
    const fit_reference::DataSet& set = kDataSets[1];
    ASSERT_EQ(std::string(set.equation), "R1+R2*C1");
    const auto data = MakeImpedanceTable(set.points, set.count);
    const ImpFitOptions options{3, 0};
    for (const double r1 : {50.0, 1e11}) {
        SCOPED_TRACE(r1);
        TimpFitdata fit = FitOf(set.equation, {r1, static_cast<double>(set.start[1]),
                                               static_cast<double>(set.start[2])});
        Timpfitobject fitter(options);
        TZtextendedList model(3, 0);
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data));
        EXPECT_EQ(fit.StatusText,
                  "unsuccessful_fit_not_determined: the data do not determine R1 (fix them or use "
                  "a circuit with fewer elements)");
        EXPECT_FALSE(fit.Success);
        EXPECT_EQ(fit.GetValue(1), r1);
        EXPECT_GE(fit.Model.Errors(0), 1e15);
    }
}
