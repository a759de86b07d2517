/*
 * Refuses NaN, zero divisors and negative arguments before computing, so each raises its own error
 * kind, then passes results through CheckedValue to catch overflow.
 */
#include "platform/checked_math.h"

#include <cmath>

long double CheckedDivide(long double dividend, long double divisor) {
    if (std::isnan(dividend) || std::isnan(divisor)) throw InvalidOperationError();
    if (divisor == 0.0L) {
        if (dividend == 0.0L) throw InvalidOperationError();
        throw DivisionByZeroError();
    }
    return CheckedValue(dividend / divisor);
}

long double CheckedSqrt(long double x) {
    if (std::isnan(x) || x < 0.0L) throw InvalidOperationError();
    return CheckedValue(std::sqrt(x));
}

long double CheckedLog10(long double x) {
    if (std::isnan(x) || x < 0.0L) throw InvalidOperationError();
    // log10(0) is -infinity, which CheckedValue would report as an overflow.
    if (x == 0.0L) throw DivisionByZeroError();
    return CheckedValue(std::log10(x));
}
