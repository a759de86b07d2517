/*
 * Pins the FastScan calibration arithmetic to numbers worked by hand, without a channel or a
 * board: measured voltages become DAC codes, readings become input gains, and raw converter bytes
 * become a code, its hex text and volts. Inputs that make a divisor zero or push a code past 16
 * bits must raise instead of giving a value.
 */
#include "service/fastscan_arithmetic.h"

#include <gmock/gmock.h>

#include "platform/checked_math.h"
#include "platform/errors.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(FastScanArithmetic, DacGainAndZeroCodesOfTheWorkedExamples) {
    // s1 = 0.0001 and s2 = 0.00011 V per code: 32768 + round(0.25 / 0.00001).
    EXPECT_EQ(FastScanDacGainCode(0, 4.5L, 0, 4.95L), 57768);
    // 32518 + round(500 * -0.01 / -0.04) = 32518 + 125.
    EXPECT_EQ(AcInputZeroCode(-0.01L, 0.03L), 32643);
}

TEST(FastScanArithmetic, CalibrationsThatCannotGiveACodeRaise) {
    EXPECT_THROW(FastScanDacGainCode(0, 4.5L, 0, 4.5L), DivisionByZeroError);  // equal slopes
    EXPECT_THROW(AcInputZeroCode(0.02L, 0.02L), DivisionByZeroError);          // equal readings
    // The slopes differ by only 0.01 V over 45000 codes, so the term added to 32768 is 0.25 *
    // 45000 / 0.01 = 1125000.
    EXPECT_THAT([] { FastScanDacGainCode(0, 4.5L, 0, 4.51L); },
                ThrowsMessage<platform::RangeError>(
                    StrEq("the FastScan DAC gain code 1157768 is outside 0 to 65535 (check the "
                          "cell connection and repeat the calibration)")));
    EXPECT_THROW(FastScanGains(1e-3L, 1e-3L, 0, 1, false), DivisionByZeroError);
}

TEST(FastScanArithmetic, InputGainsTakeTheBrisaneFactor) {
    const FastScanInputGains torvane = FastScanGains(0, 0.0013L, 0.25L, 1.25L, false);
    EXPECT_NEAR(torvane.current, 1.0L, 1e-15L);
    // Gain times potential difference is 3.25 * 1 here and 2.6 * 0.5 = 1.3 with the flag set, a
    // factor 2.5 times smaller.
    EXPECT_NEAR(torvane.potential, 3.25L, 1e-15L);
    EXPECT_NEAR(FastScanGains(0, 0.0026L, 0, 0.5L, true).potential, 2.6L, 1e-15L);
}

TEST(FastScanArithmetic, HiresBytesAreOffsetBinary) {
    struct Case {
        std::uint8_t low, middle, high;
        std::uint32_t code;
        const char* hex;
        long double volts;
    };
    // The high byte comes last and has its top bit flipped: 0x92 becomes 0x12, so 0x56, 0x34, 0x92
    // give 0x123456.
    const Case cases[] = {
        {0, 0, 128, 0, "000000", 0},
        {255, 255, 127, 16777215, "FFFFFF", 16777215.0L / 16777216 * 5},
        {0, 0, 0, 8388608, "800000", 2.5L},
        {0x56, 0x34, 0x92, 0x123456, "123456", 0x123456 / 16777216.0L * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const HiresReading reading = DecodeHires(c.low, c.middle, c.high);
        EXPECT_EQ(reading.code, c.code);
        EXPECT_EQ(reading.hex, c.hex);
        EXPECT_EQ(reading.volts, c.volts);
    }
    EXPECT_EQ(HiresBytesLabel({0x12, 0xAB, 0, 1, 2, 0xFF}), "12AB00:0102FF");
    EXPECT_EQ(HiresBytesLabel({}), "000000:000000");
}

}  // namespace
