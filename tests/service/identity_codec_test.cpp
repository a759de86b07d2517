/*
 * Checks how the identity fields of an instrument record turn into bytes and back: the serial
 * number as six characters, the ship date and hardware revision as 16-bit words with the low byte
 * first. ConfigWord is the way back for both words. Values that do not fit must raise with a
 * message that tells the user what to do, so the texts are compared in full.
 */
#include "service/identity_codec.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>

#include "platform/date_time.h"
#include "platform/errors.h"

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(IdentityCodec, SerialNumberReadsWithItsPrefixAndWritesSixCharacters) {
    EXPECT_EQ(SerialNumberText({'1', '2', '3', '4', '5', '6'}), "KX123456");
    // Zero bytes are kept as characters, so the expected text is built with a length; a plain
    // literal would end at the first zero.
    EXPECT_EQ(SerialNumberText({0, 0, 0, 0, 0, 0}), std::string("KX") + std::string(6, '\0'));
    EXPECT_THAT(SerialNumberBytes("A01234"), ElementsAre('A', '0', '1', '2', '3', '4'));
    // Characters after the sixth are dropped without an error, while fewer than six raise.
    EXPECT_THAT(SerialNumberBytes("A0123456"), ElementsAre('A', '0', '1', '2', '3', '4'));
    EXPECT_THAT([] { SerialNumberBytes("A0123"); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("the instrument record's serial number \"A0123\" has 5 characters, 6 "
                          "are needed (connect the instrument so that its record holds its serial "
                          "number)")));
}

TEST(IdentityCodec, ShipDateIsTheDayNumberLowByteFirst) {
    // 1 January 2024 is day 45292 = 176 * 256 + 236; the time of day does not count.
    EXPECT_THAT(ShipDateBytes(platform::EncodeDate(2024, 1, 1) + 0.75), ElementsAre(236, 176));
    EXPECT_EQ(ConfigWord(236, 176), 45292);
    EXPECT_THAT(ShipDateBytes(65535.5), ElementsAre(255, 255));
    EXPECT_THAT([] { ShipDateBytes(65536); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("the day number 65536 of today does not fit the ship date's 16 bits (0 "
                          "to 65535, up to 4 June 2079; check the computer's clock)")));
    // Cutting off the fraction would turn -0.5 into the valid day 0, so a negative date must be
    // refused and not rounded into range.
    EXPECT_THROW(ShipDateBytes(-0.5), platform::RangeError);
}

TEST(IdentityCodec, HardwareRevisionMustFitSixteenBits) {
    struct Case {
        const char* text;
        std::uint8_t low;
        std::uint8_t high;
    };
    // 258 is 1 * 256 + 2, so the low byte is 2 and the high byte 1. A leading $ marks hexadecimal:
    // $FF is 255.
    const Case cases[] = {{"258", 2, 1}, {"0", 0, 0}, {"65535", 255, 255}, {"$FF", 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(HardwareRevisionBytes(c.text), ElementsAre(c.low, c.high));
    }
    EXPECT_EQ(ConfigWord(2, 1), 258);
    EXPECT_THAT([] { HardwareRevisionBytes("65536"); },
                ThrowsMessage<platform::RangeError>(StrEq(
                    "the hardware revision 65536 is outside 0 to 65535 (type a revision that fits "
                    "16 bits)")));
    // A whole number outside the range raises RangeError; text that is no number, as below, raises
    // ConvertError.
    EXPECT_THROW(HardwareRevisionBytes("-1"), platform::RangeError);
    // The message names the field and what to type, as the other service messages do.
    EXPECT_THAT([] { HardwareRevisionBytes("1a"); },
                ThrowsMessage<platform::ConvertError>(
                    StrEq("the hardware revision '1a' is not a whole number (type a revision "
                          "from 0 to 65535)")));
}

}  // namespace
