/*
 * Turns a method's parameter set into an array of instrument commands, each a command byte, an
 * argument byte and a little-endian 16-bit value. Translate first fills the shared state_ (modes,
 * ranges, point interval), then writes the head entries, then sends each parameter in use through
 * the kDispatch table to the handler for its id, and ends with a terminator. Changed compares the
 * result with the copy MarkUploaded keeps, so an unchanged method need not be sent again.
 * Arithmetic failures in the steps run through Named come out as range errors that name the
 * parameter.
 */
#include "instrument/comarraytranslator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "instrument/envoptionfile.h"
#include "instrument/fastscan_device.h"
#include "instrument/i_config.h"
#include "instrument/i_config_bits.h"
#include "instrument/method_array_codes.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "parameters/pbuilder.h"
#include "platform/byte_order.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

using method_set_values::ChildByName;
using method_set_values::ChoiceValue;
using method_set_values::DisplayValueText;
using method_set_values::FloatValue;
using method_set_values::IntegerValue;
using method_set_values::kDconfigPosition;
using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;
using method_set_values::SwitchValue;
using method_set_values::ValueAt;

namespace {

// Technique numbers have a meaning only together with the method: 3 is tested for cyclic
// voltammetry alone, 2 for the methods up to and including it.
constexpr std::int32_t kGalvanostaticCyclic = 3;
constexpr std::int32_t kTrueLinear = 2;

// "Dconfig" bits read by the translation, and the bits it replaces in the configuration word.
constexpr unsigned kCurrentControlledBit = 0;
constexpr unsigned kHiSpeedBit = 1;
constexpr unsigned kFastScanBit = 2;
constexpr unsigned kBiStatOnBit = 5;
constexpr unsigned kBiStatModeBit = 6;
constexpr unsigned kPdaBit = 7;
constexpr unsigned kTessel32Bit = 8;
constexpr unsigned kIrFeedbackBit = 12;
// "Mconfig" bit that thins the impedance frequency list.
constexpr unsigned kFrequencyFilterBit = 1;

// A vertex this many steps or more from the start keeps its own command code.
constexpr long double kVertexSwapSteps = 3.0L;
// In FastScan mode the instrument takes a point every 2 ms; the board samples faster.
constexpr long double kFastScanPeriod = 0.002L;
// 200 ticks of 10 us make the 2 ms of kFastScanPeriod, so the two constants and the unit used with
// them must change together.
constexpr std::uint16_t kFastScanIntervalCount = 200;
// These codes go out as the unit of an interval. UnitSeconds treats every code other than the
// first two as 1 ms, so a new unit needs its own case there.
constexpr std::uint8_t kUnit125ns = 0;
constexpr std::uint8_t kUnit10us = 1;
constexpr std::uint8_t kUnit1ms = 3;

// The uploaded copy's sentinel: no real array starts with command 33, whose entry 0 carries a
// "Method" index 0..5.
constexpr std::uint8_t kSentinelCommand = '!';
constexpr std::uint8_t kSentinelArgument = 'c';
constexpr std::uint16_t kSentinelValue = 0xF0F0;

// Steps of the instrument's logarithmic point spacing, in 10 us.
constexpr std::int64_t kLogStepLimit = 50000;
// Steps per second: kLogStepLimit of 50000 steps is therefore 0.5 s.
constexpr long double kLogStepUnit = 100000.0L;
// Shifting a 64-bit number by 64 or more is undefined in C++; this bound stays below that.
constexpr std::int32_t kMaxLogShift = 62;
constexpr std::int32_t kMaxListRows = 255;

long double UnitSeconds(std::uint8_t unitCode) {
    return unitCode == kUnit125ns ? 0.000000125L : unitCode == kUnit10us ? 0.00001L : 0.001L;
}

// seconds as a whole number of the unit's steps.
void CountIn(long double seconds, std::uint8_t unitCode, std::uint16_t& count, std::uint8_t& unit) {
    // 0.0025 s in 10 us ticks gives a count of 250. A time under half a tick gives 0, which
    // RequireTicks turns into an error.
    count = platform::RoundToU16(seconds / UnitSeconds(unitCode));
    unit = unitCode;
}

std::string MicroText(long double seconds) {
    return platform::FormatFloat("0.###", seconds * 1e6L) + " us";
}

std::string MilliText(long double seconds) {
    return platform::FormatFloat("0.###", seconds * 1000) + " ms";
}

// The instrument refuses an interval of no ticks; shortestUnit is the mode's finest tick.
void RequireTicks(std::uint16_t count, long double seconds, std::uint8_t shortestUnit,
                  std::string_view mode) {
    // Zero is the only count refused here. The message quotes the mode's finest tick, because that
    // is the limit the user has to stay above.
    if (count != 0) return;
    throw platform::RangeError("its point interval, " + MicroText(seconds) +
                               ", is shorter than the shortest this instrument times in " +
                               std::string(mode) + " mode, " +
                               MicroText(UnitSeconds(shortestUnit)));
}

// Runs step; a value that does not fit stops the translation with an error naming the
// parameter, whatever the arithmetic error was.
template <class Step>
void Named(std::string_view name, Step step) {
    // Both error types leave as RangeError, so callers meet a single type for a value that does
    // not fit. Exceptions of other types pass through unchanged.
    try {
        step();
    } catch (const platform::RangeError& error) {
        throw platform::RangeError("cannot translate \"" + std::string(name) +
                                   "\" into instrument commands: " + error.what() +
                                   "; change the value and start again");
    } catch (const EMathError& error) {
        throw platform::RangeError("cannot translate \"" + std::string(name) +
                                   "\" into instrument commands: " + error.what() +
                                   "; change the value and start again");
    }
}

std::uint8_t RangeIndex(std::int32_t index) { return method_set_values::CheckedByte(index); }

// A point interval that is not a finite positive time cannot be coded.
long double FiniteInterval(long double seconds) {
    // Catches infinity and NaN. The error carries no text of its own, since the callers run inside
    // Named, which adds the parameter's name.
    if (!std::isfinite(seconds)) throw platform::RangeError();
    return seconds;
}

}  // namespace

// Maps a parameter id to the handler that writes its commands. The order of the rows does not set
// the order of the commands, which follows the parameter set; it matters only if an id appears
// twice, when the first row wins. Several ids share a handler, which receives the whole parameter.
const Tcomarraytranslator::Dispatch Tcomarraytranslator::kDispatch[] = {
    {9, &Tcomarraytranslator::Title},
    {230, &Tcomarraytranslator::OpenCircuitMonitor},
    {236, &Tcomarraytranslator::SwitchOnOnly},
    {233, &Tcomarraytranslator::RepeatInterval},
    {134, &Tcomarraytranslator::PulseDefinition},
    {32, &Tcomarraytranslator::ScanLevel},
    {33, &Tcomarraytranslator::ScanLevel},
    {90, &Tcomarraytranslator::ScanLevel},
    {92, &Tcomarraytranslator::ScanLevel},
    {45, &Tcomarraytranslator::Levels},
    {46, &Tcomarraytranslator::Levels},
    {47, &Tcomarraytranslator::Stages},
    {50, &Tcomarraytranslator::PlainValue},
    {51, &Tcomarraytranslator::PotentialThresholds},
    {251, &Tcomarraytranslator::CurrentThresholds},
    {80, &Tcomarraytranslator::PulseTime},
    {81, &Tcomarraytranslator::PulseAmplitude},
    {82, &Tcomarraytranslator::IntervalBlock},
    {94, &Tcomarraytranslator::ScanLevel},
    {95, &Tcomarraytranslator::ScanLevel},
    {91, &Tcomarraytranslator::CurrentStep},
    {34, &Tcomarraytranslator::ScanLevel},
    {231, &Tcomarraytranslator::CurrentVertex},
    {35, &Tcomarraytranslator::ScanLevel},
    {36, &Tcomarraytranslator::PotentialStep},
    {37, &Tcomarraytranslator::ScanCount},
    {30, &Tcomarraytranslator::IntervalBlock},
    {93, &Tcomarraytranslator::IntervalBlock},
    {218, &Tcomarraytranslator::Alpha},
    {31, &Tcomarraytranslator::IntervalTime},
    {87, &Tcomarraytranslator::LogarithmicTiming},
    {227, &Tcomarraytranslator::IntervalBlock},
    {38, &Tcomarraytranslator::PlainValue},
    {39, &Tcomarraytranslator::RunTime},
    {226, &Tcomarraytranslator::StopWhenStable},
    {24, &Tcomarraytranslator::PlainValue},
    {84, &Tcomarraytranslator::PlainValue},
    {83, &Tcomarraytranslator::CurrentStripping},
    {64, &Tcomarraytranslator::AcAmplitude},
    {65, &Tcomarraytranslator::FrequencyList},
    {66, &Tcomarraytranslator::FrequencyList},
    {71, &Tcomarraytranslator::SingleFrequency},
    {77, &Tcomarraytranslator::SwitchOnOff},
    {85, &Tcomarraytranslator::SwitchOnOff},
    {89, &Tcomarraytranslator::ThresholdHoldoff},
    {4, &Tcomarraytranslator::CurrentRangeValue},
    {75, &Tcomarraytranslator::NoiseReduction},
    {72, &Tcomarraytranslator::FixedGains},
    {201, &Tcomarraytranslator::PlainValue},
    {202, &Tcomarraytranslator::PlainValue},
    {217, &Tcomarraytranslator::SwitchOnOff},
    {7, &Tcomarraytranslator::PlainValue},
    {212, &Tcomarraytranslator::PlainValue},
    {73, &Tcomarraytranslator::PlainValue},
    {11, &Tcomarraytranslator::PlainValue},
    {203, &Tcomarraytranslator::PlainValue},
    {219, &Tcomarraytranslator::NonZeroValue},
    {22, &Tcomarraytranslator::PlainValue},
    {205, &Tcomarraytranslator::PlainValue},
    {206, &Tcomarraytranslator::AutoCurrentRange},
    {74, &Tcomarraytranslator::DualCurrentRange},
    {235, &Tcomarraytranslator::Mux},
    {208, &Tcomarraytranslator::OpenCircuitMonitor},
    {209, &Tcomarraytranslator::IrFeedback},
    {207, &Tcomarraytranslator::BiStat},
    {210, &Tcomarraytranslator::SwitchOnOnly},
    {76, &Tcomarraytranslator::SwitchOnOff},
    {204, &Tcomarraytranslator::Safety},
    {211, &Tcomarraytranslator::CellAfterMeasurement},
    {229, &Tcomarraytranslator::CellAfterMeasurement},
    {220, &Tcomarraytranslator::Pretreatment},
    {221, &Tcomarraytranslator::Pretreatment},
    {237, &Tcomarraytranslator::SwitchOnOnly},
    {99, &Tcomarraytranslator::DataReduction},
    {28, &Tcomarraytranslator::Aux},
    {216, &Tcomarraytranslator::Anout2},
    {25, &Tcomarraytranslator::Itest},
    {214, &Tcomarraytranslator::PlainValue},
    {224, &Tcomarraytranslator::PlainValue},
    {40, &Tcomarraytranslator::Tessel32Offsets},
    {225, &Tcomarraytranslator::Tessel32Channels},
    {78, &Tcomarraytranslator::SwitchOnOff},
    {133, &Tcomarraytranslator::PlainValue},
};

Tcomarraytranslator::Tcomarraytranslator(Tdevice_conf& deviceConf, const TEnvoptionfile& record)
    : deviceConf_(deviceConf), record_(record) {
    // Marks the uploaded copy as different from any real array, so the first translation counts as
    // changed.
    ForceUpload();
}

// Builds the array from the start on each call. The order is fixed: RequireSteps needs the current
// range from ComputeState, and ComputePointInterval needs that range and the FastScan flag. An
// exception leaves a partly written array behind, so the result counts only after a normal return.
void Tcomarraytranslator::Translate(Tmethodparameters& set) {
    lastIndex_ = -1;
    notices_.clear();
    ComputeState(set);
    RequireSteps(set);
    const std::int32_t method = ValueAt(set, kMethodPosition);
    const std::int32_t technique = ValueAt(set, kTechniquePosition);
    Named("Method", [&] {
        // Entry 0 carries the method in its command byte; its value stays 0 until the length is
        // known at the end. Entry 1 is all zero.
        AddEntry(method, 0, 0);
        AddEntry(0, 0, 0);
        AddEntry(method_array::kMethod, 0, method);
    });
    Named("Technique", [&] { AddEntry(method_array::kTechnique, 0, technique); });
    Named("Dconfig", [&] { AddEntry(method_array::kConfiguration, 0, ConfigurationWord(set)); });
    state_.PotentialRange =
        set.Exists("Potential range") ? RangeIndex(ChoiceValue(set, "Potential range")) : 0;
    ComputePointInterval(set);

    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        Tmethodparameter& parameter = set.Param(i);
        // A parameter that is not in use adds no command. Positions in the set count from 1.
        if (!parameter.Working.InUse) continue;
        Named(parameter.Working.Name, [&] {
            if (parameter.ChildSet) parameter.ChildSet->RebuildIndex();
            TranslateParameter(parameter);
        });
    }
    // Keeps one slot for the terminator: with 2048 entries allowed, a last index of 2046 still
    // passes and 2047 does not. AddEntry would refuse too, but without advice for the user.
    if (lastIndex_ + 1 >= kMaxEntries)
        throw platform::RangeError(
            "the method needs more than 2048 instrument commands; use fewer levels, stages or "
            "frequencies");
    AddEntry(method_array::kTerminator, 0, 0);
    // Fills in the value left open in entry 0, keeping its method byte. The value is the
    // terminator's index, so an array of 20 entries carries 19.
    Write(0, current_[0], 0, static_cast<std::uint16_t>(lastIndex_));
}

// Fills the part of state_ that the later steps read. LogShift and the two automatic range limits
// are written only when their switch is on and otherwise keep older values, so read them only
// behind LogTiming and AutoRange.
void Tcomarraytranslator::ComputeState(Tmethodparameters& set) {
    Named("Dconfig", [&] {
        const auto dconfig = static_cast<std::uint32_t>(ValueAt(set, kDconfigPosition));
        state_.CurrentControlled = I_config::DWordBitIsSet(dconfig, kCurrentControlledBit);
        state_.HiSpeed = I_config::DWordBitIsSet(dconfig, kHiSpeedBit);
        state_.FastScan = I_config::DWordBitIsSet(dconfig, kFastScanBit);
    });
    deviceConf_.SetHiSpeed(state_.HiSpeed);
    state_.AutoRange = false;
    Named("Current Range",
          [&] { state_.CurrentRange = RangeIndex(ChoiceValue(set, "Current Range")); });

    state_.LogTiming = set.Exists("Logarithmic timing") && SwitchValue(set, "Logarithmic timing");
    // Choice 0 gives a shift of 2. Used as the shift in LogPointCount, that lengthens each step by
    // about a quarter; choice 1 gives 3 and about an eighth.
    if (state_.LogTiming) state_.LogShift = ChoiceValue(set, "Logarithmic timing.Dataspacing") + 2;

    Named("AutoCR", [&] {
        if (set.Exists("AutoCR") && SwitchValue(set, "AutoCR")) {
            state_.AutoRangeHighest = RangeIndex(ChoiceValue(set, "AutoCR.Max range"));
            state_.AutoRangeLowest = RangeIndex(ChoiceValue(set, "AutoCR.Min range"));
            // HighestRange holds the upper limit with automatic ranging and the fixed range
            // without it, so its readers need not ask which applies.
            state_.HighestRange = state_.AutoRangeHighest;
            // Set after both limits have been read, so a limit that fails leaves automatic ranging
            // off.
            state_.AutoRange = true;
        } else {
            state_.HighestRange = state_.CurrentRange;
        }
    });

    const std::int32_t method = ValueAt(set, kMethodPosition);
    const std::int32_t technique = ValueAt(set, kTechniquePosition);
    // "Mconfig" is read only for the impedance method, because the && stops at the first false
    // part.
    state_.FrequencyFilter =
        method == technique_catalogue::kImpedance &&
        I_config::DWordBitIsSet(static_cast<std::uint32_t>(IntegerValue(set, "Mconfig")),
                                kFrequencyFilterBit);

    state_.VerticesSwapped = false;
    if (method == technique_catalogue::kCyclicVoltammetry) {
        if (technique == kGalvanostaticCyclic) {
            Named("I step", [&] {
                const long double step =
                    deviceConf_.QuantizeCurrent(state_.CurrentRange, FloatValue(set, "I step"));
                // The distance is counted in quantized steps. With a start of 0 A, a second vertex
                // of 2 mA and a step of 1 mA it is 2, below 3, so the flag is set; a vertex at 5
                // mA leaves it clear.
                state_.VerticesSwapped =
                    std::fabs(FloatValue(set, "Ivertex 2") - FloatValue(set, "I start")) / step <
                    kVertexSwapSteps;
            });
        } else {
            Named("E step", [&] {
                const long double step = deviceConf_.QuantizePotential(FloatValue(set, "E step"));
                // The same rule in volts: a vertex 0.01 V from the start with 0.005 V steps is 2
                // steps away and sets the flag, while one 0.05 V away is 10 steps off and does
                // not.
                state_.VerticesSwapped =
                    std::fabs(FloatValue(set, "Vertex 2") - FloatValue(set, "E start")) / step <
                    kVertexSwapSteps;
            });
        }
    }
    // Set on every translation, to true or false, so a linear scan does not carry over into the
    // next method. It needs the right method, the right technique and an instrument record with
    // the linear scan flag.
    deviceConf_.SetLinearScan(method <= technique_catalogue::kCyclicVoltammetry &&
                              technique == kTrueLinear && record_.Flags().HasLinScan);
}

void Tcomarraytranslator::RequireSteps(Tmethodparameters& set) {
    // A smaller step would still go out as the least step, while the point interval is worked
    // out from the quantized step: the scan would run at another rate than the method asks.
    if (set.Exists("E step")) {
        const Tmethodparameter& step = set.ParamByName("E step");
        Named("E step", [&] {
            // The check works on whole converter counts, not on volts, since a count below 1 is
            // exactly a step the converter cannot make.
            const std::int64_t counts = deviceConf_.PotentialStepCounts(step.Working.Value);
            const long double perCount = deviceConf_.PotentialStepPerCount();
            if (counts < 1)
                throw platform::RangeError(
                    DisplayValueText(step, step.Working.Value) +
                    " is less than the least step this instrument's potential converter makes, " +
                    DisplayValueText(step, perCount));
            NoteRoundedStep(step, static_cast<long double>(counts) * perCount, "potential",
                            perCount);
        });
    }
    if (set.Exists("I step")) {
        const Tmethodparameter& step = set.ParamByName("I step");
        Named("I step", [&] {
            const std::uint8_t r = state_.CurrentRange;
            // The least current step may be more than one count, so the message multiplies it by
            // the size of a count to name the true limit.
            const std::int64_t least = deviceConf_.SmallestQuantizedCurrentCounts();
            const std::int64_t counts = deviceConf_.CurrentStepCounts(r, step.Working.Value);
            const long double perCount = deviceConf_.CurrentStepPerCount(r);
            if (counts < least)
                throw platform::RangeError(
                    DisplayValueText(step, step.Working.Value) +
                    " is less than the least step this instrument's current converter makes in "
                    "the " +
                    I_config::CurrentRangeName(r) + " range, " +
                    DisplayValueText(step, least * perCount));
            // Counts times the size of one count gives the step that will really run, which can
            // differ from the value typed in.
            NoteRoundedStep(step, static_cast<long double>(counts) * perCount,
                            "current (" + I_config::CurrentRangeName(r) + " range)", perCount);
        });
    }
}

void Tcomarraytranslator::NoteRoundedStep(const Tmethodparameter& parameter, long double taken,
                                          std::string_view converter, long double perCount) {
    // The points lie taken apart and the scan ends where whole steps reach; said in the
    // grid's own text, so a value the grid cannot tell from the one run is not noted.
    const std::string set = DisplayValueText(parameter, parameter.Working.Value);
    const std::string run = DisplayValueText(parameter, taken);
    if (set == run) return;
    notices_.push_back(parameter.Working.Name + " " + set + " runs as " + run +
                       ", a whole number of this instrument's " + std::string(converter) +
                       " converter steps of " + DisplayValueText(parameter, perCount));
}

// Starts from the stored "Dconfig" value and replaces single bits by what the parameters now say.
// A bit whose parameter is absent keeps its stored value. A stored 0x0001 with "BiStat" on and a
// mode other than 0 becomes 0x0061.
std::uint16_t Tcomarraytranslator::ConfigurationWord(Tmethodparameters& set) {
    std::uint16_t word = platform::CheckedNarrow<std::uint16_t>(ValueAt(set, kDconfigPosition));
    if (set.Exists("BiStat")) {
        I_config::SetWordBit(word, kBiStatOnBit, SwitchValue(set, "BiStat"));
        // The choice is reduced to one bit: 0 clears it, every other choice sets it. It is written
        // whether or not "BiStat" is switched on.
        I_config::SetWordBit(word, kBiStatModeBit, ChoiceValue(set, "BiStat.Mode") != 0);
    }
    if (set.Exists("Modules") && SwitchValue(set, "Modules"))
        I_config::SetWordBit(word, kPdaBit, SwitchValue(set, "Modules.PDA"));
    if (set.Exists("Tessel32_allchannels"))
        I_config::SetWordBit(word, kTessel32Bit, SwitchValue(set, "Tessel32_allchannels"));
    if (set.Exists("IR feedback"))
        I_config::SetWordBit(word, kIrFeedbackBit, SwitchValue(set, "IR feedback"));
    return word;
}

// Works out the time between two points, in seconds, and from it the FastScan factor. The order of
// the rules is their priority, so moving one changes the result for methods that have several of
// these parameters.
void Tcomarraytranslator::ComputePointInterval(Tmethodparameters& set) {
    // Each rule whose parameter is in use replaces the one before.
    if (set.Exists("PulseDefinition")) {
        Named("PulseDefinition", [&] {
            Tmethodparameter& pulse = set.ParamByName("PulseDefinition");
            // The pulse timing is brought up to date first, because the "interval" child is read
            // right after it.
            Pbuilder::UpdatePulseTiming(pulse);
            state_.PointInterval = ChildByName(pulse, "interval").Working.Value;
        });
    }
    if (set.Exists("Eoc interval")) state_.PointInterval = FloatValue(set, "Eoc interval");
    if (set.Exists("Duration")) {
        Named("Duration", [&] {
            state_.DurationMinutes =
                platform::CheckedNarrow<std::uint16_t>(IntegerValue(set, "Duration"));
            // The absolute value makes downward sweeps count as well: from 0.5 V to -0.5 V at 0.1
            // V/s takes 10 s.
            state_.SweepTime = std::fabs(FloatValue(set, "E end") - FloatValue(set, "E start")) /
                               FloatValue(set, "Scanrate");
        });
    }
    if (set.Exists("Interval time")) state_.PointInterval = FloatValue(set, "Interval time");
    if (set.Exists("Scanrate")) {
        Named("Scanrate", [&] {
            // Uses the quantized step, not the typed one, so that the rate stays as asked. A step
            // that quantizes to 5.1 mV at 0.1 V/s gives 0.051 s.
            state_.PointInterval = FiniteInterval(
                CheckedDivide(deviceConf_.QuantizePotential(FloatValue(set, "E step")),
                              FloatValue(set, "Scanrate")));
        });
    }
    if (set.Exists("Iscanrate")) {
        Named("Iscanrate", [&] {
            // A current step is quantized for the selected range, so this relies on CurrentRange
            // being set already.
            state_.PointInterval = FiniteInterval(CheckedDivide(
                deviceConf_.QuantizeCurrent(state_.CurrentRange, FloatValue(set, "I step")),
                FloatValue(set, "Iscanrate")));
        });
    }
    if (set.Exists("SQRWV frequency")) {
        Named("SQRWV frequency", [&] {
            // One point per period: 25 Hz gives 0.04 s.
            state_.PointInterval =
                FiniteInterval(CheckedDivide(1.0L, FloatValue(set, "SQRWV frequency")));
        });
    }
    // Comes last because it divides by the final point interval. An interval of 0.5 ms gives a
    // factor of 4; one of 5 ms gives 0.4, which rounds to 0 and is refused. Outside FastScan the
    // factor is 1.
    Named("Mode", [&] {
        state_.FastScanFactor =
            state_.FastScan
                ? platform::RoundToU16(CheckedDivide(kFastScanPeriod, state_.PointInterval))
                : 1;
        // No board point per instrument point would make every step and level time zero.
        if (state_.FastScanFactor == 0)
            throw platform::RangeError("FastScan mode takes a point interval shorter than " +
                                       MilliText(2 * kFastScanPeriod) + ", and the method's is " +
                                       MilliText(state_.PointInterval) +
                                       "; shorten it or choose another mode");
    });
}

// Comparing only the used bytes is enough, because entry 0 holds the last index and so arrays of
// different length already differ there. In FastScan mode the answer is true even when the bytes
// are equal.
bool Tcomarraytranslator::Changed() const {
    const std::size_t bytes = static_cast<std::size_t>(lastIndex_ + 1) * kEntryBytes;
    if (std::memcmp(current_.data(), uploaded_.data(), bytes) != 0) return true;
    return state_.FastScan;
}

// The span points into current_, so the next Translate overwrites what it shows.
std::span<const std::uint8_t> Tcomarraytranslator::Data() const {
    return std::span<const std::uint8_t>(current_).first(ByteLength());
}

std::uint16_t Tcomarraytranslator::ByteLength() const {
    return static_cast<std::uint16_t>((lastIndex_ + 1) * static_cast<std::int32_t>(kEntryBytes));
}

// Belongs after the transfer has succeeded: called earlier, it would make Changed report no
// difference for data the instrument never got. It also overwrites the sentinel.
void Tcomarraytranslator::MarkUploaded() {
    std::copy_n(current_.begin(), ByteLength(), uploaded_.begin());
}

// Spoils the first two entries of the uploaded copy. Translate writes a method index into the
// first command byte and zeros into entry 1, so either mark is enough to make Changed return true.
void Tcomarraytranslator::ForceUpload() {
    uploaded_[0] = kSentinelCommand;
    uploaded_[kEntryBytes + 1] = kSentinelArgument;
    platform::WriteU16Le(&uploaded_[kEntryBytes + 2], kSentinelValue);
}

std::uint16_t Tcomarraytranslator::GetEntryField(std::int32_t index, std::int32_t field) const {
    // The bound is the capacity, not the used length, so an index past the terminator reads
    // whatever bytes the array holds there.
    if (index < 0 || index >= kMaxEntries) throw platform::RangeError();
    const std::uint8_t* entry = &current_[static_cast<std::size_t>(index) * kEntryBytes];
    switch (field) {
        case 0:
            // Field 0 is the entry's own number and is not stored in the array; fields 1 to 3 are
            // command, argument and value.
            return static_cast<std::uint16_t>(index);
        case 1:
            return entry[0];
        case 2:
            return entry[1];
        case 3:
            return platform::ReadU16Le(entry + 2);
        default:
            return 0;
    }
}

// Takes wide integers so that the range check happens here and not in a silent conversion at the
// call. An argument of 256 or a value of 65536 does not fit.
void Tcomarraytranslator::AddEntry(std::int64_t command, std::int64_t argument,
                                   std::int64_t value) {
    if (lastIndex_ + 1 >= kMaxEntries) throw platform::RangeError();
    const auto c = platform::CheckedNarrow<std::uint8_t>(command);
    const auto a = platform::CheckedNarrow<std::uint8_t>(argument);
    const auto v = platform::CheckedNarrow<std::uint16_t>(value);
    // Moves on only after all three checks, so a refused entry leaves the array and its length as
    // they were.
    ++lastIndex_;
    Write(lastIndex_, c, a, v);
}

// Checks no bounds and leaves lastIndex_ alone; the index must already be valid, as it is from
// AddEntry or for entry 0. A value of 0x1234 is stored as 34 12.
void Tcomarraytranslator::Write(std::int32_t index, std::uint8_t command, std::uint8_t argument,
                                std::uint16_t value) {
    std::uint8_t* entry = &current_[static_cast<std::size_t>(index) * kEntryBytes];
    entry[0] = command;
    entry[1] = argument;
    platform::WriteU16Le(entry + 2, value);
}

// Calls the first handler listed for the id. An id without a row adds no command and raises no
// error.
void Tcomarraytranslator::TranslateParameter(Tmethodparameter& parameter) {
    const std::int32_t id = parameter.Working.Id;
    for (const Dispatch& row : kDispatch) {
        if (row.id == id) {
            (this->*row.handler)(parameter);
            return;
        }
    }
}

void Tcomarraytranslator::EncodeInterval(long double seconds, std::uint16_t& count,
                                         std::uint8_t& unit) const {
    if (state_.FastScan) {
        // The given time is ignored here: the instrument always gets 200 ticks of 10 us.
        count = kFastScanIntervalCount;
        unit = kUnit10us;
    } else if (state_.HiSpeed) {
        EncodeIntervalFine(seconds, count, unit);
    } else {
        // A 16-bit count of 10 us ticks ends at 0.65535 s, so the switch to 1 ms comes before
        // that: 0.6 s is 60000 ticks of 10 us, 0.7 s is 700 ticks of 1 ms.
        CountIn(seconds, seconds < 0.601L ? kUnit10us : kUnit1ms, count, unit);
        RequireTicks(count, seconds, kUnit10us, "Standard");
    }
}

// Picks the finest unit whose count still fits 16 bits: 0.001 s is 8000 ticks of 125 ns, 0.002 s
// is 200 ticks of 10 us and 1 s is 1000 ticks of 1 ms.
void Tcomarraytranslator::EncodeIntervalFine(long double seconds, std::uint16_t& count,
                                             std::uint8_t& unit) {
    const std::uint8_t chosen = seconds < 0.001999L ? kUnit125ns
                                : seconds < 0.501L  ? kUnit10us
                                                    : kUnit1ms;
    CountIn(seconds, chosen, count, unit);
    // Only the 125 ns unit can round to 0 for a positive time, as the coarser units start at about
    // 200 ticks.
    RequireTicks(count, seconds, kUnit125ns, "HiSpeed");
}

// Counts points by stepping through the growing intervals until their sum passes the duration.
// With shift 2, an interval of 0.001 s and a duration of 0.003 s the steps are 100, 126 and 158,
// the sum reaches 0.00226 s and then 0.00384 s, and the count is 2. At least one point is counted,
// even when the first interval is longer than the duration.
std::int64_t Tcomarraytranslator::LogPointCount(std::int32_t shift, long double duration,
                                                long double interval) {
    // Without a positive interval and a duration to reach, the spacing would never end.
    if (shift < 0 || shift > kMaxLogShift || !(interval > 0) || std::isnan(duration))
        throw platform::RangeError();
    std::int64_t step = platform::Round(interval * kLogStepUnit);
    long double total = interval;
    std::int64_t count = 0;
    do {
        ++count;
        // The added 1 keeps short steps growing: a step of 3 with shift 2 adds 0 from the shift
        // and still becomes 4.
        step = step + (step >> shift) + 1;
        if (step > kLogStepLimit) step = kLogStepLimit;
        total += static_cast<long double>(step) / kLogStepUnit;
        if (step == kLogStepLimit && total <= duration) {
            // From here on every point adds the same 0.5 s: count the rest at once, so that a
            // long level does not take billions of turns.
            const long double remaining = std::floor((duration - total) / 0.5L) + 1.0L;
            // Compared as a floating-point number before the cast, because converting a value too
            // large for the integer type is undefined. An infinite duration is stopped here too.
            if (remaining > static_cast<long double>(Tcomarraytranslator::kMaxPointCount))
                throw platform::RangeError();
            count += static_cast<std::int64_t>(remaining);
            // With 10.2 s reached and a duration of 12 s, remaining is 4 and the sum becomes 12.2
            // s, which ends the loop.
            total += remaining * 0.5L;
        }
        if (count > Tcomarraytranslator::kMaxPointCount) throw platform::RangeError();
    } while (!(total > duration));
    return count;
}

bool Tcomarraytranslator::IsDecade(long double hz) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values, before the logarithm.
    if (!(hz > 0.0L)) return false;
    const long double exponent = std::log10(hz);
    // The tolerance is on the exponent, about 2 percent in frequency: 102 Hz has 2.0086 and counts
    // as a decade, 103 Hz has 2.0128 and does not.
    return std::fabs(exponent - std::round(exponent)) < 0.01L;
}

// Returns the row count only when it lies in 0 to 255, the range of one byte. A longer list is
// refused, not cut, and an empty one passes.
std::int32_t Tcomarraytranslator::ListRows(const Tmethodparameter& p) {
    const std::int32_t rows = p.Working.Rows;
    if (rows < 0 || rows > kMaxListRows)
        throw platform::RangeError("the list has " + std::to_string(rows) +
                                   " rows, the instrument takes at most 255");
    return rows;
}

// Null means either that FastScan is off or that no device is set, so the caller has to test the
// pointer before use.
IFastScanDevice* Tcomarraytranslator::ActiveFastScanDevice() const {
    return state_.FastScan ? fastScanDevice_ : nullptr;
}

// Gives the current as a part of the selected range's full scale, with its sign: 50 uA in a range
// of 100 uA is 0.5. The result is not limited to 1, and CurrentRange must have been set by
// ComputeState.
long double Tcomarraytranslator::CurrentFraction(long double amperes) const {
    return amperes / I_config::CurrentRangeFullScale(state_.CurrentRange);
}
