#pragma once

#include <array>
#include <cstdint>
#include <string>

// The arithmetic of the service window's FastScan calibrations and of its reads of the
// high-resolution ADC, apart from the measurements that feed it. Potentials in volts.

// The FastScan DAC gain code from the potentials E1, E2 at board DAC offsets 10000 and 55000
// and E3, E4 at the same offsets with the mDAC 10000 codes up: 32768 + round((1.25 - 10000 s1)
// / (s2 - s1)) with the slopes s = (E2 - E1) / 45000 and (E4 - E3) / 45000. Throws
// DivisionByZeroError or InvalidOperationError for equal slopes and platform::RangeError for a
// code outside 0..65535.
std::uint16_t FastScanDacGainCode(long double e1, long double e2, long double e3, long double e4);

// The AC input DAC code at which the potential crosses zero, from Z1 at code 32518 and Z2 at
// 33018: 32518 + round(500 Z1 / (Z1 - Z2)). Throws as FastScanDacGainCode.
std::uint16_t AcInputZeroCode(long double z1, long double z2);

// The FastScan input gains from the currents (amperes) and potentials at 0 V and 1 V:
// 0.0013 / (I1 - I0), and 1.3 / (E1 - E0), times 2.5 unless the instrument is a Brisane.
// Throws the checked division's errors for equal readings.
struct FastScanInputGains {
    long double current = 0.0L;
    long double potential = 0.0L;
};
FastScanInputGains FastScanGains(long double i0, long double i1, long double e0, long double e1,
                                 bool brisane);

// One channel of the high-resolution ADC: three bytes, low first, the top byte offset binary.
struct HiresReading {
    std::uint32_t code = 0;    // 0..16777215
    std::string hex;           // six upper-case hexadecimal digits
    long double volts = 0.0L;  // code / 2^24 * 5
};
HiresReading DecodeHires(std::uint8_t low, std::uint8_t middle, std::uint8_t high);

// The six bytes of the hires test read as "p1p2p3:p4p5p6", two upper-case hexadecimal digits
// each.
std::string HiresBytesLabel(const std::array<std::uint8_t, 6>& bytes);
