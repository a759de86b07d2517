/*
 * Checks which ranges an instrument is offered and how a picked item maps back to the full range
 * list. Tests describe an instrument as InstrumentFacts, pass it to the choice functions and
 * compare the items and the offset, where item index plus offset is the index in the full list.
 * The grid, the level dialog and FirstRangeIndex are held to the same offsets, since a mismatch
 * would select a different range from the one shown. Stability lists and current prefixes are
 * covered as well.
 */
#include "parameters/range_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/choice_lists.h"

namespace {

// The instruments the rules tell apart, by the flags they set.
InstrumentFacts Brisane() {
    InstrumentFacts f;
    f.Brisane = true;
    return f;
}
// Changes a copy, so one base instrument can serve many rows. The parameter is a plain function
// pointer: the lambdas passed here convert to it because they capture nothing, and one with
// captures would not compile.
InstrumentFacts With(InstrumentFacts f, void (*change)(InstrumentFacts&)) {
    change(f);
    return f;
}

const std::vector<std::string>& CurrentRanges() { return ProgramChoiceLists().List(3).Items(); }
const std::vector<std::string>& PotentialRanges() { return ProgramChoiceLists().List(5).Items(); }

TEST(RangeChoice, GridOffersEachInstrumentItsOwnRanges) {
    // Pins the full lists that the table's offsets count from. If they changed, the rows below
    // would fail in ways that look like wrong rules, so the test stops here instead.
    ASSERT_EQ(CurrentRanges().size(), 14u);
    ASSERT_EQ(CurrentRanges().front(), "10A");
    ASSERT_EQ(PotentialRanges().front(), "10V");
    struct Case {
        const char* instrument;
        InstrumentFacts facts;
        bool current;
        const char* parameter;
        std::int32_t offset;
        std::size_t count;
        const char* first;
    };
    const Case cases[] = {
        {"plain", {}, true, "Current Range", 0, 14, "10A"},
        {"plain", {}, false, "Potential range", 0, 9, "10V"},
        {"Brisane", Brisane(), true, "Current Range", 3, 11, "10mA"},
        {"Brisane", Brisane(), false, "Potential range", 1, 8, "4V"},
        {"Brisane 32 electrodes", With(Brisane(), [](auto& f) { f.Tessel32 = true; }), true,
         "Current Range", 4, 10, "1mA"},
        {"Brisane plus", With(Brisane(), [](auto& f) { f.BrisanePlus = true; }), true,
         "Current Range", 2, 12, "100mA"},
        {"Brisane plus", With(Brisane(), [](auto& f) { f.BrisanePlus = true; }), false,
         "Potential range", 0, 9, "10V"},
        {"Brisane plus type II", With(Brisane(), [](auto& f) { f.BrisanePlusTypeII = true; }), true,
         "Current Range", 1, 13, "1A"},
        {"Brisane extended current",
         With(Brisane(), [](auto& f) { f.BrisaneExtendedCurrent = true; }), true, "Current Range",
         1, 13, "1A"},
        {"Brisane power 1", With(Brisane(), [](auto& f) { f.PowerEdition = 1; }), true,
         "Current Range", 1, 13, "1A"},
        {"Brisane power 2", With(Brisane(), [](auto& f) { f.PowerEdition = 2; }), true,
         "Current Range", 2, 12, "100mA"},
        {"Brisane power 3", With(Brisane(), [](auto& f) { f.PowerEdition = 3; }), false,
         "Potential range", 0, 9, "10V"},
        {"Brisane extended range", With(Brisane(), [](auto& f) { f.ExtendedRange = true; }), false,
         "Potential range", 0, 9, "10V"},
        {"Mirlo", With(Brisane(), [](auto& f) { f.Mirlo = true; }), true, "Current Range", 3, 8,
         "10mA"},
        {"Brisane with booster", With(Brisane(), [](auto& f) { f.Booster = true; }), true,
         "Current Range", 3, 11, "10mA"},
        {"Dunmere", With({}, [](auto& f) { f.Dunmere = true; }), true, "Current Range", 1, 8, "1A"},
        {"Dunmere high sensitivity",
         With({}, [](auto& f) { f.Dunmere = f.HighSensitivity = true; }), true, "Current Range", 1,
         11, "1A"},
        {"Dunmere", With({}, [](auto& f) { f.Dunmere = true; }), false, "Potential range", 0, 9,
         "10V"},
        {"Dunmere with booster", With({}, [](auto& f) { f.Dunmere = f.Booster = true; }), true,
         "Current Range", 0, 3, "10A"},
        {"plain with booster", With({}, [](auto& f) { f.Booster = true; }), true, "Max range", 0, 3,
         "10A"},
        {"plain with booster", With({}, [](auto& f) { f.Booster = true; }), true, "Min range", 0, 3,
         "10A"},
        {"plain with booster", With({}, [](auto& f) { f.Booster = true; }), true, "I range", 0, 14,
         "10A"},
    };
    for (const Case& c : cases) {
        // Several rows share an instrument name and differ in the parameter, so the trace needs
        // both to identify a failing row.
        SCOPED_TRACE(std::string(c.instrument) + ", " + c.parameter);
        const RangeChoiceItems choice =
            GridChoiceItems(c.current ? CurrentRanges() : PotentialRanges(), c.facts, c.parameter);
        EXPECT_EQ(choice.Offset, c.offset);
        EXPECT_EQ(choice.Items.size(), c.count);
        // Must be fatal: front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(choice.Items.empty());
        EXPECT_EQ(choice.Items.front(), c.first);
        // The list kind comes from the row's current flag here, not from the parameter name, so
        // the offset has to hold for the instrument alone.
        EXPECT_EQ(
            FirstRangeIndex(c.facts, c.current ? RangeListKind::Current : RangeListKind::Potential),
            c.offset);
    }
}

// Uses a Brisane on purpose, because its offsets for current and potential ranges are not 0. A
// stability list mistaken for a range list would lose its first items.
TEST(RangeChoice, OtherListsAreOfferedWhole) {
    const std::vector<std::string> stability = StabilityItems(0);
    const RangeChoiceItems choice = GridChoiceItems(stability, Brisane(), "Stability");
    EXPECT_EQ(choice.Offset, 0);
    EXPECT_EQ(choice.Items, stability);
    EXPECT_EQ(RangeListKindOf({}), RangeListKind::Other);
    EXPECT_EQ(FirstRangeIndex(Brisane(), RangeListKind::Other), 0);
}

// Level 2 appends its three items after the four of level 1, so the indexes of the first four mean
// the same at both levels. ElementsAre checks order and length too.
TEST(RangeChoice, StabilityListGrowsAtServiceLevel) {
    EXPECT_THAT(StabilityItems(1),
                testing::ElementsAre("automatic", "high speed", "standard", "high stability"));
    EXPECT_THAT(StabilityItems(2),
                testing::ElementsAre("automatic", "high speed", "standard", "high stability",
                                     "100k/300kHz", "1MHz", "3MHz"));
}

// The level dialog's list starts at the range the grid starts at, so item + offset is the
// range picked, also with the 32-electrode module and with a booster on a Brisane.
TEST(RangeChoice, LevelDialogListStartsAtTheFirstRange) {
    struct Case {
        const char* instrument;
        InstrumentFacts facts;
        std::int32_t offset;
        std::vector<std::string> items;
    };
    // These lists end at 10nA, index 9 of the full list, so without a cut they hold 10 - offset
    // items: 9 for Dunmere, 7 for Brisane, 6 with 32 electrodes. Picking 100uA on a Brisane is
    // item 2, and 2 + 3 gives range 5. Texts are compared exactly, including the space in "1 A"
    // and "100 mA" that two of the Brisane variants show.
    const Case cases[] = {
        {"plain",
         {},
         0,
         {"10A", "1A", "100mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Dunmere",
         With({}, [](auto& f) { f.Dunmere = true; }),
         1,
         {"1A", "100mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Brisane", Brisane(), 3, {"10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Brisane plus type II",
         With(Brisane(), [](auto& f) { f.BrisanePlusTypeII = true; }),
         1,
         {"1 A", "100 mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Brisane power 2",
         With(Brisane(), [](auto& f) { f.PowerEdition = 2; }),
         2,
         {"100 mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Brisane 32 electrodes",
         With(Brisane(), [](auto& f) { f.Tessel32 = true; }),
         4,
         {"1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"Brisane with booster",
         With(Brisane(), [](auto& f) { f.Booster = true; }),
         3,
         {"10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"}},
        {"plain with booster",
         With({}, [](auto& f) { f.Booster = true; }),
         0,
         {"10A", "1A", "100mA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        const RangeChoiceItems choice = LevelCurrentRangeItems(c.facts);
        EXPECT_EQ(choice.Offset, c.offset);
        EXPECT_EQ(choice.Items, c.items);
    }
}

TEST(RangeChoice, CurrentPrefixFollowsTheRangeDecades) {
    // Takes both ends of the bands: ranges 0 and 1 give prefix 0, then three ranges share a
    // prefix, such as 2 to 4 for -1 and 5 to 7 for -2. This matches -(range + 1) / 3 in whole
    // numbers up to range 17, which gives -6. Range 25 would give -8 by that rule but is expected
    // to stay at -6.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},   {1, 0},   {2, -1},  {4, -1},  {5, -2},  {7, -2},  {8, -3},
        {10, -3}, {11, -4}, {13, -4}, {14, -5}, {16, -5}, {17, -6}, {25, -6},
    };
    for (const auto& [range, prefix] : cases) {
        SCOPED_TRACE(range);
        EXPECT_EQ(CurrentRangePrefix(range), prefix);
    }
}

}  // namespace
