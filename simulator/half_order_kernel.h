#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace simulator {

// The memory of semi-infinite linear diffusion at a bounded cost per step. The diffusion
// kernel 1 / sqrt(pi t) is written as (1 / pi) * integral of exp(x / 2 - e^x t) dx over all x,
// and that integral as the trapezoidal sum over x from -46 to 23 in steps of 0.6: a sum of
// 115 decaying exponentials, within 3e-7 of the kernel for t from 1e-7 s to 1e7 s. A history
// of jumps (or of a piecewise constant flux) is kept as one amplitude per exponential, so a
// step costs the same however long the run has been.
//
// A history holds jumps (`Jump`: the response to a jump of size d at time t0 is
// d / sqrt(pi (t - t0))), spans of constant rate (`Flow`: the response to a rate r held from
// t0 is its half-order integral, 2 r sqrt((t - t0) / pi)) and spans of a rate that changes
// linearly through the step (`Ramp`, from one value at its start to another at its end), in
// any mix; each step of h seconds ends with `Commit`. Step lengths are cached, so a few lengths
// used again and again (the graded pieces of a held step) cost no exponentials. Owned by its
// cell simulation; GUI thread only.
class HalfOrderHistory {
public:
    HalfOrderHistory();

    // Prepares a step of h seconds (h > 0); the factors of the last few step lengths are kept.
    void Begin(long double h);
    // The value of the kernel sum at the end of the step from the history before it.
    long double AtEnd() const { return atEnd_; }
    // Its mean over the step.
    long double MeanOverStep() const { return mean_; }
    // The step's own contributions, exact: at its end, and its mean over the step.
    long double NewJumpAtEnd(long double jump) const;
    long double NewJumpMean(long double jump) const;
    long double NewFlowAtEnd(long double rate) const;
    long double NewFlowMean(long double rate) const;
    long double NewRampAtEnd(long double from, long double to) const;
    long double NewRampMean(long double from, long double to) const;
    // Ends the step: a jump at its start, or a rate held through it. At most one per step.
    void CommitJump(long double jump);
    void CommitFlow(long double rate);
    void CommitRamp(long double from, long double to);

private:
    struct Factors {
        long double h = 0.0L;
        long double root = 0.0L;              // sqrt(h / pi)
        std::vector<long double> decay;       // exp(-s h)
        std::vector<long double> flow;        // (1 - exp(-s h)) / s
        std::vector<long double> ramp;        // (1 - (1 - exp(-s h)) / (s h)) / s
        std::vector<long double> endWeight;   // the node's weight times exp(-s h)
        std::vector<long double> meanWeight;  // its weight times (1 - exp(-s h)) / (s h)
    };
    enum class Pending { None, Jump, Flow, Ramp };
    const Factors& FactorsFor(long double h);

    std::vector<long double> amplitude_;
    std::array<Factors, 8> cache_;
    std::size_t nextSlot_ = 0;
    const Factors* step_ = nullptr;
    // The last step's commit, applied to the amplitudes by the next Begin in the same pass.
    Pending pending_ = Pending::None;
    long double pendingValue_ = 0.0L;
    long double pendingChange_ = 0.0L;  // of a ramp, from its start to its end
    long double atEnd_ = 0.0L;
    long double mean_ = 0.0L;
};

}  // namespace simulator
