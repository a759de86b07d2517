/*
 * Decides which properties of a level apply to its control mode, writes the level's one-line
 * summary and sets limits on its values. A table of mode bits per property id drives the in-use
 * flags, and the summary then lists only exit conditions that are both in use and switched on.
 * LimitInputsOf and ContextOf reduce method and instrument to plain structs, which the other
 * functions take as input. Levels are changed in place, and the path index has to be rebuilt after
 * the in-use flags change.
 */
#include "parameters/mixed_mode_rules.h"

#include <array>
#include <string_view>

#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "parameters/range_choice.h"

namespace mixed_mode {
namespace {

// Each mode is one bit at the position of its enum value, so a set of modes fits in a byte and
// PropertyApplies can test it with 1u << mode.
constexpr std::uint8_t E = 1u << EControl;
constexpr std::uint8_t I = 1u << IControl;
constexpr std::uint8_t O = 1u << OpenCell;
constexpr std::uint8_t Z = 1u << ZControl;
constexpr std::uint8_t P = 1u << PControl;
constexpr std::uint8_t kAllModes = E | I | O | Z | P;

struct ModeRule {
    std::int32_t Id;
    std::uint8_t Modes;
};

// The modes each property applies to, by descriptor id.
constexpr std::array<ModeRule, 32> kModeRules = {{
    {1, E},
    {21, E},
    {19, E},
    {31, E},  // potential control
    {2, I},
    {27, I},
    {20, I},
    {32, I},  // current control
    {24, Z},
    {25, Z},         // impedance control
    {26, P},         // power control
    {3, kAllModes},  // "Duration"
    {12, E | I},     // "Record ac"
    {4, I | O | Z | P},
    {5, I | O | Z | P},  // "Until E>", "Until E<"
    {8, I | O},
    {9, I | O},  // "Until dE/dt>", "Until dE/dt<"
    {6, E | Z | P},
    {7, E | Z | P},  // "Until I>", "Until I<"
    {10, E},
    {11, E},  // "Until dI/dt>", "Until dI/dt<"
    {13, kAllModes},
    {14, kAllModes},
    {15, kAllModes},      // An1 conditions
    {16, E | I | O | Z},  // "Until dAn1/dt<"
    {17, E},
    {18, E},  // "Until Ifraction<", "Until |Q|>"
    {22, kAllModes},
    {23, kAllModes},  // "AnOut1", "Digouts"
    {50, kAllModes},
    {51, kAllModes},
    {53, kAllModes},  // sequence brackets
}};

constexpr std::int32_t kDurationId = 3;

bool IsMirloExcluded(std::int32_t id) { return (id >= 13 && id <= 16) || id == 22 || id == 23; }
bool IsSequenceId(std::int32_t id) { return id >= 50 && id <= 53; }
// Exit conditions on the current, which automatic current ranging makes meaningless.
bool IsCurrentCondition(std::int32_t id) {
    return id == 6 || id == 7 || id == 10 || id == 11 || id == 17 || id == 18;
}

// The exit conditions in the order the summary lists them.
constexpr std::array<std::string_view, 14> kConditions = {
    "Until E>",       "Until E<",       "Until I>",         "Until I<",   "Until dE/dt>",
    "Until dE/dt<",   "Until dI/dt>",   "Until dI/dt<",     "Until An1>", "Until An1<",
    "Until dAn1/dt>", "Until dAn1/dt<", "Until Ifraction<", "Until |Q|>",
};

// The conditions whose value is a current and is shown in the range's prefix.
constexpr std::array<std::string_view, 5> kCurrentValueConditions = {
    "Until I>", "Until I<", "Until dI/dt>", "Until dI/dt<", "Until |Q|>"};

// Top-level or child parameter by name, found by position: the path index holds only the
// properties that apply, and these rules also read the others.
Tmethodparameter* Find(Tmethodparameters* set, std::string_view name) {
    if (set == nullptr) return nullptr;
    for (std::int32_t i = 1; i <= set->Count(); ++i)
        if (set->Param(i).Working.Name == name) return &set->Param(i);
    return nullptr;
}

// A missing property, a property without a child set and a missing child all come back as null,
// which ValueText and SetLimits accept.
Tmethodparameter* FindChild(Tmethodparameters& props, std::string_view property,
                            std::string_view child) {
    Tmethodparameter* parent = Find(&props, property);
    return parent != nullptr ? Find(parent->ChildSet.get(), child) : nullptr;
}

// Reads the switch alone, whether or not the property applies to the present mode. A condition
// switched on under another mode still reads as on, so callers with mode-specific properties also
// test the mode or call Applies.
bool IsOn(Tmethodparameters& props, std::string_view name) {
    const Tmethodparameter* p = Find(&props, name);
    return p != nullptr && p->Working.Flag;
}

bool Applies(Tmethodparameters& props, std::string_view name) {
    const Tmethodparameter* p = Find(&props, name);
    return p != nullptr && p->Working.InUse;
}

// A parameter's display text followed by its unit text ("0.500 V"); "" when absent.
std::string ValueText(const Tmethodparameter* p) {
    return p != nullptr ? p->GetDisplayText() + p->UnitText() : std::string();
}

struct ModeNames {
    std::string_view Applied;  // "E applied"
    std::string_view Letter;   // "E"
    std::string_view Sweep;    // "SweepE"; empty without a sweep
    std::string_view SweepEnd;
};

// Open cell and indexes outside the enum get empty names, which makes SweepOn false and drops the
// applied value from the summary. Power control has an applied value but no sweep.
ModeNames NamesOf(std::int32_t mode) {
    switch (mode) {
        case EControl:
            return {"E applied", "E", "SweepE", "E end"};
        case IControl:
            return {"I applied", "I", "SweepI", "I end"};
        case ZControl:
            return {"Z applied", "Z", "SweepZ", "Z end"};
        case PControl:
            return {"P applied", "P", "", ""};
        default:
            return {"", "", "", ""};
    }
}

// Changes the limits alone: a value already outside them stays as it is. Null is skipped, so
// callers can pass a failed lookup straight in.
void SetLimits(Tmethodparameter* p, double min, double max) {
    if (p == nullptr) return;
    p->Working.Min = min;
    p->Working.Max = max;
}

void SetLimits(Tmethodparameter* p, double min, double max, std::int32_t prefix) {
    SetLimits(p, min, max);
    if (p != nullptr) p->Working.Prefix = prefix;
}

Tmethodparameters* LevelProperties(Tdynamiclistparameters& levels, std::int32_t level) {
    return levels.Items(2, level).ChildSet.get();
}

}  // namespace

// The order of the tests matters: sequence ids pass before the mode is looked at, and the mode
// range is checked before the shift, which a negative or too large mode would make undefined. Id 4
// holds the bits 2 + 4 + 8 + 16 = 30; mode 0 gives 30 & 1 = 0, so it does not apply, while mode 2
// gives 30 & 4 = 4, so it does.
bool PropertyApplies(std::int32_t id, std::int32_t mode, bool mirlo, bool sweepOn) {
    if (IsSequenceId(id)) return true;
    if (mirlo && IsMirloExcluded(id)) return false;
    if (id == kDurationId && sweepOn) return false;
    if (mode < EControl || mode > PControl) return false;
    for (const ModeRule& rule : kModeRules)
        if (rule.Id == id) return (rule.Modes & (1u << mode)) != 0;
    return false;
}

bool SweepOn(Tmethodparameters& props, std::int32_t mode) {
    const std::string_view sweep = NamesOf(mode).Sweep;
    return !sweep.empty() && IsOn(props, sweep);
}

// Writes the in-use flags and leaves the switches alone, so a property hidden by one mode keeps
// its setting for when that mode comes back. The path index is not rebuilt here; that is left to
// the caller.
void ApplyModeVisibility(std::int32_t mode, Tmethodparameters& props, const LevelContext& context) {
    const bool sweep = SweepOn(props, mode);
    for (std::int32_t i = 1; i <= props.Count(); ++i) {
        p_parrecord& property = props.Param(i).Working;
        property.InUse = PropertyApplies(property.Id, mode, context.Mirlo, sweep);
        if (mode == EControl && context.AutoCR && IsCurrentCondition(property.Id))
            property.InUse = false;
    }
}

// Builds the text from left to right: sequence start, applied value, sweep or duration, ac
// frequency, then the exit conditions. A row outside the list or without a child set returns ""
// before anything is changed.
std::string UpdateLevelSummary(Tdynamiclistparameters& levels, std::int32_t level,
                               const LevelContext& context) {
    if (level < 1 || level > levels.RowCount()) return {};
    Tmethodparameters* props = LevelProperties(levels, level);
    if (props == nullptr) return {};
    props->RebuildIndex();
    const std::int32_t mode = levels.Items(1, level).Working.Index;
    const ModeNames names = NamesOf(mode);

    std::string text;
    if (IsOn(*props, "SequenceStart"))
        text += ValueText(FindChild(*props, "SequenceStart", "SeqRepeatCount")) + "*[";
    if (!names.Applied.empty())
        text += std::string(names.Letter) + "=" + ValueText(Find(props, names.Applied));
    if (mode == EControl && IsOn(*props, "E vs Eprev")) text += "+Eprev";
    if (mode == IControl && IsOn(*props, "I vs Iprev")) text += "+Iprev";
    if (SweepOn(*props, mode)) {
        text += " to " + ValueText(FindChild(*props, names.Sweep, names.SweepEnd)) + " at " +
                ValueText(FindChild(*props, names.Sweep, "scanrate"));
    } else {
        text += " for " + ValueText(Find(props, "Duration"));
    }
    if (mode == EControl && IsOn(*props, "Record ac") && IsOn(*props, "Define Eac"))
        text += ", " + ValueText(FindChild(*props, "Define Eac", "Frequency"));
    if (mode == IControl && IsOn(*props, "Define Iac"))
        text += ", " + ValueText(FindChild(*props, "Define Iac", "Frequency"));

    // Must come before the conditions, because Applies reads the in-use flags set here, which may
    // still belong to the level's previous mode. The RebuildIndex after it brings the path index
    // in line with the new flags.
    ApplyModeVisibility(mode, *props, context);
    props->RebuildIndex();

    std::string conditions;
    for (std::string_view name : kConditions) {
        if (!Applies(*props, name) || !IsOn(*props, name)) continue;
        // Cutting five characters drops "Until" but keeps the blank behind it, so with the added
        // blank each condition starts with two: "Until E>" at 0.800 V becomes "  E>0.800 V".
        conditions +=
            " " + std::string(name.substr(5)) + ValueText(FindChild(*props, name, "value"));
    }
    if (!conditions.empty()) text += " or until:" + conditions;
    if (context.Mirlo && (mode == ZControl || mode == PControl))
        text = "This control not available for Mirlo";
    if (Applies(*props, "SequenceEnd") && IsOn(*props, "SequenceEnd")) text += "]";

    levels.Items(2, level).Working.Text = text;
    return text;
}

LevelLimitInputs LimitInputsOf(Tmethodparameters& method, const IInstrumentFacts& instrument) {
    LevelLimitInputs inputs;
    inputs.CurrentRange = method.ParamByName("Current Range").Working.Index;
    inputs.Interval = method.ParamByName("Interval time").Working.Value;
    inputs.AutoCR = method.Exists("AutoCR") && method.ParamByName("AutoCR").Working.Flag;
    // Clamped before the cast, since an 8-bit conversion would wrap: 256 would turn into range 0
    // and -1 into 255. CurrentRange itself keeps the raw index, which ApplyLimits passes on to
    // CurrentRangePrefix.
    const auto range = static_cast<std::uint8_t>(
        inputs.CurrentRange < 0 ? 0 : (inputs.CurrentRange > 255 ? 255 : inputs.CurrentRange));
    inputs.FullScale = instrument.CurrentRangeFullScale(range);
    inputs.MaxPotential = instrument.MaxPotential();
    inputs.E50Module = instrument.Facts().E50Module;
    return inputs;
}

LevelContext ContextOf(Tmethodparameters& method, const IInstrumentFacts& instrument) {
    LevelContext context;
    context.AutoCR = method.Exists("AutoCR") && method.ParamByName("AutoCR").Working.Flag;
    context.Mirlo = instrument.Facts().Mirlo;
    return context;
}

// Levels under open cell or power control match no branch and keep their limits, and a sweep that
// is off keeps the ones it had.
void ApplyLimits(Tdynamiclistparameters& levels, std::int32_t levelCount,
                 const LevelLimitInputs& inputs) {
    const std::int32_t count = levelCount < levels.RowCount() ? levelCount : levels.RowCount();
    const auto imax = static_cast<double>(4 * inputs.FullScale);
    const auto emax = static_cast<double>(inputs.MaxPotential);
    const auto interval = static_cast<double>(inputs.Interval);
    const std::int32_t prefix = CurrentRangePrefix(inputs.CurrentRange);
    const double k = inputs.E50Module ? 50 : 1;
    // Full scale and interval are used as divisors, so both have to be above zero. A full scale of
    // 0.001 A gives 2 / 0.001 = 2000, or 2 / (50 x 0.001) = 40 with the E50 module.
    const double zmax = 2 / (k * static_cast<double>(inputs.FullScale));

    for (std::int32_t level = 1; level <= count; ++level) {
        Tmethodparameters* props = LevelProperties(levels, level);
        if (props == nullptr) continue;
        const std::int32_t mode = levels.Items(1, level).Working.Index;
        if (mode == IControl) {
            SetLimits(Find(props, "I applied"), -imax, imax, prefix);
            SetLimits(FindChild(*props, "Define Iac", "Amplitude"), -imax, imax, prefix);
            if (IsOn(*props, "SweepI")) {
                SetLimits(FindChild(*props, "SweepI", "I end"), -imax, imax, prefix);
                SetLimits(FindChild(*props, "SweepI", "scanrate"), imax * 0.0001 / interval,
                          imax * 0.2 / interval, prefix);
            }
        } else if (mode == EControl) {
            SetLimits(Find(props, "E applied"), -emax, emax, 0);
            if (IsOn(*props, "SweepE")) {
                SetLimits(FindChild(*props, "SweepE", "E end"), -emax, emax);
                SetLimits(FindChild(*props, "SweepE", "scanrate"), emax / (interval * 32768),
                          emax * 0.2 / interval);
            }
            props->RebuildIndex();
            // With automatic ranging ApplyModeVisibility takes the current conditions out of use
            // under E control, so their prefix is left alone.
            if (!inputs.AutoCR)
                for (std::string_view name : kCurrentValueConditions)
                    if (Tmethodparameter* value = FindChild(*props, name, "value"))
                        value->Working.Prefix = prefix;
        } else if (mode == ZControl) {
            SetLimits(Find(props, "Z applied"), 0, zmax, 0);
            if (IsOn(*props, "SweepZ")) {
                SetLimits(FindChild(*props, "SweepZ", "Z end"), 0, zmax);
                SetLimits(FindChild(*props, "SweepZ", "scanrate"), zmax / (interval * 32768),
                          zmax * 0.2 / interval);
            }
        }
    }
    levels.RebuildIndex();
}

}  // namespace mixed_mode
