/*
 * Checks how Tdatacalc turns raw instrument words into volts, potentials and currents, and how it
 * corrects measured impedances. The fixture binds one record to the calculator and fills it with
 * constants that can be worked by hand, so each expectation repeats the formula with its numbers.
 * Tests change the record through setters, flags, raw views or the program's current record and
 * convert again, because the calculator must follow such changes without being told. The impedance
 * corrections work in place on a TComplex, so z is set anew before each case that needs the
 * starting value. Out-of-range indices are covered too, as the methods differ in how they treat
 * them.
 */
#include "data/tdatacalc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/errors.h"
#include "platform/real48.h"
#include "tests/support/temp_dir.h"

namespace {

namespace layout = envoption_layout;
using Complex = std::complex<long double>;

// Relative agreement; the constants below are binary fractions, so only the last bits of
// the extended arithmetic may differ from the hand-worked values.
void ExpectNear(long double actual, long double expected, long double relative = 1e-15L) {
    // The tolerance scales with the expected value, so a current near 1e-14 A is checked as
    // strictly as a voltage near 1 V. For an expected 0 it shrinks to 1e-300, which in effect
    // demands 0.
    EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
                static_cast<double>(std::fabs(expected) * relative + 1e-300L))
        << "expected " << static_cast<double>(expected);
}

void ExpectComplexNear(TComplex actual, Complex expected, long double relative = 1e-15L) {
    // Both parts are held to a tolerance taken from the modulus. A part that is 0 or tiny beside
    // the other would otherwise fail on rounding alone.
    const long double scale = std::abs(expected) * relative;
    EXPECT_NEAR(static_cast<double>(actual.Re), static_cast<double>(expected.real()),
                static_cast<double>(scale));
    EXPECT_NEAR(static_cast<double>(actual.Im), static_cast<double>(expected.imag()),
                static_cast<double>(scale));
}

PointRecord RecordWithWords(std::uint16_t w0, std::uint16_t w2, std::uint16_t w12,
                            std::uint16_t w14, std::uint8_t range, std::uint8_t flags) {
    // w12 and w14 land in the third and fourth words, which LoadFixedPoint reads as the fractions
    // of w0 and w2.
    PointRecord r;
    r.firstWord = w0;
    r.secondWord = w2;
    r.currentRange = range;
    r.flags = flags;
    r.thirdWord = w12;
    r.fourthWord = w14;
    return r;
}

// A record whose constants are binary fractions, each unlike the others, so that a wrong
// index or a swapped input shows:
//   X: zero 32768 counts, 1/4096 V per count, stage n gain 1 + n/16, "hpf100" 0.5 (a zero
//      offset of 0.5 V);
//   Y: zero 32000, 1/2048 V per count, stage n gain 2 - n/32, "hpf100" 100 (no zero offset);
//   potential offset 0.25 V and gain 0.5; range r offset r/64 V and gain r + 1;
//   BiStat range w offset w/128 and gain 4; booster offset 1/16 V;
//   FastScan current zero 30000 and gain 2, potential zero 31000 and gain 4.
// Word 36864 reads 1 V on X, word 34048 reads 1 V on Y before the stage gains.
class DatacalcTest : public testing::Test {
protected:
    DatacalcTest() {
        deviceConf.SetRecord(record);
        // The calculator is bound before the constants are written, so every test also depends on
        // it seeing record changes made after SetCalibration.
        calc.SetCalibration(record, deviceConf);
        const layout::InputChannelLayout& x = layout::kInputChannelX;
        const layout::InputChannelLayout& y = layout::kInputChannelY;
        record.Set(x.adcOffset, 32768);
        record.Set(x.adcGain, 1.0L / 4096);
        record.Set(y.adcOffset, 32000);
        record.Set(y.adcGain, 1.0L / 2048);
        // X gains rise from 1 to 1.9375 while Y gains fall from 2 to 1.53125, so no two stages of
        // a channel share a gain.
        for (std::size_t n = 0; n < 16; ++n) {
            record.Set(x.gain[n], 1 + n / 16.0L);
            record.Set(y.gain[n], 2 - n / 32.0L);
        }
        // This 0.5 V offset is left out by XRawToVolts and RawToCurrent but subtracted in the
        // dual, BiStat and pulse conversions, which is why their expected values carry an extra -
        // 0.5.
        record.Set(x.hpf100, 0.5L);
        record.Set(y.hpf100, 100);
        record.Set(layout::kElOffset, 0.25L);
        record.Set(layout::kElGain, 0.5L);
        // There are 14 current ranges, 0 to 13. Index 14 is the first invalid one and serves as
        // the edge case in the tests below.
        for (std::size_t r = 0; r < 14; ++r) {
            record.Set(layout::kCurrentRangeOffset[r], r / 64.0L);
            record.Set(layout::kCurrentRangeGain[r], r + 1.0L);
        }
        // The second working electrode has 11 ranges, 0 to 10, so both its limit and its clamping
        // value differ from those of the main current.
        for (std::size_t w = 0; w < 11; ++w) {
            record.Set(layout::kBiStatRangeOffset[w], w / 128.0L);
            record.Set(layout::kBiStatRangeGain[w], 4);
        }
        // Has no effect until a test sets option bit 7, which makes this offset join the range
        // offset.
        record.Set(layout::kBstrOffset, 1.0L / 16);
        record.Set(layout::kFastScanCurrentOffset, 30000);
        record.Set(layout::kFastScanCurrentGain, 2);
        record.Set(layout::kFastScanPotentialOffset, 31000);
        record.Set(layout::kFastScanPotentialGain, 4);
    }
    // Some tests make a record the program's current one. The registry is shared between tests, so
    // it is cleared here, while the fixture's own record still exists.
    ~DatacalcTest() override { InstrumentRecords().Reset(); }

    // Adds a bit to those already set. Bits from earlier calls in the same test stay on, which
    // matters where a test sets bit 6 and then bit 7.
    void SetOptionBit(int bit) {
        record.Set(layout::kOptionWord,
                   static_cast<std::uint16_t>(record.Get(layout::kOptionWord) | (1U << bit)));
    }

    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    Tdatacalc calc{1};
};

TEST(GainStageFactor, DoublesPerStageAndFallsBackToOneOutside) {
    // The factor is 2^n up to n = 15, where it reaches 32768; from 16 on it is 1 and no error is
    // raised.
    const std::pair<std::uint8_t, std::uint16_t> cases[] = {
        {0, 1}, {1, 2}, {2, 4}, {14, 16384}, {15, 32768}, {16, 1}, {255, 1}};
    // The cast to int makes a failure print the stage as a number, since a uint8_t would be
    // streamed as a character.
    for (const auto& [n, factor] : cases) EXPECT_EQ(GainStageFactor(n), factor) << int(n);
}

TEST(Tactivedata, FixedPointAddsTheFractionWordsAndIntegerIgnoresThem) {
    // The fractions count in 65536ths: 32768 adds 0.5 to the first word 1, and 16384 adds 0.25 to
    // the second word 7.
    const PointRecord raw = RecordWithWords(1, 7, 32768, 16384, 3, 0x02);
    Tactivedata active;
    active.LoadFixedPoint(raw);
    EXPECT_TRUE(active.FixedPoint);
    EXPECT_EQ(active.Value1, 1.5L);
    EXPECT_EQ(active.Value2, 7.25L);
    EXPECT_EQ(active.Raw, raw);
    // The same object and record are loaded again. The method called, not the record's flags,
    // decides the format, and no fraction from the first load may remain.
    active.LoadInteger(raw);
    EXPECT_FALSE(active.FixedPoint);
    EXPECT_EQ(active.Value1, 1.0L);
    EXPECT_EQ(active.Value2, 7.0L);
}

TEST_F(DatacalcTest, InputVoltagesApplyTheStageGainAndItsFactor) {
    struct Case {
        const char* name;
        long double actual;
        long double expected;
    };
    // Volts are (word - zero) x volts per count x stage gain / 2^stage. For X stage 1 that is 4096
    // / 4096 x 1.0625 / 2 = 0.53125 V. The mean-value methods take the stage before the value, the
    // raw ones after it.
    const Case cases[] = {
        {"X stage 0", calc.XRawToVolts(36864, 0), 1.0L},
        {"X stage 1", calc.XRawToVolts(36864, 1), 1.0625L / 2},
        {"X stage 15 keeps its own gain", calc.XRawToVolts(36864, 15), 1.9375L / 32768},
        {"Y stage 3", calc.YRawToVolts(34048, 3), 1.90625L / 8},
        {"Y stage 14", calc.YRawToVolts(34048, 14), 1.5625L / 16384},
        {"Y stage 15 is read as stage 0", calc.YRawToVolts(34048, 15), 2.0L},
        {"Y below zero", calc.YRawToVolts(30976, 0), -1.0L},
        {"mean X", calc.CorrectAnalogIn1(2, 34816.0L), 0.5L * 1.125L / 4},
        {"mean Y stage 15 is not mapped", calc.CorrectAnalogIn2(15, 34048.0L), 1.53125L / 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.actual, c.expected);
    }
}

TEST_F(DatacalcTest, GainIndexAbove15IsARangeError) {
    EXPECT_THROW(calc.XRawToVolts(36864, 16), platform::RangeError);
    EXPECT_THROW(calc.CorrectAnalogIn1(16, 1.0L), platform::RangeError);
    EXPECT_THROW(calc.CorrectAnalogIn2(16, 1.0L), platform::RangeError);
    EXPECT_THROW(calc.RawToCurrent(36864, 3, 16), platform::RangeError);
    // YRawToVolts accepts 16, unlike CorrectAnalogIn2, its counterpart for mean values.
    EXPECT_NO_THROW(calc.YRawToVolts(34048, 16));
}

TEST_F(DatacalcTest, PotentialsAndCurrentsUseTheirRangeConstants) {
    // (2 V - 0.25) / 0.5 = 3.5 V; range 3: (1 V - 3/64) x 10 mA / 4.
    ExpectNear(calc.RawToPotential(34048, 0), 3.5L);
    ExpectNear(calc.MeanToPotential(0, 34048.0L), 3.5L);
    // The direct form applies neither the stage gain nor the potential offset: 1 V / 0.5 = 2 V.
    ExpectNear(calc.RawToPotentialDirect(34048), 2.0L);
    // 1 V less the range offset 3/64 leaves 61/64 V; times 10 mA and divided by the range gain 4
    // this is about 2.383 mA.
    ExpectNear(calc.RawToCurrent(36864, 3, 0), 61.0L / 64 * 0.01L / 4);
    ExpectNear(calc.MeanToCurrent(3, 0, 36864.0L), 61.0L / 64 * 0.01L / 4);
    ExpectNear(calc.RawToCurrent(36864, 13, 0), 51.0L / 64 * 1e-12L / 14);
    // BiStat range 2: (2 V - 2/128) x 100 uA / 4.
    ExpectNear(calc.RawToWE2Current(34048, 2, 0), 1.984375L * 1e-4L / 4);

    // A range past the table gives a current of 0 here, neither an error nor a clamped range as in
    // ConvertRawPair.
    EXPECT_EQ(calc.RawToCurrent(36864, 14, 0), 0.0L);
    EXPECT_EQ(calc.MeanToCurrent(14, 0, 36864.0L), 0.0L);
    EXPECT_EQ(calc.RawToWE2Current(34048, 11, 0), 0.0L);
}

TEST_F(DatacalcTest, ExtendedRangeScalesPotentialsAndABoosterShiftsCurrents) {
    SetOptionBit(6);  // extended potential range: twice the full scale
    ExpectNear(calc.RawToPotential(34048, 0), 7.0L);
    ExpectNear(calc.RawToPotentialDirect(34048), 4.0L);
    SetOptionBit(7);  // booster: its offset joins the range offset
    // Bit 6 is still set but touches only potentials. The booster offset 1/16 is 4/64, so 1 V -
    // 3/64 - 4/64 leaves 57/64 V.
    ExpectNear(calc.RawToCurrent(36864, 3, 0), 57.0L / 64 * 0.01L / 4);
}

// The current ranges widen by 1.2 with a type II booster (option bits 7 and 14) in the
// program's current instrument record, whichever channel's that is; this channel's own option
// does not count. The decoded constants must follow the current record as it changes.
TEST_F(DatacalcTest, CurrentsTakeTheBoosterFactorOfTheProgramsCurrentRecord) {
    // Both bits are needed: in the second step below, bit 7 alone brings the current back to the
    // plain value.
    constexpr std::uint16_t kTypeIIBooster = (1U << 7) | (1U << 14);
    // Range 3: (1 V - 3/64) x 10 mA / 4; with this channel's booster its offset 1/16 V joins.
    const long double plain = 61.0L / 64 * 0.01L / 4;
    // The offset comes from this channel's record and the factor 1.2 from the current record, so
    // the two effects are expected separately and meet only in the last step.
    const long double boosted = 57.0L / 64 * 0.01L / 4;
    TEnvoptionfile other;
    struct Step {
        const char* name;
        std::function<void()> change;
        long double current;
    };
    // The steps build on each other and must run in this order. The last one makes the fixture's
    // record current, so the registry no longer points at the local record when that goes out of
    // scope.
    const Step steps[] = {
        {"another record with a type II booster is current",
         [&] {
             other.Set(layout::kOptionWord, kTypeIIBooster);
             InstrumentRecords().SetCurrentInstrumentRecord(&other);
         },
         plain * 1.2L},
        {"its booster loses bit 14", [&] { other.Set(layout::kOptionWord, 1U << 7); }, plain},
        {"and gets it back", [&] { other.Set(layout::kOptionWord, kTypeIIBooster); }, plain * 1.2L},
        {"no current record", [&] { InstrumentRecords().SetCurrentInstrumentRecord(nullptr); },
         plain},
        {"only this channel has a type II booster",
         [&] { record.Set(layout::kOptionWord, kTypeIIBooster); }, boosted},
        {"this channel's record becomes current",
         [&] { InstrumentRecords().SetCurrentInstrumentRecord(&record); }, boosted * 1.2L},
    };
    // Converting once before any change gives the calculator a chance to decode its constants, so
    // that a stale copy would show up in the steps.
    ExpectNear(calc.RawToCurrent(36864, 3, 0), plain);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ExpectNear(calc.RawToCurrent(36864, 3, 0), step.current);
        ExpectNear(calc.MeanToCurrent(3, 0, 36864.0L), step.current);
    }
}

TEST_F(DatacalcTest, AnalogInputsFollowTheirFormulaAndTheGemmelSScale) {
    // 0 counts: 2.048 - 32768 / 4096 / 2 = -1.952 V.
    EXPECT_NEAR(calc.AnalogIn1ToVolts(0), -1.952, 1e-12);
    // Y: 2.048 - 32000 / 2048 / 2 = -5.7645 V.
    EXPECT_NEAR(calc.AnalogIn2ToVolts(0), -5.7645, 1e-12);
    // The flag changes the scale on the next call, with no new SetCalibration: (-1.952 - 2.038) x
    // -5 = 19.95.
    record.Flags().IsGemmelS = true;
    EXPECT_NEAR(calc.AnalogIn1ToVolts(0), (-1.952 - 2.038) * -5, 1e-12);
}

TEST_F(DatacalcTest, RecordPairsConvertIntegerFixedPointAndFastScanWords) {
    const long double fs3 = 0.01L / 4;
    long double i = 0;
    long double e = 0;
    calc.ConvertRawPair(false, 36864, 34048, 3, i, e);
    ExpectNear(e, 2.0L);  // no stage gain, no potential offset
    ExpectNear(i, (1 - 3.0L / 64) * fs3);
    // Range 200 is clamped to 13, the last range, and takes that range's offset 13/64, full scale
    // 1e-12 A and gain 14.
    calc.ConvertRawPair(false, 36864, 34048, 200, i, e);
    ExpectNear(i, (1 - 13.0L / 64) * 1e-12L / 14);

    // FastScan: -(34048 - 31000) x 4 x 125 uV / 0.5 = -3.048 V, times 2.5 off the Brisane.
    calc.ConvertRawPair(true, 36864, 34048, 3, i, e);
    ExpectNear(e, -7.62L, 1e-14L);
    // FastScan puts its own zero and gain in place of those of the X input: 6864 counts x 2 x 125
    // uV = 1.716 V, from which the usual range offset is then taken.
    ExpectNear(i, ((36864 - 30000) * 2 * 0.000125L - 3.0L / 64) * fs3, 1e-14L);
    record.Flags().IsBrisane = true;
    calc.ConvertRawPair(true, 36864, 34048, 3, i, e);
    ExpectNear(e, -3.048L, 1e-14L);

    Tactivedata active;
    // Both fractions are one half, so the values loaded are 32769.5 and 34048.5.
    const PointRecord raw = RecordWithWords(32769, 34048, 32768, 32768, 3, 0x02);
    active.LoadFixedPoint(raw);
    calc.ConvertActive(active, false, i, e);
    // The fixed-point current is offset-binary of opposite sign: (32769.5 - 32768) x -1/4096.
    ExpectNear(i, (-1.5L / 4096 - 3.0L / 64) * fs3);
    ExpectNear(e, (34048.5L - 32000) / 2048 / 0.5L);
    // The same first word as an integer lies one count above zero and keeps its positive sign;
    // only the fixed-point form is inverted.
    active.LoadInteger(RecordWithWords(32769, 34048, 0, 0, 3, 0));
    calc.ConvertActive(active, false, i, e);
    ExpectNear(i, (1.0L / 4096 - 3.0L / 64) * fs3);
    // Range 99 is clamped to 13 here too, as in ConvertRawPair.
    active.LoadInteger(RecordWithWords(36864, 34048, 0, 0, 99, 0));
    calc.ConvertActive(active, false, i, e);
    ExpectNear(i, (1 - 13.0L / 64) * 1e-12L / 14);
}

TEST_F(DatacalcTest, DualCurrentsCombineByMode) {
    // Both words on the X input, less the 0.5 V zero offset: 0.453125 and 1.453125 V.
    const long double a = (1 - 0.5L - 3.0L / 64) * 0.01L / 4;
    const long double b = (2 - 0.5L - 3.0L / 64) * 0.01L / 4;
    struct Case {
        std::int32_t mode;
        long double first;
        long double second;
    };
    // Modes 0 and 3 pass both currents through, 1 and 2 replace the first with a difference, and 6
    // swaps them. With these words a is about 1.133 mA and b about 3.633 mA, so mode 1 gives 2.5
    // mA and mode 2 gives -2.5 mA.
    const Case cases[] = {{0, a, b}, {1, b - a, b}, {2, a - b, b}, {3, a, b}, {6, b, a}};
    Tactivedata active;
    active.LoadInteger(RecordWithWords(36864, 40960, 0, 0, 3, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        long double i1 = 0;
        long double i2 = 0;
        calc.ConvertActiveDual(active, c.mode, i1, i2);
        ExpectNear(i1, c.first, 1e-14L);
        ExpectNear(i2, c.second, 1e-14L);
    }
}

TEST_F(DatacalcTest, BiStatPairsClampTheSecondRangeAndSkipAHighCurrentRange) {
    SetOptionBit(7);  // the booster offset does not apply to BiStat pairs
    long double i = -1;
    long double i2 = -1;
    calc.ConvertBiStatPair(36864, 34048, 3, 2, i, i2);
    ExpectNear(i, (1 - 0.5L - 3.0L / 64) * 0.01L / 4);
    // The second current reads the Y input without a stage gain, so the word is worth 1 V and not
    // the 2 V that RawToWE2Current sees. Y has no zero offset either.
    ExpectNear(i2, (1 - 2.0L / 128) * 1e-4L / 4);
    // Second range 40 is clamped to 10, the last BiStat range, hence the offset 10/128.
    calc.ConvertBiStatPair(36864, 34048, 3, 40, i, i2);
    ExpectNear(i2, (1 - 10.0L / 128) * 1e-12L / 4);
    // The outputs are preset to -1 because a main range of 14 must leave both untouched; a clamped
    // range or a result of 0 would overwrite them.
    i = -1;
    i2 = -1;
    calc.ConvertBiStatPair(36864, 34048, 14, 2, i, i2);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(i2, -1);
}

TEST_F(DatacalcTest, PulseLevelsGiveTheFirstSampleAndRefuseAHighRange) {
    Tmethodparameter noDefinition;  // no child set: the combination is 0
    const std::array<std::uint16_t, 6> words = {36864, 40960, 32768, 32768, 32768, 32768};
    double combined = -1;
    double first = -1;
    SetOptionBit(7);  // no booster offset either
    calc.ConvertPulseLevel(noDefinition, 3, words, combined, first);
    // Only the first word counts here: 36864 is 1 V, less the 0.5 V zero offset and 3/64, which
    // leaves 0.453125 V or about 1.133 mA.
    EXPECT_NEAR(first, static_cast<double>((1 - 0.5L - 3.0L / 64) * 0.01L / 4), 1e-17);
    EXPECT_EQ(combined, 0.0);
    // Range 14 raises an error in this method, whereas RawToCurrent returns 0, ConvertRawPair
    // clamps, and ConvertBiStatPair leaves its outputs alone.
    EXPECT_THROW(calc.ConvertPulseLevel(noDefinition, 14, words, combined, first),
                 platform::RangeError);
}

// The converter keeps the record's constants decoded; every way the record can change must
// reach the next conversion. Each step gives X a new volts-per-count, so word 36864 (4096
// counts above zero) reads 4096 x gain volts on range 3.
TEST_F(DatacalcTest, ARecordChangeBetweenTwoConversionsIsSeen) {
    const TempDir dir;
    const auto expected = [](long double voltsPerCount) {
        return (4096 * voltsPerCount - 3.0L / 64) * 0.01L / 4;
    };
    // Gives the bytes in the form in which the record stores a real, for the steps that write past
    // the setter. The gains are powers of two and lose nothing in the encoding.
    const auto gainBytes = [](long double voltsPerCount) {
        return platform::EncodeReal48(voltsPerCount);
    };
    // The block view starts at kCalibrationBlockOffset, so the field's offset in the whole record
    // has to be reduced by that much.
    const std::size_t gainInBlock =
        layout::kInputChannelX.adcGain.Offset() - layout::kCalibrationBlockOffset;
    // Declared outside the steps because calc stays bound to it after the step that binds it,
    // until the last step binds the first record again.
    TEnvoptionfile other;
    struct Step {
        const char* name;
        long double voltsPerCount;
        std::function<void(long double)> change;
    };
    // Each step uses a gain different from the one before, so constants left over from the
    // previous step would give a wrong current.
    const Step steps[] = {
        {"setter", 1.0L / 2048,
         [&](long double g) { record.Set(layout::kInputChannelX.adcGain, g); }},
        {"calibration block view", 1.0L / 1024,
         [&](long double g) {
             const auto bytes = gainBytes(g);
             // Writes straight into the record's bytes; neither Set nor any method of calc is
             // called that could announce the change.
             std::copy(bytes.begin(), bytes.end(), record.CalibrationBlock().begin() + gainInBlock);
         }},
        {"image view", 1.0L / 512,
         [&](long double g) {
             const auto bytes = gainBytes(g);
             std::copy(bytes.begin(), bytes.end(),
                       record.Image().begin() + layout::kInputChannelX.adcGain.Offset());
         }},
        {"load", 1.0L / 8192,
         [&](long double g) {
             // The new gain goes only into a copy and its file. The record itself changes through
             // LoadFromFile alone.
             TEnvoptionfile saved = record;
             saved.Set(layout::kInputChannelX.adcGain, g);
             saved.SaveToFile(dir.Path() / "saved.kos");
             (void)record.LoadFromFile(dir.Path() / "saved.kos");
         }},
        {"assignment", 1.0L / 16384,
         [&](long double g) {
             // Assignment replaces the contents while the record keeps its address, so comparing
             // addresses would not reveal the change.
             TEnvoptionfile copy = record;
             copy.Set(layout::kInputChannelX.adcGain, g);
             record = copy;
         }},
        {"another record bound", 1.0L / 32768,
         [&](long double g) {
             // The other record starts as a full copy, so offsets and range gains stay the same
             // and only the gain under test differs.
             other = record;
             other.Set(layout::kInputChannelX.adcGain, g);
             calc.SetCalibration(other, deviceConf);
         }},
        {"the first record bound again", 1.0L / 16384,
         [&](long double) { calc.SetCalibration(record, deviceConf); }},
    };
    ExpectNear(calc.RawToCurrent(36864, 3, 0), expected(1.0L / 4096));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(step.voltsPerCount);
        ExpectNear(calc.RawToCurrent(36864, 3, 0), expected(step.voltsPerCount));
        long double i = 0;
        long double e = 0;
        calc.ConvertRawPair(false, 36864, 34048, 3, i, e);
        ExpectNear(i, expected(step.voltsPerCount));
    }

    // The potential scale comes from the options and the writable flags.
    ExpectNear(calc.RawToPotential(34048, 0), 3.5L);
    SetOptionBit(6);  // extended range: twice the scale
    ExpectNear(calc.RawToPotential(34048, 0), 7.0L);
    record.Flags().BoosterKind = 2;  // a high-current booster: scale 1 again
    ExpectNear(calc.RawToPotential(34048, 0), 3.5L);
}

// The multi-electrode block converts all its words with one look at the constants; each
// current must be the one ConvertRawPair gives for that word alone, to the last bit.
TEST_F(DatacalcTest, CurrentWordsMatchSinglePairsBitForBit) {
    SetOptionBit(7);  // booster offset included, as for single pairs
    // Both ends of the word range, the zero point, and values above it; on X they run from -8 V to
    // just under 8 V.
    const std::array<std::uint16_t, 5> words = {0, 32768, 36864, 40961, 65535};
    std::array<long double, 5> currents{};
    // Range 200 checks that the block form clamps to 13 exactly as the single form does.
    for (const std::uint8_t r : {std::uint8_t{3}, std::uint8_t{13}, std::uint8_t{200}}) {
        SCOPED_TRACE(static_cast<int>(r));
        calc.ConvertCurrentWords(words, r, currents);
        for (std::size_t k = 0; k < words.size(); ++k) {
            long double single = 0;
            long double potential = 0;
            calc.ConvertRawPair(false, words[k], 34048, r, single, potential);
            EXPECT_EQ(currents[k], single) << "word " << words[k];
        }
    }
    // The array still holds the last pass, range 200 clamped to 13. Word 36864 gives 1 - 13/64 -
    // 4/64 = 47/64 V, an independent check that the two methods are not merely wrong in the same
    // way.
    ExpectNear(currents[2], (1 - 13.0L / 64 - 1.0L / 16) * 1e-12L / 14);
    // Five words need five places; a shorter output is refused with an exception.
    std::array<long double, 4> tooFew{};
    EXPECT_THROW(calc.ConvertCurrentWords(words, 3, tooFew), std::invalid_argument);
}

// --- Impedance corrections ---

constexpr long double kOmega = 1e6L;  // f = 1e6 / 2 pi
// Chosen so that 2 pi f comes back as 1e6 but for rounding, which lets the expected values below
// use kOmega directly. It is about 159 kHz.
const long double kF = kOmega / (2 * std::numbers::pi_v<long double>);

TEST_F(DatacalcTest, GainPhaseCorrectionsTurnByTheStageDelay) {
    record.Set(layout::kInputChannelX.ldacLpf, 6e6L);
    record.Set(layout::kInputChannelY.ldacLpf, 3e6L);
    TComplex z{2, 3};
    // x = -1000 x 4 x 1.125 / 6e6 = -7.5e-4.
    calc.CorrectGainPhaseX(2, 1000, z);
    // The correction multiplies z by 1 + jx, where x = -f x 2^stage x stage gain / ldacLpf.
    ExpectComplexNear(z, Complex(2, 3) * Complex(1, -7.5e-4L));
    z = {2, 3};
    // Y stage 2: -1000 x 4 x 1.9375 / 3e6.
    calc.CorrectGainPhaseY(2, 1000, z);
    ExpectComplexNear(z, Complex(2, 3) * Complex(1, -1000 * 4 * 1.9375L / 3e6L));

    // ldacLpf is the divisor of x, so a value of 0 means no correction, and z must stay exactly as
    // it was.
    record.Set(layout::kInputChannelX.ldacLpf, 0);
    z = {2, 3};
    calc.CorrectGainPhaseX(2, 1000, z);
    EXPECT_EQ(z.Re, 2);
    EXPECT_EQ(z.Im, 3);
    EXPECT_THROW(calc.CorrectGainPhaseY(16, 1000, z), platform::RangeError);
}

TEST_F(DatacalcTest, FeedbackCapacitanceDependsOnRangeAndModel) {
    record.Set(layout::kCfb, 1e-12L);
    const long double cfb = record.Get(layout::kCfb);  // as Real48 holds it
    struct Case {
        std::uint8_t range;
        bool brisane;
        long double factor;  // 0: z stays
    };
    // z is divided by 1 + j omega Cfb x factor. At range 7 that is 1e6 x 1e-12 x 1e5 = 0.1. Range
    // 3 is corrected only on a Brisane, and ranges 0, 2, 12, 13 and 20 leave z alone.
    const Case cases[] = {
        {0, false, 0},     {2, true, 0},    {3, false, 0},    {3, true, 100},
        {4, false, 1e3L},  {5, true, 1e3L}, {7, false, 1e5L}, {9, false, 1e7L},
        {11, false, 1e9L}, {12, false, 0},  {13, true, 0},    {20, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << int(c.range) << " brisane " << c.brisane);
        // Set for every case, false included, because the record keeps the flag from the case
        // before.
        record.Flags().IsBrisane = c.brisane;
        TComplex z{100, -40};
        calc.CorrectCfb(c.range, kF, z);
        ExpectComplexNear(z, Complex(100, -40) / Complex(1, kOmega * cfb * c.factor), 1e-14L);
    }
}

TEST_F(DatacalcTest, SeriesAndParallelElementCorrections) {
    // Binary constants, so that Real48 holds them exactly: Ls1 and Ls10 2^-30 and 2^-29,
    // C10, Cel and Cp 2^-40.
    const long double ls1 = std::ldexp(1.0L, -30);
    const long double ls10 = std::ldexp(1.0L, -29);
    const long double cap = std::ldexp(1.0L, -40);
    record.Set(layout::kLs1, ls1);
    record.Set(layout::kLs10, ls10);
    record.Set(layout::kC10, cap);
    record.Set(layout::kCel, cap);
    record.Set(layout::kCp, cap);
    const Complex z0(100, -40);
    struct Case {
        const char* name;
        bool brisane;
        // A plain function pointer is enough, as the lambdas capture nothing; the calculator is
        // passed in instead.
        void (*apply)(const Tdatacalc&, TComplex&);
        Complex expected;
    };
    // Series elements multiply z by 1 + j omega times a time constant, C10 divides by such a term,
    // and Cp is subtracted from the admittance 1/z. For Ls at range 1 the term is 1e6 x 2^-30 /
    // 0.1, about 0.0093.
    const Case cases[] = {
        {"Ls range 1", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectLs(1, kF, z); },
         z0 * Complex(1, kOmega * ls1 / 0.1L)},
        {"Ls range 3", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectLs(3, kF, z); },
         z0 * Complex(1, kOmega * ls10 / 10)},
        {"Ls range 4", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectLs(4, kF, z); }, z0},
        {"Ls on a Brisane", true, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectLs(0, kF, z); },
         z0},
        {"C10 even range", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectC10(4, kF, z); },
         z0 / Complex(1, kOmega * cap * 1630)},
        {"C10 odd range", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectC10(5, kF, z); },
         z0 / Complex(1, kOmega * cap * 16300)},
        {"Cel", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectCel(kF, z); },
         z0 * Complex(1, kOmega * cap * 1000)},
        {"Cel on a Brisane", true, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectCel(kF, z); },
         z0 * Complex(1, kOmega * cap * 10000)},
        {"Cp", false, [](const Tdatacalc& dc, TComplex& z) { dc.CorrectCp(kF, z); },
         1.0L / (1.0L / z0 - Complex(0, kOmega * cap))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.Flags().IsBrisane = c.brisane;
        TComplex z{z0.real(), z0.imag()};
        c.apply(calc, z);
        ExpectComplexNear(z, c.expected, 1e-14L);
    }
}

TEST_F(DatacalcTest, ZeroConstantsAndZeroFrequencySkipTheCorrection) {
    record.Set(layout::kCp, 1e-12L);
    TComplex z{0, 0};
    calc.CorrectCp(kF, z);  // 1/Z does not exist
    EXPECT_EQ(z.Re, 0);
    EXPECT_EQ(z.Im, 0);
    // z is set to (3, 4) once and must come through the calls below unchanged, so exact equality
    // is asked for instead of a tolerance.
    record.Set(layout::kInputChannelX.hpf5, 0);
    z = {3, 4};
    calc.CorrectHighPass(0x10, 10, z);
    EXPECT_EQ(z.Re, 3);
    EXPECT_EQ(z.Im, 4);
    // With this constant no longer 0, the frequency of 0 is now the case under test.
    record.Set(layout::kInputChannelX.hpf5, 5);
    calc.CorrectHighPass(0x10, 0, z);
    EXPECT_EQ(z.Re, 3);
    EXPECT_EQ(z.Im, 4);
    record.Set(layout::kInputChannelY.lpf1M, 0);
    calc.CorrectLowPass(0, 0, 1e5L, z);
    EXPECT_EQ(z.Re, 3);
    EXPECT_EQ(z.Im, 4);
}

TEST_F(DatacalcTest, LowPassChoosesCornerPolynomialOrStageModel) {
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    record.Set(x.lpf1M, 1e6L);
    record.Set(y.lpf1M, 2e6L);
    const Complex z0(100, -40);

    // Corner model (lpf100k of X = 100000): stage 0 corners 1 MHz and 2 MHz at 100 kHz.
    TComplex z{z0.real(), z0.imag()};
    calc.CorrectLowPass(0, 0, 1e5L, z);
    // z is multiplied by 1 + jf / 2 MHz for Y and divided by 1 + jf / 1 MHz for X, giving 0.05 and
    // 0.1 at 100 kHz.
    ExpectComplexNear(z, z0 * Complex(1, 0.05L) / Complex(1, 0.1L), 1e-14L);
    EXPECT_THROW(calc.CorrectLowPass(0, 5, 1e5L, z), platform::RangeError);

    // Polynomial model as soon as lpf100k moves off 100000.
    record.Set(x.lpf100k, 100000.001L);
    z = {z0.real(), z0.imag()};
    const long double f = 1000;
    calc.CorrectLowPass(0, 0, f, z);
    // In this model the X constants are the coefficients of f to f^5 in the real part, after a
    // leading 1, and the Y constants those of the imaginary part. The values 1e5, 1e4, 1e3 and 10
    // are not set in this test; they are the record's starting values.
    const long double p = 1 + 1e6L * f + 100000.001L * f * f + 1e4L * f * f * f +
                          1e3L * f * f * f * f + 10 * f * f * f * f * f;
    const long double q =
        2e6L * f + 1e5L * f * f + 1e4L * f * f * f + 1e3L * f * f * f * f + 10 * f * f * f * f * f;
    ExpectComplexNear(z, z0 / Complex(p, q), 1e-14L);

    // Stage polynomials once any stage was fitted; flags 4 alone selects none.
    // Binary fractions, which Real48 holds exactly.
    const long double res88 = std::ldexp(1.0L, -17);
    const long double im88 = std::ldexp(1.0L, -16);
    const long double res81 = std::ldexp(1.0L, -28);
    const long double im11 = std::ldexp(3.0L, -16);
    record.Set(layout::AcCalStageField(1, 0, 0), res88);  // f^1
    record.Set(layout::AcCalStageField(1, 1, 0), im88);   // f^1
    record.Set(layout::AcCalStageField(2, 0, 1), res81);  // f^2
    record.Set(layout::AcCalStageField(0, 1, 0), im11);   // f^1
    struct Case {
        std::uint16_t flags;
        std::uint8_t stageBits;
        Complex expected;
    };
    // Bits 3 ask for stage 1, which needs flag 2, and bits 1 ask for stage 2, which needs flag 1.
    // If the flag is not set, stage 0 is used, as with flags 1 and bits 3. For stage 1 the divisor
    // is 1 + 1000 x 2^-17 + j 1000 x 2^-16, about 1.0076 + 0.0153j.
    const Case cases[] = {
        {4, 3, z0},
        {3, 3, z0 / Complex(1 + res88 * f, im88 * f)},
        {3, 1, z0 / Complex(1 + res81 * f * f, 0)},
        {3, 5, z0 / Complex(1, im11 * f)},  // bits above 3 fall back to stage 0
        {1, 3, z0 / Complex(1, im11 * f)},
        {2, 3, z0 / Complex(1 + res88 * f, im88 * f)},
        {2, 1, z0 / Complex(1, im11 * f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bits " << int(c.stageBits));
        record.Set(layout::kAcCalStageMask, c.flags);
        z = {z0.real(), z0.imag()};
        calc.CorrectLowPass(c.stageBits, 0, f, z);
        ExpectComplexNear(z, c.expected, 1e-14L);
    }
}

TEST_F(DatacalcTest, RangePolynomialAppliesOnlyToFittedRangesUpTo7) {
    record.Set(layout::AcCalRangeField(4, 0, 0), 1e-8L);
    record.Set(layout::AcCalRangeField(4, 0, 1), 1e-12L);
    record.Set(layout::AcCalRangeField(4, 1, 0), 1e-4L);
    record.Set(layout::AcCalRangeField(4, 1, 1), 1e-7L);
    // Range flags start at bit 8, so range 4 is bit 12.
    record.Set(layout::kAcCalStageMask, 0x1000);  // range 4 fitted
    const Complex z0(100, -40);
    const long double f = 100;
    TComplex z{z0.real(), z0.imag()};
    EXPECT_TRUE(calc.CorrectRangePolynomial(4, f, z));
    // At 100 Hz the real part is 1 + 1e-8 f^2 + 1e-12 f^4 and the imaginary part 1e-4 f + 1e-7
    // f^2, the same powers that the range fit stores.
    ExpectComplexNear(z, z0 / Complex(1 + 1e-4L + 1e-4L, 1e-2L + 1e-3L), 1e-14L);
    // Range 5 has coefficients but no flag set, while 8 and 13 lie beyond the last fitted range.
    // The result false tells the caller that z was not changed.
    for (const std::uint8_t range : {std::uint8_t{5}, std::uint8_t{8}, std::uint8_t{13}}) {
        z = {z0.real(), z0.imag()};
        EXPECT_FALSE(calc.CorrectRangePolynomial(range, f, z)) << int(range);
        EXPECT_EQ(z.Re, 100);
        EXPECT_EQ(z.Im, -40);
    }
}

TEST_F(DatacalcTest, HighPassActsOnlyWithItsBitAndNotAt100Hz) {
    record.Set(layout::kInputChannelX.hpf5, 5);
    record.Set(layout::kInputChannelY.hpf5, 4);
    const Complex z0(100, -40);
    struct Case {
        std::uint8_t bits;
        Complex expected;
    };
    // f = 10 Hz: t1 = 2, t2 = 2.5.
    const Case cases[] = {
        {0x10, z0 * 1.25L * Complex(1, 2.5L) / Complex(1, 2)}, {0x18, z0}, {0x08, z0}, {0x00, z0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        TComplex z{z0.real(), z0.imag()};
        calc.CorrectHighPass(c.bits, 10, z);
        ExpectComplexNear(z, c.expected, 1e-14L);
    }
}

}  // namespace
