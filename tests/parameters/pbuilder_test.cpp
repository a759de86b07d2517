/*
 * Checks Pbuilder's pulse timing and sample combination against a definition set made by the
 * installed factories. Tests write Working values into the child set through Param, call Pbuilder,
 * and compare either the values it wrote back into that set or the sum it returned. The factories
 * have to be installed before the group's Init, because the child set is expected right after it.
 */
#include "parameters/pbuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

// A "PulseDefinition" group with its definition set made by the set factory.
class PulseDefinitionTest : public testing::Test {
protected:
    void SetUp() override {
        InstallParameterSetFactories(ProgramParameterFramework());
        p_parrecord group = parameter_test::Base("PulseDefinition", ParameterKind::Group);
        group.HasChildren = true;
        group.ChildSetType = 35;
        definition_.Init(group);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Param does not
        // dereference a null child set.
        ASSERT_NE(definition_.ChildSet, nullptr);
    }
    void TearDown() override {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    // Rebuilds the index before the lookup, so callers need no order of their own. The reference
    // points into the child set, so writing through it changes what Pbuilder reads.
    Tmethodparameter& Param(const std::string& name) {
        definition_.ChildSet->RebuildIndex();
        return definition_.ChildSet->ParamByName(name);
    }
    void SetLevels(std::int32_t levels, double delayMs, const std::vector<double>& periodsMs) {
        Param("Nlevels").Working.IntValue = levels;
        Param("DelayTime").Working.Value = delayMs;
        for (std::size_t i = 0; i < periodsMs.size(); ++i)
            Param("t" + std::to_string(i + 1)).Working.Value = periodsMs[i];
    }

    Tmethodparameter definition_;
};

TEST_F(PulseDefinitionTest, TimingAddsTheDelayAndTheUsedLevelsOnly) {
    struct Case {
        const char* name;
        std::int32_t levels;
        double delayMs;
        std::vector<double> periodsMs;  // t1.. as stored
        double intervalS;
        double pulseTimeMs;
    };
    // Two levels give 100 + 5 + 10 = 115 ms, stored as 0.115 s; t3 to t5 are left out. PulseTime
    // stays in milliseconds and is the smallest of the delay and the used periods, so a delay of 4
    // beats periods of 5. Six levels still add just t1 to t5: 10 + 15 = 25 ms.
    const Case cases[] = {
        {"two levels", 2, 100, {5, 10, 1, 1, 1}, 0.115, 5},
        {"delay below the edit minimum", 2, 4, {5, 5, 5, 5, 5}, 0.014, 4},
        {"one level ignores the rest", 1, 20, {7, 0.5, 0.5, 0.5, 0.5}, 0.027, 7},
        {"six levels add five periods", 6, 10, {1, 2, 3, 4, 5}, 0.025, 1},
        {"no level keeps the delay", 0, 30, {1, 1, 1, 1, 1}, 0.030, 30},
    };
    // The cases share one definition set, so a case has to write all five periods or it would
    // inherit those of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLevels(c.levels, c.delayMs, c.periodsMs);
        Pbuilder::UpdatePulseTiming(definition_);
        // Sums of a few decimal milliseconds: a relative 1e-12 covers their rounding.
        EXPECT_NEAR(Param("interval").Working.Value, c.intervalS, 1e-12 * c.intervalS);
        EXPECT_DOUBLE_EQ(Param("PulseTime").Working.Value, c.pulseTimeMs);
    }
}

TEST_F(PulseDefinitionTest, CombinationWeighsEachSampleByItsChoice) {
    struct Case {
        const char* name;
        std::int32_t levels;
        std::array<std::int32_t, 6> weights;  // Xdata0..Xdata5
        std::vector<double> samples;
        double expected;
    };
    // The expected sums fix the weight per choice index: 0 is +1, 1 is -1, 2 is 0, 3 is +0.5 and 4
    // is -0.5; -1 counts as +1 and 5 as 0. Xdata0 weighs the delay's sample, so the third case is
    // 8 * -0.5 + 3 - 1 = -2. Nlevels 1 takes samples 0 and 1, giving 1 + 2 = 3.
    const Case cases[] = {
        {"+1 and -1", 2, {2, 0, 1, 0, 0, 0}, {100, 3, 1, 0, 0, 0}, 2.0},
        {"+0.5 and -0.5", 2, {2, 3, 4, 0, 0, 0}, {100, 3, 1, 0, 0, 0}, 1.0},
        {"the delay by its own weight", 2, {4, 0, 1, 0, 0, 0}, {8, 3, 1, 0, 0, 0}, -2.0},
        {"unselected adds, unknown ignores", 2, {-1, 5, 0, 0, 0, 0}, {1, 50, 2, 0, 0, 0}, 3.0},
        {"levels beyond Nlevels take no part", 1, {0, 0, 0, 0, 0, 0}, {1, 2, 4, 8, 16, 32}, 3.0},
        {"levels beyond the samples take no part", 5, {0, 0, 0, 0, 0, 0}, {1, 2, 4}, 7.0},
        {"six levels use five", 6, {0, 0, 0, 0, 0, 0}, {1, 2, 4, 8, 16, 32, 64}, 63.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Param("Nlevels").Working.IntValue = c.levels;
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            Param("Xdata" + std::to_string(i)).Working.IntValue = c.weights[i];
        EXPECT_DOUBLE_EQ(Pbuilder::CombineLevelSamples(definition_, c.samples), c.expected);
    }
}

// Runs without the fixture, so no child set exists: the timing call has to return without touching
// one, and the combination has to yield 0 despite the samples.
TEST(PulseDefinition, AGroupWithoutDefinitionGivesNothing) {
    Tmethodparameter bare;
    Pbuilder::UpdatePulseTiming(bare);
    const double samples[] = {1, 2};
    EXPECT_EQ(Pbuilder::CombineLevelSamples(bare, samples), 0.0);
}

}  // namespace
