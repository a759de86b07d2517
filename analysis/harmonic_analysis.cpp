/*
 * Turns recorded periods of current and potential into spectra, then builds from them the points
 * and axis descriptions of the harmonic and spectrum graphs. SetData copies the records and passes
 * those with a frequency to AnalyseRecord, which fills three spectrum lists and frequencies_, all
 * indexed by record number. ShowView and ShowSpectrum read these lists and refill their own output
 * lines, so SetData has to come first. A record without a spectrum keeps an empty amplitude line,
 * which HasSpectrum tests before a view reads any rows. The static axis functions must keep the
 * same view numbers as the functions that fill the lines.
 */
#include "analysis/harmonic_analysis.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "numerics/fouriersmooth.h"
#include "platform/checked_math.h"
#include "platform/errors.h"

namespace {

using Complex = std::complex<long double>;

// 32 & 31 is 0 and passes, 48 & 47 is 32 and does not. The test for n > 0 is needed because 0 & -1
// is 0 as well.
bool IsPowerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// A harmonic's amplitude over a fundamental's as the logarithmic "Z" and "Y" views draw it:
// none (NaN) for a harmonic without amplitude, whose quotient, 0 or the rounding left in the
// empty bin, the axis would draw at 10log = 0 or far below every real value. A fundamental
// of 0 still throws EMathError.
long double DrawnRatio(long double harmonic, long double fundamental) {
    // The quotient is an argument, so it is computed before the harmonic is judged; that is why a
    // zero fundamental throws even when the harmonic would be drawn as none.
    return DrawnSpectrumValue(harmonic, CheckedDivide(harmonic, fundamental));
}

// Bins 0 .. bins - 1 of X(k) = sum_t x(t) exp(+2 pi i t k / n), the transform FFT computes with
// direction +1, by the direct sum: for sample counts that are not a power of two. The phase
// index t k is reduced modulo n, so every factor comes exactly from one table of n values.
std::vector<Complex> DirectTransform(const std::vector<long double>& x, std::int32_t bins) {
    // The work grows as n times bins: the longest accepted count that comes here, 16383 samples
    // with 8191 bins, takes about 134 million steps.
    const std::size_t n = x.size();
    std::vector<Complex> factors(n);
    const long double step = 2.0L * std::numbers::pi_v<long double> / static_cast<long double>(n);
    for (std::size_t t = 0; t < n; ++t) {
        const long double angle = step * static_cast<long double>(t);
        factors[t] = Complex(std::cos(angle), std::sin(angle));
    }
    std::vector<Complex> result(static_cast<std::size_t>(bins));
    for (std::size_t k = 0; k < result.size(); ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        std::size_t phase = 0;
        for (std::size_t t = 0; t < n; ++t) {
            re += x[t] * factors[phase].real();
            im += x[t] * factors[phase].imag();
            // phase and k are both below n, so their sum is below 2n and one subtraction brings it
            // back into the table; this needs bins <= n. With n = 33 and k = 3 the index runs 0,
            // 3, .. 30, and then 33 becomes 0.
            phase += k;
            if (phase >= n) phase -= n;
        }
        result[k] = Complex(CheckedValue(re), CheckedValue(im));
    }
    return result;
}

// The first `bins` bins of the transform of x (direction +1, unscaled).
std::vector<Complex> TransformOf(const std::vector<long double>& x, std::int32_t bins) {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    // FFT throws FftArgumentError for these lengths. Both routes use the same direction and leave
    // the result unscaled, so the caller need not know which one ran.
    if (!IsPowerOfTwo(n)) return DirectTransform(x, bins);
    TZtLine work(n);
    for (std::int32_t r = 1; r <= n; ++r) {
        work.Put(1, r, x[static_cast<std::size_t>(r - 1)]);
        // The samples are real, but FFT reads and overwrites both columns, so the imaginary one
        // has to start at zero.
        work.Put(2, r, 0.0L);
    }
    FFT(work, 1, 2, 1);
    std::vector<Complex> result(static_cast<std::size_t>(bins));
    for (std::int32_t k = 0; k < bins; ++k)
        result[static_cast<std::size_t>(k)] = Complex(work.Get(1, k + 1), work.Get(2, k + 1));
    return result;
}

// An empty line i, however the list held it before.
TZtLine& EmptyLine(Tztlinelist& list, std::int32_t i) {
    TZtLine& line = *list.GetLine(i);
    line.Clear();
    return line;
}

}  // namespace

void ComplexQuotient(long double& re, long double& nim, long double a, long double b, long double c,
                     long double d) {
    // (3 + 4i) / (1 + 2i) gives the denominator 5, re = (3 + 8) / 5 = 2.2 and nim = (6 - 4) / 5 =
    // 0.4, that is 2.2 - 0.4i. The results go through locals so that a throw comes before either
    // output is written.
    const long double denominator = CheckedValue(c * c + d * d);
    const long double real = CheckedDivide(a * c + b * d, denominator);
    const long double negatedImaginary = CheckedDivide(a * d - b * c, denominator);
    re = real;
    nim = negatedImaginary;
}

void HarmonicAnalysis::SetData(const Tztlinelist& records, const TZtLine& result,
                               TZtContainer* overlay) {
    overlay_ = overlay;
    records_.Clear();
    amplitudes_.Clear();
    currentSpectra_.Clear();
    potentialSpectra_.Clear();
    spectrumLines_.Clear();
    const std::int32_t count = records.Count();
    frequencies_.assign(static_cast<std::size_t>(count), 0.0L);
    // All lines at once: growing a list line by line reallocates its slots every time.
    for (Tztlinelist* list : {&records_, &amplitudes_, &currentSpectra_, &potentialSpectra_})
        list->SetCount(count);
    for (std::int32_t i = 1; i <= count; ++i) {
        TZtLine& copy = *records_.GetLine(i);
        // The renumbering below changes this copy and not the caller's record. AnalyseRecord gets
        // the same copy by reference, which works because it empties lines of the other three
        // lists only.
        copy.Assign(*records.Items(i));
        for (std::int32_t r = 1; r <= copy.Count(); ++r) copy.Put(1, r, r - 1);
        EmptyLine(amplitudes_, i);
        EmptyLine(currentSpectra_, i);
        EmptyLine(potentialSpectra_, i);
        // A record beyond the result's points has no frequency and so no spectrum.
        if (i > result.Count()) continue;
        frequencies_[static_cast<std::size_t>(i - 1)] = result.Get(3, i);
        AnalyseRecord(copy, i, result.Get(3, i));
    }
    try {
        // Only this call is guarded: an arithmetic error from AnalyseRecord in the loop above
        // leaves SetData.
        ShowView(0);
    } catch (const EMathError&) {
        // The window shows view 0 again as it opens, and says why that view ends early.
    }
}

void HarmonicAnalysis::AnalyseRecord(const TZtLine& record, std::int32_t i, long double f0) {
    // The three lines are emptied before the length test, so analysing a rejected record again
    // leaves no rows of an earlier spectrum behind.
    TZtLine& amplitude = EmptyLine(amplitudes_, i);
    TZtLine& current = EmptyLine(currentSpectra_, i);
    TZtLine& potential = EmptyLine(potentialSpectra_, i);
    if (static_cast<std::size_t>(i) > frequencies_.size())
        frequencies_.resize(static_cast<std::size_t>(i), 0.0L);
    frequencies_[static_cast<std::size_t>(i - 1)] = f0;
    const std::int32_t n = record.Count();
    if (n < kHarmonicMinSamples || n > kHarmonicMaxSamples) return;
    // At least 32 samples give m >= 16, so rows 2 to 6, which the views read for harmonics 1 to 5,
    // exist. For n = 32 the bins kept are 0 to 15; bin 16, at half the sampling rate, is left out.
    const std::int32_t m = n / 2;
    for (TZtLine* line : {&amplitude, &current, &potential}) line->EnsureCapacity(m);
    std::vector<long double> samplesI(static_cast<std::size_t>(n));
    std::vector<long double> samplesE(static_cast<std::size_t>(n));
    for (std::int32_t r = 1; r <= n; ++r) {
        // A sine of amplitude A over n samples gives a bin of size A n / 2, so for even n dividing
        // by m beforehand makes the bin's magnitude A itself.
        samplesI[static_cast<std::size_t>(r - 1)] = record.Get(2, r) / m;
        samplesE[static_cast<std::size_t>(r - 1)] = record.Get(3, r) / m;
    }
    // Both transforms finish before the first row is appended, so an error in either leaves all
    // three lines empty.
    const std::vector<Complex> binsI = TransformOf(samplesI, m);
    const std::vector<Complex> binsE = TransformOf(samplesE, m);
    for (std::int32_t j = 1; j <= m; ++j) {
        // Row j holds bin j - 1: the mean at 0 Hz, harmonic h = j - 1 at h f0.
        const long double x = (j - 1) * f0;
        const Complex ci = binsI[static_cast<std::size_t>(j - 1)];
        const Complex ce = binsE[static_cast<std::size_t>(j - 1)];
        amplitude.Append(x, CheckedValue(std::abs(ci)), CheckedValue(std::abs(ce)));
        current.Append(x, ci.real(), ci.imag());
        potential.Append(x, ce.real(), ce.imag());
    }
}

bool HarmonicAnalysis::HasSpectrum(std::int32_t p) const {
    return p <= amplitudes_.Count() && amplitudes_.Items(p)->Count() > 0;
}

long double HarmonicAnalysis::Amplitude(std::int32_t p, std::int32_t column, std::int32_t h) const {
    return amplitudes_.Items(p)->Get(column, h + 1);
}

void HarmonicAnalysis::ShowView(std::int32_t k) {
    if (k < 0 || k >= static_cast<std::int32_t>(kHarmonicViewNames.size()))
        throw platform::RangeError();
    // Set before the points are computed, so CurrentView reports k even if a division below
    // throws. The lines then hold the points added up to that record.
    view_ = k;
    viewLines_.Clear();
    const auto add = [this](std::int32_t line, long double x, long double y, long double z) {
        viewLines_.GetLine(line)->Append(x, y, z);
    };
    for (std::int32_t p = 1; p <= records_.Count(); ++p) {
        if (!HasSpectrum(p)) continue;
        const long double f0 = frequencies_[static_cast<std::size_t>(p - 1)];
        const auto I = [&](std::int32_t h) { return Amplitude(p, 2, h); };
        const auto E = [&](std::int32_t h) { return Amplitude(p, 3, h); };
        switch (k) {
            case 0:
                for (std::int32_t h = 1; h <= 5; ++h) add(h, f0, DrawnRatio(E(h), I(1)), h);
                break;
            case 1:
                for (std::int32_t h = 1; h <= 5; ++h) add(h, f0, DrawnRatio(I(h), E(1)), h);
                break;
            case 2:
                // The third harmonic's share of the first and third together: E(1) = 0.009 and
                // E(3) = 0.001 give 10.
                add(1, f0, CheckedDivide(100.0L * E(3), E(1) + E(3)), 1);
                break;
            case 3:
                add(1, f0, CheckedDivide(100.0L * I(3), I(1) + I(3)), 1);
                break;
            case 4:
            case 5: {
                const long double x = k == 4 ? E(1) : E(1) * E(1);
                for (std::int32_t h : {1, 3, 5}) add(h, x, CheckedDivide(I(h), E(1)), h);
                break;
            }
            case 6:
                add(1, E(1) * E(1), CheckedDivide(I(1), E(1)), 1);
                // A cubic term in the current adds three times as much to the fundamental as to
                // the third harmonic, since sin^3 x = (3 sin x - sin 3x) / 4. For sin x + 0.04
                // sin^3 x the amplitudes are 1.03 and 0.01, and 1.03 - 0.03 restores 1.
                add(3, E(1) * E(1), CheckedDivide(I(1) - 3.0L * I(3), E(1)), 3);
                break;
            default: {
                const TZtLine& current = *currentSpectra_.Items(p);
                const TZtLine& potential = *potentialSpectra_.Items(p);
                long double re = 0.0L;
                long double nim = 0.0L;
                // Row 2 is the fundamental. Direction +1 yields conjugated phasors, so the negated
                // imaginary part of this quotient is the impedance's imaginary part with its own
                // sign: for a capacitor, potential 1 and current -i give nim = -1.
                ComplexQuotient(re, nim, potential.Get(2, 2), potential.Get(3, 2),
                                current.Get(2, 2), current.Get(3, 2));
                add(1, re, nim, f0);
                // Here the third harmonic, row 4, is added as a complex value. In sine phase its
                // cubic part has the opposite sign to the fundamental's, so 1.03 + 3 (-0.01) gives
                // 1; the plus sign depends on that phase.
                ComplexQuotient(re, nim, potential.Get(2, 2), potential.Get(3, 2),
                                current.Get(2, 2) + 3.0L * current.Get(2, 4),
                                current.Get(3, 2) + 3.0L * current.Get(3, 4));
                add(2, re, nim, f0);
                break;
            }
        }
    }
    // A division error above leaves the function before this point, so the overlay receives only a
    // completed curve.
    if (k == 7 && overlay_) {
        // The corrected impedance is drawn over the main window's result, once per choice.
        const TZtLine& corrected = *viewLines_.GetLine(2);
        overlay_->InsertLine(1);
        overlay_->AssignLine(1, corrected, true);
    }
}

GraphSetup HarmonicAnalysis::SetupViewAxes(std::int32_t k) {
    struct Axes {
        AxisSetup y;
        AxisSetup x;
    };
    const AxisSetup logFrequency{"10log(frequency) /Hz", "", ttransform::_log10};
    // The order must follow the cases of ShowView, because k indexes this table directly.
    const Axes axes[] = {
        {{"Zabs", "ohm", ttransform::_log10}, logFrequency},
        {{"Yabs", "mho", ttransform::_log10}, logFrequency},
        {{"Eodd %", "", ttransform::_linear}, logFrequency},
        {{"Iodd %", "", ttransform::_linear}, logFrequency},
        {{"Iabs", "A", ttransform::_linear}, {"Amplitude", "V", ttransform::_linear}},
        {{"Iabs", "A", ttransform::_linear}, {"SQR(Amplitude)", "V^2", ttransform::_linear}},
        {{"Iabs", "A", ttransform::_linear}, {"SQR(Amplitude)", "V^2", ttransform::_linear}},
        {{"Z2", "ohm", ttransform::_Z2c}, {"Z1", "ohm", ttransform::_linear}},
    };
    if (k < 0 || k >= static_cast<std::int32_t>(std::size(axes))) throw platform::RangeError();
    GraphSetup graph;
    graph.x = axes[k].x;
    graph.y = axes[k].y;
    graph.z = {"Harmonic", ""};
    return graph;
}

void HarmonicAnalysis::ShowSpectrum(std::int32_t k) {
    if (k < 0 || k >= static_cast<std::int32_t>(kHarmonicSpectrumNames.size()))
        throw platform::RangeError();
    spectrumLines_.Clear();
    for (std::int32_t p = 1; p <= records_.Count(); ++p) {
        // Emptied before the test, so a skipped record still holds its place and line p stays with
        // record p.
        TZtLine& line = EmptyLine(spectrumLines_, p);
        if (!HasSpectrum(p)) continue;
        if (k == 0) {
            // Row 1, the mean at 0 Hz, has no place on the logarithmic frequency axis.
            const TZtLine& amplitude = *amplitudes_.Items(p);
            for (std::int32_t j = 2; j <= amplitude.Count(); ++j)
                line.Append(amplitude.Get(1, j),
                            DrawnSpectrumValue(amplitude.Get(2, j), amplitude.Get(2, j)),
                            DrawnSpectrumValue(amplitude.Get(3, j), amplitude.Get(3, j)));
            continue;
        }
        const TZtLine& record = *records_.Items(p);
        const long double f0 = frequencies_[static_cast<std::size_t>(p - 1)];
        const std::int32_t column = k == 1 ? 2 : 3;
        // The count is fixed, and HasSpectrum stands in for a length check: SetData analyses the
        // copy stored here, and a spectrum needs at least 32 samples. A record of 64 samples shows
        // its first half.
        for (std::int32_t j = 1; j <= kHarmonicTimeSamples; ++j)
            line.Append(f0, record.Get(column, j), j - 1);
    }
}

GraphSetup HarmonicAnalysis::SetupSpectrumAxes(std::int32_t k) {
    GraphSetup graph;
    graph.x = {"10log(frequency) /Hz", "", ttransform::_log10};
    // View 0 puts current and potential on two vertical axes over frequency; views 1 and 2 need
    // the third dimension for the position within the record.
    switch (k) {
        case 0:
            graph.twinAxes = true;
            graph.y = {"10log(I)", "", ttransform::_log10};
            graph.z = {"10log(E)", "", ttransform::_log10};
            break;
        case 1:
            graph.style = 1;
            graph.y = {"Current", "A", ttransform::_linear};
            graph.z = {"time", "s", ttransform::_linear};
            break;
        case 2:
            graph.style = 1;
            graph.y = {"Potential", "V", ttransform::_linear};
            graph.z = {"time", "s", ttransform::_linear};
            break;
        default:
            throw platform::RangeError();
    }
    return graph;
}
