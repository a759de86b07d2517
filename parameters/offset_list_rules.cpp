/*
 * Spreads the offsets evenly: 32 values have 31 gaps, so 0 to 3.1 V gives steps of 0.1 V.
 */
#include "parameters/offset_list_rules.h"

std::array<long double, kOffsetCount> OffsetRamp(long double first, long double last) {
    std::array<long double, kOffsetCount> offsets{};
    const long double step = (last - first) / (kOffsetCount - 1);
    for (int i = 0; i < kOffsetCount; ++i) offsets[static_cast<std::size_t>(i)] = first + i * step;
    return offsets;
}
