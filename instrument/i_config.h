#pragma once

#include <cstdint>
#include <string>

#include "platform/phase_degrees.h"

class TEnvoptionfile;

// Range, frequency and small rules shared by the instrument link, the data calculator and
// the analysis windows. Plain functions without state of their own.
namespace I_config {

// The instrument rules' callers name the phase rule with the others.
using platform::PhaseDegrees;

// The last current range index (1 pA) and the last second working electrode range (1 pA).
inline constexpr std::uint8_t kHighestRange = 13;
inline constexpr std::uint8_t kHighestBiStatRange = 10;

// Full-scale current in A of an absolute current range index (0 = 10 A ... 13 = 1 pA);
// 10 A for index 0 and 14 and above, times CurrentRangeFactor(). Every channel's conversions
// use this one: a type II booster in the program's current instrument record (the channel
// built last) widens the ranges of all channels alike.
long double CurrentRangeFullScale(std::uint8_t index);
// 1.2 when the program's current instrument record has a type II booster, else 1 (also
// without a current record).
long double CurrentRangeFactor();
// The full scale as the instrument that record describes sees it, booster factor from record
// itself: for a model of the instrument, not for the program's conversions.
long double CurrentRangeFullScale(std::uint8_t index, const TEnvoptionfile& record);

// Full-scale current in A of a second working electrode range (0 = 10 mA ... 10 = 1 pA);
// 10 mA for index 0 and 11 and above.
long double BistatRangeFullScale(std::uint8_t index);

// The current range index (0..9) whose full scale holds a current magnitude in A with room
// to spare: 0 above 2.5 A, 1 above 0.25 A, ... 8 above 2.5e-8 A, else 9.
std::uint8_t CurrentRangeForValue(long double magnitudeA);

// Frequency in Hz in the instrument's floating form: f = mantissa / 65536 * 2^(low byte of
// exponent - 127). The high byte of exponent is the caller's and stays. Frequencies below
// 1.1e-6 Hz are taken as 1e-6 Hz. Throws platform::RangeError when the frequency is too
// high for the exponent byte (from just below 2^128 Hz up) or not a number.
void FrequencyToCode(std::uint16_t& mantissa, std::uint16_t& exponent, long double frequencyHz);

// Name of an absolute current range index, "10A" ... "1pA", "100fA", "10fA", and "1fA" for
// 16 and above. The micro ranges use the micro sign, or "u" when the program's micro flag
// is set.
std::string CurrentRangeName(std::uint8_t index);

// True when the correction that bit k of an impedance point's correction mask switches off
// is still on, that is when the bit is clear.
bool UseCorrection0(std::uint16_t mask);
bool UseCorrection1(std::uint16_t mask);
bool UseCorrection2(std::uint16_t mask);
bool UseCorrection3(std::uint16_t mask);
bool UseCorrection8(std::uint16_t mask);
bool UseCorrection9(std::uint16_t mask);
bool UseCorrection10(std::uint16_t mask);
bool UseCorrection11(std::uint16_t mask);
bool UseCorrection12(std::uint16_t mask);
// True when any of bits 8, 9 and 10 is clear.
bool UseCorrection8to10(std::uint16_t mask);

}  // namespace I_config
