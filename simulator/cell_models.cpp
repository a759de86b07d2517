/*
 * Describes electrochemical cells by checked parameters and computes the response of the linear
 * ones. The factories validate their input and build a CellModel, whose constructor derives the
 * instant conductance, the steady conductance and the time constant where one exponential
 * describes the cell. CellState uses these three to follow a potential that changes in steps:
 * Apply at each change, Advance for the time between, Current to read.
 */
#include "simulator/cell_models.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace simulator {

namespace {

void RequirePositive(long double value, const char* what) {
    // Written as a negated comparison so that NaN is rejected too; infinity passes.
    if (!(value > 0.0L))
        throw std::invalid_argument(std::string("cell model: ") + what + " must be positive");
}

void RequireNotNegative(long double value, const char* what) {
    if (!(value >= 0.0L))
        throw std::invalid_argument(std::string("cell model: ") + what + " must be 0 or positive");
}

void RequireFinite(long double value, const char* what) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("cell model: ") + what + " must be finite");
}

}  // namespace

// The meaning of a, b and c depends on the kind: R alone, R and C, or Rs, Rct and Cdl. Only the
// four linear kinds are checked here. The others may have an Rs or Cdl of 0, so their factories do
// the checking.
CellModel::CellModel(Kind kind, long double a, long double b, long double c)
    : kind_(kind), a_(a), b_(b), c_(c) {
    const bool plain = kind == Kind::Resistor || kind == Kind::SeriesRc || kind == Kind::Randles ||
                       kind == Kind::RandlesWarburg;
    if (plain && (!(a > 0.0L) || (kind != Kind::Resistor && !(b > 0.0L)) ||
                  ((kind == Kind::Randles || kind == Kind::RandlesWarburg) && !(c > 0.0L))))
        throw std::invalid_argument("cell model: every element must be positive");
    switch (kind) {
        case Kind::Resistor:
            instant_ = steady_ = 1.0L / a;
            break;
        case Kind::SeriesRc:
            instant_ = 1.0L / a;
            // The capacitor passes the first step as a short and blocks in the end, so only R
            // limits the first current and none remains.
            steady_ = 0.0L;
            tau_ = a * b;
            break;
        case Kind::Randles:
            instant_ = 1.0L / a;
            steady_ = 1.0L / (a + b);
            // Cdl charges through Rs and Rct in parallel. With Rs 100, Rct 900 and Cdl 1e-6,
            // instant_ is 0.01, steady_ is 0.001 and tau_ is 1e-6 * 90 = 90 microseconds.
            tau_ = c * a * b / (a + b);
            break;
        default:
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

CellModel CellModel::RandlesWarburg(long double rs, long double rct, long double cdl,
                                    long double sigma) {
    // Checked here because the constructor never receives sigma.
    RequirePositive(sigma, "the Warburg coefficient");
    CellModel cell(Kind::RandlesWarburg, rs, rct, cdl);
    cell.sigma_ = sigma;
    return cell;
}

CellModel CellModel::Redox(const RedoxCouple& couple, long double rs, long double cdl) {
    if (couple.electrons < 1)
        throw std::invalid_argument("cell model: the couple must transfer at least 1 electron");
    RequirePositive(couple.concentration, "the concentration");
    RequirePositive(couple.diffusion, "the diffusion coefficient");
    RequirePositive(couple.areaM2, "the area");
    RequirePositive(couple.temperatureK, "the temperature");
    RequireFinite(couple.formalPotentialV, "the formal potential");
    CellModel cell = BehindRsAndCdl(Kind::Redox, rs, cdl);
    cell.couple_ = couple;
    return cell;
}

CellModel CellModel::Corroding(const CorrodingElectrode& electrode, long double rs,
                               long double cdl) {
    RequirePositive(electrode.corrosionCurrentA, "the corrosion current");
    RequirePositive(electrode.anodicTafelV, "the anodic Tafel slope");
    RequirePositive(electrode.cathodicTafelV, "the cathodic Tafel slope");
    RequireFinite(electrode.corrosionPotentialV, "the corrosion potential");
    CellModel cell = BehindRsAndCdl(Kind::Corroding, rs, cdl);
    cell.electrode_ = electrode;
    return cell;
}

CellModel CellModel::BehindRsAndCdl(Kind kind, long double rs, long double cdl) {
    RequireNotNegative(rs, "Rs");
    RequireNotNegative(cdl, "Cdl");
    // b is passed as 0, since these kinds have no fixed charge-transfer resistance; Cdl goes into
    // c, as for Randles.
    return CellModel(kind, rs, 0, cdl);
}

CellModel CellModel::Solar(const SolarCellDiode& diode) {
    RequireNotNegative(diode.photoCurrentA, "the photo current");
    RequirePositive(diode.saturationCurrentA, "the saturation current");
    RequirePositive(diode.ideality, "the ideality factor");
    RequireNotNegative(diode.seriesOhm, "the series resistance");
    RequirePositive(diode.shuntOhm, "the shunt resistance");
    RequirePositive(diode.temperatureK, "the temperature");
    CellModel cell(Kind::Solar, diode.seriesOhm, 0, 0);
    cell.diode_ = diode;
    return cell;
}

CellModel CellModel::WithNoise(const CellNoise& noise) const {
    RequireNotNegative(noise.currentDensity, "the current noise density");
    RequireNotNegative(noise.potentialDensity, "the potential noise density");
    // Works on a copy, so the model it is called on keeps its own noise.
    CellModel cell = *this;
    cell.noise_ = noise;
    return cell;
}

bool CellModel::IsPlainCircuit() const {
    // RandlesWarburg is left out although it is linear and has an impedance: its diffusion part
    // does not follow a single time constant.
    return kind_ == Kind::Resistor || kind_ == Kind::SeriesRc || kind_ == Kind::Randles;
}

long double CellModel::StepResponse(long double t) const {
    // Avoids a division by zero for a cell without a transient.
    if (tau_ == 0.0L) return steady_;
    return steady_ + (instant_ - steady_) * std::exp(-t / tau_);
}

// Needs f above 0 for the kinds with a capacitor in series or a Warburg element, because both
// divide by a term that vanishes at 0.
std::complex<long double> CellModel::Impedance(long double f) const {
    const long double omega = 2 * std::numbers::pi_v<long double> * f;
    const std::complex<long double> jw(0.0L, omega);
    switch (kind_) {
        case Kind::Resistor:
            return a_;
        case Kind::SeriesRc:
            return a_ + 1.0L / (jw * b_);
        case Kind::Randles:
            return a_ + b_ / (1.0L + jw * b_ * c_);
        case Kind::RandlesWarburg: {
            // The Warburg element is in series with Rct, and Cdl lies in parallel with the two
            // together.
            const std::complex<long double> faradaic =
                b_ + sigma_ * std::complex<long double>(1.0L, -1.0L) / std::sqrt(omega);
            return a_ + faradaic / (1.0L + jw * c_ * faradaic);
        }
        default:
            throw std::logic_error("cell model: no closed-form impedance for a nonlinear cell");
    }
}

CellState::CellState(const CellModel& cell) : cell_(cell) {}

void CellState::Apply(long double volts) {
    // Steps add up, so each change adds its own transient to what is left of earlier ones. With
    // the Randles numbers above, 0 to 1 V adds 0.009 A, and Current gives 0.001 + 0.009 = 0.01 A,
    // which is 1 V over Rs.
    transient_ += (volts - potential_) * (cell_.InstantConductance() - cell_.SteadyConductance());
    potential_ = volts;
}

void CellState::Advance(long double seconds) {
    const long double tau = cell_.TimeConstant();
    if (tau == 0.0L) return;
    // The exponential is computed again only when the step or the time constant differs, which
    // spares the cost in runs of equal steps.
    if (seconds != decaySeconds_ || tau != decayTau_) {
        decaySeconds_ = seconds;
        decayTau_ = tau;
        decayFactor_ = std::exp(-seconds / tau);
    }
    // Exact for any step length while the potential is constant, so one long step equals several
    // short ones apart from rounding.
    transient_ *= decayFactor_;
}

long double CellState::Current() const {
    return potential_ * cell_.SteadyConductance() + transient_;
}

}  // namespace simulator
