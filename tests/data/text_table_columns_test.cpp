#include "data/text_table_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/kxresultfiles_result.h"
#include "tests/data/data_test_support.h"

namespace {

using TextTableColumnsTest = data_test::ProgramStateTest;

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
        Tmethodparameters& method = result.MethodSet;
        method.Param(1).Working.Index = c.group;
        method.Param(2).Working.Index = c.technique;
        method.RebuildIndex();
        method.ParamByName("E step").Working.Value = 0.0025;
        method.ParamByName("Scanrate").Working.Value = 0.1;
        method.ParamByName("I step").Working.Value = 1e-6;
        method.ParamByName("Iscanrate").Working.Value = 1e-5;
        for (const long double x : c.setValues) result.Append(x, 0, 0);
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
