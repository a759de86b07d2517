#include "simulator/cell_simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "simulator/half_order_kernel.h"

namespace simulator {

namespace {

constexpr long double kFaraday = 96485.33212L;                 // C/mol
constexpr long double kGas = 8.314462618L;                     // J/(mol K)
constexpr long double kBoltzmannOverCharge = 8.617333262e-5L;  // V/K
// The interface potential never leaves this span (volts): a cell driven past what it can
// carry ends at the rail, as an instrument's compliance would.
constexpr long double kRailV = 20.0L;

// 1 - exp(-h / tau) and its mean-value factor tau / h (1 - exp(-h / tau)), exact for small h.
struct Relaxation {
    long double decay = 0.0L;     // exp(-h / tau); 0 when tau is 0
    long double meanGone = 1.0L;  // (1 - decay) tau / h; 0 when tau is 0
    Relaxation(long double h, long double tau) {
        if (tau <= 0.0L) {
            decay = 0.0L;
            meanGone = 0.0L;
            return;
        }
        const long double gone = -std::expm1(-h / tau);
        decay = 1.0L - gone;
        meanGone = gone * tau / h;
    }
};

// The plain circuits, exactly, from the voltage of their capacitor.
class CircuitSimulation final : public CellSimulation {
public:
    explicit CircuitSimulation(const CellModel& cell) : CellSimulation(cell.Noise()), cell_(cell) {}

    std::complex<long double> SmallSignalImpedance(long double f) const override {
        return cell_.Impedance(f);
    }

protected:
    CellReading PotentialStep(long double e, long double h) override {
        CellReading r{0, e, 0, e};
        switch (cell_.GetKind()) {
            case CellModel::Kind::Resistor:
                r.current = r.meanCurrent = e / cell_.Rs();
                break;
            case CellModel::Kind::SeriesRc: {
                const Relaxation x(h, cell_.Rs() * cell_.Rct());
                const long double next = e + (vc_ - e) * x.decay;
                r.current = (e - next) / cell_.Rs();
                r.meanCurrent = (e - vc_) * x.meanGone / cell_.Rs();
                vc_ = next;
                break;
            }
            default: {
                const long double rs = cell_.Rs(), rct = cell_.Rct();
                const long double target = e * rct / (rs + rct);
                const Relaxation x(h, cell_.Cdl() * rs * rct / (rs + rct));
                const long double next = target + (vc_ - target) * x.decay;
                const long double meanVc = target + (vc_ - target) * x.meanGone;
                r.current = (e - next) / rs;
                r.meanCurrent = (e - meanVc) / rs;
                vc_ = next;
                break;
            }
        }
        return r;
    }

    CellReading CurrentStep(long double i, long double h) override {
        CellReading r{i, 0, i, 0};
        switch (cell_.GetKind()) {
            case CellModel::Kind::Resistor:
                r.potential = r.meanPotential = i * cell_.Rs();
                break;
            case CellModel::Kind::SeriesRc: {
                const long double next = vc_ + i * h / cell_.Rct();
                r.potential = i * cell_.Rs() + next;
                r.meanPotential = i * cell_.Rs() + (vc_ + next) / 2;
                vc_ = next;
                break;
            }
            default: {
                const long double target = i * cell_.Rct();
                const Relaxation x(h, cell_.Rct() * cell_.Cdl());
                const long double next = target + (vc_ - target) * x.decay;
                r.potential = i * cell_.Rs() + next;
                r.meanPotential = i * cell_.Rs() + target + (vc_ - target) * x.meanGone;
                vc_ = next;
                break;
            }
        }
        return r;
    }

private:
    CellModel cell_;
    long double vc_ = 0.0L;  // volts over the capacitor
};

// What lies across the double layer: a current that depends on the interface potential x at
// the end of a step and on the element's own history.
class Interface {
public:
    virtual ~Interface() = default;
    // A potential at which the element carries no current, for the start of a current-
    // controlled run.
    virtual long double RestPotential() const = 0;
    // Prepares a step of h seconds.
    virtual void Begin(long double h) = 0;
    // Amperes at the step's end, and their mean over it, with x held through the step.
    virtual long double Current(long double x) const = 0;
    virtual long double MeanCurrent(long double x) const { return Current(x); }
    // The step ended at x.
    virtual void Commit(long double x) = 0;
    // Siemens for a small excitation of omega rad/s about x, the element's history as it
    // stands: by default the slope of a memoryless element.
    virtual std::complex<long double> Admittance(long double x, long double /*omega*/) const {
        constexpr long double kHalfSpanV = 1e-6L;
        return (Current(x + kHalfSpanV) - Current(x - kHalfSpanV)) / (2 * kHalfSpanV);
    }
};

// The reversible couple: the surface holds the Nernst ratio, and the flux is the diffusion
// kernel's response to every change of the surface fraction (Cottrell superposition). The
// fraction jumps at the start of a step and holds through it.
class RedoxInterface final : public Interface {
public:
    explicit RedoxInterface(const RedoxCouple& couple)
        : nf_(couple.electrons * kFaraday / (kGas * couple.temperatureK)),
          e0_(couple.formalPotentialV),
          scale_(couple.electrons * kFaraday * couple.areaM2 * couple.concentration *
                 std::sqrt(couple.diffusion)) {}

    long double RestPotential() const override { return e0_ - 25 / nf_; }
    void Begin(long double h) override { history_.Begin(h); }
    long double Current(long double x) const override {
        return scale_ * (history_.AtEnd() + history_.NewJumpAtEnd(Fraction(x) - fraction_));
    }
    long double MeanCurrent(long double x) const override {
        return scale_ * (history_.MeanOverStep() + history_.NewJumpMean(Fraction(x) - fraction_));
    }
    void Commit(long double x) override {
        const long double next = Fraction(x);
        history_.CommitJump(next - fraction_);
        fraction_ = next;
    }
    // The surface follows Nernst, so a small dx moves the share by nf f (1 - f) dx, and the
    // diffusion answers a share oscillation with scale sqrt(j omega).
    std::complex<long double> Admittance(long double x, long double omega) const override {
        const long double f = Fraction(x);
        return scale_ * nf_ * f * (1.0L - f) * std::sqrt(std::complex<long double>(0.0L, omega));
    }

private:
    // The oxidised share of the couple at the surface, O / (O + R).
    long double Fraction(long double x) const {
        const long double u = nf_ * (x - e0_);
        return u >= 0 ? 1.0L / (1.0L + std::exp(-u)) : std::exp(u) / (1.0L + std::exp(u));
    }

    long double nf_;     // 1/V
    long double e0_;     // V
    long double scale_;  // n F A C sqrt(D), A sqrt(s)
    long double fraction_ = 0.0L;
    HalfOrderHistory history_;
};

class CorrosionInterface final : public Interface {
public:
    explicit CorrosionInterface(const CorrodingElectrode& e) : e_(e) {}
    long double RestPotential() const override { return e_.corrosionPotentialV; }
    void Begin(long double) override {}
    long double Current(long double x) const override {
        const long double eta = x - e_.corrosionPotentialV;
        return e_.corrosionCurrentA *
               (std::pow(10.0L, eta / e_.anodicTafelV) - std::pow(10.0L, -eta / e_.cathodicTafelV));
    }
    void Commit(long double) override {}

private:
    CorrodingElectrode e_;
};

// Rct in series with the Warburg element: the Warburg voltage is sigma sqrt(2) times the
// half-order integral of the current, which is held through each step.
class WarburgInterface final : public Interface {
public:
    WarburgInterface(long double rct, long double sigma)
        : rct_(rct), warburg_(sigma * std::numbers::sqrt2_v<long double>) {}
    long double RestPotential() const override { return 0.0L; }
    void Begin(long double h) override {
        history_.Begin(h);
        ownPerAmpere_ = warburg_ * history_.NewFlowAtEnd(1.0L);
    }
    long double Current(long double x) const override {
        return (x - warburg_ * history_.AtEnd()) / (rct_ + ownPerAmpere_);
    }
    void Commit(long double x) override { history_.CommitFlow(Current(x)); }
    std::complex<long double> Admittance(long double, long double omega) const override {
        const long double sigma = warburg_ / std::numbers::sqrt2_v<long double>;
        return 1.0L / (rct_ + sigma * std::complex<long double>(1.0L, -1.0L) / std::sqrt(omega));
    }

private:
    long double rct_;
    long double warburg_;  // sigma sqrt(2), ohm sqrt(s)
    long double ownPerAmpere_ = 0.0L;
    HalfOrderHistory history_;
};

class DiodeInterface final : public Interface {
public:
    explicit DiodeInterface(const SolarCellDiode& d)
        : d_(d), thermal_(d.ideality * kBoltzmannOverCharge * d.temperatureK) {}
    long double RestPotential() const override { return 0.0L; }
    void Begin(long double) override {}
    long double Current(long double x) const override {
        return d_.saturationCurrentA * std::expm1(std::min(x / thermal_, 11000.0L)) +
               x / d_.shuntOhm - d_.photoCurrentA;
    }
    void Commit(long double) override {}

private:
    SolarCellDiode d_;
    long double thermal_;  // m k T / q, volts
};

// The root of an increasing function between the rails, the rail itself when the function
// keeps one sign there: a bracket grown from the guess, then regula falsi with the Illinois
// halving, which converges superlinearly on these smooth functions; it stops when a step
// moves the root by less than 1e-13 V.
template <class F>
long double IncreasingRoot(F f, long double guess) {
    constexpr long double kFirstHalfWidthV = 0.05L;
    constexpr long double kResolutionV = 1e-13L;
    long double lo = guess - kFirstHalfWidthV;
    long double hi = guess + kFirstHalfWidthV;
    long double fLo = f(lo);
    long double fHi = f(hi);
    while (fLo > 0 && lo > -kRailV) {
        lo = std::max(-kRailV, guess - 2 * (guess - lo));
        fLo = f(lo);
    }
    while (fHi < 0 && hi < kRailV) {
        hi = std::min(kRailV, guess + 2 * (hi - guess));
        fHi = f(hi);
    }
    if (fLo > 0) return lo;
    if (fHi < 0) return hi;
    long double x = lo;
    int side = 0;
    for (int k = 0; k < 200; ++k) {
        const long double next = fHi == fLo ? (lo + hi) / 2 : (lo * fHi - hi * fLo) / (fHi - fLo);
        const bool settled = std::fabs(next - x) < kResolutionV || hi - lo < kResolutionV;
        x = next;
        if (settled) break;
        const long double fx = f(x);
        if (fx == 0) break;
        if (fx < 0) {
            lo = x;
            fLo = fx;
            if (side < 0) fHi /= 2;
            side = -1;
        } else {
            hi = x;
            fHi = fx;
            if (side > 0) fLo /= 2;
            side = 1;
        }
    }
    return x;
}

// Rs in series with Cdl parallel to an interface element. Per step the interface potential at
// the step's end is found implicitly: under potential control it relaxes towards E - Rs i(x)
// with the time constant Rs Cdl (exactly so for a linear element); under current control the
// double layer takes what the element does not (backward Euler). With Rs = 0 the interface
// follows the applied potential at once.
class InterfaceSimulation final : public CellSimulation {
public:
    InterfaceSimulation(const CellModel& cell, std::unique_ptr<Interface> element)
        : CellSimulation(cell.Noise()),
          rs_(cell.Rs()),
          cdl_(cell.Cdl()),
          element_(std::move(element)) {}

    std::complex<long double> SmallSignalImpedance(long double f) const override {
        const long double omega = 2 * std::numbers::pi_v<long double> * f;
        const long double x = std::isnan(x_) ? element_->RestPotential() : x_;
        return rs_ + 1.0L / (std::complex<long double>(0.0L, omega * cdl_) +
                             element_->Admittance(x, omega));
    }

protected:
    CellReading PotentialStep(long double e, long double h) override {
        if (std::isnan(x_)) x_ = e;
        element_->Begin(h);
        long double x = e;
        if (rs_ > 0.0L) {
            const Relaxation relax(h, rs_ * cdl_);
            const long double pull = 1.0L - relax.decay;
            x = IncreasingRoot(
                [&](long double v) {
                    return v - pull * (e - rs_ * element_->Current(v)) - relax.decay * x_;
                },
                x_);
        }
        CellReading r{0, e, 0, e};
        r.current = rs_ > 0.0L ? (e - x) / rs_ : element_->Current(x);
        r.meanCurrent = element_->MeanCurrent(x) + cdl_ * (x - x_) / h;
        Commit(x);
        return r;
    }

    CellReading CurrentStep(long double i, long double h) override {
        if (std::isnan(x_)) x_ = element_->RestPotential();
        element_->Begin(h);
        const long double x = IncreasingRoot(
            [&](long double v) { return element_->Current(v) + cdl_ * (v - x_) / h - i; }, x_);
        CellReading r{i, x + rs_ * i, i, (x + x_) / 2 + rs_ * i};
        Commit(x);
        return r;
    }

private:
    void Commit(long double x) {
        element_->Commit(x);
        x_ = x;
    }

    long double rs_;
    long double cdl_;
    std::unique_ptr<Interface> element_;
    long double x_ = std::numeric_limits<long double>::quiet_NaN();  // interface potential
};

}  // namespace

CellSimulation::CellSimulation(const CellNoise& noise) : noise_(noise), random_(noise.seed) {}

const CellReading& CellSimulation::HoldPotential(long double volts, long double seconds) {
    return AddNoise(PotentialStep(volts, seconds), seconds);
}

const CellReading& CellSimulation::HoldCurrent(long double amperes, long double seconds) {
    return AddNoise(CurrentStep(amperes, seconds), seconds);
}

const CellReading& CellSimulation::AddNoise(CellReading reading, long double seconds) {
    // White noise of density d read over an interval dt: a bandwidth of 1 / (2 dt).
    const long double bandwidthRoot = std::sqrt(1.0L / (2 * seconds));
    if (noise_.currentDensity > 0) {
        const long double n = noise_.currentDensity * bandwidthRoot * normal_(random_);
        reading.current += n;
        reading.meanCurrent += n;
    }
    if (noise_.potentialDensity > 0) {
        const long double n = noise_.potentialDensity * bandwidthRoot * normal_(random_);
        reading.potential += n;
        reading.meanPotential += n;
    }
    last_ = reading;
    return last_;
}

std::unique_ptr<CellSimulation> SimulateCell(const CellModel& cell) {
    switch (cell.GetKind()) {
        case CellModel::Kind::Resistor:
        case CellModel::Kind::SeriesRc:
        case CellModel::Kind::Randles:
            return std::make_unique<CircuitSimulation>(cell);
        case CellModel::Kind::RandlesWarburg:
            return std::make_unique<InterfaceSimulation>(
                cell, std::make_unique<WarburgInterface>(cell.Rct(), cell.WarburgSigma()));
        case CellModel::Kind::Redox:
            return std::make_unique<InterfaceSimulation>(
                cell, std::make_unique<RedoxInterface>(cell.Couple()));
        case CellModel::Kind::Corroding:
            return std::make_unique<InterfaceSimulation>(
                cell, std::make_unique<CorrosionInterface>(cell.Electrode()));
        case CellModel::Kind::Solar:
            return std::make_unique<InterfaceSimulation>(
                cell, std::make_unique<DiodeInterface>(cell.Diode()));
    }
    return nullptr;
}

}  // namespace simulator
