/*
 * Checks how the 16-byte point record and the 16-byte open-circuit record are decoded, with words
 * taken low byte first. One decoder builds a record from a whole image, another lays the front
 * bytes it is given over an existing record, and both are compared with values written out by
 * hand. The cycle word shares its bytes with two plain fields and the flag accessors work on the
 * plain flags byte, so both are tested against those fields.
 */
#include "instrument/point_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/real48.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every byte different, so that a field read from the wrong place or with its bytes swapped
// shows.
constexpr std::array<std::uint8_t, 16> kDistinct{0x01, 0x82, 0x03, 0x84, 5,    6,    7,    8,
                                                 0x89, 0xCA, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90};

TEST(PointRecord, DecodesEveryFieldFromItsBytes) {
    const PointRecord r = DecodePointRecord(kDistinct);
    EXPECT_EQ(r.firstWord, 0x8201);
    EXPECT_EQ(r.secondWord, 0x8403);
    EXPECT_EQ(r.currentGain, 5);
    EXPECT_EQ(r.secondGain, 6);
    EXPECT_EQ(r.currentRange, 7);
    EXPECT_EQ(r.secondRange, 8);
    EXPECT_EQ(r.status, 0x89);
    EXPECT_EQ(r.flags, 0xCA);
    EXPECT_EQ(r.analogSelector, 0x4B);
    EXPECT_EQ(r.filter, 0x0C);
    EXPECT_EQ(r.thirdWord, 0x8E0D);
    EXPECT_EQ(r.fourthWord, 0x900F);
    // Bytes 4-5 as the cycle word, and the pulse samples at bytes 0, 2, 10, 12, 14 and 4.
    EXPECT_EQ(r.CycleNumber(), 0x0605);
    EXPECT_EQ(r.PulseSamples(),
              (std::array<std::uint16_t, 6>{0x8201, 0x8403, 0x0C4B, 0x8E0D, 0x900F, 0x0605}));
    // 0xCA: direction, level start and fixed point, no analog sample.
    EXPECT_TRUE(r.Has(PointRecord::kDirection));
    EXPECT_TRUE(r.Has(PointRecord::kLevelStart));
    EXPECT_TRUE(r.Has(PointRecord::kFixedPoint));
    EXPECT_FALSE(r.Has(PointRecord::kAnalogSample));
}

// The short records and the raw pairs carry the front of a record; what they do not carry
// stays as the latest record had it.
TEST(PointRecord, AShortRecordKeepsTheFieldsItDoesNotCarry) {
    struct Case {
        const char* name;
        Bytes front;
        PointRecord expected;
    };
    // The starting record has no zero field, so a field cleared instead of kept differs from the
    // expected one.
    PointRecord before = DecodePointRecord(kDistinct);
    PointRecord pair = before;
    pair.firstWord = 0x2211;
    pair.secondWord = 0x4433;
    PointRecord ten = pair;
    ten.currentGain = 1;
    ten.secondGain = 2;
    ten.currentRange = 3;
    ten.secondRange = 4;
    ten.status = 0x20;
    ten.flags = 0x01;
    // Four bytes reach the two leading words and ten reach through the flags. Past sixteen the
    // input is ignored: the two 0xFF at the end leave no trace in the all-zero result.
    const Case cases[] = {
        {"nothing", {}, before},
        {"a raw pair", {0x11, 0x22, 0x33, 0x44}, pair},
        {"ten bytes", {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 0x20, 0x01}, ten},
        {"all sixteen and more",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
         PointRecord{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointRecord record = before;
        ReadPointBytes(c.front, record);
        EXPECT_EQ(record, c.expected);
    }
}

TEST(PointRecord, FlagsAndCycleWordWriteOnlyTheirBits) {
    PointRecord r;
    r.flags = 0x24;
    r.Set(PointRecord::kDirection, true);
    r.Set(PointRecord::kFixedPoint, true);
    // 0x24 with direction (0x80) and fixed point (0x02) added is 0xA6; the bits 0x20 and 0x04 set
    // beforehand survive.
    EXPECT_EQ(r.flags, 0xA6);
    // One call takes a mask of several bits. Level start is not set here, so only 0x80 goes and
    // 0xA6 becomes 0x26.
    r.Set(PointRecord::kLevelStart | PointRecord::kDirection, false);
    EXPECT_EQ(r.flags, 0x26);
    r.SetCycleNumber(300);
    // 300 is 0x012C: the low byte 0x2C (44) lands in the first gain and the high byte 1 in the
    // second.
    EXPECT_EQ(r.currentGain, 44);
    EXPECT_EQ(r.secondGain, 1);
    EXPECT_EQ(r.CycleNumber(), 300);
}

TEST(OpenCircuitReading, DecodesTheTwoRealsRangeStatusAndKind) {
    std::array<std::uint8_t, 16> bytes{};
    const auto current = platform::EncodeReal48(1e-6L);
    const auto potential = platform::EncodeReal48(-0.25L);
    std::copy(current.begin(), current.end(), bytes.begin());
    std::copy(potential.begin(), potential.end(), bytes.begin() + 6);
    bytes[12] = 4;
    bytes[13] = 0x77;  // not used
    bytes[14] = 0x20;
    bytes[15] = 2;
    const OpenCircuitReading reading = DecodeOpenCircuitRecord(bytes);
    // 1e-6 has no exact binary form, so the expected value makes the same trip through Real48;
    // 0.25 is a power of two and comes back exact.
    EXPECT_EQ(reading.currentA, platform::DecodeReal48(current.data()));
    EXPECT_EQ(reading.potentialV, -0.25L);
    EXPECT_EQ(reading.currentRange, 4);
    EXPECT_EQ(reading.status, 0x20);
    EXPECT_EQ(reading.kind, 2);
}

}  // namespace
