/*
 * Keeps a method's parameter set in step with its chosen group, technique and mode: which
 * parameters are in use, what units and choices they show, and the flag word at the Dconfig
 * position. A change enters through ParametersChanged, which configures the set and then records
 * the group and technique that the tree selection uses. The access level travels inside the flag
 * word, so it must be written there before the set is configured. Handlers installed in a set call
 * back into this object, which must outlive their use.
 */
#include "instrument/tmethodconfigurator.h"

#include "instrument/envoptionfile.h"
#include "instrument/i_config_bits.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/method_set_values.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "platform/errors.h"

namespace catalogue = technique_catalogue;
using method_set_values::CheckedByte;
using method_set_values::ChoiceValue;
using method_set_values::kDconfigPosition;
using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;
using method_set_values::ValueAt;

namespace {

// "Dconfig" bits.
constexpr unsigned kDconfigCurrentBit = 0;
constexpr unsigned kNotStandardBit = 1;
// Masks of the same word: 1 and 2 are the bits numbered 0 and 1 above, 4 is bit 2.
constexpr std::uint16_t kCurrentControlled = 1;
constexpr std::uint16_t kNotStandard = 2;
constexpr std::uint16_t kFastScanWordBit = 4;
constexpr unsigned kLevelShift = 14;
constexpr std::uint16_t kBelowLevelBits = 0x3FFF;

// The group's technique in groups 0 and 1 that needs the LinScan option.
constexpr int kTrueLinearTechnique = 2;

// The framework's method-changed hook as a configurator registers it. A named type rather than
// a lambda, so that the destructor can tell whether the hook is still its own.
struct HookRegistration {
    Tmethodconfigurator* owner;
    void operator()(std::uint8_t group) const { owner->MethodGroupChanged(group); }
};

std::uint16_t WordValue(std::int32_t value) {
    if (value < 0 || value > 0xFFFF) throw platform::RangeError();
    return static_cast<std::uint16_t>(value);
}

void WriteDconfig(Tmethodparameters& set, std::uint16_t word) {
    set.Param(kDconfigPosition).Working.IntValue = word;
}

// The "Mode" of a set that has one: whether it is not Standard, and whether it is FastScan.
struct ModeState {
    bool present = false;
    bool notStandard = false;
    bool fastScan = false;
};

// A set without "Mode" counts as Standard. The present flag lets ConfigureParameters recognise
// this case and keep the earlier fastScan_, where UpdateDconfig clears it.
ModeState ReadMode(Tmethodparameters& set) {
    ModeState state;
    if (!set.Exists("Mode")) return state;
    const std::int32_t mode = ChoiceValue(set, "Mode");
    state.present = true;
    state.notStandard = mode != method_mode::kStandard;
    state.fastScan = mode == method_mode::kFastScan;
    return state;
}

}  // namespace

std::uint16_t DconfigAccessLevel(std::uint16_t word) {
    return static_cast<std::uint16_t>(word >> kLevelShift);
}

// Replaces bits 14 and 15 and keeps the rest: level 2 with word 0xC005 gives 0x0005, then 0x8005.
// A level outside 1..3 leaves both bits clear, which reads back as 0.
std::uint16_t SetDconfigAccessLevel(std::int32_t level, std::uint16_t word) {
    std::uint16_t result = word & kBelowLevelBits;
    if (level >= 1 && level <= 3) result |= static_cast<std::uint16_t>(level << kLevelShift);
    return result;
}

Tmethodconfigurator::Tmethodconfigurator(const Tdevice_conf& deviceConf,
                                         const TEnvoptionfile& record,
                                         ParameterFramework& framework, ChoiceLists& choiceLists)
    : deviceConf_(deviceConf), record_(record), framework_(framework), choiceLists_(choiceLists) {
    for (auto& group : nodes_) group.fill(ITechniqueTree::kNoNode);
    std::string groups;
    for (const catalogue::Group& group : catalogue::kGroups) {
        groups += group.name;
        groups += "\r\n";
    }
    choiceLists_.List(kMethodList).SetText(groups);
    MethodGroupChanged(catalogue::kLinearSweep);
    // The file reader calls the hook after "Method", so that "Technique" is looked up in the
    // list of the group just read.
    framework_.MethodChangedHook = HookRegistration{this};
}

// Clears the hook only while it still holds this object's registration: target returns null for an
// empty hook or another callable, and the owner test spares the hook of another configurator.
Tmethodconfigurator::~Tmethodconfigurator() {
    const auto* registration = framework_.MethodChangedHook.target<HookRegistration>();
    if (registration != nullptr && registration->owner == this)
        framework_.MethodChangedHook = nullptr;
}

void Tmethodconfigurator::InstallHandlers(Tmethodparameters& set) {
    set.OnChange = [this](Tmethodparameters& sender) { ParametersChanged(sender); };
    set.OnMethodChanged = [this](std::uint8_t group) { MethodGroupChanged(group); };
    set.OnValidate = [this](Tmethodparameters& sender, Tmethodparameter& parameter,
                            std::string_view text) {
        return ValidateParameter(sender, parameter, text);
    };
}

// Builds the word afresh, so bits 3 to 13 end up clear. Technique 3 of group 0 in FastScan mode at
// level 1 gives 1 | 2 | 4 = 7, then 0x4007. InUse and the choice lists stay as they are.
void Tmethodconfigurator::UpdateDconfig(Tmethodparameters& set) {
    if (set.Count() < kDconfigPosition) return;
    const std::uint8_t group = CheckedByte(ValueAt(set, kMethodPosition));
    const std::uint8_t technique = CheckedByte(ValueAt(set, kTechniquePosition));
    const bool currentControlled = IsCurrentControlled(group, technique);
    const ModeState mode = ReadMode(set);
    fastScan_ = mode.fastScan;

    std::uint16_t word = currentControlled ? kCurrentControlled : 0;
    if (mode.notStandard) word |= kNotStandard;
    if (fastScan_) word |= kFastScanWordBit;
    // A negative accessLevel_ means that no level is known yet, so the set's own word supplies it;
    // afterwards the remembered level overrides the one in the word.
    if (accessLevel_ < 0)
        accessLevel_ = DconfigAccessLevel(WordValue(ValueAt(set, kDconfigPosition)));
    WriteDconfig(set, SetDconfigAccessLevel(accessLevel_, word));
}

// InUse is settled in layers whose order matters: first the technique's answer, then the rules of
// mode and instrument options, last the access level, which can only switch parameters off.
void Tmethodconfigurator::ConfigureParameters(Tmethodparameters& set) {
    if (set.Count() < kDconfigPosition) return;
    // Everything is read and checked before anything changes. A group beyond the catalogue
    // has no technique list to write, so it is refused here rather than half-way through.
    const std::int32_t groupValue = ValueAt(set, kMethodPosition);
    if (groupValue < 0 || groupValue >= catalogue::kGroupCount) throw platform::RangeError();
    const auto group = static_cast<std::uint8_t>(groupValue);
    const std::uint8_t technique = CheckedByte(ValueAt(set, kTechniquePosition));
    std::uint16_t word = WordValue(ValueAt(set, kDconfigPosition));

    const ModeState mode = ReadMode(set);
    if (mode.present) fastScan_ = mode.fastScan;
    const bool notStandard = mode.notStandard;
    // Taken from the set's word, not from accessLevel_, which follows it at the end.
    const std::uint16_t level = DconfigAccessLevel(word);
    I_config::SetWordBit(word, kNotStandardBit, notStandard);
    WriteDconfig(set, word);
    MethodGroupChanged(group);

    for (std::int32_t i = kDconfigPosition + 1; i <= set.Count(); ++i) {
        p_parrecord& r = set.Param(i).Working;
        r.InUse = IsParameterUsed(r.Id, group, technique);
    }
    const bool currentControlled = IsCurrentControlled(group, technique);
    I_config::SetWordBit(word, kDconfigCurrentBit, currentControlled);
    WriteDconfig(set, word);

    // Rules of the mode that replace the technique's answer for these parameters.
    const DerivedFlags& flags = record_.Flags();
    // Rules that assign InUse outright can switch a parameter back on; those that start from
    // r.InUse, as for kBiStat and kCurrentFilter, can only switch it off.
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        p_parrecord& r = set.Param(i).Working;
        switch (r.Id) {
            case method_ids::kAnalogInputs:
                r.InUse = !notStandard;
                break;
            case method_ids::kAutoCR:
                // Read as written: "and", not "or", so every technique 3 of a group and every
                // technique of group 3 keeps its own answer.
                if (group != catalogue::kElectroAnalysis && technique != 3)
                    r.InUse = !(currentControlled || notStandard);
                // Technique 1 of the transients is current controlled, so the rule above has just
                // switched the parameter off; this line switches it on again in Standard mode.
                // Corrosion technique 3 bypasses that rule and gets its answer from the next line.
                if (group == catalogue::kTransients && technique == 1) r.InUse = !notStandard;
                if (group == catalogue::kCorrosion && technique == 3) r.InUse = !notStandard;
                break;
            case method_ids::kBiStat:
                r.InUse = r.InUse && flags.HasBiStat && !fastScan_;
                break;
            case method_ids::kCurrentFilter:
                r.InUse = r.InUse && flags.IsBrisane;
                break;
            case method_ids::kCycles:
            case method_ids::kCyclesSeparate:
            case method_ids::kDataReduction:
                if (group == catalogue::kTransients && technique != 3) r.InUse = !notStandard;
                break;
            case method_ids::kThresholds:
                if (group == catalogue::kTransients && technique == 1) r.InUse = !notStandard;
                break;
            case method_ids::kDynamicVertexes:
                if (group < catalogue::kTransients && technique == 0) r.InUse = !notStandard;
                break;
            default:
                break;
        }
    }

    // Has to run before the access-level filter below: a repeat interval hidden only by its level
    // must still mark the limits as relative.
    ShowRestRelativePotentials(set);
    FillChoiceLists(group, technique, set);

    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        p_parrecord& r = set.Param(i).Working;
        if (!r.InUse) continue;
        // Level 0 hides parameters of Level 1 and 2, level 1 only those of Level 2; parameters
        // with another Level are unaffected.
        if ((r.Level == 1 && level < 1) || (r.Level == 2 && level < 2)) r.InUse = false;
    }
    accessLevel_ = level;
}

void Tmethodconfigurator::ShowRestRelativePotentials(Tmethodparameters& set) {
    // A technique that repeats its sweep (the corrosion rate monitor) measures the open-circuit
    // potential before each sweep and sweeps relative to it; the grid has no "vs Eoc" row to
    // say so, so the unit of its limits does.
    bool relative = false;
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        const p_parrecord& r = set.Param(i).Working;
        if (r.Id == method_ids::kRepeatInterval && r.InUse) relative = true;
    }
    // Needs the finished first pass, as the repeat interval may stand after the limits. Restoring
    // the default unit undoes the mark when the technique changes.
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        Tmethodparameter& parameter = set.Param(i);
        const std::int32_t id = parameter.Working.Id;
        if (id == method_ids::kEStart || id == method_ids::kEEnd)
            parameter.Working.Units = relative ? kRestRelativeVolts : parameter.Default.Units;
    }
}

// True for the galvanostatic sweeps, chronopotentiometry, impedance at constant or scanned
// current, and the Eoc monitor. Groups without a case, including those beyond the catalogue, give
// false.
bool Tmethodconfigurator::IsCurrentControlled(std::uint8_t group, std::uint8_t technique) {
    switch (group) {
        case catalogue::kLinearSweep:
        case catalogue::kCyclicVoltammetry:
            return technique == 3;
        case catalogue::kTransients:
            return technique == 1;
        case catalogue::kImpedance:
            return technique == 1 || technique == 3;
        case catalogue::kCorrosion:
            return technique == 0;
        default:
            return false;
    }
}

void Tmethodconfigurator::FillTechniqueTree(ITechniqueTree& tree) {
    // Clear invalidates the old handles, so nodes_ is reset with it; techniques skipped below keep
    // kNoNode.
    tree.Clear();
    for (auto& group : nodes_) group.fill(ITechniqueTree::kNoNode);
    const DerivedFlags& flags = record_.Flags();
    for (int g = 0; g < catalogue::kGroupCount; ++g) {
        if (g == catalogue::kImpedance && !flags.HasFRA) continue;
        const catalogue::Group& group = catalogue::kGroups[static_cast<std::size_t>(g)];
        const ITechniqueTree::Node root =
            tree.AddNode(ITechniqueTree::kNoNode, group.name, catalogue::TechniqueWord(g, 0));
        for (int t = 0; t < group.count; ++t) {
            // Skipping leaves a gap instead of shifting the rest: Galvanostatic of group 1 stays
            // in slot 3 with word 0x0103.
            if (g <= catalogue::kCyclicVoltammetry && t == kTrueLinearTechnique &&
                !flags.HasLinScan)
                continue;
            nodes_[static_cast<std::size_t>(g)][static_cast<std::size_t>(t)] =
                tree.AddNode(root, group.techniques[static_cast<std::size_t>(t)],
                             catalogue::TechniqueWord(g, t));
        }
    }
}

// The technique is checked against the slots, not the group's count: technique 5 of group 0
// passes, finds kNoNode and leaves the tree without a selection. The tree must have been filled by
// FillTechniqueTree since its last Clear.
void Tmethodconfigurator::SelectTechniqueNode(ITechniqueTree& tree) const {
    if (currentGroup_ >= catalogue::kGroupCount || currentTechnique_ >= catalogue::kSlots)
        throw platform::RangeError();
    tree.Select(nodes_[currentGroup_][currentTechnique_]);
}

// An item's position equals its technique index, so the text also names techniques the tree leaves
// out, such as TrueLinear without the LinScan option. A refused group leaves text untouched.
void Tmethodconfigurator::GetGroupItemsText(std::int32_t group, std::string& text) const {
    if (group < 0 || group >= catalogue::kGroupCount) throw platform::RangeError();
    const catalogue::Group& entry = catalogue::kGroups[static_cast<std::size_t>(group)];
    text.clear();
    for (int t = 0; t < entry.count; ++t) {
        text += entry.techniques[static_cast<std::size_t>(t)];
        text += "\r\n";
    }
}

void Tmethodconfigurator::MethodGroupChanged(std::int32_t group) {
    std::string text;
    GetGroupItemsText(group, text);
    choiceLists_.List(kTechniqueList).SetText(text);
}

// If ConfigureParameters throws, the current group and technique stay as they were; a set too
// short to hold Dconfig leaves them alone without throwing.
void Tmethodconfigurator::ParametersChanged(Tmethodparameters& set) {
    ConfigureParameters(set);
    if (set.Count() < kDconfigPosition) return;
    currentGroup_ = CheckedByte(ValueAt(set, kMethodPosition));
    currentTechnique_ = CheckedByte(ValueAt(set, kTechniquePosition));
}

void Tmethodconfigurator::SetAccessLevel(std::int32_t level, Tmethodparameters& set) {
    // Called for its range check alone, so that a level outside 0..65535 throws before the set is
    // touched.
    WordValue(level);
    if (set.Count() >= kDconfigPosition)
        WriteDconfig(set, SetDconfigAccessLevel(level, WordValue(ValueAt(set, kDconfigPosition))));
    // Reads the level back from the word just written; the framework learns the new level only if
    // this succeeds.
    ConfigureParameters(set);
    framework_.AccessLevel = level;
}
