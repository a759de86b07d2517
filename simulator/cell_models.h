#pragma once

#include <complex>
#include <cstdint>

namespace simulator {

// A reversible couple O + n e- = R under semi-infinite linear diffusion, both forms with the
// same diffusion coefficient; the solution holds only the reduced form, so a sweep upwards
// through E0 oxidises it and the current is positive (anodic). SI units: mol/m3 (= mM), m2/s,
// m2, kelvin.
struct RedoxCouple {
    int electrons = 1;                 // n
    long double formalPotentialV = 0;  // E0 (= E1/2 with equal diffusion coefficients)
    long double concentration = 1;     // mol/m3 of R in the bulk
    long double diffusion = 1e-9L;     // m2/s
    long double areaM2 = 1e-6L;
    long double temperatureK = 298.15L;
};

// A corroding electrode obeying Butler-Volmer kinetics without mass-transport limits:
// i = icorr (10^((E - Ecorr) / ba) - 10^(-(E - Ecorr) / bc)), anodic current positive.
struct CorrodingElectrode {
    long double corrosionPotentialV = 0;  // Ecorr
    long double corrosionCurrentA = 1e-6L;
    long double anodicTafelV = 0.12L;    // ba, volts per decade
    long double cathodicTafelV = 0.12L;  // bc, volts per decade
};

// A solar cell by the single-diode model, its positive terminal on the working electrode:
// the current into it is I0 (exp(Vj / (m Vt)) - 1) + Vj / Rsh - Iph with the junction voltage
// Vj = E - Rs I, so an illuminated cell at 0 V delivers (a negative current).
struct SolarCellDiode {
    long double photoCurrentA = 0.03L;        // Iph
    long double saturationCurrentA = 1e-10L;  // I0
    long double ideality = 1.3L;              // m
    long double seriesOhm = 0.5L;             // Rs
    long double shuntOhm = 1000.0L;           // Rsh
    long double temperatureK = 298.15L;
};

// White noise added to what the instrument measures, as spectral densities: a reading over an
// interval dt scatters by density / sqrt(2 dt). The seed makes runs repeatable.
struct CellNoise {
    long double currentDensity = 0;    // A / sqrt(Hz)
    long double potentialDensity = 0;  // V / sqrt(Hz)
    std::uint64_t seed = 1;
};

// The electrochemical cell on the simulated instrument's electrodes, from a few physical
// parameters: the linear circuits (a resistor R, R in series with C, the Randles circuit Rs in
// series with Rct parallel to Cdl, and the Randles circuit with a Warburg element in series
// with Rct), a reversible redox couple or a corroding electrode (each behind Rs, with Cdl
// across the interface), and a solar cell. Chosen by the test or the program; ohms, farads,
// seconds, volts and amperes throughout. Throws std::invalid_argument for a parameter out of
// its domain (resistances and capacitances that must be positive, counts below 1).
//
// For the three plain circuits, a potential step dE at t = 0 from rest drives the current
// dE * StepResponse(t): the conductance at the instant of the step, relaxing with one time
// constant towards the conductance for direct current.
class CellModel {
public:
    enum class Kind { Resistor, SeriesRc, Randles, RandlesWarburg, Redox, Corroding, Solar };

    static CellModel Resistor(long double r);
    static CellModel SeriesRc(long double r, long double c);
    static CellModel Randles(long double rs, long double rct, long double cdl);
    // sigma: the Warburg coefficient, ohm / sqrt(s): Zw = sigma (1 - j) / sqrt(omega).
    static CellModel RandlesWarburg(long double rs, long double rct, long double cdl,
                                    long double sigma);
    // rs and cdl may be 0.
    static CellModel Redox(const RedoxCouple& couple, long double rs, long double cdl);
    static CellModel Corroding(const CorrodingElectrode& electrode, long double rs,
                               long double cdl);
    static CellModel Solar(const SolarCellDiode& cell);

    // The same cell with noise on its readings.
    CellModel WithNoise(const CellNoise& noise) const;

    Kind GetKind() const { return kind_; }
    // True for the circuits whose StepResponse and conductances below hold.
    bool IsPlainCircuit() const;
    // True when Impedance() holds: the linear circuits.
    bool HasImpedance() const { return kind_ <= Kind::RandlesWarburg; }

    // Conductance just after a step (capacitors still uncharged): 1 / R, 1 / R, 1 / Rs.
    long double InstantConductance() const { return instant_; }
    // Conductance once every transient has died: 1 / R, 0, 1 / (Rs + Rct).
    long double SteadyConductance() const { return steady_; }
    // Seconds; 0 for the resistor: R C, and Cdl Rs Rct / (Rs + Rct) for the Randles circuit.
    long double TimeConstant() const { return tau_; }
    // Current per volt of a step, t seconds after it (t >= 0).
    long double StepResponse(long double t) const;
    // Complex impedance at f Hz (f > 0), with the sign of j omega for an inductance: a
    // capacitive circuit has a negative imaginary part. Only for HasImpedance().
    std::complex<long double> Impedance(long double f) const;

    long double Rs() const { return a_; }
    long double Rct() const { return b_; }  // R, or C of the series RC
    long double Cdl() const { return c_; }
    long double WarburgSigma() const { return sigma_; }
    const RedoxCouple& Couple() const { return couple_; }
    const CorrodingElectrode& Electrode() const { return electrode_; }
    const SolarCellDiode& Diode() const { return diode_; }
    const CellNoise& Noise() const { return noise_; }

private:
    CellModel(Kind kind, long double a, long double b, long double c);
    // A cell whose interface lies behind Rs and Cdl, both 0 or positive.
    static CellModel BehindRsAndCdl(Kind kind, long double rs, long double cdl);

    Kind kind_;
    long double a_;  // R or Rs
    long double b_;  // C or Rct
    long double c_;  // Cdl
    long double sigma_ = 0.0L;
    long double instant_ = 0.0L;
    long double steady_ = 0.0L;
    long double tau_ = 0.0L;
    RedoxCouple couple_;
    CorrodingElectrode electrode_;
    SolarCellDiode diode_;
    CellNoise noise_;
};

// A plain circuit under a staircase potential: the potential jumps at step instants and holds
// in between; the current follows exactly, from one exponential state that decays between
// steps, so a run of any length costs the same per point. Starts at rest at 0 V.
class CellState {
public:
    explicit CellState(const CellModel& cell);

    // The potential becomes volts now.
    void Apply(long double volts);
    // Time moves on by seconds at the held potential.
    void Advance(long double seconds);
    // The current now.
    long double Current() const;
    long double Potential() const { return potential_; }

private:
    const CellModel& cell_;  // not owned; outlives the state
    long double potential_ = 0.0L;
    long double transient_ = 0.0L;  // the decaying part of the current
    // The decay factor of the last step length and time constant: runs advance by one
    // interval again and again.
    long double decaySeconds_ = 0.0L;
    long double decayTau_ = 0.0L;
    long double decayFactor_ = 1.0L;
};

}  // namespace simulator
