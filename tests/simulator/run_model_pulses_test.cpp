// The pulse builder and logarithmic timing on the simulated instrument.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;

// On 1 kohm every period's sample is its potential over R, so the host's weighted sum shows
// whether each sample reached its place: a delay at the staircase level b weighted 0, then
// b + 50 mV weighted +1, b - 50 mV weighted -1 and b + 100 mV weighted +0.5 give
// (0.1 V + 0.5 (b + 0.1 V)) / R.
TEST_F(RunModelTest, PulseBuilderSendsEachPeriodsSampleWhereTheHostCombinesIt) {
    ASSERT_TRUE(ReadCalibration());
    model->SetCell(CellModel::Resistor(1000));
    Header(3, 7, 0);
    Use({"PulseDefinition", "E start", "E end", "E step", "Current Range"});
    Set("E start", -0.2);
    Set("E end", 0.2);
    Set("E step", 0.01);
    SetChoice("Current Range", kRange1mA);
    SetInt("PulseDefinition.Nlevels", 3);
    Set("PulseDefinition.DelayTime", 20);
    SetInt("PulseDefinition.Xdata0", 2);
    const struct {
        const char* e;
        double volts;
        const char* t;
        const char* weight;
        std::int32_t index;
    } levels[] = {
        {"PulseDefinition.E1", 0.05, "PulseDefinition.t1", "PulseDefinition.Xdata1", 0},
        {"PulseDefinition.E2", -0.05, "PulseDefinition.t2", "PulseDefinition.Xdata2", 1},
        {"PulseDefinition.E3", 0.1, "PulseDefinition.t3", "PulseDefinition.Xdata3", 3},
    };
    for (const auto& level : levels) {
        Set(level.e, level.volts);
        Set(level.t, 5);
        SetInt(level.weight, level.index);
    }
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 41u);
    // Within a few counts of the 1 mA range: the sum of three samples, each rounded.
    const long double count = conf_.CurrentPerCount(kRange1mA);
    for (const Point& p : points) {
        SCOPED_TRACE(static_cast<double>(p.x));
        const long double expected = (0.1L + 0.5L * (p.x + 0.1L)) / 1000;
        EXPECT_NEAR(static_cast<double>(p.current), static_cast<double>(expected),
                    static_cast<double>(3 * count));
    }
}

// Logarithmic timing at 10 points per decade: a 1 s level at 1 ms takes 24 points whose
// intervals grow by a quarter plus 10 us each, so the series R-C cell's current decays to
// each point's own time: 0.2 V / R exp(-t / (R C)).
TEST_F(RunModelTest, LogarithmicTimingSpacesTheLevelsPointsWider) {
    ASSERT_TRUE(ReadCalibration());
    const long double r = 1000, c = 500e-6L;
    model->SetCell(CellModel::SeriesRc(r, c));
    LogTimedChronoamperometry(*method_);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 48u);
    // The steps in 10 us: 100, then step + step / 4 + 1 (at most 50000).
    std::uint32_t step = 100;
    long double t = 0;
    const long double level = conf_.DacToPotential(conf_.PotentialToDac(0.2));
    for (std::size_t k = 0; k < 24; ++k) {
        SCOPED_TRACE(k);
        t += step * 1e-5L;
        step = std::min<std::uint32_t>(step + step / 4 + 1, 50000);
        EXPECT_NEAR(static_cast<double>(points[k].current),
                    static_cast<double>(level / r * std::exp(-t / (r * c))),
                    static_cast<double>(conf_.CurrentPerCount(kRange1mA)));
    }
}

}  // namespace
}  // namespace simulator
