/*
 * Tests the rules that set limits, prefixes and row values of level lists, and the data point
 * arithmetic used with them. The list tests build a full method set, apply a rule to a list
 * parameter and read cells back by names such as "time[2]". The point tests are tables of inputs
 * and expected results and need no program state.
 */
#include "parameters/level_list_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parameters/g_parametersets.h"
#include "parameters/list_parameter.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

// The main method set with its "Levels" (potential) and "I_Levels" (current) lists.
class LevelListRules : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override {
        // The factories must be in place before the method set is built, because its child lists
        // are created through them.
        InstallParameterSetFactories(ProgramParameterFramework());
        method_ = std::make_unique<Tmainmethodparameters>();
        method_->RebuildIndex();
    }

    Tmethodparameter& Levels() { return method_->ParamByName("Levels"); }
    // Gives a reference into the live list, so a test can write a value through it as well as read
    // one.
    p_parrecord& Cell(const std::string& name) {
        return ChildList(Levels()).ParamByName(name).Working;
    }

    std::unique_ptr<Tmainmethodparameters> method_;
};

// An interval of 0.1 becomes the shortest level time, so time[2] rises from 0.05 to 0.1 while the
// 0.3 in time[3] stays. The interval arrives as a long double, yet the stored minimum must equal
// the double 0.1 exactly.
TEST_F(LevelListRules, TimeLimitsFollowTheIntervalAndRaiseShortLevels) {
    ASSERT_EQ(Levels().Working.Rows, 5);
    ChildList(Levels()).RebuildIndex();
    Cell("time[2]").Value = 0.05;
    Cell("time[3]").Value = 0.3;

    ApplyLevelTimeLimits(Levels(), 0.1L);

    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const p_parrecord& time = Cell("time[" + std::to_string(i) + "]");
        EXPECT_EQ(time.Min, 0.1);
        EXPECT_DOUBLE_EQ(time.Max, 429490176.0);
    }
    EXPECT_EQ(Cell("time[2]").Value, 0.1);
    EXPECT_EQ(Cell("time[3]").Value, 0.3);

    // Rows added later take row 1's maximum once clamped.
    ResizeListParameter(Levels(), 7);
    ClampLevelTimes(Levels());
    EXPECT_DOUBLE_EQ(Cell("time[7]").Max, 429490176.0);
    EXPECT_EQ(Levels().Working.Rows, 7);
}

TEST_F(LevelListRules, PotentialAndCurrentLimits) {
    ApplyLevelPotentialLimits(Levels(), 4.0001L);
    EXPECT_EQ(Cell("E[5]").Max, 4.0001);
    EXPECT_EQ(Cell("E[1]").Min, -4.0001);
    // The template gets the limit too, so rows made from it later start with the same bound.
    EXPECT_EQ(ChildList(Levels()).Template.Items(1)->Working.Max, 4.0001);

    // "I_Levels" is not in use in a potential-controlled method, so it is not in the index.
    Tmethodparameter* currents = nullptr;
    for (std::int32_t i = 1; i <= method_->Count(); ++i)
        if (method_->Param(i).Working.Name == "I_Levels") currents = &method_->Param(i);
    ASSERT_NE(currents, nullptr);
    ChildList(*currents).RebuildIndex();
    // An argument of 1e-4 gives bounds of plus and minus 4e-4, four times as much.
    ApplyLevelCurrentLimits(*currents, 5, 1e-4L);
    const p_parrecord& i2 = ChildList(*currents).ParamByName("I[2]").Working;
    EXPECT_DOUBLE_EQ(i2.Max, 4e-4);
    EXPECT_DOUBLE_EQ(i2.Min, -4e-4);
    EXPECT_EQ(i2.Prefix, -2);  // micro
    EXPECT_EQ(ChildList(*currents).ParamByName("time[2]").Working.Prefix, 0);
    SetLevelTimePrefix(*currents, -1);
    EXPECT_EQ(ChildList(*currents).ParamByName("time[2]").Working.Prefix, -1);
    EXPECT_EQ(ChildList(*currents).Template.Items(2)->Working.Prefix, -1);
    EXPECT_EQ(i2.Prefix, -2);
}

// Level lengths are counted in whole intervals and added: 5 and 3.2 at 0.001 give 5000 + 3200 =
// 8200.
TEST(LevelDataPoints, SumOfRoundedLevelLengths) {
    struct Case {
        std::vector<long double> times;
        long double interval;
        std::int64_t points;
    };
    const Case cases[] = {
        {{5, 3.2L}, 0.001L, 8200}, {{5, 3.1L}, 0.001L, 8100},
        {{16}, 1e-6L, 16000000},   {{16.000001L}, 1e-6L, 16000001},
        {{1.25L}, 0.5L, 2},  // 2.5 intervals: halves go to the even count
        {{1.75L}, 0.5L, 4},        {{}, 0.1L, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(CountDataPoints(c.times, c.interval), c.points);
    }
}

TEST(LevelDataPoints, LimitMessagePerAcquisitionMode) {
    const std::string hiSpeed =
        "Too many datapoints for HiSpeed mode >8192. Use standard mode, or reduce "
        "leveldurations, or increase interval time";
    const std::string fastScan =
        "Too many datapoints for Fastscan mode >16Msamples. Reduce leveldurations, or increase "
        "interval time";
    struct Case {
        std::int32_t dconfig;
        std::int64_t points;
        std::string message;  // empty for none
    };
    // Both limits are still allowed themselves: 8192 points pass in mode 2 and 8193 do not,
    // 16000000 pass in mode 6 and one more does not.
    const Case cases[] = {
        {0, 1'000'000'000, ""},    {1, 9000, ""}, {2, 8192, ""},       {2, 8193, hiSpeed},
        {3, 8200, hiSpeed},        {6, 8200, ""}, {6, 16'000'000, ""}, {6, 16'000'001, fastScan},
        {4, 16'000'001, fastScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dconfig << " " << c.points);
        EXPECT_EQ(DataPointLimitMessage(c.dconfig, c.points).value_or(""), c.message);
    }
}

TEST(LevelList, PretreatmentListsByExactName) {
    EXPECT_TRUE(IsPretreatmentList("Pretreatment"));
    EXPECT_TRUE(IsPretreatmentList("IPretreatment"));
    EXPECT_FALSE(IsPretreatmentList("pretreatment"));
    EXPECT_FALSE(IsPretreatmentList("Levels"));
}

}  // namespace
