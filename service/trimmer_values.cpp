/*
 * Turns bytes and words read from an instrument into text and fields for display, and packs four
 * switches into one register byte. The trimmer values take two routes: DistributeTrimmerValues
 * walks the kDestinations table and fetches its values through ValueOf, while TrimmerListLines
 * numbers the low and high values without the table. DeviceTypeLabel splits off the kind nibble
 * and leaves the wording for instruments without ICS board to TorvaneDetail. The functions share
 * no changing state, so they can be called in any order.
 */
#include "service/trimmer_values.h"

#include <cstddef>
#include <iterator>

#include "platform/number_text.h"

namespace {

enum class Source : std::uint8_t { TrimDac, Low, High };

// One row of the distribution: which value goes to which field, and whether only instruments
// with the bit-11 flag show that field.
struct Destination {
    Source source;
    // ValueOf does not check this index, so it must stay within 0 to 3, the size of the arrays in
    // TrimmerReadBack.
    std::size_t index;  // 0-based within its source
    const char* group;
    const char* field;
    bool onlyWithBit11;
};

// The order of the rows is the order of the fields handed out, and one value may feed several
// rows. The first and last low values have no row here and show up in TrimmerListLines alone.
// Group and field texts are passed on letter for letter, double blanks included.
constexpr Destination kDestinations[] = {
    {Source::TrimDac, 0, "signals", "BiStat  offset", false},
    {Source::TrimDac, 0, "Gemmel", "CF offset", false},
    {Source::TrimDac, 0, "qvb4x trimmers", "Bipot", false},
    {Source::TrimDac, 0, "Ramsk trimmers", "CF", false},
    {Source::TrimDac, 0, "ics50 trimmers", "Bipot", true},
    {Source::TrimDac, 1, "signals", "Ediffamp offset", false},
    {Source::TrimDac, 1, "Gemmel", "Ediffamp offset", false},
    {Source::TrimDac, 1, "qvb4x trimmers", "Emeter", false},
    {Source::TrimDac, 1, "Ramsk trimmers", "Emeter", false},
    {Source::TrimDac, 1, "ics50 trimmers", "Emeter", true},
    {Source::TrimDac, 2, "signals", "CFshunt offset", false},
    {Source::TrimDac, 2, "Gemmel", "CF gain1 offset", false},
    {Source::TrimDac, 2, "qvb4x trimmers", "shunt", false},
    {Source::TrimDac, 2, "Ramsk trimmers", "gain1", false},
    {Source::TrimDac, 2, "Ostrel modules", "shunt", true},
    {Source::TrimDac, 3, "signals", "CF 1x10x offset", false},
    {Source::TrimDac, 3, "Gemmel", "CF Gain10 offset", false},
    {Source::TrimDac, 3, "qvb4x trimmers", "CF1/10", false},
    {Source::TrimDac, 3, "Ramsk trimmers", "gain10", false},
    {Source::TrimDac, 3, "ics50 trimmers", "CF1/10", true},
    {Source::Low, 1, "Dunmere trimmers", "Emeter", false},
    {Source::Low, 2, "Dunmere trimmers", "Shunt", false},
    {Source::High, 0, "qvb4x trimmers", "pDAC", false},
    {Source::High, 0, "ics50 trimmers", "pDAClo", true},
    {Source::High, 1, "qvb4x trimmers", "pDACgain", false},
    {Source::High, 1, "ics50 trimmers", "pDACgain", true},
    {Source::High, 2, "qvb4x trimmers", "pDAChi", false},
    {Source::High, 2, "ics50 trimmers", "pDAChi", true},
    {Source::High, 3, "Ostrel modules", "Eref_Ostrel", true},
};

// High leaves the switch and is served by the final return, so that every path returns a value.
std::uint16_t ValueOf(const TrimmerReadBack& values, Source source, std::size_t index) {
    switch (source) {
        case Source::TrimDac:
            return values.trimDacs[index];
        case Source::Low:
            return values.low[index];
        case Source::High:
            break;
    }
    return values.high[index];
}

// The detail after "Torvane" of an instrument without ICS board, by its PLD kind.
std::string TorvaneDetail(std::uint8_t kind, std::uint8_t pldIdentity, std::uint8_t pldModel,
                          std::uint8_t extraIdentity) {
    // The caller has masked kind to 0 to 15. Kinds 0 to 3, 5 and 13 have no case of their own and
    // end up as "10V"; kind 15 leaves the switch because its name depends on the model byte.
    switch (kind) {
        case 4:
        case 6:
            return "20V";
        case 7:
        case 8:
            return "Pellix";
        case 9:
            return "4.0";
        case 10:
            return "Pellixi";
        case 11:
            return "Ramsk";
        case 12:
            return "4.1";
        case 14:
            return "4.2";
        case 15:
            break;
        default:
            return "10V";
    }
    static constexpr const char* kModels[] = {"Torvane", "Torvane.Pellix", "Brisane",
                                              "Ramsk2",  "PellixE",        "Dunmere"};
    // The size check keeps a model byte above 5 from indexing past the table. Such a device is
    // named like model 3, but the number appended below still tells the two apart.
    const std::string model = pldModel < std::size(kModels) ? kModels[pldModel] : "Ramsk2";
    // For identity 0x3F, model 5 and extra byte 2 this gives "Dunmere;5;2;3", the last number
    // being the high nibble of the identity.
    return model + ";" + platform::IntToStr(pldModel) + ";" + platform::IntToStr(extraIdentity) +
           ";" + platform::IntToStr(pldIdentity >> 4);
}

}  // namespace

std::vector<TrimmerField> DistributeTrimmerValues(const TrimmerReadBack& values, bool optionBit11) {
    std::vector<TrimmerField> fields;
    // With the flag all 29 rows are handed out, without it the 21 that are not marked
    // onlyWithBit11.
    for (const Destination& d : kDestinations)
        if (optionBit11 || !d.onlyWithBit11)
            fields.push_back({d.group, d.field, ValueOf(values, d.source, d.index)});
    return fields;
}

std::vector<std::string> TrimmerListLines(const TrimmerReadBack& values) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint16_t value = i < 4 ? values.low[i] : values.high[i - 4];
        lines.push_back(platform::IntToStr(static_cast<std::int64_t>(i + 1)) + " = " +
                        platform::IntToStr(value));
    }
    return lines;
}

std::string DeviceTypeLabel(bool icsBoard, std::uint8_t pldIdentity, std::uint8_t pldModel,
                            std::uint8_t extraIdentity) {
    const std::uint8_t kind = pldIdentity & 15;
    // With an ICS board the model and extra bytes play no part. Kind 11 gives "Brisane 50", kind
    // 10 just "Brisane " with its trailing blank.
    if (icsBoard) return std::string("Brisane ") + (kind > 10 ? "50" : "");
    return "Torvane " + TorvaneDetail(kind, pldIdentity, pldModel, extraIdentity);
}

SyncSignals DecodeSyncSignals(std::uint8_t register798) {
    // The values fill SyncSignals by position, so they must follow the order of its members. 21 (1
    // + 4 + 16) sets all three; the other bits are ignored.
    return {(register798 & 1) != 0, (register798 & 4) != 0, (register798 & 16) != 0};
}

std::uint8_t SyncControlByte(bool socEnable, bool socSourceExternal, bool syncEventOut,
                             bool atmelSerialPortSelected) {
    // Bit 3 is inverted: all switches off gives 8, while the first and third switch with the
    // serial port selected give 1 + 4 = 5. Bit 2 means something else when the register is read,
    // so a byte read back is not a byte to write.
    return static_cast<std::uint8_t>((socEnable ? 1 : 0) | (socSourceExternal ? 2 : 0) |
                                     (syncEventOut ? 4 : 0) | (atmelSerialPortSelected ? 0 : 8));
}
