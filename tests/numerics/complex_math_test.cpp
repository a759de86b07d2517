#include "numerics/complex_math.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "platform/checked_math.h"
#include "tests/analysis/data/fit_reference.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
// Operations on exact inputs: a few units in the last place of an extended value.
constexpr long double kTight = 1e-17L;

void ExpectComplexNear(TComplex actual, long double re, long double im, long double tolerance) {
    EXPECT_NEAR(actual.Re, re, tolerance);
    EXPECT_NEAR(actual.Im, im, tolerance);
}

TEST(ComplexOperations, HandWorkedValues) {
    const TComplex a{3, 4};
    const TComplex b{1, -2};
    ExpectComplexNear(CZero(), 0, 0, 0);
    ExpectComplexNear(CConj(a), 3, -4, 0);
    EXPECT_EQ(CAbs(a), 5.0L);
    ExpectComplexNear(CRecip(a), 0.12L, -0.16L, kTight);
    ExpectComplexNear(CAdd(a, b), 4, 2, 0);
    ExpectComplexNear(CMul(a, b), 11, -2, 0);         // (3+4j)(1-2j) = 3 - 6j + 4j + 8
    ExpectComplexNear(CDiv(a, b), -1, 2, kTight);     // (-1+2j)(1-2j) = 3+4j
    ExpectComplexNear(CSqrt({-4, 0}), 0, 2, kTight);  // the principal root of -4
    ExpectComplexNear(CSqrt({0, 2}), 1, 1, kTight);
    ExpectComplexNear(CPower({0, 2}, 2), -4, 0, 1e-16L);
    ExpectComplexNear(CPower(a, 0), 1, 0, 0);
    ExpectComplexNear(CPower(a, -1), 0.12L, -0.16L, kTight);
    // cosh(1 + j pi/2) = j sinh 1, sinh(1 + j pi/2) = j cosh 1.
    ExpectComplexNear(CCosh({1, kPi / 2}), 0, std::sinh(1.0L), 1e-18L);
    ExpectComplexNear(CSinh({1, kPi / 2}), 0, std::cosh(1.0L), 1e-18L);
    ExpectComplexNear(CTanh({1, 0}), std::tanh(1.0L), 0, kTight);
    ExpectComplexNear(CCoth({1, 0}), 1 / std::tanh(1.0L), 0, kTight);
}

TEST(ComplexOperations, ArgumentCoversEveryQuadrantAndAxis) {
    struct Case {
        TComplex z;
        long double arg;
    };
    const Case cases[] = {
        {{1, 1}, kPi / 4},
        {{-1, 1}, 3 * kPi / 4},
        {{-1, -1}, -3 * kPi / 4},
        {{1, -1}, -kPi / 4},
        {{2, 0}, 0},
        {{-1, 0}, kPi},
        {{0, 3}, kPi / 2},
        {{0, -2}, -kPi / 2},
        {{0, 0}, 0},
        {{-1e-300L, 1e300L}, kPi / 2},  // the quotient overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z.Re << " " << c.z.Im);
        EXPECT_NEAR(CArg(c.z), c.arg, kTight);
    }
}

TEST(ComplexOperations, ZeroArgumentsOfRecipAndCothGiveZero) {
    ExpectComplexNear(CRecip(CZero()), 0, 0, 0);
    ExpectComplexNear(CCoth(CZero()), 0, 0, 0);
}

TEST(ComplexOperations, RealPowerFollowsThePowerRules) {
    struct Case {
        long double base;
        long double exponent;
        long double result;
    };
    const Case cases[] = {
        {0, 0, 1},      {5, 0, 1},       {0, 2.5L, 0}, {-2, 3, -8},
        {2, -2, 0.25L}, {-2, -1, -0.5L}, {4, 0.5L, 2}, {8, 1.0L / 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " ^ " << c.exponent);
        EXPECT_NEAR(RealPower(c.base, c.exponent), c.result, kTight);
    }
}

TEST(ElementImpedances, ConstantPhaseWithAMemoGivesTheElementBitForBit) {
    // The order of a fit's Jacobian: base, a trial of Q, a trial of N, the next frequency, and
    // back; with signed zeros, whole exponents, a point in each half-plane, factors beyond the
    // extended range and errors, so that a memo answering for the wrong argument shows.
    struct Case {
        long double f;
        long double n;
        long double q;
    };
    const Case cases[] = {
        {10, 0.85L, 3e-4L},       {10, 0.85L, 3.00003e-4L},
        {10, 0.85000085L, 3e-4L}, {20, 0.85L, 3e-4L},
        {20, 0.85L, -3e-4L},      {-20, 0.85L, 3e-4L},
        {20, 1, 3e-4L},           {20, 0, 3e-4L},
        {20, -0.0L, 3e-4L},       {20, 0.5L, 0},
        {20, -0.5L, 0},           {20, 0.85L, -0.0L},
        {1e-300L, 20.5L, 1e300L}, {20, 0.85L, 3e-4L},
    };
    PowerMemo memo;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "f " << c.f << " n " << c.n << " q " << c.q);
            TComplex expected;
            try {
                expected = ZCPE(c.f, c.n, c.q);
            } catch (const DivisionByZeroError&) {
                EXPECT_THAT([&] { ZCPE(c.f, c.n, c.q, memo); },
                            testing::Throws<DivisionByZeroError>());
                continue;
            }
            const TComplex z = ZCPE(c.f, c.n, c.q, memo);
            EXPECT_EQ(z.Re, expected.Re);
            EXPECT_EQ(z.Im, expected.Im);
            EXPECT_EQ(std::signbit(z.Im), std::signbit(expected.Im));
        }
}

TEST(ComplexOperations, InvalidArithmeticRaisesTheFloatingPointErrors) {
    using testing::Throws;
    const std::function<void()> divisionByZero[] = {
        [] { RealPower(0, -1); },  [] { RealPower(0, -0.5L); }, [] { ZCapacitor(0, 1e-6L); },
        [] { ZCapacitor(50, 0); }, [] { ZWarburg(0, 10); },     [] { ZCPE(10, 1, 0); },  // (0)^-1
        [] { ZCPE(10, 0.8L, 0); },                      // (0)^-0.8
    };
    for (std::size_t i = 0; i < std::size(divisionByZero); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(divisionByZero[i], Throws<DivisionByZeroError>());
    }
    const std::function<void()> invalid[] = {
        [] { CDiv(CZero(), CZero()); }, [] { CDiv({1, 0}, CZero()); },  // the numerator a conj(b) is 0 as well
        [] { RealPower(-2, 0.5L); },    [] { ZFiniteCoth(0, 2, 3); },  [] { ZFiniteTanh(0, 2, 3); },
        [] { ZFiniteCoth(10, 2, 0); },  [] { ZGerischer(10, 5, 0); },
    };
    for (std::size_t i = 0; i < std::size(invalid); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(invalid[i], Throws<EMathError>());
    }
    EXPECT_THAT([] { CCosh({20000, 0}); }, Throws<FloatOverflowError>());
    EXPECT_THAT([] { CSinh({-20000, 1}); }, Throws<FloatOverflowError>());
}

TComplex ElementImpedance(const fit_reference::ElementCase& c) {
    switch (c.letter) {
        case 'R':
            return ZResistor(c.v);
        case 'C':
            return ZCapacitor(c.f, c.v);
        case 'L':
            return ZInductor(c.f, c.v);
        case 'W':
            return ZWarburg(c.f, c.v);
        case 'Q':
            return ZCPE(c.f, c.c, c.v);
        case 'T':
            return ZFiniteCoth(c.f, c.c, c.v);
        case 'O':
            return ZFiniteTanh(c.f, c.c, c.v);
        default:
            return ZGerischer(c.f, c.c, c.v);
    }
}

TEST(ElementImpedances, AgreeWithTheComplexFormulasOfNumpy) {
    for (const fit_reference::ElementCase& c : fit_reference::kElements) {
        SCOPED_TRACE(testing::Message()
                     << c.letter << " f " << c.f << " v " << c.v << " c " << c.c);
        const TComplex z = ElementImpedance(c);
        // The reference is computed in double: a few units of its last place.
        const long double tolerance = 1e-14L * std::hypot(c.re, c.im);
        EXPECT_NEAR(z.Re, c.re, tolerance);
        EXPECT_NEAR(z.Im, c.im, tolerance);
    }
}

TEST(ElementImpedances, LimitsAndSpecialCases) {
    const long double f = 123.0L;
    const long double w = 2 * kPi * f;
    // A constant-phase element of exponent 1 is a capacitor; of exponent 0 it is 1 ohm.
    const TComplex cpe = ZCPE(f, 1, 2e-6L);
    const TComplex capacitor = ZCapacitor(f, 2e-6L);
    EXPECT_NEAR(cpe.Re, 0, 1e-15L);
    EXPECT_NEAR(cpe.Im, capacitor.Im, 1e-15L);
    ExpectComplexNear(ZCPE(f, 0, 5e-3L), 1, 0, 0);
    ExpectComplexNear(ZCPE(f, 0, 0), 1, 0, 0);
    // |w|^-N is about 1e6150 here, beyond the extended range, but (w Q)^-N = (2 pi)^-20.5 with
    // the angle -10.25 pi is not.
    const long double farMagnitude = std::pow(2 * kPi, -20.5L);
    ExpectComplexNear(ZCPE(1e-300L, 20.5L, 1e300L), farMagnitude * std::sqrt(0.5L),
                      -farMagnitude * std::sqrt(0.5L), 1e-15L * farMagnitude);
    for (long double freq : {1e-3L, 1.0L, 1e5L}) {
        const TComplex z = ZWarburg(freq, 7);
        EXPECT_EQ(z.Re, -z.Im);
        EXPECT_GT(z.Re, 0);
    }
    // Finite diffusion: o/O (tanh) and -j/(w t T) (coth) at low frequency, 1/(O s) and
    // 1/(T s) at high frequency.
    const TComplex tanhLow = ZFiniteTanh(1e-9L, 2, 4);
    EXPECT_NEAR(tanhLow.Re, 0.5L, 1e-8L);
    const long double wLow = 2 * kPi * 1e-9L;
    const TComplex cothLow = ZFiniteCoth(1e-9L, 2, 4);
    EXPECT_NEAR(cothLow.Im, -1 / (wLow * 8), 1e-8L / (wLow * 8));
    // At 10 kHz |o s| is about 500: tanh and coth are 1 to extended precision.
    const TComplex s = CSqrt({0, 2 * kPi * 1e4L});
    const TComplex expected = CDiv({1, 0}, {4 * s.Re, 4 * s.Im});
    ExpectComplexNear(ZFiniteTanh(1e4L, 2, 4), expected.Re, expected.Im, 1e-18L);
    ExpectComplexNear(ZFiniteCoth(1e4L, 2, 4), expected.Re, expected.Im, 1e-18L);
    // Gerischer with G = 1 and g = 0 is 1/s.
    const TComplex root = CSqrt({0, w});
    const TComplex inverse = CRecip(root);
    ExpectComplexNear(ZGerischer(f, 0, 1), inverse.Re, inverse.Im, kTight);
}

}  // namespace
