/*
 * Plays a measuring instrument: answers the host's queries from a calibration record, and turns an
 * uploaded method into records that fall due on a virtual clock. Start decodes the method, plans
 * it into a list of ramps and sets the first due time. After that the clock drives the run: Tick
 * adds elapsed time to the run time, EmitDue sends what has fallen due, and Advance moves to the
 * next point, the next ramp or the end. The word functions invert the host's conversions with the
 * same record that is served to the host.
 */
#include "simulator/run_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "instrument/i_config.h"
#include "instrument/protocol_codes.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/rounding.h"
#include "simulator/run_model_codes.h"
#include "simulator/run_model_ramp.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace layout = envoption_layout;
using namespace run_codes;

constexpr const char* kSecondElectrodeRefusal =
    "a second working electrode is simulated beside potential-controlled sweeps, levels and "
    "recordings only";

RunModel::RunModel(SimulatedInstrument& instrument, platform::VirtualClock& clock, CellModel cell)
    : instrument_(instrument), clock_(clock), cell_(cell), runCell_(cell) {
    conf_.SetRecord(record_);
    record_.SetText(layout::kStoredSerial, instrument_.Device().Info().serialNumber);
    SetSimulatorCalibration(record_);
    ServeRecord();
    instrument_.OnQuery = [this](std::uint8_t code, std::span<const std::uint8_t> parameters,
                                 std::span<std::uint8_t, 8> result) {
        return AnswerQuery(code, parameters, result);
    };
    instrument_.OnFrame =
        [this](const HostFrame& frame) -> std::optional<std::vector<std::uint8_t>> {
        if (frame.lead == kPauseByte && running_) paused_ = !paused_;
        return std::nullopt;
    };
    instrument_.OnScanStart = [this] { Start(); };
    instrument_.OnScanStop = [this] { Stop(); };
    lastTick_ = clock_.TickCount();
    actor_ = clock_.AddActor([this] { Tick(); }, [this] { return MsUntilDue(); });
}

// The actor and the four handlers capture this, so they are taken off before the members die; the
// clock and the instrument live on and would otherwise call into a destroyed model.
RunModel::~RunModel() {
    clock_.RemoveActor(actor_);
    instrument_.OnQuery = nullptr;
    instrument_.OnFrame = nullptr;
    instrument_.OnScanStart = nullptr;
    instrument_.OnScanStop = nullptr;
}

void RunModel::SetSimulatorCalibration(TEnvoptionfile& record) {
    // Deliberately uneven values: every one differs from the defaults, and none makes two
    // conversions agree by accident.
    record.Set(layout::kInputChannelX.adcOffset, 32761.5L);
    record.Set(layout::kInputChannelX.adcGain, 1.0L / 7911.0L);
    record.Set(layout::kInputChannelY.adcOffset, 32773.25L);
    record.Set(layout::kInputChannelY.adcGain, 1.0L / 2987.0L);
    for (std::size_t k = 0; k < 16; ++k) {
        record.Set(layout::kInputChannelX.gain[k], 1.0L + 0.0013L * (k + 1));
        record.Set(layout::kInputChannelY.gain[k], 1.0L - 0.0011L * (k + 1));
    }
    record.Set(layout::kElGain, 0.9968L);
    record.Set(layout::kElOffset, 0.0021L);
    for (std::size_t r = 0; r < 14; ++r) {
        record.Set(layout::kCurrentRangeGain[r], 1.0L + 0.0007L * (r + 1));
        record.Set(layout::kCurrentRangeOffset[r], 0.0009L * (r % 3 + 1));
    }
    for (std::size_t w = 0; w <= I_config::kHighestBiStatRange; ++w) {
        record.Set(layout::kBiStatRangeGain[w], 1.0L - 0.0006L * (w + 1));
        record.Set(layout::kBiStatRangeOffset[w], -0.0007L * (w % 4 + 1));
    }
    record.UpdateChecksum();
}

void RunModel::ServeRecord() {
    // The checksum comes first because the identity below carries it to the host.
    record_.UpdateChecksum();
    const auto block = [](auto span) {
        return std::vector<std::uint8_t>(span.begin(), span.end());
    };
    instrument_.SetExtendedBlock(direct_query::kReadCalibration, block(record_.CalibrationBlock()));
    instrument_.SetExtendedBlock(direct_query::kReadFactoryOptions,
                                 block(record_.FactoryOptionBlock()));
    instrument_.SetExtendedBlock(direct_query::kReadPublicOptions,
                                 block(record_.PublicOptionBlock()));
    // The identity answer: serial, the record's checksum, and the option word in its last
    // two bytes, where the host's record keeps them.
    std::array<std::uint8_t, SimulatedInstrument::kIdentityBytes> identity{};
    const std::string serial = record_.GetText(layout::kStoredSerial);
    std::copy_n(serial.begin(), std::min<std::size_t>(serial.size(), 8), identity.begin());
    platform::WriteU32Le(
        &identity[layout::kInstrumentChecksum.Offset() - layout::kInstrumentSerial.Offset()],
        record_.Get(layout::kChecksum));
    platform::WriteU16Le(
        &identity[layout::kInstrumentOptionWord.Offset() - layout::kInstrumentSerial.Offset()],
        record_.Get(layout::kInstrumentOptionWord));
    instrument_.SetIdentity(identity);
}

std::uint8_t RunModel::AnswerQuery(std::uint8_t code, std::span<const std::uint8_t> parameters,
                                   std::span<std::uint8_t, 8> result) {
    if (code == direct_query::kReadConfigByte) {
        const std::uint16_t options = record_.Get(layout::kInstrumentOptionWord);
        // The option word travels as two bytes: for 0x1234, index 12 returns 0x34 and index 13
        // returns 0x12. Other indices leave result as it came.
        switch (parameters[0]) {
            case 12:
                result[0] = static_cast<std::uint8_t>(options & 0xFF);
                break;
            case 13:
                result[0] = static_cast<std::uint8_t>(options >> 8);
                break;
            case 15:
                result[0] = record_.ConfigByte15();
                break;
            default:
                break;
        }
    } else if (code == direct_query::kReadInternalBooster) {
        result[0] = record_.Flags().PowerEdition;
        result[1] = record_.Flags().PowerEdition != 0 ? 1 : 0;
    }
    return 0;
}

std::uint16_t RunModel::CurrentWord(std::uint8_t range, long double amperes) const {
    // The inverse of ((word - adcoffset X) * ADCgain X - range offset) * FS / range gain.
    return conf_.CurrentToAdcCode(range, amperes);
}

std::uint16_t RunModel::PotentialWord(long double volts) const {
    // The inverse of (word - adcoffset Y) * ADCgain Y / el_gain * PotentialScale: a point's
    // potential carries no electrode offset.
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    const long double word =
        volts / conf_.PotentialScale() * record_.Get(layout::kElGain) / record_.Get(y.adcGain) +
        record_.Get(y.adcOffset);
    // The clamp makes a potential beyond the converter's span stick at 0 or 65535 instead of
    // wrapping to an unrelated word. With SetSimulatorCalibration's values 0 V gives 32773.25,
    // sent as 32773.
    return static_cast<std::uint16_t>(platform::Round(std::clamp(word, 0.0L, 65535.0L)));
}

long double RunModel::MeanCurrentWord(std::uint8_t range, long double amperes) const {
    // The inverse of the impedance samples' conversion at gain stage 0:
    // ((v - adcoffset X) * ADCgain X * gainX[0] - range offset) * FS / range gain.
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    long double offset = record_.Get(layout::kCurrentRangeOffset[range]);
    if (record_.HasBooster()) offset += record_.Get(layout::kBstrOffset);
    const long double volts = amperes * record_.Get(layout::kCurrentRangeGain[range]) /
                                  I_config::CurrentRangeFullScale(range) +
                              offset;
    // With SetSimulatorCalibration's values and no booster, 0 A on range 0 leaves only the offset
    // of 0.0009, and 0.0009 / 1.0013 * 7911 + 32761.5 is about 32768.6.
    return volts / record_.Get(x.gain[0]) / record_.Get(x.adcGain) + record_.Get(x.adcOffset);
}

long double RunModel::MeanPotentialWord(long double volts) const {
    // The inverse of ((v - adcoffset Y) * ADCgain Y * gainY[0] - el_offset) / el_gain *
    // PotentialScale.
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    const long double input = volts / conf_.PotentialScale() * record_.Get(layout::kElGain) +
                              record_.Get(layout::kElOffset);
    return input / record_.Get(y.gain[0]) / record_.Get(y.adcGain) + record_.Get(y.adcOffset);
}

long double RunModel::SecondElectrodeInput(std::uint8_t w, long double amperes) const {
    // The inverse of (v - boffset[w]) * BFS(w) / bgain[w], w above 10 as 10.
    w = std::min(w, I_config::kHighestBiStatRange);
    return amperes * record_.Get(layout::kBiStatRangeGain[w]) / I_config::BistatRangeFullScale(w) +
           record_.Get(layout::kBiStatRangeOffset[w]);
}

long double RunModel::MeanSecondCurrentWord(std::uint8_t w, long double amperes) const {
    // v = (word - adcoffset Y) * ADCgain Y * gainY[0].
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    return SecondElectrodeInput(w, amperes) / record_.Get(y.gain[0]) / record_.Get(y.adcGain) +
           record_.Get(y.adcOffset);
}

std::uint16_t RunModel::SecondCurrentWord(std::uint8_t w, long double amperes) const {
    // A point's v = (word - adcoffset Y) * ADCgain Y, without the gain stage.
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    const long double word =
        SecondElectrodeInput(w, amperes) / record_.Get(y.adcGain) + record_.Get(y.adcOffset);
    return static_cast<std::uint16_t>(platform::Round(std::clamp(word, 0.0L, 65535.0L)));
}

long double RunModel::AppliedPotential(std::uint16_t code) const {
    return conf_.DacToPotential(code);
}

long double RunModel::AppliedCurrent(std::uint8_t range, std::uint16_t code) const {
    const DerivedFlags& flags = record_.Flags();
    // The number of DAC steps from zero to full scale: with 3000, code 35768 gives the range's
    // full scale divided by its gain, and code 29768 the same with the opposite sign.
    const long double counts = (flags.IsBrisane || flags.IsMirlo) ? 8000.0L : 3000.0L;
    return (code - 32768.0L) / counts * I_config::CurrentRangeFullScale(range, record_) /
           record_.Get(layout::kCurrentRangeGain[range]);
}

void RunModel::Start() {
    running_ = false;
    paused_ = false;
    refusal_.clear();
    sent_ = 0;
    ramps_.clear();
    ramp_ = 0;
    rampPoint_ = 0;
    frequency_ = 0;
    runNs_ = 0;
    lastTick_ = clock_.TickCount();
    runCell_ = cell_;
    if (LoadInPlace)
        if (std::optional<CellModel> load = LoadInPlace()) runCell_ = *load;
    try {
        method_ = DecodedMethod::Decode(instrument_.LastMethod());
        const std::span<const MethodEntry> body(instrument_.LastMethod());
        // The check gets the array without its first and last byte. Plan runs only when the check
        // finds nothing, so the first reason found is the one kept.
        refusal_ = UnmodelledSettingOf(body.subspan(1, body.size() - 2));
        if (refusal_.empty()) refusal_ = Plan();
    } catch (const std::invalid_argument& e) {
        method_ = DecodedMethod{};
        refusal_ = e.what();
    }
    if (!refusal_.empty()) {
        instrument_.Device().Send(std::vector<std::uint8_t>{kErrorRecord, kUnsupportedMethodError});
        instrument_.EndScan();
        return;
    }
    cellState_ = SimulateCell(runCell_);
    secondState_.reset();
    if (method_.secondElectrode) {
        // Without a load on its own lead the second electrode gets cell_, not runCell_, so a load
        // in the first electrode's place does not spread to it.
        const std::optional<CellModel> lead =
            SecondLoadInPlace ? SecondLoadInPlace() : std::nullopt;
        secondState_ = SimulateCell(lead.value_or(cell_));
    }
    secondReading_ = CellReading{};
    lastPotential_ = lastCurrent_ = offset_ = 0.0L;
    running_ = true;
    // Needs at least one planned ramp. The first record falls due a whole interval after the
    // start, not at time zero.
    pointNs_ = PointIntervalNs();
    dueNs_ = pointNs_;
}

// What the decoded method asks of the run: the sampling, the control and the ramps. Returns
// why it cannot run, or an empty text.
std::string RunModel::Plan() {
    const DecodedMethod& m = method_;
    currentControlled_ = (m.configuration & kCurrentControlled) != 0;
    conf_.SetHiSpeed((m.configuration & kHiSpeedMode) != 0);
    conf_.SetLinearScan(m.group < kTransients && m.technique == 2 && record_.Flags().HasLinScan);
    sampling_ = Sampling::End;
    pulseSign_ = 1;
    if (m.secondElectrode && currentControlled_) return kSecondElectrodeRefusal;
    std::string refusal;
    if (m.group == kImpedance)
        refusal = PlanImpedance();
    else if (m.group == kElectroAnalysis && m.technique == kStripping)
        refusal = PlanStripping();
    else
        refusal = PlanPoints();
    if (!refusal.empty()) return refusal;
    // The second electrode's current takes the potential's word: only beside a potential-
    // controlled point technique whose records carry the potential there.
    const bool pointSampling = sampling_ == Sampling::End || sampling_ == Sampling::Mean;
    // This test waits until the technique's plan is made, because sampling_ is only preset to End
    // above and a planner may change it.
    if (m.secondElectrode && (!pointSampling || !m.stages.empty() || RecordsBoth()))
        return kSecondElectrodeRefusal;
    PlanPreparation();
    return {};
}

// The pretreatment rows and then the equilibration at the first level go before the scan.
void RunModel::PlanPreparation() {
    std::vector<Ramp> before;
    const Control control = currentControlled_ ? Control::Current : Control::Potential;
    for (const DecodedMethod::Level& row : method_.pretreatment) {
        // A row of no length would become a ramp with interval zero, which PointIntervalNs takes
        // to mean that the ramp has no interval of its own.
        if (row.points == 0) continue;
        Ramp ramp;
        ramp.start = row.code;
        ramp.count = 1;
        ramp.control = control;
        ramp.silent = true;
        // points counts seconds here: 5 becomes 5'000'000'000 ns, which no longer fits in 32 bits,
        // hence the 64-bit factor.
        ramp.intervalNs = row.points * 1'000'000'000ull;
        before.push_back(ramp);
    }
    if (method_.equilibrationS > 0) {
        // The hold copies the first ramp for its level and control, then drops what would move it,
        // shift its level or end it early. ramps_ still starts with the scan here, because the
        // rows above wait in before.
        Ramp ramp = ramps_.front();
        ramp.step = 0;
        ramp.count = 1;
        ramp.silent = true;
        ramp.relative = false;
        ramp.stopsAbove = ramp.stopsBelow = false;
        ramp.intervalNs = method_.equilibrationS * 1'000'000'000ull;
        before.push_back(ramp);
    }
    ramps_.insert(ramps_.begin(), before.begin(), before.end());
}

void RunModel::Stop() {
    // The state is cleared before the callback, so OnRunEnd sees a stopped model; a stop while
    // idle does not call it.
    const bool ran = running_;
    running_ = false;
    paused_ = false;
    if (ran && OnRunEnd) OnRunEnd();
}

void RunModel::Tick() {
    const std::uint32_t now = clock_.TickCount();
    const std::uint32_t elapsedMs = platform::TicksSince(lastTick_, now);
    // The base moves on even while idle or paused, so that time is dropped and does not arrive in
    // one jump when the run resumes.
    lastTick_ = now;
    if (!running_) return;
    if (!paused_) runNs_ += static_cast<std::uint64_t>(elapsedMs) * 1'000'000u;
    EmitDue();
}

std::optional<std::uint32_t> RunModel::MsUntilDue() {
    if (!running_ || paused_) return std::nullopt;
    constexpr std::uint64_t kNsPerMs = 1'000'000;
    // Rounded up, so the clock does not come back before the record is due: 2'500'001 ns ahead
    // counts as 3 ms.
    const std::uint64_t aheadMs = dueNs_ > runNs_ ? (dueNs_ - runNs_ + kNsPerMs - 1) / kNsPerMs : 0;
    // Time since the last Tick is not in runNs_ yet and is taken off: 3 ms ahead with 1 ms past
    // leaves 2 ms.
    const std::uint32_t pastMs = platform::TicksSince(lastTick_, clock_.TickCount());
    return static_cast<std::uint32_t>(aheadMs > pastMs ? aheadMs - pastMs : 0);
}

void RunModel::EmitDue() {
    // One advance of the clock can cover many points: at 10 ms intervals, a first step of 35 ms
    // sends those due at 10, 20 and 30 ms. running_ is tested again each time, as a point can end
    // the run.
    while (running_ && dueNs_ <= runNs_) {
        if (method_.group == kImpedance && !ramps_[ramp_].silent)
            EmitImpedance();
        else
            EmitPoint();
    }
}

long double RunModel::Level(const Ramp& ramp, std::int32_t code) const {
    // A code that steps past either end of the DAC holds at 0 or 65535 rather than wrapping round
    // to the other end.
    const auto word = static_cast<std::uint16_t>(std::clamp(code, 0, 65535));
    switch (ramp.control) {
        case Control::Potential:
            return AppliedPotential(word) + offset_;
        case Control::Current:
            return AppliedCurrent(method_.currentRange, word) + offset_;
        case Control::OpenCell:
            break;
    }
    return 0.0L;
}

// The method's range, or under automatic ranging the most sensitive allowed range whose full
// scale holds both readings.
std::uint8_t RunModel::RangeFor(long double first, long double second) const {
    if (!method_.autoRange) return method_.currentRange;
    const long double peak = std::max(std::fabs(first), std::fabs(second));
    const std::uint8_t coarse = std::min(method_.coarseRange, method_.sensitiveRange);
    // Higher numbers are more sensitive ranges. The search goes down from the most sensitive and
    // returns coarse untested, so a reading too large for all of them still gets a range.
    for (std::uint8_t r = std::max(method_.coarseRange, method_.sensitiveRange); r > coarse; --r)
        if (peak < kRangeHeadroom * I_config::CurrentRangeFullScale(r, record_)) return r;
    return coarse;
}

// Call once for each point, in order: logarithmic spacing continues from logTicks_, and the first
// stripping point fills the bins. A ramp's own interval wins over the technique's timing.
std::uint64_t RunModel::PointIntervalNs() {
    const Ramp& ramp = ramps_[ramp_];
    if (ramp.intervalNs != 0) return ramp.intervalNs;
    if (sampling_ == Sampling::Stripping) {
        if (rampPoint_ == 0) Strip(ramp);
        // binEndNs_ holds running end times, so a bin lasts from the previous end to its own: ends
        // at 300 and 500 give intervals of 300 and 200.
        return binEndNs_[rampPoint_] - (rampPoint_ == 0 ? 0 : binEndNs_[rampPoint_ - 1]);
    }
    if (method_.group == kImpedance) {
        const long double f = DecodedMethod::FrequencyOf(method_.frequencies[frequency_]);
        return static_cast<std::uint64_t>(std::max(kMinFrequencyRunS, kPeriodsPerFrequency / f) *
                                          1e9L);
    }
    // Logarithmic timing spaces the points of each level more and more widely.
    if (method_.logShift == 0 || method_.group != kTransients || method_.technique == kMixedMode)
        return method_.intervalNs;
    if (rampPoint_ == 0) {
        // Each ramp starts afresh from the method's interval, rounded to the nearest tick; the
        // floor of 1 keeps a very short interval from becoming zero.
        logTicks_ = static_cast<std::uint32_t>(
            std::max<std::uint64_t>((method_.intervalNs + kLogTickNs / 2) / kLogTickNs, 1));
    } else {
        // With logShift 3, a step of 100 ticks is followed by 100 + 12 + 1 = 113 and then 113 + 14
        // + 1 = 128. The added 1 keeps short steps growing when the shifted part is 0.
        logTicks_ = std::min(logTicks_ + (logTicks_ >> method_.logShift) + 1, kLongestLogStep);
    }
    return logTicks_ * kLogTickNs;
}

const CellReading& RunModel::Hold(const Ramp& ramp, long double level, long double seconds) {
    CellSimulation& cell = *cellState_;
    const CellReading& r = ramp.control == Control::Potential ? cell.HoldPotential(level, seconds)
                                                              : cell.HoldCurrent(level, seconds);
    if (secondState_) {
        // The host codes E as trunc((2.048 - E) * 32768 / 2.048): the top of the code's span,
        // where the potentials of whole steps lie.
        const long double own = 2.048L - method_.secondPotentialCode * 2.048L / 32768;
        // Scanning needs the first electrode's new potential, so that cell is held first. With own
        // at 0.3 V and the first electrode at 0.5 V, the second is held at 0.2 V when scanning and
        // at 0.3 V when not.
        secondReading_ =
            secondState_->HoldPotential(method_.secondScanning ? r.potential - own : own, seconds);
    }
    lastPotential_ = r.potential;
    lastCurrent_ = r.current;
    if (ramp.control == Control::OpenCell) restPotential_ = r.potential;
    return r;
}

void RunModel::Advance(bool stop) {
    const Ramp& ramp = ramps_[ramp_];
    if (stop || ++rampPoint_ >= ramp.count) {
        if (ramp.endsWaveform)
            instrument_.Device().Send(std::vector<std::uint8_t>{'D', kWaveformEnd});
        rampPoint_ = 0;
        ramp_ = stop && ramp.afterStop != Ramp::kNext ? ramp.afterStop : ramp_ + 1;
        // A ramp with returnTo runs only when TurnBack agrees, else it is skipped. The index is
        // tested first, because ramp_ may already be past the end.
        if (ramp_ < ramps_.size() && ramps_[ramp_].returnTo && !TurnBack(ramps_[ramp_])) ++ramp_;
        if (ramp_ >= ramps_.size()) {
            Finish();
            return;
        }
    }
    pointNs_ = PointIntervalNs();
    // Counted from the last due time, not from runNs_, so late ticks do not stretch the spacing of
    // the points.
    dueNs_ += pointNs_;
}

void RunModel::Finish() {
    // Cleared before the calls below, so a Stop that either of them causes finds no run and
    // OnRunEnd is not called twice.
    running_ = false;
    paused_ = false;
    if (OnRunEnd) OnRunEnd();
    instrument_.EndScan();
}

}  // namespace simulator
