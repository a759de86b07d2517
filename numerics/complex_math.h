#pragma once

#include <cmath>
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
// a * conj(b) / |b|^2 with |b| from CAbs; b = 0 raises InvalidOperationError or
// DivisionByZeroError.
inline TComplex CDiv(TComplex a, TComplex b) {
    using complex_math_detail::Divide;
    const long double modulus = CAbs(b);
    const long double d = complex_math_detail::Finite(modulus * modulus);
    const TComplex n = CMul(a, CConj(b));
    return {Divide(n.Re, d), Divide(n.Im, d)};
}
// The last two results of a costly function of one argument. A fit evaluates an element at
// the base values and at one trial of each parameter, so the same arguments come back in turns
// of two: the rotation of a constant-phase element changes only with its exponent, the
// logarithm of its |w Q| only with the frequency and Q.
template <typename Value>
class TwoEntryMemo {
public:
    // fn(x), from the memo when x was one of the last two arguments (+0 and -0 told apart).
    template <typename Fn>
    Value Get(long double x, Fn fn) {
        for (const Entry& entry : entries_)
            if (entry.filled && entry.x == x && std::signbit(entry.x) == std::signbit(x))
                return entry.value;
        Entry& entry = entries_[next_];
        next_ = 1 - next_;
        entry = {x, fn(x), true};
        return entry.value;
    }

private:
    struct Entry {
        long double x = 0.0L;
        Value value{};
        bool filled = false;
    };
    Entry entries_[2];
    int next_ = 0;
};

// The repeating parts of CPower: ln |z| and the rotation (cos, sin) of its angle.
struct PowerMemo {
    TwoEntryMemo<long double> logarithms;
    TwoEntryMemo<std::pair<long double, long double>> rotations;
};

// |z|^p (cos(p t) + j sin(p t)), t = CArg(z), with the real power of RealPower.
TComplex CPower(TComplex z, long double p);
// CPower bit for bit, taking the logarithm and the rotation from `memo` where it holds them.
TComplex CPower(TComplex z, long double p, PowerMemo& memo);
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
// w Q = 0 with N > 0 raises DivisionByZeroError.
TComplex ZCPE(long double f, long double n, long double q);
// ZCPE with the memo of CPower, for evaluating one element at many points.
TComplex ZCPE(long double f, long double n, long double q, PowerMemo& memo);
// Finite diffusion coth(t s) / (T s) and tanh(o s) / (O s), s = sqrt(j w); f = 0 or a zero
// T (O) raises.
TComplex ZFiniteCoth(long double f, long double t, long double bigT);
TComplex ZFiniteTanh(long double f, long double o, long double bigO);
// Reaction-diffusion 1 / (G sqrt(g + j w)); G = 0 raises.
TComplex ZGerischer(long double f, long double g, long double bigG);
