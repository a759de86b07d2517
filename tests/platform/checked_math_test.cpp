/*
 * Checks that the checked arithmetic functions turn a bad result into an exception instead of
 * passing on an infinity or NaN. Failures are listed as deferred operations with the text expected
 * from each, and finite results are checked separately for coming through unaltered.
 */
#include "platform/checked_math.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Every failing operation must raise the kind that names it, with the run time's text, and be
// catchable as EMathError by callers that only care that the numbers failed.
TEST(CheckedMath, FailuresRaiseTheirKindWithTheRunTimeText) {
    struct Case {
        const char* name;
        // Held as a callable so that the exception is raised inside the matcher, not while the
        // table is being built.
        std::function<long double()> operation;
        const char* message;
    };
    // Zero over zero is an invalid operation, not a division by zero, whereas log10(0) does count
    // as one. In max/0.5 both operands are finite and the quotient alone overflows.
    const Case cases[] = {
        {"1/0", [] { return CheckedDivide(1.0L, 0.0L); }, "Floating point division by zero"},
        {"-1/-0", [] { return CheckedDivide(-1.0L, -0.0L); }, "Floating point division by zero"},
        {"0/0", [] { return CheckedDivide(0.0L, 0.0L); }, "Invalid floating point operation"},
        {"NaN/1", [] { return CheckedDivide(kNaN, 1.0L); }, "Invalid floating point operation"},
        {"1/NaN", [] { return CheckedDivide(1.0L, kNaN); }, "Invalid floating point operation"},
        {"max/0.5", [] { return CheckedDivide(LDBL_MAX, 0.5L); }, "Floating point overflow"},
        {"sqrt(-1)", [] { return CheckedSqrt(-1.0L); }, "Invalid floating point operation"},
        {"sqrt(NaN)", [] { return CheckedSqrt(kNaN); }, "Invalid floating point operation"},
        {"log10(0)", [] { return CheckedLog10(0.0L); }, "Floating point division by zero"},
        {"log10(-2)", [] { return CheckedLog10(-2.0L); }, "Invalid floating point operation"},
        {"value(inf)", [] { return CheckedValue(LDBL_MAX * 2.0L); }, "Floating point overflow"},
        {"value(-inf)", [] { return CheckedValue(-LDBL_MAX * 2.0L); }, "Floating point overflow"},
        {"value(NaN)", [] { return CheckedValue(kNaN); }, "Invalid floating point operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Matching on the base class accepts any of the derived kinds, so here the text tells them
        // apart.
        EXPECT_THAT(c.operation, testing::ThrowsMessage<EMathError>(testing::StrEq(c.message)));
    }
    // One example of each kind is caught by its own type, which the table above does not check.
    EXPECT_THROW(CheckedDivide(1.0L, 0.0L), DivisionByZeroError);
    EXPECT_THROW(CheckedDivide(0.0L, 0.0L), InvalidOperationError);
    EXPECT_THROW(CheckedValue(LDBL_MAX * 2.0L), FloatOverflowError);
}

TEST(CheckedMath, FiniteResultsPassUnchanged) {
    EXPECT_EQ(CheckedDivide(6.0L, 3.0L), 2.0L);
    // The quotient is negative zero, which compares equal to 0.0.
    EXPECT_EQ(CheckedDivide(0.0L, -4.0L), 0.0L);
    EXPECT_EQ(CheckedSqrt(2.25L), 1.5L);
    EXPECT_EQ(CheckedSqrt(0.0L), 0.0L);
    EXPECT_NEAR(CheckedLog10(1000.0L), 3.0L, 1e-18L);  // log10l is not exact
    // The largest finite magnitude must pass; overflow starts beyond it.
    EXPECT_EQ(CheckedValue(-LDBL_MAX), -LDBL_MAX);
}

}  // namespace
