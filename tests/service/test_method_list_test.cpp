/*
 * Pins the order and numbering of the test method list and checks what loading a stored method
 * does to the active channel. The first two tests look at the item texts alone, whose first three
 * characters give the method number. The last saves the channel's method to a stream, alters the
 * channel and loads the stream back through a host that records messages and view updates.
 */
#include "service/test_method_list.h"

#include <gmock/gmock.h>

#include <string>

#include "data/kxresultlist.h"
#include "instrument/iresourcebase.h"
#include "parameters/g_database.h"
#include "tests/service/loads_channel_fixture.h"
#include "tests/service/service_test_support.h"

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
    // The list is not sorted by number: 451 stands after 502, so a position says nothing about the
    // number.
    EXPECT_EQ(items.back(), "451  perftest_ac_dum4");
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_GT(TestMethodNumber(items[i]), 100) << i;
}

TEST(TestMethodList, NumberIsTheFirstThreeCharacters) {
    EXPECT_EQ(TestMethodNumber("451  perftest_ac_dum4"), 451);
    EXPECT_EQ(TestMethodNumber("121 cal ac gain11"), 121);
    // Too few characters or a non-digit among the first three gives -1, which the loop above would
    // report.
    EXPECT_EQ(TestMethodNumber("12"), -1);
    EXPECT_EQ(TestMethodNumber("1a2 x"), -1);
}

namespace chosen_method {

using loads_test::LoadsChannelTest;
using service_test::ContainerImage;
using service_test::RecordingHost;

// The chosen stored method replaces the active channel's method; grid and tree show it, and
// nothing is sent or started. A number the build does not carry changes nothing and says so.
TEST_F(LoadsChannelTest, ChosenStoredMethodReplacesTheActiveMethod) {
    Tmethodparameters& method = Channel().GetMethodParameters();
    std::string stored;
    method.SaveToStream(stored);
    Tmethodparameter* changed = nullptr;
    for (std::int32_t i = 1; i <= method.Count() && changed == nullptr; ++i)
        if (method.Param(i).Working.InUse && method.Param(i).Working.Kind == ParameterKind::Float)
            changed = &method.Param(i);
    ASSERT_NE(changed, nullptr);
    const double original = changed->Working.Value;
    // The stream was taken before this change, so a successful load brings back original and a
    // refused one leaves original + 1.
    changed->Working.Value = original + 1;

    RecordingHost host(*channels, clock, ContainerImage({{101, "x"}, {451, stored}}));
    EXPECT_FALSE(LoadStoredTestMethod(host, 502));
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0], iresourcebase::MissingEntryText(502));
    EXPECT_EQ(changed->Working.Value, original + 1);
    EXPECT_TRUE(host.calls.empty());

    EXPECT_TRUE(LoadStoredTestMethod(host, 451));
    EXPECT_EQ(changed->Working.Value, original);
    EXPECT_THAT(host.calls, testing::ElementsAre("grid", "tree"));
    EXPECT_TRUE(log.empty());
}

}  // namespace chosen_method

}  // namespace
