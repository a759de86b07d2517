// The stages of a mixed-mode method: per stage its control mode, options (analog and digital
// outputs, AC excitation, loop marks), level, sweep or duration, and the stop conditions with
// their thresholds, ending with the stage's mode word. The argument of a stage's entries is
// its 1-based stage number.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "instrument/comarraytranslator.h"
#include "instrument/i_config.h"
#include "instrument/i_config_bits.h"
#include "instrument/method_array_codes.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

using method_set_values::CellName;

namespace {

constexpr std::int32_t kModeWordCommand = 51;
constexpr std::int32_t kPowerHighCommand = 58;
constexpr std::int32_t kPowerLowCommand = 59;
constexpr std::int32_t kFractionOrChargeCommand = 61;
constexpr std::int32_t kChargeHighCommand = 62;
constexpr std::int32_t kSweepStepCommand = 63;
constexpr std::int32_t kOptionsCommand = 101;
constexpr std::int32_t kAnalogOutCommand = 102;
constexpr std::int32_t kDigitalOutCommand = 103;
constexpr std::int32_t kAcAmplitudeCommand = 104;
constexpr std::int32_t kAcMantissaCommand = 105;
constexpr std::int32_t kAcExponentCommand = 106;
constexpr std::int32_t kRepeatCountCommand = 107;

// Control modes of the "Mode" choice; a power stage runs in current control.
constexpr std::int32_t kEControl = 0;
constexpr std::int32_t kIControl = 1;
constexpr std::int32_t kOpenCell = 2;
constexpr std::int32_t kZControl = 3;
constexpr std::int32_t kPControl = 4;

// Options word bits.
constexpr std::uint16_t kOptAnalogOut = 1;
constexpr std::uint16_t kOptDigitalOut = 2;
constexpr std::uint16_t kOptAc = 4;
constexpr std::uint16_t kOptPower = 8;
constexpr std::uint16_t kOptExitSequenceOnThreshold = 16;
constexpr std::uint16_t kOptExitScanOnThreshold = 32;
constexpr std::uint16_t kOptSequenceStart = 64;
constexpr std::uint16_t kOptSequenceEnd = 128;

// Mode word bits outside the stop conditions.
constexpr unsigned kRecordAcBit = 4;
constexpr unsigned kRelativeLevelBit = 15;

constexpr std::int64_t kMaxSweepStep = 32767;

// How a stop condition's threshold becomes its code.
enum class Threshold {
    Potential,  // potential input code at the method's potential range
    Current,    // current input code at the method's current range
    PotentialRate,
    CurrentRate,
    Analog,
    AnalogRate,
};

// One stop condition of a control mode: the switch, its bit in the mode word and the command
// of its threshold entry.
struct StopCondition {
    const char* name;
    unsigned bit;
    std::int32_t command;
    Threshold kind;
};

constexpr StopCondition kAnalogConditions[] = {
    {"Until An1>", 9, 56, Threshold::Analog},
    {"Until An1<", 10, 57, Threshold::Analog},
    {"Until dAn1/dt>", 11, 58, Threshold::AnalogRate},
    {"Until dAn1/dt<", 12, 59, Threshold::AnalogRate},
};
constexpr StopCondition kPotentialControlConditions[] = {
    {"Until I>", 5, 52, Threshold::Current},
    {"Until I<", 6, 53, Threshold::Current},
    {"Until dI/dt>", 7, 54, Threshold::CurrentRate},
    {"Until dI/dt<", 8, 55, Threshold::CurrentRate},
};
constexpr StopCondition kCurrentControlConditions[] = {
    {"Until E>", 5, 52, Threshold::Potential},
    {"Until E<", 6, 53, Threshold::Potential},
    {"Until dE/dt>", 7, 54, Threshold::PotentialRate},
    {"Until dE/dt<", 8, 55, Threshold::PotentialRate},
};
constexpr StopCondition kResistanceControlConditions[] = {
    {"Until E>", 5, 52, Threshold::Potential},
    {"Until E<", 6, 53, Threshold::Potential},
    {"Until I>", 7, 54, Threshold::Current},
    {"Until I<", 8, 55, Threshold::Current},
};
constexpr unsigned kFractionBit = 13;
constexpr unsigned kChargeBit = 14;

// Reads the children of stage i's property set through the path index of the stage list.
class StageReader {
public:
    StageReader(Tmethodparameters& stages, std::int32_t i)
        : stages_(stages), prefix_(CellName("Properties", i) + ".") {}

    Tmethodparameter& Get(std::string_view path) {
        std::string full = prefix_;
        full += path;
        return stages_.ParamByName(full);
    }
    bool On(std::string_view path) { return Get(path).Working.Flag; }
    long double Float(std::string_view path) { return Get(path).Working.Value; }
    std::int32_t Integer(std::string_view path) { return Get(path).Working.IntValue; }
    long double Value(std::string_view condition) {
        std::string path(condition);
        path += ".value";
        return Float(path);
    }

private:
    Tmethodparameters& stages_;
    std::string prefix_;
};

}  // namespace

void Tcomarraytranslator::Stages(Tmethodparameter& p) {
    const std::int32_t count = ListRows(p);
    AddEntry(method_array::kRowCount, 0, count);
    if (!p.ChildSet) return;
    for (std::int32_t i = 1; i <= count; ++i) Stage(*p.ChildSet, i);
}

void Tcomarraytranslator::Stage(Tmethodparameters& stages, std::int32_t i) {
    StageReader stage(stages, i);
    std::int32_t m = stages.ParamByName(CellName("Mode", i)).Working.Index;
    if (m < kEControl || m > kPControl) throw platform::RangeError();
    const bool power = m == kPControl;
    if (power) m = kIControl;
    state_.CurrentControlled = m == kIControl || m == kOpenCell || m == kZControl;

    // Options; a sequence start's repeat count goes out before the options word.
    std::uint16_t options = 0;
    if (stage.On("AnOut1")) options |= kOptAnalogOut;
    if (stage.On("Digouts")) options |= kOptDigitalOut;
    if (stage.On("Define Eac") || stage.On("Define Iac")) options |= kOptAc;
    if (power) options |= kOptPower;
    if (stage.On("SequenceEnd") && stage.On("SequenceEnd.SeqExitOnThres"))
        options |= kOptExitSequenceOnThreshold;
    if (stage.On("ExitScanOnThres")) options |= kOptExitScanOnThreshold;
    if (stage.On("SequenceStart")) {
        options |= kOptSequenceStart;
        AddEntry(kRepeatCountCommand, i, stage.Integer("SequenceStart.SeqRepeatCount"));
    }
    if (stage.On("SequenceEnd")) options |= kOptSequenceEnd;
    if (options != 0) {
        AddEntry(kOptionsCommand, i, options);
        if ((options & kOptAnalogOut) != 0)
            AddEntry(kAnalogOutCommand, i, platform::Trunc(stage.Value("AnOut1") * 65535 / 4.096L));
        if ((options & kOptDigitalOut) != 0)
            AddEntry(kDigitalOutCommand, i, stage.Integer("Digouts.value"));
        if ((options & kOptAc) != 0) {
            long double hz = 0.0L;
            if (state_.CurrentControlled) {
                AddEntry(kAcAmplitudeCommand, i,
                         deviceConf_.AcCurrentAmplitudeToCode(state_.CurrentRange,
                                                              stage.Float("Define Iac.Amplitude")));
                hz = stage.Float("Define Iac.Frequency");
            } else {
                AddEntry(kAcAmplitudeCommand, i,
                         deviceConf_.AcAmplitudeToCode(stage.Float("Define Eac.Amplitude")));
                hz = stage.Float("Define Eac.Frequency");
            }
            std::uint16_t mantissa = 0;
            std::uint16_t exponent = 0;
            I_config::FrequencyToCode(mantissa, exponent, hz);
            AddEntry(kAcMantissaCommand, i, mantissa);
            AddEntry(kAcExponentCommand, i, exponent);
        }
    }

    // Level.
    if (m == kEControl) {
        AddEntry(method_array::kRowLevel, i, deviceConf_.PotentialToDac(stage.Float("E applied")));
    } else if (power) {
        const std::uint32_t code = deviceConf_.PowerToCode(
            state_.PotentialRange, state_.CurrentRange, stage.Float("P applied"));
        AddEntry(kPowerHighCommand, i, code >> 16);
        AddEntry(kPowerLowCommand, i, code & 0xFFFF);
    } else if (m == kIControl) {
        AddEntry(method_array::kRowLevel, i,
                 deviceConf_.CurrentToDac(state_.CurrentRange, stage.Float("I applied")));
    } else if (m == kZControl) {
        AddEntry(method_array::kRowLevel, i,
                 deviceConf_.ResistanceToDac(state_.CurrentRange, stage.Float("Z applied")));
    }

    // Sweep to an end level, or hold for the duration. Command 47 carries the end level of a
    // sweep and the point count of a hold.
    auto sweepStep = [](std::int64_t step) {
        if (step > kMaxSweepStep) throw platform::RangeError();
        return step;
    };
    // A sweep too slow to move one count per point would still move one count per point.
    auto requireMoving = [&](std::int64_t counts, std::string_view path, std::string_view what,
                             long double perCount) {
        if (counts >= 1) return;
        const Tmethodparameter& rate = stage.Get(path);
        throw platform::RangeError(
            "the sweep of stage " + std::to_string(i) + " at " +
            method_set_values::DisplayValueText(rate, rate.Working.Value) +
            " moves less than the least step of this instrument's " + std::string(what) +
            " converter from one point to the next; at a point interval of " +
            platform::FormatFloat("0.#########", state_.PointInterval) +
            " s it must sweep at least " +
            method_set_values::DisplayValueText(rate, perCount / state_.PointInterval));
    };
    if (m == kEControl && stage.On("SweepE")) {
        const std::int64_t a = deviceConf_.PotentialToDac(stage.Float("E applied"));
        const std::int64_t b = deviceConf_.PotentialToDac(stage.Float("SweepE.E end"));
        const long double volts = stage.Float("SweepE.scanrate") * state_.PointInterval;
        requireMoving(deviceConf_.PotentialStepCounts(volts), "SweepE.scanrate", "potential",
                      deviceConf_.PotentialStepPerCount());
        const std::int64_t s = sweepStep(deviceConf_.PotentialStepToDac(volts));
        if (i > 2) AddEntry(method_array::kRowLevel, i, b < a ? a - s : a + s);
        AddEntry(kSweepStepCommand, i, s);
        AddEntry(method_array::kRowPoints, i, b);
    } else if (m == kIControl && !power && stage.On("SweepI")) {
        const std::int64_t b =
            deviceConf_.CurrentToDac(state_.CurrentRange, stage.Float("SweepI.I end"));
        const long double amperes = stage.Float("SweepI.scanrate") * state_.PointInterval;
        requireMoving(deviceConf_.CurrentStepCounts(state_.CurrentRange, amperes),
                      "SweepI.scanrate", "current",
                      deviceConf_.CurrentStepPerCount(state_.CurrentRange));
        const std::int64_t s =
            sweepStep(deviceConf_.CurrentStepToDac(state_.CurrentRange, amperes));
        AddEntry(kSweepStepCommand, i, s);
        AddEntry(method_array::kRowPoints, i, b);
    } else if (m == kZControl && stage.On("SweepZ")) {
        const std::int64_t b =
            deviceConf_.ResistanceToDac(state_.CurrentRange, stage.Float("SweepZ.Z end"));
        const std::int64_t s = sweepStep(deviceConf_.ResistanceToDac(
            state_.CurrentRange, stage.Float("SweepZ.scanrate") * state_.PointInterval));
        AddEntry(kSweepStepCommand, i, s);
        AddEntry(method_array::kRowPoints, i, b);
    } else {
        std::int64_t n =
            platform::Round(CheckedDivide(stage.Float("Duration"), state_.PointInterval));
        if (n > Tcomarraytranslator::kMaxPointCount) throw platform::RangeError();
        if (n < 1) n = 1;
        AddEntry(method_array::kRowPoints, i, n % 65536);
        if (n >= 65536) AddEntry(method_array::kRowPointsHigh, i, n / 65536);
    }

    // Stop conditions.
    std::uint16_t word = static_cast<std::uint16_t>(m);
    if ((m == kEControl || m == kIControl) && stage.On("Record ac"))
        I_config::SetWordBit(word, kRecordAcBit, true);
    if ((m == kEControl && stage.On("E vs Eprev")) || (m == kIControl && stage.On("I vs Iprev")))
        I_config::SetWordBit(word, kRelativeLevelBit, true);

    auto threshold = [&](const StopCondition& condition) -> std::int64_t {
        const long double v = stage.Value(condition.name);
        switch (condition.kind) {
            case Threshold::Potential:
                return deviceConf_.PotentialToAdcCode(state_.PotentialRange, v);
            case Threshold::Current:
                return deviceConf_.CurrentToAdcCode(state_.CurrentRange, v);
            case Threshold::PotentialRate:
                return RateCode(deviceConf_.PotentialRateToAdcCode(state_.PotentialRange, v));
            case Threshold::CurrentRate:
                return RateCode(deviceConf_.CurrentRateToAdcCode(state_.CurrentRange, v));
            case Threshold::Analog:
                return deviceConf_.AnalogInputToCode(v);
            case Threshold::AnalogRate:
                return RateCode(deviceConf_.AnalogInputToCode(v));
        }
        return 0;
    };
    auto apply = [&](std::span<const StopCondition> conditions) {
        for (const StopCondition& condition : conditions) {
            if (!stage.On(condition.name)) continue;
            I_config::SetWordBit(word, condition.bit, true);
            AddEntry(condition.command, i, threshold(condition));
        }
    };
    if (m == kEControl)
        apply(kPotentialControlConditions);
    else if (m == kZControl)
        apply(kResistanceControlConditions);
    else
        apply(kCurrentControlConditions);
    apply(kAnalogConditions);
    if (m == kEControl) {
        if (stage.On("Until Ifraction<")) {
            I_config::SetWordBit(word, kFractionBit, true);
            const std::int64_t fraction =
                platform::Trunc(stage.Value("Until Ifraction<") * 655.35L);
            AddEntry(kFractionOrChargeCommand, i, fraction < 1 ? 1 : fraction);
        }
        if (stage.On("Until |Q|>")) {
            I_config::SetWordBit(word, kChargeBit, true);
            std::uint16_t low = 0;
            std::uint16_t high = 0;
            deviceConf_.ChargeToAdcCount(state_.CurrentRange, stage.Value("Until |Q|>"),
                                         state_.PointInterval, low, high);
            AddEntry(kFractionOrChargeCommand, i, low);
            AddEntry(kChargeHighCommand, i, high);
        }
    }
    AddEntry(kModeWordCommand, i, word);
}

std::uint16_t Tcomarraytranslator::RateCode(std::uint16_t code) const {
    // A rate threshold is compared with the change over one point interval.
    const long double x = code * state_.PointInterval;
    if (x >= 65535) return 65535;
    const auto rounded = platform::RoundToU16(x);
    return rounded == 0 ? 1 : rounded;
}
