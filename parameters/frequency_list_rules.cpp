/*
 * Builds the frequency and amplitude lists of a scan and translates between frequencies, decade
 * indexes and point counts. GenerateFrequencyList spaces its points geometrically, moves those
 * near 50 Hz and, for multisine, shifts low ones to odd multiples of their decade. Higher decade
 * indexes mean lower frequencies.
 */
#include "parameters/frequency_list_rules.h"

#include <cmath>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr long double kMultisineCeiling = 91;
// The highest decade index whose frequency lies above 100 Hz.
constexpr std::int32_t kLastDecadeAbove100Hz = 3;

}  // namespace

const std::array<std::string_view, kDecadeCount> kDecadeTexts = {
    "    1 MHz",  "100 kHz", "  10 kHz", "    1 kHz", "100   Hz", "  10   Hz",
    "    1   Hz", "100 mHz", "  10 mHz", "    1 mHz", "100 uHz",  "  10 uHz"};

// Each bound lies 10 % above a decade, so 105 Hz still gives index 4 (100 Hz) while 120 Hz gives 3
// (1 kHz).
std::int32_t DecadeIndex(long double f) {
    static constexpr long double kBounds[] = {110000, 11000,  1100,    110,      11,      1.1L,
                                              0.11L,  0.011L, 0.0011L, 0.00011L, 1.1e-05L};
    std::int32_t index = 0;
    for (long double bound : kBounds) {
        if (f > bound) return index;
        ++index;
    }
    return index;
}

long double DecadeFrequency(std::int32_t index) {
    if (index < 0 || index >= kDecadeCount)
        throw platform::RangeError("decade index " + std::to_string(index) + " out of bounds");
    return std::pow(10.0L, 6 - index);
}

long double AvoidMainsFrequency(long double f, long double ratio) {
    // With steps this fine several points can fall between 48 and 52 Hz and would collapse onto
    // the same value.
    if (std::fabs(ratio - 1) < 0.05L) return f;
    if (f > 48 && f < 50) return 48;
    if (f >= 50 && f < 52) return 52;
    return f;
}

long double OddMultipleOfDecade(long double f) {
    // The first three characters pick out points spaced five to a decade: 15.85 formats as
    // 1.585E+01 and becomes 30, 25.12 becomes 50, 39.81 becomes 70 and 63.10 becomes 90.
    const std::string lead = platform::FormatFloat("0.000E+00", f).substr(0, 3);
    if (lead == "1.5") return f * 3 / 1.5848932L;
    if (lead == "2.5") return f * 5 / 2.5118864L;
    if (lead == "3.9") return f * 7 / 3.9810717L;
    if (lead == "6.3") return f * 9 / 6.3095734L;
    return f;
}

// Keeps at least three significant digits for frequencies down to 0.001 Hz.
std::string FrequencyFormat(long double lowest) {
    if (lowest >= 100) return "0.";
    if (lowest >= 10) return "0.0";
    if (lowest >= 1) return "0.00";
    if (lowest >= 0.1L) return "0.000";
    if (lowest >= 0.01L) return "0.0000";
    return "0.00000";
}

FrequencyList GenerateFrequencyList(long double start, long double end, std::int32_t count,
                                    bool multisine, std::int32_t startDecade,
                                    std::int32_t endDecade) {
    FrequencyList list;
    list.Format = FrequencyFormat(std::min(start, end));
    list.Frequencies.push_back(start);
    if (count < 2) return list;

    const long double ratio = std::pow(end / start, 1.0L / (count - 1));
    // The direction comes from the decade indexes, not from start and end, so the caller must keep
    // them consistent; equal indexes count as ascending.
    const bool descending = startDecade < endDecade;
    const bool dropFirst = multisine && descending && startDecade > kLastDecadeAbove100Hz;
    const bool dropLast = multisine && !descending && endDecade > kLastDecadeAbove100Hz;
    if (dropFirst) list.Frequencies.clear();
    long double f = start;
    for (std::int32_t i = 2; i <= count; ++i) {
        // f keeps the plain geometric series and only g is moved, so a shift does not carry over
        // to later points.
        f *= ratio;
        long double g = AvoidMainsFrequency(f, ratio);
        if (multisine && g < kMultisineCeiling) g = OddMultipleOfDecade(g);
        list.Frequencies.push_back(g);
    }
    if (dropLast) list.Frequencies.pop_back();
    return list;
}

std::int64_t FrequencyCountForDecades(std::int32_t perDecade, long double start, long double end) {
    // Five per decade from 100 kHz to 0.1 Hz gives 5 * 6 + 1 = 31; the 1 counts the starting
    // point.
    return platform::Round(perDecade * std::fabs(std::log10(start) - std::log10(end))) + 1;
}

std::int32_t FrequenciesPerDecade(std::int32_t count, long double decades) {
    if (decades < 1) decades = 1;
    return platform::RoundToI32(count / decades);
}

std::vector<long double> AmplitudeScan(long double amplitude, std::int32_t count) {
    std::vector<long double> amplitudes;
    const long double root = std::sqrt(amplitude);
    for (std::int32_t i = 1; i <= count; ++i) {
        // Steps are even in the square root: amplitude 4 with count 4 gives 4, 2.25, 1 and 0.25,
        // never reaching 0.
        const long double scaled = (count - i + 1) * root / count;
        amplitudes.push_back(scaled * scaled);
    }
    return amplitudes;
}
