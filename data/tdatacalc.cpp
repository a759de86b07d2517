/*
 * Converts ADC words into volts, potentials and currents with the calibration constants of one
 * instrument record. SetCalibration must bind the record first; the record-based conversions then
 * get their constants through Constants(), which keeps a decoded copy and renews it when the
 * record, its change count or the range factor differs. Single values pass through CorrectedInput,
 * which applies the gain stage, while the points of a stream go through a PointConversion that
 * reads the same decoded copy. The copy, the hold counter and the checked flag are mutable state
 * shared by the const methods, so even a const call can rewrite them.
 */
#include "data/tdatacalc.h"

#include <stdexcept>
#include <utility>

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "parameters/pbuilder.h"
#include "platform/errors.h"

namespace {

namespace layout = envoption_layout;

// The last index of InputConstants::gain, which has 16 entries.
constexpr std::uint8_t kHighestGainIndex = 15;

// Must run before n indexes the gain table, because the array access itself checks nothing.
void RequireGainIndex(std::uint8_t n) {
    if (n > kHighestGainIndex) throw platform::RangeError();
}

// The auxiliary analog inputs share the ADC of their measuring input, offset by half its span.
double AnalogInToVolts(long double gain, long double offset, bool gemmelS, std::uint16_t raw) {
    // The leading long double makes every step floating point, so 5 * raw cannot overflow an
    // integer. With gain 0.000152587, offset 32768 and raw 32768 the first term is 2.5 and the
    // bracket about -0.452, which gives about 2.048; a Gemmel S then turns that into about -0.05.
    long double v = gain / 0.000152587L * 5 * raw / 65536 + (2.048L - offset * gain / 2);
    if (gemmelS) v = (v - 2.038L) * -5;
    return static_cast<double>(v);
}

}  // namespace

// The loader does not look at the record's own format flag, but ConvertActive later takes the
// format from Raw. The caller must therefore pick the loader that matches the record.
void Tactivedata::LoadInteger(const PointRecord& record) {
    FixedPoint = false;
    Raw = record;
    Value1 = record.firstWord;
    Value2 = record.secondWord;
}

// Word 100 with fraction 32768 becomes 100.5.
void Tactivedata::LoadFixedPoint(const PointRecord& record) {
    FixedPoint = true;
    Raw = record;
    Value1 = Tdatacalc::PointConversion::FixedPointValue(record.firstWord, record.thirdWord);
    Value2 = Tdatacalc::PointConversion::FixedPointValue(record.secondWord, record.fourthWord);
}

// Index 3 gives 8, and 15 gives 32768, which still fits the 16-bit result. An index out of range
// is answered with 1 rather than an exception, so callers that need the check make it themselves,
// as CorrectedInput does.
std::uint16_t GainStageFactor(std::uint8_t n) {
    if (n == 0 || n > kHighestGainIndex) return 1;
    return static_cast<std::uint16_t>(1U << n);
}

Tdatacalc::Tdatacalc(std::int32_t channel) : Channel(channel) {}

// Keeps only the addresses of both objects; nothing is decoded until the first conversion.
void Tdatacalc::SetCalibration(TEnvoptionfile& record, const Tdevice_conf& deviceConf) {
    record_ = &record;
    deviceConf_ = &deviceConf;
    // A record made where an earlier one stood can reach the same count: decode afresh.
    constants_ = DecodedConstants{};
    // A ConstantsHold may be alive during the binding. Without this reset Constants() would go on
    // returning the constants just cleared to zero.
    heldChecked_ = false;
}

TEnvoptionfile& Tdatacalc::Record() const {
    if (record_ == nullptr) throw std::logic_error("Tdatacalc: no instrument record bound");
    return *record_;
}

// The argument c is the member constants_ itself, seen as const, so the scale stored through the
// member is the one returned through c. Any other DecodedConstants passed here would not be
// updated.
long double Tdatacalc::PotentialScale(const DecodedConstants& c) const {
    if (deviceConf_ == nullptr) throw std::logic_error("Tdatacalc: no device configuration");
    if (c.scaleSource != deviceConf_) {
        constants_.potentialScale = deviceConf_->PotentialScale();
        constants_.scaleSource = deviceConf_;
    }
    return c.potentialScale;
}

Tdatacalc::ConstantsHold::ConstantsHold(const Tdatacalc* calc) : calc_(calc) {
    if (calc_ != nullptr) ++calc_->holds_;
}

// Only the last hold to end clears the flag: with two nested holds the inner one takes the count
// from 2 to 1 and the check stays valid for the outer one. The calculator must outlive its holds.
Tdatacalc::ConstantsHold::~ConstantsHold() {
    if (calc_ != nullptr && --calc_->holds_ == 0) calc_->heldChecked_ = false;
}

const Tdatacalc::DecodedConstants& Tdatacalc::Constants() const {
    if (heldChecked_) return constants_;
    const DecodedConstants& c = CheckedConstants();
    // Set only after the check succeeded and only under a hold. Without a hold the flag stays
    // false, so each call compares the key again.
    heldChecked_ = holds_ > 0;
    return c;
}

// Returns a reference to the one member copy. A later decode overwrites it in place, so a caller
// holding the reference sees the new values.
const Tdatacalc::DecodedConstants& Tdatacalc::CheckedConstants() const {
    const TEnvoptionfile& record = Record();
    DecodedConstants& c = constants_;
    // The range full scales follow the program's current record, which may be another
    // channel's: its booster factor is part of the key.
    const long double fullScaleFactor = I_config::CurrentRangeFactor();
    // The three parts must all match: another record, a store into this one, or a changed booster
    // factor of the program's current record each make the copy stale.
    if (c.record == &record && c.changeCount == record.ChangeCount() &&
        c.fullScaleFactor == fullScaleFactor)
        return c;

    const auto decodeInput = [&record](const layout::InputChannelLayout& layout,
                                       InputConstants& input) {
        input.adcOffset = record.Get(layout.adcOffset);
        input.adcGain = record.Get(layout.adcGain);
        for (std::size_t k = 0; k < input.gain.size(); ++k)
            input.gain[k] = record.Get(layout.gain[k]);
        // "hpf100" doubles as a small current zero offset when it is below 1.
        const long double hpf100 = record.Get(layout.hpf100);
        input.zeroOffset = hpf100 < 1 ? hpf100 : 0.0L;
    };
    decodeInput(layout::kInputChannelX, c.x);
    decodeInput(layout::kInputChannelY, c.y);
    c.elOffset = record.Get(layout::kElOffset);
    c.elGain = record.Get(layout::kElGain);
    const bool booster = record.HasBooster();
    const long double boosterOffset = record.Get(layout::kBstrOffset);
    // Both forms of the offset are kept because the conversions differ: pulse samples and BiStat
    // pairs use the plain one, the others the boosted one. Without a booster the two are equal.
    for (std::size_t r = 0; r < c.rangeOffset.size(); ++r) {
        c.rangeOffset[r] = record.Get(layout::kCurrentRangeOffset[r]);
        c.boostedRangeOffset[r] = c.rangeOffset[r];
        if (booster) c.boostedRangeOffset[r] += boosterOffset;
        c.rangeGain[r] = record.Get(layout::kCurrentRangeGain[r]);
        c.rangeFullScale[r] = I_config::CurrentRangeFullScale(r);
    }
    for (std::size_t w = 0; w < c.biStatOffset.size(); ++w) {
        c.biStatOffset[w] = record.Get(layout::kBiStatRangeOffset[w]);
        c.biStatGain[w] = record.Get(layout::kBiStatRangeGain[w]);
    }
    c.fastScanCurrentOffset = record.Get(layout::kFastScanCurrentOffset);
    c.fastScanCurrentGain = record.Get(layout::kFastScanCurrentGain);
    c.fastScanPotentialOffset = record.Get(layout::kFastScanPotentialOffset);
    c.fastScanPotentialGain = record.Get(layout::kFastScanPotentialGain);
    c.isBrisane = record.Flags().IsBrisane;
    c.isBrisaneOrMirlo = record.Flags().IsBrisane || record.Flags().IsMirlo;
    c.isGemmelS = record.IsGemmelS();
    // Makes PotentialScale ask the device configuration again, since its scale may follow the
    // record that has just changed.
    c.scaleSource = nullptr;
    // The key is written after the values, so a decode ended by an exception does not mark
    // half-filled constants as current.
    c.record = &record;
    c.changeCount = record.ChangeCount();
    c.fullScaleFactor = fullScaleFactor;
    // The constants stay at the same address from decode to decode; this count is what lets
    // ConstantsKey tell them apart.
    ++c.decodes;
    return c;
}

bool Tdatacalc::IsBrisaneOrMirlo() const { return Constants().isBrisaneOrMirlo; }

long double Tdatacalc::XRawToVolts(std::uint16_t raw, std::uint8_t n) const {
    return CorrectAnalogIn1(n, raw);
}

// Because of the folding this never throws RangeError, while CorrectAnalogIn2 uses table entry 15
// for index 15 and throws above it.
long double Tdatacalc::YRawToVolts(std::uint16_t raw, std::uint8_t n) const {
    // The Y input has no stage 15: the instrument reports it for the unamplified input.
    return CorrectAnalogIn2(n > 14 ? 0 : n, raw);
}

long double Tdatacalc::CorrectedInput(const InputConstants& input, std::uint8_t n,
                                      long double value) const {
    RequireGainIndex(n);
    return (value - input.adcOffset) * input.adcGain * input.gain[n] / GainStageFactor(n);
}

long double Tdatacalc::CorrectAnalogIn1(std::uint8_t n, long double value) const {
    return CorrectedInput(Constants().x, n, value);
}

long double Tdatacalc::CorrectAnalogIn2(std::uint8_t n, long double value) const {
    return CorrectedInput(Constants().y, n, value);
}

long double Tdatacalc::RawToPotential(std::uint16_t raw, std::uint8_t n) const {
    const DecodedConstants& c = Constants();
    return (YRawToVolts(raw, n) - c.elOffset) / c.elGain * PotentialScale(c);
}

// Unlike RawToPotential, index 15 is not folded to 0 here, and an index above 15 throws.
long double Tdatacalc::MeanToPotential(std::uint8_t n, long double value) const {
    const DecodedConstants& c = Constants();
    return (CorrectedInput(c.y, n, value) - c.elOffset) / c.elGain * PotentialScale(c);
}

// The same formula as PointConversion::Pair applies to words that are not from the FastScan board.
long double Tdatacalc::RawToPotentialDirect(std::uint16_t raw) const {
    const DecodedConstants& c = Constants();
    return (raw - c.y.adcOffset) * c.y.adcGain / c.elGain * PotentialScale(c);
}

long double Tdatacalc::RangeCurrent(long double volts, std::uint8_t r, long double offset,
                                    const DecodedConstants& c) const {
    return current_formula::RangeCurrent(volts, offset, c.rangeFullScale[r], c.rangeGain[r]);
}

// The range is tested before the constants are looked up, so a range above 13 gives 0 even with a
// bad gain index or no record bound.
long double Tdatacalc::RawToCurrent(std::uint16_t raw, std::uint8_t r, std::uint8_t n) const {
    if (r > I_config::kHighestRange) return 0.0L;
    const DecodedConstants& c = Constants();
    return RangeCurrent(CorrectedInput(c.x, n, raw), r, c.boostedRangeOffset[r], c);
}

long double Tdatacalc::MeanToCurrent(std::uint8_t r, std::uint8_t n, long double value) const {
    if (r > I_config::kHighestRange) return 0.0L;
    const DecodedConstants& c = Constants();
    return RangeCurrent(CorrectedInput(c.x, n, value), r, c.boostedRangeOffset[r], c);
}

// The Y input's zero offset is not subtracted here, whereas ConvertBiStatPair does subtract it.
long double Tdatacalc::RawToWE2Current(std::uint16_t raw, std::uint8_t w, std::uint8_t n) const {
    if (w > I_config::kHighestBiStatRange) return 0.0L;
    const DecodedConstants& c = Constants();
    return (YRawToVolts(raw, n) - c.biStatOffset[w]) * I_config::BistatRangeFullScale(w) /
           c.biStatGain[w];
}

double Tdatacalc::AnalogIn1ToVolts(std::uint16_t raw) const {
    const DecodedConstants& c = Constants();
    return AnalogInToVolts(c.x.adcGain, c.x.adcOffset, c.isGemmelS, raw);
}

double Tdatacalc::AnalogIn2ToVolts(std::uint16_t raw) const {
    const DecodedConstants& c = Constants();
    return AnalogInToVolts(c.y.adcGain, c.y.adcOffset, c.isGemmelS, raw);
}

// The conversion refers to constants_ but copies the potential scale. A decode during its life
// would change the one and not the other, which is why a hold has to cover its use.
Tdatacalc::PointConversion Tdatacalc::PointConversionFor(bool fastScan) const {
    const DecodedConstants& c = Constants();
    return PointConversion(c, PotentialScale(c), fastScan);
}

void Tdatacalc::ConvertCurrentWords(std::span<const std::uint16_t> words, std::uint8_t r,
                                    std::span<long double> currents) const {
    if (currents.size() != words.size())
        throw std::invalid_argument("Tdatacalc: as many currents as words are needed");
    const DecodedConstants& c = Constants();
    // Clamped before the range indexes the 14-entry tables.
    if (r > I_config::kHighestRange) r = I_config::kHighestRange;
    const long double fullScale = c.rangeFullScale[r];
    for (std::size_t i = 0; i < words.size(); ++i) {
        const long double volts = current_formula::InputVolts(words[i], c.x.adcOffset, c.x.adcGain);
        currents[i] = current_formula::RangeCurrent(volts, c.boostedRangeOffset[r], fullScale,
                                                    c.rangeGain[r]);
    }
}

void Tdatacalc::ConvertRawPair(bool fastScan, std::uint16_t currentWord,
                               std::uint16_t potentialWord, std::uint8_t r, long double& current,
                               long double& potential) const {
    PointConversionFor(fastScan).Pair(currentWord, potentialWord, r, false, current, potential);
}

// The format comes from the flag in Raw, not from the FixedPoint member.
void Tdatacalc::ConvertActive(const Tactivedata& active, bool fastScan, long double& current,
                              long double& potential) const {
    PointConversionFor(fastScan).Pair(active.Value1, active.Value2, active.Raw.currentRange,
                                      active.Raw.Has(PointRecord::kFixedPoint), current, potential);
}

void Tdatacalc::ConvertPoint(const PointRecord& record, bool fastScan, long double& current,
                             long double& potential) const {
    PointConversionFor(fastScan)(record, current, potential);
}

// Both words are measured through the X input, so the second one, usually the potential word, also
// gets X's constants and the same range. With currents 2 and 5, mode 1 gives 3 and 5, mode 2 gives
// -3 and 5, and mode 6 gives 5 and 2.
void Tdatacalc::ConvertActiveDual(const Tactivedata& active, std::int32_t mode,
                                  long double& current1, long double& current2) const {
    const DecodedConstants& c = Constants();
    std::uint8_t r = active.Raw.currentRange;
    if (r > I_config::kHighestRange) r = I_config::kHighestRange;
    const long double offset = c.x.adcOffset;
    const long double gain = c.x.adcGain;
    const long double zero = c.x.zeroOffset;
    const long double rangeOffset = c.boostedRangeOffset[r];
    long double i1 = RangeCurrent((active.Value1 - offset) * gain - zero, r, rangeOffset, c);
    long double i2 = RangeCurrent((active.Value2 - offset) * gain - zero, r, rangeOffset, c);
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

// A range above 13 is refused here rather than clamped or answered with 0 as in the other
// conversions.
void Tdatacalc::ConvertPulseLevel(Tmethodparameter& pulseDefinition, std::uint8_t r,
                                  std::span<const std::uint16_t, 6> words, double& combined,
                                  double& first) const {
    if (r > I_config::kHighestRange) throw platform::RangeError();
    const DecodedConstants& c = Constants();
    const long double offset = c.x.adcOffset;
    const long double gain = c.x.adcGain;
    const long double zero = c.x.zeroOffset;
    // Pulse samples carry no booster offset: the instrument subtracts it for them.
    const long double rangeOffset = c.rangeOffset[r];
    std::array<double, 6> samples{};
    for (std::size_t k = 0; k < words.size(); ++k)
        samples[k] =
            static_cast<double>(RangeCurrent((words[k] - offset) * gain - zero, r, rangeOffset, c));
    combined = Pbuilder::CombineLevelSamples(pulseDefinition, samples);
    // The first sample is given as converted, before any weighting.
    first = samples[0];
}

// The two ranges are treated differently: w is clamped, but a bad r returns before either output
// is written, so the caller must have set them beforehand.
void Tdatacalc::ConvertBiStatPair(std::uint16_t currentWord, std::uint16_t we2Word, std::uint8_t r,
                                  std::uint8_t w, long double& current,
                                  long double& we2Current) const {
    if (w > I_config::kHighestBiStatRange) w = I_config::kHighestBiStatRange;
    if (r > I_config::kHighestRange) return;
    const DecodedConstants& c = Constants();
    we2Current = ((we2Word - c.y.adcOffset) * c.y.adcGain - c.y.zeroOffset - c.biStatOffset[w]) *
                 I_config::BistatRangeFullScale(w) / c.biStatGain[w];
    current = RangeCurrent((currentWord - c.x.adcOffset) * c.x.adcGain - c.x.zeroOffset, r,
                           c.rangeOffset[r], c);
}
