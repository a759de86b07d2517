/*
 * Measures a current-interrupt transient, fits the potential after the interruption and derives
 * the ohmic drop from the fit's value at time 0. Apply fetches the samples, fills the transient
 * and the time_ and potential_ arrays, then calls Evaluate, which reads them to build the decay
 * and the memo. These members are cleared on each measurement, so results of two measurements
 * never mix.
 */
#include "analysis/ci_view.h"

#include <cmath>

#include "numerics/checked_exp_ln.h"
#include "numerics/k_arithm.h"
#include "platform/checked_math.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// The instrument counts the sample interval in 10 us.
constexpr long double kIntervalUnitS = 1e-5L;
// Indexed by rangeItem. 45 is the number of samples after the interruption (50 - 5); a larger
// entry would read past the end of potential_.
constexpr std::int32_t kFittedPoints[] = {45, 25, 10, 3};

std::string Line(const char* label, long double value, const char* unit) {
    return std::string(label) + platform::FormatFloat("0.000E+00", value) + unit;
}

}  // namespace

// One ms holds 100 units of 10 us: a 20 ms period gives 2000 / 50 = 40, or 400 us between samples.
std::uint16_t CurrentInterruptIntervalCode(long double periodMs) {
    return platform::CheckedNarrow<std::uint16_t>(
        platform::Round(periodMs * 100.0L / kCurrentInterruptSamples));
}

CurrentInterruptView::CurrentInterruptView(platform::IMessageSink& messages)
    : messages_(messages) {}

void CurrentInterruptView::Apply(long double periodMs, CurrentInterruptFit fit,
                                 std::int32_t rangeItem, ICurrentInterruptSource& source) {
    const std::uint16_t code = CurrentInterruptIntervalCode(periodMs);
    // The time step comes from the rounded code, not the period, so the time axis matches the
    // interval requested: 0.3 ms gives 0.6, rounded to 1, hence 10 us.
    const long double dt = code * kIntervalUnitS;
    CurrentInterruptTransient samples{};
    const bool read = source.ReadTransient(code, samples);
    transient_.Clear();
    decay_.Clear();
    memo_.clear();
    time_.clear();
    potential_.clear();
    if (!read) {
        messages_.ShowMessage(platform::MessageKind::Error, kCurrentInterruptReadFailedText);
        return;
    }
    for (std::int32_t k = 1; k <= kCurrentInterruptSamples; ++k) {
        // Time 0 falls on sample 5. At 400 us, sample 1 lies at -1.6 ms and sample 50 at 18 ms.
        const long double t = (k - kInterruptSample) * dt;
        const CurrentInterruptSample& s = samples[static_cast<std::size_t>(k - 1)];
        transient_.Append(t, s.currentA, s.potentialV);
        if (k > kInterruptSample) {
            time_.push_back(t);
            potential_.push_back(s.potentialV);
        }
    }
    const std::int32_t points =
        rangeItem >= 1 && rangeItem <= 3 ? kFittedPoints[rangeItem] : kFittedPoints[0];
    // Evaluate adds memo lines as it goes, so those written before a math error stay visible.
    try {
        Evaluate(fit, points);
    } catch (const EMathError& error) {
        messages_.ShowMessage(platform::MessageKind::Error, error.what());
    }
}

void CurrentInterruptView::Evaluate(CurrentInterruptFit fit, std::int32_t points) {
    // Row 3 lies two samples before the interruption: the steady state before it.
    const long double e3 = transient_.Get(3, 3);
    // Get takes the column first: 2 is the current, 3 the potential.
    const long double i3 = transient_.Get(2, 3);
    const bool exponential = fit == CurrentInterruptFit::Exponential;
    std::vector<long double> y(potential_.begin(), potential_.begin() + points);
    if (exponential)
        for (long double& v : y) v = CheckedLn(std::fabs(v));
    const LineCoefficients line = LinearRegression(points, time_, y);
    const long double a = line.slope;
    const long double b = line.intercept;
    // The exponential is fitted as the line ln|V| = a t + b, so its value at time 0 is exp(b); for
    // the linear fit it is b itself.
    const long double e0 = exponential ? CheckedExp(b) : b;
    decay_.Append(0.0L, 0.0L, e0);
    for (std::int32_t j = 0; j < points; ++j) {
        const long double fitted = a * time_[j] + b;
        decay_.Append(time_[j], 0.0L, exponential ? CheckedExp(fitted) : fitted);
    }
    // The last line is a time in both variants: -1/a is the decay constant (slope -50 gives 0.02
    // s), -b/a is where the straight line reaches zero.
    memo_.push_back(Line("iR = ", e3 - e0, " V"));
    memo_.push_back(Line("i[0] = ", i3, " A"));
    memo_.push_back(Line("R = ", CheckedDivide(e3 - e0, i3), " Ohm"));
    // "tua" in the linear variant is how the memo has always read.
    if (exponential)
        memo_.push_back(Line("tau = ", CheckedDivide(-1.0L, a), " s"));
    else
        memo_.push_back(Line("tua = ", CheckedDivide(-b, a), " s"));
}
