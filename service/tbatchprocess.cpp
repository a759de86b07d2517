/*
 * Runs stored measurement methods on the active channel and fits what they measured, singly or as
 * whole calibration sequences. A sequence first checks that its stored methods exist; each step
 * then loads one, presses Start through the host, waits for the run to end and hands the current
 * result to a fit. Impedance fits go through a temporary fitting model and work on the channel's
 * instrument record, while the AC gain and range stages go to the channel's data calculation.
 * Steps share the channel's result list, which is emptied before each run, and the program-wide
 * abort flag.
 */
#include "service/tbatchprocess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/calibration_fits.h"
#include "analysis/equifit_model.h"
#include "analysis/impcpx_fit.h"
#include "channel/torvane0.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "graph/z_data.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "numerics/smooth_unit.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/scope_exit.h"
#include "service/service_host.h"
#include "service/service_values.h"

namespace {

// Hardware types that change the AC sequences, and the option bits of the AC gain stages.
constexpr std::uint16_t kHardwareWithoutRanges = 4;
constexpr std::uint16_t kDunmereHardware = 5;
constexpr std::uint16_t kGainStage1 = 2;
constexpr std::uint16_t kGainStages2And3 = 4;
constexpr std::uint16_t kFastTrackStage = 8;
// The longest wait one WaitUntil takes; a run's wait goes round it as often as it must.
constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFF;

// In order, the methods of gain stages 0 to 4, as ACGains pairs them.
constexpr std::array<std::int32_t, 5> kACGainMethods = {121, 122, 123, 124, 125};
// 133 serves range stage 3 on both kinds of hardware. 134 to 136 serve stages 4 to 6, and 144 to
// 146 take their place on Dunmere hardware.
constexpr std::array<std::int32_t, 7> kACRangeMethods = {133, 134, 135, 136, 144, 145, 146};

// Every stored method a sequence may run, whatever the instrument's hardware words say, since
// reading them would already send something.
std::vector<std::int32_t> WithAC(std::vector<std::int32_t> ids) {
    ids.insert(ids.end(), kACGainMethods.begin(), kACGainMethods.end());
    ids.insert(ids.end(), kACRangeMethods.begin(), kACRangeMethods.end());
    return ids;
}

struct HardwareInfo {
    std::uint16_t type = 0;
    std::uint16_t options = 0;
};

// With no answer both words stay zero. ACGains then runs stage 0 alone, and ACRanges takes the
// methods for hardware other than Dunmere.
HardwareInfo ReadHardware(Ttorvane0& channel) {
    std::array<std::uint16_t, 4> words{};
    (void)channel.DirectControl().ReadHardwareInfo(words);  // zeros when it did not answer
    return {words[0], words[1]};
}

// The caller must test known before using the result: for an unknown kind the returned Xgain is
// only a filler.
CalibrationHandler HandlerOf(std::int16_t kind, bool& known) {
    known = true;
    switch (kind) {
        case Tbatchprocess::kXgain:
            return CalibrationHandler::Xgain;
        case Tbatchprocess::kYgain:
            return CalibrationHandler::Ygain;
        case Tbatchprocess::kLowPass:
            return CalibrationHandler::LPF;
        case Tbatchprocess::kCf:
            return CalibrationHandler::Cf;
        case Tbatchprocess::kCelectrometer:
            return CalibrationHandler::Celectrometer;
        case Tbatchprocess::kCmulti10:
            return CalibrationHandler::Cmulti10;
        case Tbatchprocess::kCp:
            return CalibrationHandler::Cp;
        default:
            known = false;
            return CalibrationHandler::Xgain;
    }
}

enum class FixedFit : std::uint8_t { SeriesRL, ParallelRL, SeriesRC, ParallelRC };

// One row of the fixed-model table. c1OrL1 is an inductance for the RL fits and a capacitance for
// the RC fits, and multiplier is applied to the fitted figure, not to the start values.
struct FixedModel {
    FixedFit fit;
    double r1;  // ohm, times the resistance factor when scaled
    double c1OrL1;
    bool scaled;
    double multiplier;
};

// Kinds 1..16.
constexpr std::array<FixedModel, 16> kFixedModels = {{
    {FixedFit::SeriesRL, 1000, 0.018, true, 128},
    {FixedFit::ParallelRC, 1000, 1.8e-8, true, 128},
    {FixedFit::ParallelRC, -2000, -1.5e-8, false, 1},
    {FixedFit::ParallelRC, -2000, -1.5e-6, false, 1},
    {FixedFit::ParallelRC, 1000, 1.5e-9, true, 1},
    {FixedFit::ParallelRC, 1000, 1.5e-8, true, 1},
    {FixedFit::ParallelRC, 1000, 1.5e-7, true, 1},
    {FixedFit::ParallelRC, 1000, 1.5e-5, true, 1},
    {FixedFit::SeriesRL, 1000, 0.0015, true, 1},
    {FixedFit::SeriesRL, 1000, 0.015, true, 1},
    {FixedFit::SeriesRL, 1000, 0.15, true, 1},
    {FixedFit::SeriesRL, 1000, 15, true, 1},
    {FixedFit::ParallelRL, 1000, 1.55, true, 1},
    {FixedFit::ParallelRL, 1000, 35, true, 1},
    {FixedFit::SeriesRC, 1000, 1.5e-6, true, 1},
    {FixedFit::SeriesRC, 1000, 3.3e-5, true, 1},
}};

}  // namespace

// Only a reference is kept, so the host must outlive this object.
Tbatchprocess::Tbatchprocess(IServiceHost& host) : host_(host) {}

// Asked anew on each call, so it follows a change of the active channel. Code that must stay with
// one channel keeps the reference it got.
Ttorvane0& Tbatchprocess::Channel() { return host_.GetChannel(0); }

bool Tbatchprocess::Aborted() const { return ProgramServiceValues().CalibrationAborted; }

// This comes from the channel's record and decides whether method 106 belongs to a sequence. The
// AC sequences instead go by the hardware type read from the instrument.
bool Tbatchprocess::IsDunmere() { return Channel().Record().Flags().IsDunmere; }

// Stops at the first missing entry and reports that one alone, so the order of ids decides which
// number the user sees. Sequences call it before their first run, so that a missing method cannot
// stop them halfway.
bool Tbatchprocess::CarriesEntries(std::span<const std::int32_t> ids) {
    std::vector<std::uint8_t> entry;
    for (const std::int32_t id : ids) {
        if (!host_.StoredEntries().GetEntry(id, entry)) {
            host_.Messages().ShowMessage(platform::MessageKind::Error,
                                         iresourcebase::MissingEntryText(id));
            return false;
        }
    }
    return true;
}

// --- Runs ---

bool Tbatchprocess::LoadEntry(std::int32_t id) {
    std::vector<std::uint8_t> entry;
    // A missing entry returns here before the channel's current method has been touched.
    if (!host_.StoredEntries().GetEntry(id, entry)) return false;
    // The view carries the entry's length, so zero bytes inside the entry do not cut it short. The
    // loaded method replaces the one the channel held, and nothing here puts the old one back.
    Channel().GetMethodParameters().LoadFromStream(
        std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size()));
    // The grid and the tree both show the channel's current method, so they are refreshed only
    // after loading.
    host_.RefreshParameterGrid();
    host_.SelectTechniqueNode();
    return true;
}

void Tbatchprocess::StartAndWait() {
    Ttorvane0& channel = Channel();
    {
        // The test methods use parameters the instrument's flags would hide from the checker.
        channel.DeviceConf().SetTestRun(true);
        // The flag covers only the press of Start. It is cleared when this block ends, even by an
        // exception, and so before the wait begins.
        platform::ScopeExit clear([&] { channel.DeviceConf().SetTestRun(false); });
        host_.PressStart();
    }
    // No time limit: the run ends with the instrument's end record, an abort, or the host
    // ending it when the instrument goes silent or is unplugged.
    const auto ended = [&] { return channel.State() != ChannelState::Measuring; };
    while (!platform::WaitUntil(host_.Clock(), kNoTimeLimit, ended)) {
    }
}

// False means only that the entry is missing. An aborted run still returns true, so callers that
// care must ask Aborted() themselves.
bool Tbatchprocess::RunStoredMethod(std::int32_t id) {
    if (!LoadEntry(id)) return false;
    Ttorvane0& channel = Channel();
    // Old results go first, because the fits read the current result and the peak markers are
    // rebuilt from the results still listed. With the list empty, ReloadAllPeaks leaves no
    // markers.
    channel.ResultList().Clear();
    host_.OverlayData().Clear();
    host_.ReloadAllPeaks();
    StartAndWait();
    // Spikes are dealt with here, before the caller fits the same current result. Methods numbered
    // from kFirstTestMethod upwards keep their readings as measured.
    if (id < kFirstTestMethod) RemoveSpikes(Channel().ResultList().GetCurrentResult());
    return true;
}

// Loads without starting, so that the caller can alter the parameters before RunCurrentMethod.
// Unlike RunStoredMethod, neither of the two clears the overlay.
bool Tbatchprocess::LoadStoredMethod(std::int32_t id) {
    if (!LoadEntry(id)) return false;
    Channel().ResultList().Clear();
    host_.ReloadAllPeaks();
    return true;
}

// Runs the channel's method as it stands and applies no spike removal, whatever its number.
void Tbatchprocess::RunCurrentMethod() {
    Channel().ResultList().Clear();
    host_.ReloadAllPeaks();
    StartAndWait();
}

// --- Fits ---

template <class Action>
void Tbatchprocess::WithFitModel(Action action) {
    Ttorvane0& channel = Channel();
    // Model and calibrations live for one fit only, so a fit does not inherit the model object of
    // the one before. The model must have its data before the action runs.
    ImpFittingModel model(ImpFitObject(), FitOptions(), &host_.Clock());
    ImpCalibrations calibrations(model, host_.Messages());
    model.SetData(channel.ResultList().GetCurrentResult());
    // The handlers store into the current record: with several channels it must be this one's.
    InstrumentRecords().SetCurrentInstrumentRecord(&channel.Record());
    const DerivedFlags& flags = channel.Record().Flags();
    // The first member is true for Brisane and Mirlo instruments, the same distinction by which
    // FixedModelFit chooses its resistance factor.
    action(calibrations, CalibrationChannel{flags.IsBrisane || flags.IsMirlo, &channel.DataCalc()});
    host_.Clock().ProcessMessages();
    host_.Clock().Sleep(kAcceptDelayMs);
    // Accept comes last, after the action, one pass of the event loop and a fixed pause. The model
    // is destroyed on return, so a fit must be accepted here.
    model.Accept();
}

// The handler gets the current instrument record, which WithFitModel has just pointed at this
// channel's record. A kind HandlerOf does not know runs no handler.
void Tbatchprocess::CalibrationFit(std::int16_t kind) {
    WithFitModel([&](ImpCalibrations& calibrations, const CalibrationChannel& channel) {
        bool known = false;
        const CalibrationHandler handler = HandlerOf(kind, known);
        if (known)
            calibrations.Run(handler, channel, InstrumentRecords().CurrentInstrumentRecord());
    });
}

// For a kind other than kRRC it returns false and leaves r1, r2 and c1 as the caller set them.
bool Tbatchprocess::CalibrationFitRRC(std::int16_t kind, double& r1, double& r2, double& c1) {
    bool ran = false;
    WithFitModel([&](ImpCalibrations& calibrations, const CalibrationChannel&) {
        if (kind == kRRC) ran = calibrations.FitRRC(r1, r2, c1);
    });
    return ran;
}

double Tbatchprocess::FixedModelFit(std::int16_t kind) {
    // Kinds count from 1 and table rows from 0, so kind 16 reads row 15. Outside 1 to 16 the
    // answer is 0 and no fit runs.
    if (kind < 1 || kind > static_cast<std::int16_t>(kFixedModels.size())) return 0;
    const FixedModel& m = kFixedModels[static_cast<std::size_t>(kind - 1)];
    const DerivedFlags& flags = Channel().Record().Flags();
    // Scaled rows start from 1000 ohm on Brisane and Mirlo and from 2500 ohm elsewhere. Rows 3 and
    // 4 are not scaled and keep -2000 ohm on every instrument.
    const double factor = flags.IsBrisane || flags.IsMirlo ? 1.0 : 2.5;
    const double r1 = m.scaled ? m.r1 * factor : m.r1;
    double f = 0;
    WithFitModel([&](ImpCalibrations& calibrations, const CalibrationChannel&) {
        switch (m.fit) {
            case FixedFit::SeriesRL:
                calibrations.FitSeriesRL(f, r1, m.c1OrL1);
                break;
            case FixedFit::ParallelRL:
                calibrations.FitParallelRL(f, r1, m.c1OrL1);
                break;
            case FixedFit::SeriesRC:
                calibrations.FitSeriesRC(f, r1, m.c1OrL1);
                break;
            case FixedFit::ParallelRC:
                calibrations.FitParallelRC(f, r1, m.c1OrL1);
                break;
        }
    });
    // For kinds 1 and 2 the fitted figure is returned times 128, for the others unchanged.
    return f * m.multiplier;
}

// --- Time constants ---

long double Tbatchprocess::TimeConstant(std::int32_t column, bool rise) {
    // The step is taken to happen at point 10; points 11 to n-1 between 5 % and 95 % of the
    // swing carry ln|u| against the time since then, u the part still to go.
    constexpr std::int32_t kStepPoint = 10;
    const TZtLine& line = Channel().ResultList().GetCurrentResult();
    const std::int32_t n = line.Count();
    if (n < 2) return 0;
    // The start values lie far outside the expected readings, so the first reading replaces both.
    // Point 0 is left out of the search.
    long double ymin = 1e20L;
    long double ymax = -1e20L;
    for (std::int32_t i = 1; i <= n - 1; ++i) {
        const long double y = line.Get(column, i);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    const long double range = std::fabs(ymax - ymin);
    // The extreme farther from zero serves as the full level, so negative steps work too: a swing
    // from 0 to -2 gives yend = -2. The formulas below take the other end of the swing to be near
    // zero.
    const long double yend = std::fabs(ymax) > std::fabs(ymin) ? ymax : ymin;
    long double s1 = 0;
    long double s2 = 0;
    std::int32_t counted = 0;
    for (std::int32_t i = kStepPoint + 1; i <= n - 1; ++i) {
        const long double y = line.Get(column, i);
        // For a swing from 0 to 2 only readings between 0.1 and 1.9 count. This keeps out the
        // tail, where u nears zero and its logarithm would swamp the sums. A flat line passes no
        // point, and a NaN reading is skipped.
        if (!(y > ymin + 0.05L * range && y < ymax - 0.05L * range)) continue;
        const long double t = line.Get(1, i) - line.Get(1, kStepPoint);
        // With yend = -2, a reading of -1.5 leaves u = 0.25 on a rise and 0.75 on a decay.
        const long double u = rise ? 1 - y / yend : y / yend;
        s1 += t * t;
        s2 += t * std::log(std::fabs(u));
        ++counted;
    }
    // Since ln u = -t/tau, a least-squares line through the origin has slope s2/s1 = -1/tau. For
    // tau = 2 and t = 1 and 2, the logarithms are -0.5 and -1, so s1 = 5, s2 = -2.5 and the result
    // is 2.
    if (counted >= 2 && s2 != 0) return -s1 / s2;
    // With too few usable points the answer is the time between points 1 and 2, one sampling
    // interval.
    return line.Get(1, 2) - line.Get(1, 1);
}

long double Tbatchprocess::RiseTimeConstant(std::int32_t column) {
    return TimeConstant(column, true);
}

long double Tbatchprocess::DecayTimeConstant(std::int32_t column) {
    return TimeConstant(column, false);
}

// --- Sequences ---

void Tbatchprocess::RunStoredThenFit(std::int32_t id, std::int16_t kind, bool checkAbort) {
    // Without a stored method there is no new result, so the fit is skipped. With checkAbort set,
    // an aborted run is not fitted either.
    if (!RunStoredMethod(id)) return;
    if (checkAbort && Aborted()) return;
    CalibrationFit(kind);
}

bool Tbatchprocess::CarriesFRAEntries() {
    // Method 103 is absent because CalibrateFRA has no low-pass step. The AC methods are all
    // required, even those this instrument will not run.
    std::vector<std::int32_t> ids = {101, 102, 104, 105, 107};
    if (!IsDunmere()) ids.push_back(106);
    ids = WithAC(ids);
    std::sort(ids.begin(), ids.end());  // the lowest missing number is the one reported
    return CarriesEntries(ids);
}

// False means a stored method is missing and nothing was started. A sequence stopped by an abort
// returns true, so the caller has to look at the abort flag to tell it from a finished one.
bool Tbatchprocess::CalibrateFRA() {
    if (!CarriesFRAEntries()) return false;
    ServiceValues& values = ProgramServiceValues();
    values.CalibrationAborted = false;
    // Each step stops the sequence when the run before it was aborted.
    const auto step = [&](std::int32_t id, std::int16_t kind) {
        RunStoredMethod(id);
        if (Aborted()) return false;
        CalibrationFit(kind);
        return true;
    };
    // The || stops at the first failure: after an aborted 101, method 102 is not started.
    if (!step(101, kXgain) || !step(102, kYgain)) return true;
    ACGains();
    if (!step(104, kCf) || !step(105, kCelectrometer)) return true;
    if (!IsDunmere() && !step(106, kCmulti10)) return true;
    ACRanges();
    step(107, kCp);
    return true;
}

// Unlike CalibrateFRA, this includes the low-pass step 103 and leaves out the AC stages and the Cp
// step.
bool Tbatchprocess::CalibrateFRAShort() {
    std::vector<std::int32_t> ids = {101, 102, 103, 104, 105};
    if (!IsDunmere()) ids.push_back(106);
    if (!CarriesEntries(ids)) return false;
    // A flag left set by an earlier abort would skip the Cmulti10 fit.
    ProgramServiceValues().CalibrationAborted = false;
    RunStoredThenFit(101, kXgain, false);
    RunStoredThenFit(102, kYgain, false);
    RunStoredThenFit(103, kLowPass, false);
    RunStoredThenFit(104, kCf, false);
    RunStoredThenFit(105, kCelectrometer, false);
    if (!IsDunmere()) RunStoredThenFit(106, kCmulti10, true);
    return true;
}

bool Tbatchprocess::CalibrateACGains() {
    // All five methods must be present, though the hardware may call for fewer. True says that the
    // sequence was run, not how its fits came out.
    if (!CarriesEntries(kACGainMethods)) return false;
    ACGains();
    return true;
}

bool Tbatchprocess::CalibrateACRanges() {
    if (!CarriesEntries(kACRangeMethods)) return false;
    ACRanges();
    return true;
}

bool Tbatchprocess::CalibrateFRAFromDefaults() {
    // Checked before the defaults are set, so a missing method leaves the record's options as they
    // were. CalibrateFRA repeats the check.
    if (!CarriesFRAEntries()) return false;
    Ttorvane0& channel = Channel();
    channel.Record().SetFactoryOptionDefaults();
    (void)channel.DirectControl().WriteFactoryOptions();  // the link reports a failure itself
    return CalibrateFRA();
}

void Tbatchprocess::ACGains() {
    ProgramServiceValues().CalibrationAborted = false;
    const HardwareInfo hardware = ReadHardware(Channel());
    // Runs one method and fits it as gain stage s. The four figures the fit hands back are not
    // used here.
    const auto stage = [&](std::int32_t id, std::uint8_t s) {
        if (!RunStoredMethod(id)) return;
        long double spread = 0, maxPhase = 0, meanDeviation = 0, meanPhase = 0;
        Ttorvane0& channel = Channel();
        channel.DataCalc().FitStageCalibration(s, channel.ResultList().GetCurrentResult(), spread,
                                               maxPhase, meanDeviation, meanPhase);
    };
    stage(121, 0);
    // Dunmere hardware gets stage 0 only, whatever its option bits say.
    if (hardware.type == kDunmereHardware) return;
    // Stages 2 and 3 also need the stage 1 bit: options 6 run methods 121 to 124, options 4 only
    // 121, and options 8 run 121 and 125.
    if (hardware.options & kGainStage1) {
        stage(122, 1);
        if (hardware.options & kGainStages2And3) {
            stage(123, 2);
            stage(124, 3);
        }
    }
    if (hardware.options & kFastTrackStage) stage(125, 4);
}

void Tbatchprocess::ACRanges() {
    ProgramServiceValues().CalibrationAborted = false;
    const HardwareInfo hardware = ReadHardware(Channel());
    // This hardware type has no range stages, so nothing is run.
    if (hardware.type == kHardwareWithoutRanges) return;
    const auto stage = [&](std::int32_t id, std::uint8_t s) {
        if (!RunStoredMethod(id)) return;
        long double spread = 0, maxPhase = 0, meanDeviation = 0, meanPhase = 0;
        Ttorvane0& channel = Channel();
        channel.DataCalc().FitRangeCalibration(s, channel.ResultList().GetCurrentResult(), spread,
                                               maxPhase, meanDeviation, meanPhase);
    };
    stage(133, 3);
    const bool dunmere = hardware.type == kDunmereHardware;
    // Only the method number depends on the hardware. The stage number passed to the fit is the
    // same for both kinds.
    stage(dunmere ? 144 : 134, 4);
    stage(dunmere ? 145 : 135, 5);
    stage(dunmere ? 146 : 136, 6);
}
