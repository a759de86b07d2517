/*
 * Converts between the instrument's codes and physical values: current ranges to full scales and
 * names, a current to its range, a frequency to a mantissa and exponent, and a mask to the
 * corrections in use. CurrentRangeFullScale multiplies a plain decade value by a booster factor,
 * taken from the given record or else from the current one. A range index that is too high falls
 * back to a fixed entry instead of failing.
 */
#include "instrument/i_config.h"

#include <array>
#include <cmath>

#include "instrument/envoptionfile.h"
#include "instrument/i_config_bits.h"
#include "platform/micro_sign.h"
#include "platform/rounding.h"

namespace I_config {

namespace {

// 10^k for k = 0..13, exact in long double, so 10 / 10^k is one correctly rounded division.
long double PowerOfTen(int k) {
    long double p = 1.0L;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

constexpr std::uint8_t kLowestNamedRange = 16;
constexpr long double kBoosterTypeIIFactor = 1.2L;

long double PlainFullScale(std::uint8_t index) {
    // Index 3 gives 0.01 A; an index past the highest range reads as the 10 A range.
    return (index == 0 || index > kHighestRange) ? 10.0L : 10.0L / PowerOfTen(index);
}

long double BoosterFactor(const TEnvoptionfile& record) {
    return record.HasBoosterTypeII() ? kBoosterTypeIIFactor : 1.0L;
}

}  // namespace

long double CurrentRangeFullScale(std::uint8_t index) {
    return PlainFullScale(index) * CurrentRangeFactor();
}

long double CurrentRangeFactor() {
    const TEnvoptionfile* current = InstrumentRecords().CurrentInstrumentRecord();
    return current != nullptr ? BoosterFactor(*current) : 1.0L;
}

long double CurrentRangeFullScale(std::uint8_t index, const TEnvoptionfile& record) {
    return PlainFullScale(index) * BoosterFactor(record);
}

long double BistatRangeFullScale(std::uint8_t index) {
    if (index == 0 || index > kHighestBiStatRange) return 0.01L;
    return 0.01L / PowerOfTen(index);
}

std::uint8_t CurrentRangeForValue(long double magnitudeA) {
    static constexpr std::array<long double, 9> kThresholds = {
        2.5L, 0.25L, 0.025L, 2.5e-3L, 2.5e-4L, 2.5e-5L, 2.5e-6L, 2.5e-7L, 2.5e-8L};
    for (std::uint8_t index = 0; index < kThresholds.size(); ++index) {
        // The comparison is strict and the value must come without a sign: 0.3 A gives index 1,
        // exactly 0.25 A gives index 2, and anything up to 25 nA, 0 included, ends at 9.
        if (magnitudeA > kThresholds[index]) return index;
    }
    return 9;
}

void FrequencyToCode(std::uint16_t& mantissa, std::uint16_t& exponent, long double frequencyHz) {
    // The floor keeps 0 and negative input away from the logarithm.
    const long double f = frequencyHz < 1.1e-6L ? 1e-6L : frequencyHz;
    // The frequency is m / 65536 * 2^n: 1000 Hz gives n = 10, m = 64000 and a low byte of 137.
    // Trunc goes toward zero, so below 1 Hz m can lie under 32768: 0.3 Hz gives n = 0 and m =
    // 19661.
    std::int64_t n = platform::Trunc(std::log(f) / std::log(2.0L)) + 1;
    std::int64_t m = platform::Round(f * 65536 / std::exp2(static_cast<long double>(n)));
    // Just below a power of two the mantissa rounds up to 65536, which has no 16-bit code;
    // 32768 with the next exponent is the same frequency.
    if (m == 65536) {
        m = 32768;
        ++n;
    }
    const auto lowByte = platform::CheckedNarrow<std::uint8_t>(n + 127);
    mantissa = platform::CheckedNarrow<std::uint16_t>(m);
    // Only the low byte is replaced, so the caller must pass exponent in with the high byte it
    // wants kept.
    exponent = static_cast<std::uint16_t>((exponent & 0xFF00u) | lowByte);
}

std::string CurrentRangeName(std::uint8_t index) {
    static constexpr std::array<const char*, kLowestNamedRange + 1> kNames = {
        "10A",  "1A",  "100mA", "10mA", "1mA", "100",   "10",   "1",  "100nA",
        "10nA", "1nA", "100pA", "10pA", "1pA", "100fA", "10fA", "1fA"};
    const std::uint8_t i = index > kLowestNamedRange ? kLowestNamedRange : index;
    if (i >= 5 && i <= 7) {
        // The literal is split because \xB5 would otherwise take the A as another hex digit.
        const char* micro = platform::MicroSign::Program().AsU() ? "uA"
                                                                 : "\xC2\xB5"
                                                                   "A";
        return std::string(kNames[i]) + micro;
    }
    return kNames[i];
}

// A set bit switches the correction of that number off, so a mask of 0 leaves them all in use.
bool UseCorrection0(std::uint16_t mask) { return !WordBitIsSet(mask, 0); }
bool UseCorrection1(std::uint16_t mask) { return !WordBitIsSet(mask, 1); }
bool UseCorrection2(std::uint16_t mask) { return !WordBitIsSet(mask, 2); }
bool UseCorrection3(std::uint16_t mask) { return !WordBitIsSet(mask, 3); }
bool UseCorrection8(std::uint16_t mask) { return !WordBitIsSet(mask, 8); }
bool UseCorrection9(std::uint16_t mask) { return !WordBitIsSet(mask, 9); }
bool UseCorrection10(std::uint16_t mask) { return !WordBitIsSet(mask, 10); }
bool UseCorrection11(std::uint16_t mask) { return !WordBitIsSet(mask, 11); }
bool UseCorrection12(std::uint16_t mask) { return !WordBitIsSet(mask, 12); }

bool UseCorrection8to10(std::uint16_t mask) {
    // True while at least one of the three is in use; only a mask with all of 0x0700 set gives
    // false.
    return !WordBitIsSet(mask, 8) || !WordBitIsSet(mask, 9) || !WordBitIsSet(mask, 10);
}

}  // namespace I_config
