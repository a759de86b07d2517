/*
 * Packs a check list into a 32-bit mask and unpacks it again; checks on, off, on give 5.
 */
#include "app/direct_panel_state.h"

namespace {

constexpr std::size_t kMaskBits = 32;

}  // namespace

std::uint32_t ChecksToMask(const std::vector<bool>& checks) {
    std::uint32_t mask = 0;
    // Shifting a 32-bit value by 32 or more is undefined, hence the second bound.
    for (std::size_t k = 0; k < checks.size() && k < kMaskBits; ++k)
        if (checks[k]) mask |= std::uint32_t{1} << k;
    return mask;
}

void MaskToChecks(std::uint32_t mask, std::vector<bool>& checks) {
    for (std::size_t k = 0; k < checks.size() && k < kMaskBits; ++k)
        checks[k] = (mask & (std::uint32_t{1} << k)) != 0;
}
