#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/instrument_facts.h"

// Which ranges of the program-wide range lists an instrument offers. The range lists start at
// the largest range ("10A", "10V"); an instrument offers them from its first range on, and a
// control that shows such a list stores item + first range index, so that the item picked is
// always the range stored. Plain functions, no state.

enum class RangeListKind { Other, Current, Potential };

// Current when item 0 is "10A", Potential when it is "10V", else Other.
RangeListKind RangeListKindOf(const std::vector<std::string>& items);

// The range index of the first item an instrument offers of a range list: 0 for other lists.
// A Brisane or Mirlo starts current lists at 3 (4 with the 32-electrode module; 1 for a plus
// type II, the extended-current model or power edition 1; 2 for another plus or power edition
// 2 and 3) and potential lists at 1 (0 for a plus, with the extended range or power edition
// 3). A Dunmere without booster starts current lists at 1; every other instrument at 0.
std::int32_t FirstRangeIndex(const InstrumentFacts& facts, RangeListKind kind);

struct RangeChoiceItems {
    std::int32_t Offset = 0;  // range index of item 0
    std::vector<std::string> Items;
};

// The items the parameter grid's drop-down offers of a choice list: from FirstRangeIndex on,
// then at most 8 items on a Mirlo, 11 (high sensitivity) or 8 on a Dunmere without booster,
// and 3 for "Current Range", "Max range" and "Min range" on other instruments with booster.
// Lists that are not range lists come back whole with offset 0.
RangeChoiceItems GridChoiceItems(const std::vector<std::string>& items,
                                 const InstrumentFacts& facts, std::string_view parameterName);

// The current ranges the level dialog offers, "10A" down to "10nA", from the instrument's
// first current range on ("1 A" and "100 mA" as a Brisane or Mirlo spells them). An instrument
// with booster whose list starts at 10 A is offered "10A", "1A", "100mA" instead.
RangeChoiceItems LevelCurrentRangeItems(const InstrumentFacts& facts);

// SI prefix index (0 .. -6) in which currents of current range `range` are shown: none for
// ranges 0 and 1, milli for 2..4, micro for 5..7, and so on down to atto from 17 on.
std::int32_t CurrentRangePrefix(std::int32_t range);

// The stability list as the grid offers it: "automatic", "high speed", "standard", "high
// stability", and at access level 2 (service) also "100k/300kHz", "1MHz", "3MHz".
std::vector<std::string> StabilityItems(std::int32_t accessLevel);
