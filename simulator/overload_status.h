#pragma once

#include <cstdint>

class TEnvoptionfile;
class Tdevice_conf;

namespace simulator {

// The overload bits of the instrument's status byte, as its point and idle reports carry them.
inline constexpr std::uint8_t kCurrentOverloadBit = 0x04;
inline constexpr std::uint8_t kExternalOverloadBit = 0x10;
inline constexpr std::uint8_t kPotentialOverloadBit = 0x20;

// What the instrument compares with its overload thresholds: the working electrode's current
// on a range, the cell's potential, and external input 1 when it is watched.
struct OverloadInputs {
    std::uint8_t range = 0;  // absolute current range index, 0 = 10 A
    long double amperes = 0.0L;
    long double volts = 0.0L;
    long double externalV = 0.0L;
};

// The overload bits the instrument sets on a reading, at the thresholds of its own record
// (not the host's), converted as conf converts them: the current beyond the WE overload (word 190,
// multiples of the range's full scale), the potential beyond the CE overload (word 188, volts,
// either sign) and external input 1 above its threshold (word 192). A value exactly at a
// threshold is no overload; a value that is no number is. The converters clip further out;
// a clipped word is flagged by its caller.
std::uint8_t OverloadBits(const Tdevice_conf& conf, const TEnvoptionfile& record,
                          const OverloadInputs& reading);

// A word of an ADC: the rounded value within its span, and whether it had to be cut there (also
// for a value that is no number, which reads 0).
std::uint16_t SaturatedWord(long double word, bool& overload);

}  // namespace simulator
