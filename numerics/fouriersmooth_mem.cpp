/*
 * Fits a linear predictor to a series by a recursion that raises the order one step at a time,
 * then evaluates the fitted model's spectrum one frequency per call. BurgCoefficients produces d
 * and pm, and MemPowerAt takes them with the same m. Arrays are indexed from 1, so position 0 is
 * only padding.
 */
#include "numerics/fouriersmooth_mem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"

void BurgCoefficients(std::span<const double> samples, std::int32_t n, std::int32_t m,
                      long double& pm, std::span<long double> d) {
    if (n - 1 > kBurgMaxSamples - 1 || m > kBurgMaxPoles) throw platform::RangeError();
    if (n < 1)
        throw EMathError("Burg's method needs at least one sample, not " + platform::IntToStr(n));
    if (samples.size() < static_cast<std::size_t>(n) + 1) throw platform::RangeError();
    if (m >= 1 && d.size() < static_cast<std::size_t>(m) + 1) throw platform::RangeError();

    long double sum = 0.0L;
    for (std::int32_t j = 1; j <= n; ++j) sum += static_cast<long double>(samples[j]) * samples[j];
    long double power = CheckedValue(sum) / n;
    if (m < 1) {
        pm = power;
        return;
    }

    // Forward and backward prediction errors, positions 1..n - 1 (position 0 unused). They are
    // kept as doubles; every product and sum is formed in extended precision.
    const std::size_t workSize = static_cast<std::size_t>(n);
    std::vector<double> wk1(workSize);
    std::vector<double> wk2(workSize);
    for (std::int32_t j = 1; j <= n - 1; ++j) {
        wk1[j] = samples[j];
        wk2[j] = samples[j + 1];
    }
    // Coefficients of the previous order, positions 1..m.
    std::vector<long double> wkm(static_cast<std::size_t>(m) + 1);
    std::vector<long double> coefficients(static_cast<std::size_t>(m) + 1, 0.0L);

    for (std::int32_t k = 1; k <= m; ++k) {
        long double num = 0.0L;
        long double den = 0.0L;
        // Order k has n - k error pairs. Once k reaches n the loop below does not run and den
        // stays 0, which ends the recursion.
        const std::int32_t last = n - k;
        for (std::int32_t j = 1; j <= last; ++j) {
            const long double a = wk1[j];
            const long double b = wk2[j];
            num += a * b;
            den += a * a + b * b;
        }
        // Nothing left to predict: the model stays at order k - 1 and d[k..m] stay 0.
        if (CheckedValue(den) == 0.0L) break;
        // Since 2|ab| <= a * a + b * b, |dk| cannot exceed 1 apart from rounding, so the factor 1
        // - dk * dk keeps power from turning negative.
        const long double dk = 2.0L * CheckedValue(num) / den;
        coefficients[k] = dk;
        power *= 1.0L - dk * dk;
        // Needs the untouched copy of the previous order, as entries i and k - i feed each other:
        // for k = 3, c1 = w1 - dk * w2 and c2 = w2 - dk * w1.
        for (std::int32_t i = 1; i <= k - 1; ++i) coefficients[i] = wkm[i] - dk * wkm[k - i];
        if (k == m) break;
        for (std::int32_t i = 1; i <= k; ++i) wkm[i] = coefficients[i];
        // Must run upwards: wk2[j] reads both series at j + 1, which still have to hold the errors
        // of the previous order.
        for (std::int32_t j = 1; j <= n - k - 1; ++j) {
            wk1[j] = static_cast<double>(wk1[j] - wkm[k] * wk2[j]);
            wk2[j] = static_cast<double>(wk2[j + 1] - wkm[k] * wk1[j + 1]);
        }
    }
    // Results are written only here, so an overflow thrown inside the recursion leaves pm and d as
    // they were.
    pm = power;
    std::copy(coefficients.begin() + 1, coefficients.end(), d.begin() + 1);
}

long double MemPowerAt(std::span<const long double> d, std::int32_t m, long double pm,
                       long double fdt) {
    if (m >= 1 && d.size() < static_cast<std::size_t>(m) + 1) throw platform::RangeError();
    const long double theta = 2.0L * std::numbers::pi_v<long double> * fdt;
    const long double wpr = std::cos(theta);
    const long double wpi = std::sin(theta);
    long double wr = 1.0L;
    long double wi = 0.0L;
    long double sumr = 1.0L;
    long double sumi = 0.0L;
    // Turns (wr, wi) by theta per step instead of calling cos and sin for each i. With m = 1, d[1]
    // = 0.5 and fdt = 0, sumr ends at 0.5 and the result is 400 pm.
    for (std::int32_t i = 1; i <= m; ++i) {
        const long double previous = wr;
        wr = wr * wpr - wi * wpi;
        wi = wi * wpr + previous * wpi;
        sumr -= d[static_cast<std::size_t>(i)] * wr;
        sumi -= d[static_cast<std::size_t>(i)] * wi;
    }
    return CheckedDivide(100.0L * pm, CheckedValue(sumr * sumr + sumi * sumi));
}
