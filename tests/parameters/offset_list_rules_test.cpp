/*
 * Checks the 32 evenly spaced offsets that OffsetRamp returns between two end values.
 */
#include "parameters/offset_list_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(OffsetRamp, RunsFromTheFirstToTheLastElectrode) {
    const auto offsets = OffsetRamp(-1, 1);
    // Worked out by hand: the step is 2/31.
    const std::pair<int, double> cases[] = {
        {1, -1}, {2, -0.935484}, {16, -0.032258}, {17, 0.032258}, {32, 1},
    };
    for (const auto& [electrode, value] : cases) {
        SCOPED_TRACE(electrode);
        // Electrodes count from 1, so electrode 2 is offsets[1]: -1 + 2/31 = -0.935484.
        EXPECT_NEAR(static_cast<double>(offsets[electrode - 1]), value, 5e-7);  // six places
    }
    // The first end must be exact.
    EXPECT_EQ(offsets[0], -1);
}

TEST(OffsetRamp, EqualEndsGiveEqualValues) {
    for (long double offset : OffsetRamp(0.25L, 0.25L)) EXPECT_EQ(offset, 0.25L);
}

}  // namespace
