// Entries of level sequences, mixed-mode stages and impedance settings. Plain Torvane, default
// calibration: 3000 DAC counts per volt and per current full scale around 32768.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "platform/errors.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using testing::ElementsAre;
using translator_test::Entries;
using translator_test::Entry;
using translator_test::kFastScan;
using translator_test::kGalvanostatic;

// Translates level lists and compares the resulting entries, written as {command, index, value}.
// Index 0 of a list's command carries its row count, and row k writes its values under index k.
// Levels are offsets from 32768, so 0.1 V gives 32768 + 300 = 33068.
class TranslatorLevels : public translator_test::TranslatorTest {
protected:
    // A level list with (level, seconds) rows; the column is "E" or "I".
    void Rows(std::string_view list, std::string_view column,
              std::vector<std::pair<double, double>> rows) {
        // The row count is set first, then the cells, whose numbering starts at 1: row 0 of the
        // vector becomes "Levels.E[1]" and "Levels.time[1]".
        SetRows(list, static_cast<std::int32_t>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            Set(std::string(list) + "." + std::string(column) + "[" + n + "]", rows[i].first);
            Set(std::string(list) + ".time[" + n + "]", rows[i].second);
        }
    }
};

// A level's time becomes a number of points: 10 s / 0.01 s = 1000. Command 47 holds the low 16
// bits, and 48 follows with the high bits when they are not zero: 10000 s gives 1000000 = 15 x
// 65536 + 16960. The level of 0 s shows the lower bound of one point.
TEST_F(TranslatorLevels, PotentialLevelsCountTheirPoints) {
    Header(2, 0, 0);
    Use({"Levels", "Interval time"});
    Set("Interval time", 0.01);
    Rows("Levels", "E", {{0.1, 10}, {-0.1, 10000}, {0, 0}});
    Translate();
    EXPECT_EQ(Only({45, 46, 47, 48, 49}),
              (Entries{{45, 0, 3},
                       {46, 1, 33068},
                       {47, 1, 1000},
                       {46, 2, 32468},
                       {47, 2, 16960},  // 1000000 points
                       {48, 2, 15},
                       {46, 3, 32768},
                       {47, 3, 1}}));  // a level of 0 s still takes one point

    // With a longer interval the same 10 s are just 100 points, and command 48 is absent rather
    // than written as 0.
    Set("Interval time", 0.1);
    Rows("Levels", "E", {{0.1, 10}});
    Translate();
    EXPECT_EQ(Only({47, 48}), (Entries{{47, 1, 100}}));
}

// Pins both sides of the row limit: 256 rows throw, with the parameter's name and the row count in
// the message, and 255 still translate. The cells are left unset, since the check concerns the
// number of rows.
TEST_F(TranslatorLevels, ListsOfMoreThan255RowsStop) {
    Header(2, 0, 0);
    Use({"Levels", "Interval time"});
    Set("Interval time", 0.01);
    SetRows("Levels", 256);
    EXPECT_THAT([&] { Translate(); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "cannot translate \"Levels\" into instrument commands: the list has 256 rows, "
                    "the instrument takes at most 255; change the value and start again")));
    // The fixture is used again after the exception, so a failed translation must not spoil the
    // next one.
    SetRows("Levels", 255);
    Translate();
    EXPECT_EQ(Only({45}), (Entries{{45, 0, 255}}));
}

// With automatic ranging each level is coded against its own range, written as 49 between the
// level and its points. 0.5 A exceeds the largest range allowed and gets index 2; its 44768 lies
// 12000 counts above zero, four full scales. 1e-9 A gets index 8: a hundredth of 100 nA is 30
// counts, so 32798.
TEST_F(TranslatorLevels, GalvanostaticLevelsWithAutomaticRangingCarryTheirRange) {
    // Ranging between 100 mA (index 2) and 100 nA (index 8).
    Header(2, 1, kGalvanostatic);
    Use({"I_Levels", "Interval time", "AutoCR"});
    Set("Interval time", 0.1);
    SetOn("AutoCR", true);
    SetChoice("AutoCR.Max range", 2);
    SetChoice("AutoCR.Min range", 8);
    Rows("I_Levels", "I", {{0.5, 1}, {1e-9, 1}});
    Translate();
    EXPECT_EQ(Only({45, 46, 47, 48, 49}), (Entries{{45, 0, 2},
                                                   {46, 1, 44768},
                                                   {49, 1, 2},
                                                   {47, 1, 10},
                                                   {46, 2, 32798},
                                                   {49, 2, 8},
                                                   {47, 2, 10}}));
}

// The fast-scan device gets levels and times in plain units through its own calls, while the
// instrument still receives its point counts. The order of the recorded calls is part of what is
// checked, including the interval being sent again at the end.
TEST_F(TranslatorLevels, FastScanDeviceGetsLevelsUnlessTheyAreAutoRanged) {
    Header(2, 0, kFastScan);
    Use({"Levels", "Interval time"});
    Set("Interval time", 0.0001);  // 20 points per 2 ms
    Rows("Levels", "E", {{0.5, 0.2}});
    Translate();
    EXPECT_THAT(fastScan_.calls, ElementsAre("levels 1", "interval 0.0001", "level 1 1 0.5",
                                             "level 1 0 0.2", "interval 0.0001"));
    // The instrument counts 2 ms points: 0.2 s / 20 at 0.1 ms.
    EXPECT_EQ(Only({47, 48}), (Entries{{47, 1, 100}}));

    // The call log grows across translations, so it is cleared before the second one. "Interval
    // time" is not set again: the fixture keeps parameter values through Header and Use, which is
    // why 0.0001 is expected once more.
    fastScan_.calls.clear();
    Header(2, 1, kFastScan | kGalvanostatic);
    Use({"I_Levels", "Interval time", "AutoCR"});
    SetOn("AutoCR", true);
    Rows("I_Levels", "I", {{0.5, 0.2}});
    Translate();
    // Compared with the first list, "level 1 1 0.5" is gone: an auto-ranged level is withheld from
    // the device, but its duration is still sent.
    EXPECT_THAT(fastScan_.calls,
                ElementsAre("levels 1", "interval 0.0001", "level 1 0 0.2", "interval 0.0001"));
}

// Evenly spaced, 1 s at 1 ms would be 1000 points; logarithmic spacing brings that down to 24, so
// no high word is needed. Command 87 carries the timing settings.
TEST_F(TranslatorLevels, LogarithmicTimingSpacesTheLevelPoints) {
    Header(2, 0, 0);
    Use({"Levels", "Interval time", "Logarithmic timing"});
    Set("Interval time", 0.001);
    SetOn("Logarithmic timing", true);
    SetChoice("Logarithmic timing.Dataspacing", 0);  // shift 2
    SetOn("Logarithmic timing.High speed", true);
    Rows("Levels", "E", {{0, 1}});
    Translate();
    EXPECT_EQ(Only({47, 48, 87}), (Entries{{47, 1, 24}, {87, 1, 0}, {87, 2, 1}}));
}

// Pretreatment times count seconds, not measuring points, so no interval is needed. 70000 s is
// split as 65536 + 4464, giving 4464 in 222 and 1 in 223; 29.6 s rounds to 30 and needs no 223.
TEST_F(TranslatorLevels, PretreatmentInWholeSeconds) {
    Header(0, 0, 0);
    Use({"Pretreatment"});
    Rows("Pretreatment", "E", {{0.5, 70000}, {-0.5, 29.6}});
    Translate();
    EXPECT_EQ(Body(), (Entries{{220, 0, 2},
                               {221, 1, 34268},
                               {222, 1, 4464},
                               {223, 1, 1},
                               {221, 2, 31268},
                               {222, 2, 30}}));

    // A current pretreatment uses the same commands, scaled by the chosen range: index 4 is 1 mA,
    // so 1e-4 A is a tenth of full scale, 300 counts.
    Header(0, 3, kGalvanostatic);
    Use({"IPretreatment", "Current Range"});
    SetChoice("Current Range", 4);
    Rows("IPretreatment", "I", {{1e-4, 30}});
    Translate();
    EXPECT_EQ(Only({220, 221, 222, 223}), (Entries{{220, 0, 1}, {221, 1, 33068}, {222, 1, 30}}));
}

// Times of levels are counted in 20 microsecond ticks: 10 ms is 500. The levels of 10 mV and -10
// mV lie 30 counts above and below 32768.
TEST_F(TranslatorLevels, PulseBuilderInTwentyMicrosecondTicks) {
    // Defaults: a 100 ms delay and levels of 10 ms, so the pulse repeats every 120 ms and its
    // shortest period is 10 ms.
    Header(3, 7, 0);
    Use({"PulseDefinition"});
    SetInt("PulseDefinition.Nlevels", 2);
    Set("PulseDefinition.E1", 0.01);
    Set("PulseDefinition.E2", -0.01);
    Translate();
    EXPECT_EQ(Body(), (Entries{{31, 0, 12000},
                               {31, 1, 1},
                               {45, 0, 2},
                               {45, 1, 500},
                               {46, 1, 32798},
                               {47, 1, 500},
                               {46, 2, 32738},
                               {47, 2, 500}}));

    // Six levels are refused with an error that names the parameter, instead of being cut to a
    // number that fits.
    SetInt("PulseDefinition.Nlevels", 6);
    EXPECT_THAT([&] { Translate(); }, testing::ThrowsMessage<platform::RangeError>(
                                          testing::HasSubstr("\"PulseDefinition\"")));
}

// Translates mixed-mode methods, where each stage has its own control mode, options and stop
// conditions. In the expected entries a stage ends with command 51, whose low hex digit follows
// the mode and whose higher bits mark the switches in use.
class TranslatorStages : public translator_test::TranslatorTest {
protected:
    // A mixed-mode method of `count` stages at a point interval of `interval` s.
    void StagesOf(std::int32_t count, double interval = 0.1) {
        // Sets up the method with "Stages" and "Interval time" in use. A test needing further
        // parameters calls Use again afterwards and names these two once more.
        Header(2, 2, 0);
        Use({"Stages", "Interval time"});
        Set("Interval time", interval);
        SetRows("Stages", count);
    }
    // Builds the path of a stage's own parameter, as in "Stages.Properties[2].Duration"; stages
    // count from 1. The mode is not among these: it sits in a column of its own, "Stages.Mode[2]".
    std::string Stage(int i, std::string_view child) {
        return "Stages.Properties[" + std::to_string(i) + "]." + std::string(child);
    }
    void Mode(int i, std::int32_t mode) {
        SetChoice("Stages.Mode[" + std::to_string(i) + "]", mode);
    }
    // The stage entries: the body without the interval block at its end.
    Entries StageEntries() const {
        Entries body = Body();
        // Relies on the interval block being exactly two entries and standing last, and on the
        // body having at least two. Tests that put more parameters in use pick their commands with
        // Only instead.
        body.resize(body.size() - 2);
        return body;
    }
};

// The simplest stage shows the frame that the other tests build on: level, points (10 s / 0.1 s =
// 100), then 51 as 0, for potential control without stop conditions.
TEST_F(TranslatorStages, PotentialStageHeldForItsDuration) {
    StagesOf(1);
    Mode(1, 0);
    Set(Stage(1, "E applied"), 0.1);
    Set(Stage(1, "Duration"), 10);
    Translate();
    EXPECT_EQ(StageEntries(), (Entries{{45, 0, 1}, {46, 1, 33068}, {47, 1, 100}, {51, 1, 0}}));
}

// The header is not galvanostatic, yet an open-cell stage switches the state to current control.
// The standby value is therefore coded as a current: 1e-4 A in the 1 mA range is 33068. The stage
// itself writes no level (46), since nothing is applied.
TEST_F(TranslatorStages, OpenCellStageMakesTheMethodCurrentControlled) {
    StagesOf(1);
    Use({"Stages", "Interval time", "Current Range", "Curr after meas"});
    SetChoice("Current Range", 4);
    Mode(1, 2);
    Set(Stage(1, "Duration"), 1);
    SetOn("Curr after meas", true);
    Set("Curr after meas.I standby", 1e-4);
    Translate();
    EXPECT_TRUE(translator_.State().CurrentControlled);
    EXPECT_EQ(Only({45, 46, 47, 51, 211}),
              (Entries{{45, 0, 1}, {47, 1, 10}, {51, 1, 2}, {211, 0, 1}, {211, 1, 33068}}));
}

// A power stage ends with 51 as 1, the same value as a plain current stage; the 8 in command 101
// tells them apart.
TEST_F(TranslatorStages, PowerStageWritesItsLevelAsTwoWords) {
    StagesOf(1);
    Mode(1, 4);
    Set(Stage(1, "P applied"), 1);
    Set(Stage(1, "Duration"), 1);
    Translate();
    // The expected code is computed with the current range the translation left in the state, so
    // this must follow Translate. What is pinned here is the split: high word in 58, low word in
    // 59.
    const std::uint32_t code = conf_.PowerToCode(0, translator_.State().CurrentRange, 1.0L);
    EXPECT_EQ(StageEntries(), (Entries{{45, 0, 1},
                                       {101, 1, 8},
                                       {58, 1, static_cast<std::uint16_t>(code >> 16)},
                                       {59, 1, static_cast<std::uint16_t>(code & 0xFFFF)},
                                       {47, 1, 10},
                                       {51, 1, 1}}));
}

// In a sweep stage 63 holds the step size without a sign, and 47 holds the end level in place of a
// point count: -1 V is 32768 - 3000 = 29768. The third stage writes 46 twice, first its start,
// then the start moved one step towards the end, 32768 - 30 = 32738; the second stage writes it
// once.
TEST_F(TranslatorStages, PotentialSweepFromTheThirdStageRepeatsItsStart) {
    // A sweep to -1 V at 0.1 V/s and 0.1 s per point: 10 mV, 30 counts, per point.
    StagesOf(3);
    for (int i = 1; i <= 3; ++i) {
        Mode(i, 0);
        Set(Stage(i, "Duration"), 1);
    }
    for (int i : {2, 3}) {
        SetOn(Stage(i, "SweepE"), true);
        Set(Stage(i, "SweepE.E end"), -1);
        Set(Stage(i, "SweepE.scanrate"), 0.1);
    }
    Translate();
    EXPECT_EQ(StageEntries(), (Entries{{45, 0, 3},
                                       {46, 1, 32768},
                                       {47, 1, 10},
                                       {51, 1, 0},
                                       {46, 2, 32768},
                                       {63, 2, 30},
                                       {47, 2, 29768},
                                       {51, 2, 0},
                                       {46, 3, 32768},
                                       {46, 3, 32738},
                                       {63, 3, 30},
                                       {47, 3, 29768},
                                       {51, 3, 0}}));

    // More than 32767 counts per point.
    Set("Interval time", 1);
    // At 1 s per point, 11 V/s is 33000 counts a point, just over the limit. Stage 2 stays at 0.1
    // V/s, or 300 counts, so it is the third stage that makes the translation throw.
    Set(Stage(3, "SweepE.scanrate"), 11);
    EXPECT_THROW(Translate(), platform::RangeError);
}

// Each condition writes its limit before the closing 51, which gains one bit per condition: four
// bits in 0x6180 for four conditions. Command 61 appears twice, first for the current fraction (10
// % of 65535, cut to 6553) and then for the low word of the charge, so the order of entries
// matters.
TEST_F(TranslatorStages, StopConditionsOfAPotentialStage) {
    StagesOf(1, 2);
    Mode(1, 0);
    Set(Stage(1, "Duration"), 10);
    SetOn(Stage(1, "Until dI/dt>"), true);
    Set(Stage(1, "Until dI/dt>.value"), 1);  // code 65535 x 2 s: limited to 65535
    SetOn(Stage(1, "Until dI/dt<"), true);
    Set(Stage(1, "Until dI/dt<.value"), 0);  // 0 becomes 1
    SetOn(Stage(1, "Until Ifraction<"), true);
    Set(Stage(1, "Until Ifraction<.value"), 10);
    SetOn(Stage(1, "Until |Q|>"), true);
    Set(Stage(1, "Until |Q|>.value"), 0.001);
    Translate();
    // The charge limit depends on both the current range and the 2 s interval, so the expected
    // words come from the same conversion, called after Translate with the range it chose.
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    conf_.ChargeToAdcCount(translator_.State().CurrentRange, 0.001L, 2.0L, low, high);
    EXPECT_EQ(StageEntries(), (Entries{{45, 0, 1},
                                       {46, 1, 32768},
                                       {47, 1, 5},
                                       {54, 1, 65535},
                                       {55, 1, 1},
                                       {61, 1, 6553},
                                       {61, 1, low},
                                       {62, 1, high},
                                       {51, 1, 0x6180}}));
}

// In 0x8431 the last digit is mode 1 and the four other bits stand for the four switches set on
// the first stage. The second stage gives 0x0083: mode 3 and one bit for "Until I>", but none for
// "Record ac".
TEST_F(TranslatorStages, StopConditionsOfCurrentAndResistanceStages) {
    StagesOf(2);
    Use({"Stages", "Interval time", "Current Range"});
    SetChoice("Current Range", 1);  // 1 A
    Mode(1, 1);
    Set(Stage(1, "I applied"), 0.1);
    Set(Stage(1, "Duration"), 1);
    SetOn(Stage(1, "Record ac"), true);
    SetOn(Stage(1, "I vs Iprev"), true);
    SetOn(Stage(1, "Until E>"), true);
    Set(Stage(1, "Until E>.value"), 1);
    SetOn(Stage(1, "Until An1<"), true);
    Set(Stage(1, "Until An1<.value"), 2.5);
    Mode(2, 3);
    Set(Stage(2, "Z applied"), 1);
    Set(Stage(2, "Duration"), 1);
    SetOn(Stage(2, "Record ac"), true);  // not for resistance control
    SetOn(Stage(2, "Until I>"), true);
    Set(Stage(2, "Until I>.value"), 0.5);
    Translate();
    EXPECT_EQ(Only({45, 46, 47, 51, 52, 54, 57}),
              (Entries{{45, 0, 2},
                       {46, 1, 33068},
                       {47, 1, 10},
                       {52, 1, 29465},
                       {57, 1, 32768},  // 2.5 V of 5 V, half to even
                       {51, 1, 0x8431},
                       {46, 2, 32768},
                       {47, 2, 10},
                       {54, 2, conf_.CurrentToAdcCode(1, 0.5L)},
                       {51, 2, 0x0083}}));
}

// The options form a block ahead of each stage's level: a repeat count in 107, the switch bits in
// 101, then the values. Stage 1 sets six switches and gets six bits. Amplitudes are fractions of
// 65535: 0.01 V gives 655, and 5e-4 A, half of the 1 mA range, gives 32768.
TEST_F(TranslatorStages, StageOptionsComeBeforeTheLevel) {
    StagesOf(2);
    Use({"Stages", "Interval time", "Current Range"});
    SetChoice("Current Range", 4);
    Mode(1, 0);
    Set(Stage(1, "Duration"), 1);
    SetOn(Stage(1, "SequenceStart"), true);
    SetInt(Stage(1, "SequenceStart.SeqRepeatCount"), 3);
    SetOn(Stage(1, "SequenceEnd"), true);
    SetOn(Stage(1, "SequenceEnd.SeqExitOnThres"), true);
    SetOn(Stage(1, "AnOut1"), true);
    Set(Stage(1, "AnOut1.value"), 1);
    SetOn(Stage(1, "Digouts"), true);
    SetInt(Stage(1, "Digouts.value"), 5);
    SetOn(Stage(1, "Define Eac"), true);
    Set(Stage(1, "Define Eac.Amplitude"), 0.01);
    Set(Stage(1, "Define Eac.Frequency"), 1000);
    Mode(2, 1);
    Set(Stage(2, "Duration"), 1);
    SetOn(Stage(2, "Define Iac"), true);
    Set(Stage(2, "Define Iac.Amplitude"), 5e-4);
    Set(Stage(2, "Define Iac.Frequency"), 100);
    SetOn(Stage(2, "ExitScanOnThres"), true);
    Translate();
    EXPECT_EQ(Only({45, 101, 102, 103, 104, 105, 106, 107}),
              (Entries{{45, 0, 2},
                       {107, 1, 3},
                       {101, 1, 1 | 2 | 4 | 16 | 64 | 128},
                       {102, 1, 15999},
                       {103, 1, 5},
                       {104, 1, 655},
                       {105, 1, 64000},
                       {106, 1, 137},
                       {101, 2, 4 | 32},
                       {104, 2, 32768},
                       {105, 2, 51200},
                       {106, 2, 134}}));
}

// Frequencies are written as two words, f = word x 2^(second word - 143). For 1000 Hz that is
// 64000 x 2^(137 - 143) = 64000 / 64.
class TranslatorImpedance : public translator_test::TranslatorTest {
protected:
    void Frequencies(std::string_view list, std::vector<double> hz, double amplitude) {
        SetRows(list, static_cast<std::int32_t>(hz.size()));
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            Set(std::string(list) + ".freq[" + n + "]", hz[i]);
            Set(std::string(list) + ".amp[" + n + "]", amplitude);
        }
    }
    // Changes the header and "Mconfig" but leaves the frequency list alone, so a test can
    // translate the same list with and without the filter.
    void FilterOn(bool on) {
        Header(4, 0, 0);
        Use({"Frequencies", "Mconfig"});
        SetInt("Mconfig", on ? 2 : 0);
    }
};

// Above 91 Hz the filter keeps every frequency of this list; below it, just the decades. 1000,
// 100, 10, 1 and 0.1 stay, while 50, 5 and 0.5 go, and the entries are renumbered without gaps.
TEST_F(TranslatorImpedance, FilterKeepsOnlyDecadesUpTo91Hz) {
    FilterOn(true);
    Frequencies("Frequencies", {1000, 100, 50, 10, 5, 1, 0.5, 0.1}, 0.01);
    Translate();
    EXPECT_EQ(Only({65, 66, 67, 68}), (Entries{{65, 0, 5},
                                               {66, 1, 64000},
                                               {67, 1, 137},
                                               {68, 1, 655},
                                               {66, 2, 51200},
                                               {67, 2, 134},
                                               {68, 2, 655},
                                               {66, 3, 40960},
                                               {67, 3, 131},
                                               {68, 3, 655},
                                               {66, 4, 32768},
                                               {67, 4, 128},
                                               {68, 4, 655},
                                               {66, 5, 26214},
                                               {67, 5, 125},
                                               {68, 5, 655}}));
    // Point k of the measurement is the k-th frequency kept.
    EXPECT_EQ(conf_.Frequency(3), 10.0L);
    // The configuration returns the frequency as entered, not as coded: 26214 / 2^18 would be
    // slightly below 0.1.
    EXPECT_EQ(conf_.Frequency(5), static_cast<long double>(0.1));

    // Without the filter all eight frequencies are sent, and point 3 becomes 50 Hz. The mapping
    // from points to frequencies is thus rebuilt by each translation.
    FilterOn(false);
    Translate();
    EXPECT_EQ(Only({65}), (Entries{{65, 0, 8}}));
    EXPECT_EQ(Only({66}).size(), 8u);
    EXPECT_EQ(conf_.Frequency(3), 50.0L);
}

TEST_F(TranslatorImpedance, Exactly91HzIsNotKeptUnlessADecade) {
    FilterOn(true);
    Frequencies("Frequencies", {91, 92, 9.99, 9.7}, 0.01);
    Translate();
    EXPECT_EQ(Only({65, 66, 67}),
              (Entries{{65, 0, 2}, {66, 1, 47104}, {67, 1, 134}, {66, 2, 40919}, {67, 2, 131}}));
}

TEST_F(TranslatorImpedance, GalvanostaticAmplitudesUseTheCurrentRange) {
    Header(4, 1, kGalvanostatic);
    Use({"I_Frequencies", "Current Range"});
    SetChoice("Current Range", 4);
    Frequencies("I_Frequencies", {1000}, 5e-4);  // half of 1 mA
    Translate();
    EXPECT_EQ(Only({65, 68}), (Entries{{65, 0, 1}, {68, 1, 32768}}));
}

// Body is compared whole, so an extra entry would fail the test too. The indexes 1 to 5 of command
// 72 follow the order X gain, Y gain, X gain 8, Y gain 8, fast PGA. A switch that is off can still
// write an entry, as "AC mean Current" does with 85 = 0.
TEST_F(TranslatorImpedance, SingleValuesAndSwitches) {
    Header(4, 0, 0);
    Use({"Amplitude", "Frequency", "Continuous AC", "AC mean Current", "Fixedgains",
         "Pretreat each freq"});
    Set("Amplitude", 0.01);
    Set("Frequency", 1000);
    SetOn("Continuous AC", true);
    SetOn("AC mean Current", false);
    SetOn("Fixedgains", true);
    SetInt("Fixedgains.Xgain", 3);
    SetInt("Fixedgains.Ygain", 5);
    SetOn("Fixedgains.Xgain8", true);
    SetOn("Fixedgains.Ygain8", false);
    SetOn("Fixedgains.FastPGA", true);
    SetOn("Pretreat each freq", true);
    Translate();
    EXPECT_EQ(Body(), (Entries{{64, 0, 655},
                               {71, 0, 64000},
                               {71, 1, 137},
                               {77, 0, 1},
                               {85, 0, 0},
                               {72, 0, 1},
                               {72, 1, 3},
                               {72, 2, 5},
                               {72, 3, 1},
                               {72, 4, 0},
                               {72, 5, 1},
                               {237, 0, 1}}));
    // A single frequency is also recorded as point 1, just like the first row of a list.
    EXPECT_EQ(conf_.Frequency(1), 1000.0L);

    // The two switches behave differently when off: "Fixedgains" writes a single 0 and leaves out
    // its five settings, while "Pretreat each freq" writes nothing.
    SetOn("Fixedgains", false);
    SetOn("Pretreat each freq", false);
    Translate();
    EXPECT_EQ(Only({72, 237}), (Entries{{72, 0, 0}}));
}

}  // namespace
