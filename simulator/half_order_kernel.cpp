#include "simulator/half_order_kernel.h"

#include <cmath>
#include <numbers>

namespace simulator {

namespace {

constexpr long double kLowestX = -46.0L;
constexpr long double kStepX = 0.6L;
constexpr std::size_t kTerms = 115;

struct Nodes {
    std::array<long double, kTerms> rate{};    // s = e^x, 1/s
    std::array<long double, kTerms> weight{};  // kStepX e^(x/2) / pi
};

const Nodes& KernelNodes() {
    static const Nodes nodes = [] {
        Nodes n;
        for (std::size_t j = 0; j < kTerms; ++j) {
            const long double x = kLowestX + kStepX * static_cast<long double>(j);
            n.rate[j] = std::exp(x);
            n.weight[j] = kStepX * std::exp(x / 2) / std::numbers::pi_v<long double>;
        }
        return n;
    }();
    return nodes;
}

}  // namespace

HalfOrderHistory::HalfOrderHistory() : amplitude_(kTerms, 0.0L) {}

const HalfOrderHistory::Factors& HalfOrderHistory::FactorsFor(long double h) {
    for (const Factors& f : cache_)
        if (f.h == h) return f;
    const Nodes& nodes = KernelNodes();
    // The current step's factors are still to be applied by the pending commit.
    if (&cache_[nextSlot_] == step_) nextSlot_ = (nextSlot_ + 1) % cache_.size();
    Factors& f = cache_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % cache_.size();
    f.h = h;
    f.root = std::sqrt(h / std::numbers::pi_v<long double>);
    f.decay.resize(kTerms);
    f.flow.resize(kTerms);
    f.ramp.resize(kTerms);
    f.endWeight.resize(kTerms);
    f.meanWeight.resize(kTerms);
    for (std::size_t j = 0; j < kTerms; ++j) {
        const long double sh = nodes.rate[j] * h;
        const long double gone = -std::expm1(-sh);  // 1 - exp(-s h), exact for small s h
        f.decay[j] = 1.0L - gone;
        f.flow[j] = gone / nodes.rate[j];
        // The weight of a rate rising from 0 to 1 through the step: h (1/2 - sh/6 + ...), from
        // the series while 1 - gone / sh would cancel.
        f.ramp[j] = sh < 1e-3L ? h * (0.5L - sh * (1.0L / 6 - sh * (1.0L / 24 - sh / 120)))
                               : (1.0L - gone / sh) / nodes.rate[j];
        f.endWeight[j] = nodes.weight[j] * f.decay[j];
        f.meanWeight[j] = nodes.weight[j] * gone / sh;
    }
    return f;
}

void HalfOrderHistory::Begin(long double h) {
    const Factors* last = step_;
    step_ = &FactorsFor(h);
    // One pass both ends the last step and sums the new one: the amplitudes are read once. The
    // factors of the last step apply to a jump added at its start or to a rate held through it.
    long double* amplitude = amplitude_.data();
    const long double* endWeight = step_->endWeight.data();
    const long double* meanWeight = step_->meanWeight.data();
    const long double value = pendingValue_;
    const long double* decay = last != nullptr ? last->decay.data() : nullptr;
    const long double* flow = last != nullptr ? last->flow.data() : nullptr;
    const long double* ramp = last != nullptr ? last->ramp.data() : nullptr;
    const long double change = pendingChange_;
    long double atEnd = 0.0L;
    long double mean = 0.0L;
    switch (pending_) {
        case Pending::None:
            for (std::size_t j = 0; j < kTerms; ++j) {
                atEnd += amplitude[j] * endWeight[j];
                mean += amplitude[j] * meanWeight[j];
            }
            break;
        case Pending::Jump:
            for (std::size_t j = 0; j < kTerms; ++j) {
                const long double a = (amplitude[j] + value) * decay[j];
                amplitude[j] = a;
                atEnd += a * endWeight[j];
                mean += a * meanWeight[j];
            }
            break;
        case Pending::Flow:
            for (std::size_t j = 0; j < kTerms; ++j) {
                const long double a = amplitude[j] * decay[j] + value * flow[j];
                amplitude[j] = a;
                atEnd += a * endWeight[j];
                mean += a * meanWeight[j];
            }
            break;
        case Pending::Ramp:
            for (std::size_t j = 0; j < kTerms; ++j) {
                const long double a = amplitude[j] * decay[j] + value * flow[j] + change * ramp[j];
                amplitude[j] = a;
                atEnd += a * endWeight[j];
                mean += a * meanWeight[j];
            }
            break;
    }
    pending_ = Pending::None;
    atEnd_ = atEnd;
    mean_ = mean;
}

long double HalfOrderHistory::NewJumpAtEnd(long double jump) const {
    return jump / (std::numbers::pi_v<long double> * step_->root);
}

long double HalfOrderHistory::NewJumpMean(long double jump) const {
    return 2 * jump / (std::numbers::pi_v<long double> * step_->root);
}

long double HalfOrderHistory::NewFlowAtEnd(long double rate) const {
    return 2 * rate * step_->root;
}

long double HalfOrderHistory::NewFlowMean(long double rate) const {
    return 4 * rate * step_->root / 3;
}

// The half-order integral of from + (to - from) t / h: from 2 sqrt(t / pi) plus
// (to - from) (4 / 3) t sqrt(t / pi) / h; its mean over the step weighs them 4/3 and 8/15.
long double HalfOrderHistory::NewRampAtEnd(long double from, long double to) const {
    return (2 * from + 4 * (to - from) / 3) * step_->root;
}

long double HalfOrderHistory::NewRampMean(long double from, long double to) const {
    return (4 * from / 3 + 8 * (to - from) / 15) * step_->root;
}

void HalfOrderHistory::CommitJump(long double jump) {
    pending_ = Pending::Jump;
    pendingValue_ = jump;
}

void HalfOrderHistory::CommitFlow(long double rate) {
    pending_ = Pending::Flow;
    pendingValue_ = rate;
}

void HalfOrderHistory::CommitRamp(long double from, long double to) {
    pending_ = Pending::Ramp;
    pendingValue_ = from;
    pendingChange_ = to - from;
}

}  // namespace simulator
