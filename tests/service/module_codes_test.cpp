/*
 * Checks the codes of the ITEST, ICAL and IMUX modules and the texts made from reply bytes. An
 * index within its list becomes an address or a command byte, an index outside it raises a
 * RangeError, and a reply byte is turned into text by four functions that are each given the same
 * byte. All are plain functions, so no channel is needed.
 */
#include "service/module_codes.h"

#include <gmock/gmock.h>

#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(ModuleCodes, AddressesAndCommandsOfTheWorkedExamples) {
    EXPECT_EQ(ItestAddress(3), 98);
    EXPECT_EQ(ItestInputMuxCommand(6), 134);    // "Temp intern"
    // Passing true adds 64: item 9 is 160 + 9 = 169 without it and 233 with it.
    EXPECT_EQ(ItestLoadCommand(9, true), 233);  // "WE 1 kohm"
    EXPECT_EQ(ItestLoadCommand(9, false), 169);
    EXPECT_EQ(IcalAddress(0), 3);
    // The same 64 applies here over a base of 128: 128 + 11 = 139 for false, 203 for true.
    EXPECT_EQ(IcalLoadCommand(11, true), 203);  // "22 nF"
    EXPECT_EQ(IcalLoadCommand(11, false), 139);
    EXPECT_EQ(ImuxAddress(7), 225);
    EXPECT_EQ(ImuxChannelCommand(8), 136);
    EXPECT_EQ(ItestOutputMuxCommand(15), 159);   // "Analog in 8"
    EXPECT_EQ(ItestLoadCommand(24, true), 248);  // "compl 750/250"
}

TEST(ModuleCodes, IndicesOutsideTheirListsRaise) {
    EXPECT_THAT([] { ItestAddress(8); },
                ThrowsMessage<platform::RangeError>(StrEq("board number 8 is outside 0 to 7")));
    EXPECT_THAT(
        [] { ItestLoadCommand(25, true); },
        ThrowsMessage<platform::RangeError>(StrEq("ITEST load item 25 is outside 0 to 24")));
    EXPECT_THROW(IcalLoadCommand(17, false), platform::RangeError);
    EXPECT_THROW(ItestInputMuxCommand(-1), platform::RangeError);
    EXPECT_THROW(ImuxChannelCommand(9), platform::RangeError);
}

TEST(ModuleCodes, ReplyTexts) {
    struct Case {
        // Kept as int so that the trace prints a number and not a character; the cast in the loop
        // makes the byte.
        int reply;
        const char* command;
        const char* commandData;
        const char* minibooster;
        const char* interrupt;
    };
    // 128 and 255 show a minus before the unsigned value, not a two's complement reading (255
    // would be -1), and the data text drops the number for both.
    const Case cases[] = {
        {0, "0", "0", "old 40A10V", "present"},
        {1, "1", "1", "new 40A10V", "not present"},
        {2, "2", "2", "new 10A50V", "not present"},
        {16, "16", "16", "mini 1A100V", "not present"},
        {32, "32", "32", "mini 10A10V", "not present"},
        {48, "48", "48", "mini 5A20V", "not present"},
        {64, "64", "64", "mini 20A5V", "not present"},
        {127, "127", "127", "unknown type", "not present"},
        {128, "-128", "-  -", "unknown type", "not present"},
        {255, "-255", "-  -", "none detected", "not present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto reply = static_cast<std::uint8_t>(c.reply);
        EXPECT_EQ(CommandResponseText(reply), c.command);
        EXPECT_EQ(CommandDataResponseText(reply), c.commandData);
        EXPECT_EQ(MiniboosterTypeText(reply), c.minibooster);
        EXPECT_EQ(CurrentInterruptText(reply), c.interrupt);
    }
}

}  // namespace
