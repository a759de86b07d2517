#include "data/text_table_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/kxresultfiles_result.h"
#include "tests/data/data_test_support.h"

namespace {

using TextTableColumnsTest = data_test::ProgramStateTest;

// A result of the method group's technique whose column 1 holds the set values (the other
// columns 0); its method's parameters all present.
void MakeSweep(TD_result& result, std::int32_t group, std::int32_t technique,
               const std::vector<long double>& setValues) {
    Tmethodparameters& method = result.MethodSet;
    method.Param(1).Working.Index = group;
    method.Param(2).Working.Index = technique;
    method.RebuildIndex();
    for (const long double x : setValues) result.Append(x, 0, 0);
}

// The time column spaces a sweep's points by the step its set value took, which the converter
// rounds to whole counts: a typed 2.5 mV is 7.5 counts of 1/3 mV and runs as 8, 2.6667 mV, so
// at 0.1 V/s the points lie 26.667 ms apart, not 25 ms. The typed step serves only where the
// points cannot tell.
TEST_F(TextTableColumnsTest, SweepTimeStepIsTheStepTheSetValueTook) {
    struct Case {
        const char* name;
        std::int32_t group;
        std::int32_t technique;
        std::vector<long double> setValues;  // column 1
        long double seconds;
    };
    const long double ranStep = 8.0L / 3000;  // V
    const Case cases[] = {
        {"linear sweep up", 0, 0, {-0.5L, -0.5L + ranStep, -0.5L + 2 * ranStep}, 0.026666666667L},
        {"cyclic sweep down", 1, 0, {0.3L, 0.3L - ranStep}, 0.026666666667L},
        // 1 uA typed, 1.2 uA run, at 10 uA/s.
        {"galvanostatic sweep", 0, 3, {0, 1.2e-6L}, 0.12L},
        {"a single point: the typed step", 0, 0, {0.1L}, 0.025L},
        {"a flat column: the typed step", 0, 0, {0.1L, 0.1L}, 0.025L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result result;
        MakeSweep(result, c.group, c.technique, c.setValues);
        Tmethodparameters& method = result.MethodSet;
        method.ParamByName("E step").Working.Value = 0.0025;
        method.ParamByName("Scanrate").Working.Value = 0.1;
        method.ParamByName("I step").Working.Value = 1e-6;
        method.ParamByName("Iscanrate").Working.Value = 1e-5;
        // 1e-9 relative: the set values carry the rounding of their long double sums.
        EXPECT_NEAR(static_cast<double>(SweepTimeStep(result) / c.seconds), 1.0, 1e-9);
    }
}

// Without a rate there is no time to give.
TEST_F(TextTableColumnsTest, SweepTimeStepOfARateOfZeroIsZero) {
    TD_result result;
    result.MethodSet.RebuildIndex();
    result.MethodSet.ParamByName("Scanrate").Working.Value = 0;
    result.Append(0, 0, 0);
    result.Append(0.01L, 0, 0);
    EXPECT_EQ(SweepTimeStep(result), 0);
}

}  // namespace

// A row's time is the way its set value went from the first row over the scan rate, at 10 mV and
// 0.1 V/s 0.1 s a step, however many points lie between the rows. Every case's times are counted
// by hand in steps from the sweep's start. The cyclic sweep runs 0 -> 0.3 -> -0.2 -> 0 V.
TEST_F(TextTableColumnsTest, SweepRowsAreTimedByTheWayTheirSetValueWent) {
    struct Case {
        const char* name;
        std::int32_t group;
        std::int32_t technique;
        std::vector<long double> setValues;  // column 1
        std::vector<long double> seconds;    // empty: untimed
        const char* untimed;
    };
    const Case cases[] = {
        {"every point", 0, 0, {-0.5L, -0.49L, -0.48L}, {0, 0.1L, 0.2L}, ""},
        // Points 1, 4, 7 and the last, 9, as a long run is read back thinned.
        {"thinned", 0, 0, {-0.5L, -0.47L, -0.44L, -0.42L}, {0, 0.3L, 0.6L, 0.8L}, ""},
        // Around both vertices and on past the start, down to -0.1 V: 3, 8, 10 and 11 s.
        {"cyclic, through the vertices",
         1,
         0,
         {0, 0.1L, 0.29L, 0.3L, 0.2L, -0.2L, -0.19L, 0, 0.1L},
         {0, 1, 2.9L, 3, 4, 8, 8.1L, 10, 11},
         ""},
        // -0.2 V dropped: the sweep turned between -0.19 V and -0.18 V, at the vertex as the
        // converter rounds it, which the rows do not show to the step.
        {"cyclic, a vertex dropped",
         1,
         0,
         {0, 0.3L, -0.19L, -0.18L},
         {},
         "the points where the sweep turned are not stored"},
        {"a turn in a linear sweep",
         0,
         0,
         {-0.5L, -0.4L, -0.45L},
         {},
         "the points where the sweep turned are not stored"},
        {"first points missing", 0, 0, {-0.3L, -0.29L}, {}, "its first points are not stored"},
        {"a repeated set value", 0, 0, {-0.5L, -0.5L}, {}, "two points have the same set value"},
        // 1 uA steps at 10 uA/s from 0 to 2 uA and back.
        {"galvanostatic cyclic", 1, 3, {0, 1e-6L, 2e-6L, 1e-6L}, {0, 0.1L, 0.2L, 0.3L}, ""},
        {"a single point", 0, 0, {-0.5L}, {0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result result;
        MakeSweep(result, c.group, c.technique, c.setValues);
        Tmethodparameters& method = result.MethodSet;
        const auto set = [&](const char* name, long double v) {
            method.ParamByName(name).Working.Value = static_cast<double>(v);
        };
        set("E start", c.group == 0 ? -0.5L : 0);
        set("Vertex 1", 0.3L);
        set("Vertex 2", -0.2L);
        set("E step", 0.01L);
        set("Scanrate", 0.1L);
        set("I start", 0);
        set("Ivertex 1", 2e-6L);
        set("Ivertex 2", 0);
        set("I step", 1e-6L);
        set("Iscanrate", 1e-5L);
        const SweepRowTimes times = TimeSweepRows(result);
        EXPECT_EQ(times.untimed, c.untimed);
        ASSERT_EQ(times.seconds.size(), c.seconds.size());
        for (std::size_t r = 0; r < c.seconds.size(); ++r)
            // 1e-9 s: the set values carry the rounding of their decimal values.
            EXPECT_NEAR(static_cast<double>(times.seconds[r]), static_cast<double>(c.seconds[r]),
                        1e-9)
                << "row " << r + 1;
    }
}

// Without a rate there is no time to give; relative to the open circuit the first set value
// holds a potential the record lacks, and the first row is taken as the start.
TEST_F(TextTableColumnsTest, SweepRowsWithoutARateOrRelativeToTheOpenCircuit) {
    TD_result result;
    Tmethodparameters& method = result.MethodSet;
    method.RebuildIndex();
    method.ParamByName("E start").Working.Value = -0.5;
    method.ParamByName("E step").Working.Value = 0.01;
    result.Append(-0.3L, 0, 0);
    result.Append(-0.29L, 0, 0);
    method.ParamByName("Scanrate").Working.Value = 0;
    EXPECT_EQ(TimeSweepRows(result).untimed, "the method has no scan rate");
    method.ParamByName("Scanrate").Working.Value = 0.1;
    method.ParamByName("Apply wrt OCP").Working.Flag = true;
    const SweepRowTimes times = TimeSweepRows(result);
    EXPECT_EQ(times.untimed, "");
    ASSERT_EQ(times.seconds.size(), 2u);
    EXPECT_NEAR(static_cast<double>(times.seconds[1]), 0.1, 1e-9);
}
