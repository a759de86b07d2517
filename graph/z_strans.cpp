/*
 * Turns one coordinate of a curve row into the value an axis shows, and an edited axis value back
 * into stored coordinates. The forward routine reads the whole point but overwrites only v; the
 * reverse one writes into the point, for some kinds into both X and Y. Both take slope, offsets,
 * area and cell constant from one program-wide object, so the caller has to install the right
 * values before each call. The permittivity kinds may also write the cell constant there.
 */
#include "graph/z_strans.h"

#include <cmath>
#include <numbers>

#include "platform/errors.h"
#include "platform/phase_degrees.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kTwoPi = 2 * kPi;
constexpr long double kSmall = 1e-20L;
constexpr long double kSmallArea = 1e-10L;
constexpr long double kSmallCap0 = 1e-25L;
constexpr long double kCap0Replacement = 1e-12L;

// NaN compares false and so isn't small; it passes on through the formulas instead of turning into
// 0.
bool IsSmall(long double v) { return std::fabs(v) <= kSmall; }

long double Log10(long double v) { return std::log10(v); }

long double SquareSum(const TZpoint& p) { return p[1] * p[1] + p[2] * p[2]; }

// The permittivity transforms divide by Cap0; a missing cell constant becomes 1 pF, and stays
// so for the transforms that follow.
long double Cap0ForPermittivity(TransformValues& values) {
    if (std::fabs(values.Cap0Value) < kSmallCap0) values.Cap0Value = kCap0Replacement;
    return values.Cap0Value;
}

// The admittance reverses: the untouched admittance part t is kept, the edited one becomes v.
long double InverseAdmittance(long double v, long double t) { return v / (v * v + t * t); }

}  // namespace

TransformValues& TransformValues::Program() {
    static TransformValues values;
    return values;
}

// The arguments change places: callers give the imaginary part first, the platform routine takes
// the real part first.
long double PhaseDegrees(long double im, long double re) { return platform::PhaseDegrees(re, im); }

// On entry v holds the axis's own value. Kinds such as _ln or _translin work on it, while others
// ignore it and read the point, so they give the same result on whichever axis they are set:
// _logfreq with Z = 1000 gives 3 on all three.
void TransformValue(ttransform kind, const TZpoint& p, long double& v) {
    TransformValues& t = TransformValues::Program();
    const long double X = p[1];
    const long double Y = p[2];
    const long double Z = p[3];
    switch (kind) {
        case ttransform::_linear:
        case ttransform::_user:
            break;
        case ttransform::_ln:
            v = IsSmall(v) ? 0 : std::log(std::fabs(v));
            break;
        case ttransform::_log10:
            // The sign is dropped before the logarithm, so -100 and 100 both give 2, and the
            // reverse can only return 100.
            v = IsSmall(v) ? 0 : Log10(std::fabs(v));
            break;
        case ttransform::_log10Y:
            v = IsSmall(Y) ? 0 : Log10(std::fabs(Y));
            break;
        case ttransform::_sqrt:
            v = IsSmall(v) ? 0 : std::sqrt(std::fabs(v));
            break;
        case ttransform::_sqr:
            v = v * v;
            break;
        case ttransform::_rsqrt:
            v = IsSmall(v) ? 0 : 1 / std::sqrt(std::fabs(v));
            break;
        case ttransform::_linearX:
        case ttransform::_Z1:
        case ttransform::_Rs:
            v = X;
            break;
        case ttransform::_linearY:
        case ttransform::_Z2:
        case ttransform::_Y:
            v = Y;
            break;
        case ttransform::_LinearZ:
        case ttransform::_backward:
            v = Z;
            break;
        case ttransform::_Y1:
            v = X / SquareSum(p);
            break;
        case ttransform::_Y2:
            v = Y / SquareSum(p);
            break;
        case ttransform::_Y1w:
            v = -(X / SquareSum(p)) / (kTwoPi * Z);
            break;
        case ttransform::_Y2w:
            v = -(Y / SquareSum(p)) / (kTwoPi * Z);
            break;
        case ttransform::_Cs:
            // The minus sign makes a negative Y give a positive result: Z = 1000 and Y = -159.155
            // give about 1e-6.
            v = -1 / (kTwoPi * Z * Y);
            break;
        case ttransform::_logfreq:
            v = IsSmall(Z) ? 0 : Log10(std::fabs(Z));
            break;
        case ttransform::_degrees:
            // Negated, so X = 1 with Y = -1 shows as 45 degrees; the reverse has to negate Y to
            // match.
            v = -PhaseDegrees(Y, X);
            break;
        case ttransform::_logZ: {
            // The magnitude decides, not X alone: a pure capacitance (X = 0) has a magnitude.
            const long double magnitude = std::sqrt(SquareSum(p));
            v = IsSmall(magnitude) ? 0 : Log10(magnitude);
            break;
        }
        case ttransform::_Z2c:
            v = -Y;
            break;
        case ttransform::_Y2c:
            v = -Y / SquareSum(p);
            break;
        case ttransform::_translin:
            v = v * t.TransSlope + t.TransOffset;
            break;
        case ttransform::_transexp:
            v = std::exp(v * t.TransSlope + t.TransOffset);
            break;
        case ttransform::_trans10exp:
            v = std::pow(10.0L, v * t.TransSlope + t.TransOffset);
            break;
        case ttransform::_translinX:
            // With slope 2, offset 1, X slope 0.5, X = 4 and v = 3 this gives 6 + 1 + 2 = 9. The
            // reverse takes off the offset and X's share before dividing: (9 - 1 - 2) / 2 = 3.
            v = v * t.TransSlope + t.TransOffset + X * t.TransXSlope;
            break;
        case ttransform::_forward:
            v = Y + Z;
            break;
        case ttransform::_phaseselective:
            // TransOffset serves as an angle in degrees here, added to Z before the cosine: Z = 60
            // with offset 0 halves Y.
            v = std::cos((Z + t.TransOffset) * kPi / 180) * Y;
            break;
        case ttransform::_currentdensity:
            if (std::fabs(t.AreaValue) > kSmallArea) v = v / t.AreaValue;
            break;
        case ttransform::_ecorrected:
            v = v - t.ECorrection;
            break;
        case ttransform::_Tan:
            v = Log10(std::fabs(X / Y));
            break;
        case ttransform::_epsreal: {
            const long double cap0 = Cap0ForPermittivity(t);
            v = Log10((std::fabs(Y) / SquareSum(p)) / (kTwoPi * Z * cap0));
            break;
        }
        case ttransform::_epsimaginary: {
            const long double cap0 = Cap0ForPermittivity(t);
            v = Log10((std::fabs(X) / SquareSum(p)) / (kTwoPi * Z * cap0));
            break;
        }
        case ttransform::_CsC0:
            // A cell constant near zero gives a fixed 1 and stays as it is, unlike in the two
            // permittivity kinds, which replace it.
            v = std::fabs(t.Cap0Value) <= kSmallCap0 ? 1 : -1 / (kTwoPi * Z * Y * t.Cap0Value);
            break;
    }
}

void ReverseTransform(std::int32_t axis, ttransform kind, TZpoint& p, long double v) {
    if (axis < 1 || axis > 3) throw platform::RangeError();
    const TransformValues& t = TransformValues::Program();
    // These are references into p, so assigning to them edits the caller's point.
    long double& X = p[1];
    long double& Y = p[2];
    long double& Z = p[3];
    switch (kind) {
        case ttransform::_linear:
            p[axis] = v;
            break;
        case ttransform::_ln:
            p[axis] = std::exp(v);
            break;
        case ttransform::_log10:
            p[axis] = std::pow(10.0L, v);
            break;
        case ttransform::_sqrt:
            p[axis] = v * v;
            break;
        case ttransform::_rsqrt:
            p[axis] = 1 / (v * v);
            break;
        case ttransform::_Z1:
        case ttransform::_Rs:
            X = v;
            break;
        case ttransform::_Z2:
        case ttransform::_Y:
            Y = v;
            break;
        case ttransform::_Y1:
            X = InverseAdmittance(v, Y / SquareSum(p));
            break;
        case ttransform::_Y2:
            Y = InverseAdmittance(v, X / SquareSum(p));
            break;
        case ttransform::_Y1w:
            X = kTwoPi * Z * InverseAdmittance(v, Y / SquareSum(p));
            break;
        case ttransform::_Y2w:
            Y = kTwoPi * Z * InverseAdmittance(v, X / SquareSum(p));
            break;
        case ttransform::_Y2c:
            Y = -InverseAdmittance(v, X / SquareSum(p));
            break;
        case ttransform::_Cs:
            Y = -1 / (kTwoPi * Z * v);
            break;
        case ttransform::_logfreq:
            Z = std::pow(10.0L, v);
            break;
        case ttransform::_degrees: {
            // The magnitude is taken before X changes and is kept, so only the angle moves, and
            // both X and Y are rewritten. X = 3, Y = 4 has r = 5; v = 90 puts X at about 0 and Y
            // at -5.
            const long double r = std::sqrt(SquareSum(p));
            X = r * std::cos(v * kPi / 180);
            Y = -r * std::sin(v * kPi / 180);
            break;
        }
        case ttransform::_logZ: {
            // The mirror case of _degrees: the angle is kept and the magnitude replaced. It must
            // be read before X and Y are overwritten. X = 3, Y = 4 with v = 1 gives m = 10 and the
            // point (6, 8).
            const long double phase = PhaseDegrees(Y, X);
            const long double m = std::pow(10.0L, v);
            X = m * std::cos(phase * kPi / 180);
            Y = m * std::sin(phase * kPi / 180);
            break;
        }
        case ttransform::_Z2c:
            Y = -v;
            break;
        case ttransform::_translin:
            // TransSlope must not be 0 in the reverses that divide by it, and 0 is its start
            // value, so a slope has to be installed first.
            p[axis] = (v - t.TransOffset) / t.TransSlope;
            break;
        case ttransform::_transexp:
            // Needs v above 0; the logarithm gives minus infinity for 0 and NaN below it.
            p[axis] = (std::log(v) - t.TransOffset) / t.TransSlope;
            break;
        case ttransform::_trans10exp:
            p[axis] = (Log10(v) - t.TransOffset) / t.TransSlope;
            break;
        case ttransform::_translinX:
            p[axis] = (v - t.TransOffset - X * t.TransXSlope) / t.TransSlope;
            break;
        case ttransform::_currentdensity:
            p[axis] = v * t.AreaValue;
            break;
        case ttransform::_ecorrected:
            p[axis] = v + t.ECorrection;
            break;
        default:
            break;
    }
}
