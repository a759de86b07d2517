#include "numerics/lbm_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/checked_math.h"
#include "platform/errors.h"

namespace {

// A pivot that is exactly zero is replaced by this, so a parameter without influence gets a
// zero step and an error of about 1e16 instead of failing the fit.
constexpr long double kZeroPivot = 1e-32L;
constexpr std::int32_t kMaxPointNumber = 65535;

}  // namespace

void Tlbmarfit::Init(std::int32_t ma, std::int32_t ndata, TLMModelProc model, const TLMVector& a,
                     std::uint32_t fixedMask) {
    if (ma > kMaxFitParameters) throw platform::RangeError();
    ma_ = ma;
    ndata_ = ndata;
    model_ = std::move(model);
    mfit_ = 0;
    for (std::int32_t i = 1; i <= ma; ++i)
        if ((fixedMask & (std::uint32_t{1} << (i - 1))) == 0) free_[++mfit_] = i;
    iteration_ = 0;
    // The initialising pass: checks the free list and takes the first chi-square.
    CheckFreeList();
    const auto points = static_cast<std::size_t>(std::clamp(ndata, 0, kMaxPointNumber));
    slopes_.resize(points * static_cast<std::size_t>(mfit_));
    weighted_.resize(points * static_cast<std::size_t>(mfit_));
    residuals_.resize(points);
    lambda_ = 0.001L;
    Curvature(a, alpha_, beta_, chisq_);
    previousChisq_ = chisq_;
    iteration_ = 1;
    noProgress_ = 0;
    endedAtStepLimit_ = false;
    undetermined_ = 0;
}

void Tlbmarfit::Step(std::int32_t& iterations, TLMVector& a, bool& done, long double& chisq) {
    iterations = ++iteration_;
    const long double before = chisq_;
    const long double moved = Iterate(a);
    const long double fall = before - chisq_;
    if (fall > kRelativeProgress * before ||
        (ParameterProgress > 0.0L && moved > ParameterProgress && fall > kLeastProgress * before))
        noProgress_ = 0;
    else
        ++noProgress_;
    const bool converged = chisq_ <= ExactChisq || noProgress_ > NoProgressLimit;
    endedAtStepLimit_ = !converged && iteration_ - 1 >= MaxSteps;
    done = converged || endedAtStepLimit_;
    chisq = chisq_;
}

long double Tlbmarfit::Reweigh(const TLMVector& a) {
    Curvature(a, alpha_, beta_, chisq_);
    previousChisq_ = chisq_;
    return chisq_;
}

void Tlbmarfit::Finish(TLMVector& errors) {
    lambda_ = 0.0L;
    covar_ = alpha_;
    TLMVector rhs = beta_;
    const std::uint32_t zeroColumns = GaussJordan(covar_, mfit_, rhs);
    undetermined_ = 0;
    for (std::int32_t j = 1; j <= mfit_; ++j)
        if ((zeroColumns & (std::uint32_t{1} << (j - 1))) != 0)
            undetermined_ |= std::uint32_t{1} << (free_[j] - 1);
    SortCovariance();
    for (std::int32_t j = 1; j <= kMaxFitParameters; ++j)
        errors[j] = std::sqrt(std::fabs(covar_[j][j]));
}

void Tlbmarfit::Run(std::int32_t ma, std::int32_t ndata, TLMModelProc model, TLMVector& a,
                    std::uint32_t fixedMask) {
    Init(ma, ndata, std::move(model), a, fixedMask);
    bool done = false;
    std::int32_t iterations = 0;
    long double chisq = 0.0L;
    while (!done) Step(iterations, a, done, chisq);
}

void Tlbmarfit::CheckFreeList() const {
    std::int32_t listed = 0;
    for (std::int32_t p = 1; p <= ma_; ++p) {
        std::int32_t occurrences = 0;
        for (std::int32_t j = 1; j <= mfit_; ++j)
            if (free_[j] == p) ++occurrences;
        if (occurrences > 1) throw ELM_Error("error 3 in parameterlist");
        if (occurrences == 0) ++listed;
    }
    if (listed + mfit_ != ma_) throw ELM_Error("error 4 in parameterlist");
}

long double Tlbmarfit::Iterate(TLMVector& a) {
    for (std::int32_t j = 1; j <= mfit_; ++j) {
        for (std::int32_t k = 1; k <= mfit_; ++k) covar_[j][k] = alpha_[j][k];
        covar_[j][j] = alpha_[j][j] * (1.0L + lambda_);
    }
    TLMVector step = beta_;
    GaussJordan(covar_, mfit_, step);

    TLMVector trial = a;
    bool finite = true;
    for (std::int32_t j = 1; j <= mfit_; ++j) {
        trial[free_[j]] = a[free_[j]] + step[j];
        finite = finite && std::isfinite(trial[free_[j]]);
    }
    // The trial curvature goes into covar_ and step until it is known to be better. A model
    // may turn an infinite parameter into a finite residual (a checked division giving 0), so
    // such a trial is not evaluated at all.
    if (finite) Curvature(trial, covar_, step, chisq_);
    if (finite && chisq_ < previousChisq_) {
        lambda_ *= 0.1L;
        previousChisq_ = chisq_;
        long double moved = 0.0L;
        for (std::int32_t j = 1; j <= mfit_; ++j) {
            for (std::int32_t k = 1; k <= mfit_; ++k) alpha_[j][k] = covar_[j][k];
            beta_[j] = step[j];
            const long double before = a[free_[j]];
            a[free_[j]] = trial[free_[j]];
            const long double change = std::fabs(a[free_[j]] - before);
            moved = std::max(moved, before == 0.0L ? change : change / std::fabs(before));
        }
        return moved;
    }
    lambda_ *= 10.0L;
    chisq_ = previousChisq_;
    return 0.0L;
}

void Tlbmarfit::Curvature(const TLMVector& a, TLMMatrix& alpha, TLMVector& beta,
                          long double& chisq) {
    chisq = 0.0L;
    long double sigma = 1.0L;
    TLMVector dyda{};
    // The model's slopes go into columns by free parameter first; each sum of alpha and beta then
    // runs over contiguous points in a register instead of adding into the matrix point by
    // point. The sums take the same terms in the same order, so the values are the same.
    const auto points = static_cast<std::size_t>(std::clamp(ndata_, 0, kMaxPointNumber));
    for (std::int32_t i = 1; i <= ndata_; ++i) {
        if (i > kMaxPointNumber) throw platform::RangeError();
        long double residual = 0.0L;
        model_(static_cast<std::uint16_t>(i), a, dyda, residual, sigma);
        const long double s2 = CheckedDivide(1.0L, sigma * sigma);
        const auto at = static_cast<std::size_t>(i - 1);
        for (std::int32_t j = 0; j < mfit_; ++j) {
            const long double slope =
                dyda.elements[static_cast<std::size_t>(free_.elements[j] - 1)];
            slopes_[static_cast<std::size_t>(j) * points + at] = slope;
            weighted_[static_cast<std::size_t>(j) * points + at] = slope * s2;
        }
        residuals_[at] = residual;
        chisq += residual * residual * s2;
    }
    // A chi-square that is not a number would make every step look like no progress forever.
    if (!std::isfinite(chisq)) throw InvalidOperationError();
    for (std::int32_t j = 0; j < mfit_; ++j) {
        const long double* w = weighted_.data() + static_cast<std::size_t>(j) * points;
        TLMVector& row = alpha.elements[static_cast<std::size_t>(j)];
        // Four sums at a time, as one sum waits for the addition before it.
        std::int32_t k = 0;
        for (; k + 3 <= j; k += 4) {
            const long double* s0 = slopes_.data() + static_cast<std::size_t>(k) * points;
            const long double* s1 = s0 + points;
            const long double* s2 = s1 + points;
            const long double* s3 = s2 + points;
            long double sum0 = 0.0L, sum1 = 0.0L, sum2 = 0.0L, sum3 = 0.0L;
            for (std::size_t i = 0; i < points; ++i) {
                sum0 += w[i] * s0[i];
                sum1 += w[i] * s1[i];
                sum2 += w[i] * s2[i];
                sum3 += w[i] * s3[i];
            }
            row.elements[static_cast<std::size_t>(k)] = sum0;
            row.elements[static_cast<std::size_t>(k) + 1] = sum1;
            row.elements[static_cast<std::size_t>(k) + 2] = sum2;
            row.elements[static_cast<std::size_t>(k) + 3] = sum3;
        }
        for (; k <= j; ++k) {
            const long double* slope = slopes_.data() + static_cast<std::size_t>(k) * points;
            long double sum = 0.0L;
            for (std::size_t i = 0; i < points; ++i) sum += w[i] * slope[i];
            row.elements[static_cast<std::size_t>(k)] = sum;
        }
        long double sum = 0.0L;
        for (std::size_t i = 0; i < points; ++i) sum += residuals_[i] * w[i];
        beta.elements[static_cast<std::size_t>(j)] = sum;
    }
    for (std::int32_t j = 2; j <= mfit_; ++j)
        for (std::int32_t k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
}

// Full pivoting; of elements of equal magnitude the one found later wins. m becomes its inverse
// and b the solution.
std::uint32_t Tlbmarfit::GaussJordan(TLMMatrix& m, std::int32_t n, TLMVector& b) {
    std::uint32_t zeroColumns = 0;
    OneBasedArray<std::int32_t, kMaxFitParameters> marks{};
    OneBasedArray<std::int32_t, kMaxFitParameters> pivotRow{};
    OneBasedArray<std::int32_t, kMaxFitParameters> pivotColumn{};
    std::int32_t row = 0;
    std::int32_t column = 0;
    for (std::int32_t pass = 1; pass <= n; ++pass) {
        long double largest = 0.0L;
        for (std::int32_t j = 1; j <= n; ++j) {
            if (marks[j] == 1) continue;
            for (std::int32_t k = 1; k <= n; ++k) {
                if (marks[k] == 0) {
                    if (std::fabs(m[j][k]) >= largest) {
                        largest = std::fabs(m[j][k]);
                        row = j;
                        column = k;
                    }
                } else if (marks[k] > 1) {
                    throw ELM_Error("error 1 in GAUSSJ");
                }
            }
        }
        ++marks[column];
        if (row != column) {
            std::swap(m[row], m[column]);
            std::swap(b[row], b[column]);
        }
        pivotRow[pass] = row;
        pivotColumn[pass] = column;
        if (m[column][column] == 0.0L) {
            m[column][column] = kZeroPivot;
            zeroColumns |= std::uint32_t{1} << (column - 1);
        }
        const long double inverse = 1.0L / m[column][column];
        m[column][column] = 1.0L;
        for (std::int32_t k = 1; k <= n; ++k) m[column][k] *= inverse;
        b[column] *= inverse;
        for (std::int32_t other = 1; other <= n; ++other) {
            if (other == column) continue;
            const long double factor = m[other][column];
            m[other][column] = 0.0L;
            for (std::int32_t k = 1; k <= n; ++k) m[other][k] -= m[column][k] * factor;
            b[other] -= b[column] * factor;
        }
    }
    for (std::int32_t pass = n; pass >= 1; --pass) {
        if (pivotRow[pass] == pivotColumn[pass]) continue;
        for (std::int32_t k = 1; k <= n; ++k)
            std::swap(m[k][pivotRow[pass]], m[k][pivotColumn[pass]]);
    }
    return zeroColumns;
}

// From the order of the free list to parameter order over parameters 1..ma.
void Tlbmarfit::SortCovariance() {
    for (std::int32_t j = 1; j < ma_; ++j)
        for (std::int32_t i = j + 1; i <= ma_; ++i) covar_[i][j] = 0.0L;
    for (std::int32_t i = 1; i < mfit_; ++i) {
        for (std::int32_t j = i + 1; j <= mfit_; ++j) {
            if (free_[j] > free_[i])
                covar_[free_[j]][free_[i]] = covar_[i][j];
            else
                covar_[free_[i]][free_[j]] = covar_[i][j];
        }
    }
    const long double kept = covar_[1][1];
    for (std::int32_t j = 1; j <= ma_; ++j) {
        covar_[1][j] = covar_[j][j];
        covar_[j][j] = 0.0L;
    }
    // With every parameter fixed the free list is empty and nothing goes back on the diagonal.
    if (mfit_ >= 1) covar_[free_[1]][free_[1]] = kept;
    for (std::int32_t j = 2; j <= mfit_; ++j) covar_[free_[j]][free_[j]] = covar_[1][j];
    for (std::int32_t j = 2; j <= ma_; ++j)
        for (std::int32_t i = 1; i < j; ++i) covar_[i][j] = covar_[j][i];
}
