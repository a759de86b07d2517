/*
 * Converts potentials, currents, charges, powers and limits into the instrument's integer codes,
 * turns several of them back, and describes the instrument in a text. The bound instrument record
 * drives this: its flags and options choose counts per volt, full scales and gain tables, and its
 * calibration values correct the results. DAC codes for potentials and currents lie around mid
 * scale 32768, while ADC codes follow a value through the calibrated input chain to the count the
 * converter would show. Conversions that need the record throw until one is bound; limit codes
 * with a fixed step, which excludes the CE current, work without it.
 */
#include "instrument/tdevice_conf.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/i_config_bits.h"
#include "platform/errors.h"
#include "platform/rounding.h"

namespace layout = envoption_layout;

namespace {

// Step sizes of the limit codes, as the instrument's firmware defines them.
constexpr long double kCeCurrentPerCount = 0.00017628205L;  // A
// Brisane instruments use codes 94 times finer: 0.1 A gives 9.4 / 0.00017628205, about 53324,
// where other instruments get 567.
constexpr long double kBrisaneCeCurrentDivisor = 94.0L;
constexpr long double kPotentialLimitPerCount = 0.000416666666666667L;  // V
constexpr long double kExt1PerCount = 6.25e-5L;                         // V
constexpr long double kCeOverloadPerCount = 0.000265976L;               // V
constexpr long double kWeOverloadPerCount = 0.000125L;                  // current ranges
constexpr long double kTemperaturePerCount = 0.00625L;                  // degrees

constexpr long double kE50Factor = 50.0L;
constexpr long double kCodeMidScale = 32768.0L;
// Highest range number for which CurrentFraction applies a calibrated gain.
constexpr std::uint8_t kLastCurrentRange = 13;

// Gain setting -> divisor and the set Y stage correction (amplifier gain 2^stage) it uses.
// A stage of -1 means the divisor stands without correction; a divisor of 0 leaves the value
// unscaled. Settings 8 and 9 of the standard table divide by 8194 and 16383, not by powers
// of two; the instrument's readings are calibrated against exactly these divisors.
struct GainStep {
    long double divisor;
    int stage;
};
constexpr GainStep kUnscaled = {0.0L, -1};
// The index is the gain setting, 0 to 10. Settings 0 and 10 leave the value unscaled here.
constexpr std::array<GainStep, 11> kStandardGains = {{kUnscaled,
                                                      {2, 1},
                                                      {8, 3},
                                                      {16, 4},
                                                      {64, 6},
                                                      {256, 8},
                                                      {1024, 10},
                                                      {2048, 11},
                                                      {8194, 13},
                                                      {16383, 14},
                                                      kUnscaled}};
// Setting 1 is unscaled here and setting 10 has a divisor, so a setting means something else than
// in the standard table: setting 3 divides by 8 instead of 16.
constexpr std::array<GainStep, 11> kBrisaneHighGains = {{kUnscaled,
                                                         kUnscaled,
                                                         {4, 2},
                                                         {8, 3},
                                                         {32, 5},
                                                         {64, 6},
                                                         {256, 8},
                                                         {512, 9},
                                                         {2048, 11},
                                                         {8192, 13},
                                                         {16383, 14}}};
// Every divisor in this table stands without stage correction, so the calibrated Y stage gains
// have no influence on these instruments.
constexpr std::array<GainStep, 11> kBrisaneGains = {{kUnscaled,
                                                     kUnscaled,
                                                     {4, -1},
                                                     {10, -1},
                                                     {40, -1},
                                                     {100, -1},
                                                     {400, -1},
                                                     {1000, -1},
                                                     {4000, -1},
                                                     {10000, -1},
                                                     kUnscaled}};

// An ADC threshold outside the converter's span is met at its end.
std::uint16_t ClampedAdcCode(long double value) {
    // Limited before rounding, so that the cast receives a value that fits 16 bits: 70000 gives
    // 65535 and -3 gives 0.
    if (value > 65535.0L) return 65535;
    if (value < 0.0L) return 0;
    return static_cast<std::uint16_t>(platform::Round(value));
}

}  // namespace

Tdevice_conf::Tdevice_conf() = default;

// Frequencies are numbered from 1 to kMaxFrequencies, so n = 1 reads element 0; 0 or a number past
// the end throws RangeError.
long double Tdevice_conf::Frequency(int n) const {
    if (n < 1 || n > kMaxFrequencies) throw platform::RangeError();
    return frequencies_[static_cast<std::size_t>(n - 1)];
}

// Checks the number as Frequency does, before anything is written. The frequency value itself is
// stored as given.
void Tdevice_conf::SetFrequency(int n, long double hz) {
    if (n < 1 || n > kMaxFrequencies) throw platform::RangeError();
    frequencies_[static_cast<std::size_t>(n - 1)] = hz;
}

// The other methods reach the record through here, so a missing SetRecord ends in an exception
// rather than a null dereference. The reference is to the bound object, not to a copy.
const TEnvoptionfile& Tdevice_conf::Record() const {
    if (record_ == nullptr)
        throw std::logic_error("Tdevice_conf: no instrument record bound (call SetRecord first)");
    return *record_;
}

// Factor between the scaled-down potential at the ADC and the real one, used by ScaleByGain and
// UnscaleByGain. The first chain picks a factor from the options; the checks after it overwrite
// that factor, so their order is the precedence and must be kept.
long double Tdevice_conf::PotentialScale() const {
    const TEnvoptionfile& record = Record();
    const DerivedFlags& flags = record.Flags();
    const bool extended = record.HasExtendedRange();
    long double factor = 1.0L;
    if (record.HasEdoubler())
        factor = 2.0L;
    else if (record.IsBrisanePlusTypeII())
        factor = 8.0L / 3;
    else if (record.IsBrisanePlus())
        factor = 16.0L / 3;
    else if (extended)
        factor = flags.HasPowerEdition ? 2.5L : 2.0L;
    else if (record.IsBrisane8V())
        factor = 2.0L;

    // Overwrites the choice above, and the booster check below overwrites this one in turn: power
    // edition 2 with booster kind 2 gets 5 first and ends at 1.
    if (flags.PowerEdition == 2)
        factor = 5.0L;
    else if (flags.PowerEdition == 3)
        factor = extended ? 25.0L : 2.5L;
    if (flags.BoosterKind == 1)
        factor = extended ? 10.0L : 1.0L;
    else if (flags.BoosterKind == 2)
        factor = 1.0L;
    else if (flags.BoosterKind == 3)
        factor = 2.0L;
    // Needs to follow the general booster check, which has just set 10 for this combination.
    if (flags.IsBrisane && flags.BoosterKind == 1 && extended) factor = 25.0L;
    if (flags.IsPellixE) {
        factor = extended ? 5.0L : (flags.IsPellixEHigh ? 1.0L : 2.0L);
        if (record.HasEdoubler()) factor = 10.0L;
    }
    // The doubler has the last word on the factor: 20 for a PellixE that is not the high type, 10
    // otherwise.
    if (record.HasEdoubler())
        factor = flags.IsPellixEHigh ? 10.0L : (flags.IsPellixE ? 20.0L : 10.0L);
    // Divides whatever factor was chosen, so it has to come last: a factor of 10 becomes 0.2.
    if (record.HasE50Module()) factor /= kE50Factor;
    return factor;
}

// DAC counts for one volt at the cell, before any E50 coupling, which callers apply through
// CoupledPotential or by dividing by 50. The rule matters in two places: the doubler's 150 or 300
// counts, and the linear scan coding at the end. More counts mean finer steps but less span: 8000
// per volt reaches about 4.096 V, 1500 about 21.8 V.
long double Tdevice_conf::CountsPerVolt(CountsRule rule) const {
    const TEnvoptionfile& record = Record();
    const DerivedFlags& flags = record.Flags();
    const bool extended = record.HasExtendedRange();
    const bool brisaneOrMirlo = flags.IsBrisane || flags.IsMirlo;
    long double counts = 0.0L;
    if (!brisaneOrMirlo) {
        if (flags.BoosterKind == 1)
            counts = 300;
        else if (flags.BoosterKind == 3)
            counts = 1500;
        else if (record.HasEdoubler())
            // Levels and read-back use 150 counts per volt, everything else 300: instruments
            // in use depend on this asymmetry, so it stays.
            counts = rule == CountsRule::Standard ? 300 : 150;
        else if (extended && flags.IsPellixE)
            counts = 600;
        else if (extended)
            counts = 1500;
        else
            counts = 3000;
    } else {
        // The first match wins, so a booster of kind 1 hides the power edition, and power editions
        // 2 and 3 hide the Brisane variants below.
        if (flags.BoosterKind == 1) {
            counts = 300;
        } else if (flags.PowerEdition == 2 || flags.PowerEdition == 3) {
            // 2.66666 is the firmware's constant, not 8/3: it gives 3000.0075 counts per volt.
            const long double f =
                flags.PowerEdition == 2 ? 16.0L / 3 : (extended ? 80.0L / 3 : 2.66666L);
            // Power edition 2 gives 8000 / (16/3) = 1500 counts per volt; edition 3 with extended
            // range gives 8000 / (80/3) = 300.
            counts = 8000 / f;
        } else if (record.IsBrisanePlusTypeII()) {
            counts = 3000;
        } else if (record.IsBrisanePlus()) {
            counts = 1500;
        } else if (record.IsBrisane8V()) {
            counts = 4000;
        } else if (flags.HasPowerEdition && extended) {
            counts = 3000;
        } else {
            counts = 8000;
        }
    }
    // Replaces the 300 counts set above for booster kind 1 when the record reports no extended
    // range, so the instrument keeps its fine basic resolution.
    if (flags.BoosterKind == 1 && record.NoExtendedRange()) counts = brisaneOrMirlo ? 8000 : 3000;
    // Linear scan coding overrides every choice above with 8000 counts, except for levels, which
    // keep the count worked out before.
    if (rule != CountsRule::Level && LinearScanCoding()) counts = 8000;
    return counts;
}

// The E50 module divides the potential by 50, so the instrument has to be set to 50 times the
// wanted value: 0.01 V is coded as 0.5 V.
long double Tdevice_conf::CoupledPotential(long double volts) const {
    return Record().HasE50Module() ? volts * kE50Factor : volts;
}

// Offset binary code: at 8000 counts per volt, 1 V gives 8000 + 32768 = 40768 and 0 V gives 32768.
std::uint16_t Tdevice_conf::PotentialToDac(long double volts) const {
    return platform::RoundToU16(CoupledPotential(volts) * CountsPerVolt(CountsRule::Standard) +
                                kCodeMidScale);
}

// Same coding as PotentialToDac but with the level rule, so a doubler can give half the counts and
// linear scan coding has no effect.
std::uint16_t Tdevice_conf::LevelPotentialToDac(long double volts) const {
    return platform::RoundToU16(CoupledPotential(volts) * CountsPerVolt(CountsRule::Level) +
                                kCodeMidScale);
}

// A step is a difference, so no mid scale is added. One that rounds to 0 is sent as 1, because a
// step of 0 would never advance: 0.0001 V at 3000 counts per volt is 0.3 counts and becomes 1.
std::uint16_t Tdevice_conf::PotentialStepToDac(long double volts) const {
    const auto step = platform::CheckedNarrow<std::uint16_t>(PotentialStepCounts(volts));
    return step == 0 ? 1 : step;
}

// The step before narrowing and before the minimum of 1, so it can be 0, negative or wider than 16
// bits.
std::int64_t Tdevice_conf::PotentialStepCounts(long double volts) const {
    return platform::Round(CoupledPotential(volts) * CountsPerVolt(CountsRule::Standard));
}

// Volts at the cell for one step count, the reverse of PotentialStepCounts: at 3000 counts per
// volt 1/3000 V, and with the E50 module 1/150000 V.
long double Tdevice_conf::PotentialStepPerCount() const {
    const long double perCount = 1.0L / CountsPerVolt(CountsRule::Standard);
    return Record().HasE50Module() ? perCount / kE50Factor : perCount;
}

// Rounds the magnitude and then adds it to or takes it from mid scale, so equal pulses up and down
// lie equally far from 32768: 1 V and -1 V at 8000 counts per volt give 40768 and 24768.
std::uint16_t Tdevice_conf::PulsePotentialToDac(long double volts) const {
    const long double counts = CountsPerVolt(CountsRule::Standard);
    const long double e = CoupledPotential(volts);
    if (e > 0) {
        const std::int64_t up = platform::Round(e * counts);
        // Mid scale leaves 32767 counts above it and 32768 below, hence the two different limits.
        // Past them the cast would wrap round to the opposite end.
        if (up > 32767) throw platform::RangeError();
        return static_cast<std::uint16_t>(32768 + up);
    }
    const std::int64_t down = platform::Round(-e * counts);
    if (down > 32768) throw platform::RangeError();
    return static_cast<std::uint16_t>(32768 - down);
}

// Returns the potential the DAC can really make: 0.0003 V at 8000 counts per volt is 2.4 counts,
// so 2 counts, which is 0.00025 V.
long double Tdevice_conf::QuantizePotential(long double volts) const {
    const long double counts = CountsPerVolt(CountsRule::Standard);
    // With linear scan coding the E50 factor is left out both before and after the rounding. The
    // two uses of this flag must stay paired, or the result is off by a factor of 50.
    const bool coupled = Record().HasE50Module() && !LinearScanCoding();
    const long double e = coupled ? volts * kE50Factor : volts;
    long double quantized = static_cast<long double>(platform::Round(e * counts)) / counts;
    if (coupled) quantized /= kE50Factor;
    // The result is never 0, so a caller may divide by it. A tiny negative value also becomes
    // +0.000001.
    if (std::fabs(quantized) < 1e-6L) quantized = 1e-6L;
    return quantized;
}

// Uses the read-back rule, so with a doubler it need not mirror PotentialToDac: 1 V written at 300
// counts per volt is code 33068, which reads back at 150 counts per volt as 2 V.
long double Tdevice_conf::DacToPotential(std::uint16_t code) const {
    const long double volts = (code - kCodeMidScale) / CountsPerVolt(CountsRule::DacReadBack);
    return Record().HasE50Module() ? volts / kE50Factor : volts;
}

// The full scale amplitude maps to 65535, without a mid scale: 0.5 V at a full scale of 2 V is
// 16383.75 and becomes 16384.
std::uint16_t Tdevice_conf::AcAmplitudeToCode(long double volts) const {
    return platform::RoundToU16(volts * 65535 / AcFullScale());
}

// The result also depends on the program-wide ACfactor, so the same record can give another scale
// after the settings change.
long double Tdevice_conf::AcFullScale() const {
    const TEnvoptionfile& record = Record();
    const DerivedFlags& flags = record.Flags();
    const bool extended = record.HasExtendedRange();
    long double fullScale = 1.0L;
    if (flags.PowerEdition == 2)
        fullScale = 2.0L;
    else if (flags.PowerEdition == 3)
        fullScale = extended ? 10.0L : 1.0L;
    // Comes after the power edition, so a kind 1 booster with extended range sets 10 whatever the
    // edition is.
    if (flags.BoosterKind == 1 && extended) fullScale = 10.0L;
    return fullScale * ConversionSettings::Program().ACfactor();
}

long double Tdevice_conf::CurrentCountsPerFullScale() const {
    const DerivedFlags& flags = Record().Flags();
    return (flags.IsBrisane || flags.IsMirlo) ? 8000.0L : 3000.0L;
}

// The current as a multiple of the range's full scale, corrected by the range gain. At the limit
// of 4 with gain 1, 8000 counts per full scale give 32000 + 32768 = 64768, still within 16 bits.
long double Tdevice_conf::CurrentFraction(std::uint8_t range, long double amperes) const {
    long double x = amperes / I_config::CurrentRangeFullScale(range);
    // The limit comes before the range gain, so a calibrated gain above 1 can still push a
    // code past 4 full scales; the 16-bit check then decides.
    if (x > 4.01L)
        x = 4.0L;
    else if (x < -4.01L)
        x = -4.0L;
    // Ranges above 13 keep the uncorrected fraction.
    if (range <= kLastCurrentRange) x *= Record().Get(layout::kCurrentRangeGain[range]);
    return x;
}

std::uint16_t Tdevice_conf::CurrentToDac(std::uint8_t range, long double amperes) const {
    return platform::RoundToU16(CurrentFraction(range, amperes) * CurrentCountsPerFullScale() +
                                kCodeMidScale);
}

// As for potentials, a step that rounds to 0 is sent as 1.
std::uint16_t Tdevice_conf::CurrentStepToDac(std::uint8_t range, long double amperes) const {
    const auto step = platform::CheckedNarrow<std::uint16_t>(CurrentStepCounts(range, amperes));
    return step == 0 ? 1 : step;
}

std::int64_t Tdevice_conf::CurrentStepCounts(std::uint8_t range, long double amperes) const {
    return platform::Round(CurrentFraction(range, amperes) * CurrentCountsPerFullScale());
}

// Reverse of CurrentStepCounts, with the range gain divided out again: a 1 mA range with gain 1
// and 8000 counts gives 0.125 microampere per count.
long double Tdevice_conf::CurrentStepPerCount(std::uint8_t range) const {
    const long double gain = Record().Get(layout::kCurrentRangeGain[range]);
    return I_config::CurrentRangeFullScale(range) / (gain * CurrentCountsPerFullScale());
}

// Chosen so that the fraction still rounds to at least one count: 0.0004 * 3000 = 1.2 gives 1, and
// 0.00025 * 8000 gives 2.
long double Tdevice_conf::SmallestQuantizedFraction() const {
    return CurrentCountsPerFullScale() == 3000.0L ? 0.0004L : 0.00025L;
}

std::int64_t Tdevice_conf::SmallestQuantizedCurrentCounts() const {
    return platform::Round(SmallestQuantizedFraction() * CurrentCountsPerFullScale());
}

// Rounds to whole DAC counts and converts back to amperes. CurrentFraction has already multiplied
// by the gain, so it is divided out at the end.
long double Tdevice_conf::QuantizeCurrent(std::uint8_t range, long double amperes) const {
    const long double gain = Record().Get(layout::kCurrentRangeGain[range]);
    const long double counts = CurrentCountsPerFullScale();
    const long double smallest = SmallestQuantizedFraction();
    long double x = CurrentFraction(range, amperes);
    // Anything below the smallest fraction, zero and negative currents included, is raised to it,
    // so the result stays above 0.
    if (x < smallest) x = smallest;
    return static_cast<long double>(platform::Round(x * counts)) *
           I_config::CurrentRangeFullScale(range) / (gain * counts);
}

// Range numbers grow as the current gets smaller, so the highest range has the lowest number. With
// highest = 3 and lowest = 8, a current that suits range 2 gets 3 and one that suits range 10 gets
// 8.
void Tdevice_conf::CurrentToDacAutoRange(std::uint8_t lowest, std::uint8_t highest,
                                         long double amperes, std::uint16_t& code,
                                         std::uint8_t& range) const {
    std::uint8_t chosen = I_config::CurrentRangeForValue(std::fabs(amperes));
    chosen = std::max(chosen, highest);
    chosen = std::min(chosen, lowest);
    // Coded before either output is written, so both keep their old values if the conversion
    // throws.
    code = CurrentToDac(chosen, amperes);
    range = chosen;
}

std::uint16_t Tdevice_conf::AcCurrentAmplitudeToCode(std::uint8_t range,
                                                     long double amperes) const {
    long double x = amperes / I_config::CurrentRangeFullScale(range);
    if (std::fabs(x) > 1.0L) x = 1.0L;
    return platform::RoundToU16(x * 65535);
}

// Works on the voltage that the range's full scale current drops across the resistance, with 2 V
// as 65535: 500 ohms at 1 mA is 0.5 V, or 16384. Results are held between 100 and 65535, so small
// or zero resistances still give 100.
std::uint16_t Tdevice_conf::ResistanceToDac(std::uint8_t range, long double ohms) const {
    const long double value = I_config::CurrentRangeFullScale(range) * ohms * 65535 / 2;
    if (value > 65535.0L) return 65535;
    if (value < 100.0L) return 100;
    return static_cast<std::uint16_t>(platform::Round(value));
}

// Applies the electrometer gain and offset first, then the gain setting, then the Y channel's own
// gain and offset. This order follows the signal, and each offset belongs to its own stage.
std::uint16_t Tdevice_conf::PotentialToAdcCode(std::uint8_t gainSetting, long double volts) const {
    const TEnvoptionfile& record = Record();
    const long double a = UnscaleByGain(
        gainSetting, record.Get(layout::kElGain) * volts + record.Get(layout::kElOffset));
    return ClampedAdcCode(a / record.Get(layout::kInputChannelY.adcGain) +
                          record.Get(layout::kInputChannelY.adcOffset));
}

// Like PotentialToAdcCode without the two offsets, which cancel in a difference between readings.
std::uint16_t Tdevice_conf::PotentialRateToAdcCode(std::uint8_t gainSetting,
                                                   long double volts) const {
    const TEnvoptionfile& record = Record();
    return ClampedAdcCode(UnscaleByGain(gainSetting, record.Get(layout::kElGain) * volts) /
                          record.Get(layout::kInputChannelY.adcGain));
}

std::uint16_t Tdevice_conf::CurrentToAdcCode(std::uint8_t range, long double amperes) const {
    const TEnvoptionfile& record = Record();
    long double input = record.Get(layout::kCurrentRangeGain[range]) * amperes /
                            I_config::CurrentRangeFullScale(range) +
                        record.Get(layout::kCurrentRangeOffset[range]);
    // The booster's offset adds to that of the range, so it goes in before the division by the ADC
    // gain.
    if (record.HasBooster()) input += record.Get(layout::kBstrOffset);
    return ClampedAdcCode(input / record.Get(layout::kInputChannelX.adcGain) +
                          record.Get(layout::kInputChannelX.adcOffset));
}

// Leaves out the range, booster and ADC offsets for the same reason as PotentialRateToAdcCode.
std::uint16_t Tdevice_conf::CurrentRateToAdcCode(std::uint8_t range, long double amperes) const {
    const TEnvoptionfile& record = Record();
    return ClampedAdcCode(record.Get(layout::kCurrentRangeGain[range]) * amperes /
                          I_config::CurrentRangeFullScale(range) /
                          record.Get(layout::kInputChannelX.adcGain));
}

// Turns a charge into a sum of ADC counts taken at the given interval and splits it into two
// 16-bit words: 100000 counts give high = 1 and low = 34464. The sign of the charge is dropped.
void Tdevice_conf::ChargeToAdcCount(std::uint8_t range, long double coulombs, long double interval,
                                    std::uint16_t& low, std::uint16_t& high) const {
    const TEnvoptionfile& record = Record();
    const long double counts = (std::fabs(coulombs) * record.Get(layout::kCurrentRangeGain[range]) /
                                    I_config::CurrentRangeFullScale(range) +
                                record.Get(layout::kCurrentRangeOffset[range])) /
                               record.Get(layout::kInputChannelX.adcGain) / interval;
    // Limited before rounding to keep the integer in range; the high word is then at most 32767.
    const std::int64_t n = platform::Round(std::min(counts, 2147483647.0L));
    // Both words are narrowed before either output changes, so a failure cannot leave half a count
    // behind.
    const auto newLow = platform::CheckedNarrow<std::uint16_t>(n % 65536);
    const auto newHigh = platform::CheckedNarrow<std::uint16_t>(n / 65536);
    low = newLow;
    high = newHigh;
}

std::uint16_t Tdevice_conf::AnalogInputToCode(long double volts) const {
    return platform::RoundToU16(volts * 65535 / 5);
}

// The factor 2147483647 cancels out, which leaves 10 * watts / (amperes per count * volts per
// count). The code is offset binary around 0x80000000, the code of 0 W, and is limited to
// 0x10000000 and 0xF0000000, which lie 1879048192 to either side.
std::uint32_t Tdevice_conf::PowerToCode(std::uint8_t gainSetting, std::uint8_t range,
                                        long double watts) const {
    constexpr std::int64_t kLimit = 1879048192;
    const long double q = CurrentPerCount(range) * PotentialPerCount(gainSetting) * 2147483647 / 2;
    const long double value = 2147483647 * watts * 5 / q;
    // Compared before rounding as well, so a power far outside the code span is limited
    // instead of overflowing the rounding.
    if (value < -2.0L * kLimit) return 0x10000000u;
    if (value > 2.0L * kLimit) return 0xF0000000u;
    const std::int64_t v = platform::Round(value);
    if (v < -kLimit) return 0x10000000u;
    if (v > kLimit) return 0xF0000000u;
    return static_cast<std::uint32_t>(v + 2147483648LL);
}

// Reverse of the slope in PotentialRateToAdcCode: volts at the cell for one Y channel count.
long double Tdevice_conf::PotentialPerCount(std::uint8_t gainSetting) const {
    const TEnvoptionfile& record = Record();
    return record.Get(layout::kInputChannelY.adcGain) /
           UnscaleByGain(gainSetting, record.Get(layout::kElGain));
}

long double Tdevice_conf::CurrentPerCount(std::uint8_t range) const {
    const TEnvoptionfile& record = Record();
    const long double gain = record.Get(layout::kCurrentRangeGain[range]);
    return record.Get(layout::kInputChannelX.adcGain) * I_config::CurrentRangeFullScale(range) /
           gain;
}

// Divisor for a gain setting, corrected by the measured gain of its amplifier stage. Standard
// setting 3 divides by 16 with stage 4, so a stage value of 1.02 gives 16 / 1.02, about 15.69.
// Settings above 10 and unscaled entries return 1, so callers can divide by the result.
long double Tdevice_conf::EffectiveGainDivisor(std::uint8_t gainSetting) const {
    const TEnvoptionfile& record = Record();
    const DerivedFlags& flags = record.Flags();
    const std::array<GainStep, 11>* table = &kStandardGains;
    // The order decides when several flags are set: Dunmere and GemmelS keep the standard table,
    // and the high type is tested before the plain Brisane flag so that it gets its own table.
    if (flags.IsDunmere || flags.IsGemmelS)
        table = &kStandardGains;
    else if (flags.IsBrisaneHigh || flags.IsMirlo)
        table = &kBrisaneHighGains;
    else if (flags.IsBrisane)
        table = &kBrisaneGains;
    if (gainSetting >= table->size()) return 1.0L;
    const GainStep step = (*table)[gainSetting];
    if (step.divisor == 0.0L) return 1.0L;
    if (step.stage < 0) return step.divisor;
    return step.divisor / record.Get(layout::kInputChannelY.gain[step.stage]);
}

long double Tdevice_conf::ScaleByGain(std::uint8_t gainSetting, long double value) const {
    const TEnvoptionfile& record = Record();
    return value / EffectiveGainDivisor(gainSetting) * PotentialScale() -
           record.Get(layout::kElOffset) / record.Get(layout::kElGain);
}

// Reverses the two factors of ScaleByGain but touches no offset; PotentialToAdcCode adds that
// itself beforehand. With divisor 16 and scale 2, a value of 1 becomes 8.
long double Tdevice_conf::UnscaleByGain(std::uint8_t gainSetting, long double value) const {
    return value * EffectiveGainDivisor(gainSetting) / PotentialScale();
}

std::uint16_t Tdevice_conf::MaxCEcurrentToCode(long double amperes) const {
    if (Record().Flags().IsBrisane)
        return platform::RoundToU16(kBrisaneCeCurrentDivisor * amperes / kCeCurrentPerCount);
    return platform::RoundToU16(amperes / kCeCurrentPerCount);
}

long double Tdevice_conf::CodeToMaxCEcurrent(std::uint16_t code) const {
    const long double amperes = code * kCeCurrentPerCount;
    return Record().Flags().IsBrisane ? amperes / kBrisaneCeCurrentDivisor : amperes;
}

// One volt is 2400 counts from mid scale, so 1 V gives 35168 and the code spans about 13.65 V to
// either side.
std::uint16_t Tdevice_conf::MaxPotentialToCode(long double volts) const {
    return platform::RoundToU16(volts / kPotentialLimitPerCount + kCodeMidScale);
}

// Both limits share one signed coding, which is why CodeToPotentialLimit serves for either.
std::uint16_t Tdevice_conf::MinPotentialToCode(long double volts) const {
    return MaxPotentialToCode(volts);
}

long double Tdevice_conf::CodeToPotentialLimit(std::uint16_t code) const {
    return (code - kCodeMidScale) * kPotentialLimitPerCount;
}

// No mid scale here: 16000 counts per volt from 0, up to about 4.096 V.
std::uint16_t Tdevice_conf::Ext1LimitToCode(long double volts) const {
    return platform::RoundToU16(volts / kExt1PerCount);
}

long double Tdevice_conf::CodeToExt1Limit(std::uint16_t code) const { return code * kExt1PerCount; }

std::uint16_t Tdevice_conf::CEOverloadToCode(long double volts) const {
    return platform::RoundToU16(volts / kCeOverloadPerCount);
}

long double Tdevice_conf::CodeToCEOverload(std::uint16_t code) const {
    return code * kCeOverloadPerCount;
}

// Counts in multiples of the current range, 8000 to each, so the largest code stands for about
// 8.19 times the range.
std::uint16_t Tdevice_conf::WEOverloadToCode(long double multiples) const {
    return platform::RoundToU16(multiples / kWeOverloadPerCount);
}

long double Tdevice_conf::CodeToWEOverload(std::uint16_t code) const {
    return code * kWeOverloadPerCount;
}

// 160 counts per degree from 0, so 25 degrees give 4000.
std::uint16_t Tdevice_conf::TemperatureLimitToCode(long double degrees) const {
    return platform::RoundToU16(degrees / kTemperaturePerCount);
}

// Builds the name in a local string and assigns it at the end, so the caller's text is unchanged
// if no record is bound. The base name takes the first flag that matches, and the suffixes follow
// in a fixed order that is part of the text.
void Tdevice_conf::GetDesignation(std::string& text) const {
    const TEnvoptionfile& record = Record();
    const DerivedFlags& flags = record.Flags();
    std::string designation = flags.IsDunmere   ? "Dunmere"
                              : flags.IsMirlo   ? "Mirlo"
                              : flags.IsBrisane ? "Brisane"
                                                : "Torvane";
    // Replaces the base name whatever the other flags say, so it has to come before the first
    // suffix is added.
    if (flags.IsGemmelS) designation = "GemmelS";
    const auto append = [&designation](bool condition, const char* suffix) {
        if (condition) designation += suffix;
    };
    append(flags.IsPellix, ".Pellix");
    append(flags.IsPellixE, ".PellixE");
    append(flags.HasBiStat, "+BiStat");
    append(flags.HasLinScan, "+LinScan");
    append(flags.HasCoul, "+Coul");
    append(flags.HasHiSens, "+HiSens");
    append(flags.Has20V, "+20V");
    append(flags.HasFRA, "+FRA");
    append(I_config::WordBitIsSet(record.Get(layout::kOptionWord), 0), "+60Hz");
    append(I_config::WordBitIsSet(record.Get(layout::kOptionWord), 5), "+ACin");
    append(record.HasEdoubler(), "+EdblX100");
    append(record.HasE50Module(), "+E50");
    append(record.HasExtendedRange(), "+XRange");
    append(record.IsBrisanePlus(), "Plus");
    append(record.IsBrisanePlusTypeII(), "-II");
    append(record.IsBrisane8V(), "+8V");
    append(flags.PowerEdition == 1, ".Ostrel10");
    append(flags.PowerEdition == 2, ".Ostrel20");
    append(flags.PowerEdition == 3, ".Ostrel100");
    append(flags.BoosterKind == 1, "HV100");
    append(flags.BoosterKind == 2, "HC10");
    append(flags.BoosterKind == 3, "HV20");
    append(record.HasTessel32(), "+Tessel32");
    // Bit 8 of the option word tells the two boosters apart and has a meaning here only when a
    // booster is present.
    if (record.HasBooster())
        designation +=
            I_config::WordBitIsSet(record.Get(layout::kOptionWord), 8) ? "+Bstr20" : "+Bstr40";
    text = designation;
}
