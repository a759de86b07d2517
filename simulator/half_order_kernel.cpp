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
    Factors& f = cache_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % cache_.size();
    f.h = h;
    f.decay.resize(kTerms);
    f.mean.resize(kTerms);
    f.flow.resize(kTerms);
    for (std::size_t j = 0; j < kTerms; ++j) {
        const long double sh = nodes.rate[j] * h;
        const long double gone = -std::expm1(-sh);  // 1 - exp(-s h), exact for small s h
        f.decay[j] = 1.0L - gone;
        f.mean[j] = gone / sh;
        f.flow[j] = gone / nodes.rate[j];
    }
    return f;
}

void HalfOrderHistory::Begin(long double h) {
    step_ = &FactorsFor(h);
    const Nodes& nodes = KernelNodes();
    long double atEnd = 0.0L;
    long double mean = 0.0L;
    for (std::size_t j = 0; j < kTerms; ++j) {
        const long double a = nodes.weight[j] * amplitude_[j];
        atEnd += a * step_->decay[j];
        mean += a * step_->mean[j];
    }
    atEnd_ = atEnd;
    mean_ = mean;
}

long double HalfOrderHistory::NewJumpAtEnd(long double jump) const {
    return jump / std::sqrt(std::numbers::pi_v<long double> * step_->h);
}

long double HalfOrderHistory::NewJumpMean(long double jump) const {
    return 2 * jump / std::sqrt(std::numbers::pi_v<long double> * step_->h);
}

long double HalfOrderHistory::NewFlowAtEnd(long double rate) const {
    return 2 * rate * std::sqrt(step_->h / std::numbers::pi_v<long double>);
}

void HalfOrderHistory::CommitJump(long double jump) {
    for (std::size_t j = 0; j < kTerms; ++j)
        amplitude_[j] = (amplitude_[j] + jump) * step_->decay[j];
}

void HalfOrderHistory::CommitFlow(long double rate) {
    for (std::size_t j = 0; j < kTerms; ++j)
        amplitude_[j] = amplitude_[j] * step_->decay[j] + rate * step_->flow[j];
}

}  // namespace simulator
