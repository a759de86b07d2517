#include "simulator/run_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "instrument/i_config.h"
#include "instrument/method_array_codes.h"
#include "instrument/protocol_codes.h"
#include "instrument/technique_catalogue.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/rounding.h"
#include "simulator/overload_status.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

namespace layout = envoption_layout;

constexpr std::size_t kHeaderEntries = 5;

using technique_catalogue::kCorrosion;
using technique_catalogue::kCyclicVoltammetry;
using technique_catalogue::kElectroAnalysis;
using technique_catalogue::kImpedance;
using technique_catalogue::kLinearSweep;
using technique_catalogue::kTransients;

// Techniques by their index in their group.
constexpr std::uint8_t kCurrentAveraging = 1;
constexpr std::uint8_t kChronoAmperometry = 0;
constexpr std::uint8_t kChronoPotentiometry = 1;
constexpr std::uint8_t kMixedMode = 2;
constexpr std::uint8_t kAmperometricDetection = 0;
constexpr std::uint8_t kDifferentialPulse = 1;
constexpr std::uint8_t kPulseBuilder = 7;
constexpr std::uint8_t kAcVoltammetry = 3;
constexpr std::uint8_t kAcDetection = 5;
constexpr std::uint8_t kStripping = 4;
constexpr std::uint8_t kSquareWave = 2;
constexpr std::uint8_t kNormalPulse = 6;
constexpr std::uint8_t kConstantCurrentImpedance = 1;
constexpr std::uint8_t kPotentialScanImpedance = 2;
constexpr std::uint8_t kCurrentScanImpedance = 3;
constexpr std::uint8_t kElectrochemicalNoise = 3;
constexpr std::uint8_t kOpenCircuitMonitor = 0;
constexpr std::uint8_t kGalvanicCorrosion = 5;
constexpr std::uint8_t kCyclicPolarisation = 4;
constexpr std::uint8_t kCorrosionRateMonitor = 6;
// The DAC code of 0 V and of 0 A.
constexpr std::int32_t kMidScale = 32768;
// Polarisation resistance, Tafel plot, potentiodynamic, cyclic polarisation and the corrosion
// rate monitor.
constexpr bool IsCorrosionSweep(std::uint8_t technique) {
    return (technique >= 1 && technique <= 4) || technique == 6;
}

// Commands of the array that carry a parameter's id.
constexpr std::uint8_t kCyclesCommand = method_ids::kCycles;
constexpr std::uint8_t kSamplesLow = 38;
constexpr std::uint8_t kSamplesHigh = 39;
constexpr std::uint8_t kPulseTimeCommand = method_ids::kPulseTime;
constexpr std::uint8_t kPulseAmplitudeCommand = 81;
constexpr std::uint8_t kPotentialRangeCommand = method_ids::kPotentialRange;
constexpr std::uint8_t kEquilibrationCommand = 24;
// Automatic current ranging: argument 0 on, 1 and 2 the most and the least sensitive range.
constexpr std::uint8_t kAutoRangeCommand = 206;
// A reading moves to a less sensitive range above this share of the full scale.
constexpr long double kRangeHeadroom = 0.95L;
// Potentiometric stripping: the deposition time in seconds, and the stripping current (argument
// 0 on, 1 its DAC code). The window from E start to E end is counted in bins, the time in each
// in ticks: bins x tick = 0.08192 s, so the host's count x 0.08192 / |E end - E start| is dt/dE.
constexpr std::uint8_t kDepositionCommand = 84;
constexpr std::uint8_t kStrippingCurrentCommand = 83;
constexpr std::uint32_t kStrippingBins = 1024;
constexpr std::uint64_t kStrippingTickNs = 80'000;
// The longest stripping the instrument waits for the potential to cross the window.
constexpr std::uint64_t kLongestStrippingNs = 20'000'000'000ull;
constexpr std::uint8_t kLimitsCommand = 51;
// The open-circuit monitor: argument 0 on, 1 and 2 the monitor time in seconds, 6 and 7 (when
// 0) the start and the vertex or end potentials absolute.
constexpr std::uint8_t kRestMonitorCommand = 208;
constexpr std::uint8_t kPretreatmentCount = 220;
constexpr std::uint8_t kPretreatmentLevel = 221;
constexpr std::uint8_t kPretreatmentTime = 222;
constexpr std::uint8_t kPretreatmentTimeHigh = 223;
constexpr long double kPulseTickS = 10e-6L;
// The pulse builder's periods count 20 us ticks; its levels are potential offsets coded about
// mid-scale. Its record carries six samples: the delay's and five levels'.
constexpr std::uint64_t kBuilderTickNs = 20'000;
constexpr std::size_t kBuilderSamples = 6;
constexpr std::uint8_t kPulseLevelRecord = 17;
// Logarithmic timing: argument 1 the spacing index (shift - 2); steps in 10 us, at most 0.5 s.
constexpr std::uint8_t kLogTimingCommand = 87;
constexpr std::uint8_t kLogShiftBase = 2;
constexpr std::uint64_t kLogTickNs = 10'000;
constexpr std::uint32_t kLongestLogStep = 50'000;

// Bits of the configuration word.
constexpr std::uint16_t kCurrentControlled = 0x0001;
constexpr std::uint16_t kHiSpeedMode = 0x0002;

// Nanoseconds of the point-interval units 0, 1 (10 us) and 3 (1 ms).
constexpr std::uint64_t IntervalUnitNs(std::uint16_t unit) {
    switch (unit) {
        case 0:
            return 125;
        case 1:
            return 10'000;
        case 3:
            return 1'000'000;
        default:
            return 0;
    }
}

// Bytes of the instrument's scan control.
constexpr std::uint8_t kPauseByte = 2;

// Point records.
constexpr std::uint8_t kPointRecord = 10;
constexpr std::uint8_t kWaveformEnd = 254;
constexpr std::uint8_t kImpedanceRecord = 7;
// Opens each level of an impedance scan with its DAC word: the host makes a result per level,
// and numbers the frequencies of a block by its count in that result.
constexpr std::uint8_t kLevelRecord = 22;
constexpr std::uint8_t kErrorRecord = 'E';
constexpr std::uint8_t kLevelFlag = 0x40;
constexpr std::uint8_t kRisingFlag = 0x80;
// Impedance blocks: samples per period, and the period as 125 ns ticks t1 * t3 / (2 t2 + 1).
constexpr std::size_t kSamples = 32;
constexpr long double kTickS = 125e-9L;
constexpr long double kMinFrequencyRunS = 0.001L;
constexpr long double kPeriodsPerFrequency = 2.0L;

// Settings of an array that change what the instrument measures and that the model does not
// give: an array with one of them is refused rather than run as if it were not there. An
// entry counts when its argument matches (any argument when -1) and, unless any value counts,
// its value is not 0 (the setting's "off").
struct UnmodelledSetting {
    std::uint8_t command;
    int argument;
    bool anyValue;
    const char* what;
};
constexpr UnmodelledSetting kUnmodelledSettings[] = {
    {99, -1, true, "data reduction"},
    {207, 1, true, "a second working electrode"},
    {209, -1, true, "IR compensation"},
    {225, -1, true, "the 32-electrode module"},
    {235, 0, false, "the electrode multiplexer"},
};
// Configuration bits of the same kind: FastScan mode and the second working electrode.
constexpr std::uint16_t kUnmodelledConfiguration = 0x0004 | 0x0020;

// What the array asks that the model does not give; empty when nothing.
std::string UnmodelledSettingOf(std::span<const MethodEntry> entries) {
    for (const MethodEntry& e : entries) {
        if (e.command == method_array::kConfiguration && (e.value & kUnmodelledConfiguration) != 0)
            return "FastScan mode and a second working electrode are not simulated";
        for (const UnmodelledSetting& u : kUnmodelledSettings)
            if (e.command == u.command && (u.argument < 0 || e.argument == u.argument) &&
                (u.anyValue || e.value != 0))
                return std::string(u.what) + " is not simulated";
    }
    return {};
}

std::size_t PutWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t word) {
    platform::WriteU16Le(&bytes[at], word);
    return at + 2;
}

}  // namespace

// A run of points that step by one code each: a sweep branch, a level or a stage.
struct RunModel::Ramp {
    static constexpr std::size_t kNext = static_cast<std::size_t>(-1);

    std::int32_t start = 0;  // DAC code of the first point
    std::int32_t step = 0;   // signed code step per point
    std::uint32_t count = 0;
    std::uint16_t cycle = 0;  // carried in the record (cyclic sweeps), else 0
    bool levelMark = false;   // the first point opens a new level
    bool rising = false;      // the direction flag of cyclic sweeps
    Control control = Control::Potential;
    bool silent = false;           // held before the scan, without records
    std::uint64_t intervalNs = 0;  // per point; 0 for the method's point interval
    // Mixed-mode stages: the level counts from where the last stage ended; the stage ends
    // early once the current (potential control) or the potential (otherwise) passes a code.
    bool relative = false;
    bool stopsAbove = false;
    bool stopsBelow = false;
    std::uint16_t above = 0;
    std::uint16_t below = 0;
    bool exitsScan = false;
    std::size_t afterStop = kNext;  // the ramp a stop continues at
    bool fromRest = false;          // its levels count from the last open-circuit potential
    bool endsWaveform = false;      // its last point closes a repeated sweep
    // A return branch: from where the last ramp ended towards this code, by the method's step.
    std::optional<std::int32_t> returnTo;
};

DecodedMethod DecodedMethod::Decode(std::span<const MethodEntry> entries) {
    if (entries.size() < kHeaderEntries + 1 || entries.back().command != method_array::kTerminator)
        throw std::invalid_argument("method array without header or terminator");
    if (entries.front().value != entries.size() - 1)
        throw std::invalid_argument("method array whose header gives another length");
    DecodedMethod m;
    std::uint16_t intervalCount = 0;
    std::uint16_t intervalUnit = 3;
    bool interval = false;
    std::uint16_t singleMantissa = 0;
    std::optional<std::uint8_t> singleExponent;
    std::uint16_t amplitude = 0;
    const auto row = []<class Row>(std::vector<Row>& rows, std::uint8_t argument) -> Row& {
        if (argument == 0) throw std::invalid_argument("list row 0 in a method array");
        if (rows.size() < argument) rows.resize(argument);
        return rows[argument - 1u];
    };
    // Entry 0 carries the group as its command and the terminator's index as its value; the
    // header's own entries follow.
    for (const MethodEntry& e : entries.subspan(1, entries.size() - 2)) {
        switch (e.command) {
            case method_array::kMethod:
                m.group = static_cast<std::uint8_t>(e.value);
                break;
            case method_array::kTechnique:
                m.technique = static_cast<std::uint8_t>(e.value);
                break;
            case method_array::kConfiguration:
                m.configuration = e.value;
                break;
            case method_array::kCurrentRange:
                m.currentRange = static_cast<std::uint8_t>(e.value);
                break;
            case method_array::kInterval:
                interval = true;
                if (e.argument == 0) intervalCount = e.value;
                if (e.argument == 1) intervalUnit = e.value;
                break;
            case method_array::kStart:
                m.start = e.value;
                break;
            case method_array::kEnd:
                m.end = e.value;
                break;
            case method_array::kVertex1:
                m.vertex1 = e.value;
                break;
            case method_array::kVertex2:
                m.vertex2 = e.value;
                break;
            case method_array::kStep:
                m.step = e.value;
                break;
            case method_array::kScanCount:
                m.scans = e.value;
                break;
            case kCyclesCommand:
                m.cycles = e.value;
                break;
            case kSamplesLow:
                m.samples = (m.samples & 0xFFFF0000u) | e.value;
                break;
            case kSamplesHigh:
                m.samples = (m.samples & 0xFFFFu) | (static_cast<std::uint32_t>(e.value) << 16);
                break;
            case kPulseTimeCommand:
                m.pulseTicks = e.value;
                break;
            case kPulseAmplitudeCommand:
                m.pulseCode = e.value;
                break;
            case kDepositionCommand:
                m.depositionS = e.value;
                break;
            case kStrippingCurrentCommand:
                if (e.argument == 1) m.strippingCode = e.value;
                break;
            case kPotentialRangeCommand:
                m.potentialRange = static_cast<std::uint8_t>(e.value);
                break;
            case kLogTimingCommand:
                if (e.argument == 1)
                    m.logShift = static_cast<std::uint8_t>(e.value + kLogShiftBase);
                break;
            case kEquilibrationCommand:
                m.equilibrationS = e.value;
                break;
            case kAutoRangeCommand:
                if (e.argument == 0) m.autoRange = e.value != 0;
                if (e.argument == 1) m.sensitiveRange = static_cast<std::uint8_t>(e.value);
                if (e.argument == 2) m.coarseRange = static_cast<std::uint8_t>(e.value);
                break;
            case kLimitsCommand:
                if (e.argument == 0) m.limits = e.value != 0;
                if (e.argument == 1) m.limitAbove = e.value;
                if (e.argument == 2) m.limitBelow = e.value;
                break;
            case kRestMonitorCommand:
                if (e.argument == 0 || e.argument == 1) m.restRelative = true;
                if (e.argument == 1) m.monitorS = (m.monitorS & 0xFFFF0000u) | e.value;
                if (e.argument == 2)
                    m.monitorS =
                        (m.monitorS & 0xFFFFu) | (static_cast<std::uint32_t>(e.value) << 16);
                if (e.argument == 6) m.startFromRest = e.value != 0;
                if (e.argument == 7) m.endFromRest = e.value != 0;
                break;
            case kPretreatmentCount:
                m.pretreatment.resize(e.value);
                break;
            case kPretreatmentLevel:
                row(m.pretreatment, e.argument).code = e.value;
                break;
            case kPretreatmentTime: {
                std::uint32_t& seconds = row(m.pretreatment, e.argument).points;
                seconds = (seconds & 0xFFFF0000u) | e.value;
                break;
            }
            case kPretreatmentTimeHigh: {
                std::uint32_t& seconds = row(m.pretreatment, e.argument).points;
                seconds = (seconds & 0xFFFFu) | (static_cast<std::uint32_t>(e.value) << 16);
                break;
            }
            case method_array::kRowCount:
                if (e.argument == 0) m.levels.resize(e.value);
                break;
            case method_array::kRowLevel:
                row(m.levels, e.argument).code = e.value;
                break;
            case method_array::kRowPoints: {
                std::uint32_t& points = row(m.levels, e.argument).points;
                points = (points & 0xFFFF0000u) | e.value;
                break;
            }
            case method_array::kRowPointsHigh: {
                std::uint32_t& points = row(m.levels, e.argument).points;
                points = (points & 0xFFFFu) | (static_cast<std::uint32_t>(e.value) << 16);
                break;
            }
            case method_array::kAcAmplitude:
                amplitude = e.value;
                break;
            case method_array::kFrequencyCount:
                m.frequencies.resize(e.value);
                break;
            case method_array::kFrequencyMantissa:
                row(m.frequencies, e.argument).mantissa = e.value;
                break;
            case method_array::kFrequencyExponent:
                row(m.frequencies, e.argument).exponent = static_cast<std::uint8_t>(e.value);
                break;
            case method_array::kFrequencyAmplitude:
                row(m.frequencies, e.argument).amplitude = e.value;
                break;
            case method_array::kSingleFrequency:
                if (e.argument == 0) singleMantissa = e.value;
                if (e.argument == 1) singleExponent = static_cast<std::uint8_t>(e.value);
                break;
            default:
                break;
        }
    }
    if (interval) {
        if (IntervalUnitNs(intervalUnit) == 0)
            throw std::invalid_argument("point interval unit " + std::to_string(intervalUnit));
        m.intervalNs = intervalCount * IntervalUnitNs(intervalUnit);
    }
    if (m.frequencies.empty() && singleExponent)
        m.frequencies.push_back({singleMantissa, *singleExponent, amplitude});
    if (m.group == kTransients && m.technique == kMixedMode)
        m.stages = DecodeStages(entries.subspan(1, entries.size() - 2));
    return m;
}

long double DecodedMethod::FrequencyOf(const Frequency& entry) {
    return entry.mantissa / 65536.0L * std::pow(2.0L, static_cast<int>(entry.exponent) - 127);
}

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
    actor_ = clock_.AddActor([this] { Tick(); });
}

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
    record.UpdateChecksum();
}

void RunModel::ServeRecord() {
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

long double RunModel::AppliedPotential(std::uint16_t code) const {
    return conf_.DacToPotential(code);
}

long double RunModel::AppliedCurrent(std::uint8_t range, std::uint16_t code) const {
    const DerivedFlags& flags = record_.Flags();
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
    lastPotential_ = lastCurrent_ = offset_ = 0.0L;
    running_ = true;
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
    if (m.group == kImpedance) {
        if (m.frequencies.empty()) return "impedance method without frequencies";
        PlanImpedance();
        PlanPreparation();
        return {};
    }
    const bool sweep = m.group == kLinearSweep || m.group == kCyclicVoltammetry ||
                       (m.group == kCorrosion && IsCorrosionSweep(m.technique));
    const bool levels = m.group == kTransients &&
                        (m.technique == kChronoAmperometry || m.technique == kChronoPotentiometry);
    const bool mixed = m.group == kTransients && m.technique == kMixedMode;
    const bool pulses = m.group == kElectroAnalysis &&
                        (m.technique == kDifferentialPulse || m.technique == kSquareWave ||
                         m.technique == kNormalPulse || m.technique == kPulseBuilder);
    const bool held = HeldTechnique();
    if (m.group == kElectroAnalysis && m.technique == kStripping) {
        if (!m.start || !m.end || *m.start == *m.end) return "stripping without a window";
        PlanStripping();
        PlanPreparation();
        return {};
    }
    const bool ac = m.group == kElectroAnalysis &&
                    (m.technique == kAcVoltammetry || m.technique == kAcDetection);
    if (ac) {
        if (m.frequencies.empty()) return "AC method without a frequency";
        sampling_ = Sampling::Ac;
    }
    if (!sweep && !levels && !pulses && !held && !mixed && !ac)
        return "technique " + std::to_string(m.technique) + " of group " + std::to_string(m.group) +
               " is not simulated";
    if (currentControlled_ && pulses)
        return "current-controlled pulse techniques are not simulated";
    if (m.autoRange && (currentControlled_ || mixed))
        return "automatic current ranging under current control is not simulated";
    if (sweep && m.technique == kCurrentAveraging && m.group != kCorrosion)
        sampling_ = Sampling::Mean;
    if (pulses && m.technique == kPulseBuilder) {
        sampling_ = Sampling::PulseBuilder;
        std::uint64_t levelsNs = 0;
        for (const DecodedMethod::Level& level : m.levels)
            levelsNs += level.points * kBuilderTickNs;
        if (m.levels.empty() || m.levels.size() > kBuilderSamples - 1)
            return "pulse of " + std::to_string(m.levels.size()) + " levels (1 to 5 are built)";
        if (levelsNs >= m.intervalNs) return "pulse levels not shorter than the point interval";
    } else if (pulses) {
        sampling_ = m.technique == kDifferentialPulse ? Sampling::DifferentialPulse
                    : m.technique == kSquareWave      ? Sampling::SquareWave
                                                      : Sampling::NormalPulse;
        const long double pulseNs = m.pulseTicks * kPulseTickS * 1e9L;
        if (sampling_ != Sampling::SquareWave &&
            (m.pulseTicks == 0 || pulseNs >= static_cast<long double>(m.intervalNs)))
            return "pulse time not shorter than the point interval";
    }
    if (mixed) {
        const std::string unmodelled = UnmodelledStageSetting(m.stages);
        if (!unmodelled.empty()) return unmodelled;
        PlanStages();
    } else {
        PlanSweeps();
        for (Ramp& r : ramps_)
            r.control = currentControlled_ ? Control::Current : Control::Potential;
        // Limits outside a cyclic polarisation end the scan once passed: on the current
        // under potential control, on the potential under current control.
        if (m.limits && !(m.group == kCorrosion && m.technique == kCyclicPolarisation)) {
            for (Ramp& r : ramps_) {
                r.stopsAbove = r.stopsBelow = r.exitsScan = true;
                r.above = m.limitAbove;
                r.below = m.limitBelow;
            }
        }
        const std::string monitor = PlanRestMonitor();
        if (!monitor.empty()) return monitor;
    }
    if (ramps_.empty()) return "method without points";
    if (m.intervalNs == 0) return "method without a point interval";
    PlanPreparation();
    return {};
}

// The DC levels the frequency list runs at: the start, or each step of a scan from the start
// to the end, potentials or currents as the technique says.
void RunModel::PlanImpedance() {
    const DecodedMethod& m = method_;
    const bool scan =
        m.technique == kPotentialScanImpedance || m.technique == kCurrentScanImpedance;
    Ramp ramp;
    ramp.start = m.start.value_or(kMidScale);
    ramp.count = 1;
    ramp.control = m.technique == kConstantCurrentImpedance || m.technique == kCurrentScanImpedance
                       ? Control::Current
                       : Control::Potential;
    if (scan && m.end && m.step > 0) {
        const std::int32_t distance = *m.end - ramp.start;
        ramp.step = (distance >= 0 ? 1 : -1) * m.step;
        ramp.count = static_cast<std::uint32_t>(std::abs(distance) / m.step + 1);
    }
    ramps_.push_back(ramp);
}

// Each cycle runs the stages in order; a sequence runs its stages as many times as its first
// stage says, and a limit met in it leaves the sequence when its last stage says so.
void RunModel::PlanStages() {
    const std::vector<MixedStage>& stages = method_.stages;
    const std::uint16_t cycles = std::max<std::uint16_t>(method_.cycles, 1);
    for (std::uint16_t cycle = 1; cycle <= cycles; ++cycle) {
        for (std::size_t i = 0; i < stages.size(); ++i) {
            if (!stages[i].SequenceStart()) {
                AddStage(stages[i], cycle, i == 0, cycles > 1);
                continue;
            }
            std::size_t last = i;
            while (last + 1 < stages.size() && !stages[last].SequenceEnd()) ++last;
            const std::size_t firstRamp = ramps_.size();
            const std::uint16_t passes = std::max<std::uint16_t>(stages[i].repeats, 1);
            for (std::uint16_t pass = 0; pass < passes; ++pass)
                for (std::size_t k = i; k <= last; ++k)
                    AddStage(stages[k], cycle, k == 0 && pass == 0, cycles > 1);
            if (stages[last].ExitsSequence())
                for (std::size_t r = firstRamp; r < ramps_.size(); ++r)
                    ramps_[r].afterStop = ramps_.size();
            i = last;
        }
    }
}

void RunModel::AddStage(const MixedStage& stage, std::uint16_t cycle, bool first, bool cycled) {
    Ramp ramp;
    ramp.start = stage.level;
    ramp.count = stage.points;
    if (stage.sweepStep != 0) {
        const std::int32_t distance = stage.sweepEnd - static_cast<std::int32_t>(stage.level);
        ramp.step = (distance >= 0 ? 1 : -1) * stage.sweepStep;
        ramp.count = static_cast<std::uint32_t>(std::abs(distance) / stage.sweepStep + 1);
    }
    switch (stage.control) {
        case MixedStage::Control::Potential:
            ramp.control = Control::Potential;
            break;
        case MixedStage::Control::OpenCell:
            ramp.control = Control::OpenCell;
            break;
        default:
            ramp.control = Control::Current;
            break;
    }
    ramp.levelMark = !(first && cycle == 1);
    ramp.rising = cycle > 1 && first;
    ramp.cycle = cycled ? cycle : 0;
    ramp.relative = stage.Relative();
    ramp.stopsAbove = stage.StopsAbove();
    ramp.stopsBelow = stage.StopsBelow();
    ramp.above = stage.above;
    ramp.below = stage.below;
    ramp.exitsScan = stage.ExitsScan();
    if (ramp.count > 0) ramps_.push_back(ramp);
}

// Deposition at the start potential, then one point per bin of the window as the stripping
// current (or the open cell) drives the potential across it.
void RunModel::PlanStripping() {
    Ramp deposition;
    deposition.start = *method_.start;
    deposition.count = 1;
    deposition.silent = true;
    deposition.intervalNs = std::max<std::uint64_t>(method_.depositionS, 1) * 1'000'000'000ull;
    ramps_.push_back(deposition);
    Ramp strip;
    strip.start = method_.strippingCode.value_or(kMidScale);
    strip.count = kStrippingBins;
    strip.control = method_.strippingCode ? Control::Current : Control::OpenCell;
    ramps_.push_back(strip);
    sampling_ = Sampling::Stripping;
}

// Runs the stripping through the window in ticks and keeps, for each bin, the ticks spent in
// it and when the potential left it. Bins never reached keep 0 ticks and end with the run.
void RunModel::Strip(const Ramp& ramp) {
    const long double from = AppliedPotential(*method_.start);
    const long double to = AppliedPotential(*method_.end);
    const long double level = Level(ramp, ramp.start);
    binTicks_.assign(kStrippingBins, 0);
    binEndNs_.assign(kStrippingBins, 0);
    std::uint64_t t = 0;
    std::uint32_t bin = 0;
    const long double seconds = static_cast<long double>(kStrippingTickNs) * 1e-9L;
    while (bin < kStrippingBins && t < kLongestStrippingNs) {
        const long double e = Hold(ramp, level, seconds).potential;
        t += kStrippingTickNs;
        const long double share = (e - from) / (to - from);
        const auto reached = static_cast<std::uint32_t>(
            std::clamp(share * kStrippingBins, 0.0L, static_cast<long double>(kStrippingBins)));
        if (binTicks_[bin] < 65535) ++binTicks_[bin];
        for (; bin < reached; ++bin) binEndNs_[bin] = t;
    }
    for (; bin < kStrippingBins; ++bin) binEndNs_[bin] = t;
}

void RunModel::EmitStrippingBin() {
    const long double from = AppliedPotential(*method_.start);
    const long double to = AppliedPotential(*method_.end);
    const long double centre = from + (to - from) * (rampPoint_ + 0.5L) / kStrippingBins;
    std::array<std::uint8_t, 12> record{'D', kPointRecord};
    PutWord(record, 2, binTicks_[rampPoint_]);
    // The host reads the bin's potential directly and through the potential range's gain,
    // the electrode offset taken off: the inverse of both.
    PutWord(record, 4,
            PotentialWord(conf_.UnscaleByGain(
                method_.potentialRange,
                centre + record_.Get(layout::kElOffset) / record_.Get(layout::kElGain))));
    record[8] = method_.currentRange;
    record[10] = binTicks_[rampPoint_] == 65535 ? kCurrentOverloadBit : 0;
    instrument_.SendRunRecord(record);
    ++sent_;
    Advance(false);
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

// The pretreatment rows and then the equilibration at the first level go before the scan.
void RunModel::PlanPreparation() {
    std::vector<Ramp> before;
    const Control control = currentControlled_ ? Control::Current : Control::Potential;
    for (const DecodedMethod::Level& row : method_.pretreatment) {
        if (row.points == 0) continue;
        Ramp ramp;
        ramp.start = row.code;
        ramp.count = 1;
        ramp.control = control;
        ramp.silent = true;
        ramp.intervalNs = row.points * 1'000'000'000ull;
        before.push_back(ramp);
    }
    if (method_.equilibrationS > 0) {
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
        for (std::uint16_t cycle = 1; cycle <= std::max<std::uint16_t>(m.scans, 1); ++cycle) {
            const std::int32_t atFirst = branch(*m.start, *m.vertex1, true, cycle);
            const std::int32_t atSecond = branch(atFirst, *m.vertex2, false, cycle);
            branch(atSecond, *m.start, false, cycle);
        }
    } else if (m.group == kTransients && !m.levels.empty()) {
        // The level list once per cycle; a later cycle's first point carries the direction
        // flag, which is how the instrument marks a new cycle of levels.
        const std::uint16_t cycles = std::max<std::uint16_t>(m.cycles, 1);
        for (std::uint16_t cycle = 1; cycle <= cycles; ++cycle) {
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

void RunModel::Stop() {
    running_ = false;
    paused_ = false;
}

void RunModel::Tick() {
    const std::uint32_t now = clock_.TickCount();
    const std::uint32_t elapsedMs = platform::TicksSince(lastTick_, now);
    lastTick_ = now;
    if (!running_) return;
    if (!paused_) runNs_ += static_cast<std::uint64_t>(elapsedMs) * 1'000'000u;
    EmitDue();
}

void RunModel::EmitDue() {
    while (running_ && dueNs_ <= runNs_) {
        if (method_.group == kImpedance && !ramps_[ramp_].silent)
            EmitImpedance();
        else
            EmitPoint();
    }
}

bool RunModel::HeldTechnique() const {
    const DecodedMethod& m = method_;
    return (m.group == kElectroAnalysis &&
            (m.technique == kAmperometricDetection || m.technique == kAcDetection)) ||
           (m.group == kTransients && m.technique == kElectrochemicalNoise) ||
           (m.group == kCorrosion &&
            (m.technique == kOpenCircuitMonitor || m.technique == kGalvanicCorrosion));
}

long double RunModel::Level(const Ramp& ramp, std::int32_t code) const {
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
    for (std::uint8_t r = std::max(method_.coarseRange, method_.sensitiveRange); r > coarse; --r)
        if (peak < kRangeHeadroom * I_config::CurrentRangeFullScale(r, record_)) return r;
    return coarse;
}

std::uint64_t RunModel::PointIntervalNs() {
    const Ramp& ramp = ramps_[ramp_];
    if (ramp.intervalNs != 0) return ramp.intervalNs;
    if (sampling_ == Sampling::Stripping) {
        if (rampPoint_ == 0) Strip(ramp);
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
        logTicks_ = static_cast<std::uint32_t>(
            std::max<std::uint64_t>((method_.intervalNs + kLogTickNs / 2) / kLogTickNs, 1));
    } else {
        logTicks_ = std::min(logTicks_ + (logTicks_ >> method_.logShift) + 1, kLongestLogStep);
    }
    return logTicks_ * kLogTickNs;
}

const CellReading& RunModel::Hold(const Ramp& ramp, long double level, long double seconds) {
    CellSimulation& cell = *cellState_;
    const CellReading& r = ramp.control == Control::Potential ? cell.HoldPotential(level, seconds)
                                                              : cell.HoldCurrent(level, seconds);
    lastPotential_ = r.potential;
    lastCurrent_ = r.current;
    if (ramp.control == Control::OpenCell) restPotential_ = r.potential;
    return r;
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
    if (sampling_ == Sampling::PulseBuilder) {
        EmitPulseBuilder(ramp, code);
        return;
    }
    if (sampling_ == Sampling::Stripping) {
        EmitStrippingBin();
        return;
    }
    if (sampling_ == Sampling::Ac) {
        SendAcBlock(method_.frequencies.front(), Hold(ramp, Level(ramp, code), dt), false);
        Advance(false);
        return;
    }
    const long double pulseS = method_.pulseTicks * kPulseTickS;
    const std::int32_t pulse = pulseSign_ * static_cast<std::int32_t>(method_.pulseCode);
    // The two words of the record: the current and the potential, or a pulse technique's two
    // currents.
    long double first = 0.0L;
    long double potential = 0.0L;
    long double second = 0.0L;
    switch (sampling_) {
        case Sampling::End:
        case Sampling::Mean: {
            const CellReading& r = Hold(ramp, Level(ramp, code), dt);
            first = sampling_ == Sampling::Mean ? r.meanCurrent : r.current;
            potential = r.potential;
            break;
        }
        case Sampling::DifferentialPulse:
            first = Hold(ramp, Level(ramp, code), dt - pulseS).current;
            second = Hold(ramp, Level(ramp, code + pulse), pulseS).current;
            break;
        case Sampling::SquareWave:
            first = Hold(ramp, Level(ramp, code + pulse), dt / 2).current;
            second = Hold(ramp, Level(ramp, code - pulse), dt / 2).current;
            break;
        case Sampling::NormalPulse:
            first = Hold(ramp, Level(ramp, *method_.start), dt - pulseS).current;
            second = Hold(ramp, Level(ramp, code), pulseS).current;
            break;
        case Sampling::PulseBuilder:
        case Sampling::Ac:
        case Sampling::Stripping:
            break;
    }
    const bool pulses = sampling_ != Sampling::End && sampling_ != Sampling::Mean;
    const std::uint8_t range = RangeFor(first, pulses ? second : 0.0L);
    const std::uint16_t currentWord = CurrentWord(range, first);
    const std::uint16_t secondWord =
        pulses ? CurrentWord(range, second) : PointPotentialWord(potential);
    // The instrument's thresholds, and a word its converter clipped.
    const long double externalV = ExternalInputV ? ExternalInputV() : 0.0L;
    std::uint8_t status = OverloadBits(conf_, record_, {range, first, potential, externalV});
    if (pulses)
        status |= OverloadBits(conf_, record_, {range, second, 0.0L, 0.0L}) & kCurrentOverloadBit;
    const auto rail = [](std::uint16_t w) { return w == 0 || w == 65535; };
    if (rail(currentWord) || (pulses && rail(secondWord))) status |= kCurrentOverloadBit;
    if (!pulses && rail(secondWord)) status |= kPotentialOverloadBit;
    std::uint8_t flags = 0;
    if (ramp.levelMark && rampPoint_ == 0) flags |= kLevelFlag;
    if (ramp.rising && (method_.group != kTransients || rampPoint_ == 0)) flags |= kRisingFlag;

    std::array<std::uint8_t, 12> record{'D', kPointRecord};
    std::size_t at = PutWord(record, 2, currentWord);
    at = PutWord(record, at, secondWord);
    at = PutWord(record, at, ramp.cycle);
    record[at++] = range;
    record[at++] = 0;  // no second working electrode
    record[at++] = status;
    record[at] = flags;
    instrument_.SendRunRecord(record);
    ++sent_;

    // A stage's limit: on the current under potential control, else on the potential.
    const std::uint16_t watched = ramp.control == Control::Potential ? currentWord : secondWord;
    const bool stop =
        (ramp.stopsAbove && watched > ramp.above) || (ramp.stopsBelow && watched < ramp.below);
    if (stop && ramp.exitsScan) {
        Finish();
        return;
    }
    Advance(stop);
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

void RunModel::Advance(bool stop) {
    const Ramp& ramp = ramps_[ramp_];
    if (stop || ++rampPoint_ >= ramp.count) {
        if (ramp.endsWaveform)
            instrument_.Device().Send(std::vector<std::uint8_t>{'D', kWaveformEnd});
        rampPoint_ = 0;
        ramp_ = stop && ramp.afterStop != Ramp::kNext ? ramp.afterStop : ramp_ + 1;
        if (ramp_ < ramps_.size() && ramps_[ramp_].returnTo && !TurnBack(ramps_[ramp_])) ++ramp_;
        if (ramp_ >= ramps_.size()) {
            Finish();
            return;
        }
    }
    pointNs_ = PointIntervalNs();
    dueNs_ += pointNs_;
}

// One frequency of the list at the DC level of the running ramp: the cell holds the level
// through the block's time, then answers the excitation by its impedance about where it
// stands.
void RunModel::EmitImpedance() {
    const Ramp& ramp = ramps_[ramp_];
    const DecodedMethod::Frequency& entry = method_.frequencies[frequency_];
    const std::int32_t code = ramp.start + static_cast<std::int32_t>(rampPoint_) * ramp.step;
    const CellReading& dc =
        Hold(ramp, Level(ramp, code), static_cast<long double>(pointNs_) * 1e-9L);
    const bool scan =
        method_.technique == kPotentialScanImpedance || method_.technique == kCurrentScanImpedance;
    if (scan && frequency_ == 0) {
        std::vector<std::uint8_t> level(4);
        level[0] = 'D';
        level[1] = kLevelRecord;
        PutWord(level, 2, static_cast<std::uint16_t>(code));
        instrument_.SendRunRecord(level);
    }
    SendAcBlock(entry, dc, ramp.control != Control::Potential);
    if (++frequency_ < method_.frequencies.size()) {
        pointNs_ = PointIntervalNs();
        dueNs_ += pointNs_;
        return;
    }
    frequency_ = 0;
    Advance(false);
}

// A block of 32 summed sample pairs over one period of the entry's frequency: the DC reading
// plus the steady answer to the excitation, e(k) = Re(E e^(j theta k)) and i(k) =
// Re(I e^(j theta k)) with I = E / Z, or, when the current is excited, E = I Z.
void RunModel::SendAcBlock(const DecodedMethod::Frequency& entry, const CellReading& dc,
                           bool currentExcited) {
    const long double f = DecodedMethod::FrequencyOf(entry);
    const std::uint8_t range = method_.currentRange;
    const std::complex<long double> z = cellState_->SmallSignalImpedance(f);
    // The inverses of AcAmplitudeToCode and AcCurrentAmplitudeToCode.
    std::complex<long double> potential;
    std::complex<long double> current;
    if (currentExcited) {
        current = entry.amplitude * I_config::CurrentRangeFullScale(range) / 65535.0L;
        potential = current * z;
    } else {
        potential = entry.amplitude * conf_.AcFullScale() / 65535.0L;
        current = potential / z;
    }

    // Sample period t1 * t3 * 125 ns; t3 stretches periods beyond the 16-bit t1.
    const long double ticks = 1.0L / (f * kSamples) / kTickS;
    const std::uint16_t t3 =
        static_cast<std::uint16_t>(std::clamp(std::ceil(ticks / 65535.0L), 1.0L, 65535.0L));
    const std::uint16_t t1 = static_cast<std::uint16_t>(
        std::clamp(platform::Round(ticks / t3), std::int64_t{1}, std::int64_t{65535}));

    std::vector<std::uint8_t> record(2 + 14 + 16 + kSamples * 8);
    record[0] = 'D';
    record[1] = kImpedanceRecord;
    std::size_t at = PutWord(record, 2, kSamples);
    at = PutWord(record, at, acquisitions_);
    at = PutWord(record, at, t1);
    at = PutWord(record, at, 0);
    at = PutWord(record, at, t3);
    at += 4;  // two words the host does not read
    // The point record part: gain stages 0, the current range, no detector or filter bits.
    const std::size_t raw = at;
    record[raw + 6] = range;
    at += 16;
    const long double theta = 2 * std::numbers::pi_v<long double> / kSamples;
    const auto sum = [&](long double word) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(platform::Round(word * acquisitions_)));
    };
    for (std::size_t k = 0; k < kSamples; ++k) {
        const long double c = std::cos(theta * k);
        const long double s = std::sin(theta * k);
        const long double e = dc.potential + potential.real() * c - potential.imag() * s;
        const long double i = dc.current + current.real() * c - current.imag() * s;
        platform::WriteU32Le(&record[at], sum(MeanCurrentWord(range, i)));
        platform::WriteU32Le(&record[at + 4], sum(MeanPotentialWord(e)));
        at += 8;
    }
    instrument_.SendRunRecord(record);
    ++sent_;
}

void RunModel::Finish() {
    running_ = false;
    paused_ = false;
    instrument_.EndScan();
}

}  // namespace simulator
