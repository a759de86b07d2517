/*
 * Turns a measured calibration line into polynomial coefficients and stores them in the record.
 * Both fit methods take the same path: PolyFit fits the real and imaginary columns separately,
 * ReviewFit computes quality figures and shows the fitted curve, StoreFitted checks and writes the
 * coefficients, and last the enable bits in kAcCalStageMask are set. This order matters, because
 * an exception from a failed check then leaves both coefficients and enable bits as they were.
 * Lines hold the real part in column 1, the imaginary part in column 2 and the frequency in column
 * 3, with rows counted from 1.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "data/tdatacalc.h"
#include "graph/z_data.h"
#include "instrument/envoptionfile.h"
#include "numerics/k_arithm.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/real48.h"

namespace {

namespace layout = envoption_layout;

constexpr std::uint8_t kStages = 5;
constexpr std::uint32_t kPreviewPauseMs = 3000;
// A constant term plus the powers f to f^5; the store loop in FitStageCalibration indexes up to
// kAcCalStageCoefficients, so this must stay larger than that count.
constexpr std::int32_t kStageTerms = 6;
// A constant term plus two powers, of f^2 for the real part and of f for the imaginary part.
constexpr std::int32_t kRangeTerms = 3;
constexpr long double kDegreesPerRadian = 57.29577951308232L;

// Flag bits that enable the stage polynomials after a fit of stage s.
constexpr std::uint16_t kStageFitFlags[kStages] = {1, 2, 3, 3, 4};

struct FitFigures {
    // A fraction, not a percentage: real parts between 0.98 and 1.00 give 0.02.
    long double spread = 0.0L;
    // In degrees, without sign.
    long double maxPhase = 0.0L;
};

// Spread of the real parts and the largest phase angle over the rows.
FitFigures Figures(const TZtLine& result) {
    long double max = 0.0L;
    long double min = 1e6L;
    long double ratio = 0.0L;
    for (std::int32_t i = 1; i <= result.Count(); ++i) {
        const long double re = result.Get(1, i);
        const long double im = result.Get(2, i);
        max = std::max(max, re);
        min = std::min(min, re);
        // Keeps the largest tangent only. The arctangent rises steadily, so one call after the
        // loop gives the largest angle.
        ratio = std::max(ratio, std::fabs(im / re));
    }
    FitFigures figures;
    // With no rows, or no positive real part, max is still 0 and the spread is reported as 0
    // instead of dividing by it.
    figures.spread = max != 0.0L ? std::fabs(1 - min / max) : 0.0L;
    figures.maxPhase = std::atan(ratio) * kDegreesPerRadian;
    return figures;
}

// Copies one column into a vector, moving from rows counted from 1 to indexes counted from 0. With
// squared set it returns the squares, which the range fit needs as abscissa for the real part.
std::vector<long double> Column(const TZtLine& line, std::int32_t column, bool squared) {
    std::vector<long double> values(static_cast<std::size_t>(line.Count()));
    for (std::int32_t i = 1; i <= line.Count(); ++i) {
        const long double v = line.Get(column, i);
        values[static_cast<std::size_t>(i - 1)] = squared ? v * v : v;
    }
    return values;
}

// Sums c[0] + c[1] * x + ... with the lowest power first. It needs at least one coefficient, and
// at least as many as terms says.
long double Evaluate(std::span<const long double> c, std::int32_t terms, long double x) {
    long double sum = c[0];
    long double power = 1.0L;
    for (std::int32_t k = 1; k < terms; ++k) {
        power *= x;
        sum += c[static_cast<std::size_t>(k)] * power;
    }
    return sum;
}

long double Modulus(long double x, long double y) { return std::sqrt(x * x + y * y); }

}  // namespace

// Evaluates the fitted polynomials at each frequency, puts the curve into the preview if there is
// one, and returns the mean deviations from the measured rows. With a preview, the measured rows
// come from its active result and the result argument is not used.
void ShowCorrectionPreview(ICalibrationPreview* preview, const TZtLine& result,
                           std::span<const long double> p, std::span<const long double> q,
                           std::int32_t terms, std::int32_t mode, bool clear,
                           long double& meanDeviation, long double& meanPhaseDeviation) {
    const TZtLine& source = preview != nullptr ? preview->ActiveCurrentResult() : result;
    TZtLine scratch;
    // Without a preview the curve goes into this local line, so the deviations are still computed.
    TZtLine* copy = &scratch;
    const TZtLine* frequencies = &source;
    if (preview != nullptr) {
        TZtContainer& overlay = preview->OverlayContainer();
        if (clear) overlay.Clear();
        overlay.AddLine(source);
        copy = overlay.GetLine(overlay.LineCount());
        // The frequencies come from the first overlay line. After a clear that is the line just
        // added; otherwise it is the one already there, and it needs at least as many rows as the
        // new one.
        frequencies = overlay.GetLine(1);
    } else {
        scratch.Assign(source);
    }

    long double dev = 0.0L;
    long double ph = 0.0L;
    const std::int32_t n = copy->Count();
    for (std::int32_t i = 1; i <= n; ++i) {
        const long double f = frequencies->Get(3, i);
        // In mode 2, the range fit, the real polynomial was fitted against f squared and has to be
        // evaluated the same way; the imaginary one takes plain f in both modes.
        const long double x = Evaluate(p, terms, mode == 2 ? f * f : f);
        const long double y = Evaluate(q, terms, f);
        // Only columns 1 and 2 are replaced, so the curve keeps its frequencies in column 3.
        copy->Put(1, i, x);
        copy->Put(2, i, y);
        const long double re = source.Get(1, i);
        const long double im = source.Get(2, i);
        dev += std::fabs(Modulus(re, im) - Modulus(x, y));
        // Compares the tangents of the phase angles, not the angles themselves.
        ph += std::fabs(im / re - y / x);
    }
    if (n > 0) {
        // Treats the tangent difference as radians, which holds for small angles: a mean of 0.01
        // becomes about 0.57 degrees.
        meanPhaseDeviation = ph * 180 / (n * std::numbers::pi_v<long double>);
        // A percentage of the real part in the last row: two rows with dev = 0.02 in total and a
        // last real part of 1 give 1.
        meanDeviation = 100 * dev / (n * source.Get(1, n));
    } else {
        meanPhaseDeviation = 0.0L;
        meanDeviation = 0.0L;
    }
    if (preview != nullptr) preview->OverlayChanged();
}

// Rejects an unusable fit first, then fills the four figures and shows the curve. If it throws,
// the figures stay untouched and nothing is drawn or stored.
void Tdatacalc::ReviewFit(const TZtLine& result, std::span<const long double> p,
                          std::span<const long double> q, std::int32_t terms, std::int32_t mode,
                          const std::string& what, long double& spread, long double& maxPhase,
                          long double& meanDeviation, long double& meanPhaseDeviation) {
    // Every stored coefficient is divided by the real constant term.
    if (p[0] == 0.0L)
        throw CalibrationFitError("cannot store the fit of " + what +
                                  ": its real constant term is 0 (measure the calibration "
                                  "again)");
    const FitFigures figures = Figures(result);
    spread = figures.spread;
    maxPhase = figures.maxPhase;
    ShowCorrectionPreview(Preview, result, p, q, terms, mode, true, meanDeviation,
                          meanPhaseDeviation);
    // The user looks at the preview for a moment; the window keeps working meanwhile.
    if (Clock != nullptr) platform::WaitUntil(*Clock, kPreviewPauseMs, [] { return false; });
}

// Writes values[i] to offsets[i], all or nothing: the first loop tests every value before the
// second one writes. Merging the loops could leave a record with a mix of new and old
// coefficients. Both spans must have the same length.
void Tdatacalc::StoreFitted(std::span<const std::size_t> offsets,
                            std::span<const long double> values, const std::string& what) {
    TEnvoptionfile& record = Record();
    for (const long double v : values) {
        bool fits = std::isfinite(v);
        if (fits) {
            try {
                // Called only to see whether it overflows; the encoded result is dropped. Infinite
                // and NaN values were already ruled out by isfinite.
                platform::EncodeReal48(v);
            } catch (const platform::OverflowError&) {
                fits = false;
            }
        }
        if (!fits)
            throw CalibrationFitError("cannot store the fit of " + what +
                                      ": a coefficient is too large (measure the calibration "
                                      "again)");
    }
    for (std::size_t i = 0; i < offsets.size(); ++i)
        record.Set(layout::Real48Field(offsets[i]), values[i]);
}

void Tdatacalc::FitStageCalibration(std::uint8_t s, const TZtLine& result, long double& spread,
                                    long double& maxPhase, long double& meanDeviation,
                                    long double& meanPhaseDeviation) {
    // Also guards kStageFitFlags[s] at the end, which has one entry per stage.
    if (s >= kStages) throw platform::RangeError();
    Record();  // no work while no record is bound
    const std::vector<long double> f = Column(result, 3, false);
    std::vector<long double> p;
    std::vector<long double> q;
    long double r = 0.0L;
    PolyFit(f, Column(result, 1, false), p, r, result.Count(), kStageTerms);
    PolyFit(f, Column(result, 2, false), q, r, result.Count(), kStageTerms);
    const std::string what = "stage " + std::to_string(s);
    ReviewFit(result, p, q, kStageTerms, 1, what, spread, maxPhase, meanDeviation,
              meanPhaseDeviation);

    std::vector<std::size_t> offsets;
    std::vector<long double> values;
    for (std::size_t part = 0; part < layout::kAcCalParts; ++part) {
        // Real coefficients are stored first, then the imaginary ones, each from the first power
        // up.
        const std::vector<long double>& c = part == 0 ? p : q;
        for (std::size_t k = 1; k <= layout::kAcCalStageCoefficients; ++k) {
            offsets.push_back(layout::AcCalStageField(s, part, k - 1).Offset());
            // Dividing by p[0] makes the real constant term exactly 1, which Polynomial5 adds
            // back: p = {2, 0.4, ...} stores 0.2 for f. The constant q[0] is not stored.
            values.push_back(c[k] / p[0]);
        }
    }
    StoreFitted(offsets, values, what);
    TEnvoptionfile& record = Record();
    // ORed in, so the range bits in the high byte survive a stage fit.
    record.Set(layout::kAcCalStageMask,
               static_cast<std::uint16_t>(record.Get(layout::kAcCalStageMask) | kStageFitFlags[s]));
}

void Tdatacalc::FitRangeCalibration(std::uint8_t r, const TZtLine& result, long double& spread,
                                    long double& maxPhase, long double& meanDeviation,
                                    long double& meanPhaseDeviation) {
    if (r >= layout::kAcCalRanges) throw platform::RangeError();
    Record();  // no work while no record is bound
    std::vector<long double> p;
    std::vector<long double> q;
    long double fitR = 0.0L;
    // The abscissa is squared here but not for the imaginary part below, the same split that
    // CorrectRangePolynomial uses when it reads the coefficients.
    PolyFit(Column(result, 3, true), Column(result, 1, false), p, fitR, result.Count(),
            kRangeTerms);
    PolyFit(Column(result, 3, false), Column(result, 2, false), q, fitR, result.Count(),
            kRangeTerms);
    const std::string what = "range " + std::to_string(r);
    ReviewFit(result, p, q, kRangeTerms, 2, what, spread, maxPhase, meanDeviation,
              meanPhaseDeviation);

    const std::size_t offsets[4] = {
        layout::AcCalRangeField(r, 0, 0).Offset(), layout::AcCalRangeField(r, 0, 1).Offset(),
        layout::AcCalRangeField(r, 1, 0).Offset(), layout::AcCalRangeField(r, 1, 1).Offset()};
    // Must follow the order of offsets: real f^2 and f^4, then imaginary f and f^2. ReviewFit has
    // already ruled out p[0] = 0.
    const long double values[4] = {p[1] / p[0], p[2] / p[0], q[1] / p[0], q[2] / p[0]};
    StoreFitted(offsets, values, what);
    TEnvoptionfile& record = Record();
    // Enables only this range and keeps the other bits: r = 2 sets 0x400.
    record.Set(layout::kAcCalStageMask,
               static_cast<std::uint16_t>(record.Get(layout::kAcCalStageMask) | (0x100U << r)));
}
