/*
 * Works out which part of a range list an instrument offers, from the flags in InstrumentFacts.
 * FirstRangeIndex picks the starting index; GridChoiceItems cuts a given list there and may trim
 * its tail, while LevelCurrentRangeItems builds its own list. Both return the start as Offset,
 * which must be added to an item's position to get the range index back. Separate helpers give the
 * prefix of a current range and the stability choices.
 */
#include "parameters/range_choice.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int32_t kMirloItems = 8;
constexpr std::int32_t kDunmereItems = 8;
constexpr std::int32_t kDunmereHighSensitivityItems = 11;
constexpr std::int32_t kBoosterItems = 3;

constexpr std::array<std::string_view, 10> kLevelRanges = {
    "10A", "1A", "100mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"};

// Only shortens: without the size test, resize would pad a short list with empty strings.
void KeepAtMost(std::vector<std::string>& items, std::int32_t count) {
    if (static_cast<std::int32_t>(items.size()) > count) items.resize(count);
}

}  // namespace

RangeListKind RangeListKindOf(const std::vector<std::string>& items) {
    if (items.empty()) return RangeListKind::Other;
    if (items.front() == "10A") return RangeListKind::Current;
    if (items.front() == "10V") return RangeListKind::Potential;
    return RangeListKind::Other;
}

std::int32_t FirstRangeIndex(const InstrumentFacts& facts, RangeListKind kind) {
    if (kind == RangeListKind::Other) return 0;
    if (!facts.Brisane)
        return kind == RangeListKind::Current && facts.Dunmere && !facts.Booster ? 1 : 0;
    // The values 3 and 1 also steer the tests below, so their order matters. A current list moved
    // to 4 by Tessel32 skips the block for 3 and stays at 4. The test for 1 has to precede that
    // block, which can itself set 1 for a current list; placed after it, a plus would drop on to
    // 0.
    std::int32_t first = kind == RangeListKind::Current ? 3 : 1;
    if (first == 3 && facts.Tessel32) first = 4;
    if (first == 1 && facts.BrisanePlus) first = 0;
    if (first == 3) {
        if (facts.BrisanePlusTypeII || facts.BrisaneExtendedCurrent || facts.PowerEdition == 1)
            first = 1;
        else if (facts.BrisanePlus || facts.PowerEdition >= 2)
            first = 2;
    }
    if (kind == RangeListKind::Potential && (facts.ExtendedRange || facts.PowerEdition == 3))
        first = 0;
    return first;
}

RangeChoiceItems GridChoiceItems(const std::vector<std::string>& items,
                                 const InstrumentFacts& facts, std::string_view parameterName) {
    RangeChoiceItems choice{0, items};
    const RangeListKind kind = RangeListKindOf(items);
    if (kind == RangeListKind::Other) return choice;
    // Limited to the list length, so a list shorter than the first index comes out empty instead
    // of being erased past its end.
    choice.Offset = std::min<std::int32_t>(FirstRangeIndex(facts, kind),
                                           static_cast<std::int32_t>(items.size()));
    choice.Items.erase(choice.Items.begin(), choice.Items.begin() + choice.Offset);
    if (facts.Brisane) {
        if (facts.Mirlo) KeepAtMost(choice.Items, kMirloItems);
        return choice;
    }
    if (kind == RangeListKind::Current && facts.Dunmere && !facts.Booster)
        KeepAtMost(choice.Items,
                   facts.HighSensitivity ? kDunmereHighSensitivityItems : kDunmereItems);
    if (facts.Booster && (parameterName == "Current Range" || parameterName == "Max range" ||
                          parameterName == "Min range"))
        KeepAtMost(choice.Items, kBoosterItems);
    return choice;
}

RangeChoiceItems LevelCurrentRangeItems(const InstrumentFacts& facts) {
    RangeChoiceItems choice;
    choice.Offset = FirstRangeIndex(facts, RangeListKind::Current);
    if (facts.Booster && choice.Offset == 0) {
        choice.Items = {"10A", "1A", "100mA"};
        return choice;
    }
    // Positions in kLevelRanges are range indices: with Offset 3 the first item is "10mA".
    for (std::size_t r = static_cast<std::size_t>(choice.Offset); r < kLevelRanges.size(); ++r)
        choice.Items.emplace_back(kLevelRanges[r]);
    if (facts.Brisane) {
        for (std::string& item : choice.Items) {
            if (item == "1A") item = "1 A";
            if (item == "100mA") item = "100 mA";
        }
    }
    return choice;
}

// Each prefix step covers three ranges: 4 gives 2 / 3 + 1 = 1, so -1, and 5 gives 3 / 3 + 1 = 2,
// so -2.
std::int32_t CurrentRangePrefix(std::int32_t range) {
    if (range < 2) return 0;
    return -std::min(6, (range - 2) / 3 + 1);
}

std::vector<std::string> StabilityItems(std::int32_t accessLevel) {
    std::vector<std::string> items = {"automatic", "high speed", "standard", "high stability"};
    if (accessLevel == 2) items.insert(items.end(), {"100k/300kHz", "1MHz", "3MHz"});
    return items;
}
