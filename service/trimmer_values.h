#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The service window's trimmer read-back and device-type detection, apart from the controls
// they fill.

// The twelve values of a read-back: the trim DACs w1..w4, the low values L1..L4 and the high
// values H1..H4 of the three trimmer queries.
struct TrimmerReadBack {
    std::array<std::uint16_t, 4> trimDacs{};
    std::array<std::uint16_t, 4> low{};
    std::array<std::uint16_t, 4> high{};
};

// One field the read-back fills: its group (or tab) and its caption.
struct TrimmerField {
    std::string group;
    std::string field;
    std::uint16_t value = 0;
};

// Every field the read-back fills, value by value; the fields of the "ics50 trimmers" and
// "Ostrel modules" groups only when the instrument record has the flag of bit 11 of the
// option word.
std::vector<TrimmerField> DistributeTrimmerValues(const TrimmerReadBack& values, bool optionBit11);
// The eight lines of the read-back's list: "1 = " L1 .. "4 = " L4, "5 = " H1 .. "8 = " H4.
std::vector<std::string> TrimmerListLines(const TrimmerReadBack& values);

// Memory bytes of the device-type detection.
inline constexpr std::uint16_t kPldModelAddress = 797;
inline constexpr std::uint16_t kSyncRegisterAddress = 798;
inline constexpr std::uint16_t kPldIdentityAddress = 799;
inline constexpr std::uint16_t kIdentityExtraAddress = 828;

// The detection's label from whether an ICS board answered and the bytes at 799 (kind in the
// low nibble, version in the high), 797 (model of a kind-15 device) and 828.
std::string DeviceTypeLabel(bool icsBoard, std::uint8_t pldIdentity, std::uint8_t pldModel,
                            std::uint8_t extraIdentity);

// The synchronisation register as read: bit 0 start of conversion, bit 2 sync input, bit 4
// master.
struct SyncSignals {
    bool adcStartOfConversion = false;
    bool syncInput = false;
    bool master = false;
};
SyncSignals DecodeSyncSignals(std::uint8_t register798);
// The byte written to the register: bit 0 start-of-conversion enable, bit 1 its source
// external, bit 2 sync event output, bit 3 set when the Atmel serial port is not selected.
std::uint8_t SyncControlByte(bool socEnable, bool socSourceExternal, bool syncEventOut,
                             bool atmelSerialPortSelected);
