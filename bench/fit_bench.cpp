#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>

#include "analysis/imp_data_definitions.h"
#include "analysis/impcpx_fit.h"
#include "graph/z_lists.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/impedance_test_support.h"

namespace {

// The noise-free data of R1+R2*C1+R3*C2: 60 frequencies, two time constants.
const fit_reference::DataSet& FiveParameterSet() {
    for (const fit_reference::DataSet& set : fit_reference::kDataSets)
        if (set.parameters == 5 && !set.noisy) return set;
    return fit_reference::kDataSets[0];
}

bool EndedOnGeneratingValues(const TimpFitdata& fit, const fit_reference::DataSet& set) {
    for (int i = 1; i <= set.parameters; ++i)
        if (std::fabs(fit.GetValue(i) - set.generating[i - 1]) > 1e-6L * set.generating[i - 1])
            return false;
    return true;
}

// One whole fit of the five parameters in optimize mode 0 from the start set 30 % off.
void BM_FitFiveParameterCircuit(benchmark::State& state) {
    const fit_reference::DataSet& set = FiveParameterSet();
    const auto data = analysis_test::MakeImpedanceTable(set.points, set.count);
    TZtextendedList model(3, set.count);
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata start;
    start.SetEquation(set.equation);
    for (int i = 1; i <= set.parameters; ++i) start.SetValue(i, set.start[i - 1]);
    TimpFitdata fit;
    for (auto _ : state) {
        fit.Assign(start);
        benchmark::DoNotOptimize(fitter.Fit(fit, fit, model, *data));
    }
    if (!EndedOnGeneratingValues(fit, set)) state.SkipWithError("the fit missed the optimum");
    state.counters["iterations"] = fit.Iterations;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitFiveParameterCircuit)->Unit(benchmark::kMicrosecond);

// The same circuit written out with std::complex and without checks, evaluated as often as the
// fit evaluates it: one pass per iteration (13 for this fit), each point with the value and five
// derivative trials. The ratio to the fit is the cost of the checked arithmetic, the parsed
// form and the fitter's own work.
void BM_FitFiveParameterCircuitReference(benchmark::State& state) {
    const fit_reference::DataSet& set = FiveParameterSet();
    const int passes = static_cast<int>(state.range(0));
    using Complex = std::complex<long double>;
    long double p[5];
    for (int i = 0; i < 5; ++i) p[i] = set.start[i];
    for (auto _ : state) {
        Complex sum = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int row = 0; row < set.count; ++row) {
                const long double w = 2 * 3.14159265358979323846L * set.points[row].f;
                for (int k = 0; k <= 5; ++k) {
                    const Complex c1(0, -1 / (w * p[3])), c2(0, -1 / (w * p[4]));
                    sum += p[0] + p[1] * c1 / (p[1] + c1) + p[2] * c2 / (p[2] + c2);
                }
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitFiveParameterCircuitReference)->Arg(13)->Unit(benchmark::kMicrosecond);

}  // namespace
