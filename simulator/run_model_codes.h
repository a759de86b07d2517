#pragma once

// The instrument's own numbers that the run model's parts share: technique indices, record
// codes and flags, and the timing of its samplings. Private to the run model's units.

#include <cstddef>
#include <cstdint>
#include <span>

#include "instrument/technique_catalogue.h"
#include "platform/byte_order.h"

namespace simulator::run_codes {

using technique_catalogue::kCorrosion;
using technique_catalogue::kCyclicVoltammetry;
using technique_catalogue::kElectroAnalysis;
using technique_catalogue::kElectrochemicalNoise;
using technique_catalogue::kImpedance;
using technique_catalogue::kLinearSweep;
using technique_catalogue::kMixedMode;
using technique_catalogue::kTransients;

// Techniques by their index in their group.
inline constexpr std::uint8_t kCurrentAveraging = 1;
inline constexpr std::uint8_t kChronoAmperometry = 0;
inline constexpr std::uint8_t kChronoPotentiometry = 1;
inline constexpr std::uint8_t kAmperometricDetection = 0;
inline constexpr std::uint8_t kDifferentialPulse = 1;
inline constexpr std::uint8_t kPulseBuilder = 7;
inline constexpr std::uint8_t kAcVoltammetry = 3;
inline constexpr std::uint8_t kAcDetection = 5;
inline constexpr std::uint8_t kStripping = 4;
inline constexpr std::uint8_t kSquareWave = 2;
inline constexpr std::uint8_t kNormalPulse = 6;
inline constexpr std::uint8_t kConstantCurrentImpedance = 1;
inline constexpr std::uint8_t kPotentialScanImpedance = 2;
inline constexpr std::uint8_t kCurrentScanImpedance = 3;
inline constexpr std::uint8_t kOpenCircuitMonitor = 0;
inline constexpr std::uint8_t kGalvanicCorrosion = 5;
inline constexpr std::uint8_t kCyclicPolarisation = 4;
inline constexpr std::uint8_t kCorrosionRateMonitor = 6;
// Polarisation resistance, Tafel plot, potentiodynamic, cyclic polarisation and the corrosion
// rate monitor.
constexpr bool IsCorrosionSweep(std::uint8_t technique) {
    return (technique >= 1 && technique <= 4) || technique == 6;
}

// The DAC code of 0 V and of 0 A.
inline constexpr std::int32_t kMidScale = 32768;
// A reading moves to a less sensitive range above this share of the full scale.
inline constexpr long double kRangeHeadroom = 0.95L;

// Potentiometric stripping: the window from E start to E end is counted in bins, the time in
// each in ticks: bins x tick = 0.08192 s, so the host's count x 0.08192 / |E end - E start| is
// dt/dE.
inline constexpr std::uint32_t kStrippingBins = 1024;
inline constexpr std::uint64_t kStrippingTickNs = 80'000;
// The longest stripping the instrument waits for the potential to cross the window.
inline constexpr std::uint64_t kLongestStrippingNs = 20'000'000'000ull;

inline constexpr long double kPulseTickS = 10e-6L;
// The pulse builder's periods count 20 us ticks; its levels are potential offsets coded about
// mid-scale. Its record carries six samples: the delay's and five levels'.
inline constexpr std::uint64_t kBuilderTickNs = 20'000;
inline constexpr std::size_t kBuilderSamples = 6;
inline constexpr std::uint8_t kPulseLevelRecord = 17;
// Logarithmic timing: steps in 10 us, at most 0.5 s.
inline constexpr std::uint64_t kLogTickNs = 10'000;
inline constexpr std::uint32_t kLongestLogStep = 50'000;

// Bits of the configuration word.
inline constexpr std::uint16_t kCurrentControlled = 0x0001;
inline constexpr std::uint16_t kHiSpeedMode = 0x0002;

// Bytes of the instrument's scan control.
inline constexpr std::uint8_t kPauseByte = 2;

// Point records.
inline constexpr std::uint8_t kPointRecord = 10;
inline constexpr std::uint8_t kWaveformEnd = 254;
inline constexpr std::uint8_t kImpedanceRecord = 7;
// Opens each level of an impedance scan with its DAC word: the host makes a result per level,
// and numbers the frequencies of a block by its count in that result.
inline constexpr std::uint8_t kLevelRecord = 22;
inline constexpr std::uint8_t kErrorRecord = 'E';
inline constexpr std::uint8_t kLevelFlag = 0x40;
inline constexpr std::uint8_t kRisingFlag = 0x80;
// Impedance blocks: samples per period, and the period as 125 ns ticks t1 * t3 / (2 t2 + 1).
inline constexpr std::size_t kSamples = 32;
inline constexpr long double kTickS = 125e-9L;
inline constexpr long double kMinFrequencyRunS = 0.001L;
inline constexpr long double kPeriodsPerFrequency = 2.0L;

inline std::size_t PutWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t word) {
    platform::WriteU16Le(&bytes[at], word);
    return at + 2;
}

}  // namespace simulator::run_codes
