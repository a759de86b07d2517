#pragma once

#include <array>
#include <cstdint>
#include <span>

// The instrument's analogue settings as the service window's read-back shows them, decoded
// from the 109-byte answer of the settings query (words little-endian). Bytes the read-back
// does not show are left out.
struct ServiceSettings {
    std::array<std::uint16_t, 8> sdac1{};  // sDAC 1 channels 1..8 (offsets 2..16)
    std::array<std::uint16_t, 8> sdac2{};  // sDAC 2 channels 1..8 (offsets 18..32)
    std::uint16_t pdac = 0;
    std::uint16_t mdac = 0;
    bool pdacLowPass = false;  // the block stores "filter off"
    long double ddsFrequencyHz = 0.0L;
    bool ddsOn = false;  // the block stores "DDS off"
    std::uint8_t acMux = 0;
    std::uint8_t acDivider = 0;
    // Index 0 is X, 1 is Y.
    std::array<std::uint8_t, 2> inputMux{};
    std::array<std::uint8_t, 2> coupling{};
    std::array<std::uint8_t, 2> externalInput{};
    std::array<std::uint8_t, 2> lowPass{};
    bool pgaFineOffset = false;
    std::array<std::uint8_t, 2> lowPassClosed{};
    std::array<std::uint8_t, 2> gainByte{};   // shown whole beside the gain
    std::array<std::uint8_t, 2> gainIndex{};  // the high nibble of gainByte
    bool adcInternalPga = false;              // false: "extern"
    std::array<bool, 3> digitalOut{};
    bool backlight = false;
    bool displayOn = false;
    bool audioOn = false;
    bool pdacDoubled = false;
    bool emeasDividedBy5 = false;
    std::uint8_t alarmMask = 0;  // bit i: alarm i enabled
    std::uint8_t currentRange = 0;
    std::uint8_t localFeedback = 0;
    std::uint8_t cellRelay = 0;
    std::uint8_t potentiostatMode = 0;
    bool we2On = false;
    std::uint8_t stability = 0;
    std::uint8_t dummyCell = 0;
    bool fourElectrodes = false;  // the block stores it inverted
    std::uint8_t relayWeCe = 0;
    std::uint8_t relayCaHighPower = 0;
    std::uint8_t relayCaDouble = 0;
    std::uint8_t internalDummy = 0;
    std::uint8_t we2CurrentRange = 0;
    std::uint8_t we2VersusWe1 = 0;
    bool pdacConnected = false;
    bool external24MHzClock = false;
    bool temperatureSensor = false;
    bool galvanostatFloating = false;
    bool ledRed = false;
    bool ledGreen = false;
    bool ledBlue = false;
    bool pgaFastMode = false;
    std::array<std::uint16_t, 4> trimDacs{};  // offsets 101..107

    // sDAC 1 channel 6, which the window also shows as the pDAC gain trim.
    std::uint16_t PdacGainTrim() const { return sdac1[5]; }
    // sDAC 2 channel 7, which the window also shows as the pDAC offset trim.
    std::uint16_t PdacOffsetTrim() const { return sdac2[6]; }
};

// The DDS frequency step: the 24 MHz clock over 2^32.
inline constexpr long double kDdsHertzPerCount = 0.0055879354L;

ServiceSettings DecodeSettingsBlock(std::span<const std::uint8_t, 109> block);
