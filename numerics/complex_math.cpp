#include "numerics/complex_math.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "platform/checked_math.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kHalfPi = kPi / 2;
using complex_math_detail::kTwoPi;
// Integral exponents up to this magnitude are computed by multiplication.
constexpr long double kMaxIntegralExponent = 2147483647.0L;

TComplex Scale(TComplex z, long double k) {
    return {CheckedValue(z.Re * k), CheckedValue(z.Im * k)};
}

long double Omega(long double f) { return kTwoPi * f; }

// base^e for a whole e by squaring and multiplying; a negative e takes the reciprocal.
long double IntegralPower(long double base, std::int64_t e) {
    long double result = 1.0L;
    long double factor = base;
    for (std::uint64_t k = e < 0 ? -static_cast<std::uint64_t>(e) : e; k > 0; k >>= 1) {
        if (k & 1) result = CheckedValue(result * factor);
        if (k > 1) factor = CheckedValue(factor * factor);
    }
    return e < 0 ? CheckedDivide(1.0L, result) : result;
}

// fn(), or memo's answer for (x, y) when there is a memo.
template <typename Value, int Size, typename Fn>
Value Remembered(ArgumentMemo<Value, Size>* memo, long double x, long double y, Fn fn) {
    return memo != nullptr ? memo->Get(x, y, fn) : fn();
}

// |w q|^-n for a w q that is neither 0 nor whole in n, as |w|^-n |q|^-n. Where a factor
// leaves the extended range although the product would not, exp(-n ln |w q|) directly.
long double CpeMagnitude(long double omega, long double q, long double n, PowerMemo* memo) {
    const long double logOmega = Remembered(memo ? &memo->logOmega : nullptr, omega, 0.0L,
                                            [omega] { return std::log(std::fabs(omega)); });
    const long double omegaPower = Remembered(memo ? &memo->omegaPowers : nullptr, omega, n,
                                              [n, logOmega] { return std::exp(-n * logOmega); });
    const long double valuePower = Remembered(memo ? &memo->valuePowers : nullptr, q, n, [n, q] {
        return std::exp(-n * std::log(std::fabs(q)));
    });
    const long double magnitude = omegaPower * valuePower;
    if (std::isnormal(omegaPower) && std::isnormal(valuePower) && std::isnormal(magnitude))
        return magnitude;
    return CheckedValue(std::exp(-n * (logOmega + std::log(std::fabs(q)))));
}

// (j w q)^-n: its magnitude |w q|^-n, its angle -n pi/2 for w q > 0 and n pi/2 for w q < 0.
TComplex Cpe(long double f, long double n, long double q, PowerMemo* memo) {
    const long double omega = Omega(f);
    const long double wq = CheckedValue(omega * q);
    long double magnitude = 0.0L;
    if (std::isnan(n)) throw InvalidOperationError();
    if (n == 0.0L)
        magnitude = 1.0L;
    else if (wq == 0.0L && n > 0.0L)
        throw DivisionByZeroError();
    else if (wq == 0.0L)
        magnitude = 0.0L;
    else if (std::rint(n) == n && std::fabs(n) <= kMaxIntegralExponent)
        magnitude = IntegralPower(std::fabs(wq), -static_cast<std::int64_t>(n));
    else
        magnitude = CpeMagnitude(omega, q, n, memo);
    const long double angle = -n * (wq > 0.0L ? kHalfPi : wq < 0.0L ? -kHalfPi : 0.0L);
    const auto [c, s] = Remembered(memo ? &memo->rotations : nullptr, angle, 0.0L, [angle] {
        return std::pair{std::cos(angle), std::sin(angle)};
    });
    return {CheckedValue(magnitude * c), CheckedValue(magnitude * s)};
}

}  // namespace

TComplex CRecip(TComplex z) {
    const long double d = CheckedValue(z.Re * z.Re + z.Im * z.Im);
    if (d == 0.0L) return CZero();
    return {CheckedDivide(z.Re, d), CheckedDivide(-z.Im, d)};
}

long double CArg(TComplex z) {
    if (z.Re == 0.0L) {
        if (z.Im > 0.0L) return kHalfPi;
        if (z.Im < 0.0L) return -kHalfPi;
        return 0.0L;
    }
    // An overflowing quotient is infinite, and its arctangent pi/2 is then still right.
    const long double a = std::atan(std::fabs(z.Im / z.Re));
    if (z.Re > 0.0L) {
        if (z.Im > 0.0L) return a;
        if (z.Im < 0.0L) return -a;
        return 0.0L;
    }
    if (z.Im > 0.0L) return kPi - a;
    if (z.Im < 0.0L) return a - kPi;
    return kPi;
}

TComplex CPower(TComplex z, long double p) {
    const long double r = RealPower(CAbs(z), p);
    const long double t = CArg(z);
    return {CheckedValue(r * std::cos(p * t)), CheckedValue(r * std::sin(p * t))};
}

TComplex CSqrt(TComplex z) {
    const long double r = std::sqrt(CAbs(z));
    const long double t = CArg(z) / 2;
    return {r * std::cos(t), r * std::sin(t)};
}

TComplex CCosh(TComplex z) {
    const long double ch = CheckedValue(std::cosh(z.Re));
    const long double sh = CheckedValue(std::sinh(z.Re));
    return {CheckedValue(ch * std::cos(z.Im)), CheckedValue(sh * std::sin(z.Im))};
}

TComplex CSinh(TComplex z) {
    const long double ch = CheckedValue(std::cosh(z.Re));
    const long double sh = CheckedValue(std::sinh(z.Re));
    return {CheckedValue(sh * std::cos(z.Im)), CheckedValue(ch * std::sin(z.Im))};
}

TComplex CTanh(TComplex z) { return CDiv(CSinh(z), CCosh(z)); }

TComplex CCoth(TComplex z) { return CRecip(CTanh(z)); }

long double RealPower(long double base, long double exponent) {
    if (std::isnan(base) || std::isnan(exponent)) throw InvalidOperationError();
    if (exponent == 0.0L) return 1.0L;
    if (base == 0.0L && exponent > 0.0L) return 0.0L;
    // Whole numbers are those rounding leaves unchanged; std::rint, unlike std::trunc, rounds
    // without switching the rounding mode of the extended unit.
    if (std::rint(exponent) == exponent && std::fabs(exponent) <= kMaxIntegralExponent)
        return IntegralPower(base, static_cast<std::int64_t>(exponent));
    if (base < 0.0L) throw InvalidOperationError();
    if (base == 0.0L) throw DivisionByZeroError();  // ln 0 for a negative exponent
    return CheckedValue(std::exp(exponent * std::log(base)));
}

TComplex ZWarburg(long double f, long double w) {
    const long double re = CheckedDivide(w, CheckedSqrt(Omega(f)));
    return {re, -re};
}

TComplex ZCPE(long double f, long double n, long double q) { return Cpe(f, n, q, nullptr); }

TComplex ZCPE(long double f, long double n, long double q, PowerMemo& memo) {
    return Cpe(f, n, q, &memo);
}

TComplex ZFiniteCoth(long double f, long double t, long double bigT) {
    const TComplex s = CSqrt({0.0L, Omega(f)});
    return CDiv(CCoth(Scale(s, t)), Scale(s, bigT));
}

TComplex ZFiniteTanh(long double f, long double o, long double bigO) {
    const TComplex s = CSqrt({0.0L, Omega(f)});
    return CDiv(CTanh(Scale(s, o)), Scale(s, bigO));
}

TComplex ZGerischer(long double f, long double g, long double bigG) {
    return CDiv({1.0L, 0.0L}, Scale(CSqrt({g, Omega(f)}), bigG));
}
