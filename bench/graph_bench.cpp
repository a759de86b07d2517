#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/run_size.h"
#include "graph/line_text.h"
#include "graph/ui/qpainter_target.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/extended.h"
#include "tests/graph/plot_curves.h"

namespace {

// The rows of a long curve.
const std::int32_t kLongRows = bench_support::RunSize<std::int32_t>(1'000'000, 100'000);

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
BENCHMARK(BM_AppendPoints)->Arg(1'000)->Arg(10'000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

// Appending to a new curve that reserved the announced point count first: no regrowth, only
// the first touch of each page of the block.
void BM_AppendPointsReserved(benchmark::State& state) {
    const auto points = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        TZtLine line(0);
        line.EnsureCapacity(points);
        for (std::int32_t i = 1; i <= points; ++i) line.Append(i, 0.5L * i, 1.0L);
        benchmark::DoNotOptimize(line.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendPointsReserved)->Arg(10'000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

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
    ->Arg(kLongRows)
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
    ->Arg(kLongRows)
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
BENCHMARK(BM_ReadPoints)->Arg(10'000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadPointsReference)->Arg(10'000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_AppendToVectorReference)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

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

namespace {

enum Curve : std::int64_t { kChronoamperometry, kVoltammogram };
constexpr long double kQuietA = 1e-9L;  // within a pixel on 800 x 600
constexpr long double kNoisyA = 1e-7L;  // tens of pixels

// Fonts need a GUI application; one for the whole program, without a display.
void EnsureGuiApplication() {
    static std::unique_ptr<QGuiApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "graph_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

// The curves are built once per kind, length and noise and shared by the runs.
const TZtLine& MeasuredCurve(std::int64_t kind, std::int32_t rows, long double noiseA) {
    static std::map<std::tuple<std::int64_t, std::int32_t, long double>, std::unique_ptr<TZtLine>>
        curves;
    auto& line = curves[{kind, rows, noiseA}];
    if (line == nullptr) {
        line = std::make_unique<TZtLine>(0);
        if (kind == kChronoamperometry)
            plot_curves::Chronoamperometry(*line, rows, noiseA);
        else
            plot_curves::Voltammogram(*line, rows, noiseA);
    }
    return *line;
}

// A result graph of one curve drawn whole into an 800 x 600 image through the off-screen
// bitmap, as the graph control paints it.
class ResultGraph {
public:
    ResultGraph(std::int64_t kind, std::int32_t rows, long double noiseA, bool thin) {
        EnsureGuiApplication();
        data_.LineList().Clear();
        data_.AssignLine(1, MeasuredCurve(kind, rows, noiseA), false);
        graph_.ThinLongLines = thin;
    }
    // A paint of a new window, which summarizes the curve again.
    void PaintNew() {
        plot_ = std::make_unique<win2d>(graph_);
        PaintKept();
    }
    void PaintKept() {
        device_.BeginPaint(window_);
        plot_->Draw();
        device_.EndPaint();
    }
    TZtLine& Line() { return *data_.GetLine(1); }

private:
    TZtAattributes attributes_;
    TZDdevice device_{attributes_.mcoloretc};
    Tzointtransform cursor_;
    TZtdata data_;
    PlotGraph graph_{attributes_, device_, cursor_, &data_};
    std::unique_ptr<win2d> plot_ = std::make_unique<win2d>(graph_);
    ImageDrawWindow window_{800, 600};
};

// Args: curve kind, rows, thinning on, noisy. The first paint builds the summary and is not
// timed; every timed paint draws from it.
void DrawCurve(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(1));
    ResultGraph graph(state.range(0), rows, state.range(3) != 0 ? kNoisyA : kQuietA,
                      state.range(2) != 0);
    graph.PaintKept();
    for (auto _ : state) graph.PaintKept();
    state.SetItemsProcessed(state.iterations() * rows);
}

// The 10,000-row curve: the reference a 1,000,000-row draw is held to (at most 2 x).
void BM_Draw2DReference(benchmark::State& state) { DrawCurve(state); }
BENCHMARK(BM_Draw2DReference)
    ->ArgNames({"curve", "rows", "thin", "noisy"})
    ->Args({kChronoamperometry, 10'000, 1, 0})
    ->Args({kVoltammogram, 10'000, 1, 0})
    ->Args({kChronoamperometry, 10'000, 0, 0})
    ->Args({kVoltammogram, 10'000, 0, 0})
    ->Args({kChronoamperometry, 10'000, 0, 1})
    ->Args({kVoltammogram, 10'000, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Draw2D(benchmark::State& state) { DrawCurve(state); }
BENCHMARK(BM_Draw2D)
    ->ArgNames({"curve", "rows", "thin", "noisy"})
    ->Args({kChronoamperometry, kLongRows, 1, 0})
    ->Args({kVoltammogram, kLongRows, 1, 0})
    ->Args({kChronoamperometry, kLongRows, 0, 0})
    ->Args({kVoltammogram, kLongRows, 0, 0})
    ->Args({kChronoamperometry, kLongRows, 0, 1})
    ->Args({kVoltammogram, kLongRows, 0, 1})
    ->Unit(benchmark::kMillisecond);

// The first paint of a long curve without thinning: it summarizes the curve.
void BM_Draw2DFirstPaint(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(1));
    ResultGraph graph(state.range(0), rows, kQuietA, false);
    for (auto _ : state) graph.PaintNew();
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Draw2DFirstPaint)
    ->ArgNames({"curve", "rows"})
    ->Args({kChronoamperometry, kLongRows})
    ->Args({kVoltammogram, kLongRows})
    ->Unit(benchmark::kMillisecond);

// A live measurement: 1,000 rows appended to a quiet 1,000,000-row curve drawn without
// thinning, then a paint. Arg kept 1: the window keeps its summary and extends it over the new
// rows; kept 0: a new window reads the whole curve again, as any change did before. The curve
// is cut back to its length outside the timing every 100 appends.
void BM_Draw2DLiveCurve(benchmark::State& state) {
    const std::int32_t kRows = kLongRows;
    constexpr std::int32_t kAppended = 1'000;
    const bool kept = state.range(1) != 0;
    ResultGraph graph(state.range(0), kRows, kQuietA, false);
    TZtLine& line = graph.Line();
    const TZtLine& measured = MeasuredCurve(state.range(0), kRows, kQuietA);
    const long double lastX = measured.Get(1, kRows);
    const long double lastY = measured.Get(2, kRows);
    line.SetCapacity(kRows + 100 * kAppended);  // the table's growing is timed on its own
    graph.PaintKept();
    for (auto _ : state) {
        if (line.Count() >= kRows + 100 * kAppended) {
            state.PauseTiming();
            line.SetCount(kRows);
            graph.PaintKept();
            state.ResumeTiming();
        }
        const std::int32_t from = line.Count() - kRows;
        for (std::int32_t i = 1; i <= kAppended; ++i)
            line.Append(lastX - 1e-5L * (from + i), lastY * (1 - 1e-6L * (from + i)), 11);
        if (kept) {
            graph.PaintKept();
        } else {
            graph.PaintNew();
        }
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}
BENCHMARK(BM_Draw2DLiveCurve)
    ->ArgNames({"curve", "kept"})
    ->Args({kChronoamperometry, 1})
    ->Args({kChronoamperometry, 0})
    ->Args({kVoltammogram, 1})
    ->Args({kVoltammogram, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
