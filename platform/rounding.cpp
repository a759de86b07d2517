#include "platform/rounding.h"

#include <cmath>

namespace platform {

namespace {

// 2^63 is exact in long double; every long double below it in magnitude with a zero
// fraction fits int64, and -2^63 itself fits.
constexpr long double kTwoPow63 = 9223372036854775808.0L;

std::int64_t ToInt64(long double integral) {
    if (!(integral >= -kTwoPow63 && integral < kTwoPow63))  // also rejects NaN
        throw RangeError();
    return static_cast<std::int64_t>(integral);
}

}  // namespace

std::int64_t Round(long double x) {
    if (!std::isfinite(x)) throw RangeError();
    // Works whatever the FPU rounding mode is: truncl and the subtraction are exact.
    const long double whole = std::trunc(x);
    const long double rest = x - whole;
    long double result = whole;
    if (std::fabs(rest) > 0.5L) {
        result += (x < 0) ? -1.0L : 1.0L;
    } else if (std::fabs(rest) == 0.5L) {
        if (std::fmod(whole, 2.0L) != 0.0L) result += (x < 0) ? -1.0L : 1.0L;
    }
    return ToInt64(result);
}

std::int64_t Trunc(long double x) {
    if (!std::isfinite(x)) throw RangeError();
    return ToInt64(std::trunc(x));
}

std::uint8_t RoundToU8(long double x) { return CheckedNarrow<std::uint8_t>(Round(x)); }

std::uint16_t RoundToU16(long double x) { return CheckedNarrow<std::uint16_t>(Round(x)); }

std::int16_t RoundToI16(long double x) { return CheckedNarrow<std::int16_t>(Round(x)); }

std::uint32_t RoundToU32(long double x) { return CheckedNarrow<std::uint32_t>(Round(x)); }

std::int32_t RoundToI32(long double x) { return CheckedNarrow<std::int32_t>(Round(x)); }

long double Frac(long double x) { return x - std::trunc(x); }

long double IntPart(long double x) { return std::trunc(x); }

}  // namespace platform
