#pragma once

#include <cstdint>

#include "instrument/method_parameter_ids.h"

// Command codes of the method array that the translator's units write and the simulated
// instrument reads. Entries not named here carry their parameter's id as their code, or a code
// that only one translator unit writes and declares. The argument of a row code is the 1-based
// row number.
namespace method_array {

// The header entries after entry 0.
inline constexpr std::uint8_t kMethod = 1;
inline constexpr std::uint8_t kTechnique = 2;
inline constexpr std::uint8_t kConfiguration = 3;

inline constexpr std::uint8_t kCurrentRange = method_ids::kCurrentRange;
// Point interval: argument 0 the count, 1 the unit (0 = 125 ns, 1 = 10 us, 3 = 1 ms).
inline constexpr std::uint8_t kInterval = 31;

// Scan levels as DAC codes, the step and the scan count.
inline constexpr std::uint8_t kStart = 32;
inline constexpr std::uint8_t kEnd = 33;
inline constexpr std::uint8_t kVertex1 = 34;
inline constexpr std::uint8_t kVertex2 = 35;
inline constexpr std::uint8_t kStep = 36;
inline constexpr std::uint8_t kScanCount = 37;

// Rows of a level list or of the mixed-mode stages: their count, then per row the level and
// its point count as low and high word.
inline constexpr std::uint8_t kRowCount = 45;
inline constexpr std::uint8_t kRowLevel = 46;
inline constexpr std::uint8_t kRowPoints = 47;
inline constexpr std::uint8_t kRowPointsHigh = 48;

// AC: the amplitude and the single frequency carry the ids of "Amplitude" and "Frequency";
// a frequency list gives its count, then per row mantissa, exponent and amplitude.
inline constexpr std::uint8_t kAcAmplitude = 64;
inline constexpr std::uint8_t kFrequencyCount = 65;
inline constexpr std::uint8_t kFrequencyMantissa = 66;
inline constexpr std::uint8_t kFrequencyExponent = 67;
inline constexpr std::uint8_t kFrequencyAmplitude = 68;
inline constexpr std::uint8_t kSingleFrequency = 71;

inline constexpr std::uint8_t kTerminator = 254;

}  // namespace method_array
