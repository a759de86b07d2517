#include "simulator/cell_simulation.h"

#include <algorithm>
#include <array>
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

// How the interface potential moves through a step: it jumps to its end value at the start
// and holds (right when nothing limits the current, Rs = 0), or it moves at a constant rate
// from where the last step ended (behind Rs, split into pieces short enough for that).
enum class Motion { Jump, Ramp };

// What lies across the double layer: a current that depends on the interface potential x at
// the end of a step and on the element's own history.
class Interface {
public:
    virtual ~Interface() = default;
    // A potential at which the element carries no current, for the start of a current-
    // controlled run.
    virtual long double RestPotential() const = 0;
    // Prepares a step of h seconds through which x moves as `motion` says.
    virtual void Begin(long double h, Motion motion) = 0;
    // Amperes at the step's end, and their mean over it, for the step ending at x.
    virtual long double Current(long double x) const = 0;
    virtual long double MeanCurrent(long double x) const { return Current(x); }
    // dCurrent/dx, siemens.
    virtual long double Slope(long double x) const {
        constexpr long double kHalfSpanV = 1e-6L;
        return (Current(x + kHalfSpanV) - Current(x - kHalfSpanV)) / (2 * kHalfSpanV);
    }
    // The step ended at x.
    virtual void Commit(long double x) = 0;
    // True when the current depends on how x moved before, not only on where it is.
    virtual bool Remembers() const { return false; }
    // Siemens for a small excitation of omega rad/s about x, the element's history as it
    // stands: by default the slope of a memoryless element.
    virtual std::complex<long double> Admittance(long double x, long double /*omega*/) const {
        return Slope(x);
    }
};

// The reversible couple: the surface holds the Nernst ratio, and the flux is the diffusion
// kernel's response to every change of the surface fraction (Cottrell superposition). The
// fraction jumps at the start of a step, or changes at a constant rate through it.
class RedoxInterface final : public Interface {
public:
    explicit RedoxInterface(const RedoxCouple& couple)
        : nf_(couple.electrons * kFaraday / (kGas * couple.temperatureK)),
          e0_(couple.formalPotentialV),
          scale_(couple.electrons * kFaraday * couple.areaM2 * couple.concentration *
                 std::sqrt(couple.diffusion)) {}

    long double RestPotential() const override { return e0_ - 25 / nf_; }
    void Begin(long double h, Motion motion) override {
        history_.Begin(h);
        h_ = h;
        motion_ = motion;
    }
    long double Current(long double x) const override {
        const long double change = Fraction(x) - fraction_;
        return scale_ *
               (history_.AtEnd() + (motion_ == Motion::Jump ? history_.NewJumpAtEnd(change)
                                                            : history_.NewFlowAtEnd(change / h_)));
    }
    long double MeanCurrent(long double x) const override {
        const long double change = Fraction(x) - fraction_;
        return scale_ * (history_.MeanOverStep() + (motion_ == Motion::Jump
                                                        ? history_.NewJumpMean(change)
                                                        : history_.NewFlowMean(change / h_)));
    }
    long double Slope(long double x) const override {
        const long double f = Fraction(x);
        const long double perChange = motion_ == Motion::Jump ? history_.NewJumpAtEnd(1.0L)
                                                              : history_.NewFlowAtEnd(1.0L / h_);
        return scale_ * perChange * nf_ * f * (1.0L - f);
    }
    void Commit(long double x) override {
        const long double next = Fraction(x);
        if (motion_ == Motion::Jump)
            history_.CommitJump(next - fraction_);
        else
            history_.CommitFlow((next - fraction_) / h_);
        fraction_ = next;
    }
    bool Remembers() const override { return true; }
    // The surface follows Nernst, so a small dx moves the share by nf f (1 - f) dx, and the
    // diffusion answers a share oscillation with scale sqrt(j omega).
    std::complex<long double> Admittance(long double x, long double omega) const override {
        const long double f = Fraction(x);
        return scale_ * nf_ * f * (1.0L - f) * std::sqrt(std::complex<long double>(0.0L, omega));
    }

private:
    // The oxidised share of the couple at the surface, O / (O + R). The solver asks for the
    // current and its slope at one potential, so the last share is kept.
    long double Fraction(long double x) const {
        if (x == lastX_) return lastFraction_;
        const long double u = nf_ * (x - e0_);
        lastX_ = x;
        lastFraction_ = u >= 0 ? 1.0L / (1.0L + std::exp(-u)) : std::exp(u) / (1.0L + std::exp(u));
        return lastFraction_;
    }

    long double nf_;     // 1/V
    long double e0_;     // V
    long double scale_;  // n F A C sqrt(D), A sqrt(s)
    long double fraction_ = 0.0L;
    long double h_ = 0.0L;
    Motion motion_ = Motion::Jump;
    HalfOrderHistory history_;
    mutable long double lastX_ = std::numeric_limits<long double>::quiet_NaN();
    mutable long double lastFraction_ = 0.0L;
};

class CorrosionInterface final : public Interface {
public:
    explicit CorrosionInterface(const CorrodingElectrode& e) : e_(e) {}
    long double RestPotential() const override { return e_.corrosionPotentialV; }
    void Begin(long double, Motion) override {}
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
// half-order integral of the current, which is held through a step that jumps and changes
// linearly through one that ramps.
class WarburgInterface final : public Interface {
public:
    WarburgInterface(long double rct, long double sigma)
        : rct_(rct), warburg_(sigma * std::numbers::sqrt2_v<long double>) {}
    long double RestPotential() const override { return 0.0L; }
    void Begin(long double h, Motion motion) override {
        history_.Begin(h);
        motion_ = motion;
        // x = Rct i + warburg (history + own), the step's own part linear in its end current i.
        const bool ramp = motion == Motion::Ramp;
        offset_ = warburg_ * (history_.AtEnd() + (ramp ? history_.NewRampAtEnd(last_, 0.0L) : 0));
        ownPerAmpere_ =
            warburg_ * (ramp ? history_.NewRampAtEnd(0.0L, 1.0L) : history_.NewFlowAtEnd(1.0L));
    }
    long double Current(long double x) const override {
        return (x - offset_) / (rct_ + ownPerAmpere_);
    }
    long double MeanCurrent(long double x) const override {
        return motion_ == Motion::Jump ? Current(x) : (last_ + Current(x)) / 2;
    }
    long double Slope(long double) const override { return 1.0L / (rct_ + ownPerAmpere_); }
    void Commit(long double x) override {
        const long double i = Current(x);
        if (motion_ == Motion::Jump)
            history_.CommitFlow(i);
        else
            history_.CommitRamp(last_, i);
        last_ = i;
    }
    bool Remembers() const override { return true; }
    std::complex<long double> Admittance(long double, long double omega) const override {
        const long double sigma = warburg_ / std::numbers::sqrt2_v<long double>;
        return 1.0L / (rct_ + sigma * std::complex<long double>(1.0L, -1.0L) / std::sqrt(omega));
    }

private:
    long double rct_;
    long double warburg_;  // sigma sqrt(2), ohm sqrt(s)
    Motion motion_ = Motion::Jump;
    long double last_ = 0.0L;          // amperes at the end of the last step
    long double offset_ = 0.0L;        // volts of the Warburg element not due to this step's i
    long double ownPerAmpere_ = 0.0L;  // ohms: the Warburg's answer to this step's end current
    HalfOrderHistory history_;
};

class DiodeInterface final : public Interface {
public:
    explicit DiodeInterface(const SolarCellDiode& d)
        : d_(d), thermal_(d.ideality * kBoltzmannOverCharge * d.temperatureK) {}
    long double RestPotential() const override { return 0.0L; }
    void Begin(long double, Motion) override {}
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

// The root of an increasing function f with the slope df/dv, from a guess close to it: Newton's
// steps, each kept inside the bracket the signs seen so far give; IncreasingRoot takes over when
// they have not settled to 1e-13 V within a few steps.
template <class F, class D>
long double IncreasingRootNear(F f, D slope, long double guess) {
    constexpr long double kResolutionV = 1e-13L;
    constexpr int kNewtonSteps = 8;
    long double lo = -kRailV;
    long double hi = kRailV;
    long double x = guess;
    for (int k = 0; k < kNewtonSteps; ++k) {
        const long double fx = f(x);
        if (fx == 0) return x;
        (fx < 0 ? lo : hi) = x;
        long double next = x - fx / slope(x);
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        const bool settled = std::fabs(next - x) < kResolutionV;
        x = next;
        if (settled) return x;
    }
    return IncreasingRoot(f, x);
}

// The lengths of the pieces a held step is taken in: kPieces, each kGrowth times the one before,
// together the step. Five pieces growing by half keep the peaks of a voltammetry behind Rs
// within 0.6 % of a finely divided solve at 1 mV steps; a single piece leaves them up to 7 %
// low. Kept for the last step length, which runs repeat.
class StepPieces {
public:
    static constexpr std::size_t kPieces = 5;

    const std::array<long double, kPieces>& For(long double h) {
        if (h != h_) {
            h_ = h;
            long double weight = 1.0L, total = 0.0L;
            for (long double& piece : lengths_) {
                piece = weight;
                total += weight;
                weight *= kGrowth;
            }
            for (long double& piece : lengths_) piece *= h / total;
        }
        return lengths_;
    }

private:
    static constexpr long double kGrowth = 1.5L;
    long double h_ = 0.0L;
    std::array<long double, kPieces> lengths_{};
};

// Rs in series with Cdl parallel to an interface element. Per step the interface potential at
// the step's end is found implicitly: under potential control it relaxes towards E - Rs i(x)
// with the time constant Rs Cdl (exactly so for a linear element), in graded pieces for an
// element with memory; under current control the double layer takes what the element does not
// (backward Euler). With Rs = 0 the interface follows the applied potential at once.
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
        CellReading r{0, e, 0, e};
        if (rs_ <= 0.0L) {
            element_->Begin(h, Motion::Jump);
            r.current = element_->Current(e);
            r.meanCurrent = element_->MeanCurrent(e) + cdl_ * (e - x_) / h;
            Commit(e);
            return r;
        }
        if (!element_->Remembers()) {
            element_->Begin(h, Motion::Jump);
            const Relaxation relax(h, rs_ * cdl_);
            const long double pull = 1.0L - relax.decay;
            const long double x = IncreasingRoot(
                [&](long double v) {
                    return v - pull * (e - rs_ * element_->Current(v)) - relax.decay * x_;
                },
                x_);
            r.current = (e - x) / rs_;
            r.meanCurrent = element_->MeanCurrent(x) + cdl_ * (x - x_) / h;
            Commit(x);
            return r;
        }
        // Behind Rs an element with memory answers how the interface moved through the step,
        // and it cannot jump: it moves fastest at the step's start, so the step is taken as
        // pieces that grow towards its end. Through a piece the element's current goes linearly
        // from where the last piece left it to its end value, and the double layer takes the
        // rest: x = d x0 + (1 - d) (e - Rs i0) - Rs (i1 - i0) (1 - tau (1 - d) / h) for
        // d = exp(-h / tau), tau = Rs Cdl.
        long double charge = 0.0L;
        for (const long double piece : pieces_.For(h)) {
            element_->Begin(piece, Motion::Ramp);
            const Relaxation relax(piece, rs_ * cdl_);
            const long double start =
                relax.decay * x_ + (1.0L - relax.decay) * (e - rs_ * elementCurrent_);
            const long double late = rs_ * (1.0L - relax.meanGone);
            const long double x = IncreasingRootNear(
                [&](long double v) {
                    return v - start + late * (element_->Current(v) - elementCurrent_);
                },
                [&](long double v) { return 1.0L + late * element_->Slope(v); }, x_);
            charge += piece * element_->MeanCurrent(x) + cdl_ * (x - x_);
            Commit(x);
        }
        r.current = (e - x_) / rs_;
        r.meanCurrent = charge / h;
        return r;
    }

    CellReading CurrentStep(long double i, long double h) override {
        if (std::isnan(x_)) x_ = element_->RestPotential();
        element_->Begin(h, Motion::Jump);
        const long double x = IncreasingRoot(
            [&](long double v) { return element_->Current(v) + cdl_ * (v - x_) / h - i; }, x_);
        CellReading r{i, x + rs_ * i, i, (x + x_) / 2 + rs_ * i};
        Commit(x);
        return r;
    }

private:
    void Commit(long double x) {
        elementCurrent_ = element_->Current(x);
        element_->Commit(x);
        x_ = x;
    }

    long double rs_;
    long double cdl_;
    StepPieces pieces_;
    std::unique_ptr<Interface> element_;
    long double x_ = std::numeric_limits<long double>::quiet_NaN();  // interface potential
    long double elementCurrent_ = 0.0L;  // through the element at the end of the last step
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
