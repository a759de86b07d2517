/*
 * Sets up the instrument and the FastScan board, takes readings and passes them to the functions
 * of fastscan_arithmetic. Both calibrations follow one path: open the board, prepare the cell,
 * measure, compute, store in the channel's record and synchronise it to the instrument. They share
 * the record and the hardware settings, so the order of the steps matters. An empty result means
 * the board did not open, while missing samples or unusable readings throw.
 */
#include "service/fastscan_calibration.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "data/tdatacalc.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/fs_device.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "service/service_channel.h"
#include "service/typed_values.h"

namespace {

namespace layout = envoption_layout;

// The offsets, the raised mDAC and the two AC input codes are also built into the formulas of
// fastscan_arithmetic. Changing one here without the other gives wrong codes: 55000 - 10000 is its
// span of 45000, 42768 - 32768 its 10000 mDAC codes, and 33018 - 32518 its 500 steps.
constexpr std::uint16_t kMidScale = 32768;
constexpr std::uint16_t kBoardOffsetLow = 10000;
constexpr std::uint16_t kBoardOffsetHigh = 55000;
constexpr std::uint16_t kMdacRaised = 42768;
constexpr std::uint16_t kAcInputBelow = 32518;
constexpr std::uint16_t kAcInputAbove = 33018;
constexpr std::uint8_t kCellConnectionMode = 3;
constexpr std::uint8_t kStandardStability = 1;
constexpr std::uint8_t kFilter1kHz = 3;
constexpr std::uint8_t kRange1mA = 4;
constexpr std::uint8_t kAcMuxExternal = 3;
constexpr std::uint8_t kAcMuxDds = 2;
constexpr std::uint8_t kAcDividerOne = 0;
constexpr std::uint8_t kAcDividerGround = 3;
constexpr std::uint16_t kAveragedSamples = 2;
constexpr std::uint32_t kPotentialSettleMs = 100;
constexpr std::uint16_t kHiresAddress = 830;

bool OpenBoard(ServiceChannel& c) {
    c.fastScan.SetActive(true);
    return c.fastScan.BoardOpen();
}

// An acquisition that came back without a sample.
std::runtime_error NoSamples(std::string_view when, std::string_view consequence) {
    return std::runtime_error("The FastScan board delivered no samples" + std::string(when) +
                              "; " + std::string(consequence) +
                              " (check the board and its cable, then try again)");
}

// One measurement of the DAC calibration: the potential of the second word (the averaged
// potential input), in the gain index the sample's range bytes name (word 3, high byte).
long double MeasurePotential(ServiceChannel& c) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::array<std::uint8_t, 4> ranges{};
    // This sample supplies the range bytes; its two words are replaced by the averaged read that
    // follows.
    static_cast<void>(c.direct.Sample(first, second, ranges));
    static_cast<void>(c.direct.ReadAdcAveraged(kAveragedSamples, first, second));
    return c.dataCalc.RawToPotential(second, ranges[1]);
}

// Changes the record alone; the instrument gets the word at the next synchronisation.
void SetCalibrationWord(TEnvoptionfile& record, std::size_t offset, std::uint16_t value) {
    platform::WriteU16Le(record.CalibrationBlock().data() + offset, value);
}

// Common starting point of both calibrations. Automatic potential ranging is switched off so that
// the range does not move between readings that are compared with each other.
void CellReady(ServiceChannel& c) {
    c.instrument.SetCellConnection(kCellConnectionMode, true);
    c.instrument.SetAutoERanging(false);
    c.instrument.SetStability(kStandardStability);
    c.instrument.SetFilter(kFilter1kHz);
}

}  // namespace

void SetFastScanDacCode(ServiceChannel& channel, std::string_view text) {
    channel.fastScan.SetDacOffset(RoundedWord(platform::StrToFloat(text), "dac-code"));
}

void SetFastScanDacFilter(ServiceChannel& channel, std::int32_t itemIndex) {
    channel.fastScan.SetDacFilter(itemIndex + 1);
}

void SetFastScanInputFlags(ServiceChannel& channel, bool acCouple, bool ohm50, bool div16,
                           bool div4) {
    // The boxes combine as bits, so "ac couple" with "DIV 4" gives 1 + 8 = 9.
    channel.fastScan.SetInputSettingsWord((acCouple ? 1 : 0) | (ohm50 ? 2 : 0) | (div16 ? 4 : 0) |
                                          (div4 ? 8 : 0));
}

std::optional<FastScanAverages> ReadFastScanInputs(ServiceChannel& channel) {
    if (!OpenBoard(channel)) return std::nullopt;
    FastScanAverages averages;
    // Throwing here keeps zero averages from being shown as if they were readings.
    if (!channel.fastScan.MeasureInputAverages(averages.current, averages.potential))
        throw NoSamples("", "the readings shown are the last ones");
    return averages;
}

std::optional<FastScanDacCalibration> CalibrateFastScanDac(ServiceChannel& c) {
    if (!OpenBoard(c)) return std::nullopt;
    CellReady(c);
    // The cell is held at 0 V with the external AC input selected, so that the potential
    // differences below come from the board's DAC and the mDAC.
    c.instrument.SetPotential(0.0L);
    c.instrument.SetCurrentRange(kRange1mA);
    static_cast<void>(c.direct.SetAcMux(kAcMuxExternal));
    static_cast<void>(c.direct.SetMdac(kMidScale));
    static_cast<void>(c.direct.SetAcDivider(kAcDividerOne));
    c.instrument.SetAcInputDac(kMidScale);

    // Four readings form two pairs, low and high board offset, first with the mDAC at mid scale
    // and then 10000 codes up. Each pair gives one slope, and their difference shows how the mDAC
    // changes it. FastScanDacGainCode depends on this order of arguments.
    c.fastScan.SetDacOffset(kBoardOffsetLow);
    const long double e1 = MeasurePotential(c);
    c.fastScan.SetDacOffset(kBoardOffsetHigh);
    const long double e2 = MeasurePotential(c);
    c.fastScan.SetDacOffset(kBoardOffsetLow);
    static_cast<void>(c.direct.SetMdac(kMdacRaised));
    const long double e3 = MeasurePotential(c);
    c.fastScan.SetDacOffset(kBoardOffsetHigh);
    const long double e4 = MeasurePotential(c);
    // Both DACs return to mid scale before the gain is computed, since the zero readings further
    // down need them there and the computation may throw.
    static_cast<void>(c.direct.SetMdac(kMidScale));
    c.fastScan.SetDacOffset(kMidScale);

    FastScanDacCalibration result;
    result.gainCode = FastScanDacGainCode(e1, e2, e3, e4);

    // The two codes lie 250 below and 250 above mid scale, so a zero near the middle is
    // interpolated between them.
    c.instrument.SetAcInputDac(kAcInputBelow);
    const long double z1 = MeasurePotential(c);
    c.instrument.SetAcInputDac(kAcInputAbove);
    const long double z2 = MeasurePotential(c);
    result.zeroCode = AcInputZeroCode(z1, z2);

    c.instrument.SetAcInputDac(kMidScale);
    static_cast<void>(c.direct.SetAcMux(kAcMuxDds));
    static_cast<void>(c.direct.SetMdac(0));
    static_cast<void>(c.direct.SetAcDivider(kAcDividerGround));

    // Both codes are known before either is stored, so the block cannot end up with one new and
    // one old word.
    SetCalibrationWord(c.record, kAcInputZeroCodeOffset, result.zeroCode);
    SetCalibrationWord(c.record, kFastScanDacGainCodeOffset, result.gainCode);
    c.direct.Synchronize(synchronize_mode::kCalibrationWritten);
    return result;
}

std::array<std::string, 4> FastScanAdcCalibration::Labels() const {
    return {platform::FormatFloat("0", currentOffset), platform::FormatFloat("0.0000", currentGain),
            platform::FormatFloat("0", potentialOffset),
            platform::FormatFloat("0.0000", potentialGain)};
}

std::optional<FastScanAdcCalibration> CalibrateFastScanAdc(ServiceChannel& c,
                                                           platform::IClock& clock) {
    if (!OpenBoard(c)) return std::nullopt;
    CellReady(c);
    c.instrument.SetPotential(0.0L);
    clock.Sleep(kPotentialSettleMs);
    c.instrument.SetCurrentRange(kRange1mA);
    long double a0 = 0.0L;
    long double b0 = 0.0L;
    constexpr std::string_view kNothingKept = "nothing was stored or sent to the instrument";
    // The record is still untouched here and after the 1 V reading, which is what the message
    // promises.
    if (!c.fastScan.MeasureInputAverages(a0, b0)) throw NoSamples(" at 0 V", kNothingKept);
    c.instrument.SetPotential(1.0L);
    clock.Sleep(kPotentialSettleMs);
    long double a1 = 0.0L;
    long double b1 = 0.0L;
    const bool measured = c.fastScan.MeasureInputAverages(a1, b1);
    // The potential goes back to 0 V before the result is tested, so a reading without samples
    // does not leave 1 V applied.
    c.instrument.SetPotential(0.0L);
    if (!measured) throw NoSamples(" at 1 V", kNothingKept);

    // The defaults must be in the record before the raw averages are converted, so that the new
    // gains start from known values and not from an earlier calibration.
    c.record.Set(layout::kFastScanCurrentOffset, kFastScanDefaultOffset);
    c.record.Set(layout::kFastScanCurrentGain, kFastScanDefaultGain);
    c.record.Set(layout::kFastScanPotentialOffset, kFastScanDefaultOffset);
    c.record.Set(layout::kFastScanPotentialGain, kFastScanDefaultGain);

    long double i0 = 0.0L;
    long double e0 = 0.0L;
    long double i1 = 0.0L;
    long double e1 = 0.0L;
    // Both conversions use the 1 mA range selected for the measurement; another range here would
    // scale the currents, and with them the gain, wrongly.
    c.dataCalc.ConvertRawPair(true, RoundedWord(a0, "FastScan current average at 0 V"),
                              RoundedWord(b0, "FastScan potential average at 0 V"), kRange1mA, i0,
                              e0);
    c.dataCalc.ConvertRawPair(true, RoundedWord(a1, "FastScan current average at 1 V"),
                              RoundedWord(b1, "FastScan potential average at 1 V"), kRange1mA, i1,
                              e1);
    // A current difference of 0.00104 A, for example, gives a current gain of 0.0013 / 0.00104 =
    // 1.25.
    const FastScanInputGains gains = FastScanGains(i0, i1, e0, e1, c.record.Flags().IsBrisane);

    // The offsets are the unrounded averages: one of 32770.4 is converted above as 32770 but
    // handed to the record as 32770.4.
    FastScanAdcCalibration result{a0, gains.current, b0, gains.potential};
    c.record.Set(layout::kFastScanCurrentOffset, result.currentOffset);
    c.record.Set(layout::kFastScanCurrentGain, result.currentGain);
    c.record.Set(layout::kFastScanPotentialOffset, result.potentialOffset);
    c.record.Set(layout::kFastScanPotentialGain, result.potentialGain);
    c.direct.Synchronize(synchronize_mode::kCalibrationWritten);
    return result;
}

HiresChannels ReadHiresAdc(ServiceChannel& channel) {
    std::array<std::uint8_t, 6> r{};
    // The same address is read each time and the reads deliver successive bytes, so their number
    // and order decide which byte belongs to which channel.
    for (std::uint8_t& byte : r) byte = channel.direct.ReadMemoryByte(kHiresAddress);
    return {DecodeHires(r[0], r[1], r[2]), DecodeHires(r[3], r[4], r[5])};
}

std::string HiresVoltsText(const HiresReading& reading) {
    return platform::FloatToStr(reading.volts) + "V";
}

std::string ReadHiresTestBytes(ServiceChannel& channel) {
    std::array<std::uint8_t, 6> bytes{};
    // The bytes are shown as they arrive, without the flipped top bit of DecodeHires; those the
    // call does not fill stay 00.
    static_cast<void>(channel.direct.ReadHiresBytes(bytes));
    return HiresBytesLabel(bytes);
}
