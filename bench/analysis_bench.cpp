#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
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
// unscaled spectra do not grow without bound. The time is the whole call: argument checks, bit
// reversal, twiddle factors and butterflies on the line's stored values.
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
BENCHMARK(BM_FFT)->Arg(1 << 15)->Arg(1 << 20)->MeasureProcessCPUTime()->Unit(
    benchmark::kMillisecond);

struct FftwFree {
    void operator()(fftwl_complex* values) const noexcept { fftwl_free(values); }
};
struct FftwPlanDestroy {
    void operator()(fftwl_plan plan) const noexcept { fftwl_destroy_plan(plan); }
};

// FFTW's long-double transform of the same values in place, in the same direction (FFT's sign 1
// is FFTW's backward transform), planned once with FFTW_ESTIMATE outside the timing: the time is
// the execution alone.
void BM_FFTReference(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    const auto count = static_cast<std::size_t>(rows);
    const auto source = MakeSignal(rows);
    std::vector<long double> input;
    for (std::int32_t r = 1; r <= rows; ++r) {
        input.push_back(source->Get(2, r));
        input.push_back(source->Get(3, r));
    }
    const std::unique_ptr<fftwl_complex, FftwFree> values(fftwl_alloc_complex(count));
    const std::unique_ptr<std::remove_pointer_t<fftwl_plan>, FftwPlanDestroy> plan(
        fftwl_plan_dft_1d(rows, values.get(), values.get(), FFTW_BACKWARD, FFTW_ESTIMATE));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(values.get(), input.data(), count * sizeof(fftwl_complex));
        state.ResumeTiming();
        fftwl_execute(plan.get());
        benchmark::DoNotOptimize(values.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FFTReference)
    ->Arg(1 << 15)
    ->Arg(1 << 20)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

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
