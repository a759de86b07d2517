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
constexpr long double kRelativeStep = 1.000001L;
// A parameter at exactly 0 is stepped to this value: a relative step would stay at 0 and give
// the parameter a derivative of 0 for ever (an exponent N = 1 enters the fit as 0).
constexpr long double kStepAtZero = 1e-6L;
constexpr long double kSmallestStep = 1e-20L;
// Every parameter above this magnitude multiplies the residual by 5, pushing the fit back.
constexpr double kRunawayValue = 1e19;
constexpr long double kRunawayPenalty = 5.0L;
// The fitter numbers its points in 16 bits.
constexpr std::int32_t kMaxFitterPoints = 65535;
// With negative values not allowed, a parameter whose magnitude fell below this fraction of its
// start went to the bound 0: the fit form |a| lets it approach 0 but never cross it.
constexpr long double kAtBound = 1e-6L;

enum class Quantity { Real, Imaginary, Modulus, Phase };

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
          scale_(scale),
          magnitudes_(!options.AllowNegative) {
        for (std::int32_t k = 1; k <= n_; ++k) exponent_[k] = input.Model.FirstLetter(k - 1) == 'N';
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
    void EvaluateRow(std::int32_t r, long double f, const TLMVector& a) {
        if (r == cachedRow_ && a == cachedA_) return;
        cachedRow_ = 0;
        std::array<double, kMaxFitParameters> trialValues{};
        for (std::int32_t k = 1; k <= n_; ++k) {
            const long double p = a[k];
            const long double trial = p == 0.0L ? kStepAtZero : p * kRelativeStep;
            const long double d = trial - p;
            dk_[k] = std::fabs(d) < kSmallestStep ? kSmallestStep : d;
            values_[static_cast<std::size_t>(k - 1)] = static_cast<double>(InFitForm(k, p));
            trialValues[static_cast<std::size_t>(k - 1)] = static_cast<double>(InFitForm(k, trial));
        }
        form_.EvaluateWithTrials(
            values_, std::span(trialValues).first(static_cast<std::size_t>(n_)), f, true, z0_,
            std::span(zk_.elements).first(static_cast<std::size_t>(n_)), workspace_);
        if (mode_ == 0) {
            cachedRow_ = r;
            cachedA_ = a;
        }
    }

    // The value the circuit sees for a[k]; the exponents have a fit form of their own.
    long double InFitForm(std::int32_t k, long double p) const {
        return magnitudes_ && !exponent_[k] ? std::fabs(p) : p;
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
    bool magnitudes_;
    OneBasedArray<bool, kMaxFitParameters> exponent_{};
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

        TLMVector a{};
        std::uint32_t fixedMask = 0;
        for (std::int32_t i = 1; i <= n; ++i) {
            const long double value = input.GetValue(i);
            a[i] = IsExponent(input, i) ? CheckedDivide(1.0L, value) - 1.0L : value;
            if (input.GetFixed(i)) fixedMask |= std::uint32_t{1} << (i - 1);
        }
        const TLMVector start = a;
        const bool magnitudes = !options_.AllowNegative;
        const auto reported = [&](std::int32_t i) {
            if (IsExponent(input, i)) return 1.0L / (std::fabs(a[i]) + 1.0L);
            return magnitudes ? std::fabs(a[i]) : a[i];
        };

        FitModel fitModel(input, data, model, options_, offset, scale);
        fitModel.WeighAt(a);
        fitter_.Init(
            n, fitterPoints,
            [&fitModel](std::uint16_t point, const TLMVector& p, TLMVector& dyda,
                        long double& residual,
                        long double& sigma) { fitModel(point, p, dyda, residual, sigma); },
            a, fixedMask);
        // Set after Init, which reports a zero scale as the division by zero it is. The size of
        // a fitted value over its sigma: the mean modulus over scale for residuals in ohm, 1
        // over scale where the sigmas follow the values (or the values are phases).
        const bool inOhm = options_.WeightMode == 0 && options_.OptimizeMode != 4;
        const long double valueOverSigma = CheckedDivide(inOhm ? meanModulus : 1.0L, scale);
        const long double floorTerm = kRoundingResidual * valueOverSigma;
        fitter_.ExactChisq = fitterPoints * floorTerm * floorTerm;
        std::int32_t iteration = 1;
        result.Success = false;
        bool done = false;
        long double chisq = 0.0L;
        do {
            const TLMVector before = a;
            fitter_.Step(iteration, a, done, chisq);
            if (options_.WeightMode == 1 && a != before) {
                fitModel.WeighAt(a);
                chisq = fitter_.Reweigh(a);
            }
            for (std::int32_t i = 1; i <= n; ++i)
                result.SetValue(i, static_cast<double>(reported(i)));
            result.Iterations = iteration;
            result.Chisquare = CheckedDivide(std::sqrt(chisq) * scale, m);
            if (OnProgress) OnProgress(*this);
            if (clock_ != nullptr) clock_->ProcessMessages();
        } while (!done && !stop_);
        stopped_ = !done;

        TLMVector errors{};
        fitter_.Finish(errors);
        std::string atBound;
        for (std::int32_t i = 1; i <= n; ++i) {
            const bool heldAtZero = magnitudes && !IsExponent(input, i) && !input.GetFixed(i) &&
                                    std::fabs(a[i]) <= kAtBound * std::fabs(start[i]);
            if (heldAtZero) atBound += (atBound.empty() ? "" : ", ") + input.Model.Strings(i - 1);
            result.SetError(i, heldAtZero ? 0.0 : static_cast<double>(errors[i]));
        }
        result.Chisquare = CheckedDivide(std::fabs(scale) * std::sqrt(chisq), m);
        // Residuals in ohm are compared relative to the data's size, as the other weight modes
        // compare them already.
        const long double verdictChi =
            inOhm ? CheckedDivide(result.Chisquare, meanModulus) : result.Chisquare;
        result.Success = verdictChi < result.Maxchisquare;
        result.StatusText = result.Success ? "succesful_fit" : "unsuccessful_fit_chisqr_too_large";
        if (!atBound.empty())
            result.StatusText += "; held at the bound 0 (negative values not allowed): " + atBound;
        ranToEnd = done;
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
