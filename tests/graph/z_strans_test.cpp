/*
 * Checks the conversion of stored points (x, y, z) into plotted values and back, first through the
 * free functions and then through cursors over a container of curves. TransformValue and
 * ReverseTransform take their constants from one shared TransformValues object, which the fixture
 * resets around a test. A cursor adds a selected curve and row, a transform per axis and its own
 * constants, so the later tests first fill a container, then select, then read, write or measure a
 * range. Expected numbers are worked out by hand from small points such as (3, -4, 10).
 */
#include "graph/z_strans.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "graph/z_data.h"
#include "graph/z_strans_cursor.h"
#include "platform/errors.h"

namespace {

// Every test starts and ends with the program's start values.
class Transforms : public testing::Test {
protected:
    // The constants sit in one object shared by the whole program, so an AreaValue of 2 left
    // behind by one test would halve the current densities of the next.
    Transforms() { TransformValues::Program().Reset(); }
    ~Transforms() override { TransformValues::Program().Reset(); }
    TransformValues& values = TransformValues::Program();
};

// Relative comparison: the expectations were worked out in double precision.
void ExpectClose(long double actual, double expected) {
    // The tolerance is relative above 1 and absolute below it: 3978.87 may be off by about 4e-9,
    // while an expected 0 still gets 1e-12 instead of a tolerance of zero.
    EXPECT_NEAR(static_cast<double>(actual), expected, 1e-12 * std::max(1.0, std::fabs(expected)));
}

// TransformValue overwrites its argument, so v is taken by value and the changed copy is returned.
// The rows of a const table can then be passed directly.
long double Transformed(ttransform kind, const TZpoint& p, long double v) {
    TransformValue(kind, p, v);
    return v;
}

TEST_F(Transforms, PhaseDegreesTakesTheImaginaryPartFirst) {
    struct Case {
        long double im, re;
        double degrees;
    };
    // The pair (1, -1) tells the argument order: imaginary 1 over real -1 is 135 degrees, swapped
    // it would be -45. The last row pins the sign of zero, since a plain atan2(-0.0, -1) would
    // give -180.
    const Case cases[] = {{1, 1, 45}, {1, -1, 135}, {-1, -1, -135}, {0, -1, 180},
                          {0, 0, 0},  {2, 0, 90},   {-2, 0, -90},   {-0.0L, -1, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<double>(c.im)) + ", " +
                     std::to_string(static_cast<double>(c.re)));
        ExpectClose(PhaseDegrees(c.im, c.re), c.degrees);
    }
}

TEST_F(Transforms, EveryKindAtOneImpedancePoint) {
    // Z' 3, Z'' -4 (|Z| 5), 10 Hz; offset 50, slope 2, x slope 0.5, area 2, E 0.25, Cap0 1 uF.
    const TZpoint p{3, -4, 10};
    values.TransOffset = 50;
    values.TransSlope = 2;
    values.TransXSlope = 0.5L;
    values.AreaValue = 2;
    values.ECorrection = 0.25L;
    values.Cap0Value = 1e-6L;
    // v is the value already read for the axis. Most rows pass 7, which is no coordinate of p, so
    // a kind that works from the point instead of v shows it in the result.
    struct Case {
        ttransform kind;
        long double v;
        double expected;
    };
    // With w = 2 * pi * 10 = 62.83 and |Z|^2 = 25: _Y1 is 3 / 25 = 0.12 and _Y2 is -4 / 25 =
    // -0.16; _Y2w is 0.16 / w, _Cs is 1 / (w * 4) and _CsC0 divides that by 1e-6. _epsreal is
    // log10(0.0025465 / 1e-6) = 3.406. _translin is 7 * 2 + 50 = 64, and _translinX adds 0.5 * 3.
    // The logarithms and the root use the magnitude of v, and 1e-21 gives 0. The last row is a
    // number that names no kind: v comes back unchanged.
    const Case cases[] = {
        {ttransform::_linear, 7, 7},
        {ttransform::_ln, -100, 4.605170185988092},
        {ttransform::_ln, 1e-21L, 0},
        {ttransform::_log10, -100, 2},
        {ttransform::_log10, 1e-21L, 0},
        {ttransform::_log10Y, 7, 0.6020599913279624},
        {ttransform::_sqrt, -16, 4},
        {ttransform::_sqr, -3, 9},
        {ttransform::_rsqrt, 4, 0.5},
        {ttransform::_rsqrt, 0, 0},
        {ttransform::_user, 7, 7},
        {ttransform::_linearX, 7, 3},
        {ttransform::_linearY, 7, -4},
        {ttransform::_LinearZ, 7, 10},
        {ttransform::_Z1, 7, 3},
        {ttransform::_Z2, 7, -4},
        {ttransform::_Y1, 7, 0.12},
        {ttransform::_Y2, 7, -0.16},
        {ttransform::_Y1w, 7, -0.001909859317102744},
        {ttransform::_Y2w, 7, 0.0025464790894703256},
        {ttransform::_Rs, 7, 3},
        {ttransform::_Cs, 7, 0.0039788735772973835},
        {ttransform::_Y, 7, -4},
        {ttransform::_logfreq, 7, 1},
        {ttransform::_degrees, 7, 53.13010235415598},
        {ttransform::_logZ, 7, 0.6989700043360189},
        {ttransform::_Z2c, 7, 4},
        {ttransform::_Y2c, 7, 0.16},
        {ttransform::_translin, 7, 64},
        {ttransform::_transexp, -25, 1},
        {ttransform::_trans10exp, -24.5L, 10},
        {ttransform::_translinX, 7, 65.5},
        {ttransform::_forward, 7, 6},
        {ttransform::_backward, 7, 10},
        {ttransform::_phaseselective, 7, -2},
        {ttransform::_currentdensity, 7, 3.5},
        {ttransform::_ecorrected, 7, 6.75},
        {ttransform::_Tan, 7, -0.12493873660829993},
        {ttransform::_epsreal, 7, 3.4059401142978096},
        {ttransform::_epsimaginary, 7, 3.2810013776895097},
        {ttransform::_CsC0, 7, 3978.873577297384},
        {static_cast<ttransform>(kTransformCount), 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)));
        ExpectClose(Transformed(c.kind, p, c.v), c.expected);
    }
}

TEST_F(Transforms, ThresholdsAndTheCap0Replacement) {
    // An area this small counts as none: dividing by it would give 7e11, but the value stays 7.
    values.AreaValue = 1e-11L;
    ExpectClose(Transformed(ttransform::_currentdensity, {}, 7), 7);

    // A magnitude decides _logZ: a pure capacitance is not drawn at 0.
    ExpectClose(Transformed(ttransform::_logZ, {0, -100, 1}, 0), 2);
    // A magnitude of zero has no logarithm, so the result is 0, replacing the 5 passed in.
    ExpectClose(Transformed(ttransform::_logZ, {0, 0, 1}, 5), 0);
    ExpectClose(Transformed(ttransform::_degrees, {1, -1, 0}, 0), 45);

    // The order of the next calls matters. With Cap0 at 0, _CsC0 answers 1 and stores nothing;
    // _epsreal then writes 1e-12 into the shared constants, and from there on _CsC0 really
    // divides, giving about 4e9.
    values.Cap0Value = 0;
    ExpectClose(Transformed(ttransform::_CsC0, {3, -4, 10}, 7), 1);
    Transformed(ttransform::_epsreal, {3, -4, 10}, 7);
    EXPECT_EQ(values.Cap0Value, 1e-12L);
    EXPECT_NE(Transformed(ttransform::_CsC0, {3, -4, 10}, 7), 1);
}

TEST_F(Transforms, DivisionsByZeroGiveNonFiniteValuesWithoutRaising) {
    // _Tan is log10|x / y|, infinite at y = 0, whereas _Y1 of a zero impedance is 0 / 0 and
    // therefore NaN.
    EXPECT_TRUE(std::isinf(Transformed(ttransform::_Tan, {1, 0, 1}, 0)));
    EXPECT_TRUE(std::isnan(Transformed(ttransform::_Y1, {0, 0, 1}, 0)));
}

TEST_F(Transforms, ReverseTransformShowsTheEditedValue) {
    values.TransOffset = 1;
    values.TransSlope = 2;
    values.TransXSlope = 0.5L;
    values.AreaValue = 4;
    values.ECorrection = 0.5L;
    struct Case {
        // The axis picks the coordinate for kinds that work on the value itself. Kinds tied to one
        // coordinate go their own way: _Z1 given axis 2 still writes x, and _logfreq given axis 1
        // writes z = 10^3.
        std::int32_t axis;
        ttransform kind;
        long double v;
        // The inverses use the constants above: _translin gives (7 - 1) / 2 = 3, _translinX (7 - 1
        // - 0.5 * 3) / 2 = 2.25, _trans10exp (log10(1000) - 1) / 2 = 1, _currentdensity 2 * 4 = 8.
        // _sqr leaves the point as it was.
        TZpoint expected;
    };
    // Start point (3, -4, 10) in every row.
    const Case cases[] = {
        {2, ttransform::_linear, 7, {3, 7, 10}},
        {1, ttransform::_ln, 0, {1, -4, 10}},
        {3, ttransform::_log10, 2, {3, -4, 100}},
        {2, ttransform::_sqrt, 3, {3, 9, 10}},
        {2, ttransform::_rsqrt, 2, {3, 0.25L, 10}},
        {2, ttransform::_Z1, 8, {8, -4, 10}},
        {1, ttransform::_Y, 8, {3, 8, 10}},
        {1, ttransform::_Y1, 0.2L, {3.048780487804878L, -4, 10}},
        {1, ttransform::_Cs, 1, {3, -0.015915494309189534L, 10}},
        {1, ttransform::_logfreq, 3, {3, -4, 1000}},
        {1, ttransform::_Z2c, 5, {3, -5, 10}},
        {2, ttransform::_translin, 7, {3, 3, 10}},
        {2, ttransform::_translinX, 7, {3, 2.25L, 10}},
        {2, ttransform::_trans10exp, 1000, {3, 1, 10}},
        {2, ttransform::_currentdensity, 2, {3, 8, 10}},
        {2, ttransform::_ecorrected, 2, {3, 2.5L, 10}},
        {2, ttransform::_sqr, 2, {3, -4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)));
        TZpoint p{3, -4, 10};
        ReverseTransform(c.axis, c.kind, p, c.v);
        // Comparing all three coordinates also catches a write to a coordinate that should have
        // stayed.
        for (std::int32_t a = 1; a <= 3; ++a) ExpectClose(p[a], static_cast<double>(c.expected[a]));
    }

    // Editing the phase keeps |Z| = 5 and turns the point. The shown angle has the opposite sign
    // of the imaginary part, so 90 degrees lands on (0, -5), with x off zero by rounding alone.
    TZpoint p{3, 4, 0};
    ReverseTransform(1, ttransform::_degrees, p, 90);
    EXPECT_NEAR(static_cast<double>(p[1]), 0, 1e-15);
    ExpectClose(p[2], -5);
    // Editing the magnitude keeps the phase: log10|Z| = 1 means |Z| = 10, twice the 5 of (3, 4),
    // so both parts double.
    p = {3, 4, 0};
    ReverseTransform(1, ttransform::_logZ, p, 1);
    ExpectClose(p[1], 6);
    ExpectClose(p[2], 8);

    // Axes run from 1 to 3. A number outside that raises, both for a kind that writes the chosen
    // axis and for _Y1.
    EXPECT_THROW(ReverseTransform(4, ttransform::_linear, p, 1), platform::RangeError);
    EXPECT_THROW(ReverseTransform(0, ttransform::_Y1, p, 1), platform::RangeError);
}

// A container of `curves` curves; curve i holds rows (r, r * i, 10 * i) for r = 1..rows.
void Fill(TZtContainer& c, std::int32_t curves, std::int32_t rows) {
    // Starts from an empty list and relies on GetLine(i) handing out a curve to append to. For
    // example, row 3 of curve 2 is (3, 6, 20).
    c.LineList().Clear();
    for (std::int32_t i = 1; i <= curves; ++i)
        for (std::int32_t r = 1; r <= rows; ++r) c.GetLine(i)->Append(r, r * i, 10 * i);
}

TEST_F(Transforms, CursorReadsOnlyRowsThatExist) {
    TZtContainer data;
    Fill(data, 2, 3);
    Tzointtransform cursor(&data);
    EXPECT_EQ(cursor.GetCoordinate(2), 0);  // row 0: the empty point, not the table's 1e-12

    cursor.SelectLine(2);
    cursor.SelectRow(3);
    EXPECT_EQ(cursor.GetCoordinate(2), 6);
    EXPECT_EQ(cursor.GetCoordinate(3), 20);
    // 7 is not an axis number, and reading it gives 0 rather than an error.
    EXPECT_EQ(cursor.GetCoordinate(7), 0);

    // The curve shrinks under the cursor: row 3 is gone, the empty point is read.
    data.GetLine(2)->DeleteRow(3);
    // Nothing was selected again, so the cursor must check the row against the curve's present
    // length at the read.
    EXPECT_EQ(cursor.GetCoordinate(1), 0);
    cursor.SelectRow(-5);
    EXPECT_EQ(cursor.GetCoordinate(1), 0);
    cursor.SetCoordinate(1, 9);  // no row: nothing is written
    EXPECT_EQ(data.GetLine(2)->Count(), 2);

    cursor.SelectLine(1);
    cursor.SelectRow(1);
    EXPECT_EQ(cursor.GetCoordinate(2), 1);
    EXPECT_EQ(cursor.RowCount(), 3);
    EXPECT_EQ(cursor.LineCount(), 2);
}

TEST_F(Transforms, CursorZFollowsZFromLineAndTheContainersZMode) {
    TZtContainer data;
    Fill(data, 3, 2);
    Tzointtransform cursor(&data);
    cursor.SelectLine(3);
    cursor.SelectRow(1);
    EXPECT_EQ(cursor.GetCoordinate(3), 30);
    data.ZMode = 2;
    data.ZConstant = 4.5L;
    EXPECT_EQ(cursor.GetCoordinate(3), 4.5L);
    data.ZMode = 1;
    EXPECT_EQ(cursor.GetCoordinate(3), 3);
    // Back to mode 0, so that ZFromLine alone decides what axis 3 shows.
    data.ZMode = 0;
    cursor.ZFromLine = true;
    cursor.SetAxisTransform(3, ttransform::_log10);
    EXPECT_EQ(cursor.GetCoordinate(3), 3);  // the curve number is never transformed
    // GetCoordinateAt works on the point it is handed, so it transforms the stored z of 30 and
    // ignores the curve number.
    ExpectClose(cursor.GetCoordinateAt(3, cursor.CurrentPoint()), std::log10(30.0));
    ExpectClose(cursor.GetCoordinate(6), std::log10(30.0));  // axis 6: z of the point alone
}

TEST_F(Transforms, CursorTransformsWithItsConstantsAndCurveOptions) {
    TZtContainer data;
    Fill(data, 2, 2);
    data.GetLine(2)->SetDataOption(2, 4);  // area
    Tzointtransform cursor(&data);
    cursor.SetAxisTransform(2, ttransform::_currentdensity);
    cursor.SetAxisTransform(1, ttransform::_translin);
    // Offset 1, slope 10 and x slope 0 belong to this cursor, and the area comes from the curve's
    // option; the shared constants are not touched here. The selected row is (2, 4, 20).
    cursor.SetTransformParameters(1, 10, 0);
    cursor.SelectLine(2);
    cursor.SelectRow(2);
    ExpectClose(cursor.GetCoordinate(2), 1);   // 4 / 4
    ExpectClose(cursor.GetCoordinate(1), 21);  // 2 * 10 + 1
    ExpectClose(cursor.GetCoordinate(4), 21);

    cursor.SetCoordinate(2, 3);  // shown 3 A/area: stored 12
    EXPECT_EQ(data.GetLine(2)->Get(2, 2), 12);
    // The reverse of the display: (41 - 1) / 10 = 4 is stored.
    cursor.SetCoordinate(1, 41);
    EXPECT_EQ(data.GetLine(2)->Get(1, 2), 4);
}

TEST_F(Transforms, CursorRangeInTransformedUnits) {
    TZtContainer data;
    data.LineList().Clear();
    for (int r = 1; r <= 100; ++r) data.GetLine(1)->Append(r, r, 0);
    Tzointtransform cursor(&data);
    cursor.SetAxisTransform(2, ttransform::_log10);
    long double min = 0.5L, max = 1;
    EXPECT_TRUE(cursor.GetRange(2, min, max));
    // lo 0 - 1e-15, hi 2 + 1e-15: min = lo - 0.1 - |lo| / 400, max = 2 + 0.1 + 2 / 400
    EXPECT_NEAR(static_cast<double>(min), -0.1, 1e-12);
    EXPECT_NEAR(static_cast<double>(max), 2.105, 1e-12);
    // The result tells whether the range had to grow, so a second call with the widened limits
    // answers false.
    EXPECT_FALSE(cursor.GetRange(2, min, max));  // already covered

    // Values that cannot be drawn do not take part.
    data.GetLine(1)->Put(2, 5, std::numeric_limits<long double>::quiet_NaN());
    data.GetLine(1)->Put(2, 6, std::numeric_limits<long double>::infinity());
    data.GetLine(1)->Put(2, 7, 0);  // _log10 of 0 is 0, a finite value
    // An inverted range, which the first finite value replaces on both sides.
    min = 1e10L;
    max = -1e10L;
    cursor.SetAxisTransform(2, ttransform::_Tan);  // log10|X / Y|: infinite at Y = 0
    EXPECT_TRUE(cursor.GetRange(2, min, max));
    EXPECT_TRUE(std::isfinite(min) && std::isfinite(max));
    min = 1e10L;
    max = -1e10L;
    cursor.SetAxisTransform(2, ttransform::_linear);
    EXPECT_TRUE(cursor.GetRange(2, min, max));
    // Rows now span 0 to 100, as row 7 was set to 0 and row 6 is infinite. The margin of 5 is a
    // twentieth of that span, as 0.1 was of the span of 2.
    EXPECT_NEAR(static_cast<double>(max), 100 + 5 + 1e-15, 1e-9);
}

TEST_F(Transforms, CursorRangeOfTheCurveNumberAndConstantZ) {
    TZtContainer data;
    Fill(data, 4, 2);
    Tzointtransform cursor(&data);
    cursor.ZFromLine = true;
    long double min = 2, max = 3;
    EXPECT_TRUE(cursor.GetRange(3, min, max));
    // Curve numbers run from 1 to 4 and get the tiny 1e-15 widening but no twentieth of the span.
    EXPECT_EQ(min, 1 - 1e-15L);
    EXPECT_EQ(max, 4 + 1e-15L);
    EXPECT_FALSE(cursor.GetRange(3, min, max));

    cursor.ZFromLine = false;
    data.ZMode = 2;
    data.ZConstant = 7;
    min = 0;
    max = 1;
    EXPECT_TRUE(cursor.GetRange(3, min, max));
    // A range is widened, never narrowed: the constant 7 lies above 0, so the lower limit stays.
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 7 + 1e-15L);
}

TEST_F(Transforms, SetExcludedLinesReachesOnlyTheFirstEightCurves) {
    TZtContainer data;
    Fill(data, 10, 1);
    Tzoint cursor(&data);
    const bool flags[10] = {true, false, true, true, true, true, true, true, true, true};
    cursor.SetExcludedLines(flags);
    for (std::int32_t i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // A true flag excludes its curve. Curve 2 stays because its flag is false, curves 9 and 10
        // although theirs are true.
        EXPECT_EQ(data.GetLine(i)->Included, i == 2 || i > 8);
    }
}

}  // namespace
