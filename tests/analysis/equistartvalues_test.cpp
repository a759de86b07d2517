/*
 * Checks how start values for a circuit fit are derived from impedance data, from recognising the
 * circuit code to handing the estimates to the fitter. Reference cases supply the points, the
 * values the formulas should give and the values that generated the data; a helper turns the
 * points into a table and runs the estimator on it. Each estimate goes into an array prefilled
 * with a marker, so the tests can tell a written entry from one left alone. That marker also shows
 * that a refused circuit, a table that is too short or a numeric exception leaves the caller's
 * array as it was.
 */
#include "analysis/equistartvalues.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "analysis/imp_data_definitions.h"
#include "analysis/impcpx_fit.h"
#include "graph/z_lists.h"
#include "platform/checked_math.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/impedance_test_support.h"

namespace {

using analysis_test::MakeImpedanceTable;
using fit_reference::kStarts;
using testing::Throws;

// Compared exactly, so it has to be a value that no estimate in these tests can produce.
constexpr long double kUntouched = -12345.0L;

Tfindstartvalues::Estimates Untouched() {
    Tfindstartvalues::Estimates values;
    values.fill(kUntouched);
    return values;
}

// The codes are matched literally, without the digit and case folding that Classify applies. An
// unknown code throws, so a misspelt case ends the test instead of comparing against the wrong
// data.
const fit_reference::StartCase& StartCase(const std::string& code) {
    for (const fit_reference::StartCase& c : kStarts)
        if (code == c.code) return c;
    throw std::invalid_argument(code);
}

// The estimates of a reference case's data; a code that is not estimated fails the test.
Tfindstartvalues::Estimates Estimated(const fit_reference::StartCase& start,
                                      const TZtextendedList& data) {
    Tfindstartvalues::Estimates values = Untouched();
    EXPECT_TRUE(FindStartValues().Estimate(start.code, data, values)) << start.code;
    return values;
}

// The order of the elements inside a pair, and the side on which the series R stands, do not
// change the kind, but parentheses do: "RC" is 0 and "(RC)" is 1. "R12(C3R45)6" loses its digits,
// becomes "R(CR)" and is kind 4.
TEST(Tfindstartvalues, ClassifiesEveryCodeOfTheTableAndNothingElse) {
    struct Case {
        const char* code;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"RC", 0},
        {"CR", 0},
        {"(RC)", 1},
        {"(CR)", 1},
        {"RQ", 2},
        {"QR", 2},
        {"(RQ)", 3},
        {"(QR)", 3},
        {"R(RC)", 4},
        {"R(CR)", 4},
        {"(RC)R", 4},
        {"(CR)R", 4},
        {"R(RQ)", 5},
        {"R(QR)", 5},
        {"(RQ)R", 5},
        {"(QR)R", 5},
        {"R([RW]C)", 6},
        {"R([WR]C)", 6},
        {"([RW]C)R", 6},
        {"([WR]C)R", 6},
        {"R(C[RW])", 6},
        {"(C[RW])R", 6},
        {"R([RW]Q)", 7},
        {"R([WR]Q)", 7},
        {"([RW]Q)R", 7},
        {"([WR]Q)R", 7},
        {"R(Q[RW])", 7},
        {"(Q[RW])R", 7},
        // Digits are removed and case is ignored.
        {"R1(R2C1)", 4},
        {"r(rc)", 4},
        {"R12(C3R45)6", 4},
        // Not in the table: the inductive codes the window offers, and near misses.
        {"RL", -1},
        {"(RL)", -1},
        {"", -1},
        {"R(RC", -1},
        {"R (RC)", -1},
        {"RCR", -1},
    };
    const Tfindstartvalues finder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(finder.Classify(c.code), c.kind);
    }
}

TEST(Tfindstartvalues, IdealDataOfTheSimpleCircuitsGiveTheirValues) {
    struct Case {
        const char* code;
        // Multiplied by the size of the expected value: at 0.1, an expected 200 may be off by 20.
        // An expected value of zero would leave no margin at all.
        long double tolerance;  // relative
    };
    const Case cases[] = {
        {"RC", 1e-9L},
        {"(RC)", 1e-9L},
        {"RQ", 1e-9L},
        // The series resistance is the real part at the highest frequency, as given.
        {"R(RC)", 0.1L},
        // Exact for R parallel to Q of (j w Q)^-N; with a series resistance the formulas
        // themselves, computed apart in double.
        {"(RQ)", 1e-9L},
        {"R(RQ)", 1e-9L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const fit_reference::StartCase& start = StartCase(c.code);
        const auto data = MakeImpedanceTable(start.points, start.count);
        const Tfindstartvalues::Estimates values = Estimated(start, *data);
        for (int k = 0; k < start.outputs; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(values[k], start.expected[k], c.tolerance * std::fabs(start.expected[k]));
        }
        // The entry just past the last output must still hold the marker, which catches an
        // estimator that writes too many values. The array therefore needs at least one more entry
        // than the case has outputs.
        EXPECT_EQ(values[start.outputs], kUntouched);
    }
}

TEST(Tfindstartvalues, AFitFromTheEstimatesReachesTheGeneratingValues) {
    struct Case {
        const char* code;
        const char* equation;
    };
    const Case cases[] = {{"RC", "R1+C1"},   {"(RC)", "R1*C1"},     {"RQ", "R1+Q1"},
                          {"(RQ)", "R1*Q1"}, {"R(RC)", "R1+R2*C1"}, {"R(RQ)", "R1+R2*Q1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const fit_reference::StartCase& start = StartCase(c.code);
        const auto data = MakeImpedanceTable(start.points, start.count);
        const Tfindstartvalues::Estimates values = Estimated(start, *data);
        TimpFitdata fit;
        fit.SetEquation(c.equation);
        // Stops here on a mismatch, because the loops below use the same count to index both the
        // parameters and the estimates.
        ASSERT_EQ(fit.Count(), start.outputs);
        // Parameters count from 1 and estimates from 0, so values[0] goes to parameter 1. The
        // order of the estimates must match the order of the elements in the equation.
        for (int k = 0; k < start.outputs; ++k) fit.SetValue(k + 1, static_cast<double>(values[k]));
        const ImpFitOptions options{};
        Timpfitobject fitter(options);
        TZtextendedList model(3, 0);
        // The same object supplies the start values and receives the result, so the values read
        // below are the fitted ones.
        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        for (int k = 0; k < start.outputs; ++k)
            EXPECT_NEAR(fit.GetValue(k + 1), start.generating[k], 1e-6L * start.generating[k]);
    }
}

// Being classified is not enough to be estimated: "R([RW]C)" is kind 6 and "(Q[RW])R" kind 7, yet
// both are refused just like the unknown "RL". Refusal is a false return, not an exception.
TEST(Tfindstartvalues, CircuitsWithoutARuleAndTooFewPointsWriteNothing) {
    const fit_reference::StartCase& start = StartCase("R(RC)");
    const auto data = MakeImpedanceTable(start.points, start.count);
    const auto twoPoints = MakeImpedanceTable(start.points, 2);
    struct Case {
        const char* code;
        // Borrowed from the tables above, which must outlive the cases.
        const TZtextendedList* data;
    };
    const Case cases[] = {
        {"R([RW]C)", data.get()},   {"(Q[RW])R", data.get()}, {"RL", data.get()},
        {"R(RC)", twoPoints.get()}, {"RC", twoPoints.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.data->Count());
        Tfindstartvalues::Estimates values = Untouched();
        EXPECT_FALSE(FindStartValues().Estimate(c.code, *c.data, values));
        EXPECT_EQ(values, Untouched());
    }
}

TEST(Tfindstartvalues, NumericFailuresRaiseAndWriteNothing) {
    // A zero imaginary part at an inner point (kind 0), zero frequencies (kind 1), an inductive
    // point (kinds 3 and 5 take the logarithm of -B).
    const fit_reference::Point realOnly[] = {{100, -5, 1}, {100, 0, 2}, {100, -1, 3}};
    const fit_reference::Point noFrequency[] = {{50, -5, 0}, {40, -6, 0}, {30, -7, 0}};
    const fit_reference::Point inductive[] = {{100, -5, 1}, {90, 3, 2}, {80, -1, 3}};
    const auto first = MakeImpedanceTable(realOnly, 3);
    const auto second = MakeImpedanceTable(noFrequency, 3);
    const auto third = MakeImpedanceTable(inductive, 3);
    struct Case {
        const char* code;
        const TZtextendedList* data;
        bool divisionByZero;  // else an invalid operation
    };
    const Case cases[] = {
        {"RC", first.get(), true},
        {"(RC)", second.get(), true},
        {"(RQ)", third.get(), false},
        {"R(RQ)", third.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Tfindstartvalues::Estimates values = Untouched();
        if (c.divisionByZero) {
            // The lambda captures the array by reference, so anything written before the throw
            // would show up in the comparison after this branch.
            EXPECT_THAT([&] { FindStartValues().Estimate(c.code, *c.data, values); },
                        Throws<DivisionByZeroError>());
        } else {
            EXPECT_THAT([&] { FindStartValues().Estimate(c.code, *c.data, values); },
                        Throws<InvalidOperationError>());
        }
        EXPECT_EQ(values, Untouched());
    }
}

}  // namespace
