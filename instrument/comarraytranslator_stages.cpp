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

// Unlike most settings, whose command is the parameter's id, a stage's entries use these fixed
// commands, and the stage number is the argument.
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
// Exists only in the method's choice. StageWriter turns it into current control and marks the
// stage with the power bit of the options word, so the mode word never carries 4.
constexpr std::int32_t kPControl = 4;

// Options word bits.
constexpr std::uint16_t kOptAnalogOut = 1;
constexpr std::uint16_t kOptDigitalOut = 2;
constexpr std::uint16_t kOptAc = 4;
constexpr std::uint16_t kOptPower = 8;
constexpr std::uint16_t kOptExitSequenceOnThreshold = 16;
constexpr std::uint16_t kOptExitScanOnThreshold = 32;
constexpr std::uint16_t kOptSequenceStart = 64;
// The options word goes out only when at least one of these bits is set. The analog, digital and
// AC bits each announce further entries that follow the word.
constexpr std::uint16_t kOptSequenceEnd = 128;

// Mode word bits outside the stop conditions.
constexpr unsigned kRecordAcBit = 4;
// The mode word is laid out as the control mode in the lowest bits, AC recording in bit 4, the
// mode's own stop conditions in 5 to 8, the analog ones in 9 to 12, current fraction and charge in
// 13 and 14, and this flag on top. A new flag must not reuse a taken bit.
constexpr unsigned kRelativeLevelBit = 15;

// Largest step accepted for a sweep; SweepStep refuses anything above it.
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
    // Doubles as a path: the switch is read under this name and its threshold under the same name
    // with ".value" added, so it must match the property set exactly.
    const char* name;
    unsigned bit;
    std::int32_t command;
    Threshold kind;
};

// Applied in every control mode, after the mode's own table, so these bits and commands must stay
// clear of those in the three tables below.
constexpr StopCondition kAnalogConditions[] = {
    {"Until An1>", 9, 56, Threshold::Analog},
    {"Until An1<", 10, 57, Threshold::Analog},
    {"Until dAn1/dt>", 11, 58, Threshold::AnalogRate},
    {"Until dAn1/dt<", 12, 59, Threshold::AnalogRate},
};
// This table and the next two reuse bits 5 to 8 and commands 52 to 55. Only one of them is applied
// to a stage, and the mode in the low bits of the word tells which quantity is meant.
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
// With resistance control both potential and current can vary, so the places that hold rates in
// the other two tables hold the current limits here.
constexpr StopCondition kResistanceControlConditions[] = {
    {"Until E>", 5, 52, Threshold::Potential},
    {"Until E<", 6, 53, Threshold::Potential},
    {"Until I>", 7, 54, Threshold::Current},
    {"Until I<", 8, 55, Threshold::Current},
};
// Fraction and charge stay out of the tables because their codes are not made by ThresholdCode;
// CurrentFractionAndCharge handles them, under potential control only.
constexpr unsigned kFractionBit = 13;
constexpr unsigned kChargeBit = 14;

// Reads the children of stage i's property set through the path index of the stage list.
class StageReader {
public:
    // The prefix is built once per stage and put before every path. The reader keeps a reference
    // to the stage list, which must outlive it.
    StageReader(Tmethodparameters& stages, std::int32_t i)
        : stages_(stages), prefix_(CellName("Properties", i) + ".") {}

    // Returns the parameter itself, not a copy, so RequireMoving can also use it to format values
    // for display.
    Tmethodparameter& Get(std::string_view path) {
        std::string full = prefix_;
        full += path;
        return stages_.ParamByName(full);
    }
    bool On(std::string_view path) { return Get(path).Working.Flag; }
    long double Float(std::string_view path) { return Get(path).Working.Value; }
    std::int32_t Integer(std::string_view path) { return Get(path).Working.IntValue; }
    // Reads the number that belongs to a switch, such as "AnOut1" with its child "AnOut1.value".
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

// Writes the count before looking for the child set, so a list without one still sends its row
// count but no stage entries. Stages are written in ascending order, which matters because each
// one overwrites the shared control mode.
void Tcomarraytranslator::Stages(Tmethodparameter& p) {
    const std::int32_t count = ListRows(p);
    AddEntry(method_array::kRowCount, 0, count);
    if (!p.ChildSet) return;
    for (std::int32_t i = 1; i <= count; ++i) Stage(*p.ChildSet, i);
}

// Writes the entries of one mixed-mode stage: its options, its level, its sweep or hold, and
// its stop conditions with the mode word that carries them.
class Tcomarraytranslator::StageWriter {
public:
    StageWriter(Tcomarraytranslator& t, Tmethodparameters& stages, std::int32_t i)
        : t_(t), stage_(stages, i), i_(i) {
        // The mode is a cell of the stage list itself, while everything else comes from the
        // stage's property set through the reader.
        mode_ = stages.ParamByName(CellName("Mode", i)).Working.Index;
        // The check has to precede the next two lines: once a power stage is folded into current
        // control, mode_ alone no longer tells the two apart, and power_ keeps the difference.
        if (mode_ < kEControl || mode_ > kPControl) throw platform::RangeError();
        power_ = mode_ == kPControl;
        if (power_) mode_ = kIControl;
        // Changes the translator's state, not just this writer's. AcExcitation relies on it for
        // this stage, and the value of the last stage remains after the list. Open cell and
        // resistance control count as current controlled here.
        t_.state_.CurrentControlled =
            mode_ == kIControl || mode_ == kOpenCell || mode_ == kZControl;
    }

    // The mode word goes last because its bits are collected while the stop conditions are
    // written. A stage gets either a sweep or a hold, never both; open cell and power stages
    // always hold.
    void Write() {
        Options();
        Level();
        if (mode_ == kEControl && stage_.On("SweepE"))
            PotentialSweep();
        else if (mode_ == kIControl && !power_ && stage_.On("SweepI"))
            CurrentSweep();
        else if (mode_ == kZControl && stage_.On("SweepZ"))
            ResistanceSweep();
        else
            Hold();
        StopConditions();
    }

private:
    // Every entry of the stage passes through here, which puts the stage number in as the
    // argument.
    void Add(std::int64_t command, std::int64_t value) { t_.AddEntry(command, i_, value); }
    Tdevice_conf& Conf() { return t_.deviceConf_; }
    const TranslationState& St() const { return t_.state_; }

    // Options; a sequence start's repeat count goes out before the options word.
    void Options() {
        std::uint16_t options = 0;
        if (stage_.On("AnOut1")) options |= kOptAnalogOut;
        if (stage_.On("Digouts")) options |= kOptDigitalOut;
        if (stage_.On("Define Eac") || stage_.On("Define Iac")) options |= kOptAc;
        if (power_) options |= kOptPower;
        // The threshold exit counts only inside a sequence end; with "SequenceEnd" off, its child
        // switch is ignored.
        if (stage_.On("SequenceEnd") && stage_.On("SequenceEnd.SeqExitOnThres"))
            options |= kOptExitSequenceOnThreshold;
        if (stage_.On("ExitScanOnThres")) options |= kOptExitScanOnThreshold;
        if (stage_.On("SequenceStart")) {
            options |= kOptSequenceStart;
            Add(kRepeatCountCommand, stage_.Integer("SequenceStart.SeqRepeatCount"));
        }
        if (stage_.On("SequenceEnd")) options |= kOptSequenceEnd;
        // A stage without options sends no options entry at all, rather than a word of 0.
        if (options == 0) return;
        Add(kOptionsCommand, options);
        // Full scale is 4.096 V and the fraction is cut off, not rounded: 1 V gives 15999.76 and
        // is sent as 15999.
        if ((options & kOptAnalogOut) != 0)
            Add(kAnalogOutCommand, platform::Trunc(stage_.Value("AnOut1") * 65535 / 4.096L));
        if ((options & kOptDigitalOut) != 0)
            Add(kDigitalOutCommand, stage_.Integer("Digouts.value"));
        if ((options & kOptAc) != 0) AcExcitation();
    }

    void AcExcitation() {
        long double hz = 0.0L;
        // The control mode of the stage decides which amplitude and frequency are read, not which
        // of the two "Define" switches set the AC bit. A current amplitude also needs the method's
        // current range for its code.
        if (St().CurrentControlled) {
            Add(kAcAmplitudeCommand, Conf().AcCurrentAmplitudeToCode(
                                         St().CurrentRange, stage_.Float("Define Iac.Amplitude")));
            hz = stage_.Float("Define Iac.Frequency");
        } else {
            Add(kAcAmplitudeCommand,
                Conf().AcAmplitudeToCode(stage_.Float("Define Eac.Amplitude")));
            hz = stage_.Float("Define Eac.Frequency");
        }
        std::uint16_t mantissa = 0;
        std::uint16_t exponent = 0;
        I_config::FrequencyToCode(mantissa, exponent, hz);
        // The frequency takes two entries, since one code word cannot hold both parts.
        Add(kAcMantissaCommand, mantissa);
        Add(kAcExponentCommand, exponent);
    }

    // Open cell falls through every branch and sends no level, as there is nothing to apply.
    void Level() {
        if (mode_ == kEControl) {
            Add(method_array::kRowLevel, Conf().PotentialToDac(stage_.Float("E applied")));
        } else if (power_) {
            // The power code is wider than one entry and depends on both the potential and the
            // current range. It is split into words, so 0x00012345 goes out as 1 and then 0x2345.
            const std::uint32_t code = Conf().PowerToCode(St().PotentialRange, St().CurrentRange,
                                                          stage_.Float("P applied"));
            Add(kPowerHighCommand, code >> 16);
            Add(kPowerLowCommand, code & 0xFFFF);
        } else if (mode_ == kIControl) {
            Add(method_array::kRowLevel,
                Conf().CurrentToDac(St().CurrentRange, stage_.Float("I applied")));
        } else if (mode_ == kZControl) {
            Add(method_array::kRowLevel,
                Conf().ResistanceToDac(St().CurrentRange, stage_.Float("Z applied")));
        }
    }

    // Sweeps to an end level. Command 47 carries the end level of a sweep and the point count
    // of a hold.
    void PotentialSweep() {
        // Start and end are compared as converter codes further down, so the direction of the
        // sweep is right for the code whichever way codes run against volts.
        const std::int64_t a = Conf().PotentialToDac(stage_.Float("E applied"));
        const std::int64_t b = Conf().PotentialToDac(stage_.Float("SweepE.E end"));
        // Volts per point: a scan rate of 0.05 V/s at an interval of 0.1 s moves 0.005 V from one
        // point to the next.
        const long double volts = stage_.Float("SweepE.scanrate") * St().PointInterval;
        // Must come before the step is coded, because the coded step no longer shows that the
        // sweep was too slow.
        RequireMoving(Conf().PotentialStepCounts(volts), "SweepE.scanrate", "potential",
                      Conf().PotentialStepPerCount());
        const std::int64_t s = SweepStep(Conf().PotentialStepToDac(volts));
        // From the third stage on, the level already written by Level() is followed by a second
        // one, a step nearer the end. With a = 30000, b = 20000 and s = 50 it is 29950; with equal
        // codes the step is added.
        if (i_ > 2) Add(method_array::kRowLevel, b < a ? a - s : a + s);
        Add(kSweepStepCommand, s);
        Add(method_array::kRowPoints, b);
    }

    // Works like PotentialSweep, except that the start level stays as Level() wrote it. End, step
    // and minimum rate all depend on the current range, so the same range must be used for each.
    void CurrentSweep() {
        const std::int64_t b = Conf().CurrentToDac(St().CurrentRange, stage_.Float("SweepI.I end"));
        const long double amperes = stage_.Float("SweepI.scanrate") * St().PointInterval;
        RequireMoving(Conf().CurrentStepCounts(St().CurrentRange, amperes), "SweepI.scanrate",
                      "current", Conf().CurrentStepPerCount(St().CurrentRange));
        const std::int64_t s = SweepStep(Conf().CurrentStepToDac(St().CurrentRange, amperes));
        Add(kSweepStepCommand, s);
        Add(method_array::kRowPoints, b);
    }

    void ResistanceSweep() {
        const std::int64_t b =
            Conf().ResistanceToDac(St().CurrentRange, stage_.Float("SweepZ.Z end"));
        // The change per point is coded by the same conversion as a resistance level, on the same
        // current range.
        const std::int64_t s = SweepStep(Conf().ResistanceToDac(
            St().CurrentRange, stage_.Float("SweepZ.scanrate") * St().PointInterval));
        Add(kSweepStepCommand, s);
        Add(method_array::kRowPoints, b);
    }

    // Holds the level for the stage's duration.
    void Hold() {
        // 120 s at an interval of 0.001 s is 120000 points, sent as 54464 and a high word of 1.
        // The fast scan factor of the level lists plays no part here.
        std::int64_t n =
            platform::Round(CheckedDivide(stage_.Float("Duration"), St().PointInterval));
        if (n > Tcomarraytranslator::kMaxPointCount) throw platform::RangeError();
        // A stage shorter than the interval still lasts one point.
        if (n < 1) n = 1;
        Add(method_array::kRowPoints, n % 65536);
        if (n >= 65536) Add(method_array::kRowPointsHigh, n / 65536);
    }

    // Tests only the upper limit and passes the step through unchanged; too small a step is
    // RequireMoving's concern.
    static std::int64_t SweepStep(std::int64_t step) {
        if (step > kMaxSweepStep) throw platform::RangeError();
        return step;
    }

    // A sweep too slow to move one count per point would still move one count per point.
    void RequireMoving(std::int64_t counts, std::string_view path, std::string_view what,
                       long double perCount) {
        // Called with the step in counts before coding; a full count or more passes, and the
        // message below is built only on failure.
        if (counts >= 1) return;
        // Fetched so that both the refused rate and the least rate appear as this parameter is
        // displayed. The least rate is one count per interval: 0.0001 V per count at 0.1 s needs
        // 0.001 V/s.
        const Tmethodparameter& rate = stage_.Get(path);
        throw platform::RangeError(
            "the sweep of stage " + std::to_string(i_) + " at " +
            method_set_values::DisplayValueText(rate, rate.Working.Value) +
            " moves less than the least step of this instrument's " + std::string(what) +
            " converter from one point to the next; at a point interval of " +
            platform::FormatFloat("0.#########", St().PointInterval) +
            " s it must sweep at least " +
            method_set_values::DisplayValueText(rate, perCount / St().PointInterval));
    }

    // The stop conditions and the mode word whose bits switch them on.
    void StopConditions() {
        // Starts from the mode number, so the flags that follow must only add bits above it.
        word_ = static_cast<std::uint16_t>(mode_);
        if ((mode_ == kEControl || mode_ == kIControl) && stage_.On("Record ac"))
            I_config::SetWordBit(word_, kRecordAcBit, true);
        if ((mode_ == kEControl && stage_.On("E vs Eprev")) ||
            (mode_ == kIControl && stage_.On("I vs Iprev")))
            I_config::SetWordBit(word_, kRelativeLevelBit, true);
        // The last branch takes in current control, power and open cell, all of which watch the
        // potential.
        if (mode_ == kEControl)
            Apply(kPotentialControlConditions);
        else if (mode_ == kZControl)
            Apply(kResistanceControlConditions);
        else
            Apply(kCurrentControlConditions);
        Apply(kAnalogConditions);
        // Called after the tables but before the mode word is added, since it still sets bits 13
        // and 14.
        if (mode_ == kEControl) CurrentFractionAndCharge();
        Add(kModeWordCommand, word_);
    }

    // Sets the bit and sends the threshold together, so no condition is switched on without its
    // value. Conditions that are off leave neither a bit nor an entry.
    void Apply(std::span<const StopCondition> conditions) {
        for (const StopCondition& condition : conditions) {
            if (!stage_.On(condition.name)) continue;
            I_config::SetWordBit(word_, condition.bit, true);
            Add(condition.command, ThresholdCode(condition));
        }
    }

    // The codes are those of the measuring side, not of the output converter, because a threshold
    // is compared with readings. Potential and current codes hold only for the method's present
    // ranges.
    std::int64_t ThresholdCode(const StopCondition& condition) {
        const long double v = stage_.Value(condition.name);
        switch (condition.kind) {
            case Threshold::Potential:
                return Conf().PotentialToAdcCode(St().PotentialRange, v);
            case Threshold::Current:
                return Conf().CurrentToAdcCode(St().CurrentRange, v);
            case Threshold::PotentialRate:
                // Rates are first coded as a change per second, then scaled by RateCode to the
                // change over one point.
                return t_.RateCode(Conf().PotentialRateToAdcCode(St().PotentialRange, v));
            case Threshold::CurrentRate:
                return t_.RateCode(Conf().CurrentRateToAdcCode(St().CurrentRange, v));
            case Threshold::Analog:
                return Conf().AnalogInputToCode(v);
            case Threshold::AnalogRate:
                // Uses the same conversion as a plain analog threshold; only the scaling by the
                // interval makes it a rate.
                return t_.RateCode(Conf().AnalogInputToCode(v));
        }
        // Reached only if the kind is none of the enumerators; each case above returns.
        return 0;
    }

    // Under potential control: until the current falls to a fraction of its start, or until a
    // charge has passed.
    void CurrentFractionAndCharge() {
        // The value is a percentage: 100 corresponds to 65535, and 10 gives 6553.5, cut to 6553. A
        // tiny value such as 0.001 would become 0 and is raised to 1.
        if (stage_.On("Until Ifraction<")) {
            I_config::SetWordBit(word_, kFractionBit, true);
            const std::int64_t fraction =
                platform::Trunc(stage_.Value("Until Ifraction<") * 655.35L);
            Add(kFractionOrChargeCommand, fraction < 1 ? 1 : fraction);
        }
        if (stage_.On("Until |Q|>")) {
            I_config::SetWordBit(word_, kChargeBit, true);
            std::uint16_t low = 0;
            std::uint16_t high = 0;
            // The count depends on the current range and the point interval as well as on the
            // charge, so a change to either needs a new translation. It comes back as two words.
            Conf().ChargeToAdcCount(St().CurrentRange, stage_.Value("Until |Q|>"),
                                    St().PointInterval, low, high);
            Add(kFractionOrChargeCommand, low);
            Add(kChargeHighCommand, high);
        }
    }

    // References the translator whose array and state the writer changes; a writer lives only for
    // the one call in Stage.
    Tcomarraytranslator& t_;
    StageReader stage_;
    std::int32_t i_;
    // After construction this is 0 to 3, with power already folded into current control, so tests
    // for a true current stage must also look at power_.
    std::int32_t mode_ = 0;
    bool power_ = false;
    std::uint16_t word_ = 0;
};

// A fresh writer per stage keeps the mode word and power flag from carrying over; only the
// translator's state does.
void Tcomarraytranslator::Stage(Tmethodparameters& stages, std::int32_t i) {
    StageWriter(*this, stages, i).Write();
}

// Turns a code per second into a code per point: 1000 at 0.5 s gives 500.
std::uint16_t Tcomarraytranslator::RateCode(std::uint16_t code) const {
    // A rate threshold is compared with the change over one point interval.
    const long double x = code * state_.PointInterval;
    // Capping comes before rounding so that the result fits 16 bits: 400 at 200 s is 80000 and
    // becomes 65535.
    if (x >= 65535) return 65535;
    const auto rounded = platform::RoundToU16(x);
    // A threshold is never sent as 0: 1000 at 0.0001 s is 0.1, rounds to 0 and is raised to 1.
    return rounded == 0 ? 1 : rounded;
}
