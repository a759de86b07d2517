/*
 * Pins the integer codes an electrochemical instrument receives for potentials, currents, limits
 * and ADC thresholds, and the readings taken back from such codes, model by model. The fixture
 * binds one record to one converter; a test rewrites flags, options or calibration values in that
 * record and the converter picks them up on its next call, with no rebinding. Two inputs live
 * outside the fixture, the program's conversion settings and its current instrument record, so
 * they are reset after each fixture test. Most tests walk a table of models and expected numbers,
 * with a trace naming the failing row. Values that do not fit a code are expected either to throw
 * the range error or to clamp, depending on the conversion.
 */
#include "instrument/tdevice_conf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "platform/errors.h"

namespace {

namespace layout = envoption_layout;

// Option word bits of the record's public block.
constexpr std::uint16_t kOpt60Hz = 1u << 0;
// The bits are or-ed together in the tables below. The result is an int, and it may initialise a
// 16-bit field in braces only because these are constant expressions whose values fit; a mask
// built at run time would need a cast.
constexpr std::uint16_t kOptEdoubler = 1u << 3;
constexpr std::uint16_t kOptPlus = 1u << 4;
constexpr std::uint16_t kOptAcIn = 1u << 5;
constexpr std::uint16_t kOptExtended = 1u << 6;
constexpr std::uint16_t kOptBooster = 1u << 7;
constexpr std::uint16_t kOptBooster20A = 1u << 8;
constexpr std::uint16_t kOptTessel32 = 1u << 9;
constexpr std::uint16_t kOptTypeII = 1u << 10;
constexpr std::uint16_t kOpt8V = 1u << 11;
constexpr std::uint16_t kOptE50 = 1u << 12;
constexpr std::uint16_t kOptBoosterTypeII = 1u << 14;

// Checks both the exception type and its exact text. The matcher invokes what it is given, so each
// failing call has to be wrapped in a lambda; a bare call would throw before the matcher saw it.
const auto kRangeCheckError =
    testing::ThrowsMessage<platform::RangeError>(testing::StrEq("Range check error"));

// A record with the plain defaults, no capability flags and a given option word; models are
// made by setting their flags as the link would derive them.
struct DeviceModel {
    // Designated initialisers in the tables must name fields in declaration order, so moving a
    // field breaks the rows that use it.
    std::uint16_t options = 0;
    bool brisane = false;
    bool mirlo = false;
    bool brisaneHigh = false;
    bool dunmere = false;
    bool gemmelS = false;
    bool pellixE = false;
    bool pellixEHigh = false;
    // Separate from the number below because a power edition of 0 can still be present: with
    // extended range it gives a potential scale of 2.5, against 2 without the flag.
    bool hasPowerEdition = false;
    // As the designations show, 1, 2 and 3 are Ostrel10, Ostrel20 and Ostrel100.
    std::uint8_t powerEdition = 0;
    // As the designations show, 1, 2 and 3 are HV100, HC10 and HV20; 0 adds no booster name.
    std::uint8_t boosterKind = 0;
    bool noExtendedRange = false;
};

class DeviceConf : public testing::Test {
protected:
    // Binding once is enough: the converter refers to this record rather than to a copy, which is
    // what lets Apply and direct Set calls change later results.
    DeviceConf() { conf_.SetRecord(record_); }
    // The body runs before record_ is destroyed, so the program-wide record list is reset while a
    // pointer to record_ that a test put there is still valid. Resetting the settings keeps an AC
    // factor from one test out of the next.
    ~DeviceConf() override {
        InstrumentRecords().Reset();
        ConversionSettings::Program().Reset();
    }

    // Turns a model description into record contents, filling in the flags that imply others: a
    // Mirlo is also a Brisane, a high PellixE is also a PellixE, and a nonzero power edition also
    // sets its presence flag. Only the flags, the option word and the extended-range switch are
    // written. Calibration gains and offsets survive, so a test may set them before or after this
    // call.
    void Apply(const DeviceModel& m) {
        // Start from cleared flags, or a capability set by the previous table row would leak into
        // this one.
        record_.Flags() = DerivedFlags{};
        DerivedFlags& f = record_.Flags();
        f.IsBrisane = m.brisane || m.mirlo;
        f.IsMirlo = m.mirlo;
        f.IsBrisaneHigh = m.brisaneHigh;
        f.IsDunmere = m.dunmere;
        f.IsGemmelS = m.gemmelS;
        f.IsPellixE = m.pellixE || m.pellixEHigh;
        f.IsPellixEHigh = m.pellixEHigh;
        f.HasPowerEdition = m.hasPowerEdition || m.powerEdition != 0;
        f.PowerEdition = m.powerEdition;
        f.BoosterKind = m.boosterKind;
        record_.Set(layout::kOptionWord, m.options);
        record_.SetNoExtendedRange(m.noExtendedRange);
    }

    // Declared before conf_ so that it is destroyed after it; conf_ refers to this record.
    TEnvoptionfile record_;
    Tdevice_conf conf_;
};

// Code = 32768 + volts x counts per volt, rounded. A plain device has 3000 counts per volt, so 1 V
// gives 35768, and 10.93 V would need 32790 counts, more than the 32767 available above the
// midpoint.
TEST_F(DeviceConf, CodesPotentialWithEachModelsCountsPerVolt) {
    struct Case {
        const char* name;
        DeviceModel model;
        std::uint16_t codeAt1V;  // 32768 + counts per volt
        long double beyondV;     // just past half the code span, on both sides
    };
    // Several rows differ from a neighbour in one flag to fix which rule wins. Forbidding extended
    // range takes HV100 from 300 counts per volt back to the model's own 3000 or 8000, and type II
    // takes a Brisane with the plus option from 1500 to 3000.
    const Case cases[] = {
        {"plain Torvane", {}, 35768, 10.93L},
        {"booster HV100", {.boosterKind = 1}, 33068, 109.3L},
        {"booster HV100, no extended range",
         {.boosterKind = 1, .noExtendedRange = true},
         35768,
         10.93L},
        {"booster HV20", {.boosterKind = 3}, 34268, 21.85L},
        {"extended range", {.options = kOptExtended}, 34268, 21.85L},
        {"extended range PellixE", {.options = kOptExtended, .pellixE = true}, 33368, 54.62L},
        {"Brisane", {.brisane = true}, 40768, 4.1L},
        {"Mirlo", {.mirlo = true}, 40768, 4.1L},
        {"Brisane HV100", {.brisane = true, .boosterKind = 1}, 33068, 109.3L},
        {"Brisane HV100, no extended range",
         {.brisane = true, .boosterKind = 1, .noExtendedRange = true},
         40768,
         4.1L},
        {"Brisane Ostrel20", {.brisane = true, .powerEdition = 2}, 34268, 21.85L},
        {"Brisane Ostrel100 extended",
         {.options = kOptExtended, .brisane = true, .powerEdition = 3},
         33068,
         109.3L},
        {"BrisanePlus-II", {.options = kOptPlus | kOptTypeII, .brisane = true}, 35768, 10.93L},
        {"BrisanePlus", {.options = kOptPlus, .brisane = true}, 34268, 21.85L},
        {"Brisane 8V", {.options = kOpt8V, .brisane = true}, 36768, 8.2L},
        {"Brisane power edition, extended",
         {.options = kOptExtended, .brisane = true, .hasPowerEdition = true},
         35768,
         10.93L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same converter serves all rows, so a count per volt remembered from an earlier row
        // would make a later one fail.
        Apply(c.model);
        EXPECT_EQ(conf_.PotentialToDac(1.0L), c.codeAt1V);
        EXPECT_EQ(conf_.LevelPotentialToDac(1.0L), c.codeAt1V);
        EXPECT_NEAR(conf_.DacToPotential(c.codeAt1V), 1.0L, 1e-15L);
        EXPECT_THAT([&] { conf_.PotentialToDac(c.beyondV); }, kRangeCheckError);
        EXPECT_THAT([&] { conf_.PotentialToDac(-c.beyondV); }, kRangeCheckError);
    }
}

TEST_F(DeviceConf, EDoublerKeepsAsymmetricCountsPerVolt) {
    // 300 counts per volt for set points and steps, 150 for levels and read-back, so a set
    // point reads back as twice its value.
    Apply({.options = kOptEdoubler});
    // 1 x 300 counts above the midpoint for the set point, and 1 x 150 for the level on the next
    // line. Reading 33068 back divides the 300 counts by 150, which gives the 2 V.
    EXPECT_EQ(conf_.PotentialToDac(1.0L), 33068);
    EXPECT_EQ(conf_.LevelPotentialToDac(1.0L), 32918);
    EXPECT_EQ(conf_.DacToPotential(33068), 2.0L);
    EXPECT_EQ(conf_.PotentialStepToDac(1.0L), 300);
    // The same voltage separates the two codings: 109.3 x 300 = 32790 counts overflow, while 109.3
    // x 150 = 16395 fit and give 49163.
    EXPECT_THAT([&] { conf_.PotentialToDac(109.3L); }, kRangeCheckError);
    EXPECT_EQ(conf_.LevelPotentialToDac(109.3L), 49163);
}

TEST_F(DeviceConf, E50ModuleScalesPotentialsByFifty) {
    // The module multiplies the Brisane's 8000 counts per volt by 50, giving 400000. One volt is
    // therefore far out of range, and 0.02 V takes the 8000 counts that 1 V takes without the
    // module.
    Apply({.options = kOptE50, .brisane = true});
    EXPECT_THAT([&] { conf_.PotentialToDac(1.0L); }, kRangeCheckError);
    EXPECT_EQ(conf_.PotentialToDac(0.02L), 40768);
    EXPECT_EQ(conf_.DacToPotential(40768), 0.02L);
    // One DAC count is 1 / (8000 * 50) V.
    EXPECT_NEAR(conf_.QuantizePotential(3.3e-6L), 2.5e-6L, 1e-24L);
}

// Linear scan replaces the model's set-point coding, and read-back follows it, so 40768 still
// reads as 1 V. Levels keep the model's 3000 counts per volt, and high speed puts set points back
// on the model's coding too.
TEST_F(DeviceConf, LinearScanCodesWith8000CountsUnlessHiSpeed) {
    conf_.SetLinearScan(true);
    EXPECT_EQ(conf_.PotentialToDac(1.0L), 40768);
    EXPECT_EQ(conf_.LevelPotentialToDac(1.0L), 35768);
    EXPECT_EQ(conf_.DacToPotential(40768), 1.0L);
    conf_.SetHiSpeed(true);
    EXPECT_EQ(conf_.PotentialToDac(1.0L), 35768);

    // Under the linear-scan coding the quantizer leaves the E50 factor out.
    conf_.SetHiSpeed(false);
    Apply({.options = kOptE50});
    // 0.0012 V x 8000 = 9.6 counts, rounded to 10. With the factor of 50 it would be 480 whole
    // counts and come back unchanged, so this value tells the two apart.
    EXPECT_EQ(conf_.QuantizePotential(0.0012L), 10.0L / 8000);
}

TEST_F(DeviceConf, KeepsFirmwareConstantForOstrel100WithoutExtendedRange) {
    // 8000 / 2.66666 = 3000.0075... counts per volt, not 3000: a code reads back as
    // counts * 2.66666 / 8000.
    Apply({.brisane = true, .powerEdition = 3});
    EXPECT_EQ(conf_.PotentialToDac(1.0L), 35768);
    // 3000 counts x 2.66666 / 8000 = 0.9999975. Rounding the constant to 8/3 would return exactly
    // 1 V and break agreement with the code's meaning in the device.
    EXPECT_NEAR(conf_.DacToPotential(35768), 0.9999975L, 1e-15L);
    EXPECT_NEAR(conf_.DacToPotential(65535), 10.9223060275L, 1e-14L);
}

TEST_F(DeviceConf, CodesPotentialStepsPulsesAndQuantizes) {
    // A step is a count without the 32768 midpoint, at least 1: 0.001 V is 3 counts, while 0 V and
    // 1e-5 V (0.03 counts) are raised to 1, so a step always moves the output. 22 V would be 66000
    // counts, past the 16-bit limit.
    EXPECT_EQ(conf_.PotentialStepToDac(0.001L), 3);
    EXPECT_EQ(conf_.PotentialStepToDac(0.0L), 1);
    EXPECT_EQ(conf_.PotentialStepToDac(1e-5L), 1);
    EXPECT_THAT([&] { conf_.PotentialStepToDac(-0.001L); }, kRangeCheckError);
    EXPECT_THAT([&] { conf_.PotentialStepToDac(22.0L); }, kRangeCheckError);

    // A pulse is a signed step around the midpoint. The span is uneven, 32767 counts up but 32768
    // down, which is why the values below probe both ends separately.
    EXPECT_EQ(conf_.PulsePotentialToDac(1.0L), 35768);
    EXPECT_EQ(conf_.PulsePotentialToDac(-1.0L), 29768);
    EXPECT_EQ(conf_.PulsePotentialToDac(0.0L), 32768);
    EXPECT_EQ(conf_.PulsePotentialToDac(10.9223L), 65535);  // 32766.9 counts up
    EXPECT_EQ(conf_.PulsePotentialToDac(-10.9228L), 0);     // 32768.4 counts down
    // 32768.1 counts: one more than a step up may take, but a full step down.
    EXPECT_THAT([&] { conf_.PulsePotentialToDac(10.9227L); }, kRangeCheckError);
    EXPECT_EQ(conf_.PulsePotentialToDac(-10.9227L), 0);
    EXPECT_THAT([&] { conf_.PulsePotentialToDac(-10.923L); }, kRangeCheckError);  // 32769 down

    // 0.0012 V is 3.6 counts and snaps to 4, with the sign kept. When the value rounds to no
    // counts at all the result is 1e-6 V rather than zero.
    EXPECT_EQ(conf_.QuantizePotential(0.0012L), 4.0L / 3000);
    EXPECT_EQ(conf_.QuantizePotential(-0.0012L), -4.0L / 3000);
    EXPECT_EQ(conf_.QuantizePotential(0.0L), 1e-6L);
    EXPECT_EQ(conf_.QuantizePotential(1e-7L), 1e-6L);
}

// The scale is a base picked by model, then multiplied by 10 for the E doubler and divided by 50
// for the E50 module: a PellixE with doubler gives 2 x 10 = 20, and doubler plus E50 gives 10 /
// 50.
TEST_F(DeviceConf, PotentialScaleFollowsModelOrder) {
    struct Case {
        const char* name;
        DeviceModel model;
        long double scale;
    };
    // Order matters where several conditions hold. The HC10 booster overrides the plus option,
    // giving 1 instead of 16/3. Since Apply marks a high PellixE as a PellixE as well, the high
    // variant has to be recognised first to give 1 instead of 2.
    const Case cases[] = {
        {"plain", {}, 1.0L},
        {"E doubler", {.options = kOptEdoubler}, 10.0L},
        {"plus type II", {.options = kOptPlus | kOptTypeII}, 8.0L / 3},
        {"plus", {.options = kOptPlus}, 16.0L / 3},
        {"extended range", {.options = kOptExtended}, 2.0L},
        {"extended range, power edition", {.options = kOptExtended, .hasPowerEdition = true}, 2.5L},
        {"8 V", {.options = kOpt8V}, 2.0L},
        {"Ostrel20", {.powerEdition = 2}, 5.0L},
        {"Ostrel100 extended", {.options = kOptExtended, .powerEdition = 3}, 25.0L},
        {"Ostrel100", {.powerEdition = 3}, 2.5L},
        {"HV100 extended", {.options = kOptExtended, .boosterKind = 1}, 10.0L},
        {"HV100", {.boosterKind = 1}, 1.0L},
        {"HC10 on plus", {.options = kOptPlus, .boosterKind = 2}, 1.0L},
        {"HV20", {.boosterKind = 3}, 2.0L},
        {"Brisane HV100 extended",
         {.options = kOptExtended, .brisane = true, .boosterKind = 1},
         25.0L},
        {"PellixE extended", {.options = kOptExtended, .pellixE = true}, 5.0L},
        {"PellixE", {.pellixE = true}, 2.0L},
        {"PellixE high", {.pellixEHigh = true}, 1.0L},
        {"PellixE with E doubler", {.options = kOptEdoubler, .pellixE = true}, 20.0L},
        {"PellixE high with E doubler", {.options = kOptEdoubler, .pellixEHigh = true}, 10.0L},
        {"E50", {.options = kOptE50}, 1.0L / 50},
        {"E doubler and E50", {.options = kOptEdoubler | kOptE50}, 10.0L / 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.model);
        // Exact comparison works because the expected values are written as the same long double
        // quotients; a table of rounded decimals would not match.
        EXPECT_EQ(conf_.PotentialScale(), c.scale);
    }
}

// Code = volts / (model full scale x AC factor) x 65535, with ties rounded to the even code: 0.5 V
// gives 32767.5 and becomes 32768, and 1 V on a 10 V full scale gives 6553.5 and becomes 6554.
TEST_F(DeviceConf, AcAmplitudeUsesModelFullScaleAndAcFactor) {
    struct Case {
        const char* name;
        DeviceModel model;
        long double acFactor;
        long double volts;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"plain 1 V", {}, 1.0L, 1.0L, 65535},
        {"plain 0.5 V, tie to even", {}, 1.0L, 0.5L, 32768},
        {"Ostrel20", {.powerEdition = 2}, 1.0L, 1.0L, 32768},
        {"Ostrel100 extended", {.options = kOptExtended, .powerEdition = 3}, 1.0L, 1.0L, 6554},
        {"Ostrel100", {.powerEdition = 3}, 1.0L, 1.0L, 65535},
        {"HV100 extended", {.options = kOptExtended, .boosterKind = 1}, 1.0L, 1.0L, 6554},
        {"ACfactor 2", {}, 2.0L, 1.0L, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.model);
        ConversionSettings::Program().SetACfactor(c.acFactor);
        EXPECT_EQ(conf_.AcAmplitudeToCode(c.volts), c.code);
    }
    // The last row left a factor of 2 in the program-wide settings, under which 1.01 V would be
    // coded as about 33095 and no range error would occur.
    ConversionSettings::Program().SetACfactor(1.0L);
    Apply({});
    EXPECT_THAT([&] { conf_.AcAmplitudeToCode(1.01L); }, kRangeCheckError);
    EXPECT_THAT([&] { conf_.AcAmplitudeToCode(-0.1L); }, kRangeCheckError);
}

// Current is divided by the range's full scale, limited to four full scales either way, then
// multiplied by the range gain and 3000 counts, or 8000 on a Brisane. On the 1 A range 5 A is
// limited to 4: 12000 counts give 44768, and a gain of 1.1 applied afterwards gives 13200 counts
// and 45968.
TEST_F(DeviceConf, CodesCurrentInRangeWithFourFullScaleLimit) {
    struct Case {
        const char* name;
        bool brisane;
        long double gain;  // calibration gain of the 1 A range
        long double amperes;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"half scale", false, 1.0L, 0.5L, 34268},
        {"limited to 4 full scales", false, 1.0L, 5.0L, 44768},
        {"limited below", false, 1.0L, -5.0L, 20768},
        {"gain after the limit", false, 1.1L, 5.0L, 45968},
        {"Brisane half scale", true, 1.0L, 0.5L, 36768},
        {"Brisane limited", true, 1.0L, 5.0L, 64768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply({.brisane = c.brisane});
        // Written for every row, since Apply leaves the gain of the previous row in place.
        record_.Set(layout::kCurrentRangeGain[1], c.gain);
        EXPECT_EQ(conf_.CurrentToDac(1, c.amperes), c.code);
    }
    // With a gain above 1 the limited current no longer fits the 16-bit code.
    Apply({.brisane = true});
    // 4 full scales x 1.1 x 8000 = 35200 counts, beyond the 16-bit code on both sides. The current
    // limit clamps; the code itself does not, so this throws.
    record_.Set(layout::kCurrentRangeGain[1], 1.1L);
    EXPECT_THAT([&] { conf_.CurrentToDac(1, 5.0L); }, kRangeCheckError);
    EXPECT_THAT([&] { conf_.CurrentToDac(1, -5.0L); }, kRangeCheckError);
    // Index 14 has no calibration gain and is coded on the 10 A full scale without one.
    Apply({});
    EXPECT_EQ(conf_.CurrentToDac(14, 5.0L), 34268);
}

// 0.5 A on the 1 A range: a type II booster (option bits 7 and 14) in the program's current
// instrument record makes the range 1.2 A for every channel, 0.5 / 1.2 x 3000 = 1250 counts
// (3333.3 on a Brisane); the option in the converting channel's own record does not count.
TEST_F(DeviceConf, CurrentCodesTakeTheBoosterFactorOfTheProgramsCurrentRecord) {
    enum class Current { None, Own, Other };
    struct Case {
        const char* name;
        std::uint16_t ownOptions;
        bool brisane;
        Current current;
        std::uint16_t otherOptions;
        std::uint16_t code;
    };
    const std::uint16_t typeII = kOptBooster | kOptBoosterTypeII;
    const Case cases[] = {
        {"no current record", 0, false, Current::None, 0, 34268},
        {"plain channel, current record with type II booster", 0, false, Current::Other, typeII,
         34018},
        {"Brisane channel, current record with type II booster", 0, true, Current::Other, typeII,
         36101},
        {"current record's booster without bit 7", 0, false, Current::Other, kOptBoosterTypeII,
         34268},
        {"current record with a booster not of type II", 0, false, Current::Other, kOptBooster,
         34268},
        {"type II booster only in the channel's own record", typeII, false, Current::Other, 0,
         34268},
        {"type II booster in the own record while it is current", typeII, false, Current::Own, 0,
         34018},
    };
    // The record list keeps a pointer, so this record must outlive its use as the current one. The
    // final row switches to the fixture's record, leaving no pointer to this local when the test
    // body ends; keep that in mind when adding or reordering rows.
    TEnvoptionfile other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply({.options = c.ownOptions, .brisane = c.brisane});
        other.Set(layout::kOptionWord, c.otherOptions);
        // Set for every row, including the null pointer for no current record, because the choice
        // persists between conversions.
        InstrumentRecords().SetCurrentInstrumentRecord(c.current == Current::Own     ? &record_
                                                       : c.current == Current::Other ? &other
                                                                                     : nullptr);
        EXPECT_EQ(conf_.CurrentToDac(1, 0.5L), c.code);
    }
}

TEST_F(DeviceConf, CodesCurrentStepsAndQuantizes) {
    // Range 4 is 1 mA, so 1e-3 A is one full scale, 3000 counts. As with potential steps, zero
    // becomes one count and a negative step is refused.
    EXPECT_EQ(conf_.CurrentStepToDac(4, 1e-3L), 3000);
    EXPECT_EQ(conf_.CurrentStepToDac(4, 0.0L), 1);
    EXPECT_THAT([&] { conf_.CurrentStepToDac(4, -1e-3L); }, kRangeCheckError);

    // The result is a step size, at least one count of the range. A negative current therefore
    // does not keep its sign, unlike a quantized potential: -1e-3 A also gives the single smallest
    // step. On a Brisane the minimum is two counts of 1/8000. Index 14, which CurrentToDac
    // accepts, is refused here.
    EXPECT_EQ(conf_.QuantizeCurrent(4, 1e-9L), 1e-3L / 3000);
    EXPECT_EQ(conf_.QuantizeCurrent(4, -1e-3L), 1e-3L / 3000);
    EXPECT_EQ(conf_.QuantizeCurrent(4, 0.5e-3L), 1500 * 1e-3L / 3000);
    EXPECT_THAT([&] { conf_.QuantizeCurrent(14, 1.0L); }, kRangeCheckError);
    Apply({.brisane = true});
    EXPECT_EQ(conf_.QuantizeCurrent(4, 1e-9L), 2 * 1e-3L / 8000);
}

// A larger index means a smaller full scale, so the limits 8 and 2 allow 100 nA up to 100 mA. The
// code is computed on the range finally chosen: 0.5 A on 100 mA is five full scales, cut to four,
// and 1e-9 A on 100 nA is 0.01 x 3000 = 30 counts.
TEST_F(DeviceConf, AutoRangeKeepsRangeWithinLimits) {
    struct Case {
        long double amperes;
        std::uint8_t range;
        std::uint16_t code;
    };
    const Case cases[] = {
        {0.5L, 2, 44768},    // 1 A range raised to the highest allowed, 100 mA; 4 full scales
        {1e-9L, 8, 32798},   // 10 nA range lowered to the lowest allowed, 100 nA
        {-3e-4L, 4, 31868},  // 1 mA range, -0.3 full scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.amperes));
        // Both outputs start at 0, which no row expects, so a result that was never written shows
        // up.
        std::uint16_t code = 0;
        std::uint8_t range = 0;
        conf_.CurrentToDacAutoRange(8, 2, c.amperes, code, range);
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(DeviceConf, CodesAcCurrentAndResistance) {
    // An AC current above full scale clamps to 65535, whereas an AC potential above its limit
    // throws. A negative amplitude throws for both.
    EXPECT_EQ(conf_.AcCurrentAmplitudeToCode(1, 0.5L), 32768);
    EXPECT_EQ(conf_.AcCurrentAmplitudeToCode(1, 2.0L), 65535);
    EXPECT_THAT([&] { conf_.AcCurrentAmplitudeToCode(1, -0.5L); }, kRangeCheckError);

    EXPECT_EQ(conf_.ResistanceToDac(1, 1.0L), 32768);
    // 0.001 would be about 33 counts, but resistance codes never go below 100 in these cases,
    // negative input included; at the top they stop at 65535.
    EXPECT_EQ(conf_.ResistanceToDac(1, 0.001L), 100);
    EXPECT_EQ(conf_.ResistanceToDac(1, 10.0L), 65535);
    EXPECT_EQ(conf_.ResistanceToDac(1, -10.0L), 100);
}

TEST_F(DeviceConf, FullScaleFollowsProgramRecordsTypeIIBooster) {
    // Full scales fall by a factor of ten per index, from 10 A at 0 to 1 pA at 13; index 14 is 10
    // A again.
    EXPECT_EQ(I_config::CurrentRangeFullScale(0), 10.0L);
    EXPECT_EQ(I_config::CurrentRangeFullScale(4), 1e-3L);
    EXPECT_EQ(I_config::CurrentRangeFullScale(13), 1e-12L);
    EXPECT_EQ(I_config::CurrentRangeFullScale(14), 10.0L);

    // The booster option of this channel's record counts only while it is the program's
    // current instrument record.
    record_.Set(layout::kOptionWord, kOptBooster | kOptBoosterTypeII);
    EXPECT_EQ(I_config::CurrentRangeFullScale(14), 10.0L);
    InstrumentRecords().SetCurrentInstrumentRecord(&record_);
    EXPECT_EQ(I_config::CurrentRangeFullScale(14), 12.0L);
    EXPECT_EQ(I_config::CurrentRangeFullScale(4), 1e-3L * 1.2L);
    // Changing the record while it is current takes effect at once. Both option bits are needed:
    // without bit 7 the type II bit alone leaves the factor at 1.
    record_.Set(layout::kOptionWord, kOptBoosterTypeII);
    EXPECT_EQ(I_config::CurrentRangeFullScale(14), 10.0L);
}

TEST_F(DeviceConf, ThresholdCodesClampToAdcSpan) {
    // Plain defaults: el_gain 0.4, ADCgain 0.0001526 V per count, adcoffset 26843.55.
    EXPECT_EQ(conf_.PotentialToAdcCode(0, 1.0L), 29465);   // 29464.78
    EXPECT_EQ(conf_.PotentialToAdcCode(9, 1e-4L), 31138);  // 0.4e-4 * 16383 -> 31137.91
    EXPECT_EQ(conf_.PotentialToAdcCode(0, 100.0L), 65535);
    EXPECT_EQ(conf_.PotentialToAdcCode(0, -100.0L), 0);
    // A rate is a difference of readings, so the ADC offset is left out: 0.4e-3 / 0.0001526 = 2.62
    // counts. A falling rate ends at 0, as there is no room for a sign.
    EXPECT_EQ(conf_.PotentialRateToAdcCode(0, 1e-3L), 3);  // 2.62
    EXPECT_EQ(conf_.PotentialRateToAdcCode(0, -1.0L), 0);

    // One full scale is 1 / 0.0001526 = 6553.08 counts above the offset. Range index 14 throws
    // because these codes need a calibration gain.
    EXPECT_EQ(conf_.CurrentToAdcCode(4, 1e-3L), 33397);  // 33396.63
    EXPECT_EQ(conf_.CurrentToAdcCode(4, 1.0L), 65535);
    EXPECT_EQ(conf_.CurrentToAdcCode(4, -1.0L), 0);
    EXPECT_EQ(conf_.CurrentRateToAdcCode(4, 1e-4L), 655);  // 655.31
    EXPECT_THAT([&] { conf_.CurrentToAdcCode(14, 1.0L); }, kRangeCheckError);
    EXPECT_THAT([&] { conf_.CurrentRateToAdcCode(14, 1.0L); }, kRangeCheckError);

    // The booster offset counts only when a booster is fitted.
    record_.Set(layout::kBstrOffset, 0.1L);
    EXPECT_EQ(conf_.CurrentToAdcCode(4, 1e-3L), 33397);
    // With the booster bit set, the offset of 0.1 full scale adds 0.1 / 0.0001526 = 655.31 counts.
    record_.Set(layout::kOptionWord, kOptBooster);
    EXPECT_EQ(conf_.CurrentToAdcCode(4, 1e-3L), 34052);  // 34051.94
}

TEST_F(DeviceConf, ChargeCountSplitsIntoWords) {
    std::uint16_t low = 1;
    std::uint16_t high = 1;
    // The sign of the charge is dropped, and the charge is divided by the range's full scale, the
    // third argument and the ADC gain. Rounded, 6553080 = 99 x 65536 + 65016, split into high and
    // low word.
    conf_.ChargeToAdcCount(4, -1e-3L, 1e-3L, low, high);  // 6553079.95 counts
    EXPECT_EQ(low, 65016);
    EXPECT_EQ(high, 99);
    conf_.ChargeToAdcCount(4, 1e-3L, 1e-9L, low, high);  // limited to 2^31 - 1
    EXPECT_EQ(low, 65535);
    EXPECT_EQ(high, 32767);

    record_.Set(layout::kCurrentRangeOffset[4], -2.0L);
    EXPECT_THAT([&] { conf_.ChargeToAdcCount(4, 1e-3L, 1e-3L, low, high); }, kRangeCheckError);
    // The words still hold the previous call's result: a failing call throws before it writes its
    // outputs.
    EXPECT_EQ(low, 65535);
    EXPECT_EQ(high, 32767);
    EXPECT_THAT([&] { conf_.ChargeToAdcCount(14, 1e-3L, 1e-3L, low, high); }, kRangeCheckError);
}

TEST_F(DeviceConf, CodesAnalogInputAndPower) {
    EXPECT_EQ(conf_.AnalogInputToCode(2.5L), 32768);
    EXPECT_EQ(conf_.AnalogInputToCode(5.0L), 65535);
    EXPECT_THAT([&] { conf_.AnalogInputToCode(5.1L); }, kRangeCheckError);
    EXPECT_THAT([&] { conf_.AnalogInputToCode(-0.1L); }, kRangeCheckError);

    // v = 10 * P * el_gain / (ADCgain^2 * full scale) counts, offset by 2^31.
    struct Case {
        long double watts;
        std::uint32_t code;
    };
    // For 1e-3 W the formula gives 4 / 0.0001526^2 / 1000 x 0.001 / 0.001 scaled to 171771427
    // counts, added to 2^31. Results are held within 0x70000000 counts of the midpoint, and the
    // 1e30 row requires that limit to act before conversion to an integer, where the value could
    // not be represented.
    const Case cases[] = {
        {0.0L, 0x80000000u},  {1e-3L, 2319255075u},  {1e-2L, 3865197920u}, {-1e-2L, 429769376u},
        {2e-2L, 0xF0000000u}, {-2e-2L, 0x10000000u}, {1e30L, 0xF0000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.watts));
        EXPECT_EQ(conf_.PowerToCode(0, 4, c.watts), c.code);
    }
}

TEST_F(DeviceConf, CountSizesFollowGainPotentialScaleAndRangeGain) {
    // Plain defaults: ADCgain 0.0001526 V per count in both sets, el_gain 0.4, range gains 1.
    // Real48 keeps 40 significant bits, so compare to 1e-11 relative.
    const auto expectNear = [](long double actual, long double expected) {
        // Compared as a ratio because the smallest value is near 1.5e-16; an absolute tolerance of
        // 1e-11 would accept nearly anything there.
        EXPECT_NEAR(actual / expected, 1.0L, 1e-11L);
    };
    expectNear(conf_.PotentialPerCount(0), 0.0001526L / 0.4L);
    expectNear(conf_.PotentialPerCount(9), 0.0001526L / 0.4L / 16383);
    expectNear(conf_.CurrentPerCount(4), 0.0001526L * 1e-3L);
    expectNear(conf_.CurrentPerCount(13), 0.0001526L * 1e-12L);

    // The E doubler reads ten times the potential per count; a range gain of 2 halves the
    // current per count of that range only.
    Apply({.options = kOptEdoubler});
    expectNear(conf_.PotentialPerCount(0), 10 * 0.0001526L / 0.4L);
    record_.Set(layout::kCurrentRangeGain[4], 2.0L);
    expectNear(conf_.CurrentPerCount(4), 0.0001526L * 1e-3L / 2);
    expectNear(conf_.CurrentPerCount(5), 0.0001526L * 1e-4L);
    EXPECT_THAT([&] { conf_.CurrentPerCount(14); }, kRangeCheckError);
}

TEST_F(DeviceConf, GainTablesByModel) {
    // Stage corrections 1 + k, so each stage's correction shows in the divisor.
    for (std::size_t k = 0; k < 16; ++k)
        record_.Set(layout::kInputChannelY.gain[k], static_cast<long double>(k + 1));
    struct Case {
        const char* name;
        DeviceModel model;
        std::uint8_t setting;
        long double divisor;
    };
    // The same setting number means different gains by model: 9 is 16383 on a Torvane, 8192 on a
    // Mirlo and 10000 on a plain Brisane, whose rows show no stage correction. Settings past a
    // table's end act as gain 1.
    const Case cases[] = {
        {"Torvane 0", {}, 0, 1.0L},
        {"Torvane 1", {}, 1, 2.0L / 2},
        {"Torvane 2", {}, 2, 8.0L / 4},
        {"Torvane 5", {}, 5, 256.0L / 9},
        {"Torvane 8", {}, 8, 8194.0L / 14},
        {"Torvane 9", {}, 9, 16383.0L / 15},
        {"Torvane 10", {}, 10, 1.0L},
        {"Torvane 200", {}, 200, 1.0L},
        {"Dunmere 9", {.brisane = true, .dunmere = true}, 9, 16383.0L / 15},
        {"GemmelS 7", {.brisane = true, .gemmelS = true}, 7, 2048.0L / 12},
        {"Brisane high 1", {.brisane = true, .brisaneHigh = true}, 1, 1.0L},
        {"Brisane high 2", {.brisane = true, .brisaneHigh = true}, 2, 4.0L / 3},
        {"Brisane high 7", {.brisane = true, .brisaneHigh = true}, 7, 512.0L / 10},
        {"Brisane high 10", {.brisane = true, .brisaneHigh = true}, 10, 16383.0L / 15},
        {"Mirlo 9", {.mirlo = true}, 9, 8192.0L / 14},
        {"Brisane 3", {.brisane = true}, 3, 10.0L},
        {"Brisane 9", {.brisane = true}, 9, 10000.0L},
        {"Brisane 10", {.brisane = true}, 10, 1.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.model);
        // Relative 1e-18: the divisor and the stage correction are one or two roundings.
        EXPECT_NEAR(conf_.UnscaleByGain(c.setting, 1.0L) / c.divisor, 1.0L, 1e-18L);
        EXPECT_NEAR(conf_.ScaleByGain(c.setting, c.divisor), 1.0L, 1e-18L);
    }
}

TEST_F(DeviceConf, ScaleByGainAppliesPotentialScaleAndOffset) {
    record_.Set(layout::kElOffset, 0.2L);
    record_.Set(layout::kElGain, 0.4L);
    EXPECT_NEAR(conf_.ScaleByGain(0, 1.0L), 0.5L, 1e-12L);  // minus 0.2 / 0.4
    Apply({.options = kOptEdoubler});
    EXPECT_NEAR(conf_.ScaleByGain(0, 0.1L), 0.5L, 1e-12L);  // times 10, minus 0.5
    // Unscaling undoes the gain and the potential scale but does not add the offset back, so it is
    // not the inverse of scaling when an offset is set: 1 / 10 = 0.1.
    EXPECT_NEAR(conf_.UnscaleByGain(0, 1.0L), 0.1L, 1e-18L);
}

TEST_F(DeviceConf, KeepsLiteralConstantsOfLimitCodes) {
    // One count of each limit code, as the instrument's firmware defines it.
    EXPECT_EQ(conf_.CodeToMaxCEcurrent(1), 0.00017628205L);
    EXPECT_EQ(conf_.CodeToPotentialLimit(32769), 0.000416666666666667L);
    EXPECT_EQ(conf_.CodeToExt1Limit(1), 6.25e-5L);
    EXPECT_EQ(conf_.CodeToCEOverload(1), 0.000265976L);
    EXPECT_EQ(conf_.CodeToWEOverload(1), 0.000125L);

    struct Case {
        const char* name;
        std::function<std::uint16_t()> code;
        std::uint16_t expected;
    };
    // Potential limits are centred on 32768 with 2400 counts per volt, so 10 V gives 32768 +
    // 24000. The other limits start at 0: 10 A / 0.00017628205 = 56727.3, and a temperature of 60
    // at 160 counts per unit gives 9600.
    const Case cases[] = {
        {"max potential 10 V", [&] { return conf_.MaxPotentialToCode(10.0L); }, 56768},
        {"min potential -10 V", [&] { return conf_.MinPotentialToCode(-10.0L); }, 8768},
        {"max CE current 10 A", [&] { return conf_.MaxCEcurrentToCode(10.0L); }, 56727},
        {"Ext1 2 V", [&] { return conf_.Ext1LimitToCode(2.0L); }, 32000},
        {"CE overload 10 V", [&] { return conf_.CEOverloadToCode(10.0L); }, 37597},
        {"WE overload 3 ranges", [&] { return conf_.WEOverloadToCode(3.0L); }, 24000},
        {"temperature 60", [&] { return conf_.TemperatureLimitToCode(60.0L); }, 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code(), c.expected);
    }
    EXPECT_NEAR(conf_.CodeToPotentialLimit(56768), 10.0L, 1e-12L);
    // The limit reads back slightly under 10 A because the code was rounded down from 56727.3.
    EXPECT_NEAR(conf_.CodeToMaxCEcurrent(56727), 9.99995185035L, 1e-12L);
}

TEST_F(DeviceConf, LimitCodesOutsideWordAreRangeErrors) {
    // The upper values lie just past each code's span, for example 4.1 / 6.25e-5 = 65600 and 14 x
    // 2400 = 33600 above the midpoint. Limits with no midpoint also refuse negative input; none of
    // them clamps.
    const std::function<void()> calls[] = {
        [&] { conf_.MaxPotentialToCode(14.0L); },      [&] { conf_.MinPotentialToCode(-14.0L); },
        [&] { conf_.MaxCEcurrentToCode(12.0L); },      [&] { conf_.MaxCEcurrentToCode(-0.001L); },
        [&] { conf_.Ext1LimitToCode(4.1L); },          [&] { conf_.Ext1LimitToCode(-0.001L); },
        [&] { conf_.CEOverloadToCode(17.5L); },        [&] { conf_.CEOverloadToCode(-1.0L); },
        [&] { conf_.WEOverloadToCode(8.2L); },         [&] { conf_.WEOverloadToCode(-1.0L); },
        [&] { conf_.TemperatureLimitToCode(500.0L); }, [&] { conf_.TemperatureLimitToCode(-1.0L); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(calls[i], kRangeCheckError);
    }
}

// With the finer count the 16-bit code ends near 0.123 A, so the 10 A limit that a plain device
// accepts is out of range here.
TEST_F(DeviceConf, BrisaneCodesCeCurrentNinetyFourTimesFiner) {
    Apply({.brisane = true});
    EXPECT_THAT([&] { conf_.MaxCEcurrentToCode(10.0L); }, kRangeCheckError);
    EXPECT_EQ(conf_.MaxCEcurrentToCode(0.1L), 53324);  // 53323.64
    EXPECT_NEAR(conf_.CodeToMaxCEcurrent(94), 0.00017628205L, 1e-20L);
}

TEST_F(DeviceConf, DesignationNamesModelAndOptions) {
    struct Case {
        const char* name;
        std::function<void(TEnvoptionfile&)> setup;
        const char* designation;
    };
    // Rows set the derived flags by hand to combine options freely. The first two show that a new
    // record's flags are not those DeriveFlags produces: +Coul disappears once it has run.
    const Case cases[] = {
        {"fresh record", [](TEnvoptionfile&) {}, "Torvane+BiStat+LinScan+Coul+HiSens+FRA"},
        {"default instrument option word 86", [](TEnvoptionfile& r) { r.DeriveFlags(); },
         "Torvane+BiStat+LinScan+HiSens+FRA"},
        {"Brisane plus type II with HC10",
         [](TEnvoptionfile& r) {
             r.Flags() = DerivedFlags{};
             r.Flags().IsBrisane = true;
             r.Flags().BoosterKind = 2;
             r.Set(layout::kOptionWord, kOptPlus | kOptTypeII);
         },
         "BrisanePlus-IIHC10"},
        {"Brisane 8V",
         [](TEnvoptionfile& r) {
             r.Flags() = DerivedFlags{};
             r.Flags().IsBrisane = true;
             r.Set(layout::kOptionWord, kOpt8V);
         },
         "Brisane+8V"},
        {"GemmelS replaces the model word",
         [](TEnvoptionfile& r) {
             r.Flags() = DerivedFlags{};
             r.Flags().IsBrisane = true;
             r.Flags().IsGemmelS = true;
             r.Flags().PowerEdition = 2;
         },
         "GemmelS.Ostrel20"},
        {"Mirlo with 40 A booster",
         [](TEnvoptionfile& r) {
             // The 8 V bit is set yet the expected name has no +8V, so the plus type II wording
             // takes its place here. The booster counts as 40 A on this model when the 20 A bit is
             // clear.
             r.Flags() = DerivedFlags{};
             r.Flags().IsBrisane = true;
             r.Flags().IsMirlo = true;
             r.Flags().PowerEdition = 1;
             r.Flags().BoosterKind = 1;
             r.Set(layout::kOptionWord, kOptPlus | kOptTypeII | kOpt8V | kOptBooster);
         },
         "MirloPlus-II.Ostrel10HV100+Bstr40"},
        {"every suffix in order",
         [](TEnvoptionfile& r) {
             // Sets nearly every suffix at once to fix their order, which readers of the text may
             // depend on. The model word is Dunmere even though the Brisane flag is clear.
             DerivedFlags& f = r.Flags();
             f = DerivedFlags{};
             f.IsDunmere = true;
             f.IsPellix = f.IsPellixE = true;
             f.HasBiStat = f.HasLinScan = f.HasCoul = f.HasHiSens = f.Has20V = f.HasFRA = true;
             f.PowerEdition = 3;
             f.BoosterKind = 3;
             r.Set(layout::kOptionWord, kOpt60Hz | kOptEdoubler | kOptAcIn | kOptExtended |
                                            kOptBooster | kOptBooster20A | kOptTessel32 | kOptE50);
         },
         "Dunmere.Pellix.PellixE+BiStat+LinScan+Coul+HiSens+20V+FRA+60Hz+ACin+EdblX100+E50"
         "+XRange.Ostrel100HV20+Tessel32+Bstr20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        c.setup(record);
        Tdevice_conf conf;
        conf.SetRecord(record);
        // Starts non-empty to show that the designation replaces the text instead of being
        // appended.
        std::string text = "old";
        conf.GetDesignation(text);
        EXPECT_EQ(text, c.designation);
    }
}

TEST(Tdevice_conf, NewObjectStartsWithFlagsAndWorkingValuesCleared) {
    // A paused or test-run flag left set would block the next measurement or widen the
    // parameter checks of a normal run.
    const Tdevice_conf conf;
    EXPECT_FALSE(conf.LinearScan());
    EXPECT_FALSE(conf.HiSpeed());
    EXPECT_FALSE(conf.TestRun());
    EXPECT_FALSE(conf.Paused());
    EXPECT_EQ(conf.LatestCurrent(), 0.0L);
    EXPECT_EQ(conf.LatestPotential(), 0.0L);
}

// Valid positions are 1 to 255, and an entry never set reads as 0. Both neighbours of that span, 0
// and 256, throw.
TEST(Tdevice_conf, FrequencyListIsOneBased) {
    Tdevice_conf conf;
    EXPECT_EQ(conf.Frequency(1), 0.0L);
    conf.SetFrequency(1, 1000.0L);
    conf.SetFrequency(255, 0.1L);
    EXPECT_EQ(conf.Frequency(1), 1000.0L);
    EXPECT_EQ(conf.Frequency(255), 0.1L);
    EXPECT_THAT([&] { conf.Frequency(0); }, kRangeCheckError);
    EXPECT_THAT([&] { conf.SetFrequency(256, 1.0L); }, kRangeCheckError);
}

// A missing record is a mistake in the calling order, not a bad value, so it is reported as a
// logic error with its own message. Binding a record has to come before the first conversion.
TEST(Tdevice_conf, RulesNeedABoundRecord) {
    Tdevice_conf conf;
    EXPECT_THAT([&] { conf.PotentialToDac(1.0L); },
                testing::ThrowsMessage<std::logic_error>(testing::StrEq(
                    "Tdevice_conf: no instrument record bound (call SetRecord first)")));
}

}  // namespace
