#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

// Stored files hold 80-bit x87 extended reals; converting them through double would lose
// eleven bits, so the program keeps them in long double, which must be the x87 format.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format (64-bit mantissa)");
// The in-memory long double is the x87 image in its first ten bytes, already little-endian.
static_assert(std::endian::native == std::endian::little, "stored reals are little-endian");

constexpr std::size_t kExtendedBytes = 10;

namespace extended_detail {
// The ten bytes an x87 load or store touches, described to the compiler so that it orders
// other accesses to them around the instruction. Typed as mantissa and exponent words rather
// than bytes: a byte store could alias anything, and the compiler would then reload every
// count and pointer after each element store.
struct [[gnu::packed]] Image {
    std::uint64_t mantissa;
    std::uint16_t signAndExponent;
};
static_assert(sizeof(Image) == kExtendedBytes);
}  // namespace extended_detail

// Writes the 10-byte little-endian x87 image of value to out[0..9]; nothing else is touched.
// One 80-bit store: a byte copy would first spill the value and reload it wider, which stalls
// on every element of a value table.
inline void WriteExtended(long double value, std::uint8_t* out) {
    __asm__("fstpt %0" : "=m"(*reinterpret_cast<extended_detail::Image*>(out)) : "t"(value) : "st");
}

// Reads a 10-byte little-endian x87 image from in[0..9] with one 80-bit load, which keeps
// every bit (NaN payloads and denormals included).
inline long double ReadExtended(const std::uint8_t* in) {
    long double value;
    __asm__("fldt %1" : "=t"(value) : "m"(*reinterpret_cast<const extended_detail::Image*>(in)));
    return value;
}

// The mantissa and the sign-and-exponent word of an image, read as integers where it lies:
// loading the value only to look at its bits would stall on the reload.
struct ExtendedWords {
    std::uint64_t mantissa = 0;
    std::uint16_t signAndExponent = 0;
    friend bool operator==(const ExtendedWords&, const ExtendedWords&) = default;
};

inline ExtendedWords WordsOf(const std::uint8_t* image) {
    ExtendedWords words;
    std::memcpy(&words.mantissa, image, sizeof words.mantissa);
    std::memcpy(&words.signAndExponent, image + sizeof words.mantissa,
                sizeof words.signAndExponent);
    return words;
}

// WordsOf the image of value, where it lies.
inline ExtendedWords WordsOf(const long double& value) {
    return WordsOf(reinterpret_cast<const std::uint8_t*>(&value));
}

// The value whose image has these words: one 80-bit load of the image put together.
inline long double ExtendedOf(const ExtendedWords& words) {
    std::uint8_t image[kExtendedBytes];
    std::memcpy(image, &words.mantissa, sizeof words.mantissa);
    std::memcpy(image + sizeof words.mantissa, &words.signAndExponent,
                sizeof words.signAndExponent);
    return ReadExtended(image);
}

}  // namespace platform
