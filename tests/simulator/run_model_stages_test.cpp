// Mixed-mode stages on the simulated instrument and the limits of the other techniques: the
// stages' limits, their levels relative to where the last stage ended and what the model
// refuses of them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;

// Time, current and potential of every stored point.
struct StagePoint {
    long double t;
    long double current;
    long double potential;
};

class RunModelStagesTest : public RunModelTest {
protected:
    void SetUp() override { ASSERT_TRUE(ReadCalibration()); }

    // The stage list with these many rows at a 10 ms interval on the 1 mA range.
    void Stages(std::int32_t rows) {
        Header(2, 2, 0);
        Use({"Stages", "Interval time", "Current Range"});
        Set("Interval time", 0.01);
        SetChoice("Current Range", kRange1mA);
        SetRows("Stages", rows);
    }
    void Stage(std::int32_t i, std::int32_t mode) {
        SetChoice("Stages.Mode[" + std::to_string(i) + "]", mode);
    }
    void Property(std::int32_t i, const std::string& name, double value) {
        Set("Stages.Properties[" + std::to_string(i) + "]." + name, value);
    }
    void Switch(std::int32_t i, const std::string& name) {
        SetOn("Stages.Properties[" + std::to_string(i) + "]." + name, true);
    }

    std::vector<StagePoint> Points() const {
        std::vector<StagePoint> points;
        for (std::int32_t i = 1; i <= list->Count(); ++i) {
            const TZtLine& line = list->GetResult(i);
            for (std::int32_t row = 1; row <= line.Count(); ++row)
                points.push_back({line.Get(1, row), line.Get(2, row), line.Get(3, row)});
        }
        return points;
    }
};

// A sweep stage on 1 kohm with "Until I>" 0.3 mA: the stage ends with the first point past
// the limit, and the next stage runs, unless the stage ends the whole scan.
TEST_F(RunModelStagesTest, ALimitEndsTheStageOrTheScan) {
    model->SetCell(CellModel::Resistor(1000));
    const long double count = conf_.CurrentPerCount(kRange1mA);
    for (const bool endsScan : {false, true}) {
        SCOPED_TRACE(endsScan ? "ends the scan" : "ends the stage");
        list->Clear();
        method_ = std::make_unique<Tmainmethodparameters>();
        Stages(2);
        Stage(1, 0);
        Property(1, "E applied", 0);
        Switch(1, "SweepE");
        Property(1, "SweepE.E end", 1);
        Property(1, "SweepE.scanrate", 0.5);
        Switch(1, "Until I>");
        Property(1, "Until I>.value", 3e-4);
        if (endsScan) Switch(1, "ExitScanOnThres");
        Stage(2, 2);
        Property(2, "Duration", 0.05);
        Run();
        EXPECT_EQ(model->Refusal(), "");
        const std::vector<StagePoint> points = Points();
        // 5 mV per point from 0 V: 0.3 V is reached at the 61st point, so the 62nd is past it.
        ASSERT_EQ(points.size(), endsScan ? 62u : 67u);
        EXPECT_GT(points[61].current, 3e-4L);
        EXPECT_LT(points[60].current, 3e-4L + count);
        if (!endsScan) {
            EXPECT_NEAR(static_cast<double>(points.back().current), 0.0, 2 * count);
        }
    }
}

// An open-cell stage finds the corrosion potential; an E stage relative to it polarises the
// electrode by its own level, and the Butler-Volmer current follows.
TEST_F(RunModelStagesTest, ARelativeLevelCountsFromWhereTheLastStageEnded) {
    CorrodingElectrode electrode;
    electrode.corrosionPotentialV = -0.45L;
    electrode.corrosionCurrentA = 1e-4L;
    electrode.anodicTafelV = 0.06L;
    electrode.cathodicTafelV = 0.12L;
    model->SetCell(CellModel::Corroding(electrode, 0, 0));
    Stages(2);
    Stage(1, 2);
    Property(1, "Duration", 0.1);
    Stage(2, 0);
    Property(2, "E applied", 0.05);
    Property(2, "Duration", 0.1);
    Switch(2, "E vs Eprev");
    Run();
    const std::vector<StagePoint> points = Points();
    ASSERT_EQ(points.size(), 20u);
    // The potential within 0.2 mV (the potential word's resolution and the DAC's step).
    EXPECT_NEAR(static_cast<double>(points[9].potential), -0.45, 2e-4);
    EXPECT_NEAR(static_cast<double>(points[19].potential), -0.40, 2e-4);
    // icorr (10^(50/60) - 10^(-50/120)), within 1 % for the DAC's step at 8 % per mV.
    const double expected = 1e-4 * (std::pow(10.0, 50.0 / 60) - std::pow(10.0, -50.0 / 120));
    EXPECT_NEAR(static_cast<double>(points[19].current), expected, 0.01 * expected);
}

// Chronopotentiometry at 0.1 mA on 1 kohm and 1 mF in series with "Thresholds" E max 0.3 V:
// E = I R + I t / C passes 0.3 V after 2 s, and the scan ends with that point.
TEST_F(RunModelStagesTest, APotentialLimitEndsAChronopotentiometry) {
    model->SetCell(CellModel::SeriesRc(1000, 1e-3L));
    Header(2, 1, translator_test::kGalvanostatic);
    Use({"I_Levels", "Interval time", "Current Range", "Thresholds"});
    Set("Interval time", 0.1);
    SetRows("I_Levels", 1);
    Set("I_Levels.I[1]", 1e-4);
    Set("I_Levels.time[1]", 5);
    SetChoice("Current Range", kRange1mA);
    SetOn("Thresholds", true);
    Set("Thresholds.E max", 0.3);
    Set("Thresholds.E min", -0.3);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<StagePoint> points = Points();
    ASSERT_EQ(points.size(), 21u);
    EXPECT_GT(points.back().current, 0.3L);
    EXPECT_LT(points[19].current, 0.3L + conf_.PotentialPerCount(0));
}

TEST_F(RunModelStagesTest, StagesTheModelCannotRunEndTheScanWithTheErrorRecord) {
    model->SetCell(CellModel::Resistor(1000));
    const struct {
        const char* name;
        std::int32_t mode;
        const char* setting;
        std::string refusal;
    } cases[] = {
        {"resistance control", 3, nullptr, "resistance control is not simulated"},
        {"power control", 4, nullptr, "power control is not simulated"},
        {"AC excitation", 0, "Define Eac", "AC excitation in a mixed-mode stage is not simulated"},
        {"a rate limit", 0, "Until dI/dt>",
         "stop conditions other than the potential and current limits are not simulated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        method_ = std::make_unique<Tmainmethodparameters>();
        Stages(1);
        Stage(1, c.mode);
        Property(1, "Duration", 0.1);
        if (c.setting != nullptr) Switch(1, c.setting);
        Run(1000);
        EXPECT_EQ(model->Refusal(), c.refusal);
        EXPECT_EQ(model->RecordsSent(), 0u);
        EXPECT_EQ(channel.state, ChannelState::Idle);
    }
}

}  // namespace
}  // namespace simulator
