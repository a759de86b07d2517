/*
 * Tests, sets and clears single bits in 8-, 16- and 32-bit values held by the caller, and computes
 * 16-bit powers of two. The 8- and 16-bit routines refuse a bit number beyond their width, while
 * the 32-bit ones wrap it.
 */
#include "instrument/i_config_bits.h"

#include "platform/errors.h"

namespace I_config {

bool WordBitIsSet(std::uint16_t w, unsigned k) {
    if (k >= 16) throw platform::RangeError();
    return (w & (1u << k)) != 0;
}

bool DWordBitIsSet(std::uint32_t d, unsigned k) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so k wraps first: 35 tests bit 3.
    return (d & (std::uint32_t{1} << (k % 32))) != 0;
}

void SetWordBit(std::uint16_t& w, unsigned k, bool on) {
    if (k >= 16) throw platform::RangeError();
    const auto mask = static_cast<std::uint16_t>(1u << k);
    w = on ? static_cast<std::uint16_t>(w | mask) : static_cast<std::uint16_t>(w & ~mask);
}

void SetDWordBit(std::uint32_t& d, unsigned k, bool on) {
    const std::uint32_t mask = std::uint32_t{1} << (k % 32);
    d = on ? (d | mask) : (d & ~mask);
}

void SetByteBit(std::uint8_t& b, unsigned k, bool on) {
    if (k >= 8) throw platform::RangeError();
    const auto mask = static_cast<std::uint8_t>(1u << k);
    b = on ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
}

std::uint16_t PowerOfTwo(std::uint8_t n) {
    // 15 gives 32768, the largest power that fits; one more doubling would wrap to 0.
    if (n >= 16) throw platform::OverflowError();
    std::uint16_t value = 1;
    for (std::uint8_t i = 0; i < n; ++i) value = static_cast<std::uint16_t>(value * 2);
    return value;
}

}  // namespace I_config
