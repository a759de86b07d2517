#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/number_text.h"

namespace {

// A long double from its sign-and-exponent word and mantissa (integer bit set).
long double FromBits(std::uint16_t signAndExponent, std::uint64_t mantissa) {
    unsigned char image[sizeof(long double)] = {};
    std::memcpy(image, &mantissa, sizeof mantissa);
    std::memcpy(image + 8, &signAndExponent, sizeof signAndExponent);
    long double v = 0;
    std::memcpy(&v, image, sizeof v);
    return v;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(FloatToStrExact, WritesTwentyOneDigitsThatReadBackBitForBit) {
    EXPECT_EQ(platform::FloatToStrExact(0.1L), "0.100000000000000000001");
    EXPECT_EQ(platform::FloatToStrExact(40), "40");
    EXPECT_EQ(platform::FloatToStrExact(-0.5235987755982989L), "-0.52359877559829890001");
    EXPECT_EQ(platform::FloatToStrExact(0), "0");

    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state;
    };
    for (int i = 0; i < 2000; ++i) {
        // Exponents across the whole range, denormals and the largest values included.
        const auto exponent = static_cast<std::uint16_t>(next() % 0x7FFF);
        const std::uint64_t mantissa = next() | (exponent != 0 ? 1ull << 63 : 0);
        const auto sign = static_cast<std::uint16_t>(next() & 0x8000);
        const long double v = FromBits(static_cast<std::uint16_t>(sign | exponent), mantissa);
        if (!std::isfinite(v)) continue;
        const std::string text = platform::FloatToStrExact(v);
        long double back = 0;
        ASSERT_TRUE(platform::TryStrToFloat(text, back)) << text;
        ASSERT_TRUE(SameBits(v, back) || (v == 0 && back == 0)) << text;
    }
    EXPECT_EQ(platform::FloatToStrExact(std::numeric_limits<long double>::infinity()), "INF");
}

}  // namespace
