#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/one_based_array.h"

// The program's Levenberg-Marquardt minimiser, used by the impedance fit, the corrosion model
// fit and the solar-cell analysis.

// A broken consistency check of the fitter: "error 1 in GAUSSJ", "error 3 in parameterlist",
// "error 4 in parameterlist".
class ELM_Error : public std::runtime_error {
public:
    explicit ELM_Error(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr std::int32_t kMaxFitParameters = 12;

// Parameter i (1-based, 1..12) is element [i]; an index outside raises platform::RangeError.
using TLMVector = OneBasedArray<long double, kMaxFitParameters>;
using TLMMatrix = OneBasedArray<TLMVector, kMaxFitParameters>;

// The caller's model at one point: point number (1 to the point count), the parameters, and
// out: the derivative of the model value by every free parameter, the residual (measured minus
// model) and the standard deviation of the point. `sigma` holds 1.0 on the first point of each
// pass over the data and otherwise what the previous call left there. The callable carries
// whatever context the model needs; it may throw, and the exception passes to the caller of
// Init, Step or Run.
using TLMModelProc = std::function<void(std::uint16_t point, const TLMVector& a, TLMVector& dyda,
                                        long double& residual, long double& sigma)>;

// Minimises chi-square = sum over the points of (residual / sigma)^2 over up to 12 parameters.
// Each step solves the damped normal equations by its own Gauss-Jordan elimination and keeps
// the trial parameters only when chi-square falls. One instance serves one fit at a time and
// may be reused: Init starts afresh. Init sizes the per-point buffers of a pass; the steps do
// not allocate. GUI thread.
class Tlbmarfit {
public:
    // A fit ends after this many consecutive steps (plus one) without progress: steps that are
    // rejected or lower chi-square by less than kRelativeProgress of its value. Callers may
    // change it before Init.
    std::int32_t NoProgressLimit = 8;
    // A fit also ends after this many steps, so that one that crawls on (a model that can only
    // approach its data as parameters run off, or a long flat valley) still returns; such an end
    // is not convergence, and EndedAtStepLimit tells it apart. Callers may change it before
    // Init.
    std::int32_t MaxSteps = 1000;
    // Progress is relative, so a fit ends at its optimum whatever the units of the data; the
    // chi-square of data with 1 % noise is known to about this fraction after a few steps.
    static constexpr long double kRelativeProgress = 1e-6L;
    // The rounding of a chi-square summed in extended precision lies far below this fraction.
    static constexpr long double kLeastProgress = 1e-15L;
    // An accepted step that moves a free parameter by more than this fraction of its value
    // counts as progress while it lowers chi-square by more than kLeastProgress of its value:
    // along a flat valley of chi-square the parameters still move far while chi-square hardly
    // changes, and a parameter that creeps towards 0 moves by large fractions of itself for
    // ever while chi-square stops changing. 0: only chi-square counts. Callers may change it
    // before Init.
    long double ParameterProgress = 0.0L;
    // Chi-square at or below this counts as an exact fit and ends the fit at once. On exact
    // data chi-square falls to the rounding noise of the model, not to 0, and the steps there
    // make no steady progress; where that floor lies only the caller knows, from the size of
    // its data and its sigmas. 0: only chi-square 0 is exact. Step reads it; Init keeps it.
    long double ExactChisq = 0.0L;

    // Prepares a fit of parameters 1..ma over points 1..ndata; bit i-1 of fixedMask holds
    // parameter i. Computes the first chi-square at a; a is not changed. Throws
    // platform::RangeError for more than 12 parameters or more than 65535 points,
    // DivisionByZeroError for a sigma of 0, InvalidOperationError when chi-square is not
    // finite, and whatever the model throws. Step throws the same, and ELM_Error when its
    // elimination meets a broken pivot mark.
    void Init(std::int32_t ma, std::int32_t ndata, TLMModelProc model, const TLMVector& a,
              std::uint32_t fixedMask);
    // One iteration on a, which takes the trial values when they lower chi-square. A trial with
    // a parameter that is not finite is refused like one that raises chi-square, whatever the
    // model makes of it. iterations receives the iteration counter (2 on the first step after
    // Init); done turns true after more than NoProgressLimit consecutive steps without progress,
    // when chi-square is at most ExactChisq or after MaxSteps steps; chisq receives chi-square.
    void Step(std::int32_t& iterations, TLMVector& a, bool& done, long double& chisq);
    // For a model whose sigmas follow the parameters it accepted: takes curvature and
    // chi-square afresh at a (the parameters after the last Step) and returns chi-square, so
    // that the next trial is compared with a under the same sigmas. Throws as Init.
    long double Reweigh(const TLMVector& a);
    // Formal standard errors sqrt(|covariance(j, j)|) of parameters 1..ma from the undamped
    // curvature at the last accepted point, without rescaling by chi-square; fixed parameters
    // get 0. Slots above ma carry no meaning. A parameter that met a zero pivot gets an error
    // of about 1e16, whatever its size; Undetermined names it.
    void Finish(TLMVector& errors);
    // After Finish: bit i-1 set for each parameter i whose pivot in the elimination was exactly
    // zero, so that its error is a placeholder: the data do not determine it at all. 0 after
    // Init.
    std::uint32_t Undetermined() const { return undetermined_; }
    // Init, then Step until done.
    void Run(std::int32_t ma, std::int32_t ndata, TLMModelProc model, TLMVector& a,
             std::uint32_t fixedMask);

    // The last Step ended the fit only because MaxSteps steps were taken, not by the rule
    // above (no progress, or chi-square at most ExactChisq); the parameters may still be far
    // from the optimum. False after Init.
    bool EndedAtStepLimit() const { return endedAtStepLimit_; }
    long double Lambda() const { return lambda_; }
    // Parameter order after Finish; rows and columns of fixed parameters are 0.
    const TLMMatrix& Covariance() const { return covar_; }

private:
    // Returns the largest move of a free parameter relative to its value when the trial is
    // accepted, 0 when it is refused.
    long double Iterate(TLMVector& a);
    void Curvature(const TLMVector& a, TLMMatrix& alpha, TLMVector& beta, long double& chisq);
    // Returns bit k-1 set for each column k (1..n) whose pivot was zero.
    std::uint32_t GaussJordan(TLMMatrix& m, std::int32_t n, TLMVector& b);
    void SortCovariance();
    void CheckFreeList() const;

    std::int32_t ma_ = 0;
    std::int32_t noProgress_ = 0;
    bool endedAtStepLimit_ = false;
    std::uint32_t undetermined_ = 0;  // parameter bits, from the last Finish
    std::int32_t iteration_ = 0;
    std::int32_t ndata_ = 0;
    std::int32_t mfit_ = 0;
    TLMMatrix covar_{};
    TLMMatrix alpha_{};
    long double previousChisq_ = 0.0L;
    long double lambda_ = 0.0L;
    long double chisq_ = 0.0L;
    OneBasedArray<std::int32_t, kMaxFitParameters> free_{};  // parameter numbers, 1..mfit_ used
    TLMVector beta_{};
    TLMModelProc model_;
    // Per point of a pass, sized by Init: the slopes and the slopes over sigma^2 of the free
    // parameters (free parameter by free parameter), and the residuals.
    std::vector<long double> slopes_;
    std::vector<long double> weighted_;
    std::vector<long double> residuals_;
};
