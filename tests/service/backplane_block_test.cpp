/*
 * Checks the 16-byte backplane block both ways, decoding bytes into fields and labels and encoding
 * fields with a date and CRC, and then the refusal of fields that do not fit.
 */
#include "service/backplane_block.h"

#include <gmock/gmock.h>

#include "platform/date_time.h"
#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(BackplaneBlock, ReadShowsEveryFieldAndTheStoredCrc) {
    const BackplaneBlock block = {0x34, 0x12, 12,  2, 1, 'A', '1', '2',
                                  '3',  '4',  '5', 5, 3, 24,  7,   3};
    const BackplaneIdentity id = DecodeBackplaneBlock(block);
    EXPECT_EQ(id.slot, 3);
    EXPECT_EQ(id.config, 7);
    EXPECT_EQ(id.hardwareId, 12);
    // Two-byte values are stored low byte first: 2 + 1 * 256 = 258, and likewise 0x34, 0x12 is
    // 0x1234.
    EXPECT_EQ(id.revision, 258);
    EXPECT_EQ(id.serial, "A12345");
    EXPECT_EQ(id.storedCrc, 0x1234);  // shown as stored although it is wrong
    EXPECT_EQ(id.dateLabel, "D:M:Y = 5:3:24");
    EXPECT_EQ(id.rawLabel, "52:18:12:2:1:65:49:50:51:52:53:5:3:24:7:3");
}

TEST(BackplaneBlock, WriteDatesTheBlockAndSealsItWithItsCrc) {
    // The serial has seven characters; the block takes the first six and drops the '6'.
    const BackplaneFields fields{3, 7, 12, 258, "A123456"};
    const BackplaneBlock block = EncodeBackplaneBlock(fields, platform::EncodeDate(2024, 3, 5));
    // CRC 35744 = 0x8BA0 of bytes 2..15 by the instrument's table rule, worked out apart.
    const BackplaneBlock expected = {160, 139, 12,  2, 1, 'A', '1', '2',
                                     '3', '4', '5', 5, 3, 24,  7,   3};
    EXPECT_EQ(block, expected);
    // The CRC leaves out bytes 0 and 1, where it is stored, so the sealed block gives the same
    // value again: 160 + 139 * 256 = 35744.
    EXPECT_EQ(BackplaneCrc(block), 35744);
    EXPECT_EQ(DecodeBackplaneBlock(block).revision, 258);

    // Only the low 16 bits of the revision are kept.
    const BackplaneBlock wide = EncodeBackplaneBlock({0, 0, 0, 0x12345, "ABCDEF"}, 45356);
    // 0x12345 loses its top digit and leaves 0x2345, stored as 0x45, 0x23.
    EXPECT_EQ(wide[3], 0x45);
    EXPECT_EQ(wide[4], 0x23);
}

TEST(BackplaneBlock, WriteRefusesFieldsThatDoNotFit) {
    struct Case {
        BackplaneFields fields;
        const char* message;
    };
    // Each case breaks one field and leaves the others valid, so the message has to name that
    // field.
    const Case cases[] = {
        {{256, 0, 0, 0, "ABCDEF"}, "\"Slotnr\" 256 is outside 0 to 255 (type a value that fits)"},
        {{0, -1, 0, 0, "ABCDEF"}, "\"Config\" -1 is outside 0 to 255 (type a value that fits)"},
        {{0, 0, 300, 0, "ABCDEF"}, "\"HwID\" 300 is outside 0 to 255 (type a value that fits)"},
        {{0, 0, 0, 0, "A1234"},
         "\"SNnr\" \"A1234\" has 5 characters, 6 are needed (type the six-character serial)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THAT([&] { EncodeBackplaneBlock(c.fields, 45356); },
                    ThrowsMessage<platform::RangeError>(StrEq(c.message)));
    }
}

}  // namespace
