/*
 * Feeds small hand-computed curves into the charge, capacity, power and energy calculations and
 * compares the resulting columns. A point is x, y and z: x is time or potential, and y and z are
 * the two signals, whose roles depend on the view kind. Charge is a running sum of current times
 * time step, and the first point borrows the first step, so the sum does not start at zero.
 * Results go into charge_ or into a result's own extra lines, and an input that cannot be computed
 * is reported through a note or an empty return.
 */
#include "app/charge_tools.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/result_view_setup.h"
#include "tests/app/app_test_support.h"

namespace {

using Points = std::vector<std::array<long double, 3>>;

// The view kind of results over time with both signals, whose x is the time.
constexpr std::uint8_t kChrono = 7;

class ChargeToolsTest : public app_test::ChannelFixture {
protected:
    ChargeToolsTest() { charge_.Clear(); }

    // Empties the result first, so a test can fill the same result again inside a loop without the
    // points piling up.
    TD_result& Scan(std::int32_t i, const Points& points) {
        TD_result& result = results_->GetResult(i);
        result.SetCount(0);
        for (const auto& p : points) result.Append(p[0], p[1], p[2]);
        return result;
    }
    static std::vector<long double> Column(TZtLine& line, std::int32_t c) {
        std::vector<long double> values;
        for (std::int32_t i = 1; i <= line.Count(); ++i) values.push_back(line.Get(c, i));
        return values;
    }
    void ExpectColumn(TZtLine& line, std::int32_t c, const std::vector<long double>& expected) {
        // The size check below leaves only this helper when it fails, not the calling test. It
        // also keeps the loop from reading past the end of the expected values.
        const std::vector<long double> values = Column(line, c);
        ASSERT_EQ(values.size(), expected.size());
        // Sums of a few products of short decimals: a few ulps at most.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(static_cast<double>(values[i]), static_cast<double>(expected[i]), 1e-12)
                << "point " << i + 1;
    }

    TZtdata charge_;
};

TEST_F(ChargeToolsTest, CurvesOverTimeRunFromTheFirstStep) {
    struct Case {
        ExtraPlotChoice choice;
        std::vector<long double> y;
        const char* yLabel;
        const char* header;
    };
    // The steps are 1, 1 and 2 s, the first one borrowed: charge is 1·1 = 1, then 1 + 2·1 = 3,
    // then 3 + 3·2 = 9. Capacity is that charge as a percentage of the nominal charge 10. Power is
    // y·z, and energy sums it over the same steps: 2, 6, 18.
    const Case cases[] = {
        {ExtraPlotChoice::ChargeOverTime, {1, 3, 9}, "Charge", "Charge/C"},
        {ExtraPlotChoice::CapacityOverTime, {10, 30, 90}, "Capacity /%", "Cap%"},
        {ExtraPlotChoice::PowerOverTime, {2, 4, 6}, "Power", "P/W"},
        {ExtraPlotChoice::EnergyOverTime, {2, 6, 18}, "Energy", "U/J"},
    };
    Scan(1, {{0, 1, 2}, {1, 2, 2}, {3, 3, 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const auto labels = ComputeExtraPlot(*results_, c.choice, 10, kChrono, 0, charge_);
        ASSERT_TRUE(labels);
        EXPECT_EQ(labels->xLabel, "time");
        EXPECT_EQ(labels->yLabel, c.yLabel);
        EXPECT_EQ(labels->chargeHeader, c.header);
        ASSERT_EQ(charge_.LineCount(), 1);
        ExpectColumn(*charge_.GetLine(1), 2, c.y);
        ExpectColumn(*charge_.GetLine(1), 1, {0, 1, 3});
    }
}

// A sweep's x is its potential: its points follow each other at the step over the scan rate,
// here 0.01 V at 0.05 V/s, 0.2 s, also after the turn at 0.12 V. The curve runs over that time.
TEST_F(ChargeToolsTest, CurvesOverTimeOfASweepStepByTheScanRate) {
    struct Case {
        ExtraPlotChoice choice;
        std::vector<long double> y;
    };
    // With 0.2 s per point the charge is 1·0.2 = 0.2, then 0.6, 1.2 and 2.0. The last step goes
    // back from 0.12 to 0.11 V and still adds 4·0.2, so the size of the step counts and not its
    // sign.
    const Case cases[] = {
        {ExtraPlotChoice::ChargeOverTime, {0.2L, 0.6L, 1.2L, 2.0L}},
        {ExtraPlotChoice::CapacityOverTime, {2, 6, 12, 20}},
        {ExtraPlotChoice::PowerOverTime, {0.5L, 1, 1.5L, 2}},
        {ExtraPlotChoice::EnergyOverTime, {0.1L, 0.3L, 0.6L, 1.0L}},
    };
    Scan(1, {{0.10L, 1, 0.5L}, {0.11L, 2, 0.5L}, {0.12L, 3, 0.5L}, {0.11L, 4, 0.5L}});
    for (const std::uint8_t kind : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << int(kind) << ", choice " << static_cast<int>(c.choice));
            const auto labels = ComputeExtraPlot(*results_, c.choice, 10, kind, 0.05L, charge_);
            ASSERT_TRUE(labels);
            EXPECT_EQ(labels->note, "");
            // The time starts at one step and not at 0, unlike a curve whose x is already time.
            ExpectColumn(*charge_.GetLine(1), 1, {0.2L, 0.4L, 0.6L, 0.8L});
            ExpectColumn(*charge_.GetLine(1), 2, c.y);
            ExpectColumn(*charge_.GetLine(1), 3, {0.5L, 0.5L, 0.5L, 0.5L});
        }
    }

    // Without a scan rate a potential step cannot be turned into seconds. The call still returns
    // labels, but the line has no points and the note gives the reason.
    const auto labels =
        ComputeExtraPlot(*results_, ExtraPlotChoice::ChargeOverTime, 10, 0, 0, charge_);
    ASSERT_TRUE(labels);
    EXPECT_EQ(charge_.GetLine(1)->Count(), 0);
    EXPECT_NE(labels->note.find("scan rate is 0"), std::string::npos);
}

// Efficiency is the cathodic charge over the anodic one: 1.8 of 2 gives 90 % and 1 of 4 gives 25
// %. Capacity per cycle takes just the anodic charge against the nominal 10, so 2 gives 20 % and 4
// gives 40 %. The x column holds the result's number.
TEST_F(ChargeToolsTest, PerCycleChoicesPutOnePointPerResult) {
    Scan(1, {{0, 2, 1}, {1, -1.8L, 1}});
    for (std::int32_t k = 2; k <= 5; ++k) Scan(k, {{0, 4, 1}, {1, -1, 1}});
    const auto labels =
        ComputeExtraPlot(*results_, ExtraPlotChoice::CoulombicEfficiency, 10, kChrono, 0, charge_);
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->xLabel, "cycles");
    EXPECT_EQ(labels->xUnit, "");
    ExpectColumn(*charge_.GetLine(1), 1, {1, 2, 3, 4, 5});
    ExpectColumn(*charge_.GetLine(1), 2, {90, 25, 25, 25, 25});

    ComputeExtraPlot(*results_, ExtraPlotChoice::CapacityPerCycle, 10, kChrono, 0, charge_);
    ExpectColumn(*charge_.GetLine(1), 2, {20, 40, 40, 40, 40});
}

// The energy choices weigh each point's charge with its potential: result 1 delivers 2·3 J and
// takes back 1.8·1 J, result 2 delivers 4·0.5 J and takes back 1·2 J.
TEST_F(ChargeToolsTest, EnergyChoicesPutOnePointPerResult) {
    Scan(1, {{0, 2, 3}, {1, -1.8L, 1}});
    Scan(2, {{0, 4, 0.5L}, {1, -1, 2}});
    struct Case {
        ExtraPlotChoice choice;
        std::vector<long double> y;
        const char* yLabel;
        const char* yUnit;
        const char* header;
    };
    // Result 1 returns 1.8 J of 6 J, which is 30 %, and result 2 returns 2 J of 2 J, which is 100
    // %. The charge alone would give 90 % and 25 %, so mixing up the two efficiencies would show
    // here.
    const Case cases[] = {
        {ExtraPlotChoice::EnergyEfficiency, {30, 100}, "Energy eff. /%", "", "U%"},
        {ExtraPlotChoice::AnodicEnergyPerCycle, {6, 2}, "Energy", "J", "U/J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const auto labels = ComputeExtraPlot(*results_, c.choice, 10, kChrono, 0, charge_);
        ASSERT_TRUE(labels);
        EXPECT_EQ(labels->xLabel, "cycles");
        EXPECT_EQ(labels->yLabel, c.yLabel);
        EXPECT_EQ(labels->yUnit, c.yUnit);
        EXPECT_EQ(labels->chargeHeader, c.header);
        ExpectColumn(*charge_.GetLine(1), 1, {1, 2});
        ExpectColumn(*charge_.GetLine(1), 2, c.y);
    }
}

// The anodic charge is the divisor. Result 1 has no cathodic part and keeps its point, as 0 over 5
// is a valid quotient; result 2 has no anodic part and is left out, which the note mentions. A
// nominal charge of 0 leaves no capacity point at all.
TEST_F(ChargeToolsTest, ZeroDivisorsLeaveOutAndSaySo) {
    Scan(1, {{0, 2, 1}, {1, 3, 1}});    // no cathodic part
    Scan(2, {{0, -1, 1}, {1, -1, 1}});  // no anodic part
    auto labels =
        ComputeExtraPlot(*results_, ExtraPlotChoice::CoulombicEfficiency, 1, kChrono, 0, charge_);
    ASSERT_TRUE(labels);
    ExpectColumn(*charge_.GetLine(1), 1, {1});
    EXPECT_FALSE(labels->note.empty());

    labels = ComputeExtraPlot(*results_, ExtraPlotChoice::CapacityOverTime, 0, kChrono, 0, charge_);
    ASSERT_TRUE(labels);
    EXPECT_EQ(charge_.GetLine(1)->Count(), 0);
    EXPECT_NE(labels->note.find("NominalCharge"), std::string::npos);
}

TEST_F(ChargeToolsTest, TooShortACurrentResultChangesNothing) {
    Scan(1, {{0, 1, 1}});
    // A marker point: finding it unchanged afterwards proves that the refused call left the
    // earlier plot alone.
    charge_.GetLine(1)->Append(7, 7, 7);
    EXPECT_FALSE(
        ComputeExtraPlot(*results_, ExtraPlotChoice::ChargeOverTime, 1, kChrono, 0, charge_));
    ExpectColumn(*charge_.GetLine(1), 1, {7});
}

// The group and kind decide which signal is integrated. With a step of 2, z gives 5·2 = 10, then
// 22 and 36, while y gives 2, 6 and 12. For the sweep at scan rate 4 the step lasts 2/4 = 0.5 s,
// so y gives 0.5, 1.5 and 3.
TEST_F(ChargeToolsTest, ChargePlotFollowsTheViewKind) {
    struct Case {
        const char* name;
        std::int32_t group, kind;
        long double scanRate;
        std::vector<long double> y, z;
    };
    // Points (0, 1, 5), (2, 2, 6), (4, 3, 7): first step 2. Where the current moves to z, the
    // first point's moves too: z(1) is the start current of the electrolysis report.
    const Case cases[] = {
        {"chronopotentiometry integrates z", 2, 3, 0, {10, 22, 36}, {5, 6, 7}},
        {"chronoamperometry moves the current", 2, 2, 0, {2, 6, 12}, {1, 2, 3}},
        {"sweep turns the step into time", 0, 0, 4, {0.5L, 1.5L, 3}, {1, 2, 3}},
        {"sweep without scan rate stays a copy", 1, 0, 0, {1, 2, 3}, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan(1, {{0, 1, 5}, {2, 2, 6}, {4, 3, 7}});
        const std::string note = BuildChargePlot(*results_, c.group, c.kind, c.scanRate, charge_);
        // A note is expected just for the sweep without a scan rate, the row whose points stay a
        // copy; kinds 2 and 3 need no scan rate because their x is already time.
        EXPECT_EQ(note.empty(), c.scanRate != 0 || c.kind == 2 || c.kind == 3);
        ASSERT_GE(charge_.LineCount(), 1);
        ExpectColumn(*charge_.GetLine(1), 2, c.y);
        ExpectColumn(*charge_.GetLine(1), 3, c.z);
    }
    // These groups have no charge plot. The loop above left a line in charge_, so a count of 0
    // shows that the call removes the old plot and does not just skip the work.
    for (std::int32_t group : {3, 4, 5}) {
        SCOPED_TRACE(group);
        BuildChargePlot(*results_, group, 0, 1, charge_);
        EXPECT_EQ(charge_.LineCount(), 0);
    }
}

// Here the outcome goes into the result's own first extra line. The charge is 1·2 = 2 and then 2 +
// 2·2 = 6, and the currents 1 and 2 take the place of z from the first point on.
TEST_F(ChargeToolsTest, DerivedLinesTakeTheFirstCurrentOverToo) {
    Scan(1, {{0, 1, 5}, {2, 2, 6}});
    EXPECT_EQ(RefreshDerivedLines(*results_, 2, 7, 0, charge_), "");
    TZtLine& line = *results_->GetResult(1).ExtraLines.GetLine(1);
    ExpectColumn(line, 2, {2, 6});
    ExpectColumn(line, 3, {1, 2});
}

// A lone point used to stay a copy, so the electrolysis report read the potential (or time)
// as its start current and the current as its charge.
TEST_F(ChargeToolsTest, LonePointGetsNoChargeAndItsCurrentMoves) {
    struct Case {
        const char* name;
        std::int32_t kind;
        long double scanRate;
        long double y, z;
    };
    // The point (3, 0.5, 0.2): no step, so no time passes and no charge flows.
    const Case cases[] = {
        {"chronopotentiometry keeps z", 3, 0, 0, 0.2L},
        {"chronoamperometry moves the current", 2, 0, 0, 0.5L},
        {"sweep moves the current", 0, 4, 0, 0.5L},
        {"sweep without scan rate needs no step", 0, 0, 0, 0.5L},
    };
    // Both ways of deriving the line must agree on a lone point. The scan rate of 0 brings no note
    // here, since there is no step to convert into time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan(1, {{3, 0.5L, 0.2L}});
        EXPECT_EQ(BuildChargePlot(*results_, 2, c.kind, c.scanRate, charge_), "");
        ExpectColumn(*charge_.GetLine(1), 1, {3});
        ExpectColumn(*charge_.GetLine(1), 2, {c.y});
        ExpectColumn(*charge_.GetLine(1), 3, {c.z});

        // Filled again so that the second calculation starts from the same point as the first.
        Scan(1, {{3, 0.5L, 0.2L}});
        EXPECT_EQ(RefreshDerivedLines(*results_, 2, c.kind, c.scanRate, charge_), "");
        TZtLine& derived = *results_->GetResult(1).ExtraLines.GetLine(1);
        ExpectColumn(derived, 2, {c.y});
        ExpectColumn(derived, 3, {c.z});
    }
}

// The time step is the potential step over the scan rate: 0.002 V at 0.1 V/s is 0.02 s. Result 1
// gets its copy of the method before Choose selects another one for result 2, so the edited values
// belong to result 1. The method of result 2 yields 0 instead of a division by zero.
TEST_F(ChargeToolsTest, CvTimeStepsUseTheQuantisedStepAndZeroWithoutScanRate) {
    Choose(1, 0);
    Method().ParamByName("E step").Working.Value = 0.002;
    Method().ParamByName("Scanrate").Working.Value = 0.1;
    results_->GetResult(1).MethodSet.Assign(Method());
    results_->GetResult(1).MethodSet.RebuildIndex();
    Choose(2, 0);
    results_->GetResult(2).MethodSet.Assign(Method());
    results_->GetResult(2).MethodSet.RebuildIndex();
    const std::vector<long double> steps = CvTimeSteps(*results_, conf_);
    ASSERT_EQ(steps.size(), 2u);
    // At 0.1 V/s a tolerance of 1e-9 s leaves room for a deviation of 1e-10 V in the step.
    EXPECT_NEAR(static_cast<double>(steps[0]), 0.02, 1e-9);  // the DAC's step is not 2 mV exactly
    EXPECT_EQ(steps[1], 0);
}

}  // namespace
