#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/protocol_codes.h"
#include "simulator/overload_status.h"
#include "simulator/run_model.h"
#include "simulator/run_model_codes.h"
#include "simulator/run_model_ramp.h"
#include "simulator/simulated_instrument.h"

// The point techniques: sweeps, level lists, pulses and held recordings, one point record per
// point interval.

namespace simulator {

namespace layout = envoption_layout;
using namespace run_codes;

// Sweeps, level lists, mixed-mode stages, pulses and held recordings. Returns why the method
// cannot run, or an empty text.
std::string RunModel::PlanPoints() {
    const DecodedMethod& m = method_;
    const bool sweep = m.group == kLinearSweep || m.group == kCyclicVoltammetry ||
                       (m.group == kCorrosion && IsCorrosionSweep(m.technique));
    const bool levels = m.group == kTransients &&
                        (m.technique == kChronoAmperometry || m.technique == kChronoPotentiometry);
    const bool mixed = m.group == kTransients && m.technique == kMixedMode;
    const bool pulses = m.group == kElectroAnalysis &&
                        (m.technique == kDifferentialPulse || m.technique == kSquareWave ||
                         m.technique == kNormalPulse || m.technique == kPulseBuilder);
    const bool ac = m.group == kElectroAnalysis &&
                    (m.technique == kAcVoltammetry || m.technique == kAcDetection);
    if (ac && m.frequencies.empty()) return "AC method without a frequency";
    if (!sweep && !levels && !pulses && !HeldTechnique() && !mixed && !ac)
        return "technique " + std::to_string(m.technique) + " of group " + std::to_string(m.group) +
               " is not simulated";
    if (currentControlled_ && pulses)
        return "current-controlled pulse techniques are not simulated";
    if (m.autoRange && (currentControlled_ || mixed))
        return "automatic current ranging under current control is not simulated";
    if (ac) sampling_ = Sampling::Ac;
    if (sweep && m.technique == kCurrentAveraging && m.group != kCorrosion)
        sampling_ = Sampling::Mean;
    if (pulses) {
        const std::string refusal = PlanPulses();
        if (!refusal.empty()) return refusal;
    }
    const std::string refusal = mixed ? PlanMixed() : PlanScan();
    if (!refusal.empty()) return refusal;
    if (ramps_.empty()) return "method without points";
    if (m.intervalNs == 0) return "method without a point interval";
    return {};
}

// The sampling of a pulse technique, and whether its pulses fit the point interval.
std::string RunModel::PlanPulses() {
    const DecodedMethod& m = method_;
    if (m.technique == kPulseBuilder) {
        sampling_ = Sampling::PulseBuilder;
        std::uint64_t levelsNs = 0;
        for (const DecodedMethod::Level& level : m.levels)
            levelsNs += level.points * kBuilderTickNs;
        if (m.levels.empty() || m.levels.size() > kBuilderSamples - 1)
            return "pulse of " + std::to_string(m.levels.size()) + " levels (1 to 5 are built)";
        if (levelsNs >= m.intervalNs) return "pulse levels not shorter than the point interval";
        return {};
    }
    sampling_ = m.technique == kDifferentialPulse ? Sampling::DifferentialPulse
                : m.technique == kSquareWave      ? Sampling::SquareWave
                                                  : Sampling::NormalPulse;
    const long double pulseNs = m.pulseTicks * kPulseTickS * 1e9L;
    if (sampling_ != Sampling::SquareWave &&
        (m.pulseTicks == 0 || pulseNs >= static_cast<long double>(m.intervalNs)))
        return "pulse time not shorter than the point interval";
    return {};
}

// The sweep or level list under the method's control, its limits, and the open-circuit
// monitor before it.
std::string RunModel::PlanScan() {
    const DecodedMethod& m = method_;
    PlanSweeps();
    for (Ramp& r : ramps_) r.control = currentControlled_ ? Control::Current : Control::Potential;
    // Limits outside a cyclic polarisation end the scan once passed: on the current under
    // potential control, on the potential under current control.
    if (m.limits && !(m.group == kCorrosion && m.technique == kCyclicPolarisation)) {
        for (Ramp& r : ramps_) {
            r.stopsAbove = r.stopsBelow = r.exitsScan = true;
            r.above = m.limitAbove;
            r.below = m.limitBelow;
        }
    }
    return PlanRestMonitor();
}

void RunModel::PlanSweeps() {
    const DecodedMethod& m = method_;
    const std::int32_t step = m.step;
    const auto branch = [&](std::int32_t from, std::int32_t to, bool includeFrom,
                            std::uint16_t cycle) {
        // The points from `from` towards `to` in whole steps, `from` itself only when asked.
        const std::int32_t steps = step == 0 ? 0 : std::abs(to - from) / step;
        const std::int32_t sign = to >= from ? 1 : -1;
        Ramp ramp;
        ramp.step = sign * step;
        ramp.start = includeFrom ? from : from + ramp.step;
        ramp.count = static_cast<std::uint32_t>(steps + (includeFrom ? 1 : 0));
        ramp.cycle = cycle;
        ramp.rising = sign > 0;
        if (ramp.count > 0) ramps_.push_back(ramp);
        return from + sign * steps * step;
    };
    const bool straight =
        m.group == kLinearSweep || m.group == kElectroAnalysis || m.group == kCorrosion;
    if (HeldTechnique()) {
        // Amperometric detection holds its start potential; the open-circuit monitor holds
        // 0 A and the noise and galvanic recordings 0 V between their electrodes.
        const bool atStart = m.group == kElectroAnalysis;
        if (m.samples > 0 && (m.start || !atStart)) {
            Ramp held;
            held.start = atStart ? *m.start : kMidScale;
            held.count = m.samples;
            ramps_.push_back(held);
        }
    } else if (m.group == kCorrosion && m.technique == kCyclicPolarisation && m.start &&
               m.vertex1 && step > 0) {
        // Out to the vertex, or until the current passes its limit on the sweep's side, and
        // back to the start.
        branch(*m.start, *m.vertex1, true, 1);
        if (!ramps_.empty() && m.limits) {
            ramps_.front().stopsAbove = *m.vertex1 > *m.start;
            ramps_.front().stopsBelow = *m.vertex1 < *m.start;
            ramps_.front().above = m.limitAbove;
            ramps_.front().below = m.limitBelow;
        }
        Ramp back;
        back.count = 1;  // fixed on the way, from where the vertex was
        back.cycle = 1;
        back.returnTo = *m.start;
        ramps_.push_back(back);
    } else if (straight && m.start && m.end && step > 0) {
        branch(*m.start, *m.end, true, 0);
        // A straight sweep has no direction flag; its pulses follow its direction.
        pulseSign_ = ramps_.empty() || ramps_.front().rising ? 1 : -1;
        for (Ramp& r : ramps_) r.rising = false;
    } else if (m.group == kCyclicVoltammetry && m.start && m.vertex1 && m.vertex2 && step > 0) {
        // Each cycle: from the start to the first vertex, to the second, and back to the start.
        // Counted wider than a cycle number, which reaches 65535.
        for (std::uint32_t n = 1; n <= std::max<std::uint16_t>(m.scans, 1); ++n) {
            const auto cycle = static_cast<std::uint16_t>(n);
            const std::int32_t atFirst = branch(*m.start, *m.vertex1, true, cycle);
            const std::int32_t atSecond = branch(atFirst, *m.vertex2, false, cycle);
            branch(atSecond, *m.start, false, cycle);
        }
    } else if (m.group == kTransients && !m.levels.empty()) {
        // The level list once per cycle; a later cycle's first point carries the direction
        // flag, which is how the instrument marks a new cycle of levels.
        const std::uint16_t cycles = std::max<std::uint16_t>(m.cycles, 1);
        for (std::uint32_t n = 1; n <= cycles; ++n) {
            const auto cycle = static_cast<std::uint16_t>(n);
            for (std::size_t i = 0; i < m.levels.size(); ++i) {
                Ramp ramp;
                ramp.start = m.levels[i].code;
                ramp.count = m.levels[i].points;
                ramp.levelMark = i > 0 || cycle > 1;
                ramp.rising = cycle > 1 && i == 0;
                ramp.cycle = cycles > 1 ? cycle : 0;
                if (ramp.count > 0) ramps_.push_back(ramp);
            }
        }
    }
}

// Sweeps relative to the open-circuit potential: the open cell for the monitor time, then the
// sweep from where it stood; the corrosion rate monitor repeats both for its scans.
std::string RunModel::PlanRestMonitor() {
    const DecodedMethod& m = method_;
    if (!m.restRelative) return {};
    if (m.startFromRest != m.endFromRest)
        return "a sweep partly relative to the open-circuit potential is not simulated";
    if (!m.startFromRest) return {};
    Ramp rest;
    rest.start = kMidScale;
    rest.count = 1;
    rest.control = Control::OpenCell;
    rest.silent = true;
    rest.intervalNs = std::max<std::uint64_t>(m.monitorS, 1) * 1'000'000'000ull;
    const std::vector<Ramp> sweep = ramps_;
    const bool repeated = m.group == kCorrosion && m.technique == kCorrosionRateMonitor;
    const std::uint16_t scans = repeated ? std::max<std::uint16_t>(m.scans, 1) : 1;
    ramps_.clear();
    for (std::uint16_t scan = 0; scan < scans; ++scan) {
        ramps_.push_back(rest);
        for (Ramp r : sweep) {
            r.fromRest = true;
            ramps_.push_back(r);
        }
        // The host takes each sweep of the monitor as a whole when its end is marked.
        ramps_.back().endsWaveform = repeated;
    }
    return {};
}

bool RunModel::HeldTechnique() const {
    const DecodedMethod& m = method_;
    return (m.group == kElectroAnalysis &&
            (m.technique == kAmperometricDetection || m.technique == kAcDetection)) ||
           (m.group == kTransients && m.technique == kElectrochemicalNoise) ||
           (m.group == kCorrosion &&
            (m.technique == kOpenCircuitMonitor || m.technique == kGalvanicCorrosion));
}

bool RunModel::RecordsBoth() const {
    return (method_.group == kTransients && method_.technique == kElectrochemicalNoise) ||
           (method_.group == kCorrosion && method_.technique == kGalvanicCorrosion);
}

std::uint16_t RunModel::PointPotentialWord(long double volts) const {
    if (!currentControlled_ && method_.stages.empty() && !RecordsBoth())
        return PotentialWord(volts);
    // Under current control, in mixed-mode stages and in the recordings of both current and
    // potential (noise, galvanic corrosion) the host reads the potential through the potential
    // range's gain and takes the electrode offset off: the inverse of both. Sent without it,
    // a noise record's potential noise would arrive scaled by the range's gain.
    const long double scale = conf_.PotentialScale();
    return PotentialWord(conf_.UnscaleByGain(
        method_.potentialRange,
        volts * scale + record_.Get(layout::kElOffset) / record_.Get(layout::kElGain)));
}

void RunModel::EmitPoint() {
    const Ramp& ramp = ramps_[ramp_];
    if (rampPoint_ == 0) {
        offset_ = 0.0L;
        if (ramp.relative)
            offset_ = ramp.control == Control::Potential ? lastPotential_ : lastCurrent_;
        if (ramp.fromRest) offset_ = restPotential_;
    }
    const std::int32_t code = ramp.start + static_cast<std::int32_t>(rampPoint_) * ramp.step;
    lastCode_ = code;
    const long double dt = static_cast<long double>(pointNs_) * 1e-9L;
    if (ramp.silent) {
        Hold(ramp, Level(ramp, code), dt);
        Advance(false);
        return;
    }
    switch (sampling_) {
        case Sampling::PulseBuilder:
            EmitPulseBuilder(ramp, code);
            return;
        case Sampling::Stripping:
            EmitStrippingBin();
            return;
        case Sampling::Ac:
            SendAcBlock(method_.frequencies.front(), Hold(ramp, Level(ramp, code), dt), false);
            Advance(false);
            return;
        default:
            break;
    }
    const std::uint16_t watched = SendPoint(ramp, SamplePoint(ramp, code, dt));
    // A stage's limit: on the current under potential control, else on the potential.
    const bool stop =
        (ramp.stopsAbove && watched > ramp.above) || (ramp.stopsBelow && watched < ramp.below);
    if (stop && ramp.exitsScan) {
        Finish();
        return;
    }
    Advance(stop);
}

// The two readings of a point record: the current and the potential, or a pulse technique's
// two currents.
RunModel::PointSample RunModel::SamplePoint(const Ramp& ramp, std::int32_t code, long double dt) {
    const long double pulseS = method_.pulseTicks * kPulseTickS;
    const std::int32_t pulse = pulseSign_ * static_cast<std::int32_t>(method_.pulseCode);
    PointSample s;
    switch (sampling_) {
        case Sampling::End:
        case Sampling::Mean: {
            const CellReading& r = Hold(ramp, Level(ramp, code), dt);
            s.first = sampling_ == Sampling::Mean ? r.meanCurrent : r.current;
            s.potential = r.potential;
            s.secondElectrode =
                sampling_ == Sampling::Mean ? secondReading_.meanCurrent : secondReading_.current;
            break;
        }
        case Sampling::DifferentialPulse:
            s.first = Hold(ramp, Level(ramp, code), dt - pulseS).current;
            s.second = Hold(ramp, Level(ramp, code + pulse), pulseS).current;
            break;
        case Sampling::SquareWave:
            s.first = Hold(ramp, Level(ramp, code + pulse), dt / 2).current;
            s.second = Hold(ramp, Level(ramp, code - pulse), dt / 2).current;
            break;
        case Sampling::NormalPulse:
            s.first = Hold(ramp, Level(ramp, *method_.start), dt - pulseS).current;
            s.second = Hold(ramp, Level(ramp, code), pulseS).current;
            break;
        case Sampling::PulseBuilder:
        case Sampling::Ac:
        case Sampling::Stripping:
            break;
    }
    return s;
}

// Sends the point record of one sample and returns the word its stage's limit watches.
std::uint16_t RunModel::SendPoint(const Ramp& ramp, const PointSample& s) {
    const bool pulses = sampling_ != Sampling::End && sampling_ != Sampling::Mean;
    const std::uint8_t range = RangeFor(s.first, pulses ? s.second : 0.0L);
    const std::uint16_t currentWord = CurrentWord(range, s.first);
    const bool secondElectrode = method_.secondElectrode;
    const std::uint16_t secondWord = pulses ? CurrentWord(range, s.second)
                                     : secondElectrode
                                         ? SecondCurrentWord(method_.secondRange, s.secondElectrode)
                                         : PointPotentialWord(s.potential);
    // The instrument's thresholds, and a word its converter clipped.
    const long double externalV = ExternalInputV ? ExternalInputV() : 0.0L;
    std::uint8_t status = OverloadBits(conf_, record_, {range, s.first, s.potential, externalV});
    if (pulses)
        status |= OverloadBits(conf_, record_, {range, s.second, 0.0L, 0.0L}) & kCurrentOverloadBit;
    const auto rail = [](std::uint16_t w) { return w == 0 || w == 65535; };
    if (rail(currentWord) || (pulses && rail(secondWord))) status |= kCurrentOverloadBit;
    if (!pulses && !secondElectrode && rail(secondWord)) status |= kPotentialOverloadBit;
    std::uint8_t flags = 0;
    if (ramp.levelMark && rampPoint_ == 0) flags |= kLevelFlag;
    if (ramp.rising && (method_.group != kTransients || rampPoint_ == 0)) flags |= kRisingFlag;

    std::array<std::uint8_t, 12> record{'D', kPointRecord};
    std::size_t at = PutWord(record, 2, currentWord);
    at = PutWord(record, at, secondWord);
    at = PutWord(record, at, ramp.cycle);
    record[at++] = range;
    record[at++] = secondElectrode ? method_.secondRange : 0;
    record[at++] = status;
    record[at] = flags;
    instrument_.SendRunRecord(record);
    ++sent_;
    return ramp.control == Control::Potential ? currentWord : secondWord;
}

// The delay at the staircase level, then each level at its offset from it, a sample at each
// period's end: the delay's and the first level's in the point words, the second to fourth
// level's in bytes 10 to 15 and the fifth's in bytes 4 and 5, where the host reads them.
void RunModel::EmitPulseBuilder(const Ramp& ramp, std::int32_t code) {
    std::uint64_t levelsNs = 0;
    for (const DecodedMethod::Level& level : method_.levels)
        levelsNs += level.points * kBuilderTickNs;
    const std::uint8_t range = method_.currentRange;
    std::array<long double, kBuilderSamples> currents{};
    currents[0] =
        Hold(ramp, Level(ramp, code), static_cast<long double>(pointNs_ - levelsNs) * 1e-9L)
            .current;
    for (std::size_t i = 0; i < method_.levels.size(); ++i) {
        const DecodedMethod::Level& level = method_.levels[i];
        if (level.points == 0) continue;
        const long double seconds = static_cast<long double>(level.points * kBuilderTickNs) * 1e-9L;
        currents[i + 1] = Hold(ramp, Level(ramp, code + level.code - kMidScale), seconds).current;
    }
    std::array<std::uint16_t, kBuilderSamples> words;
    std::uint8_t status = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = CurrentWord(range, currents[i]);
        status |=
            OverloadBits(conf_, record_, {range, currents[i], 0.0L, 0.0L}) & kCurrentOverloadBit;
        if (words[i] == 0 || words[i] == 65535) status |= kCurrentOverloadBit;
    }
    std::array<std::uint8_t, 18> record{'D', kPulseLevelRecord};
    PutWord(record, 2, words[0]);
    PutWord(record, 4, words[1]);
    PutWord(record, 6, words[5]);
    record[8] = range;
    record[10] = status;
    PutWord(record, 12, words[2]);
    PutWord(record, 14, words[3]);
    PutWord(record, 16, words[4]);
    instrument_.SendRunRecord(record);
    ++sent_;
    Advance(false);
}

// A return branch starts one step from where the last point stood; false when it has no point.
bool RunModel::TurnBack(Ramp& ramp) const {
    const std::int32_t distance = *ramp.returnTo - lastCode_;
    const std::int32_t step = method_.step;
    ramp.step = (distance >= 0 ? 1 : -1) * step;
    ramp.start = lastCode_ + ramp.step;
    ramp.count = static_cast<std::uint32_t>(std::abs(distance) / step);
    ramp.rising = distance > 0;
    return ramp.count > 0;
}

}  // namespace simulator
