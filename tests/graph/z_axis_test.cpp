#include "graph/z_axis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

std::vector<std::string> Labels(const axis& a) {
    return {a.TickLabels.begin() + 1, a.TickLabels.begin() + 1 + a.TickCount};
}

TEST(Axis, TicksLabelsAndSuffixOfTypicalRanges) {
    struct Case {
        const char* name;
        long double min, max;
        const char* unit;
        bool integerSteps;
        std::vector<double> ticks;
        std::vector<std::string> labels;
        const char* suffix;
        bool exponentForm;
    };
    const Case cases[] = {
        {"0..10",
         0,
         10,
         "",
         false,
         {0, 2, 4, 6, 8, 10},
         {"  0", "  2", "  4", "  6", "  8", " 10"},
         "",
         false},
        {"0..1 V",
         0,
         1,
         "V",
         false,
         {0, 0.2, 0.4, 0.6, 0.8, 1},
         {" 0.0", " 0.2", " 0.4", " 0.6", " 0.8", " 1.0"},
         " V",
         true},
        {"-2..5 uA in A",
         -2e-6L,
         5e-6L,
         "A",
         false,
         {-2e-6, 0, 2e-6, 4e-6},
         {" -2", "  0", "  2", "  4"},
         "\xC2\xB5"
         "A",
         true},
        {"0..5000 uA",
         0,
         5000,
         "uA",
         false,
         {0, 1000, 2000, 3000, 4000, 5000},
         {"  0", "  1", "  2", "  3", "  4", "  5"},
         "mA",
         true},
        {"0..25000",
         0,
         25000,
         "",
         false,
         {0, 5000, 10000, 15000, 20000, 25000},
         {" 0.0", " 0.5", " 1.0", " 1.5", " 2.0", " 2.5"},
         "*E 4",
         true},
        {"-0.37..0.62 A",
         -0.37L,
         0.62L,
         "A",
         false,
         {-0.2, 0, 0.2, 0.4, 0.6},
         {"-200", "  0", "200", "400", "600"},
         "mA",
         true},
        {"-1..3 integer",
         -1,
         3,
         "",
         true,
         {-1, 0, 1, 2, 3},
         {" -1", "  0", "  1", "  2", "  3"},
         "",
         false},
        {"0.1..0.9 V",
         0.1L,
         0.9L,
         "V",
         false,
         {0.2, 0.4, 0.6, 0.8},
         {" 0.2", " 0.4", " 0.6", " 0.8"},
         " V",
         true},
        {"uA without prefix",
         0,
         5,
         "uA",
         false,
         {0, 1, 2, 3, 4, 5},
         {"  0", "  1", "  2", "  3", "  4", "  5"},
         "\xC2\xB5"
         "A",
         true},
        {"0..5e-5",
         0,
         5e-5L,
         "",
         false,
         {0, 1e-5, 2e-5, 3e-5, 4e-5, 5e-5},
         {"  0", "  1", "  2", "  3", "  4", "  5"},
         "*E-5",
         true},
        {"beyond tera",
         0,
         5e20L,
         "A",
         false,
         {0, 1e20, 2e20, 3e20, 4e20, 5e20},
         {"  0", "  1", "  2", "  3", "  4", "  5"},
         "*E20A",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        axis a(15, 90);
        a.IntegerSteps = c.integerSteps;
        a.Unit = c.unit;
        a.SetRange(c.min, c.max);
        a.ComputeTicks();
        ASSERT_EQ(a.TickCount, c.ticks.size());
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(static_cast<double>(a.Ticks[i + 1]), c.ticks[i], 1e-9 * (c.max - c.min));
        EXPECT_THAT(Labels(a), ElementsAreArray(c.labels));
        EXPECT_EQ(a.LabelSuffix, c.suffix);
        EXPECT_EQ(a.ExponentForm, c.exponentForm);
    }
}

// Ticks a fiftieth of a millionth apart need eight decimals: the label widths alone stop at
// seven, and every label of such a range read the same. A flat range, as a constant curve
// gives the window, opens to a tenth of a percent either side, or to the default range
// about 0.
TEST(Axis, NeighbouringTicksOfNarrowAndFlatRangesReadApart) {
    struct Case {
        const char* name;
        long double min, max;  // as the window takes them from the data
        const char* unit;
        std::vector<std::string> labels;
        const char* suffix;
    };
    const Case cases[] = {
        // Widened by Recalc to 0.02793964706 .. 0.02793974294: steps of 2e-8.
        {"narrow",
         0.027939675L,
         0.027939715L,
         "",
         {" 0.02793966", " 0.02793968", " 0.02793970", " 0.02793972", " 0.02793974"},
         ""},
        // 0.0279117603 .. 0.0279676397: steps of 1e-5.
        {"flat",
         0.0279397L,
         0.0279397L,
         "",
         {" 0.02792", " 0.02793", " 0.02794", " 0.02795", " 0.02796"},
         ""},
        // 1.775741481 .. 1.779296519 A: steps of 1 mA.
        {"flat in A", 1.777519L, 1.777519L, "A", {" 1.776", " 1.777", " 1.778", " 1.779"}, " A"},
        // A constant curve as the data give it: its value and margins of about 2e-15.
        {"flat with margins",
         0.0279397L - 2.1e-15L,
         0.0279397L + 2.1e-15L,
         "",
         {" 0.02792", " 0.02793", " 0.02794", " 0.02795", " 0.02796"},
         ""},
        {"flat at zero", 0, 0, "", {"-0.10", "-0.05", " 0.00", " 0.05", " 0.10"}, ""},
        {"zero with margins",
         -2.1e-15L,
         2.1e-15L,
         "",
         {"-0.10", "-0.05", " 0.00", " 0.05", " 0.10"},
         ""},
        // A billionth and a half of its value wide: a curve, not a constant, widened by
        // Recalc to 0.99999899925 .. 1.0000010007: steps of 5e-7.
        {"narrowest curve",
         1 - 7.5e-10L,
         1 + 7.5e-10L,
         "",
         {" 0.9999990", " 0.9999995", " 1.0000000", " 1.0000005", " 1.0000010"},
         ""},
        {"not flat", 0, 10, "", {"  0", "  2", "  4", "  6", "  8", " 10"}, ""},
        // The window's empty start range, which no value widened (curves of no finite value):
        // the default range, as a window without data shows.
        {"empty", 1e10L, -1e10L, "", {"-0.10", "-0.05", " 0.00", " 0.05", " 0.10"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        axis a(15, 90);
        a.Unit = c.unit;
        a.Minimum = c.min;
        a.Maximum = c.max;
        a.OpenFlatRange();
        a.Recalc();
        a.ComputeTicks();
        EXPECT_THAT(Labels(a), ElementsAreArray(c.labels));
        EXPECT_EQ(a.LabelSuffix, c.suffix);
    }
}

TEST(Axis, MinorTicksOfTheFirstRange) {
    axis a(15, 90);
    a.SetRange(0.5L, 10);
    a.ComputeTicks();
    EXPECT_EQ(a.MinorStep, 1);
    EXPECT_EQ(a.FirstMinorTick, 1);
}

TEST(Axis, KoreanSystemsWriteTheMicroPrefixAsU) {
    axis a(15, 90);
    a.MicroSignAsU = true;
    a.Unit = "A";
    a.SetRange(-2e-6L, 5e-6L);
    a.ComputeTicks();
    EXPECT_EQ(a.LabelSuffix, "uA");
}

TEST(Axis, RecalcWidensDegenerateRangesAndReverses) {
    axis a(15, 90);
    a.SetRange(5, 5);
    EXPECT_NEAR(static_cast<double>(a.Minimum), 4.999995, 1e-12);
    EXPECT_NEAR(static_cast<double>(a.Maximum), 5.000005, 1e-12);

    a.SetRange(-5, -5);
    EXPECT_LT(a.Minimum, a.Maximum);

    a.SetRange(0, 0);
    EXPECT_EQ(a.Maximum, 1e-15L);

    a.Reset();  // 1e15 .. -1e15: negative scale, no ticks
    EXPECT_LT(a.Scale, 0);
    a.ComputeTicks();
    EXPECT_EQ(a.TickCount, 0);

    a.Reversed = true;
    a.SetRange(0, 10);
    EXPECT_EQ(a.FirstValue, 10);
    EXPECT_EQ(a.LastValue, 0);
    EXPECT_EQ(a.OriginValue, 10);
    EXPECT_NEAR(static_cast<double>(a.Scale), -7.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(a.PositionOf(10)), 15, 1e-12);
    EXPECT_NEAR(static_cast<double>(a.PositionOf(0)), 90, 1e-12);
    EXPECT_NEAR(static_cast<double>(a.TwoUnitSpan), -2 / 7.5, 1e-15);
}

// An autoscaled axis without data keeps its empty start range (1e10 .. -1e10, or the reset
// 1e15 .. -1e15); a result graph with every scan hidden named its axes "GA" and "GV" from it.
// Each axis first showed a range of microamperes, so a suffix left from it would show as well.
TEST(Axis, AnAxisWithoutDataNamesItsPlainUnit) {
    constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        const char* name;
        long double min, max;
        const char* unit;
        const char* suffix;
        bool exponentForm;
    };
    const Case cases[] = {
        {"current", 1e10L, -1e10L, "A", " A", true},
        {"potential", 1e10L, -1e10L, "V", " V", true},
        {"microamperes stored", 1e10L, -1e10L, "uA",
         "\xC2\xB5"
         "A",
         true},
        {"reset, frequency", 1e15L, -1e15L, "Hz", " Hz", true},
        {"no unit", 1e10L, -1e10L, "", "", false},
        {"not a number", 0, kNaN, "A", " A", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        axis a(15, 90);
        a.Unit = "A";
        a.SetRange(-2e-6L, 5e-6L);
        a.ComputeTicks();
        ASSERT_EQ(a.LabelSuffix,
                  "\xC2\xB5"
                  "A");
        a.Unit = c.unit;
        a.SetRange(c.min, c.max);
        a.ComputeTicks();
        EXPECT_EQ(a.TickCount, 0);
        EXPECT_EQ(a.LabelSuffix, c.suffix);
        EXPECT_EQ(a.ExponentForm, c.exponentForm);
    }
}

TEST(Axis, NoTicksForNonFiniteRanges) {
    axis a(15, 90);
    for (long double bad : {std::numeric_limits<long double>::infinity(),
                            std::numeric_limits<long double>::quiet_NaN()}) {
        a.SetRange(0, bad);
        a.ComputeTicks();
        EXPECT_EQ(a.TickCount, 0);
    }
}

}  // namespace
