#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "numerics/lbm_fit.h"

class TimpFitdata;
class TZtextendedList;
namespace platform {
class IClock;
}

// Data or a circuit that a fit cannot determine or take: too few values for the free
// parameters, too many parameters or points. The message names the limit and what to do.
class FitDataError : public std::runtime_error {
public:
    explicit FitDataError(const std::string& message) : std::runtime_error(message) {}
};

// The fit options, which the equivalent-circuit window copies from its parameter set before
// every fit.
struct ImpFitOptions {
    // The quantity fitted: 0 real and imaginary parts, 1 modulus, 2 real part, 3 imaginary
    // part, 4 phase in degrees.
    std::int32_t OptimizeMode = 0;
    // The standard deviation of a point, as a multiple of the fit's scale (0.001 times the
    // mean modulus of the data): 0 the same for all points, 1 times the modulus of the model
    // impedance, 2 times the magnitude of the measured value.
    std::int32_t WeightMode = 0;
    // Off: every parameter is fitted as its magnitude, so none turns negative, and one that
    // ends at 0 is reported as held at that bound.
    bool AllowNegative = false;
};

// Fits the parameters of an equivalent circuit to measured impedance data with the
// Levenberg-Marquardt fitter, one step at a time: after each step the result holds the step's
// values, the progress event fires and pending events are processed through the clock, so a
// Stop can arrive. Owns its fitter; reads the options it was made with. GUI thread only.
//
// Tables are 1-based: column 1 Z' (ohm), column 2 Z'' (ohm, negative for capacitive
// behaviour), column 3 frequency (hertz).
class Timpfitobject {
public:
    explicit Timpfitobject(const ImpFitOptions& options);
    Timpfitobject(const Timpfitobject&) = delete;
    Timpfitobject& operator=(const Timpfitobject&) = delete;

    // Called after every step, once the result holds the step's values, iteration count and
    // chi-square.
    std::function<void(Timpfitobject& sender)> OnProgress;

    // Where pending events are processed after every step; not owned, none skips it.
    void SetClock(platform::IClock* clock) { clock_ = clock; }

    // Fits the circuit of `input` to the rows of `data` in input's fit range and writes values,
    // errors, Iterations, Chisquare, Success and StatusText into `result` (which may be
    // `input`); `model` receives the model values of the fit range from row 1. Success compares
    // Maxchisquare with a relative chi: Chisquare itself in weight modes 1 and 2, Chisquare
    // over the data's mean modulus in weight mode 0 for the quantities in ohm (optimize modes 0
    // to 3), so that the verdict does not depend on the units of the data. A fit that ended
    // before it converged (Stop, or the fitter's step limit) keeps the values of its last step
    // and is no success: StatusText "unsuccessful_fit_not_converged: " and why; the next fit
    // from these values goes on. A parameter the data do not determine, by the size of its
    // error or by a zero pivot, is named in StatusText. Never throws:
    // an error ends the fit with its message as StatusText, Success false, Chisquare -1 and the
    // values input had when Fit was called. True only when the fit ran to its end; false when
    // it was stopped, reached the step limit, failed, the data table is empty (nothing changes
    // then) or a fit is already running (the call changes nothing).
    bool Fit(TimpFitdata& input, TimpFitdata& result, TZtextendedList& model,
             const TZtextendedList& data);
    // The running fit ends after its current step; its errors and verdict are still computed.
    void Stop() { stop_ = true; }

    bool Running() const { return running_; }
    // Whether the last fit that ran was ended by Stop.
    bool Stopped() const { return stopped_; }
    // Points of the last fit's range.
    std::int32_t PointCount() const { return pointCount_; }
    // The running result; none outside a fit.
    TimpFitdata* RunningResult() const { return result_; }

    // Clears the event, the clock and the flags. Not during a fit.
    void Reset();

private:
    Tlbmarfit fitter_;
    TimpFitdata* result_ = nullptr;  // not owned; set during a fit
    bool stop_ = false;
    std::int32_t pointCount_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    const ImpFitOptions& options_;       // not owned; outlives the object
    platform::IClock* clock_ = nullptr;  // not owned
};

// The program's fit options, both 0 at start.
ImpFitOptions& FitOptions();
// The program's one fit driver, reading FitOptions().
Timpfitobject& ImpFitObject();
// Options to 0 and ImpFitObject() reset; for tests.
void ResetImpFit();
