/*
 * Zeroes a caller's 109-byte settings block, then writes the few non-zero bytes and little-endian
 * words over it.
 */
#include "instrument/qvb_direct_settings.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace {

constexpr std::size_t kFirstInputWord = 48;
constexpr std::uint16_t kFirstInputWordValue = 100;
constexpr std::size_t kAdcSource = 68;
constexpr std::size_t kByte98 = 98;
constexpr std::uint8_t kByte98Value = 8;
constexpr std::size_t kMidScaleWords[] = {101, 103, 105, 107};
constexpr std::uint16_t kMidScale = 32768;

}  // namespace

void FillSettingsDefaults(std::span<std::uint8_t, 109> block) {
    // Has to run first, since it would wipe the values set below.
    std::fill(block.begin(), block.end(), 0);
    block[47] = 1;
    platform::WriteU16Le(&block[kFirstInputWord], kFirstInputWordValue);
    block[50] = 1;
    block[kAdcSource] = 1;
    block[kByte98] = kByte98Value;
    // Low byte first, 32768 is stored as 0 then 128; the word at 107 ends on byte 108, the block's
    // last.
    for (std::size_t at : kMidScaleWords) platform::WriteU16Le(&block[at], kMidScale);
}
