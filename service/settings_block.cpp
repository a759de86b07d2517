/*
 * Turns the instrument's 109-byte settings answer into a ServiceSettings value, picking each field
 * from a fixed offset. Multi-byte values go through the little-endian readers, packed bytes are
 * split by bit, and flags the instrument stores inverted are turned round. Decoding checks no
 * content: any 109 bytes give a result.
 */
#include "service/settings_block.h"

#include <cstddef>

#include "platform/byte_order.h"

namespace {

// Reads two bytes through a bare pointer, so offset may be at most 107. The last trim DAC uses
// exactly that.
std::uint16_t Word(std::span<const std::uint8_t, 109> block, std::size_t offset) {
    return platform::ReadU16Le(block.data() + offset);
}

bool Bit(std::uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }

}  // namespace

ServiceSettings DecodeSettingsBlock(std::span<const std::uint8_t, 109> block) {
    ServiceSettings s;
    for (std::size_t i = 0; i < 8; ++i) {
        s.sdac1[i] = Word(block, 2 + 2 * i);
        s.sdac2[i] = Word(block, 18 + 2 * i);
    }
    s.pdac = Word(block, 34);
    s.mdac = Word(block, 36);
    s.pdacLowPass = block[38] == 0;
    // The raw 32-bit tuning word is a count of frequency steps: 178957 counts give about 1000 Hz.
    const std::uint32_t tuning = platform::ReadU32Le(block.data() + 43);
    s.ddsFrequencyHz = tuning * kDdsHertzPerCount;
    s.ddsOn = block[47] == 0;
    // One byte holds two fields, the mux in the low two bits and the divider in the upper six:
    // 0x0D gives mux 1 and divider 3.
    s.acMux = block[51] & 3;
    s.acDivider = block[51] >> 2;
    for (std::size_t xy = 0; xy < 2; ++xy) {
        s.inputMux[xy] = block[52 + xy];
        s.coupling[xy] = block[54 + xy];
        s.externalInput[xy] = block[56 + xy];
        s.lowPass[xy] = block[58 + xy];
        s.lowPassClosed[xy] = block[64 + xy];
        s.gainByte[xy] = block[66 + xy];
        // The high nibble alone: a gain byte of 0x35 gives index 3.
        s.gainIndex[xy] = block[66 + xy] >> 4;
    }
    s.pgaFineOffset = Bit(block[62], 4);
    s.adcInternalPga = block[68] != 0;
    for (std::size_t i = 0; i < 3; ++i) s.digitalOut[i] = block[69 + i] != 0;
    s.backlight = block[72] != 0;
    s.displayOn = block[73] != 0;
    s.audioOn = block[74] != 0;
    s.pdacDoubled = Bit(block[76], 5);
    s.emeasDividedBy5 = Bit(block[77], 7);
    s.alarmMask = block[82];
    s.currentRange = block[83];
    s.localFeedback = block[84];
    s.cellRelay = block[85];
    s.potentiostatMode = block[86];
    s.we2On = block[87] != 0;
    s.stability = block[88];
    s.dummyCell = block[89];
    s.fourElectrodes = block[90] == 0;
    s.relayWeCe = block[91];
    s.relayCaHighPower = block[92];
    s.relayCaDouble = block[93];
    s.internalDummy = block[94];
    s.we2CurrentRange = block[95];
    s.we2VersusWe1 = block[96];
    s.pdacConnected = Bit(block[97], 0);
    s.external24MHzClock = Bit(block[97], 1);
    s.temperatureSensor = Bit(block[97], 2);
    s.galvanostatFloating = Bit(block[97], 4);
    s.ledRed = Bit(block[97], 5);
    s.ledGreen = Bit(block[97], 6);
    s.ledBlue = Bit(block[97], 7);
    s.pgaFastMode = Bit(block[99], 2);
    for (std::size_t i = 0; i < 4; ++i) s.trimDacs[i] = Word(block, 101 + 2 * i);
    return s;
}
