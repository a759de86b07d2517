#include "platform/real48.h"

#include <cmath>

#include "platform/errors.h"
#include "platform/extended.h"

namespace platform {

namespace {

constexpr int kBias = 129;
constexpr int kExtendedBias = 16383;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;

}  // namespace

long double DecodeReal48(const std::uint8_t* bytes) {
    const int exponent = bytes[0];
    if (exponent == 0) return 0.0L;
    std::uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
    const bool negative = (fraction >> kFractionBits) & 1;
    fraction &= kFractionMask;
    // 1.f x 2^(exponent - 129) is a normal extended value for every exponent 1..255: its image
    // is put together directly, the 40-bit 1.f at the top of the 64-bit mantissa.
    const std::uint64_t mantissa = (std::uint64_t{1} << 63) | (fraction << (63 - kFractionBits));
    const auto signAndExponent = static_cast<std::uint16_t>(
        (negative ? 0x8000 : 0) | (exponent - kBias + kExtendedBias));
    return ExtendedOf({mantissa, signAndExponent});
}

std::array<std::uint8_t, kReal48Bytes> EncodeReal48(long double value) {
    std::array<std::uint8_t, kReal48Bytes> bytes{};
    if (std::isnan(value)) throw OverflowError("Invalid floating point operation");
    if (std::isinf(value)) throw OverflowError("Floating point overflow");
    if (value == 0.0L) return bytes;
    const bool negative = std::signbit(value);
    int binaryExponent = 0;
    // |value| = m * 2^binaryExponent with m in [0.5, 1); Real48 wants 1.f * 2^(e - 129).
    const long double m = std::frexp(std::fabs(value), &binaryExponent);
    int exponent = binaryExponent - 1 + kBias;
    // The 40-bit significand 1.f scaled to an integer, rounded to nearest, ties to even.
    const long double scaled = std::ldexp(m, kFractionBits + 1);
    const long double whole = std::trunc(scaled);
    const long double rest = scaled - whole;
    auto significand = static_cast<std::uint64_t>(whole);
    if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) ++significand;
    if (significand >> (kFractionBits + 1)) {  // rounding carried into a new bit
        significand >>= 1;
        ++exponent;
    }
    if (exponent > 255) throw OverflowError("Floating point overflow");
    if (exponent < 1) return bytes;  // below the smallest normal Real48: stored as zero
    std::uint64_t fraction = significand & kFractionMask;
    if (negative) fraction |= std::uint64_t{1} << kFractionBits;
    bytes[0] = static_cast<std::uint8_t>(exponent);
    for (std::size_t i = 1; i < kReal48Bytes; ++i) {
        bytes[i] = static_cast<std::uint8_t>(fraction & 0xFF);
        fraction >>= 8;
    }
    return bytes;
}

}  // namespace platform
