#pragma once

// The rules of the production and verification test windows that need no window: which items
// apply to the connected model and with which limits, when an item passes, which group runs
// on Execute and Execute all, how a measured value finds its item and grid row, and the two
// report texts. The windows are a thin layer over these. GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TEnvoptionfile;
class Tmethodparameter;
class Tmethodparameters;
struct DerivedFlags;

// The model flags the test frame reads from the channel's instrument record.
struct TestModel {
    bool OptionBit9 = false;
    bool OptionBit11 = false;
    bool GemmelS = false;
    bool Brisane = false;  // a Mirlo counts as a Brisane too
    bool Mirlo = false;
    bool Dunmere = false;
    bool PellixE = false;
    bool Pellix = false;
    bool Has20V = false;
};

TestModel TestModelOf(const DerivedFlags& flags);

// The production and verification groups, 1-based as the tool bar's tags.
inline constexpr std::int32_t kTestGroupCount = 12;

// The item set of group g (1..12): the child set of switch g. Throws std::out_of_range for a
// group outside the set.
Tmethodparameters& TestGroupSet(Tmethodparameters& testSet, std::int32_t group);

// Sets the limits and the hidden items of the production groups for the model, once at
// opening. skipHiCurrents is the "Skip HiCurrents" menu check.
void AdjustForModel(Tmethodparameters& testSet, const TestModel& model, bool skipHiCurrents);

// Marks the items of verification groups 1 to 5 that apply to the record's model class: an
// item's saved flag becomes whether its model-class mask holds the class.
void MarkApplicableItems(Tmethodparameters& stickSet, const TEnvoptionfile& record);

// minimum <= value <= maximum, compared as extended values; a window whose minimum lies above
// its maximum never passes.
bool ItemPasses(const Tmethodparameter& item);

// The status bar text of a grid click: "Limits <name> : min=<limit>  max=<limit>", each
// limit in the item's display unit and format followed by " ", the prefix and the unit.
std::string LimitsText(const Tmethodparameter& item);

// Finds the item of that name among all items of a group set, hidden or not; none when no
// item has the name.
Tmethodparameter* FindTestItem(Tmethodparameters& groupSet, std::string_view name);

// The 1-based grid row that shows the item (items in use and shown, in set order), -1 for an
// item the grid leaves out.
std::int32_t GridRowOf(Tmethodparameters& groupSet, const Tmethodparameter& item);

// --- Execute and Execute all of the production window ---

// Execute skips the group on this model (and with "Skip HiCurrents" for group 5).
bool ProductionGroupSkipped(std::int32_t group, const TestModel& model, bool skipHiCurrents);

// The groups Execute all visits in order. A GemmelS has no group 7 button, so the loop passes
// it by; every other visited group is shown, and runs unless ProductionGroupSkipped.
std::vector<std::int32_t> ExecuteAllGroups(const TestModel& model);

// --- Execute and Execute all of the verification window ---

// The procedure Execute runs for the shown group: the group itself for 1 to 5, none for the
// production groups 6 to 12 that the window only shows.
std::optional<std::int32_t> VerificationExecuteProcedure(std::int32_t group);

// The procedure Execute all runs when it visits the group: each of groups 1 to 5 runs its own
// (BiStat, group 4, not on a Dunmere, which has no second working electrode); none for the
// production groups 6 to 12.
std::optional<std::int32_t> VerificationExecuteAllProcedure(std::int32_t group,
                                                            const TestModel& model);

// --- Reports ---

// The record's operational fields the reports start with.
struct TestReportHeader {
    std::string SerialNumber;
    std::string StartTime;
    std::string EndTime;
    std::int64_t Software = 0;
    std::int64_t Firmware = 0;
    std::int64_t Config1 = 0;
};

// The production report: the header, then every item of groups 1 to 12 (hidden ones too)
// that does not pass, numbered, and the counts.
std::vector<std::string> ProductionReport(const TestReportHeader& header,
                                          Tmethodparameters& testSet);

// "Torvane", "Brisane", "Mirlo", "Dunmere" or "GemmelS" with its options, as the
// verification report names the instrument.
std::string VerificationDeviceText(const DerivedFlags& flags);

// The verification report: the header, the device and the tables of groups 1 to 4 as their
// grids show them, failing rows marked "|*".
std::vector<std::string> VerificationReport(const TestReportHeader& header,
                                            const DerivedFlags& flags, Tmethodparameters& stickSet);
