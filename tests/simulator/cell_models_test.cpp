/*
 * Checks the linear cell circuits against values known independently of the implementation:
 * closed-form step currents, limiting impedances and superposition. The staircase test ties the
 * parts together, driving a CellState and a simulation built from one CellModel through the same
 * levels and comparing both with a sum over the model's own StepResponse. That sum is only as good
 * as StepResponse, which the first test pins to hand-worked currents.
 */
#include "simulator/cell_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "simulator/cell_simulation.h"

namespace simulator {
namespace {

// Worked by hand from the circuits: a step of 1 V on R, on R + C and on Rs + (Rct || Cdl).
TEST(CellModel, StepResponsesFollowTheCircuits) {
    const long double r = 1000, c = 1e-4, rs = 100, rct = 900, cdl = 1e-3;
    const long double tauRc = 0.1L;                        // R C
    // The 1000 is rs + rct, so this divisor has to change with either resistance.
    const long double tauRandles = cdl * rs * rct / 1000;  // Cdl (Rs || Rct) = 0.09 s
    const struct {
        const char* name;
        CellModel cell;
        long double t;
        long double amperes;
    } cases[] = {
        {"resistor at once", CellModel::Resistor(r), 0, 1e-3L},
        {"resistor later", CellModel::Resistor(r), 5, 1e-3L},
        {"RC at once", CellModel::SeriesRc(r, c), 0, 1e-3L},
        {"RC after one time constant", CellModel::SeriesRc(r, c), tauRc,
         1e-3L / std::numbers::e_v<long double>},
        {"RC charged", CellModel::SeriesRc(r, c), 100, 0},
        {"Randles at once", CellModel::Randles(rs, rct, cdl), 0, 1 / rs},
        {"Randles after one time constant", CellModel::Randles(rs, rct, cdl), tauRandles,
         1 / (rs + rct) + (1 / rs - 1 / (rs + rct)) / std::numbers::e_v<long double>},
        {"Randles settled", CellModel::Randles(rs, rct, cdl), 100, 1 / (rs + rct)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(static_cast<double>(k.cell.StepResponse(k.t)), static_cast<double>(k.amperes),
                    1e-15);
    }
}

TEST(CellModel, ImpedanceTendsToTheCircuitsLimits) {
    const CellModel randles = CellModel::Randles(100, 900, 1e-6);
    // Near zero frequency Cdl blocks and Rs + Rct = 1000 ohm remains; at 1e9 Hz it shorts Rct and
    // leaves Rs = 100 ohm.
    EXPECT_NEAR(static_cast<double>(std::abs(randles.Impedance(1e-6L))), 1000, 1e-6);
    EXPECT_NEAR(static_cast<double>(std::abs(randles.Impedance(1e9L))), 100, 1e-3);
    // At the charge-transfer corner 1 / (2 pi Rct Cdl) the semicircle's top: -Rct / 2.
    const long double corner = 1 / (2 * std::numbers::pi_v<long double> * 900 * 1e-6L);
    // Here omega Rct Cdl = 1, so Z = 100 + 900 / (1 + j) = 550 - 450j.
    EXPECT_NEAR(static_cast<double>(randles.Impedance(corner).imag()), -450, 1e-9);
    EXPECT_NEAR(static_cast<double>(randles.Impedance(corner).real()), 550, 1e-9);
    const CellModel rc = CellModel::SeriesRc(10, 1e-3);
    // R C = 10 * 1e-3 = 1e-2 s, and at this frequency the capacitor's reactance equals R, hence
    // -10 ohm.
    const long double f = 1 / (2 * std::numbers::pi_v<long double> * 1e-2L);
    EXPECT_NEAR(static_cast<double>(rc.Impedance(f).imag()), -10, 1e-9);
    EXPECT_EQ(CellModel::Resistor(47).Impedance(123), std::complex<long double>(47, 0));
}

// The state's and the simulation's step-by-step current must equal the sum of every step's
// response.
TEST(CellState, StaircaseMatchesTheSumOfStepResponses) {
    const CellModel cells[] = {CellModel::Resistor(220), CellModel::SeriesRc(1000, 2e-5),
                               CellModel::Randles(50, 700, 3e-5)};
    // The repeated 0.35 adds a step of zero height, and the later levels bring falling steps and a
    // change of sign.
    const std::vector<long double> levels = {0.1L, 0.35L, 0.35L, -0.2L, 0.0L, 0.6L, 0.55L};
    const long double dt = 0.007L;
    for (const CellModel& cell : cells) {
        CellState state(cell);
        const auto simulation = SimulateCell(cell);
        for (std::size_t n = 0; n < levels.size(); ++n) {
            state.Apply(levels[n]);
            state.Advance(dt);
            const long double simulated = simulation->HoldPotential(levels[n], dt).current;
            long double sum = 0;
            // Step k starts at k dt and is read at (n + 1) dt, so its age is (n - k + 1) dt; the
            // first level counts as a jump from 0 V. For n = 1 the sum is 0.1 S(2 dt) + 0.25
            // S(dt), S being the step response.
            for (std::size_t k = 0; k <= n; ++k)
                sum += (levels[k] - (k == 0 ? 0 : levels[k - 1])) *
                       cell.StepResponse((n - k + 1) * dt);
            EXPECT_NEAR(static_cast<double>(state.Current()), static_cast<double>(sum), 1e-15);
            EXPECT_NEAR(static_cast<double>(simulated), static_cast<double>(sum), 1e-14);
        }
    }
}

TEST(CellModel, RefusesElementsThatAreNotPositive) {
    EXPECT_THROW(CellModel::Resistor(0), std::invalid_argument);
    EXPECT_THROW(CellModel::SeriesRc(10, -1e-6), std::invalid_argument);
    EXPECT_THROW(CellModel::Randles(10, 100, 0), std::invalid_argument);
    // NaN compares false with everything, so a plain "value <= 0" check would let it through.
    EXPECT_THROW(CellModel::Randles(std::nan(""), 100, 1e-6), std::invalid_argument);
}

}  // namespace
}  // namespace simulator
