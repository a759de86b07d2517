#pragma once

#include <cstdint>
#include <limits>

#include "platform/errors.h"

namespace platform {

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
// Throws RangeError for NaN, infinity or a result outside int64.
std::int64_t Round(long double x);

// Integer part toward zero. Throws RangeError for NaN, infinity or a result outside int64.
std::int64_t Trunc(long double x);

// Throws RangeError when v does not fit T.
template <class T>
T CheckedNarrow(std::int64_t v) {
    static_assert(std::numeric_limits<T>::is_integer, "CheckedNarrow needs an integer type");
    if constexpr (std::numeric_limits<T>::is_signed) {
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            throw RangeError();
    } else {
        if (v < 0 || static_cast<std::uint64_t>(v) >
                         static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            throw RangeError();
    }
    return static_cast<T>(v);
}

// Round, then CheckedNarrow: RangeError instead of wrapping.
std::uint8_t RoundToU8(long double x);
std::uint16_t RoundToU16(long double x);
std::int16_t RoundToI16(long double x);
std::uint32_t RoundToU32(long double x);
std::int32_t RoundToI32(long double x);

// Fractional part with the sign of x (Frac(-1.25) = -0.25).
long double Frac(long double x);
// Integer part toward zero, as a real (IntPart(-1.75) = -1.0).
long double IntPart(long double x);

}  // namespace platform
