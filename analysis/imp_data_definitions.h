#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/impstring_parse.h"

class Tmethodparameters;

// One equivalent-circuit fit: the equation with its parameters (value, error, fixed flag), the
// fit range, the iteration count, chi-square with its acceptance limit and the verdict. Owned
// by the equivalent-circuit window; the fit driver fills it; it is stored in a result's
// impedance-analysis parameter set. GUI thread only.
class TimpFitdata {
public:
    // The equation "R1+R2*C1" with the defaults.
    TimpFitdata();

    long double Chisquare = 0.0L;  // -1 after a failed fit
    long double Maxchisquare = 0.1L;
    bool Success = false;
    bool Available = false;  // set by the window when a fit may be stored with the result
    // "not_fitted", "succesful_fit", "unsuccessful_fit_chisqr_too_large" or an error message.
    std::string StatusText = "not_fitted";
    Tmodeltermlist Model;
    std::int32_t Iterations = 0;
    // 1-based rows of the first and last data point of the fit; 0 means the first (last) row.
    std::int32_t FitStart = 0;
    std::int32_t FitEnd = 0;

    std::int32_t Count() const { return Model.Count(); }
    const std::string& Equation() const { return Model.Equation(); }
    // Parses the equation (errors of Tmodeltermlist::Parse propagate, nothing changes then)
    // and resets every parameter and field to its default: R 100, C, Q and W 1e-6, L 0.001,
    // the others 1; errors 0, nothing fixed; Maxchisquare 0.1, "not_fitted".
    void SetEquation(std::string_view equation);

    // Parameter i is 1-based: an i above Count throws platform::RangeError "<i> is not within
    // the valid range of 1..<Count>", an i below 1 the plain range-check error.
    void SetValue(std::int32_t i, double value);
    double GetValue(std::int32_t i) const;
    void SetError(std::int32_t i, double value);
    bool GetFixed(std::int32_t i) const;

    void Assign(const TimpFitdata& source);

    // Stores the fit under the keys of the impedance-analysis set ("Equation", "Chisquare",
    // ..., and the list "Fit" with Par, Value, Fixed, Error and Unit per parameter). Throws
    // std::invalid_argument when the set has no "Fit" list.
    void WriteToSet(Tmethodparameters& set) const;
    // Loads a stored fit: the equation, the figures and the fit range (a start or end below 1
    // reads as 0), then the parameter names and values of the "Fit" rows, which replace the
    // names of the parsed equation. Available stays false and the status "not_fitted". Throws
    // platform::RangeError for more than 32 rows and std::invalid_argument without a "Fit"
    // list; the fit data set is unchanged then.
    void ReadFromSet(Tmethodparameters& set);

private:
    std::int32_t Entry(std::int32_t i) const;
};

// A parameter value in exponent form with 7 significant digits: 100 gives "1.000000E+02".
std::string FormatFitValue(long double value);
