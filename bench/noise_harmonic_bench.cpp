/*
 * Times the noise and harmonic analyses on synthetic data built in memory, so no measurement files
 * are needed. Each benchmark prepares its input before the timed loop and passes a result to
 * DoNotOptimize, which keeps the compiler from dropping the work. The Burg benchmarks share one
 * series length and one generator, so the combined timing can be set against its two halves. The
 * other two fill line records point by point and then drive an analysis object through SetData.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/harmonic_analysis.h"
#include "analysis/noise_analysis.h"
#include "bench/run_size.h"
#include "graph/z_data.h"
#include "numerics/fouriersmooth.h"
#include "platform/message_sink.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
// The longest series Burg's method takes.
const std::int32_t kBurgSamples = bench_support::RunSize(kBurgMaxSamples, 4'001);

// A noise-like series: two sines and a deterministic scramble, positions 1..n.
std::vector<double> NoiseSamples(std::int32_t n) {
    // One element more than n, because the series is 1-based; element 0 stays zero.
    std::vector<double> samples(static_cast<std::size_t>(n) + 1);
    std::uint32_t seed = 12345;
    for (std::int32_t j = 1; j <= n; ++j) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same series on every
        // run. The shift below leaves 24 bits, so the scramble adds between 0 and about 0.168.
        seed = seed * 1664525u + 1013904223u;
        samples[static_cast<std::size_t>(j)] =
            std::sin(0.01 * j) + 0.3 * std::sin(0.37 * j) + (seed >> 8) * 1e-8;
    }
    return samples;
}

// Burg coefficients of the longest series with the most poles, then the spectrum at the
// n div 2 frequencies the noise window plots: what "MEMS" with 1000 coefficients costs per
// column.
void BM_BurgAndMemSpectrum(benchmark::State& state) {
    const std::int32_t n = kBurgSamples;
    const auto poles = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> samples = NoiseSamples(n);
    // Sized for the most poles whatever the argument, so an argument must not exceed
    // kBurgMaxPoles.
    std::vector<long double> d(kBurgMaxPoles + 1);
    const std::int32_t half = n / 2;
    for (auto _ : state) {
        long double pm = 0.0L;
        BurgCoefficients(samples, n, poles, pm, d);
        long double sum = 0.0L;
        // The frequency is worked out in long double from left to right, so nothing is lost to
        // integer division. With n = 4001, half is 2000 and j runs from 0.00025 to 0.5; zero is
        // left out.
        for (std::int32_t j = 1; j <= half; ++j) sum += MemPowerAt(d, poles, pm, 0.5L * j / half);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BurgAndMemSpectrum)->Arg(1000)->Unit(benchmark::kMillisecond);

// The two halves of the above, to see where the time goes.
void BM_Burg(benchmark::State& state) {
    const std::int32_t n = kBurgSamples;
    const std::vector<double> samples = NoiseSamples(n);
    std::vector<long double> d(kBurgMaxPoles + 1);
    for (auto _ : state) {
        long double pm = 0.0L;
        BurgCoefficients(samples, n, kBurgMaxPoles, pm, d);
        benchmark::DoNotOptimize(pm);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Burg)->Unit(benchmark::kMillisecond);

void BM_MemSpectrum64000(benchmark::State& state) {
    const std::int32_t n = kBurgSamples;
    const std::vector<double> samples = NoiseSamples(n);
    std::vector<long double> d(kBurgMaxPoles + 1);
    long double pm = 0.0L;
    // The coefficients are computed once, ahead of the loop, so only the spectrum is timed.
    BurgCoefficients(samples, n, kBurgMaxPoles, pm, d);
    const std::int32_t half = n / 2;
    for (auto _ : state) {
        long double sum = 0.0L;
        for (std::int32_t j = 1; j <= half; ++j)
            sum += MemPowerAt(d, kBurgMaxPoles, pm, 0.5L * j / half);
        benchmark::DoNotOptimize(sum);
    }
    // An item here is one frequency, whereas the two benchmarks above count samples.
    state.SetItemsProcessed(state.iterations() * half);
}
BENCHMARK(BM_MemSpectrum64000)->Unit(benchmark::kMillisecond);

// Segment statistics of a ten-million-sample record in segments of 1000 samples.
void BM_SegmentStatistics(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    TZtLine record(rows);
    std::uint32_t seed = 777;
    for (std::int32_t r = 1; r <= rows; ++r) {
        seed = seed * 1664525u + 1013904223u;
        // The cast comes before the division, which would otherwise be an integer one and always
        // give 0. The result lies from -0.5 up to, but not including, 0.5.
        const long double noise = static_cast<long double>(seed >> 8) / (1u << 24) - 0.5L;
        record.Append(r * 1e-3L, 1e-6L * noise, 1e-3L * std::sin(r * 1e-2L) + 1e-4L * noise);
    }
    platform::NullMessageSink sink;
    NoiseAnalysis analysis(sink);
    // Handing over the record stays outside the loop, so the timing covers the statistics alone.
    analysis.SetData(record, nullptr, GraphSetup{});
    analysis.Controls.currentThresholdUA = 0.3L;
    analysis.Controls.potentialThresholdMV = 0.03L;
    for (auto _ : state) {
        analysis.SegmentStatistics(1000);
        benchmark::DoNotOptimize(analysis.Irms());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SegmentStatistics)
    ->Arg(bench_support::RunSize<std::int64_t>(10'000'000, 100'000))
    ->Unit(benchmark::kMillisecond);

// The whole harmonic analysis of 10,000 records of 32 samples (one period each, with a third
// harmonic), as the window builds it on opening.
void BM_HarmonicAnalysis(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    Tztlinelist records;
    auto result = std::make_unique<TZtLine>(count);
    for (std::int32_t p = 1; p <= count; ++p) {
        TZtLine& record = *records.GetLine(p);
        for (int k = 0; k < 32; ++k) {
            // k = 0..31 covers one period without repeating its first point: k = 8 gives pi/2, and
            // k = 32 would be the start again.
            const long double phase = 2.0L * kPi * k / 32;
            record.Append(k, 1e-4L * std::cos(phase + 0.3L) + 1e-6L * std::cos(3 * phase),
                          1e-2L * std::cos(phase));
        }
        result->Append(p, 0.0L, 0.1L * p);
    }
    HarmonicAnalysis analysis;
    for (auto _ : state) {
        // SetData is inside the loop here because its cost is part of what is measured.
        analysis.SetData(records, *result, nullptr);
        benchmark::DoNotOptimize(analysis.Amplitudes().Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HarmonicAnalysis)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
