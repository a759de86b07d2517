/*
 * Translates between the ways a cell connection is named (a position in one of five lists, a
 * connection code, a configuration byte, an internal dummy) and derives ranges, limits and
 * compensation codes from the instrument record. A single table serves the code lookups in both
 * directions, and because the searches stop at the first match, its row order decides the answer.
 * The range list and the offset of its first item are worked out separately from the same record
 * flags, so the two functions have to change together. The page does the sending; these functions
 * only compute, apart from throwing for an unknown layout.
 */
#include "app/direct_model.h"

#include <array>
#include <cmath>

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "platform/errors.h"
#include "platform/rounding.h"

namespace {

constexpr std::uint8_t kUnlistedBaseByte = 128;

// Rows sharing a base byte are told apart by order alone: a search for 129 stops at code 3,
// although codes 4, 5, 6, 15, 16 and 17 carry it too. Put a new row behind the one that should
// keep winning.
constexpr std::array<ConnectionCodeInfo, 15> kConnectionCodes{{
    {0, 0, false, false},        // "Off"
    {1, 128, false, false},      // "Cell Estat4" / "Cell Estat"
    {2, 128, false, false},      // "Cell Estat2"
    {3, 129, false, false, 1},   // "1kOhm Estat" ("25mOhm Estat" in layout 2)
    {4, 129, false, false, 2},   // "100kOhm Estat"
    {5, 129, false, false, 3},   // "10MOhm Estat"
    {6, 129, false, false, 4},   // "R(RC) Estat"
    {7, 192, true, false},       // "Cell Istat4" / "Cell Istat"
    {8, 192, true, false},       // "Cell Istat2"
    {9, 193, true, false},       // "dummy Istat" ("25mOhm Istat" in layout 2)
    {10, 130, false, true},      // "Cell BiStat4"
    {11, 130, false, true},      // "Cell BiStat2"
    {15, 129, false, false, 6},  // "100ohm Estat": the 10 MOhm connection with internal dummy 6
    {16, 129, false, false, 5},  // "10kohm Estat": internal dummy 5
    {17, 129, false, false, 7},  // "1MOhm Estat": internal dummy 7
}};

// One layout of the connection box: its items and the code of each item.
struct ConnectionLayoutRow {
    // Parallel to codes: item i selects codes[i], so both lists need the same length and order.
    std::vector<std::string> items;
    std::vector<int> codes;
};

const std::array<ConnectionLayoutRow, 5>& ConnectionLayouts() {
    // Built once on first use and never changed, so references into it, such as those
    // ConnectionItems returns, stay valid for the rest of the program.
    static const std::array<ConnectionLayoutRow, 5> layouts{{
        {{"Off", "Cell Estat4", "Cell Estat2", "1kOhm Estat", "100kOhm Estat", "10MOhm Estat",
          "R(RC) Estat", "Cell Istat4", "Cell Istat2", "dummy Istat", "Cell BiStat4",
          "Cell BiStat2"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{"Off", "Cell Estat4", "Cell Istat4"}, {0, 1, 7}},
        {{"Off", "Cell Estat4", "Cell Istat4", "25mOhm Estat", "25mOhm Istat"}, {0, 1, 7, 3, 9}},
        {{"Off", "Cell Estat", "Cell Istat", "100ohm Estat", "1kohm Estat", "10kohm Estat",
          "100kOhm Estat", "1MOhm Estat", "10MOhm Estat", "R(RC) Estat", "dummy Istat"},
         {0, 1, 7, 15, 3, 16, 4, 17, 5, 6, 9}},
        {{"Off", "Cell Estat", "Cell Istat"}, {0, 1, 7}},
    }};
    return layouts;
}

// The bounds check for every layout lookup here; a negative layout is refused before the cast to
// an unsigned index could turn it into a huge one.
const ConnectionLayoutRow& Layout(int layout) {
    if (layout < 0 || layout >= static_cast<int>(ConnectionLayouts().size()))
        throw platform::RangeError("connection layout " + std::to_string(layout) +
                                   " does not exist (0 to 4)");
    return ConnectionLayouts()[static_cast<std::size_t>(layout)];
}

// Absolute range indices of the lists (0 = 10 A ... 13 = 1 pA).
constexpr int k10A = 0;
constexpr int k1A = 1;
constexpr int k100mA = 2;
constexpr int k10mA = 3;
constexpr int k1mA = 4;
constexpr int k1nA = 10;
constexpr int k100nA = 8;
constexpr int k10nA = 9;
constexpr int k100pA = 11;
constexpr int k1pA = 13;

// Both ends are included: first 3 and last 9 give seven names. A first above last gives an empty
// list.
std::vector<std::string> RangeNames(int first, int last) {
    std::vector<std::string> names;
    for (int r = first; r <= last; ++r)
        names.push_back(I_config::CurrentRangeName(static_cast<std::uint8_t>(r)));
    return names;
}

}  // namespace

ConnectionCodeInfo ConnectionCodeOf(int code) {
    for (const ConnectionCodeInfo& info : kConnectionCodes)
        if (info.code == code) return info;
    // Codes 12 and 13 have no row yet still report the BiStat sheet; 14 and -1 do not.
    return ConnectionCodeInfo{code, kUnlistedBaseByte, false, code >= 12 && code <= 13};
}

int ConnectionCodeFor(int layout, int itemIndex) {
    const ConnectionLayoutRow& row = Layout(layout);
    if (itemIndex < 0 || itemIndex >= static_cast<int>(row.codes.size())) return -1;
    return row.codes[static_cast<std::size_t>(itemIndex)];
}

const std::vector<std::string>& ConnectionItems(int layout) { return Layout(layout).items; }

// The tests run in order of priority, and the first that holds decides. A plain model with
// PowerEdition 2 fails the full list's test and falls through to the booster tests, ending at
// layout 1 when neither holds.
int ChooseConnectionLayout(const TEnvoptionfile& record, int accessLevel) {
    const DerivedFlags& flags = record.Flags();
    if (flags.IsMirlo) return 3;
    const bool plainModel = !record.IsBrisanePlus() && !record.HasEdoubler() &&
                            !record.HasBooster() && !record.HasTessel32() && !record.HasE50Module();
    // A GemmelS gets the full list only at access level 2; at a lower level it goes on to the
    // shorter layouts.
    const bool gemmelAllowed = !flags.IsGemmelS || accessLevel == 2;
    if (plainModel && gemmelAllowed && flags.PowerEdition < 2 && flags.BoosterKind == 0) return 0;
    if (record.HasBoosterTypeII()) return 2;
    if (flags.BoosterKind == 1) return 4;
    return 1;
}

// Item 0 of ranges has to be the range RangeOffset reports for the same record, or a click would
// send a neighbouring range.
CurrentRangeLists MakeCurrentRangeLists(const TEnvoptionfile& record, bool highSensitivity) {
    const DerivedFlags& flags = record.Flags();
    CurrentRangeLists lists;
    if (flags.IsMirlo) {
        lists.ranges = RangeNames(k10mA, k1nA);
        // An engaged but empty list, which clears the BiStat group. Leaving biStat unset, as the
        // IsDunmere branch does, keeps the group's old items instead.
        lists.biStat.emplace();
        return lists;
    }
    const int lowest = highSensitivity ? k1pA : k10nA;
    if (record.HasBooster()) {
        lists.ranges = RangeNames(k10A, k100mA);
        lists.biStat.emplace();
    } else if (record.HasTessel32()) {
        lists.ranges = RangeNames(k1mA, lowest);
        lists.biStat.emplace();
    } else if (flags.IsBrisane) {
        lists.ranges = RangeNames(k10mA, lowest);
        // Copied before the larger ranges are put in front below, so the BiStat list still starts
        // at 10 mA when the main list starts at 100 mA or 1 A.
        lists.biStat = lists.ranges;
    } else if (flags.IsDunmere) {
        lists.ranges = RangeNames(k1A, highSensitivity ? k100pA : k100nA);
    } else {
        lists.ranges = RangeNames(k10A, lowest);
        lists.biStat = RangeNames(k10mA, lowest);
    }
    if (flags.IsBrisane && !record.HasTessel32()) {
        // The 100 mA entry goes in first and the 1 A entry then in front of it, which keeps the
        // list running from large to small.
        if (record.IsBrisanePlus() || flags.IsBrisaneHigh || flags.PowerEdition != 0)
            lists.ranges.insert(lists.ranges.begin(), I_config::CurrentRangeName(k100mA));
        if (record.IsBrisanePlusTypeII() || flags.PowerEdition == 1 || flags.IsBrisaneHigh)
            lists.ranges.insert(lists.ranges.begin(), I_config::CurrentRangeName(k1A));
    }
    return lists;
}

// Later tests overwrite earlier ones. A plain IsBrisane record starts at 3 (10 mA); PowerEdition 2
// turns that into 2, matching the 100 mA entry MakeCurrentRangeLists then puts in front.
int RangeOffset(const TEnvoptionfile& record) {
    const DerivedFlags& flags = record.Flags();
    if (record.HasTessel32()) return k1mA;
    int offset = 0;
    if (flags.IsBrisaneHigh || record.IsBrisanePlusTypeII())
        offset = 1;
    else if (record.IsBrisanePlus())
        offset = 2;
    else if (flags.IsBrisane)
        offset = 3;
    // IsBrisaneHigh already settled on 1 A, and an edition of 2 or 3 must not move it to 100 mA.
    if (!flags.IsBrisaneHigh) {
        if (flags.PowerEdition == 1) offset = 1;
        if (flags.PowerEdition == 2 || flags.PowerEdition == 3) offset = 2;
    }
    if (flags.IsDunmere && !record.HasBooster()) offset = 1;
    return offset;
}

// With offset 3 and seven items, range 5 is item 2, range 12 is cut to item 6 and range 1 gives
// -1.
int RangeItemFor(int absoluteRange, int offset, int itemCount) {
    const int item = absoluteRange - offset;
    if (item < 0 || itemCount <= 0) return -1;
    return item < itemCount ? item : itemCount - 1;
}

// The first match wins, so a booster's 40.1 A overrides the limit of the model it is attached to.
// The page rejects only values above the limit, so exactly 1 A passes where 1.01 is returned.
std::optional<long double> CurrentLimit(const TEnvoptionfile& record) {
    const DerivedFlags& flags = record.Flags();
    if (record.HasBooster()) return 40.1L;
    if (flags.IsDunmere) {
        if (flags.Is100mAVariant) return 0.11L;
        return std::nullopt;
    }
    if (record.IsBrisanePlusTypeII() || flags.PowerEdition == 1) return 1.01L;
    if (record.IsBrisanePlus() || flags.PowerEdition == 2) return 0.251L;
    if (flags.PowerEdition == 3) return 0.051L;
    if (flags.IsBrisane) return 0.035L;
    return 10.01L;
}

IrCompensation CheckIrCompensation(long double fullScaleA, long double ohms) {
    // 2 V is the compensation's full swing; the small margin lets exactly 2 through.
    constexpr long double kMaxProduct = 2.0000001L;
    const long double product = fullScaleA * ohms;
    IrCompensation result;
    if (product > kMaxProduct) {
        result.verdict = IrCompensation::Verdict::TooLarge;
        return result;
    }
    // A product of 1 V gives 32767 and 2 V gives 65534: 10 mA full scale with 100 ohm is 1 V. A
    // negative product ends as Illegal.
    const long double code = product * 32767.0L;
    if (code < 0 || code >= 65536.0L) {
        result.verdict = IrCompensation::Verdict::Illegal;
        return result;
    }
    result.amplitudeCode = platform::RoundToU16(code);
    return result;
}

ModelControls ModelControlsFor(const TEnvoptionfile& record) {
    const DerivedFlags& flags = record.Flags();
    ModelControls shown;
    shown.boosterBar = record.HasBooster();
    shown.identify = flags.IsGemmelS;
    shown.tessel32Channel = record.HasTessel32();
    shown.analogOut2AndDigIn2 = !flags.IsGemmelS;
    shown.pdaSheet = !flags.IsGemmelS && !flags.IsMirlo;
    shown.eAtWe2 = flags.IsGemmelS;
    shown.floatingMode = flags.IsGemmelS || flags.IsDunmere;
    return shown;
}

// Choice 3 becomes code 4 under potential control. Under current control choices 2 to 5 all become
// code 9, the one current-controlled dummy in the table.
int RunConnectionCode(int connectTo, bool currentControlled) {
    constexpr int kDummies = 4;
    if (connectTo == 0 || connectTo == 1) return (currentControlled ? 7 : 1) + connectTo;
    if (connectTo < 2 || connectTo >= 2 + kDummies) return -1;
    return currentControlled ? 9 : connectTo + 1;
}

int ConnectionCodeOfInternalDummy(std::uint8_t internalDummy) {
    // Without this test, 0 would match the first row, since rows without a dummy also hold 0.
    if (internalDummy == 0) return -1;
    for (const ConnectionCodeInfo& info : kConnectionCodes)
        if (info.internalDummy == internalDummy && !info.currentControl) return info.code;
    return -1;
}

int ConnectionCodeOfConfiguration(std::uint8_t byte) {
    constexpr int kButtonBits = 4 | 8 | 16 | 32;
    // Clearing the four button bits leaves the base: 172 is 128 + 32 + 8 + 4, so it becomes 128
    // and gives code 1.
    const int base = byte & ~kButtonBits;
    if (base == 0) return 0;
    // "Off" is skipped because a base of 0 was answered above.
    for (const ConnectionCodeInfo& info : kConnectionCodes)
        if (info.code != 0 && info.baseByte == base) return info.code;
    return -1;
}
