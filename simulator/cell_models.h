#pragma once

#include <complex>

namespace simulator {

// The electrochemical cell on the simulated instrument's electrodes, as a linear circuit of
// resistors and capacitors: a resistor R, R in series with C, or the Randles circuit Rs in
// series with Rct parallel to Cdl. Chosen by the test; ohms, farads, seconds, volts and
// amperes throughout.
//
// A potential step dE at t = 0 from rest drives the current dE * StepResponse(t): the circuit's
// conductance at the instant of the step, relaxing with one time constant towards its
// conductance for direct current. Sums of such steps give the closed-form current of a
// staircase.
class CellModel {
public:
    static CellModel Resistor(long double r);
    static CellModel SeriesRc(long double r, long double c);
    static CellModel Randles(long double rs, long double rct, long double cdl);

    // Conductance just after a step (capacitors still uncharged): 1 / R, 1 / R, 1 / Rs.
    long double InstantConductance() const { return instant_; }
    // Conductance once every transient has died: 1 / R, 0, 1 / (Rs + Rct).
    long double SteadyConductance() const { return steady_; }
    // Seconds; 0 for the resistor: R C, and Cdl Rs Rct / (Rs + Rct) for the Randles circuit.
    long double TimeConstant() const { return tau_; }
    // Current per volt of a step, t seconds after it (t >= 0).
    long double StepResponse(long double t) const;
    // Complex impedance at f Hz (f > 0), with the sign of j omega for an inductance: a
    // capacitive circuit has a negative imaginary part.
    std::complex<long double> Impedance(long double f) const;

private:
    enum class Kind { Resistor, SeriesRc, Randles };
    CellModel(Kind kind, long double a, long double b, long double c);

    Kind kind_;
    long double a_;  // R or Rs
    long double b_;  // C or Rct
    long double c_;  // Cdl
    long double instant_ = 0.0L;
    long double steady_ = 0.0L;
    long double tau_ = 0.0L;
};

// The cell under a staircase potential: the potential jumps at step instants and holds in
// between; the current follows exactly, from one exponential state that decays between steps,
// so a run of any length costs the same per point. Starts at rest at 0 V.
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
