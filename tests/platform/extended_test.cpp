/*
 * Checks that long double values are stored as ten-byte x87 images and read back unchanged. A
 * table of hand-written images is used in both directions, so a writer and a reader that share the
 * same mistake cannot hide it. Round trips then cover values without a known image, and further
 * tests cover the bytes around the image and NaN.
 */
#include "platform/extended.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Image = std::array<std::uint8_t, platform::kExtendedBytes>;

// A value and its exact image. For example 10 = 1.25 * 2^3: the exponent word is 16383 + 3 =
// 0x4002, stored as 02 40, and the mantissa starts with 0xA0, which is 1.25 with its integer bit
// set.
struct KnownImage {
    long double value;
    Image bytes;
};

// x87 images: 64-bit mantissa with explicit integer bit, then sign and 15-bit exponent
// (bias 16383), least significant byte first.
const KnownImage kKnownImages[] = {
    {1.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
    {-2.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0xC0}},
    {10.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x02, 0x40}},
    {0.1L, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
    {0.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {-0.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
    // Smallest denormal, 2^-16445.
    {LDBL_TRUE_MIN, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {LDBL_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
    {std::numeric_limits<long double>::infinity(),
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F}},
};

TEST(Extended, WritesKnownImages) {
    for (const KnownImage& c : kKnownImages) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        Image out;
        // 0xEE occurs in none of the images, so a byte that was not written shows up.
        out.fill(0xEE);
        platform::WriteExtended(c.value, out.data());
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(Extended, ReadsKnownImages) {
    for (const KnownImage& c : kKnownImages) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        const long double value = platform::ReadExtended(c.bytes.data());
        EXPECT_EQ(value, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

TEST(Extended, RoundTripsKeepEveryBit) {
    const long double values[] = {
        123.456L,
        -987654.321e-10L,
        1.0L / 3.0L,               // needs all 64 mantissa bits
        LDBL_MIN,                  // smallest normal
        LDBL_MIN / 3.0L,           // denormal
        -LDBL_TRUE_MIN * 5.0L,     // negative denormal
        LDBL_MAX / 7.0L,           // huge
        -1.5e4000L,                // beyond double's range
        4.9406564584124654e-330L,  // below double's denormals
    };
    for (const long double v : values) {
        SCOPED_TRACE(testing::PrintToString(v));
        Image image{};
        platform::WriteExtended(v, image.data());
        EXPECT_EQ(platform::ReadExtended(image.data()), v);
    }
}

TEST(Extended, WritesOnlyTenBytes) {
    std::array<std::uint8_t, 12> buffer;
    buffer.fill(0xEE);
    // The image fills elements 1 to 10, which leaves one guard byte on each side.
    platform::WriteExtended(1.0L, buffer.data() + 1);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[11], 0xEE);
}

TEST(Extended, NaNSurvivesARoundTrip) {
    Image image{};
    platform::WriteExtended(std::numeric_limits<long double>::quiet_NaN(), image.data());
    // NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(platform::ReadExtended(image.data())));
}

}  // namespace
