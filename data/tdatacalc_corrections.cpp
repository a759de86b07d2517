/*
 * Applies stored calibration data to a complex value z at frequency f, in place, one effect per
 * method. Most corrections multiply or divide z by a factor 1 + jx or by a polynomial in f whose
 * parameters come from the record that Record() returns; the parallel capacitance is instead
 * subtracted from 1/z. The word kAcCalStageMask steers the polynomials: its low bits select the
 * stage model and its high byte enables single ranges. The methods are const and change nothing
 * but z, so the caller decides which corrections apply.
 */
#include <cmath>
#include <numbers>

#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "platform/errors.h"

namespace {

namespace layout = envoption_layout;

constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
// While "lpf100k" of the X input holds its corner frequency the low-pass fields are corner
// frequencies; any other value makes them polynomial coefficients.
constexpr long double kCornerModelMarker = 100000.0L;
// Accepts a marker from 99999.9999 to 100000.0001, so the test does not rest on exact
// floating-point equality.
constexpr long double kCornerModelTolerance = 0.0001L;
// These two bits tell CorrectStagePolynomial which stages have a polynomial of their own.
constexpr std::uint16_t kStageModeMask = 0x0003;
// One set bit among these three is enough for CorrectLowPass to choose the stage polynomials over
// both low-pass models.
constexpr std::uint16_t kStageFlagsMask = 0x0007;

// z := z * (re + j im).
void Multiply(TComplex& z, long double re, long double im) {
    // The braces build the new value completely before it is assigned, so the imaginary part still
    // uses the old z.Re.
    z = {z.Re * re - z.Im * im, z.Im * re + z.Re * im};
}

// z := z / (p + j q), skipped when the divisor is 0.
void Divide(TComplex& z, long double p, long double q) {
    // Squared modulus of the divisor. For z = 1 and a divisor of 1 + j it is 2, which gives im =
    // (0 - 1) / 2 = -0.5 and re = (1 * -0.5 + 1) / 1 = 0.5.
    const long double d = p * p + q * q;
    if (d == 0.0L) return;
    if (p != 0.0L) {
        // This order keeps the rounding the stored fits were made with.
        const long double im = (z.Im * p - q * z.Re) / d;
        z = {(q * im + z.Re) / p, im};
    } else {
        // Reached only with p = 0, where the branch above would divide by zero; d is then q * q.
        z = {(z.Re * p + z.Im * q) / d, (z.Im * p - z.Re * q) / d};
    }
}

// Constant term 1 (when oneBased) plus c[k-1] * f^k for k = 1..5.
long double Polynomial5(const TEnvoptionfile& record, long double f, bool oneBased,
                        const layout::Real48Field (&c)[5]) {
    // The constant 1 is not stored, because the fits are normalised to it. Without oneBased the
    // sum has no constant term and is 0 at f = 0.
    long double sum = oneBased ? 1.0L : 0.0L;
    long double power = 1.0L;
    for (const layout::Real48Field& field : c) {
        power *= f;
        sum += record.Get(field) * power;
    }
    return sum;
}

bool CornerModel(const TEnvoptionfile& record) {
    return std::fabs(record.Get(layout::kInputChannelX.lpf100k) - kCornerModelMarker) <=
           kCornerModelTolerance;
}

// Picks the low-pass field of stage s, 0 to 4, and throws for a larger s. CorrectLowPass calls it
// only under the corner model, so s goes unchecked under the other two.
layout::Real48Field LowPassStage(const layout::InputChannelLayout& input, std::uint8_t s) {
    switch (s) {
        case 0:
            return input.lpf1M;
        case 1:
            return input.lpf100k;
        case 2:
            return input.lpf10k;
        case 3:
            return input.lpf1k;
        case 4:
            return input.lpf10;
        default:
            throw platform::RangeError();
    }
}

// Multiplies z by 1 - j * f * factor * gain / corner, with the gain field chosen by n. A corner of
// 0 means no correction and also protects the division.
void GainPhase(const TEnvoptionfile& record, const layout::InputChannelLayout& input,
               std::uint8_t n, long double f, TComplex& z) {
    // Must come before the gain lookup, which uses n as an index. It also precedes the corner
    // test, so a bad n throws even when there is nothing to correct.
    if (n > 15) throw platform::RangeError();
    const long double corner = record.Get(input.ldacLpf);
    if (corner == 0.0L) return;
    const long double x = -f * GainStageFactor(n) * record.Get(input.gain[n]) / corner;
    Multiply(z, 1.0L, x);
}

}  // namespace

void Tdatacalc::CorrectGainPhaseX(std::uint8_t n, long double f, TComplex& z) const {
    GainPhase(Record(), layout::kInputChannelX, n, f, z);
}

void Tdatacalc::CorrectGainPhaseY(std::uint8_t n, long double f, TComplex& z) const {
    GainPhase(Record(), layout::kInputChannelY, n, f, z);
}

// Divides z by p + jq for range r and tells the caller whether the range had an enabled
// polynomial. A range that is out of bounds or not enabled returns false and leaves z alone.
bool Tdatacalc::CorrectRangePolynomial(std::uint8_t r, long double f, TComplex& z) const {
    const TEnvoptionfile& record = Record();
    if (r >= layout::kAcCalRanges) return false;
    // Bit r of the high byte belongs to range r: range 2 needs 0x400 in the stored word, the bit
    // FitRangeCalibration sets.
    const std::uint16_t enabled = record.Get(layout::kAcCalStageMask) >> 8;
    if ((enabled & (1U << r)) == 0) return false;
    const long double f2 = f * f;
    // The real part has only even powers, 1 + a * f^2 + b * f^4, because it was fitted against f
    // squared. The imaginary part below was fitted against f and uses f and f^2. Changing one side
    // without the fit would misread the stored coefficients.
    const long double p = 1.0L + record.Get(layout::AcCalRangeField(r, 0, 0)) * f2 +
                          record.Get(layout::AcCalRangeField(r, 0, 1)) * f2 * f2;
    const long double q = record.Get(layout::AcCalRangeField(r, 1, 0)) * f +
                          record.Get(layout::AcCalRangeField(r, 1, 1)) * f2;
    Divide(z, p, q);
    return true;
}

void Tdatacalc::CorrectCfb(std::uint8_t r, long double f, TComplex& z) const {
    // The feedback capacitance scales with the range's feedback resistor; the ranges from 12
    // on have none that matters.
    long double factor = 0.0L;
    switch (r) {
        case 3:
            factor = IsBrisaneOrMirlo() ? 100.0L : 0.0L;
            break;
        case 4:
        case 5:
            factor = 1e3L;
            break;
        case 6:
        case 7:
            factor = 1e5L;
            break;
        case 8:
        case 9:
            factor = 1e7L;
            break;
        case 10:
        case 11:
            factor = 1e9L;
            break;
        default:
            break;
    }
    // Ranges without a factor give 0 here and leave z unchanged, as do a zero frequency and a zero
    // capacitance.
    const long double wc = kTwoPi * f * Record().Get(layout::kCfb) * factor;
    if (wc == 0.0L) return;
    Divide(z, 1.0L, wc);
}

void Tdatacalc::CorrectC10(std::uint8_t r, long double f, TComplex& z) const {
    long double tau = Record().Get(layout::kC10) * 1630;
    // Odd ranges get ten times the time constant of even ones.
    if (r % 2 == 1) tau *= 10;
    const long double wt = kTwoPi * f * tau;
    if (wt == 0.0L) return;
    Divide(z, 1.0L, wt);
}

void Tdatacalc::CorrectCel(long double f, TComplex& z) const {
    long double tau = Record().Get(layout::kCel) * 1000;
    if (IsBrisaneOrMirlo()) tau *= 10;
    Multiply(z, 1.0L, kTwoPi * f * tau);
}

// Removes a parallel capacitance by working on the reciprocal, where parallel parts simply add.
// With z = 0.5 - 0.5j and wcp = 1, 1/z is 1 + 1j, subtracting leaves 1, and z becomes 1.
void Tdatacalc::CorrectCp(long double f, TComplex& z) const {
    const long double wcp = kTwoPi * f * Record().Get(layout::kCp);
    // A z of 0 has no reciprocal, so it is left as it is.
    if (wcp == 0.0L || (z.Re == 0.0L && z.Im == 0.0L)) return;
    TComplex y = CRecip(z);
    y.Im -= wcp;
    // Nothing remains after the subtraction, so the second reciprocal would divide by zero; z has
    // not been written yet and keeps its old value.
    if (y.Re == 0.0L && y.Im == 0.0L) return;
    z = CRecip(y);
}

// Applies to ranges 0 to 3 only, and not when IsBrisaneOrMirlo() holds. Ranges 0 and 1 share kLs1,
// ranges 2 and 3 share kLs10, each scaled by its own divisor.
void Tdatacalc::CorrectLs(std::uint8_t r, long double f, TComplex& z) const {
    if (IsBrisaneOrMirlo() || r > 3) return;
    const TEnvoptionfile& record = Record();
    const long double l = r <= 1 ? record.Get(layout::kLs1) / 0.1L : record.Get(layout::kLs10) / 10;
    Multiply(z, 1.0L, kTwoPi * f * l);
}

void Tdatacalc::CorrectLowPass(std::uint8_t a, std::uint8_t s, long double f, TComplex& z) const {
    const TEnvoptionfile& record = Record();
    // The order of the tests sets the priority: stage flags win even when the corner marker is
    // present. Argument a matters only in this branch, s only in the corner branch.
    if ((record.Get(layout::kAcCalStageMask) & kStageFlagsMask) != 0) {
        CorrectStagePolynomial(a, f, z);
    } else if (CornerModel(record)) {
        const long double cornerX = record.Get(LowPassStage(layout::kInputChannelX, s));
        const long double cornerY = record.Get(LowPassStage(layout::kInputChannelY, s));
        if (cornerX == 0.0L || cornerY == 0.0L || f == 0.0L) return;
        // Only the mismatch between the inputs counts: equal corners cancel apart from rounding.
        Multiply(z, 1.0L, f / cornerY);
        Divide(z, 1.0L, f / cornerX);
    } else {
        CorrectLowPassPolynomial(f, z);
    }
}

void Tdatacalc::CorrectLowPassPolynomial(long double f, TComplex& z) const {
    const TEnvoptionfile& record = Record();
    // With the marker present these same fields hold corner frequencies, which would be
    // meaningless as coefficients.
    if (CornerModel(record)) return;
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    const layout::InputChannelLayout& y = layout::kInputChannelY;
    // The array order sets the power: lpf1M goes with f, lpf10 with f^5. The X fields form the
    // real part and the Y fields the imaginary part.
    const layout::Real48Field cx[5] = {x.lpf1M, x.lpf100k, x.lpf10k, x.lpf1k, x.lpf10};
    const layout::Real48Field cy[5] = {y.lpf1M, y.lpf100k, y.lpf10k, y.lpf1k, y.lpf10};
    Divide(z, Polynomial5(record, f, true, cx), Polynomial5(record, f, false, cy));
}

void Tdatacalc::CorrectStagePolynomial(std::uint8_t a, long double f, TComplex& z) const {
    const TEnvoptionfile& record = Record();
    const std::uint16_t mode = record.Get(layout::kAcCalStageMask) & kStageModeMask;
    // The switch reduces these bits to an index of at most 3, the last entry of kStageOfBits. Mode
    // 1 uses index 0 for everything, mode 2 keeps only index 3 apart, and mode 3 keeps 0 to 3.
    std::uint8_t r = a & 7;
    switch (mode) {
        case 0:
            return;
        case 1:
            r = 0;
            break;
        case 2:
            if (r != 3) r = 0;
            break;
        default:
            if (r > 3) r = 0;
            break;
    }
    // Amplifier stage bits to the stored stage: "11", "81", "18", "88".
    static constexpr std::size_t kStageOfBits[4] = {0, 2, 3, 1};
    // The stored order differs from the bit order: bits 3 lead to stage 1, bits 1 to stage 2 and
    // bits 2 to stage 3.
    const std::size_t stage = kStageOfBits[r];
    layout::Real48Field re[5] = {
        layout::AcCalStageField(stage, 0, 0), layout::AcCalStageField(stage, 0, 1),
        layout::AcCalStageField(stage, 0, 2), layout::AcCalStageField(stage, 0, 3),
        layout::AcCalStageField(stage, 0, 4)};
    layout::Real48Field im[5] = {
        layout::AcCalStageField(stage, 1, 0), layout::AcCalStageField(stage, 1, 1),
        layout::AcCalStageField(stage, 1, 2), layout::AcCalStageField(stage, 1, 3),
        layout::AcCalStageField(stage, 1, 4)};
    Divide(z, Polynomial5(record, f, true, re), Polynomial5(record, f, false, im));
}

void Tdatacalc::CorrectHighPass(std::uint8_t h, long double f, TComplex& z) const {
    // With the 100 Hz setting both inputs share one corner, so the factor is exactly 1.
    if ((h & 0x10) == 0 || (h & 0x08) != 0 || f == 0.0L) return;
    const TEnvoptionfile& record = Record();
    const long double cornerX = record.Get(layout::kInputChannelX.hpf5);
    const long double cornerY = record.Get(layout::kInputChannelY.hpf5);
    if (cornerX == 0.0L || cornerY == 0.0L) return;
    // The exits above keep both corners and f from being 0, so t1 can serve as a divisor below.
    const long double t1 = f / cornerX;
    const long double t2 = f / cornerY;
    z = {z.Re * (t2 / t1), z.Im * (t2 / t1)};
    Multiply(z, 1.0L, t2);
    Divide(z, 1.0L, t1);
}
