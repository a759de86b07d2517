#include "platform/extended.h"

#include <bit>
#include <cstring>

namespace platform {

// The in-memory long double is the x87 image in its first ten bytes, already little-endian.
static_assert(std::endian::native == std::endian::little, "stored reals are little-endian");
static_assert(sizeof(long double) >= kExtendedBytes);

void WriteExtended(long double value, std::uint8_t* out) {
    std::uint8_t image[sizeof(long double)] = {};
    std::memcpy(image, &value, sizeof value);
    std::memcpy(out, image, kExtendedBytes);
}

long double ReadExtended(const std::uint8_t* in) {
    std::uint8_t image[sizeof(long double)] = {};
    std::memcpy(image, in, kExtendedBytes);
    long double value;
    std::memcpy(&value, image, sizeof value);
    return value;
}

}  // namespace platform
