#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// The 6-byte real of the instrument record: byte 0 is the exponent (bias 129, 0 means the
// value 0), bytes 1..5 the 39-bit mantissa little-endian with the sign in the top bit of byte 5.
constexpr std::size_t kReal48Bytes = 6;

// Reads bytes[0..5].
long double DecodeReal48(const std::uint8_t* bytes);

// Rounds to the nearest representable value (ties to even). Throws OverflowError
// ("Floating point overflow") when the value is too large or not finite; values too
// small to represent are stored as 0.
std::array<std::uint8_t, kReal48Bytes> EncodeReal48(long double value);

}  // namespace platform
