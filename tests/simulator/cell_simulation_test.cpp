#include "simulator/cell_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace simulator {
namespace {

constexpr long double kF = 96485.33212L;
constexpr long double kR = 8.314462618L;

// Under a held current each plain circuit's potential has a closed form: I R, I R + I t / C,
// and I Rs + I Rct (1 - exp(-t / (Rct Cdl))).
TEST(CellSimulation, CurrentControlGivesTheCircuitsPotentials) {
    const long double i = 2e-4L, r = 1500, c = 1e-4L, rs = 100, rct = 900, cdl = 1e-3L;
    const long double dt = 0.01L;
    const struct {
        const char* name;
        CellModel cell;
        long double (*potential)(long double t);
    } cases[] = {
        {"resistor", CellModel::Resistor(r), [](long double) { return 2e-4L * 1500; }},
        {"series RC", CellModel::SeriesRc(r, c),
         [](long double t) { return 2e-4L * 1500 + 2e-4L * t / 1e-4L; }},
        {"Randles", CellModel::Randles(rs, rct, cdl),
         [](long double t) { return 2e-4L * 100 + 2e-4L * 900 * -std::expm1(-t / 0.9L); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto sim = SimulateCell(k.cell);
        for (int n = 1; n <= 300; ++n) {
            const CellReading& reading = sim->HoldCurrent(i, dt);
            EXPECT_EQ(reading.current, i);
            EXPECT_NEAR(static_cast<double>(reading.potential),
                        static_cast<double>(k.potential(n * dt)), 1e-12);
        }
    }
}

// A reversible couple without Rs and Cdl under a staircase: the current at each step's end is
// the superposition of the Cottrell responses of the jumps of the surface fraction, summed here
// in full over a run of 20000 steps; the bounded memory must follow it to 1e-6 of the current
// one whole jump gives after one step.
TEST(CellSimulation, RedoxStaircaseFollowsTheCottrellSuperposition) {
    RedoxCouple couple;
    couple.formalPotentialV = 0.1L;
    const CellModel cell = CellModel::Redox(couple, 0, 0);
    const auto sim = SimulateCell(cell);
    const long double nf = kF / (kR * couple.temperatureK);
    const long double k = kF * couple.areaM2 * couple.concentration * std::sqrt(couple.diffusion);
    const long double dt = 0.001L;
    std::vector<long double> jumps;
    long double before = 0;
    for (int n = 0; n < 20000; ++n) {
        // Up and down through E0 in 0.5 mV steps, so jumps of both signs reach far back.
        const long double e = -0.2L + 0.0005L * std::abs((n % 1600) - 800);
        const long double fraction = 1 / (1 + std::exp(-nf * (e - couple.formalPotentialV)));
        jumps.push_back(fraction - before);
        before = fraction;
        const long double current = sim->HoldPotential(e, dt).current;
        if (n % 997 != 0 && n != 19999) continue;
        long double sum = 0;
        for (int j = 0; j <= n; ++j)
            sum += jumps[j] / std::sqrt(std::numbers::pi_v<long double> * (n - j + 1) * dt);
        SCOPED_TRACE("step " + std::to_string(n));
        const long double scale = k / std::sqrt(std::numbers::pi_v<long double> * dt);
        EXPECT_NEAR(static_cast<double>((current - k * sum) / scale), 0.0, 1e-6);
    }
}

// A current step on Rct in series with a Warburg element: E = I (Rs + Rct) + sigma sqrt(2)
// times the half-order integral of the step, 2 I sqrt(t / pi). Cdl is made too small to show.
TEST(CellSimulation, WarburgUnderACurrentStepGrowsWithTheRootOfTime) {
    const long double rs = 10, rct = 50, sigma = 30, i = 1e-3L, dt = 0.002L;
    const auto sim = SimulateCell(CellModel::RandlesWarburg(rs, rct, 1e-15L, sigma));
    for (int n = 1; n <= 5000; ++n) {
        const long double e = sim->HoldCurrent(i, dt).potential;
        const long double t = n * dt;
        const long double expected =
            i * (rs + rct) + sigma * std::numbers::sqrt2_v<long double> * 2 * i *
                                 std::sqrt(t / std::numbers::pi_v<long double>);
        if (n % 500 == 0) {
            SCOPED_TRACE("t = " + std::to_string(static_cast<double>(t)));
            EXPECT_NEAR(static_cast<double>(e / expected), 1.0, 1e-6);
        }
    }
}

// Open circuit of a solar cell with a shunt too large to matter: Voc = m k T / q ln(Iph / I0 +
// 1); short circuit: -Iph Rsh / (Rsh + Rs) with the diode's share below 1e-9 A.
TEST(CellSimulation, SolarCellGivesItsOpenCircuitVoltageAndShortCircuitCurrent) {
    SolarCellDiode diode;
    diode.shuntOhm = 1e12L;
    const auto sim = SimulateCell(CellModel::Solar(diode));
    const long double thermal = diode.ideality * kR * diode.temperatureK / kF;
    const long double voc = thermal * std::log(diode.photoCurrentA / diode.saturationCurrentA + 1);
    EXPECT_NEAR(static_cast<double>(sim->HoldCurrent(0, 0.01L).potential), static_cast<double>(voc),
                1e-9);
    EXPECT_NEAR(static_cast<double>(sim->HoldPotential(0, 0.01L).current),
                static_cast<double>(-diode.photoCurrentA), 1e-9);
}

// Seeded white noise: the same seed repeats the readings, and a reading over dt scatters by
// density / sqrt(2 dt).
TEST(CellSimulation, NoiseHasItsDensityAndRepeatsWithItsSeed) {
    const CellNoise noise{2e-9L, 5e-6L, 42};
    const CellModel cell = CellModel::Resistor(1000).WithNoise(noise);
    const auto first = SimulateCell(cell);
    const auto second = SimulateCell(cell);
    const long double dt = 0.01L;
    const int n = 20000;
    long double currentSquares = 0, potentialSquares = 0;
    for (int k = 0; k < n; ++k) {
        const CellReading a = first->HoldPotential(0.5L, dt);
        const CellReading& b = second->HoldPotential(0.5L, dt);
        ASSERT_EQ(a.current, b.current);
        ASSERT_EQ(a.potential, b.potential);
        currentSquares += (a.current - 0.5e-3L) * (a.current - 0.5e-3L);
        potentialSquares += (a.potential - 0.5L) * (a.potential - 0.5L);
    }
    // 20000 samples estimate a standard deviation to about 0.5 %; 3 % is six of those.
    const long double root = std::sqrt(2 * dt);
    EXPECT_NEAR(static_cast<double>(std::sqrt(currentSquares / n) * root / 2e-9L), 1.0, 0.03);
    EXPECT_NEAR(static_cast<double>(std::sqrt(potentialSquares / n) * root / 5e-6L), 1.0, 0.03);
}

TEST(CellModel, RefusesParametersOutOfTheirDomain) {
    RedoxCouple couple;
    couple.electrons = 0;
    EXPECT_THROW(CellModel::Redox(couple, 10, 1e-6L), std::invalid_argument);
    EXPECT_THROW(CellModel::Redox(RedoxCouple{}, -1, 1e-6L), std::invalid_argument);
    CorrodingElectrode electrode;
    electrode.cathodicTafelV = 0;
    EXPECT_THROW(CellModel::Corroding(electrode, 0, 0), std::invalid_argument);
    EXPECT_THROW(CellModel::RandlesWarburg(10, 100, 1e-6L, 0), std::invalid_argument);
    SolarCellDiode diode;
    diode.shuntOhm = 0;
    EXPECT_THROW(CellModel::Solar(diode), std::invalid_argument);
    EXPECT_THROW(CellModel::Resistor(100).WithNoise({-1, 0, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace simulator
