#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/fastscan_arithmetic.h"

struct ServiceChannel;

namespace platform {
class IClock;
}

// The "PGA" tab's FastScan, "ADC hires" and "hires testing" groups on the active channel: the
// board's DAC offset, filter and input settings, its averaged inputs, the two FastScan
// calibrations that store their results in the channel's calibration block and send it
// (synchronisation mode 2), and the reads of the high-resolution converter. Without an open
// board the FastScan reads and calibrations do nothing after trying to open it.

// Block offsets of the calibration words the DAC calibration writes.
inline constexpr std::size_t kAcInputZeroCodeOffset = 886;
inline constexpr std::size_t kFastScanDacGainCodeOffset = 888;
// The defaults the ADC calibration starts from: offsets in raw units and gains.
inline constexpr long double kFastScanDefaultOffset = 32768.0L;
inline constexpr long double kFastScanDefaultGain = 1.3L;

// "Set dac-code": the edit's value rounded into a word. Throws platform::ConvertError or
// platform::RangeError before anything is set.
void SetFastScanDacCode(ServiceChannel& channel, std::string_view text);
// "dacfilter": the item index 0..5 ("no filter" .. "51 ns") as filter value 1..6.
void SetFastScanDacFilter(ServiceChannel& channel, std::int32_t itemIndex);
// "ac couple": the input flags of the four boxes, 1 "ac couple", 2 "50 Ohm", 4 "DIV 1.6",
// 8 "DIV 4".
void SetFastScanInputFlags(ServiceChannel& channel, bool acCouple, bool ohm50, bool div16,
                           bool div4);

// "Read ADC" of "FastScan": the two averages (current input, potential input); none when the
// board did not open.
struct FastScanAverages {
    long double current = 0.0L;
    long double potential = 0.0L;
};
std::optional<FastScanAverages> ReadFastScanInputs(ServiceChannel& channel);

// "DAC_calib": the AC input zero code and the FastScan DAC gain code, stored at block offsets
// 886 and 888 and sent; none when the board did not open. A code outside 0..65535 or equal
// slopes or readings throw (platform::RangeError, the checked division's errors) and store
// nothing; the settings made so far stay.
struct FastScanDacCalibration {
    std::uint16_t gainCode = 0;
    std::uint16_t zeroCode = 0;
};
std::optional<FastScanDacCalibration> CalibrateFastScanDac(ServiceChannel& channel);

// "ADC_calib": the averages at 0 V (A0, B0) and the gains, stored in the four FastScan fields
// and sent; none when the board did not open. Waits 100 ms after each potential (clock time).
// An average that rounds outside 0..65535 or equal readings throw; the four fields then keep
// the defaults set before the conversion, and nothing is sent.
struct FastScanAdcCalibration {
    long double currentOffset = 0.0L;  // A0
    long double currentGain = 0.0L;
    long double potentialOffset = 0.0L;  // B0
    long double potentialGain = 0.0L;
    // The four result labels: A0 "0", gI "0.0000", B0 "0", gE "0.0000".
    std::array<std::string, 4> Labels() const;
};
std::optional<FastScanAdcCalibration> CalibrateFastScanAdc(ServiceChannel& channel,
                                                           platform::IClock& clock);

// "Read ADC" of "ADC hires": memory byte 830 read six times, giving the X and Y channels.
struct HiresChannels {
    HiresReading x;
    HiresReading y;
};
HiresChannels ReadHiresAdc(ServiceChannel& channel);
// The voltage label of one hires channel: the volts as default float text and "V".
std::string HiresVoltsText(const HiresReading& reading);
// "get 6 bytes from 33Eh": the label "p1p2p3:p4p5p6".
std::string ReadHiresTestBytes(ServiceChannel& channel);
