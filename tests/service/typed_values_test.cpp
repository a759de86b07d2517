/*
 * Pins how typed text and computed numbers become bytes and words. Text is parsed as decimal, as
 * hex after a $, or as bare hex digits, and long doubles are rounded; the result must then fit the
 * range of its field. Text that is no number raises ConvertError, a number that does not fit
 * RangeError.
 */
#include "service/typed_values.h"

#include <gmock/gmock.h>

#include <limits>

#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(TypedValues, NumbersThatFitTheirField) {
    EXPECT_EQ(ParseByte("255", "regnr"), 255);
    EXPECT_EQ(ParseByte(" 7 ", "regnr"), 7);
    EXPECT_EQ(ParseByte("$1F", "regnr"), 31);
    EXPECT_EQ(ParseWord("65535", "code"), 65535);
    EXPECT_EQ(ParseHexWord("300", "address"), 0x300);
    EXPECT_EQ(ParseHexByte("0C", "byte 1"), 12);
    EXPECT_EQ(ParseHexByte("ff", "byte 1"), 255);
    EXPECT_EQ(RoundedWord(32768.0L, "dac-code"), 32768);
    EXPECT_EQ(RoundedWord(2.5L, "dac-code"), 2);  // halves to even
    EXPECT_EQ(RoundedByte(254.6L, "Slotnr"), 255);
}

TEST(TypedValues, TextThatIsNoNumberOrDoesNotFitRaises) {
    EXPECT_THAT([] { ParseByte("256", "regnr"); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("\"regnr\" 256 is outside 0 to 255 (type a value that fits)")));
    EXPECT_THAT([] { ParseWord("-1", "code"); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("\"code\" -1 is outside 0 to 65535 (type a value that fits)")));
    EXPECT_THAT([] { ParseByte("1x", "regnr"); },
                ThrowsMessage<platform::ConvertError>(StrEq("'1x' is not a valid integer value")));
    // Hex 100 parses, so it fails on range, and the message gives it in decimal.
    EXPECT_THAT([] { ParseHexByte("100", "byte 1"); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("\"byte 1\" 256 is outside 0 to 255 (type a value that fits)")));
    // Nine hex digits fail as text, not as a number out of range.
    for (const char* text : {"", "$10", "-1", "G1", "1 2", "123456789"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseHexWord(text, "address"), platform::ConvertError);
    }
    EXPECT_THROW(RoundedWord(65535.5L, "dac-code"), platform::RangeError);  // rounds to 65536
    // Rounding comes before the range check: -0.6 becomes -1 and is refused, while 254.6 became
    // 255 and fitted.
    EXPECT_THROW(RoundedByte(-0.6L, "Slotnr"), platform::RangeError);
    EXPECT_THROW(RoundedWord(std::numeric_limits<long double>::quiet_NaN(), "dac-code"),
                 platform::RangeError);
}

}  // namespace
