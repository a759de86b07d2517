/*
 * Turns readings already taken into calibration codes, gains and display text, with no device
 * access or kept state. The DAC codes come from straight lines through two readings each, and
 * CodeOrRangeError checks them before they are narrowed to 16 bits. The constants here must match
 * the settings at which the caller measures.
 */
#include "service/fastscan_arithmetic.h"

#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr long double kOffsetSpan = 45000.0L;  // board DAC offsets 10000 and 55000

std::uint16_t CodeOrRangeError(std::int64_t code, const char* what) {
    if (code < 0 || code > 65535)
        throw platform::RangeError(std::string("the ")
                                       .append(what)
                                       .append(" ")
                                       .append(platform::IntToStr(code))
                                       .append(" is outside 0 to 65535 (check the cell "
                                               "connection and repeat the calibration)"));
    return static_cast<std::uint16_t>(code);
}

// Fills the digits from the right, four bits at a time, so 10 in two digits gives "0A".
std::string Hex(std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

}  // namespace

std::uint16_t FastScanDacGainCode(long double e1, long double e2, long double e3, long double e4) {
    const long double s1 = (e2 - e1) / kOffsetSpan;
    const long double s2 = (e4 - e3) / kOffsetSpan;
    // Finds the mDAC code at which 10000 board codes span 1.25 V, taking the slope as linear in
    // the mDAC. With s1 = 0.0001 and s2 = 0.00015 this is 0.25 / 0.00005 = 5000 steps, giving code
    // 37768.
    const long double steps = CheckedDivide(1.25L - 10000.0L * s1, s2 - s1);
    return CodeOrRangeError(32768 + platform::Round(steps), "FastScan DAC gain code");
}

std::uint16_t AcInputZeroCode(long double z1, long double z2) {
    // With Z1 = 0.1 and Z2 = -0.1 this is 50 / 0.2 = 250 steps, giving code 32768.
    const long double steps = CheckedDivide(500.0L * z1, z1 - z2);
    return CodeOrRangeError(32518 + platform::Round(steps), "AC input zero code");
}

FastScanInputGains FastScanGains(long double i0, long double i1, long double e0, long double e1,
                                 bool brisane) {
    FastScanInputGains gains;
    gains.current = CheckedDivide(0.0013L, i1 - i0);
    gains.potential = CheckedDivide(1.3L, e1 - e0) * (brisane ? 1.0L : 2.5L);
    return gains;
}

HiresReading DecodeHires(std::uint8_t low, std::uint8_t middle, std::uint8_t high) {
    HiresReading reading;
    // Flipping the top bit puts zero at mid range: bytes 0, 0, 0 give code 8388608, "800000" and
    // 2.5 V.
    reading.code = low + 256u * middle + 65536u * (high ^ 128u);
    reading.hex = Hex(reading.code, 6);
    reading.volts = reading.code / 16777216.0L * 5.0L;
    return reading;
}

std::string HiresBytesLabel(const std::array<std::uint8_t, 6>& bytes) {
    std::string label;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 3) label += ':';
        label += Hex(bytes[i], 2);
    }
    return label;
}
