/*
 * Runs the signal monitor's calculations on made-up input and compares labels, texts and table
 * cells with values that can be worked out by hand. The DC part turns raw ADC words into offset
 * and noise labels, the AC part formats one impedance point, and the harmonics part fills a table
 * and a spectrum curve from a waveform. No instrument is involved: each test builds its own
 * record, line or curve and passes it straight to the function under test. Numbers are compared
 * mostly as formatted text, so rounding and exponent style are part of what is checked.
 */
#include "app/signal_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "graph/z_data.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "platform/errors.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// 64 samples of (current, potential) ADC words.
std::vector<std::uint8_t> Samples(std::uint16_t (*current)(int), std::uint16_t (*potential)(int)) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 64; ++i)
        for (std::uint16_t w : {current(i), potential(i)}) {
            // Each sample takes four bytes, current word before potential word and low byte first:
            // 30000 (0x7530) goes out as 0x30, 0x75.
            bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
    return bytes;
}

// The second case swings the current between 27316 and 32684, evenly around its zero point 30000,
// so the mean offset is 0 %. The swing of 5368 counts is 19.997 % of 26843.55 and is expected as
// 20 %. The potential stays 2684 counts above 1000, which gives an offset but no noise.
TEST(SignalMonitorDc, NoiseLabelsFromSyntheticWords) {
    TEnvoptionfile record;
    record.Set(envoption_layout::kInputChannelX.adcOffset, 30000.0L);
    record.Set(envoption_layout::kInputChannelY.adcOffset, 1000.0L);
    const SignalZeroOffsets zero = ZeroOffsetsOf(record);
    EXPECT_EQ(zero.current, 30000);
    EXPECT_EQ(zero.potential, 1000);

    struct Case {
        const char* name;
        std::uint16_t (*current)(int);
        std::uint16_t (*potential)(int);
        const char* currentLabel;
        const char* potentialLabel;
    };
    // 26843.55 counts are 100 %, so 2684 counts are 9.9987 %.
    const Case cases[] = {
        {"constant at the zero points", [](int) -> std::uint16_t { return 30000; },
         [](int) -> std::uint16_t { return 1000; }, "I = 0 % \u00B1 0 % ", "E = 0 % \u00B1 0 % "},
        {"alternating and offset",
         [](int i) -> std::uint16_t { return i % 2 == 0 ? 32684 : 27316; },
         [](int) -> std::uint16_t { return 3684; }, "I = 0 % \u00B1 20 % ",
         "E = 9.9987 % \u00B1 0 % "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtdata signal;
        const DcNoiseLabels labels =
            TakeDcSample(Samples(c.current, c.potential), zero, 20, signal);
        EXPECT_EQ(labels.current, c.currentLabel);
        EXPECT_EQ(labels.potential, c.potentialLabel);
        // The point checks below need curve 1 with its 64 points, so a wrong count ends the test
        // here.
        ASSERT_EQ(signal.LineCount(), 1);
        ASSERT_EQ(signal.GetLine(1)->Count(), 64);
        // 64 samples over 20 ms.
        EXPECT_NEAR(static_cast<double>(signal.GetLine(1)->Get(1, 64)), 0.02, 1e-15);
    }
}

// The interval in milliseconds is divided by 0.008, so 20 ms gives 2500. The code must fit 16
// bits: 524.3 ms would be 65537.5 units, above 65535, and is refused with an exception.
TEST(SignalMonitorDc, IntervalCodeCounts8Microseconds) {
    EXPECT_EQ(SignalIntervalCode(20), 2500);
    EXPECT_EQ(SignalIntervalCode(0.064L), 8);
    EXPECT_EQ(SignalIntervalCode(500), 62500);
    EXPECT_THROW(SignalIntervalCode(524.3L), platform::RangeError);
}

// The bits of 0x24 give the two overload words and 0x10 adds "Ext ", each word keeping its
// trailing blank. 0xCB sets just the bits outside 0x34, and these must not disturb the "OK".
TEST(SignalMonitorAc, OverloadStatusText) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00, "OK"}, {0x24, "Eovl Iovl "}, {0x34, "Eovl Iovl Ext "}, {0x10, "Ext "}, {0xCB, "OK"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(OverloadStatusText(status), text);
}

// The real part 30 and imaginary part -40 give a modulus of 50 and a phase of atan2(-40, 30) =
// -53.13 degrees.
TEST(SignalMonitorAc, ReadoutOfAnImpedancePoint) {
    TZtLine waveform;
    // The 32 zero points come first, so that the values put below land in rows that exist.
    for (int r = 1; r <= 32; ++r) waveform.Append(0, 0, 0);
    waveform.Put(1, 2, 3);       // 10 mA range
    waveform.Put(1, 3, 0x24);    // status
    waveform.Put(1, 4, 2);       // current gain
    waveform.Put(1, 5, 5);       // potential gain
    waveform.Put(1, 10, 45000);  // 2023/03/15
    // The fraction counts tenths of a day, so 5 becomes 12:00:00.
    waveform.Put(1, 11, 5);      // half a day
    waveform.Put(1, 12, 0x35);   // filter 5, detector 3
    waveform.Put(1, 30, 0.99876L);
    waveform.Put(1, 31, 0.00123L);

    const ImpedanceReadoutTexts texts = MakeImpedanceReadout(2, 7, 1000, 30, -40, waveform);
    EXPECT_EQ(texts.title, "2:7");
    EXPECT_EQ(texts.frequency, "Freq. = 1000 Hz");
    EXPECT_EQ(texts.modulus, "Zabs = 5.000E+01 Ohm");
    EXPECT_EQ(texts.phase, "Phase = -53.13 deg");
    EXPECT_EQ(texts.currentRange, "CR = 10mA (3)");
    EXPECT_EQ(texts.correlation, "Corr. = 0.9988");
    EXPECT_EQ(texts.nonlinearity, "Nonlin = 0.0012");
    EXPECT_EQ(texts.status, "status :Eovl Iovl (2:5:5)");
    EXPECT_EQ(texts.timeStamp, "2023/03/15 12:00:00");

    // A range code without a name yields an empty text, not an error.
    waveform.Put(1, 2, 14);
    EXPECT_EQ(MakeImpedanceReadout(2, 7, 1000, 30, -40, waveform).currentRange, "");
}

// Curve 1 of signal: n points, current and potential as functions of the phase 2 pi j / 32.
void Waveform(TZtdata& signal, int n, long double (*current)(long double),
              long double (*potential)(long double)) {
    // Curve 1 must be usable straight after the clear, since the loop appends to it without adding
    // a curve.
    signal.Clear();
    for (int j = 0; j < n; ++j) {
        const long double theta = 2 * kPi * j / 32;
        signal.GetLine(1)->Append(j, current(theta), potential(theta));
    }
}

// The 32 points span exactly one period, so the sine amplitudes 1 and 0.5 come out without
// leakage. The ratios are shares of the sum of the amplitudes, not of the fundamental: 1 / 1.5 is
// 66.7 % and 0.5 / 1.5 is 33.3 %.
TEST(SignalMonitorHarmonics, AmplitudeFormat) {
    TZtdata signal;
    Waveform(
        signal, 32, [](long double t) { return std::sin(t) + 0.5L * std::sin(3 * t); },
        [](long double t) { return 2 * std::cos(t); });
    HarmonicsGrid grid;
    ASSERT_TRUE(FillHarmonicsTable(signal, 10, false, grid));

    EXPECT_EQ(grid[0], (std::array<std::string, 6>{"", "Freq/Hz", "Iabs/A", "Eabs/V", "Iratio/%",
                                                   "Eratio/%"}));
    EXPECT_EQ(grid[1], (std::array<std::string, 6>{"1", "1.00E+1", "1.000E+00", "2.000E+00",
                                                   "6.67E+01", "1.00E+02"}));
    EXPECT_EQ(grid[3][2], "5.000E-01");
    EXPECT_EQ(grid[3][4], "3.33E+01");
    EXPECT_EQ(grid[15][0], "15");
    EXPECT_EQ(grid[15][1], "1.50E+2");
    // The spectrum curve follows the table.
    ASSERT_EQ(signal.GetLine(2)->Count(), 15);
    EXPECT_EQ(signal.GetLine(2)->Get(1, 3), 30);
    EXPECT_NEAR(static_cast<double>(signal.GetLine(2)->Get(2, 3)), 0.5, 1e-15);
}

// The impedance is potential over current: amplitude 2 / 1 and phase 0 - 30 degrees, negative
// because the current leads.
TEST(SignalMonitorHarmonics, ImpedanceFormat) {
    TZtdata signal;
    Waveform(
        signal, 32, [](long double t) { return std::cos(t + kPi / 6); },
        [](long double t) { return 2 * std::cos(t); });
    HarmonicsGrid grid;
    ASSERT_TRUE(FillHarmonicsTable(signal, 10, true, grid));
    EXPECT_EQ(grid[0][2], "Z/ohm");
    EXPECT_EQ(grid[0][3], "Phase/deg");
    EXPECT_EQ(grid[1][2], "2.00E+00");
    EXPECT_EQ(grid[1][3], "-30.00");
    EXPECT_EQ(grid[1][5], "100.00");
}

// With 31 points the fill reports false and leaves both the grid and the curves alone. With 48
// points the amplitudes are scaled by half the real count, 24, not by half the padded 64. The
// padding stays out of curve 1, which keeps its 48 points.
TEST(SignalMonitorHarmonics, PointCounts) {
    const auto flat = [](long double) -> long double { return 1; };
    HarmonicsGrid grid;
    grid[1][2] = "before";
    TZtdata tooShort;
    Waveform(tooShort, 31, flat, flat);
    EXPECT_FALSE(FillHarmonicsTable(tooShort, 10, false, grid));
    EXPECT_EQ(grid[1][2], "before");
    EXPECT_EQ(tooShort.LineCount(), 1);

    // 48 points of 1 padded with 16 zeros: |sum of exp(2 pi i j k / 64), j < 48| / 24.
    TZtdata padded;
    Waveform(padded, 48, flat, flat);
    ASSERT_TRUE(FillHarmonicsTable(padded, 10, false, grid));
    EXPECT_EQ(grid[1][2], "6.005E-01");
    EXPECT_EQ(grid[2][2], "4.251E-01");
    EXPECT_EQ(padded.GetLine(1)->Count(), 48);
    EXPECT_EQ(padded.GetLine(2)->Count(), 15);
}

}  // namespace
