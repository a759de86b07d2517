/*
 * Fits the item tables of the test windows to the connected model, then judges, locates and
 * reports the items. AdjustForModel and MarkApplicableItems write the limits and the InUse flag
 * into the caller's set; ItemPasses, GridRowOf and the reports read those same fields later, so
 * the adjustment has to come first. The rules address items by name and groups by 1-based number,
 * and a name or group the set lacks ends in an exception. The functions keep no state between
 * calls: what they share is in the set and the flags passed in.
 */
#include "service/test_frame.h"

#include <initializer_list>
#include <stdexcept>

#include "instrument/envoptionfile.h"
#include "parameters/g_database.h"
#include "platform/number_text.h"

namespace {

// Production group numbers, as TestGroupSet takes them. The verification set numbers its groups
// differently: "Signals" is 2 here but 5 there, so these constants must not be used on a
// verification set.
constexpr std::int32_t kPgaGroup = 1;
constexpr std::int32_t kSignalsGroup = 2;
constexpr std::int32_t kPeripheralsGroup = 3;
constexpr std::int32_t kCrHighGroup = 5;
constexpr std::int32_t kCrBistatGroup = 7;
constexpr std::int32_t kDcGroup = 9;
constexpr std::int32_t kTraceGroup = 11;
constexpr std::int32_t kScanGroup = 12;

// The verification groups whose items carry a model-class mask.
constexpr std::int32_t kVerificationGroups = 5;
constexpr std::int32_t kVerificationBiStatGroup = 4;
// The verification report writes the tables of groups 1 to 4 ("Signals" is left out).
constexpr std::int32_t kVerificationReportGroups = 4;

// The parentheses matter: with braces the string would hold two characters, the one with code 44
// and a dash, instead of 44 dashes.
const std::string kReportRule(44, '-');

// The item tables define every name the model rules use, so a missing one is a broken table.
Tmethodparameter& RequireItem(Tmethodparameters& groupSet, std::string_view name) {
    Tmethodparameter* item = FindTestItem(groupSet, name);
    if (item == nullptr)
        throw std::logic_error("test item \"" + std::string(name) + "\" is missing from its group");
    return *item;
}

// The limits are in the same scale as Working.Value, because ItemPasses compares them directly
// without a conversion.
void SetLimits(Tmethodparameters& groupSet, std::string_view name, double min, double max) {
    Tmethodparameter& item = RequireItem(groupSet, name);
    item.Working.Min = min;
    item.Working.Max = max;
}

void SetShown(Tmethodparameters& groupSet, std::initializer_list<std::string_view> names,
              bool shown) {
    for (std::string_view name : names) RequireItem(groupSet, name).Working.InUse = shown;
}

// The path index follows the saved flags only when it is rebuilt, before and after the work.
template <typename Work>
void AdjustGroup(Tmethodparameters& testSet, std::int32_t group, Work work) {
    // The work receives the group's child set, so the names it looks up need to be unique only
    // within that group.
    Tmethodparameters& groupSet = TestGroupSet(testSet, group);
    groupSet.RebuildIndex();
    work(groupSet);
    groupSet.RebuildIndex();
}

// A model gets one of two treatments: without any of the three flags it loses the Trimdac items
// and keeps the stored "Signals" limits; with one of them it keeps the Trimdac items and gets the
// limits below. Neither branch shows an item again, so the set has to arrive with its stored
// flags.
void AdjustPgaAndSignals(Tmethodparameters& testSet, const TestModel& model) {
    if (!model.OptionBit9 && !model.GemmelS && !model.OptionBit11) {
        AdjustGroup(testSet, kPgaGroup, [](Tmethodparameters& set) {
            SetShown(set, {"Trimdac[1]", "Trimdac[2]", "Trimdac[3]", "Trimdac[4]", "Trimdac[5]"},
                     false);
        });
        return;
    }
    // These models have the opposite signal polarity on the AC path.
    AdjustGroup(testSet, kSignalsGroup, [](Tmethodparameters& set) {
        SetShown(set, {"AC DIV 500"}, false);
        // The more negative number is the minimum in these windows: -1.1 to -0.9 accepts a reading
        // of -1.0 and rejects +1.0.
        SetLimits(set, "AcDAC HI", -1.1, -0.9);
        SetLimits(set, "DAC fine", -0.0065, -0.0035);
        SetLimits(set, "mDAC", -0.52, -0.48);
        SetLimits(set, "AC DIV 32", -0.03525, -0.02725);
        SetLimits(set, "AC in", -2.6, -2.4);
    });
}

void AdjustDcTest(Tmethodparameters& testSet, const TestModel& model, bool skipHiCurrents) {
    // A named initializer_list keeps its array alive until the function returns. AdjustGroup runs
    // the lambda before that, so the lambda can hold both lists by reference.
    const std::initializer_list<std::string_view> highItems = {
        "Vce max hi",  "Vce min hi",  "Imax hi",     "Imin hi",     "Imax hi ovl",
        "Imin hi ovl", "Emax alarm+", "Emin alarm+", "Emax alarm-", "Emin alarm-"};
    const std::initializer_list<std::string_view> alarmItems = {"Emax alarm+", "Emin alarm+",
                                                                "Emax alarm-", "Emin alarm-"};
    AdjustGroup(testSet, kDcGroup, [&](Tmethodparameters& set) {
        // skipHiCurrents overrides the model: a PellixE then gets 8 to 11 for "Vce max" instead of
        // 50.2 to 54, and its high items are hidden.
        if (model.Brisane || model.Mirlo || skipHiCurrents) {
            SetLimits(set, "Vce max", 8, 11);
            SetLimits(set, "Vce min", -11, -8);
            SetLimits(set, "Vappl max", 4, 4.2);
            SetLimits(set, "Vmeas max", 4, 4.2);
            SetLimits(set, "Vappl min", -4.2, -4);
            SetLimits(set, "Vmeas min", -4.2, -4);
            SetShown(set, highItems, false);
            return;
        }
        // Each pair is minimum, then maximum, so the negative windows start with the larger
        // magnitude.
        struct Row {
            bool vceChanges;
            double vceMax[2], vceMin[2], iMaxHi[2], iMinHi[2];
        };
        // The first matching flag decides, so the order ranks the models when several flags are
        // set: a Dunmere that also has Has20V gets a "Vce max" of 10.2 to 14, not 20.2 to 24. The
        // last row serves a model with none of these flags.
        const Row row =
            model.PellixE   ? Row{true, {50.2, 54}, {-54, -50.2}, {2.05, 2.4}, {-2.4, -2.05}}
            : model.Pellix  ? Row{true, {20.2, 24}, {-24, -20.2}, {5.05, 5.4}, {-5.3, -5.05}}
            : model.Dunmere ? Row{true, {10.2, 14}, {-14, -10.2}, {1.05, 1.4}, {-1.4, -1.05}}
            : model.GemmelS ? Row{false, {0, 0}, {0, 0}, {2.65, 5.3}, {-5.3, -2.65}}
            : model.Has20V  ? Row{true, {20.2, 24}, {-24, -20.2}, {2.55, 2.8}, {-2.8, -2.55}}
                            : Row{true, {10.2, 12}, {-12, -10.2}, {5.05, 5.3}, {-5.3, -5.05}};
        // The zeros in the GemmelS row are never written; that model keeps the Vce limits already
        // in its set.
        if (row.vceChanges) {
            SetLimits(set, "Vce max", row.vceMax[0], row.vceMax[1]);
            SetLimits(set, "Vce min", row.vceMin[0], row.vceMin[1]);
        }
        SetLimits(set, "Imax hi", row.iMaxHi[0], row.iMaxHi[1]);
        SetLimits(set, "Imin hi", row.iMinHi[0], row.iMinHi[1]);
        SetLimits(set, "Vappl max", 10, 12);
        SetLimits(set, "Vmeas max", 10, 12);
        SetLimits(set, "Vappl min", -12, -10);
        SetLimits(set, "Vmeas min", -12, -10);
        // All high items are shown first and the four alarm items, which are part of that list,
        // hidden afterwards. In the opposite order a GemmelS or Dunmere would get the alarms back.
        SetShown(set, highItems, true);
        if (model.GemmelS || model.Dunmere) SetShown(set, alarmItems, false);
    });
}

void AdjustPeripherals(Tmethodparameters& testSet, const TestModel& model) {
    if (!model.GemmelS) return;
    AdjustGroup(testSet, kPeripheralsGroup, [](Tmethodparameters& set) {
        SetShown(set,
                 {"Busy LO", "Busy HI", "An in alarm+", "An in alarm-", "Digin 2 LO", "Digin 2 HI",
                  "AnOut 2 LO", "AnOut 2 HI"},
                 false);
        // Builds twelve names, "An in 3 LO" to "An in 8 HI". The joined strings are temporaries
        // that live until the SetShown call ends, long enough for the views that refer to them.
        for (int n = 3; n <= 8; ++n) {
            const std::string input = "An in " + platform::IntToStr(n);
            SetShown(set, {input + " LO", input + " HI"}, false);
        }
    });
}

void AdjustTraceAndScan(Tmethodparameters& testSet, const TestModel& model, bool skipHiCurrents) {
    const bool brisaneClass = model.Brisane || model.Mirlo;
    AdjustGroup(testSet, kTraceGroup, [&](Tmethodparameters& set) {
        // The two conditions are not opposites: with skipHiCurrents on a model outside the Brisane
        // class, both "pulse CA HiSpeed2" and the three CF pulses are hidden.
        SetShown(set, {"pulse CA HiSpeed2"}, !brisaneClass && !skipHiCurrents);
        SetShown(set, {"pulse CF 1", "pulse CF 2", "pulse CF 3"}, brisaneClass);
    });
    AdjustGroup(testSet, kScanGroup, [&](Tmethodparameters& set) {
        SetShown(set, {"Test fastchrono hipower", "Current clamp"},
                 !(brisaneClass || model.Dunmere || skipHiCurrents));
    });
}

// The grid pads nothing; the report pads the cells to its columns.
std::string PadRight(std::string text, std::size_t width) {
    // A text that already fills the width is returned whole, not cut, so an overlong cell pushes
    // the rest of its row to the right.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Both reports begin with these lines. The labels are filled to eleven characters to line up the
// colons, which the "Device" line of the verification report follows.
std::vector<std::string> ReportHeaderLines(const TestReportHeader& header) {
    return {"Serial Nr. : " + header.SerialNumber,
            "Test start : " + header.StartTime,
            "Test finish: " + header.EndTime,
            "Software   : " + platform::IntToStr(header.Software),
            "Firmware   : " + platform::IntToStr(header.Firmware),
            "Config.    : " + platform::IntToStr(header.Config1)};
}

// GridRowOf and VerificationReport share this test, which keeps the printed rows the same as the
// numbered ones. The rules here change InUse only; Visible stays as the set brought it.
bool ShownInGrid(const Tmethodparameter& item) {
    return item.Working.InUse && item.Working.Visible;
}

}  // namespace

// Two flags change name on the way: OptionBit9 comes from InstrumentBit9 and OptionBit11 from
// HasPowerEdition.
TestModel TestModelOf(const DerivedFlags& flags) {
    TestModel model;
    model.OptionBit9 = flags.InstrumentBit9;
    model.OptionBit11 = flags.HasPowerEdition;
    model.GemmelS = flags.IsGemmelS;
    model.Brisane = flags.IsBrisane;
    model.Mirlo = flags.IsMirlo;
    model.Dunmere = flags.IsDunmere;
    model.PellixE = flags.IsPellixE;
    model.Pellix = flags.IsPellix;
    model.Has20V = flags.Has20V;
    return model;
}

Tmethodparameters& TestGroupSet(Tmethodparameters& testSet, std::int32_t group) {
    // The upper bound is the set's own count, not kTestGroupCount, so a report loop to 12 over a
    // shorter set throws here rather than reading past its end.
    if (group < 1 || group > testSet.Count())
        throw std::out_of_range("test group " + platform::IntToStr(group) + " is outside 1 to " +
                                platform::IntToStr(testSet.Count()));
    Tmethodparameter& groupSwitch = testSet.Param(group);
    if (!groupSwitch.ChildSet)
        throw std::logic_error("test group " + platform::IntToStr(group) + " has no item set");
    return *groupSwitch.ChildSet;
}

// The four steps touch different groups, so their order is free. For another skipHiCurrents value
// start from a freshly loaded set: a GemmelS would otherwise keep the 8 to 11 "Vce max" window of
// a skipping pass, since its own row leaves Vce alone.
void AdjustForModel(Tmethodparameters& testSet, const TestModel& model, bool skipHiCurrents) {
    AdjustPgaAndSignals(testSet, model);
    AdjustDcTest(testSet, model, skipHiCurrents);
    AdjustPeripherals(testSet, model);
    AdjustTraceAndScan(testSet, model, skipHiCurrents);
}

void MarkApplicableItems(Tmethodparameters& stickSet, const TEnvoptionfile& record) {
    for (std::int32_t group = 1; group <= kVerificationGroups; ++group) {
        AdjustGroup(stickSet, group, [&](Tmethodparameters& groupSet) {
            for (std::int32_t i = 1; i <= groupSet.Count(); ++i) {
                Tmethodparameter& item = groupSet.Param(i);
                // In these five groups HelpId carries the model-class mask. The result replaces
                // the saved flag in both directions, so an item that was off is switched on when
                // its mask matches.
                item.Working.InUse =
                    record.IsModelClass(static_cast<std::uint32_t>(item.Working.HelpId));
            }
        });
    }
}

// Both limits belong to the window. Widening a double to long double keeps its exact value, so the
// comparison adds no rounding; a NaN compares false and therefore fails.
bool ItemPasses(const Tmethodparameter& item) {
    const long double value = item.Working.Value;
    return static_cast<long double>(item.Working.Min) <= value &&
           value <= static_cast<long double>(item.Working.Max);
}

std::string LimitsText(const Tmethodparameter& item) {
    // UnitText starts with the prefix letter, a blank for none.
    const std::string unit = " " + item.UnitText();
    return "Limits " + item.ShortName() + " : min=" + item.MinText() + unit +
           "  max=" + item.MaxText() + unit;
}

// The match is exact, including case and blanks, and the first of several equal names wins. The
// pointer refers to the item inside the set, so changes through it change the set.
Tmethodparameter* FindTestItem(Tmethodparameters& groupSet, std::string_view name) {
    for (std::int32_t i = 1; i <= groupSet.Count(); ++i) {
        Tmethodparameter& item = groupSet.Param(i);
        if (item.Working.Name == name) return &item;
    }
    return nullptr;
}

std::int32_t GridRowOf(Tmethodparameters& groupSet, const Tmethodparameter& item) {
    std::int32_t row = 0;
    for (std::int32_t i = 1; i <= groupSet.Count(); ++i) {
        Tmethodparameter& candidate = groupSet.Param(i);
        // Hidden items are passed over before counting: with items 1 and 3 shown and 2 hidden,
        // item 3 is in row 2 and item 2 yields -1.
        if (!ShownInGrid(candidate)) continue;
        ++row;
        // Items are compared by address, so the argument has to come from this same set, for
        // instance through FindTestItem; a copy is not found.
        if (&candidate == &item) return row;
    }
    return -1;
}

bool ProductionGroupSkipped(std::int32_t group, const TestModel& model, bool skipHiCurrents) {
    switch (group) {
        case kPeripheralsGroup:
            return model.Dunmere;
        case kCrHighGroup:
            return model.Brisane || model.Mirlo || skipHiCurrents;
        case kCrBistatGroup:
            return model.Dunmere;
        default:
            return false;
    }
}

// A visited group may still be one that ProductionGroupSkipped rejects, so the caller has to ask
// for each. A Dunmere gets all twelve groups, of which 3 and 7 are then skipped; a GemmelS gets
// eleven.
std::vector<std::int32_t> ExecuteAllGroups(const TestModel& model) {
    std::vector<std::int32_t> groups;
    for (std::int32_t group = 1; group <= kTestGroupCount; ++group)
        if (!(group == kCrBistatGroup && model.GemmelS)) groups.push_back(group);
    return groups;
}

std::optional<std::int32_t> VerificationExecuteProcedure(std::int32_t group) {
    if (group >= 1 && group <= kVerificationGroups) return group;
    return std::nullopt;
}

std::optional<std::int32_t> VerificationExecuteAllProcedure(std::int32_t group,
                                                            const TestModel& model) {
    // Only Execute all drops the group here; VerificationExecuteProcedure knows no model and
    // returns 4 for a Dunmere too.
    if (group == kVerificationBiStatGroup && model.Dunmere) return std::nullopt;
    return VerificationExecuteProcedure(group);
}

std::vector<std::string> ProductionReport(const TestReportHeader& header,
                                          Tmethodparameters& testSet) {
    std::vector<std::string> lines = ReportHeaderLines(header);
    lines.push_back(kReportRule);
    lines.push_back("Non compliances:");
    std::int64_t passed = 0;
    std::int64_t failed = 0;
    for (std::int32_t group = 1; group <= kTestGroupCount; ++group) {
        Tmethodparameters& groupSet = TestGroupSet(testSet, group);
        for (std::int32_t i = 1; i <= groupSet.Count(); ++i) {
            const Tmethodparameter& item = groupSet.Param(i);
            // The verdict rests on value and limits alone, without ShownInGrid, so items hidden by
            // the model rules are counted and listed as well.
            if (ItemPasses(item)) {
                ++passed;
                continue;
            }
            // Counting before printing starts the list at [1], and the number runs on across the
            // groups.
            ++failed;
            lines.push_back("[" + platform::IntToStr(failed) + "] : " + item.Working.Name);
        }
    }
    lines.push_back(kReportRule);
    // Each item falls into exactly one of the two counts, so the sum is the number of items in the
    // twelve groups.
    lines.push_back("Total tests executed: " + platform::IntToStr(failed + passed));
    lines.push_back("Total failed tests  : " + platform::IntToStr(failed));
    return lines;
}

std::string VerificationDeviceText(const DerivedFlags& flags) {
    // Mirlo is tested before Brisane because a Mirlo has the Brisane flag set too and would
    // otherwise be named after it.
    std::string text = flags.IsMirlo     ? "Mirlo"
                       : flags.IsBrisane ? "Brisane"
                       : flags.IsDunmere ? "Dunmere"
                                         : "Torvane";
    // GemmelS replaces whichever base name was chosen, but the options are still appended: with
    // Has20V, PowerEdition 2 and HasFRA the text is "GemmelS.20V.20250+FRA".
    if (flags.IsGemmelS) text = "GemmelS";
    if (!flags.IsDunmere) {
        if (flags.IsPellixE)
            text += ".PellixE";
        else if (flags.IsPellix)
            text += ".Pellix";
        else if (flags.Has20V)
            text += ".20V";
    }
    switch (flags.PowerEdition) {
        case 1:
            text += ".10800";
            break;
        case 2:
            text += ".20250";
            break;
        case 3:
            text += ".10040";
            break;
        default:
            break;
    }
    if (flags.HasBiStat) text += "+BiStat";
    if (flags.HasLinScan) text += "+LinScan";
    if (flags.HasCoul) text += "+Coul";
    if (flags.HasHiSens) text += "+HiSens";
    if (flags.HasFRA) text += "+FRA";
    return text;
}

std::vector<std::string> VerificationReport(const TestReportHeader& header,
                                            const DerivedFlags& flags,
                                            Tmethodparameters& stickSet) {
    std::vector<std::string> lines = ReportHeaderLines(header);
    lines.push_back("Device     : " + VerificationDeviceText(flags));
    lines.push_back(kReportRule);
    lines.push_back("Test results");
    const auto tableLine = [](bool fails, const std::string& name, const std::string& value,
                              const std::string& min, const std::string& max) {
        // Both markers are two characters wide, so a failing row stays in line. A full row has 49
        // characters: 2 + 8 for the name, three cells of 9 and four separators of 3.
        return std::string(fails ? "|*" : "| ") + PadRight(name, 8) + " | " + PadLeft(value, 9) +
               " | " + PadLeft(min, 9) + " | " + PadLeft(max, 9) + " | ";
    };
    for (std::int32_t group = 1; group <= kVerificationReportGroups; ++group) {
        lines.emplace_back();
        const std::string headerLine = tableLine(false, "", "Value", "min limit", "max limit");
        lines.push_back(headerLine);
        lines.push_back(std::string(headerLine.size(), '-'));
        Tmethodparameters& groupSet = TestGroupSet(stickSet, group);
        for (std::int32_t i = 1; i <= groupSet.Count(); ++i) {
            const Tmethodparameter& item = groupSet.Param(i);
            if (!ShownInGrid(item)) continue;
            // The two leading blanks use up part of the 8-character name cell, so short names of
            // up to 6 characters keep the columns aligned.
            lines.push_back(tableLine(!ItemPasses(item), "  " + item.ShortName(),
                                      item.GetDisplayText(), item.MinText(), item.MaxText()));
        }
    }
    lines.push_back(kReportRule);
    return lines;
}
