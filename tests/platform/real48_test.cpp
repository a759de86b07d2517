/*
 * Checks the conversion between long double and a six-byte floating point format, comparing whole
 * byte images. Exact values are tested in both directions; rounding, underflow and overflow
 * concern encoding alone. Encoding rounds the fraction to 39 bits first and judges the exponent
 * afterwards, which decides the cases at both ends of the range.
 */
#include "platform/real48.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace {

using Image = std::array<std::uint8_t, platform::kReal48Bytes>;
using platform::OverflowError;
using testing::StrEq;
using testing::ThrowsMessage;

struct KnownImage {
    const char* name;
    long double value;
    Image bytes;
};

// Byte 0 exponent (bias 129), bytes 1..5 the 39-bit fraction least significant first,
// sign in the top bit of byte 5.
const KnownImage kExact[] = {
    {"1.0", 1.0L, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"32768.0", 32768.0L, {0x90, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"0.5", 0.5L, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"-1.0", -1.0L, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
    // 100000 = 0x186A0: fraction 0x86A0 shifted up to 39 bits.
    {"100000.0", 100000.0L, {0x91, 0x00, 0x00, 0x00, 0x50, 0x43}},
    {"-3.0", -3.0L, {0x82, 0x00, 0x00, 0x00, 0x00, 0xC0}},
    // Largest: 2^126 * (2 - 2^-39); smallest: 2^-128.
    {"max", std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {"min", std::ldexp(1.0L, -128), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

TEST(Real48, DecodesAndEncodesExactValues) {
    for (const KnownImage& c : kExact) {
        SCOPED_TRACE(c.name);
        // Exact comparison is right here: the table's values need at most 40 significant bits,
        // which long double holds without loss.
        EXPECT_EQ(platform::DecodeReal48(c.bytes.data()), c.value);
        // For -3.0 = -(2^1 * 1.5) the exponent byte is 129 + 1 = 0x82. The fraction one half sets
        // 0x40 in byte 5, and the sign adds 0x80, giving 0xC0.
        EXPECT_EQ(platform::EncodeReal48(c.value), c.bytes);
    }
}

// One fraction step at 1.0 is 2^-39, so 1 + 3 * 2^-40 lies at 1.5 steps and goes to 2. For 2 -
// 2^-41 the fraction is 2^39 - 0.25; it rounds to 2^39, which no longer fits 39 bits, so the
// exponent byte moves from 0x81 to 0x82 and the fraction becomes 0.
TEST(Real48, EncodeRoundsToNearest) {
    const KnownImage cases[] = {
        // 8/3 = 2 * 1.0101...: fraction 0x2AAAAAAAAA + 2/3 rounds up.
        {"8/3", 8.0L / 3.0L, {0x82, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}},
        // 0.3 = 2^-2 * 1.2: fraction 2^39 / 5 = 0x1999999999 + 3/5 rounds up.
        {"0.3", 0.3L, {0x7F, 0x9A, 0x99, 0x99, 0x99, 0x19}},
        {"-8/3", -8.0L / 3.0L, {0x82, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA}},
        // Exact ties go to the even fraction.
        {"1 + 2^-40", 1.0L + std::ldexp(1.0L, -40), {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"1 + 3 * 2^-40",
         1.0L + 3.0L * std::ldexp(1.0L, -40),
         {0x81, 0x02, 0x00, 0x00, 0x00, 0x00}},
        // All-ones fraction rounding up carries into the exponent.
        {"2 - 2^-41", 2.0L - std::ldexp(1.0L, -41), {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
        // Just below the smallest value, rounding up reaches it.
        {"2^-128 - 2^-170",
         std::ldexp(1.0L, -128) - std::ldexp(1.0L, -170),
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const KnownImage& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::EncodeReal48(c.value), c.bytes);
    }
}

TEST(Real48, DecodeOfRoundedValueIsWithinHalfAStep) {
    // 8/3 stored: 2 * (1 + 0x2AAAAAAAAB / 2^39), a hand-worked exact value.
    const Image bytes = {0x82, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A};
    const long double expected = 2.0L * (1.0L + 183251937963.0L / 549755813888.0L);
    EXPECT_EQ(platform::DecodeReal48(bytes.data()), expected);
    // Between 2 and 4 a step is 2 * 2^-39 = 2^-38, so half a step is 2^-39.
    EXPECT_LE(std::fabs(expected - 8.0L / 3.0L), std::ldexp(1.0L, -39));
}

// An exponent byte of 0 alone means zero; the second image has fraction and sign bits set, and
// they are ignored.
TEST(Real48, ZeroExponentIsZeroWhateverTheRest) {
    const Image images[] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF},
    };
    for (const Image& image : images) {
        SCOPED_TRACE(testing::PrintToString(image));
        EXPECT_EQ(platform::DecodeReal48(image.data()), 0.0L);
    }
}

// There are no denormal values: 0.75 * 2^-128 is 1.5 * 2^-129, whose exponent byte would be 0, so
// it becomes zero although 2^-128 is nearer. Negative inputs lose their sign too.
TEST(Real48, TooSmallValuesEncodeAsZero) {
    const long double values[] = {
        0.0L,
        -0.0L,
        std::ldexp(1.0L, -129),
        -std::ldexp(1.0L, -129),
        std::ldexp(1.0L, -128) * 0.75L,
        1e-300L,
    };
    for (const long double v : values) {
        SCOPED_TRACE(testing::PrintToString(v));
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(platform::EncodeReal48(v), (Image{0, 0, 0, 0, 0, 0}));
    }
}

// The third value has the fraction 2^39 - 0.5, a tie that goes up to the even 2^39. The carry
// would raise the exponent byte from 0xFF to 256, which a byte cannot hold.
TEST(Real48, TooLargeValuesRaiseOverflow) {
    const long double values[] = {
        std::ldexp(1.0L, 127),
        -std::ldexp(1.0L, 127),
        std::ldexp(2.0L - std::ldexp(1.0L, -40), 126),  // rounds up past the largest
        1e300L,
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
    };
    for (const long double v : values) {
        SCOPED_TRACE(testing::PrintToString(v));
        EXPECT_THAT([&] { platform::EncodeReal48(v); },
                    ThrowsMessage<OverflowError>(StrEq("Floating point overflow")));
    }
}

// NaN shares the exception type with overflow, so only the message tells the two apart.
TEST(Real48, NaNIsRejected) {
    EXPECT_THAT([] { platform::EncodeReal48(std::numeric_limits<long double>::quiet_NaN()); },
                ThrowsMessage<OverflowError>(StrEq("Invalid floating point operation")));
}

}  // namespace
