#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "numerics/fouriersmooth_mem.h"
#include "platform/checked_math.h"

class TZtLine;

// Fast Fourier transform of the complex values held in two columns of a data line, and the
// window and baseline steps of the noise analysis. Lines are 1-based (column 1 x, 2 y, 3 z).
// The maximum-entropy spectrum lives in fouriersmooth_mem.h, the transform's own work on the
// stored values in fouriersmooth_fft.h.

// A transform was asked for a line it cannot transform correctly.
class FftArgumentError : public EMathError {
public:
    explicit FftArgumentError(const std::string& message) : EMathError(message) {}
};

// An amplitude spectrum has nothing to show at a bin whose amplitude is at or below this: its
// log10 is shown as 0 in the spectrum's table, and a graph leaves the bin out.
inline constexpr long double kSmallestSpectrumAmplitude = 1e-20L;

// What a graph draws for `value`, shown for `amplitude`: the value, or none (NaN) where the
// amplitude is at most kSmallestSpectrumAmplitude, so that the graph breaks its line there.
long double DrawnSpectrumValue(long double amplitude, long double value);

// User-facing names of the window types 0..5.
constexpr std::array<const char*, 6> kWindowTypeNames = {"square", "Bartlett", "Welch",
                                                         "Hann",   "Hamming",  "Blackman"};

// In-place radix-2 transform of rows 1..Count, real part in reColumn, imaginary part in
// imColumn: X(k) = sum over j of x(j) exp(+2 pi i sign (j-1)(k-1) / Count), unscaled in both
// directions (an inverse divides by Count itself). Other columns stay as they are. Throws
// FftArgumentError unless Count is 0 or a power of two, sign is 1 or -1 and the columns
// differ, and platform::RangeError for a column outside the line; the line is unchanged then.
void FFT(TZtLine& line, int reColumn, int imColumn, int sign);

// Removes the straight line through the means of the first and last ten rows from columns 2
// and 3 (when subtractBaseline is set), then weights both columns with the window `type`
// (0..5) from both ends towards the middle. Lines of fewer than 11 rows are left as they are.
// Throws platform::RangeError for a type outside 0..5, before anything changes.
void WindowAndDetrend(int type, bool subtractBaseline, TZtLine& line);

// The window step of the filter object: leaves the line unchanged whatever its arguments.
void ApplyWindow(int type, bool flag, TZtLine& line);

// One data line prepared for frequency-domain filtering: a copy extended to a power of two, its
// forward transform, a log-magnitude spectrum and low-pass or band-reject filtered versions.
// Made by a window for one line and freed with it or when the data change. Owns its padded,
// edit and frequency lines; the source, spectrum and output lines belong to the caller and must
// outlive the object. GUI thread only.
//
// Call ComputeSpectrum before the filters; each filter starts again from the frequency line it
// filled, so filters can be tried one after another. Frequencies are in hertz.
class TFFTtransform {
public:
    // Stores dt (s between two source points), builds the padded copy, fills the spectrum's
    // frequencies i * df (i = 1 .. N/2, df = 1 / (N dt)) and copies the source into the output.
    // Throws EMathError for dt = 0 and the line errors for an empty source.
    TFFTtransform(TZtLine& source, long double dt, TZtLine& spectrum, TZtLine& output);
    ~TFFTtransform();
    TFFTtransform(const TFFTtransform&) = delete;
    TFFTtransform& operator=(const TFFTtransform&) = delete;

    // 0 square .. 5 Blackman; platform::RangeError otherwise. The transform itself applies no
    // window whatever the type.
    void SetWindowType(std::int32_t type);
    // Forward transform of the padded data into the frequency line; spectrum row i gets the
    // log10 magnitude / 2 pi of frequency bin i (frequency row i + 1), 0 where that magnitude
    // is at most kSmallestSpectrumAmplitude.
    void ComputeSpectrum();
    // After ComputeSpectrum: whether spectrum row i (1 .. N/2) has an amplitude, that is
    // whether its 0 (if it shows 0) is the log10 of 1 rather than a bin without amplitude.
    bool HasAmplitude(std::int32_t row) const;
    // For a line drawn from the spectrum: column `column` of its rows (up to N/2) gets no value
    // (NaN) where the bin has no amplitude, so that a graph breaks the line there instead of
    // drawing the spectrum's 0, which reads as an amplitude of 1.
    void LeaveOutEmptyBins(TZtLine& drawn, std::int32_t column) const;
    // The unfiltered inverse into the output line's y (rows 1..source count).
    void InverseTransform();
    // Clears the frequency bins from Round(fc / df) up, with their mirrors, and inverts.
    void LowPass(long double fc);
    // Clears the bins Round(f0 / df) -+ Round(bw / (2 df)) and their mirrors, and inverts.
    void BandReject(long double f0, long double bw);
    // As BandReject at f0, 2 f0, 4 f0, 8 f0 ... below the Nyquist frequency, then inverts.
    void BandRejectHarmonics(long double f0, long double bw);

    std::int32_t WindowType() const { return windowType_; }
    long double NyquistFrequency() const { return nyquist_; }
    std::int32_t SourceCount() const { return sourceCount_; }
    // N: the smallest power of two >= the source count (1 for up to one point).
    std::int32_t TransformLength() const { return length_; }
    const TZtLine& PaddedLine() const { return *padded_; }
    const TZtLine& FrequencyLine() const { return *frequency_; }

private:
    void PadToPowerOfTwo();
    // |X| / 2 pi of frequency bin i (frequency row i + 1).
    long double BinAmplitude(std::int32_t bin) const;
    // Copies y and z of the frequency line into the edit line.
    void StartEdit();
    // Frequency bin b (row b + 1) and its mirror bin N - b (row N - b + 1) of the edit line get
    // y = z = 0, so the filtered spectrum stays conjugate-symmetric and the output real.
    void ClearBinWithMirror(std::int32_t bin);
    // Frequency bin of f: Round(f / df), limited to 1..N/2. Bin b lies at b * df, where the
    // spectrum shows it.
    std::int32_t FrequencyBin(long double f) const;
    // Half width in bins of a band of bw: Round(bw / (2 df)).
    std::int32_t BandHalfWidth(long double bw) const;
    // Bins centre - halfWidth .. centre + halfWidth within 1..N/2; the mean (bin 0) is kept.
    void ClearBand(std::int32_t centre, std::int32_t halfWidth);
    // Inverse transform of the edit line, scaled by 1/N, into the output line's y.
    void InverseFiltered();

    std::int32_t windowType_ = 0;
    long double dt_;
    TZtLine* source_;    // not owned
    TZtLine* spectrum_;  // not owned
    TZtLine* output_;    // not owned
    std::unique_ptr<TZtLine> padded_;
    std::unique_ptr<TZtLine> edit_;
    std::unique_ptr<TZtLine> frequency_;
    long double nyquist_;
    std::int32_t sourceCount_;
    std::int32_t length_ = 1;
};
