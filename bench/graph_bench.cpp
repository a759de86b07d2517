#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graph/line_text.h"
#include "graph/z_data.h"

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
BENCHMARK(BM_AppendPoints)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadPoints)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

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
