// Instrument and cell settings: ranges, filters, cell connection, auxiliary equipment, safety
// limits, the second working electrode, the multiplexers, the cell after the measurement and
// the title. Entries are {command, argument, value}; the command is the parameter's id unless
// a comment says otherwise.

#include <cstdint>
#include <string>

#include "instrument/comarraytranslator.h"
#include "instrument/i_config.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/rounding.h"
#include "platform/text_encoding.h"

using method_set_values::CellName;
using method_set_values::ChildChoice;
using method_set_values::ChildFloat;
using method_set_values::ChildInteger;
using method_set_values::ChildSwitch;
using method_set_values::WholeValue;

namespace {

constexpr std::size_t kTitleCharacters = 10;
constexpr std::int32_t kCellAfterCommand = method_ids::kCellAfterMeas;
constexpr std::int32_t kTessel32OffsetCommand = 41;
constexpr std::int32_t kUnitsOf32 = 32;

// An offset of the second working electrode or of a 32-electrode unit as its DAC code:
// -2.048 V .. +2.048 V map to 65536 .. 0.
std::int64_t OffsetCode(long double volts) {
    return platform::Trunc((2.048L - volts) * 32768 / 2.048L);
}

// The safety limits in the order the instrument expects them: the argument is the limit's id
// in the "Safety" set. The set's shutoff switches have no entry in the array.
struct SafetyLimit {
    std::int32_t argument;
    const char* child;
    std::uint16_t (Tdevice_conf::*code)(long double) const;
};
constexpr SafetyLimit kSafetyLimits[] = {
    {1, "Cur limit", &Tdevice_conf::CEOverloadToCode},
    {3, "Emax limit", &Tdevice_conf::MaxPotentialToCode},
    {4, "Emin limit", &Tdevice_conf::MinPotentialToCode},
    {6, "Cur max", &Tdevice_conf::MaxCEcurrentToCode},
    {8, "Extern 1 max", &Tdevice_conf::Ext1LimitToCode},
    {10, "Extern 2 max", &Tdevice_conf::CEOverloadToCode},
    {12, "Temp max", &Tdevice_conf::TemperatureLimitToCode},
};

}  // namespace

void Tcomarraytranslator::PlainValue(Tmethodparameter& p) {
    AddEntry(p.Working.Id, 0, WholeValue(p));
}

void Tcomarraytranslator::NonZeroValue(Tmethodparameter& p) {
    if (WholeValue(p) != 0) PlainValue(p);
}

void Tcomarraytranslator::SwitchOnOff(Tmethodparameter& p) {
    AddEntry(p.Working.Id, 0, p.Working.Flag ? 1 : 0);
}

void Tcomarraytranslator::SwitchOnOnly(Tmethodparameter& p) {
    if (p.Working.Flag) AddEntry(p.Working.Id, 0, 1);
}

void Tcomarraytranslator::CurrentRangeValue(Tmethodparameter& p) {
    state_.CurrentRange = method_set_values::CheckedByte(WholeValue(p));
    PlainValue(p);
}

void Tcomarraytranslator::Title(Tmethodparameter& p) {
    // One character per entry, as its Windows-1252 code ('?' where it has none).
    const std::string codes = platform::Utf8ToCp1252(p.Working.Text);
    for (std::size_t i = 0; i < codes.size() && i < kTitleCharacters; ++i)
        AddEntry(p.Working.Id, static_cast<std::int64_t>(i + 1),
                 static_cast<std::uint8_t>(codes[i]));
}

void Tcomarraytranslator::Itest(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    const std::int32_t id = p.Working.Id;
    AddEntry(id, 0, 1);
    AddEntry(id, 1, static_cast<std::int64_t>(ChildInteger(p, "WE_load")) + 10);
    AddEntry(id, 2, ChildInteger(p, "WE2_load"));
    AddEntry(id, 3, ChildInteger(p, "InputMUX"));
    AddEntry(id, 4, ChildInteger(p, "OutputMUX"));
}

void Tcomarraytranslator::Aux(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    AddEntry(id, 1, ChildInteger(p, "Purging period"));
    AddEntry(id, 2, ChildSwitch(p, "Stirrer pretreatment") ? 1 : 0);
    AddEntry(id, 3, platform::Round(ChildFloat(p, "RDE speed") * 0.01L * 65535));
    AddEntry(id, 4, ChildInteger(p, "New drops at start"));
    AddEntry(id, 5, ChildSwitch(p, "InvertDig polarity") ? 1 : 0);
    AddEntry(id, 6, ChildSwitch(p, "Trigger each pnt") ? 1 : 0);
}

void Tcomarraytranslator::NoiseReduction(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    AddEntry(p.Working.Id, 0, 1);
    AddEntry(p.Working.Id, 1, platform::Round(ChildFloat(p, "Acquisition period") * 100));
}

void Tcomarraytranslator::CurrentStripping(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    AddEntry(p.Working.Id, 0, 1);
    AddEntry(p.Working.Id, 1,
             deviceConf_.CurrentToDac(state_.CurrentRange, ChildFloat(p, "Stripping current")));
}

void Tcomarraytranslator::Anout2(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    AddEntry(id, 1, platform::Round(ChildFloat(p, "Level") * 65535 / 4.096L));
    AddEntry(id, 2, platform::Round(ChildFloat(p, "Pulse period") * 100));
}

void Tcomarraytranslator::Alpha(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    AddEntry(id, 1, platform::Round((ChildFloat(p, "Value") - 0.125L) * 65535));
}

void Tcomarraytranslator::Mux(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    AddEntry(p.Working.Id, 0, 1);
    AddEntry(p.Working.Id, 1, ChildInteger(p, "Channels"));
    AddEntry(p.Working.Id, 2, ChildInteger(p, "Equilibrium time"));
}

void Tcomarraytranslator::DualCurrentRange(Tmethodparameter& p) {
    if (!p.Working.Flag) {
        AddEntry(p.Working.Id, 0, 0);
        return;
    }
    AddEntry(p.Working.Id, 0, 1);
    WriteFrequency(static_cast<std::uint8_t>(p.Working.Id), 1, ChildFloat(p, "SwitchFreq"));
}

void Tcomarraytranslator::AutoCurrentRange(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    AddEntry(id, 1, ChildChoice(p, "Min range"));
    AddEntry(id, 2, ChildChoice(p, "Max range"));
    if (!ChildSwitch(p, "Pre ranging")) AddEntry(id, 3, 0);
}

void Tcomarraytranslator::CellAfterMeasurement(Tmethodparameter& p) {
    // "Cell after meas" and "Curr after meas" share the command; the method's control mode
    // (after mixed-mode stages, the last stage's) decides which standby level is meant.
    if (!p.Working.Flag) {
        AddEntry(kCellAfterCommand, 0, 0);
        return;
    }
    AddEntry(kCellAfterCommand, 0, 1);
    const std::uint16_t level =
        state_.CurrentControlled
            ? deviceConf_.CurrentToDac(state_.CurrentRange, ChildFloat(p, "I standby"))
            : deviceConf_.LevelPotentialToDac(ChildFloat(p, "E standby"));
    AddEntry(kCellAfterCommand, 1, level);
}

void Tcomarraytranslator::Tessel32Channels(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    const std::int64_t channels = ChildInteger(p, "Nchannels");
    AddEntry(p.Working.Id, 0, (channels - 1) / kUnitsOf32 + 1);
}

void Tcomarraytranslator::Safety(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    for (const SafetyLimit& limit : kSafetyLimits)
        AddEntry(id, limit.argument, (deviceConf_.*limit.code)(ChildFloat(p, limit.child)));
}

void Tcomarraytranslator::BiStat(Tmethodparameter& p) {
    // The switch itself and its mode travel in the configuration word.
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 1, OffsetCode(ChildFloat(p, "E offset")));
    AddEntry(id, 2, ChildChoice(p, "Current Range"));
    AddEntry(id, 3, ChildChoice(p, "CR min"));
    AddEntry(id, 4, ChildChoice(p, "CR max"));
}

void Tcomarraytranslator::IrFeedback(Tmethodparameter& p) {
    // The switch travels in the configuration word; a compensation the instrument cannot
    // represent is left out rather than sent wrapped. The test is on the rounded code, so a
    // value just below 65536 that rounds up to it is left out too instead of stopping.
    if (!p.Working.Flag) return;
    const long double x = ChildFloat(p, "Compensation") *
                          I_config::CurrentRangeFullScale(state_.CurrentRange) * 32768;
    if (!(x > 0) || x >= 65536) return;
    const std::int64_t code = platform::Round(x);
    if (code <= 65535) AddEntry(p.Working.Id, 1, code);
}

void Tcomarraytranslator::Tessel32Offsets(Tmethodparameter& p) {
    const std::int32_t rows = ListRows(p);
    AddEntry(p.Working.Id, 0, rows);
    for (std::int32_t i = 1; i <= rows; ++i)
        AddEntry(kTessel32OffsetCommand, i, OffsetCode(ChildFloat(p, CellName("E", i))));
}
