#pragma once

#include <cmath>
#include <cstdint>

// The plot windows' rule for a pixel computed in extended precision: a value at 2147483647 or
// beyond (or not a number) has no integer pixel and is drawn at 0 instead of failing.

// A pixel from a value already mapped, truncated towards zero.
inline std::int32_t GuardedPixel(long double p) {
    if (!(std::fabs(p) < 2147483647.0L)) return 0;
    // The conversion truncates towards zero itself, without a call into the maths library.
    return static_cast<std::int32_t>(p);
}

// The same rule for a mapping origin, which is rounded (ties to even).
inline std::int32_t GuardedOrigin(long double p) {
    if (!(std::fabs(p) < 2147483647.0L)) return 0;
    return static_cast<std::int32_t>(std::nearbyint(p));
}
