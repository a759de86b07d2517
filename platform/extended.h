#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace platform {

// Stored files hold 80-bit x87 extended reals; converting them through double would lose
// eleven bits, so the program keeps them in long double, which must be the x87 format.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format (64-bit mantissa)");

constexpr std::size_t kExtendedBytes = 10;

// Writes the 10-byte little-endian x87 image of value to out[0..9].
void WriteExtended(long double value, std::uint8_t* out);

// Reads a 10-byte little-endian x87 image from in[0..9].
long double ReadExtended(const std::uint8_t* in);

}  // namespace platform
