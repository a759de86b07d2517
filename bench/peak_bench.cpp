/*
 * Times a peak search over a synthetic voltammogram, once with 10,000 points and once with
 * 1,000,000. The curve is built before the timed loop, so only the search is measured, with one
 * settings object and one peak list reused by each iteration. The parameter set factories are
 * installed before the settings are created, and the framework is reset after the loop.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "parameters/g_parametersets.h"

namespace {

// A cyclic voltammogram -1 V -> 1 V -> -1 V of `rows` points with ten Gaussian peaks on each
// sweep (anodic going up, cathodic coming back) on a sloping background.
std::unique_ptr<TZtLine> MakeVoltammogram(std::int32_t rows) {
    auto line = std::make_unique<TZtLine>(rows);
    const std::int32_t half = rows / 2;
    for (std::int32_t r = 0; r < rows; ++r) {
        const bool up = r < half;
        // With 10,000 rows, row 0 gives -1, row 5,000 gives 1 and row 9,999 gives -0.9996. half is
        // the divisor, so rows must be at least 2.
        const long double x = up ? -1.0L + 2.0L * r / half : 1.0L - 2.0L * (r - half) / half;
        long double y = 1e-6L * (0.2L + 0.5L * x);
        for (int k = 0; k < 10; ++k) {
            const long double centre = -0.9L + 0.2L * k;
            const long double u = (x - centre) / 0.02L;
            y += (up ? 1.0L : -1.0L) * 3e-6L * std::exp(-u * u / 2);
        }
        const long double row[] = {x, y, 0.0L};
        line->AddRow(row);
    }
    return line;
}

void BM_PeakSearch(benchmark::State& state) {
    InstallParameterSetFactories(ProgramParameterFramework());
    const auto rows = static_cast<std::int32_t>(state.range(0));
    const auto line = MakeVoltammogram(rows);
    Tpeakanalysisparameters settings;
    settings.RebuildIndex();
    Tpeaklist peaks;
    for (auto _ : state) {
        peaks.Search(*line, settings);
        benchmark::DoNotOptimize(peaks.Count());
    }
    state.counters["peaks"] = peaks.Count();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ProgramParameterFramework().Reset();
}
BENCHMARK(BM_PeakSearch)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
