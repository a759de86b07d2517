#include "analysis/impcpx_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "analysis/imp_data_definitions.h"
#include "analysis/impstring_parse.h"
#include "graph/z_lists.h"
#include "numerics/complex_math.h"
#include "platform/checked_math.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/phase_degrees.h"

namespace {

constexpr long double kScaleFactor = 0.001L;
// Residuals below this fraction of the data are the rounding of data and model (values of
// double precision, a model in extended precision): a fit that gets there is exact.
constexpr long double kRoundingResidual = 1e-14L;
// The relative step of the forward differences. Its truncation error shifts where the fit
// ends when the optimum leaves residuals (any measured spectrum): by about this fraction. The
// step is taken between two values of double precision, which the circuit sees exactly, so
// the difference has no rounding of its own.
constexpr long double kRelativeStep = 1e-9L;
// A parameter at exactly 0 is stepped to this value: a relative step would stay at 0 and give
// the parameter a derivative of 0 for ever (an exponent N = 1 enters the fit as 0).
constexpr long double kStepAtZero = 1e-6L;
constexpr long double kSmallestStep = 1e-20L;
// A step that moves a parameter by more than this fraction is progress: a fit along a flat
// valley of chi-square ends at its optimum, not where chi-square stopped falling fast.
constexpr long double kParameterProgress = 1e-10L;
// A parameter beyond this factor of its start value ran off: an element that the fit shorts or
// opens by ever larger values, where the data do not determine it.
constexpr long double kRunawayFactor = 1e12L;
// A parameter whose formal error exceeds this multiple of its value is not determined by the
// data: the curvature of chi-square hardly changes along it, as when two resistances only
// appear as their sum.
constexpr long double kUndeterminedError = 1e6L;
// Every parameter above this magnitude multiplies the residual by 5, pushing the fit back.
constexpr double kRunawayValue = 1e19;
constexpr long double kRunawayPenalty = 5.0L;
// The fitter numbers its points in 16 bits.
constexpr std::int32_t kMaxFitterPoints = 65535;
// With negative values not allowed, a parameter whose magnitude fell below this fraction of its
// start went to the bound 0: the fit form |a| lets it approach 0 but never cross it.
constexpr long double kAtBound = 1e-6L;

enum class Quantity { Real, Imaginary, Modulus, Phase };

// How the fitter carries a parameter: an exponent as 1 / N - 1, a value as it is, as its
// magnitude (negative values not allowed), or as the logarithm of its magnitude with the sign
// of its start value.
enum class Form { Exponent, Signed, Magnitude, Logarithmic };

// A trial whose values leave the range of double precision: the fit ran off. Bit k - 1 of
// `parameters` marks parameter k.
class RanOff : public std::runtime_error {
public:
    explicit RanOff(std::uint32_t parameters)
        : std::runtime_error("a parameter left the range of double precision"),
          parameters_(parameters) {}
    std::uint32_t Parameters() const { return parameters_; }

private:
    std::uint32_t parameters_;
};

long double QuantityOf(Quantity quantity, TComplex z) {
    switch (quantity) {
        case Quantity::Real:
            return z.Re;
        case Quantity::Imaginary:
            return z.Im;
        case Quantity::Modulus:
            return CAbs(z);
        case Quantity::Phase:
            break;
    }
    return platform::PhaseDegrees(z.Re, z.Im);
}

std::string Counted(std::int32_t count, const char* one, const char* many) {
    return platform::IntToStr(count) + " " + (count == 1 ? one : many);
}

// Whether the circuit and the fit range can make a fit at all: the fitter's limits, and at
// least as many values to fit as free parameters. The model depends on the frequency only, so
// rows that repeat a frequency add nothing; in optimize mode 0 a frequency gives two values.
void CheckFitSize(const TimpFitdata& input, const TZtextendedList& data, std::int32_t offset,
                  std::int32_t m, std::int32_t fitterPoints) {
    const std::int32_t n = input.Count();
    if (n > kMaxFitParameters)
        throw FitDataError("the circuit has " + platform::IntToStr(n) +
                           " parameters, more than the " + platform::IntToStr(kMaxFitParameters) +
                           " a fit can adjust (use a circuit with fewer elements)");
    if (fitterPoints > kMaxFitterPoints)
        throw FitDataError("the fit range gives " + platform::IntToStr(fitterPoints) +
                           " values to fit, more than the " + platform::IntToStr(kMaxFitterPoints) +
                           " a fit can take (choose a narrower fit range)");
    std::int32_t free = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (!input.GetFixed(i)) ++free;
    // Rows beyond the table raise their own error in the fit.
    const std::int32_t lastRow = std::min(offset + m, data.Count());
    std::vector<long double> frequencies;
    for (std::int32_t r = offset + 1; r <= lastRow; ++r) frequencies.push_back(data.Get(3, r));
    std::sort(frequencies.begin(), frequencies.end());
    const auto distinct = static_cast<std::int32_t>(
        std::unique(frequencies.begin(), frequencies.end()) - frequencies.begin());
    const std::int32_t values = fitterPoints / m * distinct;
    if (lastRow == offset + m && values < free)
        throw FitDataError("the fit range gives " + Counted(values, "value", "values") +
                           " to fit (" +
                           Counted(distinct, "distinct frequency", "distinct frequencies") +
                           ") for " + Counted(free, "free parameter", "free parameters") +
                           " (choose a wider fit range or fix parameters)");
}

void CheckOption(std::int32_t value, std::int32_t last, const char* name) {
    if (value < 0 || value > last)
        throw platform::RangeError(std::string(name) + " " + platform::IntToStr(value) +
                                   " is not one of 0.." + platform::IntToStr(last) +
                                   " (choose it in the fitting options)");
}

// The model of one fit: evaluates the circuit at a data row, with the derivatives by forward
// differences, and writes the model table. In mode 0 two points share a row; the second reuses
// the evaluations of the first when the parameters have not changed.
class FitModel {
public:
    FitModel(const TimpFitdata& input, const TZtextendedList& data, TZtextendedList& table,
             const ImpFitOptions& options, std::int32_t offset, long double scale)
        : form_(input.Equation(), input.Model),
          values_(input.Model.AllValues()),
          n_(input.Count()),
          data_(data),
          table_(table),
          mode_(options.OptimizeMode),
          weight_(options.WeightMode),
          offset_(offset),
          scale_(scale) {
        rows_.reserve(static_cast<std::size_t>(data.Count()));
        for (std::int32_t r = 1; r <= data.Count(); ++r)
            rows_.push_back({data.Get(1, r), data.Get(2, r), data.Get(3, r)});
    }

    void operator()(std::uint16_t point, const TLMVector& a, TLMVector& dyda, long double& residual,
                    long double& sigma) {
        std::int32_t r = point + offset_;
        Quantity quantity = Quantity::Real;
        std::int32_t column = 0;  // model table column written; 0 writes both
        switch (mode_) {
            case 0:
                r = (point - 1) / 2 + 1 + offset_;
                quantity = point % 2 == 1 ? Quantity::Real : Quantity::Imaginary;
                column = point % 2 == 1 ? 1 : 2;
                break;
            case 1:
                quantity = Quantity::Modulus;
                break;
            case 2:
                column = 1;
                break;
            case 3:
                quantity = Quantity::Imaginary;
                column = 2;
                break;
            default:
                quantity = Quantity::Phase;
        }
        if (r > static_cast<std::int32_t>(rows_.size())) data_.Get(3, r);  // raises
        const Row& row = rows_[static_cast<std::size_t>(r - 1)];
        EvaluateRow(r, row.f, a);

        const long double value = QuantityOf(quantity, z0_);
        for (std::int32_t k = 1; k <= n_; ++k)
            dyda[k] = (QuantityOf(quantity, zk_[k]) - value) / dk_[k];

        const std::int32_t tableRow = r - offset_;
        if (column != 2) table_.Put(1, tableRow, z0_.Re);
        if (column != 1) table_.Put(2, tableRow, z0_.Im);

        const long double y = QuantityOf(quantity, {row.re, row.im});
        switch (weight_) {
            case 0:
                sigma = scale_;
                break;
            case 1:
                sigma = scale_ * WeightModulus(r, row.f);
                break;
            default:
                sigma = scale_ * std::fabs(y);
        }
        residual = y - value;
        for (std::int32_t k = 0; k < n_; ++k)
            if (std::fabs(values_[static_cast<std::size_t>(k)]) > kRunawayValue)
                residual *= kRunawayPenalty;
    }

    // The fit's forms and, for the logarithmic one, the signs; the cached evaluation is dropped.
    void SetForms(const OneBasedArray<Form, kMaxFitParameters>& forms,
                  const OneBasedArray<long double, kMaxFitParameters>& signs) {
        forms_ = forms;
        signs_ = signs;
        cachedRow_ = 0;
    }

    // The value the circuit sees for a[k]; an exponent has a fit form of its own, which the
    // circuit reads.
    long double InFitForm(std::int32_t k, long double p) const {
        switch (forms_[k]) {
            case Form::Magnitude:
                return std::fabs(p);
            case Form::Logarithmic:
                return signs_[k] * std::exp(p);
            default:
                return p;
        }
    }

    bool IsLogarithmic(std::int32_t k) const { return forms_[k] == Form::Logarithmic; }

    // Weight mode 1 takes its sigmas from the model at the parameters the fit last accepted, not
    // at the trial, and the fitter takes the accepted point afresh under its own sigmas: a
    // trial is then compared with the point it left under the same weights, and the fit ends
    // at the fixed point of its weights instead of short of it.
    void WeighAt(const TLMVector& a) {
        for (std::int32_t k = 1; k <= n_; ++k)
            weightValues_[static_cast<std::size_t>(k - 1)] =
                static_cast<double>(InFitForm(k, a[k]));
        weightModuli_.assign(rows_.size(), -1.0L);
    }

private:
    long double WeightModulus(std::int32_t r, long double f) {
        long double& modulus = weightModuli_[static_cast<std::size_t>(r - 1)];
        if (modulus < 0.0L) modulus = CAbs(form_.Evaluate(weightValues_, f, true));
        return modulus;
    }

    struct Row {
        long double re;
        long double im;
        long double f;
    };

    // z0_ at a, and for each parameter k the trial impedance zk_[k] and its step dk_[k]. The
    // parameter list keeps a after this, as the runaway check reads it.
    // The derivative by a[k] is the one by the circuit's value v times dv/da[k]: the sign of
    // a[k] for a magnitude, v itself for a logarithm.
    void EvaluateRow(std::int32_t r, long double f, const TLMVector& a) {
        if (r == cachedRow_ && a == cachedA_) return;
        cachedRow_ = 0;
        std::array<double, kMaxFitParameters> trialValues{};
        std::uint32_t ranOff = 0;
        std::uint32_t lost = 0;
        for (std::int32_t k = 1; k <= n_; ++k) {
            const double v = static_cast<double>(InFitForm(k, a[k]));
            const double trial =
                v == 0.0 ? static_cast<double>(kStepAtZero)
                         : static_cast<double>(v + static_cast<long double>(v) * kRelativeStep);
            if (!std::isfinite(v) || !std::isfinite(trial)) ranOff |= std::uint32_t{1} << (k - 1);
            // A logarithm's value also leaves the range when it underflows: the element is then
            // an open or a short that the circuit cannot evaluate. Where another value overflowed
            // in the same trial, that one ran off and took this one with it.
            if (forms_[k] == Form::Logarithmic && !std::isnormal(v))
                lost |= std::uint32_t{1} << (k - 1);
            long double d = static_cast<long double>(trial) - static_cast<long double>(v);
            if (std::fabs(d) < kSmallestStep) d = kSmallestStep;
            switch (forms_[k]) {
                case Form::Magnitude:
                    if (a[k] < 0.0L) d = -d;
                    break;
                case Form::Logarithmic:
                    d /= v;
                    break;
                default:
                    break;
            }
            dk_[k] = d;
            values_[static_cast<std::size_t>(k - 1)] = v;
            trialValues[static_cast<std::size_t>(k - 1)] = trial;
        }
        if (ranOff == 0) ranOff = lost;
        if (ranOff != 0) throw RanOff(ranOff);
        form_.EvaluateWithTrials(
            values_, std::span(trialValues).first(static_cast<std::size_t>(n_)), f, true, z0_,
            std::span(zk_.elements).first(static_cast<std::size_t>(n_)), workspace_);
        if (mode_ == 0) {
            cachedRow_ = r;
            cachedA_ = a;
        }
    }

    CircuitForm form_;
    CircuitForm::Workspace workspace_;
    Tmodeltermlist::ValueArray values_;
    std::int32_t n_;
    const TZtextendedList& data_;
    TZtextendedList& table_;
    std::vector<Row> rows_;
    std::int32_t mode_;
    std::int32_t weight_;
    std::int32_t offset_;
    long double scale_;
    OneBasedArray<Form, kMaxFitParameters> forms_{};
    OneBasedArray<long double, kMaxFitParameters> signs_{};
    Tmodeltermlist::ValueArray weightValues_{};
    std::vector<long double> weightModuli_;  // per data row, -1 until computed

    std::int32_t cachedRow_ = 0;
    TLMVector cachedA_{};
    TComplex z0_;
    OneBasedArray<TComplex, kMaxFitParameters> zk_{};
    TLMVector dk_{};
};

bool IsExponent(const TimpFitdata& fit, std::int32_t i) {
    return fit.Model.FirstLetter(i - 1) == 'N';
}

// Why a fit that did not run off ended short of its own end (none: it converged).
std::string NotConverged(const Tlbmarfit& fitter, bool stopped) {
    if (stopped) return "the fit was stopped before it converged";
    if (fitter.EndedAtStepLimit())
        return "the fit stopped at its limit of " + platform::IntToStr(fitter.MaxSteps) +
               " steps before it converged";
    return {};
}

// What a fit that ran without running off reached: the formal errors at a, chi-square and the
// verdict. Chisquare over `size` is compared with the limit (the data's mean modulus for
// residuals in ohm, 1 otherwise), so that the verdict does not depend on the units. A fit that
// has not converged (`notConverged` says why) is no success, whatever its chi-square: the values
// may still be far from the optimum, and the next fit goes on from them.
void WriteVerdict(Tlbmarfit& fitter, const TimpFitdata& input, TimpFitdata& result,
                  const FitModel& fitModel, const TLMVector& a, const TLMVector& start,
                  bool allowNegative, long double chisq, long double scale, std::int32_t m,
                  long double size, const std::string& notConverged) {
    TLMVector errors{};
    fitter.Finish(errors);
    std::string atBound;
    std::string undetermined;
    const auto add = [&](std::string& names, std::int32_t i) {
        names += (names.empty() ? "" : ", ") + input.Model.Strings(i - 1);
    };
    for (std::int32_t i = 1; i <= input.Count(); ++i) {
        const bool free = !IsExponent(input, i) && !input.GetFixed(i);
        const long double value = fitModel.InFitForm(i, a[i]);
        const bool heldAtZero =
            !allowNegative && free && std::fabs(value) <= kAtBound * std::fabs(start[i]);
        if (heldAtZero) add(atBound, i);
        // The error of a logarithm is the relative error of its value.
        const long double error =
            fitModel.IsLogarithmic(i) ? errors[i] * std::fabs(value) : errors[i];
        // A zero pivot leaves a placeholder error that a large enough value would pass as
        // small beside it.
        const bool zeroPivot = (fitter.Undetermined() & (std::uint32_t{1} << (i - 1))) != 0;
        if (!heldAtZero && !input.GetFixed(i) &&
            (zeroPivot || (free && !(error <= kUndeterminedError * std::fabs(value)))))
            add(undetermined, i);
        result.SetError(i, heldAtZero ? 0.0 : static_cast<double>(error));
    }
    result.Chisquare = CheckedDivide(std::fabs(scale) * std::sqrt(chisq), m);
    result.Success = notConverged.empty() && undetermined.empty() &&
                     CheckedDivide(result.Chisquare, size) < result.Maxchisquare;
    if (!notConverged.empty())
        result.StatusText = "unsuccessful_fit_not_converged: " + notConverged +
                            " (Execute again to go on from these values)";
    else if (!undetermined.empty())
        result.StatusText = "unsuccessful_fit_not_determined: the data do not determine " +
                            undetermined + " (fix them or use a circuit with fewer elements)";
    else
        result.StatusText = result.Success ? "succesful_fit" : "unsuccessful_fit_chisqr_too_large";
    if (!atBound.empty())
        result.StatusText += "; held at the bound 0 (negative values not allowed): " + atBound;
}

}  // namespace

Timpfitobject::Timpfitobject(const ImpFitOptions& options) : options_(options) {}

bool Timpfitobject::Fit(TimpFitdata& input, TimpFitdata& result, TZtextendedList& model,
                        const TZtextendedList& data) {
    if (running_) return false;
    stop_ = false;
    if (data.Count() == 0) return false;
    running_ = true;
    stopped_ = false;
    const Tmodeltermlist::ValueArray inputValues = input.Model.AllValues();
    const std::int32_t n = input.Count();
    bool ranToEnd = false;
    try {
        model.Clear();
        result_ = &result;
        result.Assign(input);
        CheckOption(options_.OptimizeMode, 4, "optimize mode");
        CheckOption(options_.WeightMode, 2, "weight mode");

        long double sum = 0.0L;
        for (std::int32_t r = 1; r <= data.Count(); ++r)
            sum += std::sqrt(
                CheckedValue(data.Get(1, r) * data.Get(1, r) + data.Get(2, r) * data.Get(2, r)));
        const long double meanModulus = CheckedDivide(sum, data.Count());
        const long double scale = kScaleFactor * meanModulus;

        // A start or end below 1 means the first or last row.
        const std::int32_t fitStart = input.FitStart < 1 ? 0 : input.FitStart;
        const std::int32_t fitEnd = input.FitEnd < 1 ? 0 : input.FitEnd;
        std::int32_t m = fitEnd != 0 ? fitEnd : data.Count();
        std::int32_t offset = 0;
        if (fitStart != 0) {
            m = m - fitStart + 1;
            offset = fitStart - 1;
        }
        pointCount_ = m;
        // An empty range would divide chi-square by zero points.
        if (m < 1) throw InvalidOperationError();
        const std::int32_t fitterPoints = options_.OptimizeMode == 0 ? 2 * m : m;
        CheckFitSize(input, data, offset, m, fitterPoints);

        TLMVector start{};
        std::uint32_t fixedMask = 0;
        OneBasedArray<Form, kMaxFitParameters> forms{};
        OneBasedArray<long double, kMaxFitParameters> signs{};
        bool canTakeLogarithms = false;
        for (std::int32_t i = 1; i <= n; ++i) {
            const long double value = input.GetValue(i);
            const bool exponent = IsExponent(input, i);
            start[i] = exponent ? CheckedDivide(1.0L, value) - 1.0L : value;
            if (input.GetFixed(i)) fixedMask |= std::uint32_t{1} << (i - 1);
            // A fixed value is used as it stands, its sign included.
            forms[i] = exponent                                        ? Form::Exponent
                       : options_.AllowNegative || input.GetFixed(i) ? Form::Signed
                                                                       : Form::Magnitude;
            signs[i] = value < 0 ? -1.0L : 1.0L;
            canTakeLogarithms =
                canTakeLogarithms || (!exponent && !input.GetFixed(i) && value != 0);
        }
        // A parameter of the fit ran off when its value left kRunawayFactor of its start value,
        // or a trial took it beyond double precision (bit i - 1 of `beyond`).
        const auto ranOff = [&](const FitModel& fitModel, const TLMVector& a,
                                std::uint32_t beyond) {
            std::string names;
            for (std::int32_t i = 1; i <= n; ++i) {
                if (forms[i] == Form::Exponent || input.GetFixed(i) || start[i] == 0.0L) continue;
                const long double value = std::fabs(fitModel.InFitForm(i, a[i]));
                if ((beyond & (std::uint32_t{1} << (i - 1))) != 0 ||
                    !(value <= kRunawayFactor * std::fabs(start[i])))
                    names += (names.empty() ? "" : ", ") + input.Model.Strings(i - 1);
            }
            return names;
        };

        FitModel fitModel(input, data, model, options_, offset, scale);
        const auto reported = [&](const TLMVector& a, std::int32_t i) {
            if (forms[i] == Form::Exponent) return 1.0L / (std::fabs(a[i]) + 1.0L);
            return fitModel.InFitForm(i, a[i]);
        };
        const bool inOhm = options_.WeightMode == 0 && options_.OptimizeMode != 4;
        result.Success = false;
        TLMVector a{};
        bool done = false;
        long double chisq = 0.0L;
        std::string runaway;
        std::int32_t iterationsBefore = 0;
        // A fit whose parameters run off starts again from the start values with every value
        // fitted through its logarithm, which moves by factors rather than by sums; a second
        // run-off ends the fit.
        for (std::int32_t attempt = 1; attempt <= 2; ++attempt) {
            if (attempt == 2) {
                for (std::int32_t i = 1; i <= n; ++i)
                    if (forms[i] != Form::Exponent && start[i] != 0.0L && !input.GetFixed(i))
                        forms[i] = Form::Logarithmic;
            }
            fitModel.SetForms(forms, signs);
            a = start;
            for (std::int32_t i = 1; i <= n; ++i)
                if (forms[i] == Form::Logarithmic) a[i] = std::log(std::fabs(start[i]));
            fitModel.WeighAt(a);
            fitter_.ParameterProgress = kParameterProgress;
            fitter_.Init(
                n, fitterPoints,
                [&fitModel](std::uint16_t point, const TLMVector& p, TLMVector& dyda,
                            long double& residual,
                            long double& sigma) { fitModel(point, p, dyda, residual, sigma); },
                a, fixedMask);
            // Set after Init, which reports a zero scale as the division by zero it is. The size
            // of a fitted value over its sigma: the mean modulus over scale for residuals in
            // ohm, 1 over scale where the sigmas follow the values (or the values are phases).
            const long double valueOverSigma = CheckedDivide(inOhm ? meanModulus : 1.0L, scale);
            const long double floorTerm = kRoundingResidual * valueOverSigma;
            fitter_.ExactChisq = fitterPoints * floorTerm * floorTerm;
            std::int32_t iteration = 1;
            done = false;
            runaway.clear();
            do {
                const TLMVector before = a;
                try {
                    fitter_.Step(iteration, a, done, chisq);
                } catch (const RanOff& error) {
                    runaway = ranOff(fitModel, a, error.Parameters());
                    break;
                }
                runaway = ranOff(fitModel, a, 0);
                if (!runaway.empty()) break;
                if (options_.WeightMode == 1 && a != before) {
                    fitModel.WeighAt(a);
                    chisq = fitter_.Reweigh(a);
                }
                for (std::int32_t i = 1; i <= n; ++i)
                    result.SetValue(i, static_cast<double>(reported(a, i)));
                result.Iterations = iterationsBefore + iteration;
                result.Chisquare = CheckedDivide(std::sqrt(chisq) * scale, m);
                if (OnProgress) OnProgress(*this);
                if (clock_ != nullptr) clock_->ProcessMessages();
            } while (!done && !stop_);
            iterationsBefore += iteration;
            if (runaway.empty() || stop_ || !canTakeLogarithms) break;
        }
        stopped_ = runaway.empty() && !done;

        if (!runaway.empty()) {
            // Nothing the fit reached means anything: the values go back to the start.
            for (std::int32_t i = 0; i < result.Count(); ++i)
                result.Model.Values(i) = inputValues[static_cast<std::size_t>(i)];
            result.Chisquare = -1.0L;
            result.StatusText = "unsuccessful_fit_not_determined: the data do not determine " +
                                runaway +
                                ", which ran off beyond twelve decades of the start values (fix "
                                "them, start nearer or use a circuit with fewer elements)";
        } else {
            // Residuals in ohm are compared relative to the data's size, as the other weight
            // modes compare them already.
            WriteVerdict(fitter_, input, result, fitModel, a, start, options_.AllowNegative, chisq,
                         scale, m, inOhm ? meanModulus : 1.0L, NotConverged(fitter_, stopped_));
        }
        ranToEnd = (done && !fitter_.EndedAtStepLimit()) || !runaway.empty();
    } catch (const std::exception& error) {
        result.StatusText = error.what();
        result.Success = false;
        for (std::int32_t i = 0; i < result.Count(); ++i)
            result.Model.Values(i) = inputValues[static_cast<std::size_t>(i)];
        result.Chisquare = -1.0L;
        stopped_ = false;
    }
    result_ = nullptr;
    running_ = false;
    return ranToEnd;
}

void Timpfitobject::Reset() {
    OnProgress = {};
    clock_ = nullptr;
    stop_ = false;
    stopped_ = false;
    pointCount_ = 0;
}

ImpFitOptions& FitOptions() {
    static ImpFitOptions options;
    return options;
}

Timpfitobject& ImpFitObject() {
    static Timpfitobject fitObject(FitOptions());
    return fitObject;
}

void ResetImpFit() {
    FitOptions() = {};
    ImpFitObject().Reset();
}
