// Potentiometric stripping on the simulated instrument.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "simulator/program_instruments_cells.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;

// The default couple held at 0 V (all reduced), then oxidised by a constant 50 uA: as in
// chronopotentiometry, E = E0 + (RT/F) ln(u / (1 - u)) with u = sqrt(t / tau), so dt/dE peaks
// where u^2 (1 - u) does, at u = 2/3: E0 + (RT/F) ln 2 = E0 + 17.8 mV, plus the 2.5 mV that
// the current drops over Rs (50 ohm). Each bin's potential is its centre.
TEST_F(RunModelTest, StrippingCurrentCrossesTheWindowSlowestAtTheFormalPotential) {
    ASSERT_TRUE(ReadCalibration());
    model->SetCell(ProgramCellNamed("redox"));
    Header(3, 4, 0);
    Use({"E start", "E end", "Deposition time", "Current stripping", "Current Range"});
    Set("E start", 0);
    Set("E end", 0.5);
    SetInt("Deposition time", 2);
    SetOn("Current stripping", true);
    Set("Current stripping.Stripping current", 5e-5);
    SetChoice("Current Range", kRange1mA);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 1024u);
    std::size_t peak = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].current > points[peak].current) peak = i;
    // Within two bins of 0.5 mV.
    EXPECT_NEAR(static_cast<double>(points[peak].x), 0.25 + 0.0178 + 0.0025, 0.001);
    EXPECT_NEAR(static_cast<double>(points[0].x), 0.5 / 2048, 2e-4);
    EXPECT_GT(points[peak].current, 0.0L);
}

}  // namespace
}  // namespace simulator
