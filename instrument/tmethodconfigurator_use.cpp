// Which parameters of the main method table each technique uses, and how the instrument's
// model and options, the test-run flag, the program-wide access level and FastScan change that.

#include <array>
#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/parameter_tables.h"

namespace catalogue = technique_catalogue;
namespace ids = method_ids;

namespace {

using Names = std::vector<std::string_view>;

// Parameters with an id from 29 up that a technique uses, by name in the main table.
struct TechniqueUse {
    int group;
    int technique;  // kBeyondCatalogue: any technique index past the group's last
    Names names;
};
// One past the last regular slot, so it can serve as the index of the extra column in UseTable
// without clashing with a catalogued technique.
constexpr int kBeyondCatalogue = catalogue::kSlots;

// Shared by techniques 1 to 3 of group 5, so a change here affects all three.
const Names& CorrosionSweep() {
    static const Names names = {
        "vs Eoc",        "E start",        "E end",           "DynamicVertexes",
        "E step",        "Scanrate",       "CurrentFilter",   "Connect to",
        "Analog inputs", "IR feedback",    "Cell after meas", "Pretreatment",
        "Data Options",  "Automatic save", "pdacfilter",      "Modules"};
    return names;
}

// One row for each group and technique. The names must match the main method table exactly,
// because BuildUseTable turns them into ids and throws for one it cannot find. Their order has no
// effect, and two rows for the same pair would simply merge. Parameters with an id below
// kFirstTechniqueId need no entry, as IsParameterUsed starts them as used for every technique.
const std::vector<TechniqueUse>& TechniqueUses() {
    static const std::vector<TechniqueUse> uses = {
        {0,
         0,
         {"Mode",
          "HIRES",
          "E start",
          "E end",
          "DynamicVertexes",
          "E step",
          "Scanrate",
          "Alpha",
          "CurrentFilter",
          "Connect to",
          "Analog inputs",
          "AutoCR",
          "Apply wrt OCP",
          "IR feedback",
          "BiStat",
          "Cell after meas",
          "Pretreatment",
          "Data Options",
          "Automatic save",
          "RecordBoth",
          "pdacfilter",
          "Modules",
          "Tessel32_allchannels"}},
        {0,
         1,
         {"E start", "E end", "DynamicVertexes", "E step", "Scanrate", "CurrentFilter",
          "Connect to", "Analog inputs", "AutoCR", "Apply wrt OCP", "IR feedback", "BiStat",
          "Cell after meas", "Pretreatment", "Data Options", "Automatic save", "pdacfilter",
          "Modules"}},
        {0,
         2,
         {"Mode", "E start", "E end", "E step", "Scanrate", "CurrentFilter", "Connect to",
          "Analog inputs", "AutoCR", "Apply wrt OCP", "BiStat", "Cell after meas", "Pretreatment",
          "Data Options", "Automatic save", "pdacfilter"}},
        {0,
         3,
         {"Mode", "I start", "I end", "Thresholds", "I step", "Iscanrate", "Alpha",
          "Potential range", "CurrentFilter", "Analog inputs", "BiStat", "E at WE2",
          "IPretreatment", "Data Options", "Automatic save", "pdacfilter", "Modules"}},
        {1, 0, {"Mode",           "HIRES",           "E start",       "DynamicVertexes",
                "Vertex 1",       "Vertex 2",        "E step",        "N scans",
                "Scanrate",       "Alpha",           "CurrentFilter", "Connect to",
                "Analog inputs",  "AutoCR",          "Apply wrt OCP", "IR feedback",
                "BiStat",         "Cell after meas", "Pretreatment",  "Data Options",
                "Automatic save", "pdacfilter",      "Modules",       "Tessel32_allchannels"}},
        {1, 1, {"E start",      "DynamicVertexes", "Vertex 1",        "Vertex 2",
                "E step",       "N scans",         "Scanrate",        "CurrentFilter",
                "Connect to",   "Analog inputs",   "AutoCR",          "Apply wrt OCP",
                "IR feedback",  "BiStat",          "Cell after meas", "Pretreatment",
                "Data Options", "Automatic save",  "pdacfilter",      "Modules"}},
        {1,
         2,
         {"Mode", "E start", "Vertex 1", "Vertex 2", "E step", "N scans", "Scanrate",
          "CurrentFilter", "Connect to", "Analog inputs", "AutoCR", "Apply wrt OCP", "BiStat",
          "Cell after meas", "Pretreatment", "Data Options", "Automatic save", "pdacfilter"}},
        {1,
         3,
         {"Mode", "I start", "Ivertex 1", "Ivertex 2", "I step", "N scans", "Iscanrate", "Alpha",
          "Potential range", "CurrentFilter", "Analog inputs", "BiStat", "E at WE2",
          "IPretreatment", "Data Options", "Automatic save", "pdacfilter", "Modules"}},
        {2,
         0,
         {"Mode",
          "HIRES",
          "Levels",
          "Cycles",
          "Cycles separate",
          "Levels separate",
          "Interval time",
          "CurrentFilter",
          "Connect to",
          "Analog inputs",
          "AutoCR",
          "Apply wrt OCP",
          "IR feedback",
          "BiStat",
          "Cell after meas",
          "Pretreatment",
          "Data Options",
          "Automatic save",
          "Data reduction",
          "RecordBoth",
          "pdacfilter",
          "Modules",
          "Tessel32_allchannels"}},
        {2,
         1,
         {"Mode",         "I_Levels",       "Cycles",          "Cycles separate", "Levels separate",
          "Thresholds",   "Interval time",  "Potential range", "CurrentFilter",   "Analog inputs",
          "AutoCR",       "BiStat",         "E at WE2",        "Curr after meas", "IPretreatment",
          "Data Options", "Automatic save", "Data reduction",  "RecordBoth",      "pdacfilter",
          "Modules",      "CI at Level[2]"}},
        {2, 2, {"Stages",          "Cycles",          "Cycles separate", "Levels separate",
                "Interval time",   "Amplitude",       "Frequency",       "Continuous AC",
                "AC mean Current", "TresholdHoldoff", "Potential range", "CurrentFilter",
                "Analog inputs",   "AutoCR",          "E at WE2",        "AccumulateCharge",
                "Cell after meas", "Data Options",    "Automatic save",  "Data reduction",
                "RecordBoth",      "pdacfilter",      "Modules"}},
        {2,
         3,
         {"Interval time", "Run time", "Potential range", "Remove DC initial", "CurrentFilter",
          "Analog inputs", "AutoCR", "E at WE2", "Data Options", "Automatic save", "Data reduction",
          "RecordBoth", "pdacfilter", "Modules"}},
        {2,
         kBeyondCatalogue,
         {"Mode", "Interval time", "Levels", "Data Options", "Automatic save", "Analog inputs",
          "AutoCR", "BiStat", "Apply wrt OCP", "IR feedback", "CurrentFilter", "RecordBoth"}},
        {3,
         0,
         {"Mode", "HIRES", "E start", "Interval time", "N samples", "CurrentFilter", "Connect to",
          "Analog inputs", "AutoCR", "IR feedback", "BiStat", "Cell after meas", "Pretreatment",
          "Data Options", "Automatic save"}},
        {3,
         1,
         {"E start", "E end", "Pulse time", "Pulse amplitude", "E step", "Scanrate",
          "CurrentFilter", "Connect to", "AutoCR", "Cell after meas", "Pretreatment",
          "Data Options", "Automatic save", "Tessel32_allchannels"}},
        {3,
         2,
         {"Mode", "E start", "E end", "Pulse amplitude", "SQRWV frequency", "E step",
          "CurrentFilter", "Connect to", "AutoCR", "Cell after meas", "Pretreatment",
          "Data Options", "Automatic save", "Tessel32_allchannels"}},
        {3,
         3,
         {"E start", "E end", "E step", "Scanrate", "Amplitude", "Frequency", "Phase sensitive",
          "2nd harmonic", "Fixedgains", "CurrentFilter", "Coupling", "Connect to",
          "Cell after meas", "Pretreatment", "Data Options"}},
        {3,
         4,
         {"E start", "E end", "Deposition time", "Current stripping", "CurrentFilter", "Connect to",
          "Pretreatment"}},
        {3,
         5,
         {"E start", "Interval time", "Run time", "Amplitude", "Frequency", "2nd harmonic",
          "Fixedgains", "CurrentFilter", "Coupling", "Connect to", "Cell after meas",
          "Pretreatment", "Data Options"}},
        {3,
         6,
         {"E start", "E end", "Pulse time", "E step", "Scanrate", "CurrentFilter", "Connect to",
          "AutoCR", "Cell after meas", "Pretreatment", "Data Options", "Automatic save",
          "Tessel32_allchannels"}},
        {3,
         7,
         {"PulseDefinition", "E start", "E end", "E step", "CurrentFilter", "Connect to", "AutoCR",
          "Cell after meas", "Pretreatment", "Data Options", "Automatic save"}},
        {4,
         0,
         {"E start", "Frequencies", "Noise Reduction", "Fixedgains", "CurrentFilter", "Coupling",
          "Connect to", "AutoCR", "DualCR", "Apply wrt OCP", "Cell after meas", "Pretreatment",
          "Pretreat each freq", "Data Options", "Automatic save", "Modules", "MeasConfig"}},
        {4,
         1,
         {"I start", "I_Frequencies", "Noise Reduction", "Fixedgains", "Coupling",
          "Cell after meas", "IPretreatment", "Data Options", "Automatic save", "Modules",
          "MeasConfig"}},
        {4,
         2,
         {"E start", "E end", "E step", "Frequencies", "Noise Reduction", "Fixedgains",
          "CurrentFilter", "Coupling", "Connect to", "AutoCR", "DualCR", "Apply wrt OCP",
          "Cell after meas", "Pretreatment", "Data Options", "Automatic save", "Modules",
          "MeasConfig"}},
        {4,
         3,
         {"I start", "I end", "I step", "I_Frequencies", "Noise Reduction", "Fixedgains",
          "Coupling", "Cell after meas", "IPretreatment", "Data Options", "Automatic save",
          "Modules", "MeasConfig"}},
        {4,
         kBeyondCatalogue,
         {"E start", "Frequencies", "Fixedgains", "Coupling", "Data Options", "Automatic save",
          "Connect to", "AutoCR", "Apply wrt OCP", "Cell after meas"}},
        {5,
         0,
         {"Eoc interval", "Run time", "Stop when dE/dt<", "Potential range", "Analog inputs",
          "Data Options", "Automatic save", "RecordBoth"}},
        {5, 1, CorrosionSweep()},
        {5, 2, CorrosionSweep()},
        {5, 3, CorrosionSweep()},
        {5, 4, {"Mode",           "vs Eoc",          "E start",      "DynamicVertexes",
                "Vertex 1",       "I Vertex",        "E step",       "Scanrate",
                "Alpha",          "CurrentFilter",   "Connect to",   "Analog inputs",
                "IR feedback",    "Cell after meas", "Pretreatment", "Data Options",
                "Automatic save", "pdacfilter",      "Modules",      "Tessel32_allchannels"}},
        {5,
         5,
         {"Interval time", "Run time", "Potential range", "Analog inputs", "Data Options",
          "Automatic save", "RecordBoth"}},
        {5,
         6,
         {"Duration", "Repeat interval", "E start", "E end", "DynamicVertexes", "E step",
          "Scanrate", "CurrentFilter", "Connect to", "IR feedback", "Cell after meas",
          "Pretreatment", "Data Options", "Automatic save", "pdacfilter", "Modules"}},
    };
    return uses;
}

// Ids 0 to 255 fit. Adding a parameter with a higher id to a technique row makes bitset::set throw
// std::out_of_range while the table is built, so this number must grow with the ids.
constexpr std::size_t kIdCount = 256;
using IdSet = std::bitset<kIdCount>;
// By group, then technique slot; the extra slot holds the set of a technique past the group's
// last (empty in groups 3 and 5).
using UseTable = std::array<std::array<IdSet, catalogue::kSlots + 1>, catalogue::kGroupCount>;

// Searches the descriptor table row by row, which is affordable because it runs only while the use
// table is being built. The returned id is the bit position in an IdSet.
std::size_t MainTableId(std::string_view name) {
    for (const p_parrecord& row : DescriptorTable(1))
        if (row.Name == name) return static_cast<std::size_t>(row.Id);
    // A wrong name is a mistake in the program's own tables, not bad input. It surfaces on the
    // first lookup that needs the table rather than at program start, and because a static whose
    // initialisation throws is tried again, every later lookup that gets there throws too.
    throw std::logic_error("technique table names '" + std::string(name) +
                           "', which the main method table lacks");
}

// Translates the readable rows into one bit set for each group and technique, so that a lookup is
// a single bit test instead of a comparison of names.
UseTable BuildUseTable() {
    UseTable table{};
    for (const TechniqueUse& use : TechniqueUses()) {
        // Within this loop ids is the bit set being filled and hides the namespace alias of the
        // same name.
        IdSet& ids =
            table[static_cast<std::size_t>(use.group)][static_cast<std::size_t>(use.technique)];
        for (std::string_view name : use.names) ids.set(MainTableId(name));
    }
    // Sweeps past their catalogue run as the group's standard technique.
    table[catalogue::kLinearSweep][kBeyondCatalogue] = table[catalogue::kLinearSweep][0];
    // These copies must follow the loop, because they take slot 0 after it has been filled. An
    // uncatalogued technique of cyclic voltammetry thus has the same parameters as technique 0.
    // Groups 2 and 4 get this slot from their own kBeyondCatalogue rows instead.
    table[catalogue::kCyclicVoltammetry][kBeyondCatalogue] =
        table[catalogue::kCyclicVoltammetry][0];
    return table;
}

bool InTechniqueSet(std::int32_t id, std::uint8_t group, std::uint8_t technique) {
    // Built on the first call and kept for the rest of the run. Nothing in it depends on the
    // instrument, so all channels can share it; what differs between instruments is decided in
    // IsParameterUsed.
    static const UseTable table = BuildUseTable();
    // Rejects a group or id outside the table before either is used as an index; such a parameter
    // counts as not listed. A negative id has to be caught here, ahead of the conversion to an
    // unsigned type.
    if (group >= catalogue::kGroupCount || id < 0 || id >= static_cast<std::int32_t>(kIdCount))
        return false;
    // Sends a technique index outside the group's catalogue to the extra slot, which also keeps
    // the array index in range. Group 2 with technique 200 is answered from that group's
    // kBeyondCatalogue row, while group 3 finds an empty set there.
    const std::size_t slot = catalogue::IsCatalogued(group, technique)
                                 ? technique
                                 : static_cast<std::size_t>(kBeyondCatalogue);
    return table[group][slot].test(static_cast<std::size_t>(id));
}

bool OneOf(std::int32_t id, std::initializer_list<std::int32_t> list) {
    for (std::int32_t candidate : list)
        if (id == candidate) return true;
    return false;
}

}  // namespace

// The answer depends on the instrument record, the test-run flag, the framework's access level and
// fastScan_ as they are at the call. When one of them changes, flags set from earlier answers are
// out of date until the set is configured again.
bool Tmethodconfigurator::IsParameterUsed(std::int32_t id, std::uint8_t group,
                                          std::uint8_t technique) const {
    const DerivedFlags& flags = record_.Flags();
    const bool testRun = deviceConf_.TestRun();
    const bool tessel32 = record_.HasTessel32();

    // Each rule below overrides the ones before it.
    bool used = id < ids::kFirstTechniqueId || InTechniqueSet(id, group, technique);
    // Holds for every technique, whether or not its row names the parameter, and no later rule
    // takes it back.
    if (id == ids::kDummyCell) used = true;
    // Technique 0 of the corrosion group is the only one that loses the current range; the other
    // techniques keep it.
    if (id == ids::kCurrentRange && group == catalogue::kCorrosion && technique == 0) used = false;
    // The filter is dropped for FastScan here, apart from the larger FastScan rule at the end. No
    // rule in between touches it, so its place in the order is not critical.
    if (id == ids::kFilter && fastScan_) used = false;
    // Switches these three on even where the technique's row does not list them. It must come
    // before the IsMirlo and FastScan rules, which both take kAnout2 away again.
    if (OneOf(id, {ids::kReport, ids::kMconfig, ids::kAnout2})) used = true;
    // Removes what this model does not offer, including the kAnout2 that the line above has just
    // switched on. Moving this rule up would bring that parameter back.
    if (flags.IsMirlo && OneOf(id, {ids::kAux, ids::kCiAtLevel2, ids::kAnalogInputs,
                                    ids::kIrFeedback, ids::kModules, ids::kAnout2}))
        used = false;
    // With any of these models or options the choice of connection is withdrawn, except in a test
    // run, where the technique's row still decides. Power edition 1 does not count; only 2 and
    // above do.
    if (id == ids::kConnectTo && !testRun &&
        (record_.HasEdoubler() || record_.IsBrisanePlus() || record_.HasBooster() || tessel32 ||
         flags.PowerEdition > 1 || record_.HasE50Module() || flags.BoosterKind != 0))
        used = false;
    if (id == ids::kConnectTo) {
        // On this model the connection is offered only at access level 2, or in a test run. The
        // level is the framework's program-wide one, not the level stored in the method.
        if (!testRun && flags.IsGemmelS && framework_.AccessLevel != 2) used = false;
        // Overrides both withdrawals above and applies even to a technique whose row does not name
        // the parameter. Only the Tessel32 rule further down can still remove it.
        if (record_.HasBoosterTypeII()) used = true;
    }
    // Close to the "Connect to" rule but with a shorter list: power edition and booster kind play
    // no part, so the two conditions cannot be merged.
    if (id == ids::kBiStat && !testRun &&
        (record_.HasEdoubler() || record_.IsBrisanePlus() || record_.HasBooster() || tessel32 ||
         record_.HasE50Module()))
        used = false;
    // This rule only removes. With the option present, the technique's row still decides whether
    // the parameter is shown.
    if (id == ids::kTessel32AllChannels && !tessel32) used = false;
    // Unlike the two rules above for "Connect to" and "BiStat", this one makes no exception for a
    // test run, so with a Tessel32 both stay unused even then. It also overrules the type II
    // booster.
    if (tessel32 && OneOf(id, {ids::kConnectTo, ids::kBiStat, ids::kApplyWrtOcp, ids::kIrFeedback}))
        used = false;
    // Assigns the result instead of only clearing it, so the technique rows have no say: the
    // offsets are in use exactly when the option is present and the technique does not control the
    // current.
    if (id == ids::kTessel32Offsets) used = tessel32 && !IsCurrentControlled(group, technique);
    // Needs both conditions: the technique's row must list the parameter and the instrument must
    // be of this model.
    if (id == ids::kEAtWe2 && !flags.IsGemmelS) used = false;
    // Placed last so that FastScan wins over everything before it, including the line that forces
    // kAnout2 on. With FastScan active, kAlpha is unused even for sweeps that list "Alpha", such
    // as technique 0 of group 1.
    if (fastScan_ &&
        OneOf(id, {ids::kAux, ids::kPotentialRange, ids::kIrFeedback, ids::kAnout2, ids::kAlpha}))
        used = false;
    return used;
}
