/*
 * Checks how the 109-byte settings block is decoded into ServiceSettings. A table-driven test pins
 * the byte offset, bit and polarity behind a field by decoding a block that is zero except for the
 * bytes its row names. A second test covers the frequency, which is scaled from a value spread
 * over four bytes. Both build the block in memory and call DecodeSettingsBlock directly, so no
 * channel or instrument is involved.
 */
#include "service/settings_block.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Each row sets a few bytes of an otherwise zero block and reads one field back.
TEST(SettingsBlock, DecodesEveryFieldTheReadBackShows) {
    using Field = std::function<long double(const ServiceSettings&)>;
    struct Case {
        const char* name;
        // Offset and value pairs. An empty list decodes the all-zero block, which matters for
        // fields that read 1 when their byte is 0: "DDS on" sets nothing, while "DDS off" sets
        // byte 47 to 1.
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        // The result is widened to long double, so flags, integers and array elements can share
        // one table.
        Field field;
        // The whole numbers used here are exact in long double, so the rows can be compared for
        // equality.
        long double expected;
    };
    // Two-byte values are stored low byte first: 0x10, 0x27 at 34 is 0x2710, or 10000. Some bytes
    // serve two fields: the gain trim at 12 is also the sixth word of sdac1, and the offset trim
    // at 30 the seventh of sdac2. Byte 51 holds two values, 22 = 5 * 4 + 2 giving divider 5 and
    // mux 2. The gain index is the high half of its byte, so 0x35 gives 3. Rows with the
    // complement mask, such as 0xEF beside 0x10, prove that neighbouring bits are ignored.
    const Case cases[] = {
        {"sDAC 1 channel 1", {{2, 0x34}, {3, 0x12}}, [](auto& s) { return s.sdac1[0]; }, 0x1234},
        {"sDAC 1 channel 8", {{16, 0xFF}, {17, 0xFF}}, [](auto& s) { return s.sdac1[7]; }, 65535},
        {"pDAC gain trim", {{12, 1}, {13, 2}}, [](auto& s) { return s.PdacGainTrim(); }, 513},
        {"sDAC 2 channel 1", {{18, 5}}, [](auto& s) { return s.sdac2[0]; }, 5},
        {"sDAC 2 channel 8", {{33, 1}}, [](auto& s) { return s.sdac2[7]; }, 256},
        {"pDAC offset trim", {{30, 7}}, [](auto& s) { return s.PdacOffsetTrim(); }, 7},
        {"pDAC", {{34, 0x10}, {35, 0x27}}, [](auto& s) { return s.pdac; }, 10000},
        {"mDAC", {{36, 1}, {37, 1}}, [](auto& s) { return s.mdac; }, 257},
        {"pDAC LPF on", {}, [](auto& s) { return s.pdacLowPass; }, 1},
        {"pDAC LPF off", {{38, 1}}, [](auto& s) { return s.pdacLowPass; }, 0},
        {"DDS on", {}, [](auto& s) { return s.ddsOn; }, 1},
        {"DDS off", {{47, 1}}, [](auto& s) { return s.ddsOn; }, 0},
        {"AC mux", {{51, 22}}, [](auto& s) { return s.acMux; }, 2},
        {"AC divider", {{51, 22}}, [](auto& s) { return s.acDivider; }, 5},
        {"input mux X", {{52, 3}}, [](auto& s) { return s.inputMux[0]; }, 3},
        {"input mux Y", {{53, 4}}, [](auto& s) { return s.inputMux[1]; }, 4},
        {"coupling X", {{54, 1}}, [](auto& s) { return s.coupling[0]; }, 1},
        {"coupling Y", {{55, 2}}, [](auto& s) { return s.coupling[1]; }, 2},
        {"EXT X", {{56, 1}}, [](auto& s) { return s.externalInput[0]; }, 1},
        {"EXT Y", {{57, 3}}, [](auto& s) { return s.externalInput[1]; }, 3},
        {"LPF X", {{58, 2}}, [](auto& s) { return s.lowPass[0]; }, 2},
        {"LPF Y", {{59, 1}}, [](auto& s) { return s.lowPass[1]; }, 1},
        {"PGA fine offset", {{62, 0x10}}, [](auto& s) { return s.pgaFineOffset; }, 1},
        {"PGA fine offset other bits", {{62, 0xEF}}, [](auto& s) { return s.pgaFineOffset; }, 0},
        {"close lpf X", {{64, 1}}, [](auto& s) { return s.lowPassClosed[0]; }, 1},
        {"close lpf Y", {{65, 1}}, [](auto& s) { return s.lowPassClosed[1]; }, 1},
        {"gain X index", {{66, 0x35}}, [](auto& s) { return s.gainIndex[0]; }, 3},
        {"gain X label", {{66, 0x35}}, [](auto& s) { return s.gainByte[0]; }, 53},
        {"gain Y index", {{67, 0xF0}}, [](auto& s) { return s.gainIndex[1]; }, 15},
        {"ADC source extern", {}, [](auto& s) { return s.adcInternalPga; }, 0},
        {"ADC source intern PGA", {{68, 2}}, [](auto& s) { return s.adcInternalPga; }, 1},
        {"dig out 1", {{69, 1}}, [](auto& s) { return s.digitalOut[0]; }, 1},
        {"dig out 3", {{71, 1}}, [](auto& s) { return s.digitalOut[2]; }, 1},
        {"BL on", {{72, 1}}, [](auto& s) { return s.backlight; }, 1},
        {"LCD on", {{73, 1}}, [](auto& s) { return s.displayOn; }, 1},
        {"audio on", {{74, 1}}, [](auto& s) { return s.audioOn; }, 1},
        {"pDAC * 2", {{76, 0x20}}, [](auto& s) { return s.pdacDoubled; }, 1},
        {"pDAC * 2 other bits", {{76, 0xDF}}, [](auto& s) { return s.pdacDoubled; }, 0},
        {"Emeas div 5", {{77, 0x80}}, [](auto& s) { return s.emeasDividedBy5; }, 1},
        {"enable alarm", {{82, 0xA5}}, [](auto& s) { return s.alarmMask; }, 0xA5},
        {"current range", {{83, 7}}, [](auto& s) { return s.currentRange; }, 7},
        {"Rfb_local", {{84, 2}}, [](auto& s) { return s.localFeedback; }, 2},
        {"REL cell", {{85, 1}}, [](auto& s) { return s.cellRelay; }, 1},
        {"Pstat", {{86, 3}}, [](auto& s) { return s.potentiostatMode; }, 3},
        {"WE2 on", {{87, 1}}, [](auto& s) { return s.we2On; }, 1},
        {"Stability", {{88, 2}}, [](auto& s) { return s.stability; }, 2},
        {"dummy cell", {{89, 1}}, [](auto& s) { return s.dummyCell; }, 1},
        {"4 electrodes", {}, [](auto& s) { return s.fourElectrodes; }, 1},
        {"2 or 3 electrodes", {{90, 1}}, [](auto& s) { return s.fourElectrodes; }, 0},
        {"REL-WECE", {{91, 1}}, [](auto& s) { return s.relayWeCe; }, 1},
        {"REL-CA-HiPower", {{92, 1}}, [](auto& s) { return s.relayCaHighPower; }, 1},
        {"REL-CA-DoubleP", {{93, 1}}, [](auto& s) { return s.relayCaDouble; }, 1},
        {"internal dummy", {{94, 8}}, [](auto& s) { return s.internalDummy; }, 8},
        {"WE2 current range", {{95, 4}}, [](auto& s) { return s.we2CurrentRange; }, 4},
        {"E vs WE1", {{96, 1}}, [](auto& s) { return s.we2VersusWe1; }, 1},
        {"connect pDAC", {{97, 0x01}}, [](auto& s) { return s.pdacConnected; }, 1},
        {"ext 24MHz clock", {{97, 0x02}}, [](auto& s) { return s.external24MHzClock; }, 1},
        {"Temp sensor", {{97, 0x04}}, [](auto& s) { return s.temperatureSensor; }, 1},
        {"galv floating", {{97, 0x10}}, [](auto& s) { return s.galvanostatFloating; }, 1},
        {"bit 3 is no switch", {{97, 0x08}}, [](auto& s) { return s.galvanostatFloating; }, 0},
        {"Red", {{97, 0x20}}, [](auto& s) { return s.ledRed; }, 1},
        {"Green", {{97, 0x40}}, [](auto& s) { return s.ledGreen; }, 1},
        {"Blue", {{97, 0x80}}, [](auto& s) { return s.ledBlue; }, 1},
        {"PGA fastmode", {{99, 0x04}}, [](auto& s) { return s.pgaFastMode; }, 1},
        {"trim DAC 1", {{101, 1}}, [](auto& s) { return s.trimDacs[0]; }, 1},
        {"trim DAC 4", {{107, 0xFF}, {108, 0x7F}}, [](auto& s) { return s.trimDacs[3]; }, 32767},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. EXPECT_EQ does not stop the loop, so one run can
        // report several wrong rows.
        SCOPED_TRACE(c.name);
        // A fresh zeroed block for each row keeps bytes set by one row from reaching the next.
        // Offsets in the table must stay below 109, since the indexing is not range-checked.
        std::array<std::uint8_t, 109> block{};
        for (const auto& [offset, value] : c.bytes) block[offset] = value;
        EXPECT_EQ(c.field(DecodeSettingsBlock(block)), c.expected);
    }
}

// Bytes 43 and 44 form the low word 0xAAAB, 45 and 46 the high word 0x0AAA, and 0x0AAA * 65536 +
// 0xAAAB = 178956971. With the low word alone the result would be only about 244 Hz. One step is
// about 0.0056 Hz, far more than the tolerance of 1e-6, so a tuning word that is off by one also
// fails.
TEST(SettingsBlock, DdsFrequencyJoinsBothWordsOfTheTuningWord) {
    std::array<std::uint8_t, 109> block{};
    // 0x0AAAAAAB = 178956971 steps of 0.0055879354 Hz.
    block[43] = 0xAB;
    block[44] = 0xAA;
    block[45] = 0xAA;
    // The most significant byte comes last, as in the two-byte fields.
    block[46] = 0x0A;
    // The step is a 10-digit constant: compare to its last digit.
    EXPECT_NEAR(DecodeSettingsBlock(block).ddsFrequencyHz, 999999.9933276734L, 1e-6L);
}

}  // namespace
