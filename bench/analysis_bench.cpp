#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/z_data.h"
#include "numerics/fouriersmooth.h"
#include "numerics/k_analysis.h"

namespace {

std::unique_ptr<TZtLine> MakeSignal(std::int32_t rows) {
    auto line = std::make_unique<TZtLine>(rows);
    for (std::int32_t r = 1; r <= rows; ++r) {
        const long double t = r * 1e-3L;
        const long double row[] = {t, std::sin(50.0L * t) + 0.1L * std::sin(7.3L * r), 0.0L};
        line->AddRow(row);
    }
    return line;
}

// Forward transform of a whole line, restored from the source before each pass so that the
// unscaled spectra do not grow without bound.
void BM_FFT(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    const auto source = MakeSignal(rows);
    TZtLine line(rows);
    for (auto _ : state) {
        state.PauseTiming();
        line.Assign(*source);
        state.ResumeTiming();
        FFT(line, 2, 3, 1);
        benchmark::DoNotOptimize(line.RowPointer(1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FFT)->Arg(1 << 15)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_SmoothArraySG(benchmark::State& state) {
    std::vector<long double> values(static_cast<std::size_t>(state.range(1)));
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = std::sin(p * 1e-3L) + ((p * 7919u) % 101) * 1e-3L;
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SmoothArraySG(values, level);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_SmoothArraySG)
    ->Args({1, 1'000'000})
    ->Args({2, 1'000'000})
    ->Args({3, 1'000'000})
    ->Unit(benchmark::kMillisecond);

void BM_SmoothLineSG(benchmark::State& state) {
    const auto line = MakeSignal(1'000'000);
    for (auto _ : state) {
        SmoothLineSG(*line, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(line->RowPointer(1));
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_SmoothLineSG)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
