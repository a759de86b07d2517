#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "platform/checked_math.h"

// Complex numbers of the equivalent-circuit code and the impedance of every circuit element.
// Everything computes in extended precision and checks its arithmetic: a zero divisor, the
// root or logarithm of a negative number and an overflow raise the EMathError kinds of
// platform/checked_math.h where they happen, so no NaN or infinity reaches a fit.

// x + jy.
struct TComplex {
    long double Re = 0.0L;
    long double Im = 0.0L;
};

// The fit evaluates a circuit some hundred thousand times, so the operations it combines
// elements with are inline, and their checks take one comparison on the way that does not fail.
namespace complex_math_detail {

inline long double Finite(long double x) {
    return std::fabs(x) <= std::numeric_limits<long double>::max() ? x : CheckedValue(x);
}

inline constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

inline long double Divide(long double dividend, long double divisor) {
    if (divisor != 0.0L) {
        const long double q = dividend / divisor;
        if (std::fabs(q) <= std::numeric_limits<long double>::max()) return q;
    }
    return CheckedDivide(dividend, divisor);
}

}  // namespace complex_math_detail

inline TComplex CZero() { return {0.0L, 0.0L}; }
inline TComplex CConj(TComplex z) { return {z.Re, -z.Im}; }
inline long double CAbs(TComplex z) {
    return std::sqrt(complex_math_detail::Finite(z.Re * z.Re + z.Im * z.Im));
}
// 1/z; 0 + j0 for z = 0 (no error).
TComplex CRecip(TComplex z);
// Angle of z in radians, -pi < angle <= pi: pi on the negative real axis, +-pi/2 on the
// imaginary axis by the sign of y, 0 for z = 0.
long double CArg(TComplex z);
inline TComplex CAdd(TComplex a, TComplex b) {
    using complex_math_detail::Finite;
    return {Finite(a.Re + b.Re), Finite(a.Im + b.Im)};
}
inline TComplex CMul(TComplex a, TComplex b) {
    using complex_math_detail::Finite;
    return {Finite(a.Re * b.Re - a.Im * b.Im), Finite(a.Im * b.Re + a.Re * b.Im)};
}
// a * conj(b) / |b|^2; b = 0 raises InvalidOperationError or DivisionByZeroError. A fit
// divides at every parallel node of every evaluation, so the way that does not fail takes one
// reciprocal and one check of the results; any other case takes the checked way of CAbs, CMul
// and two divisions, which raises the error of the step that fails.
inline TComplex CDiv(TComplex a, TComplex b) {
    using complex_math_detail::Finite;
    const long double d = b.Re * b.Re + b.Im * b.Im;
    const long double inverse = 1.0L / d;
    const TComplex q{(a.Re * b.Re + a.Im * b.Im) * inverse, (a.Im * b.Re - a.Re * b.Im) * inverse};
    constexpr long double kMax = std::numeric_limits<long double>::max();
    if (d != 0.0L && d <= kMax && inverse <= kMax && std::fabs(q.Re) <= kMax &&
        std::fabs(q.Im) <= kMax)
        return q;
    using complex_math_detail::Divide;
    const long double modulus = CAbs(b);
    const long double checkedD = Finite(modulus * modulus);
    const TComplex n = CMul(a, CConj(b));
    return {Divide(n.Re, checkedD), Divide(n.Im, checkedD)};
}
// The parallel value a b / (a + b), as CDiv(CMul(a, b), CAdd(a, b)) with one check of the
// results on the way that does not fail.
inline TComplex CParallel(TComplex a, TComplex b) {
    const TComplex product{a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
    const TComplex sum{a.Re + b.Re, a.Im + b.Im};
    constexpr long double kMax = std::numeric_limits<long double>::max();
    if (std::fabs(product.Re) <= kMax && std::fabs(product.Im) <= kMax &&
        std::fabs(sum.Re) <= kMax && std::fabs(sum.Im) <= kMax)
        return CDiv(product, sum);
    return CDiv(CMul(a, b), CAdd(a, b));
}
// The last few results of a costly function of two arguments. A fit evaluates an element at
// the base values and at one trial of each parameter, so within a pass over the data the same
// arguments come back: the rotation of a constant-phase element changes only with its exponent,
// the power |Q|^-N only with Q and N, |w|^-N only with the frequency and N.
template <typename Value, int Size>
class ArgumentMemo {
public:
    // fn(), from the memo when (x, y) was one of the last Size arguments bit for bit (so +0 and
    // -0 differ).
    template <typename Fn>
    Value Get(long double x, long double y, Fn fn) {
        const Bits bx(x);
        const Bits by(y);
        for (const Entry& entry : entries_)
            if (entry.filled && entry.x == bx && entry.y == by) return entry.value;
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % Size;
        entry = {bx, by, fn(), true};
        return entry.value;
    }

private:
    // The value bytes of an argument, without the padding of the extended type; comparing them
    // costs two integer comparisons where comparing the values costs the floating-point unit.
    struct Bits {
        static constexpr std::size_t kBytes =
            std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
        unsigned char bytes[kBytes] = {};
        Bits() = default;
        explicit Bits(long double x) { std::memcpy(bytes, &x, kBytes); }
        bool operator==(const Bits& other) const {
            return std::memcmp(bytes, other.bytes, kBytes) == 0;
        }
    };
    struct Entry {
        Bits x;
        Bits y;
        Value value{};
        bool filled = false;
    };
    Entry entries_[Size];
    int next_ = 0;
};

// The repeating parts of a constant-phase element (j w Q)^-N. A pass of a fit meets three pairs
// of Q and N (the base values and the trials of each), and per data row two exponents.
struct PowerMemo {
    ArgumentMemo<long double, 1> logOmega;                           // ln |w| by w
    ArgumentMemo<long double, 2> omegaPowers;                        // |w|^-N by w and N
    ArgumentMemo<long double, 3> valuePowers;                        // |Q|^-N by Q and N
    ArgumentMemo<std::pair<long double, long double>, 2> rotations;  // (cos, sin) by angle
};

// |z|^p (cos(p t) + j sin(p t)), t = CArg(z), with the real power of RealPower.
TComplex CPower(TComplex z, long double p);
TComplex CSqrt(TComplex z);
TComplex CCosh(TComplex z);
TComplex CSinh(TComplex z);
TComplex CTanh(TComplex z);
// CRecip(CTanh(z)), so 0 for z = 0.
TComplex CCoth(TComplex z);

// base^exponent: 1 for exponent 0, 0 for base 0 with a positive exponent, repeated
// multiplication for an integral exponent, otherwise exp(exponent ln base). A zero base with a
// negative exponent raises DivisionByZeroError, a negative base with a fractional exponent
// InvalidOperationError, a result beyond the extended range FloatOverflowError.
long double RealPower(long double base, long double exponent);

// Element impedances in ohm at the frequency f in hertz (w = 2 pi f). Units of the element
// values: R ohm, C farad, L henry, W 1/(ohm sqrt(Hz)); the others carry none.

inline TComplex ZResistor(long double r) { return {r, 0.0L}; }
// -j / (w C); f = 0 or C = 0 raises DivisionByZeroError.
inline TComplex ZCapacitor(long double f, long double c) {
    using namespace complex_math_detail;
    return {0.0L, -Divide(1.0L, Finite(kTwoPi * f * c))};
}
inline TComplex ZInductor(long double f, long double l) {
    using namespace complex_math_detail;
    return {0.0L, Finite(kTwoPi * f * l)};
}
// Semi-infinite diffusion: (W / sqrt(w)) (1 - j); f = 0 raises.
TComplex ZWarburg(long double f, long double w);
// Constant-phase element (j w Q)^(-N): magnitude (w Q)^(-N), phase -N pi/2 for w Q > 0.
// w Q = 0 with N > 0 raises DivisionByZeroError. A whole N takes repeated multiplication, any
// other the magnitude as |w|^-N |Q|^-N (each factor by exp and ln), so that a fit can keep
// the factors that repeat.
TComplex ZCPE(long double f, long double n, long double q);
// ZCPE bit for bit, taking the factors that repeat from `memo` where it holds them; for
// evaluating one element at many points.
TComplex ZCPE(long double f, long double n, long double q, PowerMemo& memo);
// Finite diffusion coth(t s) / (T s) and tanh(o s) / (O s), s = sqrt(j w); f = 0 or a zero
// T (O) raises.
TComplex ZFiniteCoth(long double f, long double t, long double bigT);
TComplex ZFiniteTanh(long double f, long double o, long double bigO);
// Reaction-diffusion 1 / (G sqrt(g + j w)); G = 0 raises.
TComplex ZGerischer(long double f, long double g, long double bigG);
