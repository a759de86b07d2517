// Automatic current ranging on the simulated instrument.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "instrument/i_config.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;

// A sweep of +-0.5 V over 100 kohm with ranging from 1 uA to 10 mA: each point comes on the
// most sensitive range that holds it, so even the microamperes near 0 V read within a count
// of the 1 uA range (on the fixed 1 mA range they would be off by up to a 0.3 uA count).
TEST_F(RunModelTest, AutomaticRangingReadsEachPointOnTheRangeThatHoldsIt) {
    ASSERT_TRUE(ReadCalibration());
    model->SetCell(CellModel::Resistor(100e3L));
    LinearSweep(*method_);
    Use({"E start", "E end", "E step", "Scanrate", "Current Range", "AutoCR"});
    SetOn("AutoCR", true);
    constexpr std::uint8_t kRange1uA = 7;
    constexpr std::uint8_t kRange10mA = 3;
    SetChoice("AutoCR.Min range", kRange1uA);
    SetChoice("AutoCR.Max range", kRange10mA);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    const std::vector<long double> levels = LinearSweepLevels(conf_);
    ASSERT_EQ(points.size(), levels.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(static_cast<double>(levels[i]));
        const long double expected = levels[i] / 100e3L;
        // The count of the range a 0.95 full scale puts the current on.
        std::uint8_t range = kRange1uA;
        while (range > kRange10mA &&
               std::fabs(expected) >= 0.95L * I_config::CurrentRangeFullScale(range, record_))
            --range;
        EXPECT_NEAR(static_cast<double>(points[i].current), static_cast<double>(expected),
                    static_cast<double>(1.5L * conf_.CurrentPerCount(range)));
    }
}

}  // namespace
}  // namespace simulator
