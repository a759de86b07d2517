#pragma once

#include <complex>
#include <memory>
#include <random>

#include "simulator/cell_models.h"

namespace simulator {

// What the instrument reads over one held interval: the values at its end and their means
// over it, noise included. Amperes and volts.
struct CellReading {
    long double current = 0.0L;
    long double potential = 0.0L;
    long double meanCurrent = 0.0L;
    long double meanPotential = 0.0L;
};

// A cell in time: the instrument holds a potential (potential control) or a current (current
// control; 0 A is the open cell) for an interval, and the cell answers what it does over it.
// Starts at rest. The plain circuits follow in closed form; the other cells step per interval
// by the scheme of their class (a diffusing couple or a Warburg element behind Rs in a few
// graded pieces, as its interface cannot jump), at a cost per interval that does not grow with
// the length of the run. Owned by the run that uses it; GUI thread only.
class CellSimulation {
public:
    explicit CellSimulation(const CellNoise& noise);
    virtual ~CellSimulation() = default;
    CellSimulation(const CellSimulation&) = delete;
    CellSimulation& operator=(const CellSimulation&) = delete;

    // seconds > 0.
    const CellReading& HoldPotential(long double volts, long double seconds);
    const CellReading& HoldCurrent(long double amperes, long double seconds);
    const CellReading& Last() const { return last_; }
    // The impedance at f Hz (f > 0) for a small excitation about where the cell stands now,
    // ohms, capacitive with a negative imaginary part: the linear circuits' own, and for the
    // other cells Rs in series with Cdl parallel to the interface linearised about its
    // potential (a reversible couple's Warburg admittance n^2 F^2 A C sqrt(j omega D) f (1 - f)
    // / (R T) with f its oxidised surface share, the slope dI/dE of kinetics and diodes).
    virtual std::complex<long double> SmallSignalImpedance(long double f) const = 0;

protected:
    virtual CellReading PotentialStep(long double volts, long double seconds) = 0;
    virtual CellReading CurrentStep(long double amperes, long double seconds) = 0;

private:
    const CellReading& AddNoise(CellReading reading, long double seconds);

    CellNoise noise_;
    std::mt19937_64 random_;
    std::normal_distribution<long double> normal_;
    CellReading last_;
};

// The simulation of the cell; the model need not outlive it.
std::unique_ptr<CellSimulation> SimulateCell(const CellModel& cell);

}  // namespace simulator
