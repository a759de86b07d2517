// The limit checks of typed method values: what the instrument and the chosen mode can meet in
// points per second, square-wave frequency, IR compensation, pulse time and HiSpeed point
// budgets. A broken limit is reported, never refused.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/method_text.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace catalogue = technique_catalogue;
namespace ids = method_ids;
using method_set_values::CheckedByte;
using method_set_values::ChoiceValue;
using method_set_values::FloatValue;
using method_set_values::IntegerValue;
using method_set_values::SwitchValue;

namespace {

// Points per second. The limits lie a little above the round figures their messages name.
constexpr long double kStandardRate = 500.01L;
// Applies to transients while "Data reduction" is absent or off. An interval of 1 ms gives 1000
// points per second and passes, while 0.9 ms gives about 1111 and is too fast for standard mode.
constexpr long double kTransientStandardRate = 1000.01L;
// Cap and replacement go together: a computed limit above kReducedRateCap is set to
// kReducedRateLimit, so averaging can raise the standard limit to about 2000 points per second but
// no further.
constexpr long double kReducedRateCap = 2000.01L;
constexpr long double kReducedRateLimit = 2000.0L;
constexpr long double kAcRate = 5.001L;
// This one has no margin added. The comparison is strict, so exactly 20 million points per second
// still passes.
constexpr long double kFastScanRate = 20000000.0L;
constexpr long double kMirloRate = 5010.0L;
constexpr long double kHiSpeedRate = 101000.0L;
constexpr long double kAutoRangeRate = 100.01L;
constexpr long double kStandardSquareWave = 1000.01L;  // Hz
constexpr long double kAutoRangeSquareWave = 50.01L;   // Hz
// Bounds the product of the "Compensation" value and the full scale of the current range, which is
// why the message speaks of 2V/Current range.
constexpr long double kMaxCompensationVolts = 2.0L;
constexpr std::int64_t kMaxScanPoints = 8192;
constexpr std::int64_t kMaxHiSpeedScans = 100;
constexpr long double kMaxHiSpeedPoints = 32768.0L;

// Rate messages: the first for the transients group, which speaks of interval times, the
// second for the sweeps.
struct TwoMessages {
    std::string_view transients;
    std::string_view sweeps;
};
constexpr std::string_view kAcVoltammetryRate =
    "Scanrate/E step must be <5. Decrease scanrate or increase E step.";
constexpr std::string_view kAcDetectionRate = "Interval time must be >0.2 s.";
constexpr TwoMessages kFastScanTooFast = {
    "Interval time too short. Increase interval time.",
    "Scanrate/E step must be <20Ms/sec. Decrease Scanrate, or increase Estep"};
constexpr TwoMessages kMirloTooFast = {
    "Interval time too short. Increase interval time >0.2 ms.",
    "Scanrate/E step must be <5,000. Decrease Scanrate, or increase Estep"};
constexpr TwoMessages kHiSpeedTooFast = {
    "Interval time too short. Increase interval time.",
    "Scanrate/E step must be <100,000. Decrease Scanrate, or increase Estep"};
constexpr TwoMessages kStandardTooFast = {
    "Interval time too short. Choose HiSpeed mode, or increase interval time.",
    "Scanrate/E step too large for standard mode, must be <500. Choose HiSpeed mode. or "
    "decrease Scanrate, or increase Estep"};
constexpr TwoMessages kAutoRangeTooFast = {
    "Interval time too short for automatic range selection. Disable Autorange, or increase "
    "interval time.",
    "Scanrate/E step too large for automatic range selection <100. Disable Autorange, or "
    "decrease Scanrate, or increase Estep"};
constexpr std::string_view kSquareWaveStandard =
    "Frequency too high for standard mode, must be <1000. Choose HiSpeed mode, or decrease "
    "frequency.";
constexpr std::string_view kSquareWaveAutoRange =
    "Frequency too high for automatic range selection. Disable Autorange, or decrease "
    "frequency <50 Hz";
constexpr std::string_view kCompensationTooHigh =
    "Compensation too high, must be below 2V/Current range. Decrease compensation, or decrease "
    "current range.";
constexpr std::string_view kPulseTooLong =
    "Pulsetime to large, must be less than 0.5*Estep/scanrate. Decrease pulsetime, or increase "
    "Estep, or decrease scanrate.";
constexpr std::string_view kTooManyScanPoints =
    "Too many points in scan, must be <8193. Increase E step, or decrease scanrange.";
constexpr std::string_view kTooManyScans =
    "Too many scans for HiSpeed mode, must be <101. Decrease N scans, or use Standard mode.";
constexpr std::string_view kTooManyPoints =
    "Too many datapoints for HiSpeed mode, (Nscans*scanpoints) must be <32768. Use Standard "
    "mode, or decrease N scans, or reduce number of points per scan: increase E_step, or "
    "decrease scanrange";

// The main-table id of an edited top-level parameter of set; 0 for a parameter below one,
// whose id counts within its own child set and must not be taken for a main-table id.
std::int32_t EditedId(Tmethodparameters& set, const Tmethodparameter& parameter) {
    // Positions in a set count from 1. The match is by address, so a child whose Id happens to
    // equal a main-table id is not mistaken for the top-level parameter.
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (&set.Param(i) == &parameter) return parameter.Working.Id;
    return 0;
}

// The typed text of a floating parameter in base units: the number in the parameter's display
// unit times its prefix multiplier. Throws platform::ConvertError for a text that is not a
// number.
long double TypedValue(const Tmethodparameter& parameter, std::string_view text) {
    // Prefixes run from -6 to 4 and the table is indexed from 0, hence the shift by 6: prefix -3
    // reads entry 3. The range test has to come before the cast, because a negative sum would turn
    // into a huge index.
    const std::int32_t prefix = parameter.Working.Prefix;
    if (prefix < -6 || prefix > 4) throw platform::RangeError();
    // The set still holds the old value at this point, so the checks have to work from the text.
    // With a multiplier of 0.001, a typed "5" becomes 0.005, which can be combined directly with
    // the values FloatValue reads.
    return platform::StrToFloat(text) * SiPrefixes[static_cast<std::size_t>(prefix + 6)].Multiplier;
}

// Points of a scan: |trunc(span / step)| * stepsPerPoint + 1. Throws EMathError for a zero step
// and platform::OverflowError when the count does not fit 32 bits.
std::int64_t ScanPoints(long double span, long double step, std::int64_t stepsPerPoint) {
    // A last partial step is dropped, and the absolute value makes the direction of the scan
    // irrelevant. A span of 1 V with a step of -0.3 V gives 3 steps, which is 4 points for a
    // factor of 1 and 7 for a factor of 2.
    const long double steps = std::fabs(std::trunc(CheckedDivide(span, step)));
    constexpr auto kLimit = static_cast<long double>(std::numeric_limits<std::int32_t>::max());
    // The bound is tested in floating point, before the conversion below, because converting a
    // value that the integer type cannot hold is undefined behaviour.
    if (steps * static_cast<long double>(stepsPerPoint) + 1.0L > kLimit)
        throw platform::OverflowError();
    return static_cast<std::int64_t>(steps) * stepsPerPoint + 1;
}

// Searches only the direct children and returns the first exact name match, or null when the
// parameter has no child set or no such child. The pointer refers to an element of the child set,
// so it must not outlive that set.
const Tmethodparameter* ChildNamed(const Tmethodparameter& parameter, std::string_view name) {
    if (!parameter.ChildSet) return nullptr;
    Tmethodparameters& children = *parameter.ChildSet;
    for (std::int32_t i = 1; i <= children.Count(); ++i)
        if (children.Param(i).Working.Name == name) return &children.Param(i);
    return nullptr;
}

}  // namespace

bool Tmethodconfigurator::ValidateParameter(Tmethodparameters& set, Tmethodparameter& parameter,
                                            std::string_view text) {
    // LastError is read only after a failed check. A passing check leaves it alone, so it may
    // still hold the message of an earlier edit.
    if (!CheckParameter(set, parameter, text)) framework_.ShowMessage(parameter.LastError);
    return true;
}

bool Tmethodconfigurator::CheckParameter(Tmethodparameters& set, Tmethodparameter& parameter,
                                         std::string_view text) {
    const std::uint8_t g = currentGroup_;
    const std::uint8_t t = currentTechnique_;
    // An edit of a child parameter yields 0 here, so the id tests below are made against
    // main-table ids only.
    const std::int32_t id = EditedId(set, parameter);
    const bool transients = g == catalogue::kTransients;
    const auto pick = [transients](const TwoMessages& m) {
        return transients ? m.transients : m.sweeps;
    };
    // Holds the first broken limit and stays empty while none is found; the later blocks test it
    // so that they do not replace an earlier message. It may be a view because the messages are
    // constants that live as long as the program.
    std::string_view failure;

    long double standardLimit = kStandardRate;
    if (transients && set.Exists("Data reduction") && SwitchValue(set, "Data reduction")) {
        const std::int32_t averaged = IntegerValue(set, "Data reduction.average every");
        // Averaging n points raises the limit to n times the standard rate, halved as soon as n
        // exceeds 1. For n = 2 that gives 500.01, for n = 4 it gives 1000.02, and for n = 8 the
        // result of 2000.04 exceeds the cap and becomes 2000.
        standardLimit = kStandardRate * averaged;
        if (averaged > 1) standardLimit /= 2;
        if (standardLimit > kReducedRateCap) standardLimit = kReducedRateLimit;
    } else if (transients) {
        standardLimit = kTransientStandardRate;
    }

    // Impedance has no point rate or square-wave frequency to test here, and a group number past
    // the corrosion group is left unchecked as well.
    const bool checkedGroup = g != catalogue::kImpedance && g <= catalogue::kCorrosion;
    const bool rateParameter = id == ids::kEStep || id == ids::kScanrate ||
                               id == ids::kIntervalTime || id == ids::kIStep ||
                               id == ids::kIscanrate;
    if (checkedGroup && rateParameter) {
        const long double v = TypedValue(parameter, text);
        long double rate = 0;
        // Each case combines the typed value with the stored value of its partner, giving points
        // per second. A scan rate of 0.1 V/s with a step of 2 mV gives 50, and an interval time of
        // 10 ms gives 100. A zero divisor leaves through EMathError before any message is set.
        switch (id) {
            case ids::kEStep:
                rate = CheckedDivide(FloatValue(set, "Scanrate"), v);
                break;
            case ids::kScanrate:
                // The stored step is quantised first, so the rate follows the step after
                // QuantizePotential and not the number shown to the user. A step that quantises to
                // zero raises EMathError.
                rate = CheckedDivide(v, deviceConf_.QuantizePotential(FloatValue(set, "E step")));
                break;
            case ids::kIntervalTime:
                rate = CheckedDivide(1.0L, v);
                break;
            case ids::kIStep:
                rate = CheckedDivide(FloatValue(set, "Iscanrate"), v);
                break;
            // Only "Iscanrate" can arrive here, since rateParameter admits five ids and the other
            // four have their own case. Quantising the current step needs the current range as
            // well, unlike the potential step above.
            default: {
                const std::uint8_t range = CheckedByte(ChoiceValue(set, "Current Range"));
                rate =
                    CheckedDivide(v, deviceConf_.QuantizeCurrent(range, FloatValue(set, "I step")));
                break;
            }
        }
        const std::int32_t mode = ChoiceValue(set, "Mode");
        // A set without a "Mode" parameter is held to the standard limit.
        const bool standard = !set.Exists("Mode") || mode == method_mode::kStandard;
        // The check changes state here: IsParameterUsed reads this flag, so a rate edit refreshes
        // it even when the check then fails.
        fastScan_ = mode == method_mode::kFastScan;
        const bool autoRange = SwitchValue(set, "AutoCR");

        // The first match wins, so the order decides which message appears. The two AC techniques
        // come first because their limit is the lowest, then the limits run from the highest rate
        // down. At 200,000 points per second a Standard method gets the HiSpeed message unless
        // IsMirlo claims it first; at 600 it gets the standard one. The auto-range limit is
        // reached only when the mode itself can meet the rate.
        if (g == catalogue::kElectroAnalysis && t == 3 && rate > kAcRate)
            failure = kAcVoltammetryRate;
        else if (g == catalogue::kElectroAnalysis && t == 5 && rate > kAcRate)
            failure = kAcDetectionRate;
        else if (rate > kFastScanRate && fastScan_)
            failure = pick(kFastScanTooFast);
        else if (rate > kMirloRate && record_.Flags().IsMirlo)
            failure = pick(kMirloTooFast);
        else if (rate > kHiSpeedRate && !fastScan_)
            failure = pick(kHiSpeedTooFast);
        else if (rate > standardLimit && standard)
            failure = pick(kStandardTooFast);
        else if (rate > kAutoRangeRate && autoRange)
            failure = pick(kAutoRangeTooFast);
    } else if (checkedGroup && id == ids::kSqrwvFrequency) {
        const long double v = TypedValue(parameter, text);
        // The mode limit is tested before the auto-range limit. With "AutoCR" on, 1500 Hz reports
        // the mode in Standard and the automatic range in HiSpeed, while 60 Hz reports the
        // automatic range in both.
        if (v > kStandardSquareWave && ChoiceValue(set, "Mode") == method_mode::kStandard)
            failure = kSquareWaveStandard;
        else if (v > kAutoRangeSquareWave && SwitchValue(set, "AutoCR"))
            failure = kSquareWaveAutoRange;
    } else if (checkedGroup && id == ids::kIrFeedback) {
        // The typed state decides: switching the feedback on with a high compensation is what
        // must be reported, switching it off never is.
        const Tmethodparameter* compensation = ChildNamed(parameter, "Compensation");
        if (TextToBool(text) && compensation != nullptr) {
            const std::uint8_t range = CheckedByte(ChoiceValue(set, "Current Range"));
            // Compensation times full-scale current is the voltage to be corrected. At a full
            // scale of 0.01 A, a compensation of 150 gives 1.5 V and passes, while 250 gives 2.5 V
            // and is reported.
            if (compensation->Working.Value * I_config::CurrentRangeFullScale(range) >
                kMaxCompensationVolts)
                failure = kCompensationTooHigh;
        }
    }

    if (failure.empty() && g == catalogue::kElectroAnalysis && id == ids::kPulseTime) {
        const long double v = TypedValue(parameter, text);
        const long double step = deviceConf_.QuantizePotential(FloatValue(set, "E step"));
        // The quantised step divided by the scan rate is the time spent on one step, and the pulse
        // may fill at most half of it. A step of 5 mV at 50 mV/s lasts 0.1 s, so a pulse of 0.04 s
        // passes and one of 0.06 s is reported.
        if (2.0L * v > CheckedDivide(step, FloatValue(set, "Scanrate"))) failure = kPulseTooLong;
    }

    const bool hiSpeed = ChoiceValue(set, "Mode") == method_mode::kHiSpeed;
    // HiSpeed scans have a budget of points per scan, of scans and of both multiplied. An "E step"
    // edit can get here after passing the rate test above, so one edit may be held to both kinds
    // of limit.
    if (failure.empty() && g == catalogue::kCyclicVoltammetry && hiSpeed &&
        (id == ids::kVertex1 || id == ids::kVertex2 || id == ids::kEStep || id == ids::kNScans)) {
        const long double quantizedStep = deviceConf_.QuantizePotential(FloatValue(set, "E step"));
        // Span and step start from the stored values; the lines below then put the typed value in
        // place of the one being edited, because the set has not taken it yet. An "N scans" edit
        // leaves both as stored.
        long double span = FloatValue(set, "Vertex 2") - FloatValue(set, "Vertex 1");
        long double step = quantizedStep;
        if (id == ids::kVertex1) span = FloatValue(set, "Vertex 2") - TypedValue(parameter, text);
        if (id == ids::kVertex2) span = TypedValue(parameter, text) - FloatValue(set, "Vertex 1");
        if (id == ids::kEStep) step = TypedValue(parameter, text);
        // The factor 2 counts the way out and the way back. Vertices 1 V apart with a step of 1.5
        // mV give 666 whole steps and 1333 points; 24 scans make 31992 points and pass, while 25
        // make 33325 and are reported.
        const std::int64_t points = ScanPoints(span, step, 2);
        const std::int64_t scans =
            id == ids::kNScans ? platform::StrToInt(text) : IntegerValue(set, "N scans");
        // When the product is formed, the points are known to be at most 8192 and the scans at
        // most 100, so each message names the factor that is too large on its own before the
        // product is blamed.
        if (points > kMaxScanPoints)
            failure = kTooManyScanPoints;
        else if (scans > kMaxHiSpeedScans)
            failure = kTooManyScans;
        else if (static_cast<long double>(scans) * static_cast<long double>(points) >
                 kMaxHiSpeedPoints)
            failure = kTooManyPoints;
    }

    // A linear sweep runs one way and once, so only the points of the scan are limited and the
    // factor is 1. A span of 1 V with a step of 0.1 mV gives about 10,000 points and is reported;
    // 2 V with 0.3 mV gives 6667 and passes.
    if (failure.empty() && g == catalogue::kLinearSweep && hiSpeed &&
        (id == ids::kEStart || id == ids::kEEnd || id == ids::kEStep)) {
        long double span = FloatValue(set, "E end") - FloatValue(set, "E start");
        long double step = deviceConf_.QuantizePotential(FloatValue(set, "E step"));
        if (id == ids::kEStart) span = FloatValue(set, "E end") - TypedValue(parameter, text);
        if (id == ids::kEEnd) span = TypedValue(parameter, text) - FloatValue(set, "E start");
        if (id == ids::kEStep) step = TypedValue(parameter, text);
        if (ScanPoints(span, step, 1) > kMaxScanPoints) failure = kTooManyScanPoints;
    }

    if (failure.empty()) return true;
    // The only place where the message is copied into the parameter, so a check that throws
    // earlier leaves LastError unchanged.
    parameter.LastError = std::string(failure);
    return false;
}
