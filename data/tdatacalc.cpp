#include "data/tdatacalc.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "parameters/pbuilder.h"
#include "platform/byte_order.h"
#include "platform/errors.h"

namespace {

namespace layout = envoption_layout;

constexpr std::uint8_t kHighestRange = 13;
constexpr std::uint8_t kHighestBiStatRange = 10;
constexpr std::uint8_t kHighestGainIndex = 15;
constexpr std::uint8_t kFixedPointFlag = 0x02;
// The fixed-point record carries the current as an offset-binary value of opposite sign.
constexpr long double kFixedPointZero = 32768.0L;
// Volts per count of the FastScan acquisition board.
constexpr long double kFastScanVoltsPerCount = 0.000125L;
// Without the Brisane's own scaling the FastScan potential input sees 1 / 2.5 of the cell.
constexpr long double kFastScanPotentialFactor = 2.5L;

std::uint16_t Word(std::span<const std::uint8_t, kRawPointRecordBytes> record, std::size_t at) {
    return platform::ReadU16Le(record.data() + at);
}

void RequireGainIndex(std::uint8_t n) {
    if (n > kHighestGainIndex) throw platform::RangeError();
}

}  // namespace

void Tactivedata::LoadInteger(std::span<const std::uint8_t, kRawPointRecordBytes> record) {
    FixedPoint = false;
    std::copy(record.begin(), record.end(), Raw.begin());
    Value1 = Word(record, 0);
    Value2 = Word(record, 2);
}

void Tactivedata::LoadFixedPoint(std::span<const std::uint8_t, kRawPointRecordBytes> record) {
    FixedPoint = true;
    std::copy(record.begin(), record.end(), Raw.begin());
    Value1 = Word(record, 0) + Word(record, 12) / 65536.0L;
    Value2 = Word(record, 2) + Word(record, 14) / 65536.0L;
}

std::uint16_t GainStageFactor(std::uint8_t n) {
    if (n == 0 || n > kHighestGainIndex) return 1;
    return static_cast<std::uint16_t>(1U << n);
}

Tdatacalc::Tdatacalc(std::int32_t channel) : Channel(channel) {}

void Tdatacalc::SetCalibration(TEnvoptionfile& record, const Tdevice_conf& deviceConf) {
    record_ = &record;
    deviceConf_ = &deviceConf;
}

TEnvoptionfile& Tdatacalc::Record() const {
    if (record_ == nullptr) throw std::logic_error("Tdatacalc: no instrument record bound");
    return *record_;
}

long double Tdatacalc::PotentialScale() const {
    if (deviceConf_ == nullptr) throw std::logic_error("Tdatacalc: no device configuration");
    return deviceConf_->PotentialScale();
}

bool Tdatacalc::IsBrisaneOrMirlo() const {
    const DerivedFlags& flags = Record().Flags();
    return flags.IsBrisane || flags.IsMirlo;
}

long double Tdatacalc::XRawToVolts(std::uint16_t raw, std::uint8_t n) const {
    return CorrectAnalogIn1(n, raw);
}

long double Tdatacalc::YRawToVolts(std::uint16_t raw, std::uint8_t n) const {
    // The Y input has no stage 15: the instrument reports it for the unamplified input.
    return CorrectAnalogIn2(n > 14 ? 0 : n, raw);
}

long double Tdatacalc::CorrectAnalogIn1(std::uint8_t n, long double value) const {
    RequireGainIndex(n);
    const TEnvoptionfile& r = Record();
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    return (value - r.Get(x.adcOffset)) * r.Get(x.adcGain) * r.Get(x.gain[n]) / GainStageFactor(n);
}

long double Tdatacalc::CorrectAnalogIn2(std::uint8_t n, long double value) const {
    RequireGainIndex(n);
    const TEnvoptionfile& r = Record();
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    return (value - r.Get(y.adcOffset)) * r.Get(y.adcGain) * r.Get(y.gain[n]) / GainStageFactor(n);
}

long double Tdatacalc::RawToPotential(std::uint16_t raw, std::uint8_t n) const {
    const TEnvoptionfile& r = Record();
    return (YRawToVolts(raw, n) - r.Get(layout::kElOffset)) / r.Get(layout::kElGain) *
           PotentialScale();
}

long double Tdatacalc::MeanToPotential(std::uint8_t n, long double value) const {
    const TEnvoptionfile& r = Record();
    return (CorrectAnalogIn2(n, value) - r.Get(layout::kElOffset)) / r.Get(layout::kElGain) *
           PotentialScale();
}

long double Tdatacalc::RawToPotentialDirect(std::uint16_t raw) const {
    const TEnvoptionfile& r = Record();
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    return (raw - r.Get(y.adcOffset)) * r.Get(y.adcGain) / r.Get(layout::kElGain) *
           PotentialScale();
}

long double Tdatacalc::RangeOffset(std::uint8_t r) const {
    const TEnvoptionfile& record = Record();
    long double offset = record.Get(layout::kCurrentRangeOffset[r]);
    if (record.HasBooster()) offset += record.Get(layout::kBstrOffset);
    return offset;
}

long double Tdatacalc::RangeCurrent(long double volts, std::uint8_t r, long double offset) const {
    return (volts - offset) * I_config::CurrentRangeFullScale(r, Record()) /
           Record().Get(layout::kCurrentRangeGain[r]);
}

long double Tdatacalc::RawToCurrent(std::uint16_t raw, std::uint8_t r, std::uint8_t n) const {
    if (r > kHighestRange) return 0.0L;
    return RangeCurrent(XRawToVolts(raw, n), r, RangeOffset(r));
}

long double Tdatacalc::MeanToCurrent(std::uint8_t r, std::uint8_t n, long double value) const {
    if (r > kHighestRange) return 0.0L;
    return RangeCurrent(CorrectAnalogIn1(n, value), r, RangeOffset(r));
}

long double Tdatacalc::RawToWE2Current(std::uint16_t raw, std::uint8_t w, std::uint8_t n) const {
    if (w > kHighestBiStatRange) return 0.0L;
    const TEnvoptionfile& r = Record();
    return (YRawToVolts(raw, n) - r.Get(layout::kBiStatRangeOffset[w])) *
           I_config::BistatRangeFullScale(w) / r.Get(layout::kBiStatRangeGain[w]);
}

namespace {

double AnalogInToVolts(const TEnvoptionfile& record, const layout::InputChannelLayout& input,
                       std::uint16_t raw) {
    const long double gain = record.Get(input.adcGain);
    const long double offset = record.Get(input.adcOffset);
    long double v = gain / 0.000152587L * 5 * raw / 65536 + (2.048L - offset * gain / 2);
    if (record.IsGemmelS()) v = (v - 2.038L) * -5;
    return static_cast<double>(v);
}

// The X or Y input's "hpf100" doubles as a small current zero offset when it is below 1.
long double ZeroOffset(const TEnvoptionfile& record, const layout::InputChannelLayout& input) {
    const long double value = record.Get(input.hpf100);
    return value < 1 ? value : 0.0L;
}

}  // namespace

double Tdatacalc::AnalogIn1ToVolts(std::uint16_t raw) const {
    return AnalogInToVolts(Record(), layout::kInputChannelX, raw);
}

double Tdatacalc::AnalogIn2ToVolts(std::uint16_t raw) const {
    return AnalogInToVolts(Record(), layout::kInputChannelY, raw);
}

void Tdatacalc::ConvertPair(bool fastScan, long double currentValue, long double potentialValue,
                            std::uint8_t r, bool fixedPoint, long double& current,
                            long double& potential) const {
    const TEnvoptionfile& record = Record();
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    if (r > kHighestRange) r = kHighestRange;
    const long double elGain = record.Get(layout::kElGain);
    long double e;
    long double volts;
    if (fastScan) {
        e = -(potentialValue - record.Get(layout::kFastScanPotentialOffset)) *
            record.Get(layout::kFastScanPotentialGain) * kFastScanVoltsPerCount / elGain;
        e *= PotentialScale();
        if (!record.Flags().IsBrisane) e *= kFastScanPotentialFactor;
        volts = (currentValue - record.Get(layout::kFastScanCurrentOffset)) *
                record.Get(layout::kFastScanCurrentGain) * kFastScanVoltsPerCount;
    } else {
        e = (potentialValue - record.Get(y.adcOffset)) * record.Get(y.adcGain) / elGain;
        e *= PotentialScale();
        if (fixedPoint)
            volts = (currentValue - kFixedPointZero) * -record.Get(x.adcGain);
        else
            volts = (currentValue - record.Get(x.adcOffset)) * record.Get(x.adcGain);
    }
    potential = e;
    current = RangeCurrent(volts, r, RangeOffset(r));
}

void Tdatacalc::ConvertRawPair(bool fastScan, std::uint16_t currentWord,
                               std::uint16_t potentialWord, std::uint8_t r, long double& current,
                               long double& potential) const {
    ConvertPair(fastScan, currentWord, potentialWord, r, false, current, potential);
}

void Tdatacalc::ConvertActive(const Tactivedata& active, bool fastScan, long double& current,
                              long double& potential) const {
    ConvertPair(fastScan, active.Value1, active.Value2, active.Raw[6],
                (active.Raw[9] & kFixedPointFlag) != 0, current, potential);
}

void Tdatacalc::ConvertActiveDual(const Tactivedata& active, std::int32_t mode,
                                  long double& current1, long double& current2) const {
    const TEnvoptionfile& record = Record();
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    std::uint8_t r = active.Raw[6];
    if (r > kHighestRange) r = kHighestRange;
    const long double offset = record.Get(x.adcOffset);
    const long double gain = record.Get(x.adcGain);
    const long double zero = ZeroOffset(record, x);
    const long double rangeOffset = RangeOffset(r);
    long double i1 = RangeCurrent((active.Value1 - offset) * gain - zero, r, rangeOffset);
    long double i2 = RangeCurrent((active.Value2 - offset) * gain - zero, r, rangeOffset);
    switch (mode) {
        case 1:
            i1 = i2 - i1;
            break;
        case 2:
            i1 = i1 - i2;
            break;
        case 6:
            std::swap(i1, i2);
            break;
        default:
            break;
    }
    current1 = i1;
    current2 = i2;
}

void Tdatacalc::ConvertPulseLevel(Tmethodparameter& pulseDefinition, std::uint8_t r,
                                  std::span<const std::uint16_t, 6> words, double& combined,
                                  double& first) const {
    if (r > kHighestRange) throw platform::RangeError();
    const TEnvoptionfile& record = Record();
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    const long double offset = record.Get(x.adcOffset);
    const long double gain = record.Get(x.adcGain);
    const long double zero = ZeroOffset(record, x);
    // Pulse samples carry no booster offset: the instrument subtracts it for them.
    const long double rangeOffset = record.Get(layout::kCurrentRangeOffset[r]);
    std::array<double, 6> samples{};
    for (std::size_t k = 0; k < words.size(); ++k)
        samples[k] =
            static_cast<double>(RangeCurrent((words[k] - offset) * gain - zero, r, rangeOffset));
    combined = Pbuilder::CombineLevelSamples(pulseDefinition, samples);
    first = samples[0];
}

void Tdatacalc::ConvertBiStatPair(std::uint16_t currentWord, std::uint16_t we2Word, std::uint8_t r,
                                  std::uint8_t w, long double& current,
                                  long double& we2Current) const {
    if (w > kHighestBiStatRange) w = kHighestBiStatRange;
    if (r > kHighestRange) return;
    const TEnvoptionfile& record = Record();
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    we2Current = ((we2Word - record.Get(y.adcOffset)) * record.Get(y.adcGain) -
                  ZeroOffset(record, y) - record.Get(layout::kBiStatRangeOffset[w])) *
                 I_config::BistatRangeFullScale(w) / record.Get(layout::kBiStatRangeGain[w]);
    current = RangeCurrent(
        (currentWord - record.Get(x.adcOffset)) * record.Get(x.adcGain) - ZeroOffset(record, x), r,
        record.Get(layout::kCurrentRangeOffset[r]));
}
