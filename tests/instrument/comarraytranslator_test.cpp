/*
 * Checks the command array that the translator builds from a method, down to its bytes, and the
 * rules for when it counts as changed. A test fills in a header and parameter values, calls
 * Translate, and reads back entries of command, subindex and value; calls meant for the FastScan
 * device are recorded in a list. The translator keeps its uploaded copy from one Translate to the
 * next, so the order of Translate, MarkUploaded and Changed matters. The last tests call static
 * helpers for point counts and decades and need no method.
 */
#include "instrument/comarraytranslator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using translator_test::Entries;
using translator_test::Entry;
using translator_test::kFastScan;
using translator_test::kGalvanostatic;
using translator_test::kHiSpeed;

class Translator : public translator_test::TranslatorTest {};

// Even an empty method gives six entries: five of header and the terminator 254. Entry 0 is
// special: its value is the index of the terminator, here 5, and its command byte repeats the
// group number 3.
TEST_F(Translator, MethodWithoutParametersIsHeaderAndTerminator) {
    Header(3, 2, 0x4000);
    Use({});
    Translate();
    EXPECT_THAT(All(), ElementsAre(Entry{3, 0, 5}, Entry{0, 0, 0}, Entry{1, 0, 3}, Entry{2, 0, 2},
                                   Entry{3, 0, 0x4000}, Entry{254, 0, 0}));
    EXPECT_EQ(translator_.LastIndex(), 5);
    EXPECT_EQ(translator_.ByteLength(), 24);
    // Four bytes per entry: command, subindex, then the value with the low byte first, so 0x4000
    // is sent as 0, 0x40. Six entries make the 24 bytes checked above.
    const std::vector<std::uint8_t> wire{3, 0, 5, 0, 0, 0, 0, 0,    1,   0, 3, 0,
                                         2, 0, 2, 0, 3, 0, 0, 0x40, 254, 0, 0, 0};
    EXPECT_THAT(translator_.Data(), ElementsAreArray(wire));

    // Field 0 is the position of the entry itself, 4, and not its command, which is 3. A field
    // outside 0 to 3 reads as 0, while an entry index outside the array throws.
    EXPECT_EQ(translator_.GetEntryField(4, 0), 4);
    EXPECT_EQ(translator_.GetEntryField(4, 3), 0x4000);
    EXPECT_EQ(translator_.GetEntryField(4, 4), 0);
    EXPECT_EQ(translator_.GetEntryField(4, -1), 0);
    EXPECT_THROW(translator_.GetEntryField(2048, 1), platform::RangeError);
    EXPECT_THROW(translator_.GetEntryField(-1, 0), platform::RangeError);
}

// A switch that is in use sets or clears its own bit in the configuration word and leaves the
// others alone: BiStat 0x0020 with its mode at 0x0040, PDA 0x0080, 32 electrodes 0x0100, IR
// feedback 0x1000. For example 0x4001 with BiStat on becomes 0x4021. "Modules" is the exception:
// switched off, it keeps the PDA bit as it was.
TEST_F(Translator, ConfigurationWordTakesSwitchesThatAreInUse) {
    struct Case {
        const char* name;
        std::vector<std::string_view> used;
        std::int32_t dconfig;
        bool switchOn;        // the switch named first in `used`
        bool childOn;         // "Modules.PDA"
        std::int32_t choice;  // "BiStat.Mode"
        std::uint16_t word;
    };
    const Case cases[] = {
        {"BiStat on", {"BiStat"}, 0x4001, true, false, 0, 0x4021},
        {"BiStat off, its mode still counts", {"BiStat"}, 0x0020, false, false, 2, 0x0040},
        {"BiStat not in use keeps the bits", {}, 0x0060, false, false, 0, 0x0060},
        {"Modules on with PDA", {"Modules"}, 0, true, true, 0, 0x0080},
        {"Modules on without PDA", {"Modules"}, 0x0080, true, false, 0, 0},
        {"Modules off keeps the bit", {"Modules"}, 0x0080, false, false, 0, 0x0080},
        {"32 electrodes on", {"Tessel32_allchannels"}, 0, true, false, 0, 0x0100},
        {"32 electrodes off", {"Tessel32_allchannels"}, 0x0100, false, false, 0, 0},
        {"IR feedback on", {"IR feedback"}, 0x0002, true, false, 0, 0x1002},
        {"IR feedback off", {"IR feedback"}, 0x1000, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        method_ = std::make_unique<Tmainmethodparameters>();
        Header(0, 0, c.dconfig);
        // All four switches start from off, so the bits that change come from the one switch named
        // by the case.
        for (std::string_view name : {"BiStat", "Modules", "Tessel32_allchannels", "IR feedback"})
            SetOn(name, false);
        // The case with nothing in use has an empty list, on which front() would be undefined.
        if (!c.used.empty()) SetOn(c.used.front(), c.switchOn);
        SetOn("Modules.PDA", c.childOn);
        SetChoice("BiStat.Mode", c.choice);
        Use({});
        for (std::string_view name : c.used) Top(name).Working.InUse = true;
        Translate();
        // Entry 4 is the last of the header and holds the configuration word under command 3.
        EXPECT_EQ(EntryAt(4), (Entry{3, 0, c.word}));
    }
}

// Changed compares the current array with the copy taken by MarkUploaded. Translating the same
// method again must not count as a change, while ForceUpload must make even an equal array count
// as one until the next MarkUploaded.
TEST_F(Translator, ChangedComparesWithTheLastUploadedArray) {
    Header(0, 0, 0);
    Use({"Title"});
    At("Title").Working.Text = "ab";
    Translate();
    // Created and after ForceUpload: changed even for an array equal to the last upload.
    EXPECT_TRUE(translator_.Changed());
    translator_.MarkUploaded();
    EXPECT_FALSE(translator_.Changed());
    Translate();
    EXPECT_FALSE(translator_.Changed());
    translator_.ForceUpload();
    EXPECT_TRUE(translator_.Changed());
    translator_.MarkUploaded();

    // A shorter array differs at least in entry 0, which carries the terminator's index.
    At("Title").Working.Text = "a";
    Translate();
    // Five header entries, one for the single character and the terminator make index 6.
    EXPECT_EQ(EntryAt(0), (Entry{0, 0, 6}));
    EXPECT_TRUE(translator_.Changed());
    translator_.MarkUploaded();
    // A value alone.
    At("Title").Working.Text = "b";
    Translate();
    EXPECT_TRUE(translator_.Changed());
}

// The translation is the same both times and was marked as uploaded, yet it still counts as
// changed. This makes each start send the method again, as the upload tests expect in this mode.
TEST_F(Translator, FastScanArraysAlwaysCountAsChanged) {
    Header(0, 0, kFastScan);
    Use({"Interval time"});
    Set("Interval time", 0.0001);
    Translate();
    translator_.MarkUploaded();
    Translate();
    EXPECT_TRUE(translator_.Changed());
}

TEST_F(Translator, IntervalCodesFollowTheMode) {
    struct Case {
        std::int32_t dconfig;
        double seconds;
        std::uint16_t count;
        std::uint8_t unit;
    };
    const Case cases[] = {
        {0, 0.00005, 5, 1},
        {0, 0.6, 60000, 1},
        {0, 0.7, 700, 3},
        {0, 65.535, 65535, 3},
        {kHiSpeed, 0.0019, 15200, 0},
        {kHiSpeed, 0.002, 200, 1},
        {kHiSpeed, 0.5, 50000, 1},
        {kHiSpeed, 0.6, 600, 3},
        // In FastScan mode the instrument always takes a point every 2 ms.
        {kFastScan, 0.0001, 200, 1},
        {kFastScan, 0.002, 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dconfig << " " << c.seconds);
        Header(0, 0, c.dconfig);
        Use({"Interval time"});
        Set("Interval time", c.seconds);
        Translate();
        const Entries intervals = Only({31});
        // Must stop the test here, because the next two lines index the list. More than two
        // entries are allowed, since FastScan adds a third with subindex 2.
        ASSERT_GE(intervals.size(), 2u);
        EXPECT_EQ(intervals[0], (Entry{31, 0, c.count}));
        EXPECT_EQ(intervals[1], (Entry{31, 1, c.unit}));
    }
    std::uint16_t count = 0;
    // Starts at a value that is no unit, so the 0 checked below must have been written by the
    // call.
    std::uint8_t unit = 9;
    Tcomarraytranslator::EncodeIntervalFine(0.0019L, count, unit);
    EXPECT_EQ(count, 15200);
    EXPECT_EQ(unit, 0);
}

TEST_F(Translator, IntervalOfTooManyUnitsStopsTheTranslation) {
    for (double seconds : {65.536, 70.0, -0.001}) {
        SCOPED_TRACE(seconds);
        Header(0, 0, 0);
        Use({"Interval time"});
        Set("Interval time", seconds);
        EXPECT_THROW(Translate(), platform::RangeError);
    }
}

// 2 ms over 0.1 ms is 20 points. The instrument still gets its fixed 2 ms as 200 x 10 us, and the
// factor follows in subindex 2, while the device gets the true interval.
TEST_F(Translator, FastScanFactorCountsPointsPerTwoMilliseconds) {
    Header(0, 0, kFastScan);
    Use({"Interval time"});
    Set("Interval time", 0.0001);
    Translate();
    EXPECT_EQ(translator_.State().FastScanFactor, 20);
    EXPECT_THAT(Body(), ElementsAre(Entry{31, 0, 200}, Entry{31, 1, 1}, Entry{31, 2, 20}));
    EXPECT_THAT(fastScan_.calls, ElementsAre("interval 0.0001"));

    // Outside FastScan mode the device hears nothing.
    fastScan_.calls.clear();
    // The same interval outside FastScan mode must bring the factor back to 1; a value of 20 left
    // from the last translation would multiply the steps.
    Header(0, 0, kHiSpeed);
    Translate();
    EXPECT_EQ(translator_.State().FastScanFactor, 1);
    EXPECT_TRUE(fastScan_.calls.empty());
}

TEST_F(Translator, TranslationWithoutAFastScanDeviceStillCompletes) {
    // The synchronised start of several channels translates without setting the device.
    translator_.SetFastScanDevice(nullptr);
    Header(0, 0, kFastScan);
    // These parameters are passed on to the device in the other FastScan tests, so each has to
    // cope with there being none.
    Use({"Interval time", "E start", "E step", "N scans"});
    Set("Interval time", 0.0001);
    Translate();
    // A terminator at the last index shows that the translation ran to its end.
    EXPECT_EQ(EntryAt(translator_.LastIndex()), (Entry{254, 0, 0}));
}

// With linear coding 0.1 V is 800 counts, so 33568; with the normal 3000 counts per volt it is
// 33068. The linear code needs the option and technique 2 together, in group 0 or 1, and without
// HiSpeed.
TEST_F(Translator, TrueLinearScanCodesPotentialsWithTheLinScanOption) {
    struct Case {
        const char* name;
        std::int32_t group;
        std::int32_t technique;
        std::int32_t dconfig;
        bool linScan;
        std::uint16_t code;  // of 0.1 V
    };
    const Case cases[] = {
        {"true linear, 8000 counts per volt", 0, 2, 0, true, 33568},
        {"cyclic true linear", 1, 2, 0, true, 33568},
        {"without the option", 0, 2, 0, false, 33068},
        {"another technique", 0, 0, 0, true, 33068},
        {"HiSpeed cancels the linear coding", 0, 2, kHiSpeed, true, 33068},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record_.Flags().HasLinScan = c.linScan;
        Header(c.group, c.technique, c.dconfig);
        Use({"E start"});
        Set("E start", 0.1);
        Translate();
        EXPECT_EQ(Only({32}), (Entries{{32, 0, c.code}}));
    }
}

// A failed translation leaves a partial array but must not touch the copy of the last upload, or
// the next comparison would be made against something the instrument never received.
TEST_F(Translator, StoppedTranslationNamesTheParameterAndKeepsTheUploadedCopy) {
    Header(0, 0, 0);
    Use({"E start"});
    Set("E start", 0.1);
    Translate();
    translator_.MarkUploaded();

    // 20 V needs a DAC code of 92768.
    Set("E start", 20);
    EXPECT_THAT([&] { Translate(); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "cannot translate \"E start\" into instrument commands: Range check error; "
                    "change the value and start again")));
    EXPECT_EQ(translator_.LastIndex(), 4);  // the header, no terminator

    // Going back to the old value gives the uploaded array again, so there is nothing to send.
    Set("E start", 0.1);
    Translate();
    EXPECT_FALSE(translator_.Changed());

    // A negative choice index cannot be stored in an unsigned field, so this parameter stops the
    // translation as well.
    Top("Method").Working.Index = -1;
    EXPECT_THAT([&] { Translate(); },
                testing::ThrowsMessage<platform::RangeError>(testing::HasSubstr("\"Method\"")));
}

// Command and subindex are one byte each and the value is an unsigned 16-bit word. A refused entry
// must not move the last index, hence the check for 5 after four failures. The array holds 2048
// entries, the last at 2047, which at four bytes each is 8192 bytes.
TEST_F(Translator, EntriesMustFitTheirFieldsAndTheArray) {
    Header(0, 0, 0);
    Use({});
    Translate();
    EXPECT_THROW(translator_.AddEntry(256, 0, 0), platform::RangeError);
    EXPECT_THROW(translator_.AddEntry(1, 256, 0), platform::RangeError);
    EXPECT_THROW(translator_.AddEntry(1, 0, 65536), platform::RangeError);
    EXPECT_THROW(translator_.AddEntry(1, 0, -1), platform::RangeError);
    EXPECT_EQ(translator_.LastIndex(), 5);
    while (translator_.LastIndex() < 2047) translator_.AddEntry(7, 1, 2);
    EXPECT_THROW(translator_.AddEntry(7, 1, 2), platform::RangeError);
    EXPECT_EQ(translator_.LastIndex(), 2047);
    EXPECT_EQ(translator_.ByteLength(), 8192);
}

// In a cyclic scan whose second vertex lies close to the start, vertex 1 is sent as command 35 and
// vertex 2 as 34. The values keep their order in the array; the command numbers are exchanged. 1 V
// is 35768, 10 mV is 32798 and -1 V is 29768. Group 0 keeps the normal numbers at the same
// distance.
TEST_F(Translator, SecondVertexNearTheStartSwapsTheVertexCommands) {
    struct Case {
        const char* name;
        std::int32_t group;
        std::int32_t technique;
        double vertex2;
        Entries expected;
    };
    // E start 0 V, vertex 1 1 V, step 5 mV: 10 mV is two steps from the start.
    const Case cases[] = {
        {"cyclic, 2 steps", 1, 0, 0.01, {{35, 0, 35768}, {34, 0, 32798}}},
        {"cyclic, far", 1, 0, -1.0, {{34, 0, 35768}, {35, 0, 29768}}},
        {"linear sweep never swaps", 0, 0, 0.01, {{34, 0, 35768}, {35, 0, 32798}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header(c.group, c.technique, 0);
        Use({"E start", "Vertex 1", "Vertex 2", "E step"});
        Set("E start", 0);
        Set("Vertex 1", 1);
        Set("Vertex 2", c.vertex2);
        Set("E step", 0.005);
        Translate();
        EXPECT_EQ(Only({34, 35}), c.expected);
    }
}

// The distance from the start is judged in current steps here. 1 mA is full scale, 32768 + 3000,
// and 2 uA is 6 counts, 32774.
TEST_F(Translator, GalvanostaticVerticesSwapByCurrentSteps) {
    // 1 mA range; a 1 uA step is 3 DAC counts; 2 uA is two steps from the start.
    Header(1, 3, kGalvanostatic);
    Use({"I start", "Ivertex 1", "Ivertex 2", "I step", "Current Range"});
    SetChoice("Current Range", 4);
    Set("I start", 0);
    Set("Ivertex 1", 1e-3);
    Set("Ivertex 2", 2e-6);
    Set("I step", 1e-6);
    Translate();
    EXPECT_EQ(Only({34, 35}), (Entries{{35, 0, 35768}, {34, 0, 32774}}));
}

// These vertices are near enough to swap the commands for the instrument, but the device must
// still be told 1 V as vertex 1 and 10 mV as vertex 2.
TEST_F(Translator, FastScanDeviceGetsTheVerticesInTheirOwnRoles) {
    Header(1, 0, kFastScan);
    Use({"E start", "Vertex 1", "Vertex 2", "E step", "N scans", "Scanrate"});
    Set("E start", 0);
    Set("Vertex 1", 1);
    Set("Vertex 2", 0.01);
    Set("E step", 0.005);
    Set("Scanrate", 50);  // 0.1 ms per point
    SetInt("N scans", 3);
    Translate();
    EXPECT_THAT(fastScan_.calls, ElementsAre("start 0", "vertex1 1", "vertex2 0.01", "step 0.005",
                                             "scans 3", "interval 0.0001"));
    // 15 counts per step, 20 points per 2 ms.
    EXPECT_EQ(Only({36}), (Entries{{36, 0, 300}}));
}

// The arguments are the growth shift, the level's duration and the first interval, both in
// seconds. A larger shift makes the spacing grow more slowly, so the same second takes 40 points
// instead of 24. A level shorter than the first interval still counts one point.
TEST(TranslatorLogTiming, PointCountsOfWorkedExamples) {
    EXPECT_EQ(Tcomarraytranslator::LogPointCount(2, 1.0L, 0.001L), 24);
    EXPECT_EQ(Tcomarraytranslator::LogPointCount(3, 1.0L, 0.001L), 40);
    EXPECT_EQ(Tcomarraytranslator::LogPointCount(2, 0.0005L, 0.001L), 1);
}

TEST(TranslatorLogTiming, LongLevelsAgreeWithPointByPointSpacing) {
    // The definition: every point adds its interval until the level is covered.
    auto byPoints = [](int shift, long double duration, long double interval) {
        // Steps are whole units of 10 us, rounded to the nearest: 0.001 s is 100.
        long long step = static_cast<long long>(interval * 100000 + 0.5L);
        long double total = interval;
        long long count = 0;
        do {
            ++count;
            // With shift 2 the steps run 100, 126, 158, 198. The added 1 keeps a small step
            // growing when the shift yields 0, and the cap of 50000 units holds the spacing at 0.5
            // s.
            step = std::min(step + (step >> shift) + 1, 50000LL);
            total += step / 100000.0L;
        } while (!(total > duration));
        return count;
    };
    struct Case {
        int shift;
        long double duration;
        long double interval;
    };
    // These levels are long enough for the step to reach its cap, so both the growing part and the
    // even part are compared.
    const Case cases[] = {{2, 30, 0.001L},
                          {2, 1000, 0.001L},
                          {5, 12345.6L, 0.01L},
                          {3, 3600, 0.2L},
                          {2, 100000, 0.0001L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " " << double(c.duration));
        EXPECT_EQ(Tcomarraytranslator::LogPointCount(c.shift, c.duration, c.interval),
                  byPoints(c.shift, c.duration, c.interval));
    }
    // Two points a second for 2e9 s is more than a 32-bit count.
    EXPECT_THROW(Tcomarraytranslator::LogPointCount(2, 2e9L, 0.001L), platform::RangeError);
    // Spacings that would never cover the level.
    EXPECT_THROW(Tcomarraytranslator::LogPointCount(2, 1.0L, 0.0L), platform::RangeError);
    EXPECT_THROW(Tcomarraytranslator::LogPointCount(2, 1.0L, -0.001L), platform::RangeError);
    // Shifting by a negative count is undefined in C++, so it has to be refused before any step is
    // computed.
    EXPECT_THROW(Tcomarraytranslator::LogPointCount(-1, 1.0L, 0.001L), platform::RangeError);
    // A comparison with NaN is false, so a loop that waits for the total to exceed the duration
    // would not end.
    EXPECT_THROW(Tcomarraytranslator::LogPointCount(
                     2, std::numeric_limits<long double>::quiet_NaN(), 0.001L),
                 platform::RangeError);
}

// The test allows a small deviation on a decade, such as 9.99 for 10, but not 9.7. Zero and
// negative values have no logarithm and must give false.
TEST(TranslatorDecades, DecadesLieWithinOneHundredthOfAPowerOfTen) {
    EXPECT_TRUE(Tcomarraytranslator::IsDecade(9.99L));
    EXPECT_TRUE(Tcomarraytranslator::IsDecade(0.1L));
    EXPECT_TRUE(Tcomarraytranslator::IsDecade(1.0L));
    EXPECT_FALSE(Tcomarraytranslator::IsDecade(9.7L));
    EXPECT_FALSE(Tcomarraytranslator::IsDecade(91.0L));
    EXPECT_FALSE(Tcomarraytranslator::IsDecade(0.0L));
    EXPECT_FALSE(Tcomarraytranslator::IsDecade(-10.0L));
}

}  // namespace
