#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graph/line_text.h"
#include "graph/z_data.h"
#include "platform/extended.h"

namespace {

// Appending a measurement point by point: the curve grows by doubling, so the cost per point
// must stay flat from a thousand to a million points.
void BM_AppendPoints(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        TZtLine line(0);
        for (std::int32_t i = 1; i <= points; ++i) line.Append(i, 0.5L * i, 1.0L);
        benchmark::DoNotOptimize(line.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendPoints)->Arg(1'000)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Appending to a curve whose block is already there (cleared, not freed), as every scan after
// the first does: the cost of the checked element stores alone.
void BM_AppendPointsToClearedCurve(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    TZtLine line(points);
    for (auto _ : state) {
        line.Clear();
        for (std::int32_t i = 1; i <= points; ++i) line.Append(i, 0.5L * i, 1.0L);
        benchmark::DoNotOptimize(line.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendPointsToClearedCurve)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Reference in the same run for appending: the same rows stored as 10-byte images straight into
// a block allocated (and touched) beforehand, with no checks and no growth.
void BM_AppendPointsReference(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    constexpr std::size_t kRowBytes = 3 * platform::kExtendedBytes;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(points) * kRowBytes);
    for (auto _ : state) {
        std::uint8_t* row = block.data();
        for (std::int32_t i = 1; i <= points; ++i, row += kRowBytes) {
            platform::WriteExtended(i, row);
            platform::WriteExtended(0.5L * i, row + 10);
            platform::WriteExtended(1.0L, row + 20);
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendPointsReference)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Reading every value of a million-point curve, as a plot pass does.
void BM_ReadPoints(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    TZtLine line(0);
    for (std::int32_t i = 1; i <= points; ++i) line.Append(i, 0.5L * i, 1.0L);
    for (auto _ : state) {
        long double sum = 0;
        for (std::int32_t r = 1; r <= points; ++r)
            sum += line.Get(1, r) + line.Get(2, r) + line.Get(3, r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPoints)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Reference in the same run for reading: the three columns loaded straight from a block of the
// same layout.
void BM_ReadPointsReference(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    constexpr std::size_t kRowBytes = 3 * platform::kExtendedBytes;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(points) * kRowBytes);
    for (std::int32_t i = 0; i < points; ++i) {
        platform::WriteExtended(i + 1, &block[static_cast<std::size_t>(i) * kRowBytes]);
        platform::WriteExtended(0.5L * (i + 1),
                                &block[static_cast<std::size_t>(i) * kRowBytes + 10]);
        platform::WriteExtended(1.0L, &block[static_cast<std::size_t>(i) * kRowBytes + 20]);
    }
    for (auto _ : state) {
        long double sum = 0;
        const std::uint8_t* row = block.data();
        for (std::int32_t r = 1; r <= points; ++r, row += kRowBytes)
            sum += platform::ReadExtended(row) + platform::ReadExtended(row + 10) +
                   platform::ReadExtended(row + 20);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPointsReference)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Reference in the same run: the same values pushed into a plain vector of long doubles.
void BM_AppendToVectorReference(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<long double> values;
        for (std::int32_t i = 1; i <= points; ++i) {
            values.push_back(i);
            values.push_back(0.5L * i);
            values.push_back(1.0L);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendToVectorReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Reading a curve list back from its escaped text: the same 100,000 rows split into few long or
// many short curves must cost about the same per row.
void BM_ReadLineListText(benchmark::State& state) {
    const auto curves = static_cast<std::int32_t>(state.range(0));
    const auto rows = static_cast<std::int32_t>(state.range(1));
    Tztlinelist list;
    for (std::int32_t i = 1; i <= curves; ++i)
        for (std::int32_t r = 1; r <= rows; ++r) list.GetLine(i)->Append(r, 0.5L * r, i);
    const std::string text = EscapeLineBreaks(LineListToText(list));
    for (auto _ : state) {
        Tztlinelist back;
        TextToLineList(text, back);
        benchmark::DoNotOptimize(back.Count());
    }
    state.SetItemsProcessed(state.iterations() * curves * rows);
}
BENCHMARK(BM_ReadLineListText)
    ->Args({10, 10'000})
    ->Args({1'000, 100})
    ->Args({5'000, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
