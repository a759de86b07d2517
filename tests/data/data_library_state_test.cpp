/*
 * Checks that the history maximum starts at 25 and that a value outside 5 to 200 is moved to the
 * nearer limit instead of being refused.
 */
#include "data/data_library_state.h"

#include <gmock/gmock.h>

#include <utility>

#include "tests/data/data_test_support.h"

namespace {

using DataLibraryStateTest = data_test::ProgramStateTest;

TEST_F(DataLibraryStateTest, HistoryMaximumStaysWithinItsLimits) {
    DataLibraryState& state = ProgramDataLibraryState();
    EXPECT_EQ(state.HistoryMaximum(), 25);
    const std::pair<int, int> cases[] = {{4, 5}, {5, 5}, {200, 200}, {201, 200}, {60, 60}};
    for (const auto& [set, kept] : cases) {
        // The cases share one state object.
        state.SetHistoryMaximum(set);
        EXPECT_EQ(state.HistoryMaximum(), kept) << set;
    }
}

}  // namespace
