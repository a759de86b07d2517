/*
 * Pins the exact byte images of little-endian integers and floating-point values, then the writer
 * and reader built around such fields. The free Read and Write functions are checked against
 * literal bytes first, so an error made the same way in both directions cannot hide in the round
 * trip. ByteWriter appends fields to a growing buffer, and ByteReader must fetch them in the same
 * order with the same types, as the bytes carry no field marks. Both are also checked for leaving
 * their state alone when an operation fails.
 */
#include "platform/byte_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/errors.h"

namespace {

using platform::ByteReader;
using platform::ByteWriter;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(ByteOrder, ReadsLittleEndianIntegers) {
    struct Case {
        std::array<std::uint8_t, 8> bytes;
        std::uint16_t u16;
        std::int16_t i16;
        std::uint32_t u32;
        std::int32_t i32;
        std::uint64_t u64;
    };
    // The third row sets the top bit of each half: 0x80008000 read as signed is 2147516416 -
    // 4294967296 = -2147450880. Its zero upper bytes show that the 64-bit read does not extend
    // that sign.
    const Case cases[] = {
        {{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A},
         0x5678,
         0x5678,
         0x12345678,
         0x12345678,
         0x9ABCDEF012345678},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         0xFFFF,
         -1,
         0xFFFFFFFF,
         -1,
         0xFFFFFFFFFFFFFFFF},
        {{0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
         0x8000,
         -32768,
         0x80008000,
         -2147450880,
         0x80008000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(platform::ReadU16Le(c.bytes.data()), c.u16);
        EXPECT_EQ(platform::ReadI16Le(c.bytes.data()), c.i16);
        EXPECT_EQ(platform::ReadU32Le(c.bytes.data()), c.u32);
        EXPECT_EQ(platform::ReadI32Le(c.bytes.data()), c.i32);
        EXPECT_EQ(platform::ReadU64Le(c.bytes.data()), c.u64);
    }
}

TEST(ByteOrder, WritersProduceTheSameImages) {
    // The buffer is reused without clearing, so every expectation also shows that a write touches
    // no more bytes than its width.
    std::array<std::uint8_t, 8> out{};
    platform::WriteU16Le(out.data(), 0x5678);
    EXPECT_THAT(out, ElementsAre(0x78, 0x56, 0, 0, 0, 0, 0, 0));
    platform::WriteI16Le(out.data(), -2);
    EXPECT_THAT(out, ElementsAre(0xFE, 0xFF, 0, 0, 0, 0, 0, 0));
    platform::WriteI32Le(out.data(), -2147450880);
    EXPECT_THAT(out, ElementsAre(0x00, 0x80, 0x00, 0x80, 0, 0, 0, 0));
    platform::WriteU64Le(out.data(), 0x9ABCDEF012345678);
    EXPECT_THAT(out, ElementsAre(0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A));
    platform::WriteF64Le(out.data(), 1.0);
    EXPECT_THAT(out, ElementsAre(0, 0, 0, 0, 0, 0, 0xF0, 0x3F));
    platform::WriteF32Le(out.data(), -2.0f);
    // The F0 3F at the end is left from the 1.0 written before; the float replaced just the first
    // four bytes.
    EXPECT_THAT(out, ElementsAre(0, 0, 0, 0xC0, 0, 0, 0xF0, 0x3F));
}

TEST(ByteOrder, ReadsFloats) {
    // The top bytes C0 04 hold the sign, an exponent of 1 and a fraction of 0.25, giving -1.25 *
    // 2. Likewise 0x41200000 is 1.25 * 8.
    const std::uint8_t f64[] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};  // -2.5
    const std::uint8_t f32[] = {0x00, 0x00, 0x20, 0x41};        // 10.0
    EXPECT_EQ(platform::ReadF64Le(f64), -2.5);
    EXPECT_EQ(platform::ReadF32Le(f32), 10.0f);
}

TEST(ByteWriter, AppendsFieldsInOrder) {
    ByteWriter writer;
    writer.PutU8(0x01);
    writer.PutU16(0x0302);
    writer.PutI16(-1);
    writer.PutU32(0x07060504);
    writer.PutI32(-2);
    writer.PutReal48(1.0L);
    writer.PutExtended(1.0L);
    const std::uint8_t raw[] = {0xAA, 0xBB};
    writer.PutBytes(raw);
    // Real48 puts its exponent byte first, so 1.0 is 0x81 and five zeros. The extended 1.0 ends
    // with its exponent: seven zeros, 0x80 for the explicit leading bit, then FF 3F.
    EXPECT_THAT(writer.Bytes(), ElementsAre(0x01, 0x02, 0x03, 0xFF, 0xFF, 0x04, 0x05, 0x06, 0x07,
                                            0xFE, 0xFF, 0xFF, 0xFF, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0x80, 0xFF, 0x3F, 0xAA, 0xBB));
}

TEST(ByteWriter, FailedReal48AppendsNothing) {
    ByteWriter writer;
    writer.PutU8(7);
    // 1e300 is far beyond the Real48 range, whose largest values are near 1.7e38.
    EXPECT_THROW(writer.PutReal48(1e300L), platform::OverflowError);
    EXPECT_THAT(writer.Bytes(), ElementsAre(7));
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote) {
    ByteWriter writer;
    writer.PutU8(200);
    writer.PutI16(-300);
    // Above 2147483647, so a reader that went through a signed type would return a negative
    // number.
    writer.PutU32(4000000000u);
    writer.PutI32(-5);
    writer.PutF64(0.125);
    // One third has no finite binary form, so the exact comparison below holds only if no mantissa
    // bit is lost.
    writer.PutExtended(-1.0L / 3.0L);
    writer.PutReal48(0.5L);
    const std::vector<std::uint8_t> bytes = writer.Take();

    ByteReader reader(bytes);
    EXPECT_EQ(reader.GetU8(), 200);
    EXPECT_EQ(reader.GetI16(), -300);
    EXPECT_EQ(reader.GetU32(), 4000000000u);
    EXPECT_EQ(reader.GetI32(), -5);
    EXPECT_EQ(reader.GetF64(), 0.125);
    EXPECT_EQ(reader.GetExtended(), -1.0L / 3.0L);
    EXPECT_EQ(reader.GetReal48(), 0.5L);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ByteReader, ReadingPastTheEndThrowsAndConsumesNothing) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.GetU16(), 0x0201);
    EXPECT_THAT([&] { reader.GetU32(); },
                ThrowsMessage<platform::TruncatedError>(
                    StrEq("record truncated: 4 bytes needed at offset 2, 1 left")));
    EXPECT_EQ(reader.Position(), 2u);
    // The failed four-byte read left the position at 2, so the last byte can still be fetched.
    EXPECT_EQ(reader.GetU8(), 0x03);
    EXPECT_THROW(reader.GetU8(), platform::TruncatedError);
    EXPECT_THROW(reader.Skip(1), platform::TruncatedError);
}

}  // namespace
