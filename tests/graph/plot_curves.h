#pragma once

#include <cmath>
#include <cstdint>

#include "graph/z_data.h"

// Measurement-like curves for plot tests and benchmarks, the same on every run.
namespace plot_curves {

// Noise in [-amplitude, amplitude] from a fixed linear congruential sequence.
class Noise {
public:
    explicit Noise(long double amplitude) : amplitude_(amplitude) {}
    long double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return amplitude_ * (static_cast<long double>(state_ >> 11) / 0x1p53L * 2 - 1);
    }

private:
    long double amplitude_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// A potential step: current decaying as 1/sqrt(t) over 100 s, in amperes. On an 800 x 600
// plot a noise of 1e-9 A stays within a pixel; 1e-7 A spreads over many.
inline void Chronoamperometry(TZtLine& line, std::int32_t rows, long double noiseA) {
    Noise noise(noiseA);
    line.Clear();
    line.SetCapacity(rows);
    for (std::int32_t r = 1; r <= rows; ++r) {
        const long double t = 100.0L * r / rows;
        line.Append(t, 1e-6L * (0.2L + 2 / std::sqrt(1 + 10 * t)) + noise.Next(), 0);
    }
}

// Ten cycles between -0.5 V and 0.5 V: a charging current that changes sign with the sweep
// and a redox pair, in amperes, each cycle a little smaller.
inline void Voltammogram(TZtLine& line, std::int32_t rows, long double noiseA) {
    Noise noise(noiseA);
    line.Clear();
    line.SetCapacity(rows);
    const std::int32_t perCycle = rows / 10;
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::int32_t cycle = (r - 1) / perCycle;
        const long double phase = static_cast<long double>((r - 1) % perCycle) / perCycle;
        const bool forward = phase < 0.5L;
        const long double e = forward ? -0.5L + 2 * phase : 1.5L - 2 * phase;
        const long double decay = 1 - 0.02L * cycle;
        const long double peak = forward ? std::exp(-std::pow((e - 0.1L) / 0.08L, 2))
                                         : -std::exp(-std::pow((e + 0.0L) / 0.08L, 2));
        const long double charging = forward ? 0.3e-6L : -0.3e-6L;
        line.Append(e, charging + 2e-6L * peak * decay + noise.Next(), cycle + 1);
    }
}

}  // namespace plot_curves
