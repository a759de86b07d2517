#pragma once

#include <cmath>

#include "platform/checked_math.h"

// Natural exponential and logarithm for the polarisation analyses, checked like the operations
// of checked_math.h so that an overflowing model or the logarithm of a zero current raises
// where it happens.

inline constexpr long double kLn10 = 2.302585092994045684017991454684364208L;

// e^x. Throws FloatOverflowError when the result is beyond the extended range.
inline long double CheckedExp(long double x) { return CheckedValue(std::exp(x)); }

// ln x. Throws DivisionByZeroError for 0 and InvalidOperationError for a negative or NaN x.
inline long double CheckedLn(long double x) { return CheckedLog10(x) * kLn10; }
