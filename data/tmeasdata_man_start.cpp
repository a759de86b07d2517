/*
 * Turns the result list's current method into the state a new run records with. Control follows
 * one fixed chain: clear what the previous run left, read the switches, open a result line, settle
 * the open-circuit reference, prepare the technique's sweep or timing, reserve rows for the points
 * this promises, and begin the journal. The steps hand values on partly in a StartSettings object
 * that lives for the call and partly in members such as currentLine_, splitResults_ and
 * sweepKind_, so a step can rely only on what ran before it.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/rounding.h"

namespace {

using technique_catalogue::kCorrosion;
using technique_catalogue::kCyclicVoltammetry;
using technique_catalogue::kElectroAnalysis;
using technique_catalogue::kImpedance;
using technique_catalogue::kLinearSweep;
using technique_catalogue::kTransients;

// Data reduction is switched off when both its potential and its current threshold lie below this
// floor.
constexpr long double kReductionFloor = 1e-20L;
// Starting value for the last kept readings, far larger than a measured value, so that the first
// point does not look like a repeat of an earlier one.
constexpr long double kReductionStart = 1e20L;
// Below this many units of the last digit a vertex distance counts as whole steps.
constexpr long double kStepTolerance = 0.001L;

// The value of a parameter as an integer, whatever its kind stores it in.
std::int64_t IntegerOf(const Tmethodparameter& p) {
    // A choice yields its position, a list its row count, a flag 0 or 1, and a float loses its
    // fraction, so 2.9 reads as 2. A kind without a case reads as 0, which a caller cannot tell
    // from a real zero.
    switch (p.Working.Kind) {
        case ParameterKind::Integer:
            return p.Working.IntValue;
        case ParameterKind::Choice:
            return p.Working.Index;
        case ParameterKind::ListCount:
            return p.Working.Rows;
        case ParameterKind::Boolean:
        case ParameterKind::Group:
            return p.Working.Flag ? 1 : 0;
        case ParameterKind::Float:
            return platform::Trunc(p.Working.Value);
        default:
            return 0;
    }
}

// Reads the method by full path; "present" is what the set has in use.
class MethodReader {
public:
    // The path index is rebuilt before the first lookup through this reader. The set is held by
    // reference, so it has to outlive the reader.
    explicit MethodReader(Tmethodparameters& method) : method_(method) { method_.RebuildIndex(); }

    bool Present(std::string_view path) const { return method_.Exists(path); }
    // Presence is tested first, so a path that is not in use reads as off and is not looked up.
    bool On(std::string_view path) const { return Present(path) && Flag(path); }
    bool Flag(std::string_view path) const { return method_.ParamByName(path).Working.Flag; }
    // Takes the floating-point field as it is, without looking at the kind; a parameter that may
    // be stored as an integer, choice or list has to go through Integer.
    long double Value(std::string_view path) const {
        return method_.ParamByName(path).Working.Value;
    }
    std::int64_t Integer(std::string_view path) const {
        return IntegerOf(method_.ParamByName(path));
    }
    std::int64_t IntegerOr(std::string_view path, std::int64_t absent) const {
        return Present(path) ? Integer(path) : absent;
    }
    // The technique is found by its position in the set, not by a path, so this depends on the
    // order of the parameters.
    std::int64_t Technique() const { return IntegerOf(method_.Param(2)); }
    Tmethodparameters& Set() const { return method_; }

private:
    Tmethodparameters& method_;
};

std::int32_t CheckedTrunc(long double v) {
    return platform::CheckedNarrow<std::int32_t>(platform::Trunc(v));
}

// The most points a run can count: the instrument takes the count as 32 bits.
constexpr long double kMaxAnnouncedPoints = Tcomarraytranslator::kMaxPointCount;
// NaN fails the range test in PlanReservations and survives addition, so one uncountable level
// makes the total of all levels uncountable too.
constexpr long double kNoCount = std::numeric_limits<long double>::quiet_NaN();

// Points over `seconds` at one point per `interval` (> 0), counted as the translator counts a
// level or a run time: the rounded quotient, at least one; NaN when that is no count.
long double TimedPoints(long double seconds, long double interval) {
    const long double quotient = seconds / interval;
    // Written as a negated range so that a NaN quotient is refused as well. 10 s at 0.5 s gives 20
    // points, 0.2 s at 1 s rounds to 0 and is raised to 1, and a negative time gives kNoCount.
    if (!(quotient >= 0 && quotient <= kMaxAnnouncedPoints)) return kNoCount;
    return std::max<long double>(1, platform::Round(quotient));
}

// The points of each row of a level list ("Levels" or "I_Levels").
std::vector<long double> LevelPoints(const MethodReader& method, const std::string& list,
                                     long double interval) {
    std::vector<long double> points;
    if (!method.Present(list)) return points;
    const std::int64_t rows = method.Integer(list);
    // List rows are numbered from 1, and each row's time is looked up as its own cell below the
    // list's path. A row without a usable time still takes its place as NaN, so positions keep
    // matching the levels.
    for (std::int32_t i = 1; i <= rows; ++i)
        points.push_back(TimedPoints(
            method.Value(list + "." + method_set_values::CellName("time", i)), interval));
    return points;
}

}  // namespace

// The method of the run that starts and what StartMeasurement read of it so far.
struct Tmeasdata_man::StartSettings {
    explicit StartSettings(Tmethodparameters& set) : method(set) {}

    // Constructing the settings also rebuilds the method's index, so the steps of StartMeasurement
    // can read by path at once.
    MethodReader method;
    // ReadRunSwitches fills this and workingRange; OpenRunResult fills group and technique, which
    // stay 0 until then.
    std::int64_t dconfig = 0;
    std::uint8_t workingRange = 0;  // the current range a current step is rounded in
    std::int64_t group = 0;
    std::int64_t technique = 0;
};

// The order carries dependencies. OpenRunResult needs dconfig and the separate-results switches,
// PrepareTechnique writes to the line opened there, and PlanReservations needs the sweep counts.
// BeginJournal comes last because it streams the current line as the earlier steps left it.
void Tmeasdata_man::StartMeasurement() {
    StartSettings run(List().CurrentMethod);
    ResetForRun();
    ReadRunSwitches(run);
    OpenRunResult(run);
    ReadOcpReference(run);
    PrepareTechnique(run);
    PlanReservations(run.group, run.technique);
    ReserveAnnouncedRows();
    BeginJournal();
}

void Tmeasdata_man::ResetForRun() {
    splitSaveFailed_ = false;
    TkxResultlist& list = List();
    // The results of an earlier run are finished, whatever happened to them since.
    for (std::int32_t i = 1; i <= list.Count(); ++i) list.GetResult(i).Recording = false;
    // Both ReadRunSwitches and OpenRunResult may clear the list, so the pointer is dropped first
    // and set again once the new result exists.
    currentLine_ = nullptr;
    startTime_ = clock_.Now();
    splitResults_ = false;
    corrosionLineIndex_ = 1;
    corrosionMonitor_ = false;
    sweepOverloads_.clear();
    overloadedRatePoints_.clear();
    ratePointOverloads_ = 0;
    sweepPoints_ = 0;

    trimCount_ = 0;
    vertexByCount_ = false;
    changes_.runStarted = true;
    multiChannelRecord_ = false;
    twoValueRecord_ = false;
    openCircuitPotential_ = 0;
    // ReadOcpReference may invert this flag without having set it, so it needs a known value at
    // each start.
    startRelativeToOcp_ = false;
    rsCsPending_ = false;
    timingRecord_ = false;
    pdaModule_ = false;
    recordBoth_ = false;
    lastAutosaveTime_ = startTime_;
    secondHarmonic_ = false;
    raw_.Set(PointRecord::kLevelStart | PointRecord::kDirection, false);
}

void Tmeasdata_man::ReadRunSwitches(StartSettings& run) {
    const MethodReader& method = run.method;
    // Two separate bits are tested: a value of 2 sets only multiSine_, 4 only configBit2_, and 6
    // both. A method without the parameter sets neither.
    const std::int64_t mconfig = method.IntegerOr("Mconfig", 0);
    multiSine_ = (mconfig & 2) == 2;
    configBit2_ = (mconfig & 4) == 4;

    dataReduction_ = method.On("Data reduction");
    if (dataReduction_) {
        // Magnitudes are taken, so a threshold entered with a minus sign works like the positive
        // one.
        potentialThreshold_ = std::fabs(method.Value("Data reduction.min E delta"));
        currentThreshold_ = std::fabs(method.Value("Data reduction.min I delta"));
        intervalThreshold_ = std::fabs(method.Value("Data reduction.max interval"));
        // One usable threshold, potential or current, is enough to keep reduction on; the interval
        // alone is not, since it is not part of this test. The result also matters to
        // PlanReservations, which plans nothing while reduction is on.
        if (potentialThreshold_ < kReductionFloor && currentThreshold_ < kReductionFloor)
            dataReduction_ = false;
        lastKept1_ = kReductionStart;
        lastKept2_ = kReductionStart;
        lastKept3_ = 0.0L;
    }

    // This points at the parameter inside the method set, not at a copy, so it holds only as long
    // as that parameter stays in place.
    pulseDefinition_ =
        method.Present("PulseDefinition") ? &method.Set().ParamByName("PulseDefinition") : nullptr;
    if (method.On("Modules")) pdaModule_ = method.Flag("Modules.PDA");

    // Bit 4 marks a FastScan run here, and bit 1 is read in OpenRunResult as current control; a
    // value of 5 sets both.
    run.dconfig = method.Integer("Dconfig");
    fastScanRun_ = (run.dconfig & 4) == 4;

    cyclesSeparate_ = method.On("Cycles separate");
    levelsSeparate_ = method.On("Levels separate");
    splitResults_ = false;
    if (cyclesSeparate_) splitResults_ = method.Integer("Cycles") > 1;
    // With both switches on, this assignment replaces the one for cycles, so the number of levels
    // decides. Three cycles of a single level then leave splitResults_ false, although
    // PrepareTechnique may still change it.
    if (levelsSeparate_) splitResults_ = method.Integer("Levels") > 1;

    if (method.Present("RecordBoth")) recordBoth_ = method.Flag("RecordBoth");

    SetStatusText(2, "");
    SetStatusText(3, "");

    cycleNumber_ = 1;
    levelNumber_ = 1;
    pointCounter_ = 0;
    ocpRecordCounts_ = {0, 0};

    calibrationMode_ =
        platform::CheckedNarrow<std::uint16_t>(method.IntegerOr("Calibration mode", 0));
    run.workingRange = platform::CheckedNarrow<std::uint8_t>(method.IntegerOr("Current Range", 0));

    if (method.On("Tessel32_allchannels")) {
        channelCount_ =
            platform::CheckedNarrow<std::int32_t>(method.Integer("Tessel32_allchannels.Nchannels"));
        // The list is emptied before OpenRunResult adds this run's line, so the line becomes the
        // first result.
        List().Clear();
    } else {
        channelCount_ = 32;
    }
}

// Opens the line the run records into. Group and technique are settled first because they decide
// whether earlier results are cleared or the new one is added behind them.
void Tmeasdata_man::OpenRunResult(StartSettings& run) {
    TkxResultlist& list = List();
    const MethodReader& method = run.method;
    run.group = platform::CheckedNarrow<std::uint16_t>(method.Integer("Method"));
    run.technique = method.Technique();
    const std::int64_t group = run.group;
    if (group == kCyclicVoltammetry || cyclesSeparate_ || levelsSeparate_ ||
        (group == kImpedance && run.technique == 2))
        list.Clear();

    list.StartNewResult();
    resultNumber_ = list.Count();
    list.GetCurrentResult().IndexRecord.StartTime = startTime_;
    // Fetched by its number after StartNewResult, since the new result is the last in the list.
    // Later steps write its name and reserve its rows through this pointer.
    currentLine_ = &list.GetResult(list.Count());
    currentLine_->Recording = true;

    if (method.Present("Data Options")) {
        currentLine_->SetDataOption(1, method.Value("Data Options.E_correction"));
        currentLine_->SetDataOption(2, method.Value("Data Options.Area"));
        currentLine_->SetDataOption(3, method.Value("Data Options.Cap0"));
    }

    raw_.currentRange = platform::CheckedNarrow<std::uint8_t>(method.Integer("Current Range"));
    if (method.On("BiStat"))
        raw_.secondRange =
            platform::CheckedNarrow<std::uint8_t>(method.Integer("BiStat.Current Range"));

    impedanceRun_ = group == kImpedance;
    // Bit 1 of dconfig. PrepareTechnique passes this on for the linear and cyclic sweep groups,
    // while the electroanalysis, impedance and corrosion sweeps are prepared under potential
    // control whatever it says.
    currentControl_ = (run.dconfig & 1) == 1;
    potentialRange_ =
        platform::CheckedNarrow<std::uint16_t>(method.IntegerOr("Potential range", 0));
}

void Tmeasdata_man::ReadOcpReference(const StartSettings& run) {
    const MethodReader& method = run.method;
    // Potentials relative to the open-circuit potential: the later settings win.
    if (method.On("Apply wrt OCP")) {
        startRelativeToOcp_ = method.Flag("Apply wrt OCP.Estart wrt OCP");
        recordRealE_ = method.Flag("Apply wrt OCP.Record real E");
        // The expression is true exactly when the two flags are equal: start relative with real E
        // recorded, or neither. With only one of them set it is false.
        potentialRelativeToOcp_ = recordRealE_ ? startRelativeToOcp_ : !startRelativeToOcp_;
    } else {
        potentialRelativeToOcp_ = false;
    }
    // When this group is on, it overwrites all three values that "Apply wrt OCP" may have set;
    // when it is off, they stand.
    if (method.On("vs Eoc")) {
        startRelativeToOcp_ = method.Flag("vs Eoc.Estart wrt OCP");
        recordRealE_ = method.Flag("vs Eoc.Record real E");
        potentialRelativeToOcp_ = recordRealE_ ? startRelativeToOcp_ : !startRelativeToOcp_;
    }
    // Presence alone counts here. The start flag is inverted, not set, so this must run after both
    // groups above: a start flag of true ends up false, and with both groups off the false from
    // ResetForRun ends up true.
    if (method.Present("Repeat interval")) {
        potentialRelativeToOcp_ = true;
        startRelativeToOcp_ = !startRelativeToOcp_;
    }
}

// Sets sweepKind_, which AnnouncedPoints later uses to choose its count: 1 takes the linear
// sweep's points, 2 the cyclic sweep's, 3 the timed points, and 0 or 4 announce nothing.
void Tmeasdata_man::PrepareTechnique(const StartSettings& run) {
    const MethodReader& method = run.method;
    const std::int64_t group = run.group;
    const std::int64_t technique = run.technique;
    const std::uint8_t workingRange = run.workingRange;
    // The comparison relies on the numeric order of the group constants; a group numbered at or
    // above kElectroAnalysis gets no charge integration.
    chargeIntegration_ =
        record_ != nullptr && record_->GetAutoChargeCalc() && group < kElectroAnalysis;
    analyticalTechnique_ = -1;

    sweepKind_ = 0;
    switch (group) {
        case kLinearSweep:
            sweepKind_ = 1;
            PrepareLinearSweep(currentControl_, workingRange);
            break;
        case kCyclicVoltammetry:
            sweepKind_ = 2;
            PrepareCyclicSweep(currentControl_, workingRange, true);
            break;
        case kTransients:
            sweepKind_ = 3;
            // Naming the first cycle needs the line from OpenRunResult, so this cannot run before
            // it.
            if (method.Present("Cycles") && method.Integer("Cycles") != 1) {
                SetStatusText(3, "cycle 1");
                currentLine_->Name = "cycle 1";
            }
            if (technique == 2 || technique == 3) recordBoth_ = true;
            if (technique == 2) {
                sweepKind_ = 4;
                SetSignalMonitorACMode();
            }
            break;
        case kElectroAnalysis:
            PrepareElectroAnalysis(run);
            break;
        case kImpedance:
            SetSignalMonitorACMode();
            // Overrides the range that OpenRunResult may have read from "BiStat".
            raw_.secondRange = 0;
            timingRecord_ = true;
            impedancePointCount_ = 0;
            if (technique > 1) {
                // The sweep gives start, step and count, but sweepKind_ stays 0, so no rows are
                // reserved from sweepPoints_ for these techniques. Results are split whatever
                // ReadRunSwitches decided.
                PrepareLinearSweep(false, workingRange);
                splitResults_ = true;
            }
            break;
        case kCorrosion:
            PrepareCorrosion(run);
            break;
        default:
            break;
    }
}

void Tmeasdata_man::PrepareElectroAnalysis(const StartSettings& run) {
    const MethodReader& method = run.method;
    const std::int64_t technique = run.technique;
    // Other groups keep the -1 set in PrepareTechnique, so a value from 0 up identifies an
    // electroanalysis run.
    analyticalTechnique_ = static_cast<std::int32_t>(technique);
    switch (technique) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
            sweepKind_ = 1;
            PrepareLinearSweep(false, run.workingRange);
            break;
        case 5:
            sweepKind_ = 3;
            break;
        default:
            break;
    }
    // Only the width of the potential window counts, not its direction: a sweep from 0 to -1 gives
    // the same factor as one from -1 to 0. sweepKind_ stays 0 for this technique.
    if (technique == 4)
        strippingFactor_ =
            0.08192 /
            std::fabs(static_cast<double>(method.Value("E start") - method.Value("E end")));
    // These two get the AC settings on top of what the switch chose: technique 3 is also a linear
    // sweep, technique 5 a timed run.
    if (technique == 3 || technique == 5) {
        acAmplitude_ = static_cast<double>(method.Value("Amplitude"));
        SetSignalMonitorACMode();
        secondHarmonic_ = method.Flag("2nd harmonic");
    }
}

void Tmeasdata_man::PrepareCorrosion(const StartSettings& run) {
    const std::int64_t technique = run.technique;
    switch (technique) {
        case 0:
        case 5:
            sweepKind_ = 3;
            break;
        case 1:
        case 2:
        case 3:
        case 6:
            sweepKind_ = 1;
            PrepareLinearSweep(false, run.workingRange);
            if (technique == 6) {
                // With this flag set, AnnouncedPoints returns nothing, even though the sweep just
                // prepared has a point count.
                corrosionMonitor_ = true;
                ComputeCorrosionFactor();
            }
            break;
        case 4:
            sweepKind_ = 2;
            // Passing false for the last argument makes the sweep return to its start and skips
            // the scan count, the cycle name and the points per cycle.
            PrepareCyclicSweep(false, run.workingRange, false);
            break;
        default:
            break;
    }
    if (technique == 5) recordBoth_ = true;
}

// Derives start, signed step and point count of a one-way sweep. The step goes through the device
// configuration when there is one, so the count follows the step the device can make, not the one
// entered.
void Tmeasdata_man::PrepareLinearSweep(bool underCurrentControl, std::uint8_t workingRange) {
    Tmethodparameters& set = List().CurrentMethod;
    long double start;
    long double end;
    long double step;
    if (underCurrentControl) {
        start = set.ParamByName("I start").Working.Value;
        end = set.ParamByName("I end").Working.Value;
        step = deviceConf_ != nullptr ? deviceConf_->QuantizeCurrent(
                                            workingRange, set.ParamByName("I step").Working.Value)
                                      : set.ParamByName("I step").Working.Value;
    } else {
        start = set.ParamByName("E start").Working.Value;
        end = set.ParamByName("E end").Working.Value;
        step = deviceConf_ != nullptr
                   ? deviceConf_->QuantizePotential(set.ParamByName("E step").Working.Value)
                   : set.ParamByName("E step").Working.Value;
    }
    sweepStart_ = start;
    // The sign comes from the direction of the sweep; the sign entered for the step is ignored.
    sweepStep_ = start <= end ? std::fabs(step) : -std::fabs(step);
    // From 0.5 to -0.5 in steps of 0.25 the quotient is 4, and the starting point makes it 5
    // points. The tolerance keeps a quotient such as 3.9999 from being cut to 3. A zero step gives
    // 0 points, which PlanReservations refuses, so nothing is reserved.
    sweepPoints_ = step == 0 ? 0 : std::trunc(std::fabs((end - start) / step) + kStepTolerance) + 1;
}

// Counts the points up to each vertex. With start 0, vertices 1 and -1 and a step of 0.25, the
// first vertex is at point 5, the second lies 8 steps further at point 13, and a full cycle has 2
// x 8 + 1 = 17 points. With full false the second vertex is the start, so the counts become 5 and
// 9.
void Tmeasdata_man::PrepareCyclicSweep(bool underCurrentControl, std::uint8_t workingRange,
                                       bool full) {
    Tmethodparameters& set = List().CurrentMethod;
    long double start;
    long double step;
    long double vertex1;
    long double vertex2;
    if (underCurrentControl) {
        start = set.ParamByName("I start").Working.Value;
        step = set.ParamByName("I step").Working.Value;
        if (deviceConf_ != nullptr) step = deviceConf_->QuantizeCurrent(workingRange, step);
        vertex1 = set.ParamByName("Ivertex 1").Working.Value;
        vertex2 = set.ParamByName("Ivertex 2").Working.Value;
    } else {
        start = set.ParamByName("E start").Working.Value;
        step = set.ParamByName("E step").Working.Value;
        if (deviceConf_ != nullptr) step = deviceConf_->QuantizePotential(step);
        vertex1 = set.ParamByName("Vertex 1").Working.Value;
        vertex2 = set.ParamByName("Vertex 2").Working.Value;
    }
    step = std::fabs(step);
    sweepStart_ = start;
    sweepStep_ = step;
    // A corrosion sweep returns to where it started.
    if (!full) vertex2 = start;

    // Counted in 64 bits: a tiny step over wide vertices gives counts that fit one by one but
    // not summed.
    const std::int64_t toFirst = std::abs(std::int64_t{CheckedTrunc((vertex1 - start) / step)}) + 1;
    const std::int64_t between =
        std::abs(std::int64_t{CheckedTrunc((vertex1 - vertex2) / step + kStepTolerance)});
    // Narrowed only after the sum has been formed in 64 bits, so the addition itself cannot
    // overflow.
    pointsToFirstVertex_ = platform::CheckedNarrow<std::int32_t>(toFirst);
    pointsToSecondVertex_ = platform::CheckedNarrow<std::int32_t>(toFirst + between);
    descendingFirst_ = vertex2 < vertex1;
    // The recorded direction bit has to agree with descendingFirst_; it is set when the second
    // vertex lies below the first.
    raw_.Set(PointRecord::kDirection, descendingFirst_);
    if (!full) return;

    const std::int64_t scans = IntegerOf(set.ParamByName("N scans"));
    // Replaces what ReadRunSwitches derived from the separate cycles and levels: for a full cyclic
    // sweep only the number of scans decides.
    splitResults_ = scans > 1;
    SetStatusText(3, "cycle 1");
    currentLine_->Name = "cycle 1";
    runningSetValue_ = start;
    // A FastScan run takes its cycle length from the channel; without a channel the count derived
    // from the vertices is used.
    if (fastScanRun_ && channel_ != nullptr)
        pointsPerCycle_ = channel_->FastScanPointsPerCycle();
    else
        pointsPerCycle_ = platform::CheckedNarrow<std::int32_t>(2 * between + 1);
    if (set.Exists("Mode") && IntegerOf(set.ParamByName("Mode")) != 0) {
        vertexByCount_ = true;
        // The count's two low bytes, as the instrument reads them.
        const auto low = static_cast<std::uint8_t>(scans % 256);
        // 300 scans split into 44 and 1 and are put together as 300 again; 65541 scans leave only
        // 5, because higher bytes are dropped.
        const auto high = static_cast<std::uint8_t>((scans / 256) % 256);
        raw_.SetCycleNumber(static_cast<std::uint16_t>(low | high << 8));
    }
}

// Returns one count per result that will be opened, or an empty list when the number cannot be
// foretold. It reads sweepKind_, the sweep counts and the separate switches, so the technique must
// have been prepared before.
std::vector<long double> Tmeasdata_man::AnnouncedPoints(std::int64_t group,
                                                        std::int64_t technique) const {
    const MethodReader method(List().CurrentMethod);
    // The points of a multi-electrode run go to the electrodes' curves, those of a corrosion
    // monitor to its analog lines.
    if (method.On("Tessel32_allchannels") || corrosionMonitor_) return {};
    switch (sweepKind_) {
        case 1:
            return {sweepPoints_};
        case 2:
            // Each cycle of a cyclic sweep is a result of its own; a corrosion sweep goes to the
            // vertex and back once.
            return {static_cast<long double>(group == kCyclicVoltammetry ? pointsPerCycle_
                                                                         : pointsToSecondVertex_)};
        case 3:
            break;
        default:
            return {};
    }
    const long double interval = List().SampleInterval;
    // The negated test refuses a NaN interval along with zero and negative ones, so TimedPoints
    // divides by a positive number.
    if (!(interval > 0)) return {};
    if (group != kTransients || technique > 1) {
        if (!method.Present("Run time")) return {};
        return {TimedPoints(method.Value("Run time"), interval)};
    }
    // Logarithmic timing widens the intervals as the level goes on.
    if (method.On("Logarithmic timing")) return {};
    // With levels of 2 s and 3 s at an interval of 0.5 s this is {4, 6}. Separate levels keep the
    // two counts; otherwise 3 cycles in one line announce 30 points, and separate cycles announce
    // 10 for each line.
    std::vector<long double> levels =
        LevelPoints(method, technique == 1 ? "I_Levels" : "Levels", interval);
    if (levelsSeparate_ || levels.empty()) return levels;
    // A cycle count below 1 is raised to 1, so the total is not zeroed or made negative.
    const long double cycles =
        cyclesSeparate_ ? 1 : std::max<std::int64_t>(method.IntegerOr("Cycles", 1), 1);
    return {std::accumulate(levels.begin(), levels.end(), 0.0L) * cycles};
}

void Tmeasdata_man::PlanReservations(std::int64_t group, std::int64_t technique) {
    // Emptied before the early returns, so a run that plans nothing does not reserve by the counts
    // of the run before.
    resultRows_.clear();
    openedResults_ = 0;
    // Data reduction keeps a share of the points that nobody knows beforehand.
    if (dataReduction_) return;
    // Beyond the maximum scan length a line is streamed to its CSV copy and trimmed, so it holds
    // at most that and the point that trims it; a FastScan line keeps every point.
    const long double linePoints =
        fastScanRun_ ? kMaxAnnouncedPoints : ProgramDataHandlingOptions().MaxScanPoints() + 1.0L;
    for (const long double points : AnnouncedPoints(group, technique)) {
        // Zero, negative, NaN and too large counts all fail this test, and a single bad one drops
        // the whole plan, because the remaining entries would no longer line up with the results.
        if (!(points >= 1 && points <= kMaxAnnouncedPoints)) {
            // An announcement beyond what the instrument can count is not to be trusted.
            resultRows_.clear();
            return;
        }
        // With a maximum scan length of 1000, a sweep of 5000 points reserves 1001 rows and one of
        // 101 points reserves 101.
        resultRows_.push_back(static_cast<std::int32_t>(std::min(points, linePoints)));
    }
}

void Tmeasdata_man::ReserveAnnouncedRows() {
    if (resultRows_.empty() || currentLine_ == nullptr) return;
    // The plan is used in rotation: with {4, 6} successive calls reserve 4, 6, 4, 6, so levels
    // repeated in later cycles find their own size again. Each call must therefore belong to one
    // newly opened result, in order.
    const std::int32_t rows = resultRows_[openedResults_ % resultRows_.size()];
    ++openedResults_;
    // Reserving only spares later growth, so a failure here must not stop the start of the run.
    try {
        currentLine_->EnsureCapacity(rows);
    } catch (const platform::OverflowError&) {
        // More rows than a line's block can address: the line grows as the points come.
    } catch (const std::bad_alloc&) {
        // No room for the whole run at once; the points may still fit as they come.
    }
}

// Prepares the constant part of the corrosion rate, which still has to be divided by the
// polarization resistance Rp. With Ba and Bc of 0.12, B is about 0.0261; an equivalent weight of
// 28, a density of 7.8 and an area of 1 then give a factor of about 306.
void Tmeasdata_man::ComputeCorrosionFactor() {
    Tmethodparameters& set = List().CurrentMethod;
    Tmethodparameter& options = set.ParamByName("Data Options");
    // The child set's index is rebuilt before that of the whole set, ahead of the "Data Options"
    // paths read below.
    if (options.ChildSet != nullptr) options.ChildSet->RebuildIndex();
    set.RebuildIndex();
    const long double area = set.ParamByName("Data Options.Area").Working.Value;
    const long double weight = set.ParamByName("Data Options.Equivalent Weight").Working.Value;
    const long double density = set.ParamByName("Data Options.Density").Working.Value;
    const long double ba = set.ParamByName("Data Options.Ba").Working.Value;
    const long double bc = set.ParamByName("Data Options.Bc").Working.Value;
    // Both sums are divisors further down. If either is 0 the factor becomes 0 and the status text
    // names the cause; when both are 0, only the Tafel slopes are mentioned.
    if (ba + bc == 0.0L || density * area == 0.0L) {
        corrosionFactor_ = 0.0L;
        SetStatusText(5, ba + bc == 0.0L ? "no corrosion rate: Ba + Bc is 0 (set the Tafel slopes)"
                                         : "no corrosion rate: density x area is 0 (set both)");
        return;
    }
    // Stern-Geary: icorr = B / Rp with B = Ba x Bc / (ln 10 x (Ba + Bc)), the Tafel slopes
    // being per decade; 3272 x icorr (A) x EW / (D x A) is the rate in mm/year.
    const long double ln10 = std::log(2.0L) * std::log2(10.0L);
    corrosionFactor_ = 3272 * weight * (ba * bc / (ln10 * (ba + bc))) / (density * area);
    // 0.0254 mm is a thousandth of an inch, so the rate comes out in mils per year.
    if (ProgramDataLibraryState().Inches()) corrosionFactor_ /= 0.0254L;
}
