#include "simulator/cell_models.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace simulator {

CellModel::CellModel(Kind kind, long double a, long double b, long double c)
    : kind_(kind), a_(a), b_(b), c_(c) {
    if (!(a > 0.0L) || (kind != Kind::Resistor && !(b > 0.0L)) ||
        (kind == Kind::Randles && !(c > 0.0L)))
        throw std::invalid_argument("cell model: every element must be positive");
    switch (kind) {
        case Kind::Resistor:
            instant_ = steady_ = 1.0L / a;
            break;
        case Kind::SeriesRc:
            instant_ = 1.0L / a;
            steady_ = 0.0L;
            tau_ = a * b;
            break;
        case Kind::Randles:
            instant_ = 1.0L / a;
            steady_ = 1.0L / (a + b);
            tau_ = c * a * b / (a + b);
            break;
    }
}

CellModel CellModel::Resistor(long double r) { return CellModel(Kind::Resistor, r, 0, 0); }

CellModel CellModel::SeriesRc(long double r, long double c) {
    return CellModel(Kind::SeriesRc, r, c, 0);
}

CellModel CellModel::Randles(long double rs, long double rct, long double cdl) {
    return CellModel(Kind::Randles, rs, rct, cdl);
}

long double CellModel::StepResponse(long double t) const {
    if (tau_ == 0.0L) return steady_;
    return steady_ + (instant_ - steady_) * std::exp(-t / tau_);
}

std::complex<long double> CellModel::Impedance(long double f) const {
    const std::complex<long double> jw(0.0L, 2 * std::numbers::pi_v<long double> * f);
    switch (kind_) {
        case Kind::Resistor:
            return a_;
        case Kind::SeriesRc:
            return a_ + 1.0L / (jw * b_);
        case Kind::Randles:
            return a_ + b_ / (1.0L + jw * b_ * c_);
    }
    return a_;
}

CellState::CellState(const CellModel& cell) : cell_(cell) {}

void CellState::Apply(long double volts) {
    transient_ += (volts - potential_) * (cell_.InstantConductance() - cell_.SteadyConductance());
    potential_ = volts;
}

void CellState::Advance(long double seconds) {
    const long double tau = cell_.TimeConstant();
    if (tau == 0.0L) return;
    if (seconds != decaySeconds_ || tau != decayTau_) {
        decaySeconds_ = seconds;
        decayTau_ = tau;
        decayFactor_ = std::exp(-seconds / tau);
    }
    transient_ *= decayFactor_;
}

long double CellState::Current() const {
    return potential_ * cell_.SteadyConductance() + transient_;
}

}  // namespace simulator
