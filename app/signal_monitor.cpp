/*
 * Turns raw instrument data into what the signal monitor shows: a scaled DC trace with noise
 * labels, the texts of an impedance point, and a harmonics table with its spectrum. The functions
 * keep no state of their own; the DC and harmonics parts meet in the caller's container.
 * TakeDcSample clears that container, so an earlier spectrum is gone until FillHarmonicsTable runs
 * again. MakeImpedanceReadout takes the point's record from the waveform's first column and so
 * must run before that column is laid over one period.
 */
#include "app/signal_monitor.h"

#include <cmath>
#include <vector>

#include "graph/z_data.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "numerics/fouriersmooth.h"
#include "platform/byte_order.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/phase_degrees.h"
#include "platform/rounding.h"

namespace {

// ADC counts of full scale.
constexpr long double kFullScaleCounts = 26843.55L;
// Interval codes count 8 us.
constexpr long double kIntervalCodesPerMs = 125;
constexpr std::int32_t kMinHarmonicPoints = 32;
constexpr std::int32_t kMaxHarmonicPoints = 16384;
constexpr std::int32_t kMaxHarmonics = 16;
constexpr std::uint8_t kRangeNames = 14;
constexpr long double kDegreesPerRadian = 57.29577951308232L;

// The word becomes a long double before the subtraction, so counts below the zero point give
// negative percentages: with a zero point of 100, a raw 0 gives about -0.37 %.
long double Percent(std::uint16_t raw, long double zero) {
    return (raw - zero) * 100 / kFullScaleCounts;
}

// A word that would run past the end of the buffer reads as 0 counts, which Percent then scales
// about the zero point like a measured word.
std::uint16_t SampleWord(std::span<const std::uint8_t> samples, std::size_t offset) {
    return offset + 2 <= samples.size() ? platform::ReadU16Le(samples.data() + offset) : 0;
}

// Smallest power of two not below n: 33 gives 64, and 64 stays 64. The limit of 16384 points in
// FillHarmonicsTable keeps the doubling far from overflow.
std::int32_t NextPowerOfTwo(std::int32_t n) {
    std::int32_t p = 1;
    while (p < n) p *= 2;
    return p;
}

// The transform of column c of the waveform over `half` (its real part), padded with zeros.
void Transform(const TZtLine& waveform, std::int32_t column, long double half, TZtLine& line) {
    const std::int32_t n = waveform.Count();
    const std::int32_t padded = NextPowerOfTwo(n);
    // Rows past n are appended as zeros without reading the waveform, so 33 points give 33 scaled
    // rows and 31 zero rows.
    for (std::int32_t i = 1; i <= padded; ++i)
        line.Append(i <= n ? waveform.Get(column, i) / half : 0, 0, 0);
    // Works in place: Modulus and the phase computation then read the real part from column 1 and
    // the imaginary part from column 2.
    FFT(line, 1, 2, 1);
}

long double Modulus(const TZtLine& line, std::int32_t bin) {
    return std::sqrt(line.Get(1, bin) * line.Get(1, bin) + line.Get(2, bin) * line.Get(2, bin));
}

}  // namespace

SignalZeroOffsets ZeroOffsetsOf(const TEnvoptionfile& record) {
    return {record.Get(envoption_layout::kInputChannelX.adcOffset),
            record.Get(envoption_layout::kInputChannelY.adcOffset)};
}

std::uint16_t SignalIntervalCode(long double periodMs) {
    // 16 ms gives 2000 codes of 8 us; the 16-bit limit of 65535 is reached at about 524 ms.
    return platform::RoundToU16(periodMs * kIntervalCodesPerMs);
}

DcNoiseLabels TakeDcSample(std::span<const std::uint8_t> samples, SignalZeroOffsets zero,
                           long double periodMs, TZtContainer& signal) {
    signal.Clear();
    TZtLine& line = *signal.GetLine(1);
    const long double dtMs = periodMs / kDcSampleCount;
    long double sumI = 0;
    long double sumE = 0;
    // Extremes start from the first sample, scaled like every other.
    long double maxI = Percent(SampleWord(samples, 0), zero.current);
    long double minI = maxI;
    long double maxE = Percent(SampleWord(samples, 2), zero.potential);
    long double minE = maxE;
    // A sample is four bytes with the current word first: i = 2 takes the current from bytes 8 and
    // 9 and the potential from bytes 10 and 11.
    for (std::size_t i = 0; i < kDcSampleCount; ++i) {
        const long double current = Percent(SampleWord(samples, 4 * i), zero.current);
        const long double potential = Percent(SampleWord(samples, 4 * i + 2), zero.potential);
        // Time starts one step after zero and ends at the full period: 64 ms gives 0.001 s for the
        // first sample and 0.064 s for the last.
        line.Append(static_cast<long double>(i + 1) * dtMs / 1000, current, potential);
        sumI += current;
        sumE += potential;
        maxI = std::max(maxI, current);
        minI = std::min(minI, current);
        maxE = std::max(maxE, potential);
        minE = std::min(minE, potential);
    }
    const auto label = [](const char* name, long double sum, long double max, long double min) {
        return std::string(name) + platform::FormatFloat("0.####", sum / kDcSampleCount) +
               " % \u00B1 " + platform::FormatFloat("0.##", max - min) + " % ";
    };
    return {label("I = ", sumI, maxI, minI), label("E = ", sumE, maxE, minE)};
}

// Names combine, each with a trailing blank, so 0x24 gives "Eovl Iovl ". Other bits are ignored:
// 0x01 alone still reads "OK".
std::string OverloadStatusText(std::uint32_t status) {
    std::string text;
    if ((status & 0x20) != 0) text += "Eovl ";
    if ((status & 0x04) != 0) text += "Iovl ";
    if ((status & 0x10) != 0) text += "Ext ";
    return text.empty() ? "OK" : text;
}

ImpedanceReadoutTexts MakeImpedanceReadout(std::int32_t scan, std::int32_t point, long double f,
                                           long double zReal, long double zImag,
                                           const TZtLine& waveform) {
    const auto row = [&](std::int32_t r) { return waveform.Get(1, r); };
    ImpedanceReadoutTexts texts;
    texts.title = platform::IntToStr(scan) + ":" + platform::IntToStr(point);
    texts.frequency = "Freq. = " + platform::FormatFloat("0.####", f) + " Hz";
    texts.modulus =
        "Zabs = " + platform::FormatFloat("0.000E+00", std::sqrt(zReal * zReal + zImag * zImag)) +
        " Ohm";
    texts.phase =
        "Phase = " + platform::FormatFloat("0.00", platform::PhaseDegrees(zReal, zImag)) + " deg";
    // One code holds two fields: the part above the low four bits is shown beside the current
    // range, the low three bits in the status text. A code of 53 shows 3 and 5.
    const std::int64_t filterCode = platform::Round(row(12));
    const std::int64_t range = platform::Round(row(2));
    // Tested on the wide integer before the cast to a byte, since 256 would otherwise wrap to
    // range 0.
    if (range >= 0 && range < kRangeNames)
        texts.currentRange =
            "CR = " + I_config::CurrentRangeName(static_cast<std::uint8_t>(range)) + " (" +
            platform::IntToStr(filterCode >> 4) + ")";
    texts.correlation = "Corr. = " + platform::FormatFloat("0.0000", row(30));
    texts.nonlinearity = "Nonlin = " + platform::FormatFloat("0.0000", row(31));
    const std::uint32_t status = static_cast<std::uint32_t>(platform::Round(row(3)));
    texts.status = "status :" + OverloadStatusText(status) + "(" +
                   platform::FormatFloat("0.", row(4)) + ":" + platform::FormatFloat("0.", row(5)) +
                   ":" + platform::IntToStr(filterCode & 7) + ")";
    // Row 11 holds ten times the fraction of the time stamp: 45000 in row 10 and 5 in row 11 give
    // 45000.5.
    texts.timeStamp = platform::FormatDateTime("yyyy/mm/dd hh:nn:ss",
                                               static_cast<double>(row(10) + row(11) / 10));
    return texts;
}

bool FillHarmonicsTable(TZtContainer& signal, long double fundamental, bool impedanceFormat,
                        HarmonicsGrid& grid) {
    if (signal.LineCount() < 1) return false;
    const TZtLine& waveform = *signal.GetLine(1);
    const std::int32_t n = waveform.Count();
    // Both limits are tested before anything is written, which is how a refusal leaves the table
    // and curve 2 as they were.
    if (n < kMinHarmonicPoints || n > kMaxHarmonicPoints) return false;
    const long double half = n / 2;
    TZtLine current(NextPowerOfTwo(n));
    TZtLine potential(NextPowerOfTwo(n));
    Transform(waveform, 2, half, current);
    Transform(waveform, 3, half, potential);
    // At least 32 points make n / 2 at least 16, so h is 16 here and the loops over k = 1..15 fill
    // the fifteen grid rows below the headers.
    const std::int32_t h = std::min(n / 2, kMaxHarmonics);

    std::vector<long double> currentAmp(static_cast<std::size_t>(h));
    std::vector<long double> potentialAmp(static_cast<std::size_t>(h));
    long double currentSum = 0;
    long double potentialSum = 0;
    // Bin 1 holds the constant part, so harmonic k sits in bin k + 1. Starting at 1 keeps the
    // constant part out of the sums, and element 0 of both vectors stays unused.
    for (std::int32_t k = 1; k < h; ++k) {
        currentAmp[static_cast<std::size_t>(k)] = Modulus(current, k + 1);
        potentialAmp[static_cast<std::size_t>(k)] = Modulus(potential, k + 1);
        currentSum += currentAmp[static_cast<std::size_t>(k)];
        potentialSum += potentialAmp[static_cast<std::size_t>(k)];
    }

    grid[0][1] = "Freq/Hz";
    grid[0][2] = impedanceFormat ? "Z/ohm" : "Iabs/A";
    grid[0][3] = impedanceFormat ? "Phase/deg" : "Eabs/V";
    grid[0][4] = "Iratio/%";
    grid[0][5] = "Eratio/%";
    TZtLine& spectrum = *signal.GetLine(2);
    // Without emptying the curve, the new points would be appended behind those of an earlier
    // spectrum.
    spectrum.SetCount(0);
    for (std::int32_t k = 1; k < h; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        auto& cells = grid[i];
        cells[0] = platform::IntToStr(k);
        cells[1] = platform::FormatFloat("0.00E+0", k * fundamental);
        if (impedanceFormat) {
            const long double currentPhase =
                std::atan(current.Get(2, k + 1) / current.Get(1, k + 1));
            const long double potentialPhase =
                std::atan(potential.Get(2, k + 1) / potential.Get(1, k + 1));
            // Both amplitudes were divided by the same n / 2, so that scale cancels in the
            // quotient.
            cells[2] = platform::FormatFloat("0.00E+00", potentialAmp[i] / currentAmp[i]);
            cells[3] =
                platform::FormatFloat("0.00", (currentPhase - potentialPhase) * kDegreesPerRadian);
            cells[5] = platform::FormatFloat("0.00", currentAmp[i] * 100 / currentSum);
        } else {
            cells[2] = platform::FormatFloat("0.000E+00", currentAmp[i]);
            cells[3] = platform::FormatFloat("0.000E+00", potentialAmp[i]);
            // The share is of the sum over harmonics 1..15, not of the fundamental: amplitudes 3
            // and 1 with the rest zero give 75 % and 25 %.
            cells[4] = platform::FormatFloat("0.00E+00", currentAmp[i] * 100 / currentSum);
            cells[5] = platform::FormatFloat("0.00E+00", potentialAmp[i] * 100 / potentialSum);
        }
        spectrum.Append(k * fundamental, currentAmp[i], potentialAmp[i]);
    }
    return true;
}
