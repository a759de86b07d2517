/*
 * Checks the bit helpers and the power of two of I_config at the edges of their field widths. The
 * word and byte helpers raise a range error for a bit number beyond the field, while the
 * double-word helpers take it modulo 32. The setters change their argument in place, so a refused
 * call is also checked for leaving the value alone.
 */
#include "instrument/i_config_bits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(IConfigBits, TestBits) {
    EXPECT_TRUE(I_config::WordBitIsSet(0x8000, 15));
    EXPECT_FALSE(I_config::WordBitIsSet(0x7FFF, 15));
    EXPECT_TRUE(I_config::WordBitIsSet(0x0001, 0));
    EXPECT_TRUE(I_config::DWordBitIsSet(0x80000000u, 31));
    EXPECT_TRUE(I_config::DWordBitIsSet(0x00000002u, 33)) << "bit number taken mod 32";
    EXPECT_FALSE(I_config::DWordBitIsSet(0x00000002u, 32));
    EXPECT_THAT([] { I_config::WordBitIsSet(0xFFFF, 16); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
}

TEST(IConfigBits, SetAndClearBits) {
    std::uint16_t w = 0x00F0;
    I_config::SetWordBit(w, 15, true);
    // Bit 15 turned 0x00F0 into 0x80F0; clearing bit 4 takes 0x10 away and leaves 0x80E0.
    I_config::SetWordBit(w, 4, false);
    EXPECT_EQ(w, 0x80E0);

    std::uint32_t d = 0;
    I_config::SetDWordBit(d, 35, true);
    EXPECT_EQ(d, 0x8u);
    I_config::SetDWordBit(d, 3, false);
    EXPECT_EQ(d, 0u);

    std::uint8_t b = 0x01;
    I_config::SetByteBit(b, 7, true);
    I_config::SetByteBit(b, 0, false);
    EXPECT_EQ(b, 0x80);
}

TEST(IConfigBits, BitNumbersBeyondTheFieldRaiseAndLeaveTheValue) {
    std::uint16_t w = 0x1234;
    EXPECT_THAT([&] { I_config::SetWordBit(w, 16, true); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    EXPECT_EQ(w, 0x1234);

    std::uint8_t b = 0x5A;
    EXPECT_THAT([&] { I_config::SetByteBit(b, 8, true); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    // Clearing is refused like setting, so the range check must not depend on the new bit value.
    EXPECT_THAT([&] { I_config::SetByteBit(b, 8, false); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    EXPECT_EQ(b, 0x5A);
}

TEST(IConfigBits, PowerOfTwo) {
    EXPECT_EQ(I_config::PowerOfTwo(0), 1);
    EXPECT_EQ(I_config::PowerOfTwo(10), 1024);
    // 32768 does not fit a signed 16-bit integer, so the result needs a wider or unsigned type.
    EXPECT_EQ(I_config::PowerOfTwo(15), 32768);
    EXPECT_THAT([] { I_config::PowerOfTwo(16); },
                ThrowsMessage<platform::OverflowError>(StrEq("Integer overflow")));
}

}  // namespace
