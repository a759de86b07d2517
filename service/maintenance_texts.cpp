/*
 * Builds the maintenance window's texts from plain values and flags, without touching the
 * instrument. The designation is put together from a model word, a front-end variant and a series
 * of suffixes, each of them empty when it does not apply.
 */
#include "service/maintenance_texts.h"

namespace {

constexpr std::uint16_t kUsbPoweredBit = 4;

// The order decides: a Mirlo also carries the Brisane flag, so it has to be tested first.
std::string ModelWord(const DerivedFlags& flags) {
    if (flags.IsGemmelS) return "GemmelS";
    if (flags.IsMirlo) return "Mirlo";
    if (flags.IsBrisane) return "Brisane";
    if (flags.IsDunmere) return "Dunmere";
    return "Torvane";
}

// A Dunmere gets no variant whatever its other flags say, and at most one variant is named.
const char* FrontEndVariant(const DerivedFlags& flags) {
    if (flags.IsDunmere) return "";
    if (flags.IsPellixE) return ".PellixE";
    if (flags.IsPellix) return ".Pellix";
    if (flags.Has20V) return ".20V";
    return "";
}

// Kind 0 and kinds above 3 add nothing to the designation.
const char* ByKind(std::uint8_t kind, const char* one, const char* two, const char* three) {
    switch (kind) {
        case 1:
            return one;
        case 2:
            return two;
        case 3:
            return three;
        default:
            return "";
    }
}

}  // namespace

std::string SerialLabel(std::string_view recordSerial) {
    return "SN : " + std::string(recordSerial);
}

std::string PowerModeLabel(std::uint16_t identityWord) {
    // A word of 6 has bit value 4 set and reads as usb power; a word of 3 does not.
    return (identityWord & kUsbPoweredBit) != 0 ? "Powermode : usb power"
                                                : "Powermode : self powered";
}

std::string DeviceStateText(bool cts, bool dsr) {
    if (cts) return dsr ? "Firmware running, idle mode" : "Firmware running, method mode";
    return dsr ? "No firmware, upgrade mode" : "No firmware, startup mode";
}

std::string SynchronizationText(bool synchronized) {
    return synchronized ? "Synchronized" : "Not synchronized";
}

std::string InstrumentDesignation(const DerivedFlags& flags) {
    std::string text = ModelWord(flags);
    text += FrontEndVariant(flags);
    if (flags.Is100mAVariant) text += ".100mA";
    if (flags.IsIOVariant) text += ".IO";
    text += ByKind(flags.PowerEdition, ".Ostrel10", ".Ostrel20", ".Ostrel100");
    // Booster texts bring no separator of their own: a Torvane with BoosterKind 1 and nothing else
    // becomes "TorvaneHV100".
    text += ByKind(flags.BoosterKind, "HV100", "HC10", "HV20");
    if (flags.HasBiStat) text += "+BiStat";
    if (flags.HasLinScan) text += "+LinScan";
    if (flags.HasCoul) text += "+Coul";
    if (flags.HasHiSens) text += "+HiSens";
    if (flags.HasFRA) text += "+FRA";
    return text;
}
