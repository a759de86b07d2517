/*
 * Transforms columns of a data line between time and frequency, tapers and detrends them, and
 * filters a record by zeroing frequency bins. The free functions work in place on the caller's
 * line. The filter object passes data along a chain instead: the padded copy goes through the
 * forward transform into the frequency line, which yields the log spectrum, and each filter copies
 * that line into the edit line, clears bins there, inverts and writes y to the output. Bin b sits
 * in row b + 1, because rows count from 1 and bin 0 is the mean.
 */
#include "numerics/fouriersmooth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "graph/z_data.h"
#include "numerics/fouriersmooth_fft.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// FFT turns column numbers into byte offsets on a raw row pointer, so a column outside the line
// has to be stopped here first.
void CheckColumn(const TZtLine& line, int column) {
    if (column < 1 || column > line.Columns()) throw platform::RangeError();
}

long double WindowWeight(int type, long double t) {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    switch (type) {
        case 0:
            return 1.0L;
        case 1:
            return 1.0L - t;
        case 2:
            return 1.0L - t * t;
        case 3:
            return (std::cos(kPi * t) + 1.0L) * 0.5L;
        case 4:
            return 0.46L * std::cos(kPi * t) + 0.54L;
        case 5:
            return 0.42L + 0.5L * std::cos(kPi * t) + 0.08L * std::cos(2.0L * kPi * t);
        default:
            throw platform::RangeError();
    }
}

}  // namespace

void FFT(TZtLine& line, int reColumn, int imColumn, int sign) {
    CheckColumn(line, reColumn);
    CheckColumn(line, imColumn);
    if (reColumn == imColumn)
        throw FftArgumentError("FFT needs two different columns, not column " +
                               platform::IntToStr(reColumn) + " twice");
    const std::int32_t count = line.Count();
    if (sign != 1 && sign != -1)
        throw FftArgumentError("FFT direction " + platform::IntToStr(sign) +
                               " is invalid: use 1 (forward) or -1 (inverse)");
    // Tested after the arguments, so a bad column or sign raises even for an empty line.
    if (count == 0) return;
    // A power of two has a single bit set, which count - 1 clears: 8 & 7 = 0, but 12 & 11 = 8, and
    // the message then suggests 16 rows.
    if ((count & (count - 1)) != 0) {
        // 64 bits wide, because a count above 2^30 needs 2^31, which a 32-bit int cannot hold.
        std::int64_t padded = 1;
        while (padded < count) padded *= 2;
        throw FftArgumentError("cannot transform " + platform::IntToStr(count) +
                               " rows: the FFT needs a power of two (pad the line to " +
                               platform::IntToStr(padded) + " rows)");
    }
    line.RowPointer(count);  // the whole range lies inside the block
    const auto elementSize = static_cast<std::size_t>(line.ElementSize());
    // The transform steps through the rows by byte stride, so the 1-based columns become byte
    // offsets within a row: column 2 starts one element size in.
    TransformExtendedColumns(line.RowPointer(1), static_cast<std::size_t>(count),
                             static_cast<std::size_t>(line.RowSize()),
                             static_cast<std::size_t>(reColumn - 1) * elementSize,
                             static_cast<std::size_t>(imColumn - 1) * elementSize, sign);
}

void WindowAndDetrend(int type, bool subtractBaseline, TZtLine& line) {
    if (type < 0 || type > 5) throw platform::RangeError();
    const std::int32_t n = line.Count();
    if (n < 11) return;
    if (subtractBaseline) {
        for (int column = 2; column <= 3; ++column) {
            long double meanEnd = 0.0L;
            for (std::int32_t r = n - 9; r <= n; ++r) meanEnd += line.Get(column, r) / 10.0L;
            long double meanStart = 0.0L;
            for (std::int32_t r = 1; r <= 10; ++r) meanStart += line.Get(column, r) / 10.0L;
            // The two groups of ten rows are centred on rows 5.5 and n - 4.5, which lie n - 10
            // rows apart. The 11-row minimum keeps this divisor at 1 or more.
            const long double slope =
                CheckedValue((meanEnd - meanStart) / static_cast<long double>(n - 10));
            for (std::int32_t r = 1; r <= n; ++r)
                line.Put(column, r, CheckedValue(line.Get(column, r) - (r * slope + meanStart)));
        }
    }
    // Rows are weighted in pairs from both ends, with weight 1 at i = h. For an odd count the
    // middle row belongs to no pair and keeps its value: with n = 11, h is 5 and row 6 is left
    // alone.
    const std::int32_t h = n / 2;
    const long double floor = 1.0L / h;
    for (std::int32_t i = 1; i <= h; ++i) {
        long double w = WindowWeight(type, 1.0L - static_cast<long double>(i) / h);
        // Keeps the outer rows from being scaled to almost nothing. With h = 5 the first Hann
        // weight is about 0.095 (t = 0.8) and is raised to 0.2.
        if (std::fabs(w) < floor) w = floor;
        for (int column = 2; column <= 3; ++column) {
            line.Put(column, i, line.Get(column, i) * w);
            line.Put(column, n - i + 1, line.Get(column, n - i + 1) * w);
        }
    }
}

void ApplyWindow(int /*type*/, bool /*flag*/, TZtLine& /*line*/) {}

TFFTtransform::TFFTtransform(TZtLine& source, long double dt, TZtLine& spectrum, TZtLine& output)
    : dt_(dt),
      source_(&source),
      spectrum_(&spectrum),
      output_(&output),
      nyquist_(CheckedDivide(0.5L, dt)),
      sourceCount_(source.Count()) {
    while (length_ < sourceCount_) length_ *= 2;

    padded_ = std::make_unique<TZtLine>(length_);
    padded_->Assign(source);
    PadToPowerOfTwo();
    // The input is treated as a real signal, so any z values of the source are dropped from the
    // padded copy. The mirror clearing of the filters relies on the symmetry this gives the
    // transform.
    for (std::int32_t r = 1; r <= length_; ++r) padded_->Put(3, r, 0.0L);

    frequency_ = std::make_unique<TZtLine>(length_);
    frequency_->SetCount(length_);

    // New rows of a table keep whatever its block held; every spectrum value is set here.
    spectrum.Clear();
    const std::int32_t half = length_ / 2;
    spectrum.SetCount(half);
    for (std::int32_t i = 1; i <= half; ++i) {
        // nyquist_ / half equals 1 / (N dt). With dt = 0.001 s and N = 1024 the rows run from
        // about 0.977 Hz to 500 Hz.
        spectrum.Put(1, i, i * nyquist_ / half);
        spectrum.Put(2, i, 0.0L);
        spectrum.Put(3, i, 0.0L);
    }

    edit_ = std::make_unique<TZtLine>(length_);
    edit_->Assign(*padded_);
    output.Assign(source);
}

TFFTtransform::~TFFTtransform() = default;

void TFFTtransform::SetWindowType(std::int32_t type) {
    if (type < 0 || type > 5) throw platform::RangeError();
    windowType_ = type;
}

void TFFTtransform::PadToPowerOfTwo() {
    const std::int32_t n = sourceCount_;
    if (length_ == n) return;
    // Read first: an empty source has no second row, and that line error is its failure
    // rather than the 0 / 0 of a mean over no values.
    const long double dx = padded_->Get(1, 2) - padded_->Get(1, 1);
    // The mean of the last ten values (of all of them in a shorter line) continues the data,
    // so the jump at the end of the record stays small.
    const std::int32_t first = std::max(1, n - 9);
    long double sum = 0.0L;
    for (std::int32_t r = first; r <= n; ++r) sum += padded_->Get(2, r);
    // The divisor is the number of rows summed: 10 for n = 1000 (rows 991 to 1000), but 3 for n =
    // 3.
    const long double mean =
        CheckedDivide(CheckedValue(sum), static_cast<long double>(n - first + 1));
    for (std::int32_t r = n + 1; r <= length_; ++r) {
        padded_->Put(1, r, r * dx);
        padded_->Put(2, r, mean);
        padded_->Put(3, r, 0.0L);
    }
}

void TFFTtransform::ComputeSpectrum() {
    // The transform overwrites its input, so it runs on a copy and the padded data stay available
    // for another call.
    for (std::int32_t r = 1; r <= length_; ++r) {
        frequency_->Put(2, r, padded_->Get(2, r));
        frequency_->Put(3, r, 0.0L);
    }
    ApplyWindow(windowType_, false, *frequency_);
    FFT(*frequency_, 2, 3, 1);
    for (std::int32_t i = 1; i <= length_ / 2; ++i) {
        // Bin i lies at the frequency i * df at which spectrum row i is drawn.
        const long double a = BinAmplitude(i);
        spectrum_->Put(2, i, a > kSmallestSpectrumAmplitude ? std::log10(a) : 0.0L);
    }
}

long double DrawnSpectrumValue(long double amplitude, long double value) {
    return amplitude > kSmallestSpectrumAmplitude ? value
                                                  : std::numeric_limits<long double>::quiet_NaN();
}

bool TFFTtransform::HasAmplitude(std::int32_t row) const {
    return BinAmplitude(row) > kSmallestSpectrumAmplitude;
}

void TFFTtransform::LeaveOutEmptyBins(TZtLine& drawn, std::int32_t column) const {
    // The drawn line may be shorter than the spectrum or longer; rows beyond either end are not
    // touched.
    const std::int32_t rows = std::min(drawn.Count(), length_ / 2);
    for (std::int32_t r = 1; r <= rows; ++r)
        if (!HasAmplitude(r)) drawn.Put(column, r, std::numeric_limits<long double>::quiet_NaN());
}

long double TFFTtransform::BinAmplitude(std::int32_t bin) const {
    constexpr long double kTwoPi = 2.0L * std::numbers::pi_v<long double>;
    const long double re = frequency_->Get(2, bin + 1) / kTwoPi;
    const long double im = frequency_->Get(3, bin + 1) / kTwoPi;
    return CheckedSqrt(CheckedValue(re * re + im * im));
}

// Filters change only this copy. Without it, each filter would act on what the previous one left
// behind.
void TFFTtransform::StartEdit() {
    for (std::int32_t r = 1; r <= length_; ++r) {
        edit_->Put(2, r, frequency_->Get(2, r));
        edit_->Put(3, r, frequency_->Get(3, r));
    }
}

void TFFTtransform::ClearBinWithMirror(std::int32_t bin) {
    // With N = 8, bin 3 clears rows 4 and 6 (bins 3 and 5). Bin N/2 is its own mirror, so the same
    // row is written twice; the mirror of bin 0 would be row N + 1 and is skipped.
    for (std::int32_t r : {bin + 1, length_ - bin + 1}) {
        if (r < 1 || r > length_) continue;
        edit_->Put(2, r, 0.0L);
        edit_->Put(3, r, 0.0L);
    }
}

std::int32_t TFFTtransform::FrequencyBin(long double f) const {
    // N/2 * f / Nyquist is f / df: with N = 1024 and a Nyquist frequency of 500 Hz, 50 Hz gives
    // 51.2 and so bin 51.
    std::int64_t k = platform::Round(length_ * 0.5L * CheckedDivide(f, nyquist_));
    // The lower limit comes first, so the upper one wins for a single point, where N/2 is 0 and
    // the result is 0.
    if (k < 1) k = 1;
    if (k > length_ / 2) k = length_ / 2;
    return static_cast<std::int32_t>(k);
}

std::int32_t TFFTtransform::BandHalfWidth(long double bw) const {
    // With N = 1024 and a Nyquist frequency of 500 Hz, 10 Hz gives 5.12, so 5 bins on each side of
    // the centre. A band narrower than df rounds to 0 and clears the centre bin alone.
    return platform::CheckedNarrow<std::int32_t>(
        platform::Round(bw * 0.25L * CheckedDivide(length_, nyquist_)));
}

void TFFTtransform::ClearBand(std::int32_t centre, std::int32_t halfWidth) {
    // Limited before looping: a bandwidth typed far too large gives a half width of up to
    // 2^31 bins, which stepped through one by one would hang the window.
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{centre} - halfWidth, 1);
    // Added in 64 bits, since the centre plus a half width near 2^31 would overflow 32 bits.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{centre} + halfWidth, length_ / 2);
    for (std::int64_t i = first; i <= last; ++i) ClearBinWithMirror(static_cast<std::int32_t>(i));
}

void TFFTtransform::InverseFiltered() {
    FFT(*edit_, 2, 3, -1);
    for (std::int32_t r = 1; r <= length_; ++r) {
        // Neither direction of the transform scales, so forward followed by inverse multiplies the
        // data by N; this divides it out.
        edit_->Put(2, r, edit_->Get(2, r) / length_);
        edit_->Put(3, r, edit_->Get(3, r) / length_);
    }
    ApplyWindow(windowType_, true, *edit_);
    // Only the rows of the source are copied back, which drops the padding, and the output keeps
    // its own x and z.
    for (std::int32_t r = 1; r <= sourceCount_; ++r) output_->Put(2, r, edit_->Get(2, r));
}

void TFFTtransform::InverseTransform() {
    StartEdit();
    InverseFiltered();
}

void TFFTtransform::LowPass(long double fc) {
    StartEdit();
    // Bins k .. N - k: every frequency from k * df up together with its mirror; the mean and
    // the frequencies below the cut-off stay. A single point has bin 0 only (FrequencyBin
    // gives 0 there); starting at bin 1 keeps it and writes nothing beyond row N.
    const std::int32_t k = std::max(FrequencyBin(fc), 1);
    // With N = 8 and k = 3 this clears rows 4 to 6, that is bins 3, 4 and 5.
    for (std::int32_t r = k + 1; r <= length_ - k + 1; ++r) {
        edit_->Put(2, r, 0.0L);
        edit_->Put(3, r, 0.0L);
    }
    InverseFiltered();
}

void TFFTtransform::BandReject(long double f0, long double bw) {
    StartEdit();
    ClearBand(FrequencyBin(f0), BandHalfWidth(bw));
    InverseFiltered();
}

void TFFTtransform::BandRejectHarmonics(long double f0, long double bw) {
    StartEdit();
    std::int64_t k = FrequencyBin(f0);
    const std::int32_t w = BandHalfWidth(bw);
    do {
        ClearBand(static_cast<std::int32_t>(k), w);
        // Doubles the rounded bin rather than rounding each frequency anew, so the rounding error
        // doubles too: bin 51 leads to 102, 204 and 408, though 400 Hz with N = 1024 and dt =
        // 0.001 s lies at 409.6.
        k *= 2;
    } while (k < length_ / 2);
    InverseFiltered();
}
