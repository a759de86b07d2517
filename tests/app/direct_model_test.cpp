/*
 * Pins down the rules that turn an instrument's option word and derived flags into what the direct
 * page offers: connection items, current ranges, the current limit, iR compensation and visible
 * controls. Most tests walk a table in which a Model describes an instrument, Record() builds its
 * option record, and the function under test is called on that record. The connection tests work
 * on plain numbers instead: a layout and an item give a code, and the code gives the base byte and
 * control mode. Cases that set several bits or flags at once fix which rule wins.
 */
#include "app/direct_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "platform/errors.h"

namespace {

using testing::ElementsAre;

// Option word bits as the instrument reports them.
constexpr std::uint16_t kEdoubler = 1 << 3;
constexpr std::uint16_t kPlus = 1 << 4;
constexpr std::uint16_t kBooster = 1 << 7;
constexpr std::uint16_t kTessel32 = 1 << 9;
constexpr std::uint16_t kTypeII = 1 << 10;  // with kPlus: plus type II; with kBooster unused
constexpr std::uint16_t kE50 = 1 << 12;
constexpr std::uint16_t kBoosterTypeII = 1 << 14;  // with kBooster

// A record of a model: option word bits and the flags derived from the instrument.
struct Model {
    std::uint16_t options = 0;
    // Left empty when the option bits alone describe the model; Record() then skips it.
    std::function<void(DerivedFlags&)> flags;

    // Builds a fresh record on each call, so cases that share a model can't affect each other.
    TEnvoptionfile Record() const {
        TEnvoptionfile record;
        record.Set(envoption_layout::kOptionWord, options);
        // The flags are reset after the option word is written, so that the record carries just
        // the flags the case sets and nothing left from earlier steps.
        record.Flags() = DerivedFlags{};
        if (flags) flags(record.Flags());
        return record;
    }
};

// Neither option bits nor flags: the model that the rules reach when nothing else matches.
const Model kTorvane{};
const Model kBrisane{0, [](DerivedFlags& f) { f.IsBrisane = true; }};
// A Mirlo carries the Brisane flag too, so a rule has to look at IsMirlo first. Otherwise it would
// get the 11 ranges of a Brisane with high sensitivity instead of its own 8.
const Model kMirlo{0, [](DerivedFlags& f) { f.IsBrisane = f.IsMirlo = true; }};
const Model kGemmel{0, [](DerivedFlags& f) { f.IsGemmelS = true; }};
const Model kDunmere{0, [](DerivedFlags& f) { f.IsDunmere = true; }};

TEST(DirectModel, ConnectionCodesOfEveryLayoutItem) {
    struct Case {
        int layout;
        std::vector<int> codes;
        std::vector<std::uint8_t> baseBytes;
    };
    // The position in codes is the item's place in the box. In layout 2, item 3 has code 3 and
    // base byte 129, while in layout 3 the same place has code 15.
    const Case cases[] = {
        {0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0, 128, 128, 129, 129, 129, 129, 192, 192, 193, 130, 130}},
        {1, {0, 1, 7}, {0, 128, 192}},
        {2, {0, 1, 7, 3, 9}, {0, 128, 192, 129, 193}},
        {3,
         {0, 1, 7, 15, 3, 16, 4, 17, 5, 6, 9},
         {0, 128, 192, 129, 129, 129, 129, 129, 129, 129, 193}},
        {4, {0, 1, 7}, {0, 128, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Asserted before the loop, because the items are addressed by the positions of the
        // expected codes.
        ASSERT_EQ(ConnectionItems(c.layout).size(), c.codes.size());
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const int code = ConnectionCodeFor(c.layout, static_cast<int>(i));
            EXPECT_EQ(code, c.codes[i]) << "item " << i;
            EXPECT_EQ(ConnectionCodeOf(code).baseByte, c.baseBytes[i]) << "item " << i;
        }
        // An item before the first or just past the last gives -1, so a box with nothing selected
        // needs no check of its own beforehand.
        EXPECT_EQ(ConnectionCodeFor(c.layout, -1), -1);
        EXPECT_EQ(ConnectionCodeFor(c.layout, static_cast<int>(c.codes.size())), -1);
    }
    // The texts belong to the layout and not only to the position: place 3 reads differently in
    // layouts 2 and 3.
    EXPECT_EQ(ConnectionItems(2)[3], "25mOhm Estat");
    EXPECT_EQ(ConnectionItems(3)[3], "100ohm Estat");
    // A layout outside 0 to 4 throws, whereas an item outside its layout only gives -1.
    EXPECT_THAT([] { ConnectionItems(5); },
                testing::ThrowsMessage<platform::RangeError>(
                    testing::StrEq("connection layout 5 does not exist (0 to 4)")));
}

TEST(DirectModel, ControlledQuantityAndBiStatByCode) {
    struct Case {
        int code;
        bool currentControl;
        bool biStat;
        std::uint8_t baseByte;
    };
    // In these rows 192 and 193 are 128 and 129 with 64 added, and they are the ones under current
    // control. Code 12 is a BiStat connection with base byte 128, so the BiStat flag can't be read
    // from the byte. The unselected code -1 gives 128, not the 0 of code 0.
    const Case cases[] = {
        {-1, false, false, 128}, {0, false, false, 0},    {6, false, false, 129},
        {7, true, false, 192},   {9, true, false, 193},   {10, false, true, 130},
        {11, false, true, 130},  {12, false, true, 128},  {14, false, false, 128},
        {15, false, false, 129}, {17, false, false, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ConnectionCodeInfo info = ConnectionCodeOf(c.code);
        EXPECT_EQ(info.currentControl, c.currentControl);
        EXPECT_EQ(info.biStat, c.biStat);
        EXPECT_EQ(info.baseByte, c.baseByte);
    }
}

// The instrument's internal dummies by their list ("none", "1 kOhm", "100 kOhm", "10 MOhm",
// "100-1k//1uF", "10 kohm", "100 ohm", "1 Mohm", "0 Ohm") and the connection box's items of the
// same load under potential control; the short and "none" have no item.
TEST(DirectModel, InternalDummiesGiveTheirConnection) {
    const struct {
        std::uint8_t dummy;
        // Dummies 1 to 4 map to the code two higher, but 5, 6 and 7 map to 16, 15 and 17, so no
        // single offset covers the list.
        int code;
    } cases[] = {{0, -1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 16}, {6, 15}, {7, 17}, {8, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dummy));
        EXPECT_EQ(ConnectionCodeOfInternalDummy(c.dummy), c.code);
        // Checks the way back as well: the code found must name the same dummy. Dummies without an
        // item have no code to check.
        if (c.code > 0) {
            EXPECT_EQ(ConnectionCodeOf(c.code).internalDummy, c.dummy);
        }
    }
}

TEST(DirectModel, LayoutByModelAndAccessLevel) {
    struct Case {
        const char* name;
        Model model;
        int access;
        int layout;
    };
    // The access level matters to the Gemmel, which gets the twelve items of layout 0 only at
    // level 2 and the three of layout 1 below it. Among the boosters, type II and the booster kind
    // choose between layouts 2, 4 and 1.
    const Case cases[] = {
        {"Torvane", kTorvane, 0, 0},
        {"Mirlo", kMirlo, 0, 3},
        {"Gemmel at Basic", kGemmel, 0, 1},
        {"Gemmel at Advanced", kGemmel, 1, 1},
        {"Gemmel at Service", kGemmel, 2, 0},
        {"Brisane plus", {kPlus, [](DerivedFlags& f) { f.IsBrisane = true; }}, 0, 1},
        {"E doubler", {kEdoubler, nullptr}, 0, 1},
        {"Tessel32", {kTessel32, nullptr}, 0, 1},
        {"E50", {kE50, nullptr}, 0, 1},
        {"power edition 1", {0, [](DerivedFlags& f) { f.PowerEdition = 1; }}, 0, 0},
        {"power edition 2", {0, [](DerivedFlags& f) { f.PowerEdition = 2; }}, 0, 1},
        {"booster type II", {kBooster | kBoosterTypeII, nullptr}, 0, 2},
        {"booster HV100", {kBooster, [](DerivedFlags& f) { f.BoosterKind = 1; }}, 0, 4},
        {"booster HC10", {kBooster, [](DerivedFlags& f) { f.BoosterKind = 2; }}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseConnectionLayout(c.model.Record(), c.access), c.layout);
    }
}

TEST(DirectModel, RangeListsAndOffsetsByModel) {
    struct Case {
        const char* name;
        Model model;
        bool highSensitivity;
        std::vector<std::string> ends;  // first two and last item
        std::size_t count;
        int offset;
        int biStatCount;  // -1: the BiStat list stays as it was
    };
    // Sets the Brisane flag and then lets the case add its own. The inner lambda keeps its own
    // copy of more, because it is called long after this helper has returned; nullptr becomes an
    // empty function, hence the test before the call.
    const auto brisane = [](std::function<void(DerivedFlags&)> more) {
        return [more](DerivedFlags& f) {
            f.IsBrisane = true;
            if (more) more(f);
        };
    };
    // The offset is the place of the first range in the full list 10A, 1A, 100mA, 10mA, 1mA and so
    // on. A Brisane starts at 10mA, offset 3, and 7 items take it down to 10nA; high sensitivity
    // adds four more, to 1pA. The booster and the Mirlo keep their lengths of 3 and 8 although
    // high sensitivity is asked for.
    const std::vector<Case> cases = {
        {"Torvane", kTorvane, false, {"10A", "1A", "10nA"}, 10, 0, 7},
        {"Torvane HiSens", kTorvane, true, {"10A", "1A", "1pA"}, 14, 0, 11},
        {"Mirlo", kMirlo, true, {"10mA", "1mA", "1nA"}, 8, 3, 0},
        {"Brisane", kBrisane, false, {"10mA", "1mA", "10nA"}, 7, 3, 7},
        {"Brisane HiSens", kBrisane, true, {"10mA", "1mA", "1pA"}, 11, 3, 11},
        {"Brisane power edition 1",
         {0, brisane([](DerivedFlags& f) { f.PowerEdition = 1; })},
         false,
         {"1A", "100mA", "10nA"},
         9,
         1,
         7},
        {"Brisane power edition 3",
         {0, brisane([](DerivedFlags& f) { f.PowerEdition = 3; })},
         false,
         {"100mA", "10mA", "10nA"},
         8,
         2,
         7},
        {"Brisane plus", {kPlus, brisane(nullptr)}, false, {"100mA", "10mA", "10nA"}, 8, 2, 7},
        {"Brisane plus type II",
         {kPlus | kTypeII, brisane(nullptr)},
         false,
         {"1A", "100mA", "10nA"},
         9,
         1,
         7},
        {"high-current Brisane with power edition 2",
         {0, brisane([](DerivedFlags& f) {
              f.IsBrisaneHigh = true;
              f.PowerEdition = 2;
          })},
         false,
         {"1A", "100mA", "10nA"},
         9,
         1,
         7},
        {"Brisane with Tessel32",
         {kTessel32, brisane(nullptr)},
         true,
         {"1mA", "100µA", "1pA"},
         10,
         4,
         0},
        {"Tessel32", {kTessel32, nullptr}, false, {"1mA", "100µA", "10nA"}, 6, 4, 0},
        {"booster", {kBooster, nullptr}, true, {"10A", "1A", "100mA"}, 3, 0, 0},
        {"Dunmere", kDunmere, false, {"1A", "100mA", "100nA"}, 8, 1, -1},
        {"Dunmere HiSens", kDunmere, true, {"1A", "100mA", "100pA"}, 11, 1, -1},
        {"Dunmere with booster",
         {kBooster, [](DerivedFlags& f) { f.IsDunmere = true; }},
         false,
         {"10A", "1A", "100mA"},
         3,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TEnvoptionfile record = c.model.Record();
        const CurrentRangeLists lists = MakeCurrentRangeLists(record, c.highSensitivity);
        // Asserted because the first, second and last items are read next; the shortest list
        // expected has three.
        ASSERT_EQ(lists.ranges.size(), c.count);
        EXPECT_EQ(lists.ranges[0], c.ends[0]);
        EXPECT_EQ(lists.ranges[1], c.ends[1]);
        EXPECT_EQ(lists.ranges.back(), c.ends[2]);
        EXPECT_EQ(RangeOffset(record), c.offset);
        // No list and an empty list differ: without a value the box keeps its items, while an
        // empty list clears it.
        if (c.biStatCount < 0) {
            EXPECT_FALSE(lists.biStat.has_value());
        } else {
            // Must hold before the list is dereferenced below.
            ASSERT_TRUE(lists.biStat.has_value());
            EXPECT_EQ(lists.biStat->size(), static_cast<std::size_t>(c.biStatCount));
            if (!lists.biStat->empty()) {
                EXPECT_EQ(lists.biStat->front(), "10mA");
            }
        }
    }
}

TEST(DirectModel, RadioItemOfAnAbsoluteRange) {
    struct Case {
        int range;
        int offset;
        int count;
        int item;
    };
    // The item is the range less the offset: 2 - 1 = 1. For range 13 the difference is 9, beyond
    // the six items, so the last one, 5, is taken. With no items there is nothing to select and
    // the result is -1.
    const Case cases[] = {
        {4, 4, 6, 0},   // a Tessel32 instrument's 1 mA is its first item
        {3, 4, 6, -1},  // below the list: nothing selected
        {13, 4, 6, 5},  // past the end: the last item
        {2, 1, 9, 1},  {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        EXPECT_EQ(RangeItemFor(c.range, c.offset, c.count), c.item);
    }
}

TEST(DirectModel, CurrentLimitFirstMatchByModel) {
    struct Case {
        const char* name;
        Model model;
        std::optional<long double> limit;
    };
    // Several rows meet more than one rule. Plus type II also has the plus bit but must give 1.01
    // and not 0.251, and a booster's 40.1 goes before the Dunmere rule. A plain Dunmere has no
    // limit at all, which is not the same as a limit of 0.
    const Case cases[] = {
        {"booster beats Dunmere", {kBooster, [](DerivedFlags& f) { f.IsDunmere = true; }}, 40.1L},
        {"Dunmere 100 mA",
         {0,
          [](DerivedFlags& f) {
              f.IsDunmere = true;
              f.Is100mAVariant = true;
          }},
         0.11L},
        {"Dunmere", kDunmere, std::nullopt},
        {"plus type II", {kPlus | kTypeII, [](DerivedFlags& f) { f.IsBrisane = true; }}, 1.01L},
        {"power edition 1", {0, [](DerivedFlags& f) { f.PowerEdition = 1; }}, 1.01L},
        {"plus", {kPlus, [](DerivedFlags& f) { f.IsBrisane = true; }}, 0.251L},
        {"power edition 2", {0, [](DerivedFlags& f) { f.PowerEdition = 2; }}, 0.251L},
        {"power edition 3", {0, [](DerivedFlags& f) { f.PowerEdition = 3; }}, 0.051L},
        {"Brisane", kBrisane, 0.035L},
        {"Torvane", kTorvane, 10.01L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so the expected limits need the L suffix: 0.251 as a double is
        // a different number from 0.251L.
        EXPECT_EQ(CurrentLimit(c.model.Record()), c.limit);
    }
}

TEST(DirectModel, IrCompensationAcceptsAProductOfTwoAndRefusesMore) {
    using Verdict = IrCompensation::Verdict;
    struct Case {
        long double fullScale;
        long double ohms;
        Verdict verdict;
        std::uint16_t code;
    };
    // The product of both factors decides, not the ohms alone: 0.1 x 20 gives the same code as 1 x
    // 2. The code is the product times 32767, so 2 gives 65534, which still fits 16 bits, while
    // 2.1 would give about 68811 and does not.
    const Case cases[] = {
        {1.0L, 2.0L, Verdict::Apply, 65534},  // 2 x 32767
        {0.1L, 20.0L, Verdict::Apply, 65534}, {1.0L, 2.1L, Verdict::TooLarge, 0},
        {1.0L, 0.5L, Verdict::Apply, 16384},  // 16383.5 rounds to even
        {1.0L, 0.0L, Verdict::Apply, 0},      {1.0L, -1.0L, Verdict::Illegal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.ohms));
        const IrCompensation check = CheckIrCompensation(c.fullScale, c.ohms);
        EXPECT_EQ(check.verdict, c.verdict);
        // Refused values carry code 0, just like an accepted 0 ohm, so a caller has to look at the
        // verdict before using the code.
        EXPECT_EQ(check.amplitudeCode, c.code);
    }
}

TEST(DirectModel, ModelControlsShownByModel) {
    // The Gemmel and the Mirlo differ in floating mode and in the second analog output, yet
    // neither shows the PDA sheet.
    const ModelControls gemmel = ModelControlsFor(kGemmel.Record());
    EXPECT_TRUE(gemmel.identify);
    EXPECT_TRUE(gemmel.eAtWe2);
    EXPECT_TRUE(gemmel.floatingMode);
    EXPECT_FALSE(gemmel.analogOut2AndDigIn2);
    EXPECT_FALSE(gemmel.pdaSheet);

    const ModelControls mirlo = ModelControlsFor(kMirlo.Record());
    EXPECT_FALSE(mirlo.pdaSheet);
    EXPECT_TRUE(mirlo.analogOut2AndDigIn2);
    EXPECT_FALSE(mirlo.floatingMode);

    EXPECT_TRUE(ModelControlsFor(kDunmere.Record()).floatingMode);
    // Two option bits at once: the booster bar and the Tessel32 channel must both appear, as
    // neither hides the other.
    const ModelControls booster = ModelControlsFor(Model{kBooster | kTessel32, nullptr}.Record());
    EXPECT_TRUE(booster.boosterBar);
    EXPECT_TRUE(booster.tessel32Channel);
    EXPECT_FALSE(booster.identify);
    EXPECT_TRUE(booster.pdaSheet);
}

}  // namespace
