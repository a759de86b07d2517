/*
 * Checks the conversion of long double to integers, the narrowing of integers to smaller types,
 * and the split into whole and fractional parts. Rounding sends ties to the even neighbour,
 * truncation goes toward zero, and a result that does not fit raises RangeError instead of
 * wrapping. The field helpers combine rounding with the narrower range, so the rounded result
 * decides, not the input. Several cases need a long double with a 64-bit significand and would
 * change their value in a double.
 */
#include "platform/rounding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace {

using platform::RangeError;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(Rounding, RoundTiesToEven) {
    struct Case {
        long double x;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {3.5L, 4},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {0.49999999999999999995L, 0},  // just below the tie
        {2.50000000001L, 3},
        {-2.6L, -3},
        {-0.4L, 0},
        {4611686018427387904.5L, 4611686018427387904},  // 2^62 + 0.5: tie at full precision
        {4611686018427387905.5L, 4611686018427387906},
        {-9223372036854775808.0L, std::numeric_limits<std::int64_t>::min()},
        {9223372036854775807.0L, std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x));
        EXPECT_EQ(platform::Round(c.x), c.expected);
    }
}

// 9223372036854775807.5 is above the largest int64 but truncates to it and is accepted, whereas
// Round must refuse the same input.
TEST(Rounding, TruncTowardZero) {
    struct Case {
        long double x;
        std::int64_t expected;
    };
    const Case cases[] = {
        {2.9L, 2},
        {-2.9L, -2},
        {-0.5L, 0},
        {0.99999999999999999995L, 0},
        {9223372036854775807.5L, std::numeric_limits<std::int64_t>::max()},
        {-9223372036854775808.0L, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x));
        EXPECT_EQ(platform::Trunc(c.x), c.expected);
    }
}

// NaN compares false with every bound, so a check of the form x < low || x > high would let it
// through. The value -2^63 - 1 is the first integer below the range; as a double it would turn
// into -2^63, which is valid.
TEST(Rounding, NonFiniteOrOutOfInt64RaisesRangeError) {
    const long double cases[] = {
        std::numeric_limits<long double>::quiet_NaN(),
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        9223372036854775808.0L,   // 2^63
        -9223372036854775809.0L,  // -2^63 - 1
        1e30L,
    };
    for (const long double x : cases) {
        SCOPED_TRACE(testing::PrintToString(x));
        EXPECT_THAT([&] { platform::Round(x); },
                    ThrowsMessage<RangeError>(StrEq("Range check error")));
        EXPECT_THAT([&] { platform::Trunc(x); },
                    ThrowsMessage<RangeError>(StrEq("Range check error")));
    }
    // The tie above int64's largest value rounds to 2^63, which does not fit.
    EXPECT_THROW(platform::Round(9223372036854775807.5L), RangeError);
}

TEST(Rounding, CheckedNarrowAcceptsBothEdgesAndRejectsOneBeyond) {
    EXPECT_EQ(platform::CheckedNarrow<std::uint8_t>(0), 0);
    EXPECT_EQ(platform::CheckedNarrow<std::uint8_t>(255), 255);
    EXPECT_EQ(platform::CheckedNarrow<std::int16_t>(-32768), -32768);
    EXPECT_EQ(platform::CheckedNarrow<std::int16_t>(32767), 32767);
    EXPECT_EQ(platform::CheckedNarrow<std::uint16_t>(65535), 65535);
    EXPECT_EQ(platform::CheckedNarrow<std::uint32_t>(4294967295), 4294967295u);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would not give an int constant.
    EXPECT_EQ(platform::CheckedNarrow<std::int32_t>(-2147483648LL), -2147483647 - 1);

    // std::function gives the differently typed lambdas one element type and delays the calls
    // until the matcher can catch the exception. The last entry matters because a plain cast of -1
    // to uint64 would quietly give 2^64 - 1.
    const std::function<void()> outOfRange[] = {
        [] { platform::CheckedNarrow<std::uint8_t>(-1); },
        [] { platform::CheckedNarrow<std::uint8_t>(256); },
        [] { platform::CheckedNarrow<std::int16_t>(-32769); },
        [] { platform::CheckedNarrow<std::int16_t>(32768); },
        [] { platform::CheckedNarrow<std::uint16_t>(-1); },
        [] { platform::CheckedNarrow<std::uint16_t>(65536); },
        [] { platform::CheckedNarrow<std::uint32_t>(-1); },
        [] { platform::CheckedNarrow<std::uint32_t>(4294967296LL); },
        [] { platform::CheckedNarrow<std::int32_t>(-2147483649LL); },
        [] { platform::CheckedNarrow<std::int32_t>(2147483648LL); },
        [] { platform::CheckedNarrow<std::uint64_t>(-1); },
    };
    for (std::size_t i = 0; i < std::size(outOfRange); ++i) {
        // The lambdas have no printable value, so the zero-based index identifies the failing
        // entry.
        SCOPED_TRACE(i);
        EXPECT_THAT(outOfRange[i], ThrowsMessage<RangeError>(StrEq("Range check error")));
    }
}

// Inputs slightly outside a field pass if they round back in: -32768.5 is a tie and goes to the
// even -32768.
TEST(Rounding, RoundToFieldRoundsThenChecksTheField) {
    EXPECT_EQ(platform::RoundToU8(254.5L), 254);
    EXPECT_EQ(platform::RoundToU8(-0.5L), 0);  // the tie goes to 0, which fits
    EXPECT_EQ(platform::RoundToU16(65535.4L), 65535);
    EXPECT_EQ(platform::RoundToI16(-32768.5L), -32768);
    EXPECT_EQ(platform::RoundToU32(4294967294.5L), 4294967294u);
    EXPECT_EQ(platform::RoundToI32(-2147483648.5L), -2147483647 - 1);

    // At the upper edges the tie works the other way: 65535.5 goes to the even 65536, one beyond
    // the field.
    const std::function<void()> outOfRange[] = {
        [] { platform::RoundToU8(255.5L); },  // tie to even gives 256
        [] { platform::RoundToU8(-0.6L); },
        [] { platform::RoundToU16(65535.5L); },
        [] { platform::RoundToI16(32767.5L); },
        [] { platform::RoundToI16(-32769.0L); },
        [] { platform::RoundToU32(4294967295.5L); },
        [] { platform::RoundToI32(2147483647.5L); },
        [] { platform::RoundToU16(std::numeric_limits<long double>::quiet_NaN()); },
    };
    for (std::size_t i = 0; i < std::size(outOfRange); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(outOfRange[i], ThrowsMessage<RangeError>(StrEq("Range check error")));
    }
}

// Both parts carry the sign of the input, so -1.75 has the whole part -1, not -2 as floor would
// give. IntPart stays in long double, which is why 1e30 passes here although Trunc rejects it; at
// that size a long double has no fractional bits left.
TEST(Rounding, FracAndIntPartKeepTheSign) {
    EXPECT_EQ(platform::Frac(1.25L), 0.25L);
    EXPECT_EQ(platform::Frac(-1.25L), -0.25L);
    EXPECT_EQ(platform::IntPart(1.75L), 1.0L);
    EXPECT_EQ(platform::IntPart(-1.75L), -1.0L);
    EXPECT_EQ(platform::IntPart(1e30L), 1e30L);
    EXPECT_EQ(platform::Frac(1e30L), 0.0L);
}

}  // namespace
