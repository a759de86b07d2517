#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "instrument/tdevice_conf.h"
#include "parameters/g_parametersets.h"
#include "simulator/cell_models.h"
#include "tests/instrument/translator_test_support.h"

// Methods the simulated instrument runs and the closed forms of what its cells answer.
namespace run_model_test {

inline constexpr std::uint8_t kRange1mA = 4;
inline constexpr std::uint8_t kRange10uA = 6;
// "Calibration mode" bits that switch every impedance correction off.
inline constexpr std::int32_t kNoCorrections = 0x1F0F;

// A linear sweep from -0.5 V to 0.5 V in 10 mV steps at 0.1 V/s on the 1 mA range.
inline void LinearSweep(Tmethodparameters& m) {
    using namespace translator_test;
    SetHeader(m, 0, 0, 0);
    UseOnly(m, {"E start", "E end", "E step", "Scanrate", "Current Range"});
    ParamAt(m, "E start").Working.Value = -0.5;
    ParamAt(m, "E end").Working.Value = 0.5;
    ParamAt(m, "E step").Working.Value = 0.01;
    ParamAt(m, "Scanrate").Working.Value = 0.1;
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
}

// A cyclic voltammogram 0 V -> 0.3 V -> -0.2 V -> 0 V, two cycles, 10 mV at 0.1 V/s.
inline void CyclicVoltammogram(Tmethodparameters& m) {
    using namespace translator_test;
    SetHeader(m, 1, 0, 0);
    UseOnly(m,
            {"E start", "Vertex 1", "Vertex 2", "E step", "N scans", "Scanrate", "Current Range"});
    ParamAt(m, "E start").Working.Value = 0.0;
    ParamAt(m, "Vertex 1").Working.Value = 0.3;
    ParamAt(m, "Vertex 2").Working.Value = -0.2;
    ParamAt(m, "E step").Working.Value = 0.01;
    ParamAt(m, "N scans").Working.IntValue = 2;
    ParamAt(m, "Scanrate").Working.Value = 0.1;
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
}

// Chronoamperometry: 0.2 V for 1 s, then -0.3 V for 0.5 s, a point every 10 ms.
inline void Chronoamperometry(Tmethodparameters& m) {
    using namespace translator_test;
    SetHeader(m, 2, 0, 0);
    UseOnly(m, {"Levels", "Interval time", "Current Range"});
    ParamAt(m, "Interval time").Working.Value = 0.01;
    SetRowCount(m, "Levels", 2);
    ParamAt(m, "Levels.E[1]").Working.Value = 0.2;
    ParamAt(m, "Levels.time[1]").Working.Value = 1.0;
    ParamAt(m, "Levels.E[2]").Working.Value = -0.3;
    ParamAt(m, "Levels.time[2]").Working.Value = 0.5;
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
}

// Chronoamperometry with two levels of 1 s at 1 ms under logarithmic timing of 10 points per
// decade: 24 points each.
inline void LogTimedChronoamperometry(Tmethodparameters& m) {
    using namespace translator_test;
    Chronoamperometry(m);
    UseOnly(m, {"Levels", "Interval time", "Current Range", "Logarithmic timing"});
    ParamAt(m, "Interval time").Working.Value = 0.001;
    ParamAt(m, "Levels.time[1]").Working.Value = 1.0;
    ParamAt(m, "Levels.time[2]").Working.Value = 1.0;
    ParamAt(m, "Logarithmic timing").Working.Flag = true;
    ParamAt(m, "Logarithmic timing.Dataspacing").Working.Index = 0;
}

// A cyclic polarisation from start towards the vertex, turning where the current passes the
// limit, on the 1 mA range.
inline void CyclicPolarisation(Tmethodparameters& m, double start, double vertex, double limit,
                               double step, double scanrate) {
    using namespace translator_test;
    SetHeader(m, 5, 4, 0);
    UseOnly(m, {"E start", "Vertex 1", "I Vertex", "E step", "Scanrate", "Current Range"});
    ParamAt(m, "E start").Working.Value = start;
    ParamAt(m, "Vertex 1").Working.Value = vertex;
    ParamAt(m, "I Vertex").Working.Value = limit;
    ParamAt(m, "E step").Working.Value = step;
    ParamAt(m, "Scanrate").Working.Value = scanrate;
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
}

// The frequency list: each of hz at 10 mV.
inline void SetFrequencies(Tmethodparameters& m, const std::vector<double>& hz) {
    using namespace translator_test;
    SetRowCount(m, "Frequencies", static_cast<std::int32_t>(hz.size()));
    for (std::size_t i = 0; i < hz.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        ParamAt(m, "Frequencies.freq[" + n + "]").Working.Value = hz[i];
        ParamAt(m, "Frequencies.amp[" + n + "]").Working.Value = 0.01;
    }
}

// An impedance scan over the frequencies at 10 mV with every correction off.
inline void ImpedanceScan(Tmethodparameters& m, const std::vector<double>& hz) {
    using namespace translator_test;
    SetHeader(m, 4, 0, 0);
    UseOnly(m, {"Frequencies", "Current Range", "Calibration mode"});
    SetFrequencies(m, hz);
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
    ParamAt(m, "Calibration mode").Working.IntValue = kNoCorrections;
}

// An impedance scan over the potentials from..to in steps, at each the frequencies at 10 mV.
inline void ImpedancePotentialScan(Tmethodparameters& m, double from, double to, double step,
                                   const std::vector<double>& hz) {
    using namespace translator_test;
    SetHeader(m, 4, 2, 0);
    UseOnly(m, {"E start", "E end", "E step", "Frequencies", "Current Range"});
    ParamAt(m, "E start").Working.Value = from;
    ParamAt(m, "E end").Working.Value = to;
    ParamAt(m, "E step").Working.Value = step;
    SetFrequencies(m, hz);
    ParamAt(m, "Current Range").Working.Index = kRange1mA;
}

// The current at the end of each interval of the staircase levels, each held for dt
// seconds from rest at 0 V: the sum of every step's response.
inline std::vector<long double> StaircaseCurrents(const simulator::CellModel& cell,
                                                  const std::vector<long double>& levels,
                                                  long double dt) {
    std::vector<long double> currents;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        long double sum = 0.0L;
        for (std::size_t k = 0; k <= n; ++k) {
            const long double step = levels[k] - (k == 0 ? 0.0L : levels[k - 1]);
            sum += step * cell.StepResponse(static_cast<long double>(n - k + 1) * dt);
        }
        currents.push_back(sum);
    }
    return currents;
}

// The potentials the DAC applies from code `from` towards `to` in steps of `step` codes.
inline std::vector<long double> Branch(const Tdevice_conf& conf, std::int32_t from, std::int32_t to,
                                       std::int32_t step, bool includeFrom) {
    std::vector<long double> levels;
    const std::int32_t sign = to >= from ? 1 : -1;
    for (std::int32_t code = includeFrom ? from : from + sign * step; sign * (to - code) >= 0;
         code += sign * step)
        levels.push_back(conf.DacToPotential(static_cast<std::uint16_t>(code)));
    return levels;
}

// The levels of the linear sweep above and their set values.
inline std::vector<long double> LinearSweepLevels(const Tdevice_conf& conf) {
    return Branch(conf, conf.PotentialToDac(-0.5), conf.PotentialToDac(0.5),
                  conf.PotentialStepToDac(0.01), true);
}
inline std::vector<long double> LinearSweepXs(const Tdevice_conf& conf, std::size_t n) {
    std::vector<long double> xs;
    for (std::size_t i = 0; i < n; ++i) xs.push_back(-0.5L + i * conf.QuantizePotential(0.01));
    return xs;
}

// One cycle of the cyclic voltammogram above: 30 steps up, 50 down, 20 up.
inline std::vector<long double> CycleLevels(const Tdevice_conf& conf) {
    const std::int32_t step = conf.PotentialStepToDac(0.01);
    std::vector<long double> cycle =
        Branch(conf, conf.PotentialToDac(0), conf.PotentialToDac(0.3), step, true);
    for (const auto& [from, to] : {std::pair{0.3, -0.2}, std::pair{-0.2, 0.0}}) {
        const auto branch =
            Branch(conf, conf.PotentialToDac(from), conf.PotentialToDac(to), step, false);
        cycle.insert(cycle.end(), branch.begin(), branch.end());
    }
    return cycle;
}

// The chronoamperometry's held potentials, one per point.
inline std::vector<long double> ChronoamperometryLevels(const Tdevice_conf& conf) {
    std::vector<long double> levels(100, conf.DacToPotential(conf.PotentialToDac(0.2)));
    levels.resize(150, conf.DacToPotential(conf.PotentialToDac(-0.3)));
    return levels;
}

inline std::vector<long double> Times(std::size_t n, long double dt) {
    std::vector<long double> times;
    for (std::size_t i = 1; i <= n; ++i) times.push_back(i * dt);
    return times;
}

// A measured impedance against Rs + Rct / (1 + jwRctCdl): within 0.1 % in |Z| and 0.1 deg.
inline void ExpectRandlesImpedance(long double f, long double zReal, long double zImag,
                                   long double rs, long double rct, long double cdl) {
    SCOPED_TRACE(std::to_string(static_cast<double>(f)) + " Hz");
    const std::complex<long double> jw(0, 2 * std::numbers::pi_v<long double> * f);
    const std::complex<long double> expected = rs + rct / (1.0L + jw * rct * cdl);
    const std::complex<long double> z(zReal, zImag);
    EXPECT_NEAR(static_cast<double>(std::abs(z) / std::abs(expected)), 1.0, 0.001);
    EXPECT_NEAR(static_cast<double>((std::arg(z) - std::arg(expected)) * 180 /
                                    std::numbers::pi_v<long double>),
                0.0, 0.1);
}

}  // namespace run_model_test
