#pragma once

#include <cstdint>

// Bit routines of the configuration unit that every part of the program uses for bit
// fields. The conversion rules of the same unit live in instrument/i_config.h.
namespace I_config {

// (w and 2^k) <> 0. Throws platform::RangeError for k >= 16.
bool WordBitIsSet(std::uint16_t w, unsigned k);
// (d and 2^(k mod 32)) <> 0.
bool DWordBitIsSet(std::uint32_t d, unsigned k);
// Sets (on) or clears bit k of w. Throws platform::RangeError for k >= 16, w unchanged.
void SetWordBit(std::uint16_t& w, unsigned k, bool on);
// Sets or clears bit k mod 32 of d.
void SetDWordBit(std::uint32_t& d, unsigned k, bool on);
// Sets or clears bit k of b. Throws platform::RangeError for k >= 8, b unchanged.
void SetByteBit(std::uint8_t& b, unsigned k, bool on);
// 2^n as a 16-bit value. Throws platform::OverflowError for n >= 16.
std::uint16_t PowerOfTwo(std::uint8_t n);

}  // namespace I_config
