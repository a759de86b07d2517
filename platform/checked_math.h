#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

// The program's arithmetic error: numeric failure of an analysis routine or of a limit check
// on instrument values. Routines that detect a failure themselves raise it with their own
// English text ("Error in GaussJordan: matrix is singular"); the checked operations below raise
// the derived kinds with the floating-point texts of the run time.
class EMathError : public std::runtime_error {
public:
    explicit EMathError(const std::string& message) : std::runtime_error(message) {}
};

// A finite non-zero value divided by zero.
class DivisionByZeroError : public EMathError {
public:
    DivisionByZeroError() : EMathError("Floating point division by zero") {}
};

// An operation without a defined result: 0/0, the root or logarithm of a negative number, or
// an operand that is already not a number.
class InvalidOperationError : public EMathError {
public:
    InvalidOperationError() : EMathError("Invalid floating point operation") {}
};

// A result beyond the extended range.
class FloatOverflowError : public EMathError {
public:
    FloatOverflowError() : EMathError("Floating point overflow") {}
};

// Analysis routines and instrument limit checks compute with these instead of the bare
// operators wherever a zero divisor, a negative root or an overflow can occur, so that a failure
// raises where it happens and no NaN or infinity travels on into stored results.

// dividend / divisor. Throws DivisionByZeroError for x / 0 (x finite, non-zero),
// InvalidOperationError for 0 / 0 or a NaN operand, FloatOverflowError for an infinite result.
long double CheckedDivide(long double dividend, long double divisor);

// Square root. Throws InvalidOperationError for a negative or NaN argument.
long double CheckedSqrt(long double x);

// Decimal logarithm. Throws DivisionByZeroError for 0 (the result would be -infinity) and
// InvalidOperationError for a negative or NaN argument.
long double CheckedLog10(long double x);

// Returns x when it is finite. Throws InvalidOperationError for NaN and FloatOverflowError for
// an infinity: used on sums and products whose operands were finite. Inline because inner loops
// check every sum.
inline long double CheckedValue(long double x) {
    if (std::isnan(x)) throw InvalidOperationError();
    if (std::isinf(x)) throw FloatOverflowError();
    return x;
}
