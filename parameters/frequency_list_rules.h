#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The frequency list generator of the impedance methods and its helpers. Frequencies in Hz,
// amplitudes in the list's unit (V or A). All arithmetic in long double; "round" is to
// nearest with halves to even. Plain functions, no state.

inline constexpr std::int32_t kMaxFrequencies = 255;
inline constexpr std::int32_t kDecadeCount = 12;

// The decade drop-down items, "    1 MHz" (index 0) down to "  10 uHz" (index 11).
extern const std::array<std::string_view, kDecadeCount> kDecadeTexts;

// The decade at or above f with 10 % tolerance: 0 above 110 kHz, 1 above 11 kHz, ... 10 above
// 11 µHz, else 11 (1100 Hz gives 1 kHz, 1101 Hz gives 10 kHz).
std::int32_t DecadeIndex(long double f);
// 1e6 Hz for index 0 down to 1e-5 Hz for index 11. Throws platform::RangeError outside 0..11.
long double DecadeFrequency(std::int32_t index);

// A frequency strictly between 48 and 50 Hz becomes 48 Hz, one from 50 Hz up to 52 Hz (not
// included) becomes 52 Hz; only when the step ratio differs from 1 by 0.05 or more.
long double AvoidMainsFrequency(long double f, long double ratio);

// A multi-sine frequency below 91 Hz moves to the odd multiple of its decade (1, 3, 5, 7, 9)
// its logarithmic step stands for: 1.58 x 10^k to 3 x 10^k, 2.51 to 5, 3.98 to 7, 6.31 to 9.
long double OddMultipleOfDecade(long double f);

// Display format of the rows from the lower of start and end: "0." from 100 Hz up, one more
// decimal for each decade below, "0.00000" below 0.01 Hz.
std::string FrequencyFormat(long double lowest);

struct FrequencyList {
    std::vector<long double> Frequencies;  // one per row
    std::string Format;
};

// count rows from start to end in logarithmic steps, starting exactly at start and kept off
// the mains frequency. In multi-sine mode frequencies below 91 Hz move to odd multiples of
// their decade, and of a scan whose highest frequency is 100 Hz or lower (by the decade
// indexes of start and end) the row at that highest frequency is left out. count below 2
// gives one row at start.
FrequencyList GenerateFrequencyList(long double start, long double end, std::int32_t count,
                                    bool multisine, std::int32_t startDecade,
                                    std::int32_t endDecade);

// Frequencies over the decades from start to end at perDecade a decade, both ends included:
// round(perDecade x decades) + 1. A result above kMaxFrequencies is the caller's to refuse.
std::int64_t FrequencyCountForDecades(std::int32_t perDecade, long double start, long double end);

// Frequencies a decade that count frequencies over `decades` decades give (less than one
// decade counts as one).
std::int32_t FrequenciesPerDecade(std::int32_t count, long double decades);

// An amplitude scan of count rows from amplitude down to amplitude / count²: row i (1-based)
// gets amplitude x ((count - i + 1) / count)².
std::vector<long double> AmplitudeScan(long double amplitude, std::int32_t count);
