/*
 * Turns the use of a control into calls on the channel's command sets. A caller finds a row by its
 * group and control captions and runs its act with the channel and a SerialControlInput. The
 * action first works out its address, command and data from the typed texts and list states, then
 * sends over the cell bus, the peripheral port or the instrument object. Rows that show a reply
 * return it as text; the others return an empty string. The two backplane functions at the end
 * work outside the table and move one whole block. Nothing here keeps state between calls.
 */
#include "service/serial_output_controls.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"
#include "service/module_codes.h"
#include "service/service_channel.h"
#include "service/typed_values.h"

namespace {

using Input = SerialControlInput;
using Channel = ServiceChannel;

// Returns a reference into the input, valid only while the input lives. An index past the end
// gives a static string instead, so a short texts list never leads to an out-of-range read or a
// dangling reference.
const std::string& Text(const Input& input, std::size_t index) {
    static const std::string empty;
    return index < input.texts.size() ? input.texts[index] : empty;
}

// For command pairs where "on" is the "off" code plus one: with off = 128, state 0 gives 128 and
// any other state gives 129. It does not suit pairs that lie further apart, such as the
// femtobooster's.
std::uint8_t Switch(const Input& input, std::uint8_t off) {
    return static_cast<std::uint8_t>(off + (input.state != 0 ? 1 : 0));
}

// Takes the address before the command, while SendCellBusCommand takes the command first. Both are
// bytes, so a swapped pair would compile without complaint. The reply is returned for the rows
// that show it; the switching rows drop it.
std::uint8_t CellBus(Channel& c, std::uint8_t address, std::uint8_t command) {
    return c.direct.SendCellBusCommand(command, address);
}

// The ITEST settings go over the DB37 port or the cell bus.
std::string Itest(Channel& c, const Input& input, std::uint8_t command) {
    // The command byte arrives ready made; only the address is derived here, from the board
    // number, and it is the same for both routes.
    const std::uint8_t address = ItestAddress(input.board);
    if (input.via)
        static_cast<void>(c.direct.SendPeripheralCommand(command, address));
    else
        static_cast<void>(c.direct.SendCellBusCommand(command, address));
    return {};
}

// Returns the index unchanged when it lies in 0 to items - 1 and throws otherwise, naming the
// list. For a list of 5 items, 4 passes, while 5 and -1 are refused.
std::int32_t ListIndex(std::int32_t index, std::int32_t items, std::string_view list) {
    if (index < 0 || index >= items)
        throw platform::RangeError(std::string("\"")
                                       .append(list)
                                       .append("\" item ")
                                       .append(platform::IntToStr(index))
                                       .append(" is outside 0 to ")
                                       .append(platform::IntToStr(items - 1)));
    return index;
}

// A number edit rounded into a signed 32-bit integer.
std::int32_t RoundedInt32(std::string_view text, std::string_view field) {
    // Parsed as long double and tested before rounding, because converting an out-of-range
    // floating value to an integer is undefined.
    const long double value = platform::StrToFloat(text);
    // The finite test is needed for NaN, which makes both comparisons below false and would slip
    // through them. The limits apply to the unrounded value, so 2147483647.4 is refused although
    // it would round to a number that fits.
    if (!std::isfinite(value) ||
        value < static_cast<long double>(std::numeric_limits<std::int32_t>::min()) ||
        value > static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
        throw platform::RangeError(std::string("\"").append(field).append(
            "\" does not fit a 32-bit integer (type a smaller value)"));
    return static_cast<std::int32_t>(platform::Round(value));
}

// The command of a list's item: base + index, the index checked against the list's length.
std::uint8_t ListCommand(int base, std::int32_t index, std::int32_t items, std::string_view list) {
    // The index is checked, the sum is not: base + items - 1 must stay within 255 or the cast
    // would wrap. The highest use here is base 192 with 12 items, which ends at 203.
    return static_cast<std::uint8_t>(base + ListIndex(index, items, list));
}

// The box picks between two bus addresses; the command codes are the same for both.
std::uint8_t BrisanePlusAddress(const Input& input) {
    return input.box ? kBrisanePlusTypeIIAddress : kBrisanePlusAddress;
}

// The midpoint and load codes are sent as a pair by "set DAC midpoint"; the frequency limit is the
// full scale that FemtoFrequency maps to 65535.
constexpr std::uint8_t kFemtoDacMidpoint = 197;
constexpr std::uint8_t kFemtoDacLoad = 133;
constexpr long double kFemtoMaxMHz = 25.0L;

// Both texts are parsed before the port is chosen, address first, so that edit is the one reported
// when both are wrong. The send calls take the two bytes the other way round, command then
// address.
std::string SendCommand(Channel& c, const Input& input) {
    const std::uint8_t address = ParseByte(Text(input, 0), "address");
    const std::uint8_t command = ParseByte(Text(input, 1), "command");
    // Only index 1 selects the peripheral call; every other index goes over the cell bus.
    const std::uint8_t reply = input.state == 1 ? c.direct.SendPeripheralCommand(command, address)
                                                : c.direct.SendCellBusCommand(command, address);
    return CommandResponseText(reply);
}

// Works as SendCommand does with a 16-bit data word added, but takes its port from the via flag
// instead of from state, and words the reply with a different function.
std::string SendCommandData(Channel& c, const Input& input) {
    const std::uint8_t address = ParseByte(Text(input, 0), "address");
    const std::uint8_t command = ParseByte(Text(input, 1), "command");
    const std::uint16_t data = ParseWord(Text(input, 2), "data");
    const std::uint8_t reply = input.via
                                   ? c.direct.SendPeripheralCommandData(command, address, data)
                                   : c.direct.SendCellBusCommandData(command, address, data);
    return CommandDataResponseText(reply);
}

// Scales MHz linearly to a 16-bit code, with 25 MHz as 65535: 10 MHz gives 10 * 65535 / 25 =
// 26214. The code is complete before the instrument is called, so a text that fails to convert
// sets nothing.
std::string FemtoFrequency(Channel& c, const Input& input) {
    const long double mhz = platform::StrToFloat(Text(input, 0));
    const std::uint16_t code = RoundedWord(mhz * 65535.0L / kFemtoMaxMHz, "frequency");
    c.instrument.SetFemtoBoosterFrequency(code, 0);
    return {};
}

// The false argument asks for a read, and the value argument is then passed as 0. The byte that
// comes back is shown as a decimal number.
std::string GemmelRead(Channel& c, const Input& input) {
    const std::uint8_t address = ParseByte(Text(input, 0), "address");
    return platform::IntToStr(c.direct.AccessBackplaneEeprom(false, address, 0));
}

// Same call as GemmelRead with true for a write. Its result is dropped, so the control shows
// nothing; a "Read" is needed to see what the address holds.
std::string GemmelWrite(Channel& c, const Input& input) {
    const std::uint8_t address = ParseByte(Text(input, 0), "address");
    const std::uint8_t value = ParseByte(Text(input, 1), "value");
    static_cast<void>(c.direct.AccessBackplaneEeprom(true, address, value));
    return {};
}

// Captureless lambdas keep each row's action beside its control.
constexpr ControlRow kRows[] = {
    // "command": texts address, command; state is the "via port" index.
    {"command", "Send", SendCommand},
    // "command +data": texts address, command, data; via is "via DB37".
    {"command +data", "Send", SendCommandData},
    // "ITEST": board from "sequencenr", via is "via D37", box the one beside "Set load".
    {"ITEST", "set input MUX",
     [](Channel& c, const Input& in) { return Itest(c, in, ItestInputMuxCommand(in.state)); }},
    {"ITEST", "set output MUX",
     [](Channel& c, const Input& in) { return Itest(c, in, ItestOutputMuxCommand(in.state)); }},
    {"ITEST", "Set load",
     [](Channel& c, const Input& in) { return Itest(c, in, ItestLoadCommand(in.state, in.box)); }},
    {"ITEST", "All loads off",
     [](Channel& c, const Input&) {
         // Takes no board or port from the input, so this row acts the same whatever the group's
         // other controls show.
         static_cast<void>(c.direct.ItestLoadsOff());
         return std::string();
     }},
    // texts: sequence number, code.
    {"ITEST", "send code",
     [](Channel& c, const Input& in) {
         // The two conversions stand in separate statements, which fixes their order: the sequence
         // is checked before the code. As arguments of one call their order would be unspecified.
         const std::int32_t sequence = RoundedInt32(Text(in, 0), "sequence");
         const std::int32_t code = RoundedInt32(Text(in, 1), "code");
         static_cast<void>(c.direct.SendItestCode(sequence, code));
         return std::string();
     }},
    {"IMUX", "Set channel",
     [](Channel& c, const Input& in) {
         // Board and channel come from different controls: board selects the module's address and
         // state the command sent to it.
         const std::uint8_t address = ImuxAddress(in.board);
         CellBus(c, address, ImuxChannelCommand(in.state));
         return std::string();
     }},
    {"IMUX", "shared RE/CE ch1",
     [](Channel& c, const Input& in) {
         // The on code is the off code plus 128 (18 and 146), so Switch, which adds one, cannot be
         // used.
         CellBus(c, ImuxAddress(in.board), in.state != 0 ? 146 : 18);
         return std::string();
     }},
    // "BrisanePlus": box is "TYPE II".
    {"BrisanePlus", "Cell on",
     [](Channel& c, const Input& in) {
         // The five BrisanePlus boxes use neighbouring even codes from 128 to 136 for off and the
         // odd code above each for on, so this one sends 128 or 129.
         CellBus(c, BrisanePlusAddress(in), Switch(in, 128));
         return std::string();
     }},
    {"BrisanePlus", "WE-shunt",
     [](Channel& c, const Input& in) {
         CellBus(c, BrisanePlusAddress(in), Switch(in, 130));
         return std::string();
     }},
    {"BrisanePlus", "RE div 1",
     [](Channel& c, const Input& in) {
         CellBus(c, BrisanePlusAddress(in), Switch(in, 132));
         return std::string();
     }},
    {"BrisanePlus", "HiStability",
     [](Channel& c, const Input& in) {
         CellBus(c, BrisanePlusAddress(in), Switch(in, 134));
         return std::string();
     }},
    {"BrisanePlus", "Power",
     [](Channel& c, const Input& in) {
         CellBus(c, BrisanePlusAddress(in), Switch(in, 136));
         return std::string();
     }},
    // "ICAL": board from its "sequencenr", box the one beside "Set load".
    {"ICAL", "Set load",
     [](Channel& c, const Input& in) {
         // Both the list index and the box enter the command; the address depends on the board
         // alone.
         const std::uint8_t address = IcalAddress(in.board);
         CellBus(c, address, IcalLoadCommand(in.state, in.box));
         return std::string();
     }},
    {"ICAL", "Reset",
     [](Channel& c, const Input&) {
         c.instrument.ResetIcal();
         return std::string();
     }},
    {"ICAL", "mode",
     [](Channel& c, const Input& in) {
         // Five items, so the mode passed on is 0 to 4 and the narrowing to a byte loses nothing.
         c.instrument.SetIcalMode(static_cast<std::uint8_t>(ListIndex(in.state, 5, "mode")));
         return std::string();
     }},
    // state: the resistor list's index, second: the capacitor list's.
    {"ICAL", "load",
     [](Channel& c, const Input& in) {
         // Both indexes are checked before the one call that takes them, 0 to 7 for the resistor
         // and 0 to 6 for the capacitor, so a bad capacitor does not leave a new resistor set on
         // its own.
         const auto resistor = static_cast<std::uint8_t>(ListIndex(in.state, 8, "resistor"));
         const auto capacitor = static_cast<std::uint8_t>(ListIndex(in.second, 7, "capacitor"));
         c.instrument.SetIcalLoad(resistor, capacitor);
         return std::string();
     }},
    {"femtobooster", "10 ppm",
     [](Channel& c, const Input& in) {
         // In the four femtobooster boxes the on code is the off code plus 64: 128 and 192 here,
         // then 129 and 193, 130 and 194, 131 and 195.
         CellBus(c, kFemtoboosterAddress, in.state != 0 ? 192 : 128);
         return std::string();
     }},
    {"femtobooster", "100 ppm",
     [](Channel& c, const Input& in) {
         CellBus(c, kFemtoboosterAddress, in.state != 0 ? 193 : 129);
         return std::string();
     }},
    {"femtobooster", "1000 ppm",
     [](Channel& c, const Input& in) {
         CellBus(c, kFemtoboosterAddress, in.state != 0 ? 194 : 130);
         return std::string();
     }},
    {"femtobooster", "HF to WE",
     [](Channel& c, const Input& in) {
         CellBus(c, kFemtoboosterAddress, in.state != 0 ? 195 : 131);
         return std::string();
     }},
    {"femtobooster", "set DAC midpoint",
     [](Channel& c, const Input&) {
         // Two frames in a fixed order, 197 and then 133. The first reply is not looked at before
         // the second frame goes out.
         CellBus(c, kFemtoboosterAddress, kFemtoDacMidpoint);
         CellBus(c, kFemtoboosterAddress, kFemtoDacLoad);
         return std::string();
     }},
    // texts: the "frequency" edit in MHz.
    {"femtobooster", "Set", FemtoFrequency},
    {"femtobooster", "SelectDDS",
     [](Channel& c, const Input&) {
         c.instrument.SelectFemtoBoosterDds();
         return std::string();
     }},
    {"femtobooster", "ResetDDS",
     [](Channel& c, const Input&) {
         c.instrument.ResetFemtoBoosterDds();
         return std::string();
     }},
    {"femtobooster", "DeselectDDS",
     [](Channel& c, const Input&) {
         c.instrument.DeselectFemtoBoosterDds();
         return std::string();
     }},
    {"Current Interrupt module", "module exist ?",
     [](Channel& c, const Input&) {
         // Sends command 0 and keeps the reply, which the switching rows ignore; the text shown is
         // made from that byte.
         return CurrentInterruptText(CellBus(c, kCurrentInterruptAddress, 0));
     }},
    {"Current Interrupt module", "interrupt active",
     [](Channel& c, const Input& in) {
         // Goes through a dedicated call that takes a bool, not through a pair of command codes,
         // so any state other than 0 means active.
         static_cast<void>(c.direct.SetCurrentInterruptActive(in.state != 0));
         return std::string();
     }},
    {"Minibooster", "Cell on",
     [](Channel& c, const Input& in) {
         // The Minibooster address is a constant, so these rows ignore the board number; the box
         // sends 128 or 129.
         CellBus(c, kMiniboosterAddress, Switch(in, 128));
         return std::string();
     }},
    {"Minibooster", "ICE Clamp",
     [](Channel& c, const Input& in) {
         CellBus(c, kMiniboosterAddress, Switch(in, 158));
         return std::string();
     }},
    {"Minibooster", "E hires",
     [](Channel& c, const Input& in) {
         CellBus(c, kMiniboosterAddress, Switch(in, 176));
         return std::string();
     }},
    {"Minibooster", "HiVoltLED",
     [](Channel& c, const Input& in) {
         CellBus(c, kMiniboosterAddress, Switch(in, 208));
         return std::string();
     }},
    {"Minibooster", "Rstab",
     [](Channel& c, const Input& in) {
         // Twelve items from base 144 give the commands 144 to 155; item 3 sends 147.
         CellBus(c, kMiniboosterAddress, ListCommand(144, in.state, 12, "Rstab"));
         return std::string();
     }},
    {"Minibooster", "CR",
     [](Channel& c, const Input& in) {
         CellBus(c, kMiniboosterAddress, ListCommand(160, in.state, 19, "CR"));
         return std::string();
     }},
    {"Minibooster", "Dummy",
     [](Channel& c, const Input& in) {
         // Twelve items from base 192 give the commands 192 to 203.
         CellBus(c, kMiniboosterAddress, ListCommand(192, in.state, 12, "Dummy"));
         return std::string();
     }},
    {"Minibooster", "Read type",
     [](Channel& c, const Input&) {
         // Command 0 asks for the type and command 1, in the next row, for the status. The type
         // byte is turned into words, the status byte is shown as a plain number.
         return MiniboosterTypeText(CellBus(c, kMiniboosterAddress, 0));
     }},
    {"Minibooster", "Read status",
     [](Channel& c, const Input&) {
         return platform::IntToStr(CellBus(c, kMiniboosterAddress, 1));
     }},
    // "Gemmel eeprom": texts address (and value for "Write").
    {"Gemmel eeprom", "Read", GemmelRead},
    {"Gemmel eeprom", "Write", GemmelWrite},
};

}  // namespace

// The span refers to a constant array with static lifetime, so it and the rows in it may be kept
// for as long as the program runs.
std::span<const ControlRow> SerialOutputControls() { return kRows; }

// Compares both captions exactly, case included. The group is needed because captions repeat:
// "Cell on" is in both "BrisanePlus" and "Minibooster", and "Set load" in both "ITEST" and "ICAL".
const ControlRow& SerialOutputControl(std::string_view group, std::string_view control) {
    for (const ControlRow& row : kRows)
        if (row.group == group && row.control == control) return row;
    throw std::out_of_range("no control \"" + std::string(control) + "\" in group \"" +
                            std::string(group) + "\"");
}

// The block is zeroed first because the read's result is dropped: bytes that a failed read leaves
// untouched are then decoded as zeros, not as whatever the stack held.
BackplaneIdentity ReadBackplaneIdentity(ServiceChannel& channel) {
    BackplaneBlock block{};
    static_cast<void>(channel.direct.ReadBackplaneEeprom(block));
    return DecodeBackplaneBlock(block);
}

// The block is encoded in full before the write, so an exception from the encoding leaves the
// EEPROM as it was.
std::uint16_t WriteBackplaneIdentity(ServiceChannel& channel, const BackplaneFields& fields,
                                     double today) {
    const BackplaneBlock block = EncodeBackplaneBlock(fields, today);
    static_cast<void>(channel.direct.WriteBackplaneEeprom(block));
    // Computed from the local block that was sent, not from one read back, so the value returned
    // does not confirm that the write succeeded.
    return BackplaneCrc(block);
}
