// Corrosion sweeps on the simulated instrument: potentials counted from the open-circuit
// potential and the cyclic polarisation's reversal at its current limit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;

// Ecorr -0.45 V, icorr 0.1 mA, Tafel slopes 60 and 120 mV, without Rs and Cdl.
const CorrodingElectrode kElectrode{-0.45L, 1e-4L, 0.06L, 0.12L};

long double ButlerVolmer(long double eta) {
    return kElectrode.corrosionCurrentA * (std::pow(10.0L, eta / kElectrode.anodicTafelV) -
                                           std::pow(10.0L, -eta / kElectrode.cathodicTafelV));
}

class RunModelCorrosionTest : public RunModelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadCalibration());
        model->SetCell(CellModel::Corroding(kElectrode, 0, 0));
    }
};

// A polarisation resistance sweep of +-50 mV "vs Eoc": the open cell settles at Ecorr, and
// each point's current is the Butler-Volmer current at its own overpotential.
TEST_F(RunModelCorrosionTest, ASweepFromTheOpenCircuitPotentialPolarisesByItsOwnLevels) {
    Header(5, 1, 0);
    Use({"vs Eoc", "E start", "E end", "E step", "Scanrate", "Current Range"});
    SetOn("vs Eoc", true);
    SetInt("vs Eoc.Monitor time", 10);
    Set("E start", -0.05);
    Set("E end", 0.05);
    Set("E step", 0.01);
    Set("Scanrate", 0.01);
    SetChoice("Current Range", kRange1mA);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 11u);
    const std::vector<long double> etas =
        Branch(conf_, conf_.PotentialToDac(-0.05), conf_.PotentialToDac(0.05),
               conf_.PotentialStepToDac(0.01), true);
    ASSERT_EQ(etas.size(), points.size());
    const long double count = conf_.CurrentPerCount(kRange1mA);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(static_cast<double>(etas[i]));
        const long double expected = ButlerVolmer(etas[i]);
        EXPECT_NEAR(static_cast<double>(points[i].current), static_cast<double>(expected),
                    static_cast<double>(1e-3L * std::fabs(expected) + count));
    }
}

// Cyclic polarisation from -0.5 V towards 0 V with a 0.2 mA limit: the sweep turns at the
// first point past the limit (0.2 mA at 25 mV anodic of Ecorr: -0.424 V on the 2 mV steps)
// and comes back to its start.
TEST_F(RunModelCorrosionTest, CyclicPolarisationTurnsAtItsCurrentLimit) {
    CyclicPolarisation(*method_, -0.5, 0, 2e-4, 0.002, 0.01);
    Run();
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_GT(points.size(), 3u);
    std::size_t turn = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].x > points[turn].x) turn = i;
    const long double count = conf_.CurrentPerCount(kRange1mA);
    EXPECT_GT(points[turn].current, 2e-4L);
    EXPECT_LT(points[turn - 1].current, 2e-4L + count);
    EXPECT_NEAR(static_cast<double>(points[turn].x), -0.424, 0.001);
    // Back by the same steps to the start, the forward points each once more.
    EXPECT_EQ(points.size(), 2 * turn + 1);
    EXPECT_NEAR(static_cast<double>(points.back().x), -0.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(points.back().current),
                static_cast<double>(points.front().current), 2 * static_cast<double>(count));
}

}  // namespace
}  // namespace simulator
