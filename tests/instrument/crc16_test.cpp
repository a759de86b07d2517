#include "instrument/crc16.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

std::vector<std::uint8_t> AsciiBytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Expected values were worked out bit by bit (shift each data bit into the low end of the
// register, xor 0x1021 when a one falls out of the top), independently of the table.
TEST(Crc16, MatchesTheShiftInRuleAndTheCommonCrcOnlyWithTwoZeroBytes) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> data;
        std::uint16_t crc;
    };
    const Case cases[] = {
        {"one byte 1", {1}, 0x0001},
        {"bytes 1, 0", {1, 0}, 0x0100},
        {"abc", AsciiBytes("abc"), 0x1EE4},
        // The same bytes followed by two zero bytes give the common CRC-16 (XModem).
        {"abc + 00 00", AsciiBytes(std::string("abc\0\0", 5)), 0x9DD6},
        {"123456789", AsciiBytes("123456789"), 0xBEEF},
        {"123456789 + 00 00", AsciiBytes(std::string("123456789\0\0", 11)), 0x31C3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t crc = 0;
        Crc16Array(c.data, c.data.size(), crc);
        EXPECT_EQ(crc, c.crc);

        std::uint16_t blockCrc = 0;
        Crc16Block(c.data.data(), static_cast<std::uint16_t>(c.data.size()), blockCrc);
        EXPECT_EQ(blockCrc, c.crc);
    }
}

TEST(Crc16, TableEntriesAreTheCcittTable) {
    // Entry i is one step from the register i << 8 with a zero data byte.
    EXPECT_EQ(Crc16Update(0, 0x0000), 0);
    EXPECT_EQ(Crc16Update(0, 0x0100), 4129);
    EXPECT_EQ(Crc16Update(0, 0x0200), 8258);
    EXPECT_EQ(Crc16Update(0, 0x0300), 12387);
    EXPECT_EQ(Crc16Update(0, 0xFF00), 0x1EF0);
}

TEST(Crc16, RunningValueCarriesAcrossCallsAndStopsAtCount) {
    const std::vector<std::uint8_t> data = AsciiBytes("abcXYZ");
    std::uint16_t crc = 0;
    Crc16Array(std::span(data).first(1), 1, crc);
    Crc16Array(std::span(data).subspan(1), 2, crc);  // only "bc" of "bcXYZ"
    EXPECT_EQ(crc, 0x1EE4);

    Crc16Array(data, 0, crc);
    EXPECT_EQ(crc, 0x1EE4) << "a count of 0 leaves the value unchanged";
}

TEST(Crc16, CountBeyondTheArrayRaisesWithoutReading) {
    const std::array<std::uint8_t, 3> data{'a', 'b', 'c'};
    std::uint16_t crc = 0x1234;
    EXPECT_THAT([&] { Crc16Array(data, 4, crc); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq("Range check error")));
    EXPECT_EQ(crc, 0x1234);
}

TEST(Crc16, ByteBitIsSet) {
    EXPECT_TRUE(ByteBitIsSet(255, 7));
    EXPECT_FALSE(ByteBitIsSet(255, 8));
    EXPECT_FALSE(ByteBitIsSet(255, 15));
    EXPECT_TRUE(ByteBitIsSet(0x01, 0));
    EXPECT_FALSE(ByteBitIsSet(0xFE, 0));
    EXPECT_THAT([] { ByteBitIsSet(255, 16); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq("Range check error")));
}

}  // namespace
