#include "service/test_method_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TestMethodList, ItemsStandInContainerOrder) {
    const auto& items = TestMethodItems();
    ASSERT_EQ(items.size(), 81u);
    EXPECT_EQ(items.front(), "101  calibgainX");
    EXPECT_EQ(items[8], "121 cal ac gain11");
    EXPECT_EQ(items[20], "140 cal ac 1nA");
    EXPECT_EQ(items[21], "144 cal ac Dunmere 1mA");
    EXPECT_EQ(items[25], "148 cal ac Dunmere 100nA");
    EXPECT_EQ(items[26], "201  CA HiSpeed");
    EXPECT_EQ(items[78], "501  QuickCVics");
    EXPECT_EQ(items[79], "502  QuickCVqvb");
    EXPECT_EQ(items.back(), "451  perftest_ac_dum4");
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_GT(TestMethodNumber(items[i]), 100) << i;
}

TEST(TestMethodList, NumberIsTheFirstThreeCharacters) {
    EXPECT_EQ(TestMethodNumber("451  perftest_ac_dum4"), 451);
    EXPECT_EQ(TestMethodNumber("121 cal ac gain11"), 121);
    EXPECT_EQ(TestMethodNumber("12"), -1);
    EXPECT_EQ(TestMethodNumber("1a2 x"), -1);
}

}  // namespace
