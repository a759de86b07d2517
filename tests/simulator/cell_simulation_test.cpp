#include "simulator/cell_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/simulator/data/voltammogram_reference.h"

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

// The currents of a run of held levels: at each step's end and as each step's mean.
struct Staircase {
    std::vector<long double> levels;
    std::vector<long double> end;
    std::vector<long double> mean;
};

Staircase RunStaircase(const CellModel& cell, const voltammogram_reference::Run& run) {
    Staircase s;
    for (const auto& segment : run.segments)
        for (int k = 0; k < segment.count; ++k)
            s.levels.push_back(segment.first + segment.increment * k);
    const auto sim = SimulateCell(cell);
    for (const long double level : s.levels) {
        const CellReading& r = sim->HoldPotential(level, run.stepSeconds);
        s.end.push_back(r.current);
        s.mean.push_back(r.meanCurrent);
    }
    return s;
}

// The top of the parabola through the largest of sign * current and its two neighbours, as
// the reference script finds it.
voltammogram_reference::Peak PeakOf(const Staircase& s, int sign) {
    std::size_t k = 1;
    for (std::size_t j = 1; j + 1 < s.end.size(); ++j)
        if (sign * s.end[j] > sign * s.end[k]) k = j;
    const long double y0 = s.end[k - 1], y1 = s.end[k], y2 = s.end[k + 1];
    const long double shift = (y0 - y2) / (2 * (y0 - 2 * y1 + y2));
    return {s.levels[k] + shift * (s.levels[k + 1] - s.levels[k]), y1 - (y0 - y2) * shift / 4};
}

// Every stride-th current within `share` of the run's largest reference current.
void ExpectCurrentsFollow(const std::vector<long double>& got,
                          const std::vector<long double>& reference, int stride,
                          long double share) {
    long double largest = 0;
    for (const long double i : reference) largest = std::max(largest, std::fabs(i));
    ASSERT_EQ(reference.size(), (got.size() + stride - 1) / stride);
    for (std::size_t k = 0; k < reference.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k * stride));
        EXPECT_NEAR(static_cast<double>(got[k * stride] / largest),
                    static_cast<double>(reference[k] / largest), static_cast<double>(share));
    }
}

// The default redox cell (10 mM on 0.1 cm2 behind 50 ohm and 2 uF) swept 0 - 0.5 - 0 V at 20,
// 100 and 500 mV/s, against the integral equation of diffusion with the ohmic drop solved in
// steps far finer than the simulator's (tools/make_voltammogram_reference.py). Behind Rs the
// interface moves through each step, limited by the drop for milliseconds; taken as a jump at
// the step's start it left the peaks 3-7 % low and 1.3-2.6 mV too far out. The 5 mV steps of
// one row give the pieces a steeper start to follow, and 500 ohm a drop of 100 mV.
TEST(CellSimulation, RedoxVoltammogramBehindRsFollowsAFinelyDividedSolve) {
    struct Tolerance {
        const char* name;
        long double peakShare;  // of the reference peak
        long double potentialV;
        long double curveShare;  // of the largest reference current
    };
    // The pieces of each step carry the fraction linearly in time, and the true rise is steeper
    // at first: the peaks come out a few tenths of a percent high, more so for larger steps.
    const Tolerance tolerances[] = {
        {"redox_20mV_s", 0.006L, 0.0005L, 0.006L},
        {"redox_100mV_s", 0.006L, 0.0005L, 0.006L},
        {"redox_500mV_s", 0.006L, 0.0005L, 0.006L},
        {"redox_100mV_s_5mV_steps", 0.015L, 0.0005L, 0.015L},
        {"redox_100mV_s_500_ohm", 0.006L, 0.0005L, 0.006L},
    };
    RedoxCouple couple;
    couple.formalPotentialV = 0.25L;
    couple.concentration = 10;
    couple.areaM2 = 1e-5L;
    for (const auto& run : voltammogram_reference::kRedoxRuns) {
        SCOPED_TRACE(run.name);
        const auto tolerance =
            std::find_if(std::begin(tolerances), std::end(tolerances),
                         [&](const Tolerance& t) { return std::string(t.name) == run.name; });
        ASSERT_NE(tolerance, std::end(tolerances));
        const Staircase s = RunStaircase(CellModel::Redox(couple, run.rs, 2e-6L), run);
        for (const int sign : {1, -1}) {
            SCOPED_TRACE(sign > 0 ? "anodic" : "cathodic");
            const auto want = sign > 0 ? run.anodic : run.cathodic;
            const auto got = PeakOf(s, sign);
            EXPECT_NEAR(static_cast<double>(got.current / want.current), 1.0,
                        static_cast<double>(tolerance->peakShare));
            EXPECT_NEAR(static_cast<double>(got.potential), static_cast<double>(want.potential),
                        static_cast<double>(tolerance->potentialV));
        }
        ExpectCurrentsFollow(s.end, run.endCurrent, run.stride, tolerance->curveShare);
        ExpectCurrentsFollow(s.mean, run.meanCurrent, run.stride, tolerance->curveShare);
    }
}

// The Randles cell with a Warburg element (100 ohm, 1 kohm, 1 uF, 300 ohm/s^1/2) swept at
// 100 mV/s and stepped to 0.5 V read every ms, against the superposition of its exact step
// responses (the inverse Laplace transform of its admittance). Held through whole steps the
// current was 5e-4 off on the sweep and the step's mean 4.5 % off. The mean of the step that
// jumps carries the double layer's charge, which the pieces share out to a few tenths of a
// percent.
TEST(CellSimulation, WarburgStaircaseFollowsItsExactStepResponses) {
    for (const auto& run : voltammogram_reference::kWarburgRuns) {
        SCOPED_TRACE(run.name);
        const Staircase s = RunStaircase(CellModel::RandlesWarburg(100, 1000, 1e-6L, 300), run);
        ExpectCurrentsFollow(s.end, run.endCurrent, run.stride, 2e-4L);
        ExpectCurrentsFollow(s.mean, run.meanCurrent, run.stride, 6e-3L);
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
