#include "analysis/impcpx_fit.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/imp_data_definitions.h"
#include "graph/z_lists.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/impedance_test_support.h"

namespace {

using analysis_test::MakeImpedanceTable;
using fit_reference::kDataSets;
using fit_reference::kFits;

// Relative distance, 0 for two zeros.
long double Relative(long double actual, long double expected) {
    return std::fabs(actual - expected) / std::fabs(expected);
}

TEST(ImpFitReference, EndsOnTheOptimumWithTheFormalErrors) {
    for (const fit_reference::FitCase& c : kFits) {
        const fit_reference::DataSet& set = kDataSets[c.dataSet];
        SCOPED_TRACE(testing::Message()
                     << set.equation << (set.noisy ? " noisy" : " ideal") << " mode "
                     << c.optimizeMode << " weight " << c.weightMode);
        const ImpFitOptions options{c.optimizeMode, c.weightMode};
        Timpfitobject fitter(options);
        TimpFitdata fit;
        fit.SetEquation(set.equation);
        ASSERT_EQ(fit.Count(), set.parameters);
        for (int i = 1; i <= set.parameters; ++i) fit.SetValue(i, set.start[i - 1]);
        const auto data = MakeImpedanceTable(set.points, set.count);
        TZtextendedList model(3, 0);

        EXPECT_TRUE(fitter.Fit(fit, fit, model, *data)) << fit.StatusText;
        EXPECT_EQ(model.Count(), set.count);
        if (c.optimizeMode == 4) {
            // The phase fixes only the ratio R2/R1 and the time constant R2 C1.
            EXPECT_LT(Relative(fit.GetValue(2) / fit.GetValue(1), c.expected[0]), 1e-6L);
            EXPECT_LT(Relative(fit.GetValue(2) * fit.GetValue(3), c.expected[1]), 1e-6L);
            continue;
        }
        for (int i = 1; i <= set.parameters; ++i) {
            SCOPED_TRACE(fit.Model.Strings(i - 1));
            long double value = fit.GetValue(i);
            const bool isR1 = fit.Model.Strings(i - 1) == "R1";
            if (c.optimizeMode == 3 && isR1) {
                // The imaginary part does not depend on a series resistance.
                EXPECT_EQ(value, static_cast<double>(set.start[i - 1]));
                EXPECT_GE(fit.Model.Errors(i - 1), 1e15);
                continue;
            }
            // Modulus and real part do not see the sign of Q.
            if ((c.optimizeMode == 1 || c.optimizeMode == 2) && fit.Model.FirstLetter(i - 1) == 'Q')
                value = std::fabs(value);
            // Noise-free data end within rounding of the generating values; the noisy optimum
            // is known to about 1e-10 (scipy's tolerances), the fitter's forward differences
            // shift it by about 1e-8.
            EXPECT_LT(Relative(value, c.expected[i - 1]), 1e-6L) << value;
            // The fitter's curvature comes from forward differences at its last accepted
            // point; 2 % covers both.
            EXPECT_LT(Relative(fit.Model.Errors(i - 1), c.errors[i - 1]), 0.02L)
                << fit.Model.Errors(i - 1) << " vs " << c.errors[i - 1];
        }
    }
}

}  // namespace
