#include "simulator/decoded_method.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "instrument/method_array_codes.h"
#include "instrument/method_parameter_ids.h"
#include "simulator/run_model_codes.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

constexpr std::size_t kHeaderEntries = 5;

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
// Potentiometric stripping: the deposition time in seconds, and the stripping current (argument
// 0 on, 1 its DAC code).
constexpr std::uint8_t kDepositionCommand = 84;
constexpr std::uint8_t kStrippingCurrentCommand = 83;
constexpr std::uint8_t kLimitsCommand = 51;
// The open-circuit monitor: argument 0 on, 1 and 2 the monitor time in seconds, 6 and 7 (when
// 0) the start and the vertex or end potentials absolute.
constexpr std::uint8_t kRestMonitorCommand = 208;
constexpr std::uint8_t kPretreatmentCount = 220;
constexpr std::uint8_t kPretreatmentLevel = 221;
constexpr std::uint8_t kPretreatmentTime = 222;
constexpr std::uint8_t kPretreatmentTimeHigh = 223;
// Logarithmic timing: argument 1 the spacing index (shift - 2).
constexpr std::uint8_t kLogTimingCommand = 87;
constexpr std::uint8_t kLogShiftBase = 2;
// The cell after the run: argument 0 on, 1 the standby level.
constexpr std::uint8_t kCellAfterCommand = method_ids::kCellAfterMeas;
constexpr std::uint8_t kConnectToCommand = method_ids::kConnectTo;
// The second working electrode: argument 1 its potential code, 2 its range.
constexpr std::uint8_t kSecondElectrodeCommand = method_ids::kBiStat;
// Configuration bits of the second working electrode: on, and its scanning mode.
constexpr std::uint16_t kSecondElectrodeOn = 0x0020;
constexpr std::uint16_t kSecondElectrodeScanning = 0x0040;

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
    {209, -1, true, "IR compensation"},
    {225, -1, true, "the 32-electrode module"},
    {235, 0, false, "the electrode multiplexer"},
};
// A configuration bit of the same kind: FastScan mode.
constexpr std::uint16_t kUnmodelledConfiguration = 0x0004;

// 32-bit counts travel as two words.
void SetLowWord(std::uint32_t& value, std::uint16_t word) { value = (value & 0xFFFF0000u) | word; }
void SetHighWord(std::uint32_t& value, std::uint16_t word) {
    value = (value & 0xFFFFu) | (static_cast<std::uint32_t>(word) << 16);
}

// Row `argument` (1-based) of a list, grown to hold it.
template <class Row>
Row& RowOf(std::vector<Row>& rows, std::uint8_t argument) {
    if (argument == 0) throw std::invalid_argument("list row 0 in a method array");
    if (rows.size() < argument) rows.resize(argument);
    return rows[argument - 1u];
}

// Reads the entries of an array body one at a time: the scan's own values, the options of
// particular techniques, and the lists.
class MethodDecoder {
public:
    void Take(const MethodEntry& e) {
        if (!TakeScan(e) && !TakeOption(e)) TakeList(e);
    }
    DecodedMethod Finish(std::span<const MethodEntry> body);

private:
    bool TakeScan(const MethodEntry& e);
    bool TakeOption(const MethodEntry& e);
    void TakeList(const MethodEntry& e);

    DecodedMethod m_;
    bool interval_ = false;
    std::uint16_t intervalCount_ = 0;
    std::uint16_t intervalUnit_ = 3;
    // A single frequency, given outside a frequency list.
    std::uint16_t singleMantissa_ = 0;
    std::optional<std::uint8_t> singleExponent_;
    std::uint16_t amplitude_ = 0;
};

bool MethodDecoder::TakeScan(const MethodEntry& e) {
    switch (e.command) {
        case method_array::kMethod:
            m_.group = static_cast<std::uint8_t>(e.value);
            return true;
        case method_array::kTechnique:
            m_.technique = static_cast<std::uint8_t>(e.value);
            return true;
        case method_array::kConfiguration:
            m_.configuration = e.value;
            return true;
        case method_array::kCurrentRange:
            m_.currentRange = static_cast<std::uint8_t>(e.value);
            return true;
        case method_array::kInterval:
            interval_ = true;
            if (e.argument == 0) intervalCount_ = e.value;
            if (e.argument == 1) intervalUnit_ = e.value;
            return true;
        case method_array::kStart:
            m_.start = e.value;
            return true;
        case method_array::kEnd:
            m_.end = e.value;
            return true;
        case method_array::kVertex1:
            m_.vertex1 = e.value;
            return true;
        case method_array::kVertex2:
            m_.vertex2 = e.value;
            return true;
        case method_array::kStep:
            m_.step = e.value;
            return true;
        case method_array::kScanCount:
            m_.scans = e.value;
            return true;
        case kCyclesCommand:
            m_.cycles = e.value;
            return true;
        case kSamplesLow:
            SetLowWord(m_.samples, e.value);
            return true;
        case kSamplesHigh:
            SetHighWord(m_.samples, e.value);
            return true;
        case kPotentialRangeCommand:
            m_.potentialRange = static_cast<std::uint8_t>(e.value);
            return true;
        case kEquilibrationCommand:
            m_.equilibrationS = e.value;
            return true;
        default:
            return false;
    }
}

bool MethodDecoder::TakeOption(const MethodEntry& e) {
    switch (e.command) {
        case kPulseTimeCommand:
            m_.pulseTicks = e.value;
            return true;
        case kPulseAmplitudeCommand:
            m_.pulseCode = e.value;
            return true;
        case kDepositionCommand:
            m_.depositionS = e.value;
            return true;
        case kStrippingCurrentCommand:
            if (e.argument == 1) m_.strippingCode = e.value;
            return true;
        case kLogTimingCommand:
            if (e.argument == 1) m_.logShift = static_cast<std::uint8_t>(e.value + kLogShiftBase);
            return true;
        case kAutoRangeCommand:
            if (e.argument == 0) m_.autoRange = e.value != 0;
            if (e.argument == 1) m_.sensitiveRange = static_cast<std::uint8_t>(e.value);
            if (e.argument == 2) m_.coarseRange = static_cast<std::uint8_t>(e.value);
            return true;
        case kLimitsCommand:
            if (e.argument == 0) m_.limits = e.value != 0;
            if (e.argument == 1) m_.limitAbove = e.value;
            if (e.argument == 2) m_.limitBelow = e.value;
            return true;
        case kRestMonitorCommand:
            if (e.argument == 0 || e.argument == 1) m_.restRelative = true;
            if (e.argument == 1) SetLowWord(m_.monitorS, e.value);
            if (e.argument == 2) SetHighWord(m_.monitorS, e.value);
            if (e.argument == 6) m_.startFromRest = e.value != 0;
            if (e.argument == 7) m_.endFromRest = e.value != 0;
            return true;
        case kCellAfterCommand:
            if (e.argument == 0) m_.cellOnAfter = e.value != 0;
            if (e.argument == 1) m_.standbyCode = e.value;
            return true;
        case kConnectToCommand:
            m_.connectTo = static_cast<std::uint8_t>(e.value);
            return true;
        case kSecondElectrodeCommand:
            if (e.argument == 1) m_.secondPotentialCode = e.value;
            if (e.argument == 2) m_.secondRange = static_cast<std::uint8_t>(e.value);
            return true;
        case method_array::kAcAmplitude:
            amplitude_ = e.value;
            return true;
        case method_array::kSingleFrequency:
            if (e.argument == 0) singleMantissa_ = e.value;
            if (e.argument == 1) singleExponent_ = static_cast<std::uint8_t>(e.value);
            return true;
        default:
            return false;
    }
}

void MethodDecoder::TakeList(const MethodEntry& e) {
    switch (e.command) {
        case kPretreatmentCount:
            m_.pretreatment.resize(e.value);
            break;
        case kPretreatmentLevel:
            RowOf(m_.pretreatment, e.argument).code = e.value;
            break;
        case kPretreatmentTime:
            SetLowWord(RowOf(m_.pretreatment, e.argument).points, e.value);
            break;
        case kPretreatmentTimeHigh:
            SetHighWord(RowOf(m_.pretreatment, e.argument).points, e.value);
            break;
        case method_array::kRowCount:
            if (e.argument == 0) m_.levels.resize(e.value);
            break;
        case method_array::kRowLevel:
            RowOf(m_.levels, e.argument).code = e.value;
            break;
        case method_array::kRowPoints:
            SetLowWord(RowOf(m_.levels, e.argument).points, e.value);
            break;
        case method_array::kRowPointsHigh:
            SetHighWord(RowOf(m_.levels, e.argument).points, e.value);
            break;
        case method_array::kFrequencyCount:
            m_.frequencies.resize(e.value);
            break;
        case method_array::kFrequencyMantissa:
            RowOf(m_.frequencies, e.argument).mantissa = e.value;
            break;
        case method_array::kFrequencyExponent:
            RowOf(m_.frequencies, e.argument).exponent = static_cast<std::uint8_t>(e.value);
            break;
        case method_array::kFrequencyAmplitude:
            RowOf(m_.frequencies, e.argument).amplitude = e.value;
            break;
        default:
            break;
    }
}

DecodedMethod MethodDecoder::Finish(std::span<const MethodEntry> body) {
    if (interval_) {
        if (IntervalUnitNs(intervalUnit_) == 0)
            throw std::invalid_argument("point interval unit " + std::to_string(intervalUnit_));
        m_.intervalNs = intervalCount_ * IntervalUnitNs(intervalUnit_);
    }
    m_.secondElectrode = (m_.configuration & kSecondElectrodeOn) != 0;
    m_.secondScanning = (m_.configuration & kSecondElectrodeScanning) != 0;
    if (m_.frequencies.empty() && singleExponent_)
        m_.frequencies.push_back({singleMantissa_, *singleExponent_, amplitude_});
    if (m_.group == run_codes::kTransients && m_.technique == run_codes::kMixedMode)
        m_.stages = DecodeStages(body);
    return m_;
}

}  // namespace

DecodedMethod DecodedMethod::Decode(std::span<const MethodEntry> entries) {
    if (entries.size() < kHeaderEntries + 1 || entries.back().command != method_array::kTerminator)
        throw std::invalid_argument("method array without header or terminator");
    if (entries.front().value != entries.size() - 1)
        throw std::invalid_argument("method array whose header gives another length");
    // Entry 0 carries the group as its command and the terminator's index as its value; the
    // header's own entries follow.
    const std::span<const MethodEntry> body = entries.subspan(1, entries.size() - 2);
    MethodDecoder decoder;
    for (const MethodEntry& e : body) decoder.Take(e);
    return decoder.Finish(body);
}

long double DecodedMethod::FrequencyOf(const Frequency& entry) {
    return entry.mantissa / 65536.0L * std::pow(2.0L, static_cast<int>(entry.exponent) - 127);
}

std::string UnmodelledSettingOf(std::span<const MethodEntry> body) {
    for (const MethodEntry& e : body) {
        if (e.command == method_array::kConfiguration && (e.value & kUnmodelledConfiguration) != 0)
            return "FastScan mode is not simulated";
        for (const UnmodelledSetting& u : kUnmodelledSettings)
            if (e.command == u.command && (u.argument < 0 || e.argument == u.argument) &&
                (u.anyValue || e.value != 0))
                return std::string(u.what) + " is not simulated";
    }
    return {};
}

}  // namespace simulator
