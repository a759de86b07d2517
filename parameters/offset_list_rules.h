#pragma once

#include <array>

// The 32 potential offsets of the 32-electrode module (in V): a method has none or exactly
// this many.
inline constexpr int kOffsetCount = 32;

// A linear ramp from first (electrode 1) to last (electrode 32) in equal steps.
std::array<long double, kOffsetCount> OffsetRamp(long double first, long double last);
