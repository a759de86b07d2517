/*
 * Turns board numbers and list positions into the address and command bytes of the bus modules,
 * and reply bytes into label texts. Numbers coming in pass through Checked before they are
 * narrowed to a byte, so an invalid one throws instead of wrapping into some other valid command.
 * Nothing is sent from here; the caller pairs an address with a command.
 */
#include "service/module_codes.h"

#include <string_view>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

constexpr int kItestInputItems = 16;
constexpr int kItestOutputItems = 16;
constexpr int kItestLoadItems = 25;
constexpr int kIcalLoadItems = 17;
constexpr int kImuxChannels = 9;

// The count is exclusive: with 16 items, 15 passes and 16 throws "... 16 is outside 0 to 15".
int Checked(int value, int count, std::string_view what) {
    if (value < 0 || value >= count)
        throw platform::RangeError(std::string(what)
                                       .append(" ")
                                       .append(platform::IntToStr(value))
                                       .append(" is outside 0 to ")
                                       .append(platform::IntToStr(count - 1)));
    return value;
}

// The board takes the upper three bits and the module number the lower five. Board 3 with module 2
// gives 98; the highest, board 7 with module 3, gives 227 and still fits a byte.
std::uint8_t BoardAddress(int board, int module) {
    return static_cast<std::uint8_t>(32 * Checked(board, 8, "board number") + module);
}

}  // namespace

std::uint8_t ImuxAddress(int board) { return BoardAddress(board, 1); }
std::uint8_t ItestAddress(int board) { return BoardAddress(board, 2); }
std::uint8_t IcalAddress(int board) { return BoardAddress(board, 3); }

std::uint8_t ItestInputMuxCommand(int index) {
    return static_cast<std::uint8_t>(128 + Checked(index, kItestInputItems, "input MUX item"));
}

// Starts where the 16 input items end: inputs take 128 to 143, outputs 144 to 159, and loads
// follow from 160.
std::uint8_t ItestOutputMuxCommand(int index) {
    return static_cast<std::uint8_t>(144 + Checked(index, kItestOutputItems, "output MUX item"));
}

std::uint8_t ItestLoadCommand(int index, bool boxChecked) {
    // The box adds 64: item 5 is 165 without it and 229 with it.
    return static_cast<std::uint8_t>((boxChecked ? 224 : 160) +
                                     Checked(index, kItestLoadItems, "ITEST load item"));
}

std::uint8_t IcalLoadCommand(int index, bool boxChecked) {
    // Items give 128 to 144, or 192 to 208 with the box. These overlap the ITEST commands, so the
    // module address has to tell them apart.
    return static_cast<std::uint8_t>((boxChecked ? 192 : 128) +
                                     Checked(index, kIcalLoadItems, "ICAL load item"));
}

std::uint8_t ImuxChannelCommand(int channel) {
    return static_cast<std::uint8_t>(128 + Checked(channel, kImuxChannels, "IMUX channel"));
}

std::string CommandResponseText(std::uint8_t reply) {
    // A reply of 5 gives "5", and 200 gives "-200"; the minus is a mark, not a sign.
    std::string text = reply < 128 ? "" : "-";
    return text.append(platform::IntToStr(reply));
}

std::string CommandDataResponseText(std::uint8_t reply) {
    return reply < 128 ? platform::IntToStr(reply) : "-  -";
}

std::string MiniboosterTypeText(std::uint8_t reply) {
    switch (reply) {
        case 0:
            return "old 40A10V";
        case 1:
            return "new 40A10V";
        case 2:
            return "new 10A50V";
        case 16:
            return "mini 1A100V";
        case 32:
            return "mini 10A10V";
        case 48:
            return "mini 5A20V";
        case 64:
            return "mini 20A5V";
        case kNoModuleReply:
            return "none detected";
        default:
            return "unknown type";
    }
}

std::string CurrentInterruptText(std::uint8_t reply) {
    // The no-module reply 255 also ends up as "not present".
    return reply == 0 ? "present" : "not present";
}
