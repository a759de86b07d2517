#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>

#include "bench/offscreen_main.h"
#include "graph/ui/qpainter_target.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/message_sink.h"
#include "tests/graph/plot_curves.h"

namespace {

constexpr std::int32_t kRows = 1'000'000;

// The mouse position of hover `step`: along the data area, near and away from the curve.
DrawPoint HoverPixel(std::int32_t step) {
    return {130 + (step * 37) % 580, 80 + (step * 53) % 440};
}

// The main window's result graph during a long cyclic voltammogram: 800 x 600, one curve of a
// million rows, hover readout on. Each hover picks the point under the mouse and redraws the
// whole graph, as a mouse move over the curve does.
// Args: thinning on, noisy (1e-7 A spreads over tens of pixels, 1e-9 A stays within one).
void BM_Hover(benchmark::State& state) {
    const bool thin = state.range(0) != 0;
    TZtdata data;
    data.LineList().Clear();
    plot_curves::Voltammogram(*data.GetLine(1), kRows, state.range(1) != 0 ? 1e-7L : 1e-9L);
    platform::NullMessageSink messages;
    TZtGraph graph;
    graph.Messages = &messages;
    graph.resize(800, 600);
    graph.ThinLongLines = thin;
    graph.HoverPick = true;
    graph.SetDataContainer(&data);
    graph.show();
    graph.Refresh();
    win2d& window = graph.PlotWindow();
    std::int32_t step = 0;
    bool picked = false;
    graph.PlotWindow().PickPoint(400, 300);  // the pick summary is built once, as by a first move
    for (auto _ : state) {
        const DrawPoint at = HoverPixel(step++);
        picked = window.PickPoint(at.x, at.y);
        window.ShowPickedLabel = picked;
        graph.Refresh();
        benchmark::DoNotOptimize(picked);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// With thinning the hover must stay within a frame (16 ms); without it every row is drawn
// (through the curve summary), which is reported for comparison.
BENCHMARK(BM_Hover)
    ->ArgNames({"thin", "noisy"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// The pick alone, which a hover does before every redraw.
void BM_PickPoint(benchmark::State& state) {
    TZtdata data;
    data.LineList().Clear();
    plot_curves::Voltammogram(*data.GetLine(1), kRows, 1e-7L);
    platform::NullMessageSink messages;
    TZtGraph graph;
    graph.Messages = &messages;
    graph.resize(800, 600);
    graph.ThinLongLines = true;
    graph.SetDataContainer(&data);
    graph.Refresh();
    win2d& window = graph.PlotWindow();
    window.PickPoint(400, 300);
    std::int32_t step = 0;
    for (auto _ : state) {
        const DrawPoint at = HoverPixel(step++);
        benchmark::DoNotOptimize(window.PickPoint(at.x, at.y));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PickPoint)->Unit(benchmark::kMillisecond);

// The reference: the same pick visiting every row.
class RowByRowWindow : public win2d {
public:
    using win2d::win2d;

protected:
    bool PixelsFromColumns() const override { return false; }
};

void BM_PickPointRowByRowReference(benchmark::State& state) {
    TZtAattributes attributes;
    TZDdevice device{attributes.mcoloretc};
    Tzointtransform cursor;
    TZtdata data;
    data.LineList().Clear();
    plot_curves::Voltammogram(*data.GetLine(1), kRows, 1e-7L);
    PlotGraph graph{attributes, device, cursor, &data};
    graph.ThinLongLines = true;
    RowByRowWindow window(graph);
    ImageDrawWindow surface(800, 600);
    device.BeginPaint(surface);
    window.Draw();
    device.EndPaint();
    std::int32_t step = 0;
    for (auto _ : state) {
        const DrawPoint at = HoverPixel(step++);
        benchmark::DoNotOptimize(window.PickPoint(at.x, at.y));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PickPointRowByRowReference)->Unit(benchmark::kMillisecond);

// A tile of the all-channel page during a long cyclic voltammogram: 400 x 290, one noisy curve
// of a million rows growing by 200 rows a poll. With axes:1 the new rows are copies of earlier
// cycles, so that the axes stay; with axes:0 each poll's rows lie beyond the last potential, so
// that the X range grows with every poll as a time axis does. One iteration is one poll's
// paint: the container tells the graph, and the event loop paints it. The subject paints as a
// tile does after a poll (the new rows over the kept picture where the axes stay, else the
// whole picture); the reference (BM_PaintGrowingTileReference) draws the whole picture at
// every poll. With axes:0 both draw whole: the ratio is what the subject's check costs. With
// segments:1 the curve is drawn as a sweep's segments, thicker where the potential rises, as
// the result graph draws a voltammogram.
void PaintGrowingTile(benchmark::State& state, bool whole) {
    constexpr std::int32_t kPollRows = 200;
    const bool axesStay = state.range(0) != 0;
    TZtdata data;
    data.LineList().Clear();
    TZtLine& line = *data.GetLine(1);
    plot_curves::Voltammogram(line, kRows, 1e-7L);
    platform::NullMessageSink messages;
    TZtGraph graph;
    graph.Messages = &messages;
    graph.resize(400, 290);
    graph.SetDataContainer(&data);
    graph.SegmentLines = state.range(1) != 0;
    graph.show();
    graph.Refresh();
    QApplication::processEvents();
    std::int32_t next = 1;
    long double beyond = 0;
    for (std::int32_t r = 1; r <= line.Count(); ++r) beyond = std::max(beyond, line.Get(1, r));
    for (auto _ : state) {
        for (std::int32_t i = 0; i < kPollRows; ++i, ++next) {
            if (!axesStay) beyond += 1e-4L;
            line.Append(axesStay ? line.Get(1, next) : beyond, line.Get(2, next),
                        line.Get(3, next));
        }
        data.Notify(TZtContainer::kNotifyChanged);
        if (whole) graph.Refresh();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kPollRows);
}

void BM_PaintGrowingTile(benchmark::State& state) { PaintGrowingTile(state, false); }
BENCHMARK(BM_PaintGrowingTile)
    ->ArgNames({"axes", "segments"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_PaintGrowingTileReference(benchmark::State& state) { PaintGrowingTile(state, true); }
BENCHMARK(BM_PaintGrowingTileReference)
    ->ArgNames({"axes", "segments"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives in main: one left to an exit handler is destroyed after Qt's input
// devices, and its destructor then reads them.
int main(int argc, char** argv) { return bench_support::RunWidgetBenchmarks(argc, argv); }
