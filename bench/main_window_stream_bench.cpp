#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QObject>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/multi_channel.h"
#include "app/ui/gui_form.h"
#include "app/ui/multi_channel_bar.h"
#include "bench/main_window_connect.h"
#include "bench/offscreen_main.h"
#include "bench/process_cpu.h"
#include "bench/run_size.h"
#include "bench/simulated_rig.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_strans.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_drv1.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/device_change.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/support/channel_program_state.h"

namespace {

constexpr std::uint32_t kPollMs = 200;  // the window's poll timer
constexpr std::int64_t kTimedPolls = 100;
// Untimed polls that let the graphs catch up with the points stored while they were held back:
// a tile draws its first picture of a long curve at the second poll.
constexpr int kCatchUpPolls = 3;
// Points the run goes on for beyond the state measured, so that it is still running when the
// timed polls end.
constexpr std::int64_t kSpareRunPoints = 400'000;
// A line short of the point limit and one long past it; the test script's small run only checks
// that every case runs to its end.
const std::int64_t kShortRunPoints = bench_support::RunSize<std::int64_t>(100'000, 30'000);
const std::int64_t kLongRunPoints = bench_support::RunSize<std::int64_t>(1'000'000, 20'000);

// Device changes come only when the benchmark asks.
class QuietMonitor : public platform::IDeviceChangeMonitor {
public:
    void Poll() override {}
};

// Counts the paints the application delivers while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter() { QApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }

    std::int64_t paints = 0;

    // Runs the event loop until a pass paints nothing: what one pass lays out or shows is
    // painted by the next.
    void PaintAllPending() {
        constexpr int kMostPasses = 10;
        for (int pass = 0; pass < kMostPasses; ++pass) {
            const std::int64_t before = paints;
            QApplication::processEvents();
            if (paints == before) return;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// `count` simulated instruments with the Randles cell of the run benchmarks, behind simulated
// FTDI bridges on one virtual clock, each answering the direct-control reads of the window's
// connect too.
class WindowRig {
public:
    explicit WindowRig(int count) {
        d2xx.SetRecording(false);
        for (int i = 1; i <= count; ++i) units_.push_back(std::make_unique<Unit>(d2xx, clock, i));
    }

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};

private:
    struct Unit {
        Unit(platform::SimulatedD2xx& d2xx, platform::VirtualClock& clock, int number)
            : instrument(AddBridge(d2xx, number)),
              model(instrument, clock, simulator::CellModel::Randles(100, 1000, 1e-4)),
              answers(instrument, model, clock) {}
        simulator::SimulatedInstrument instrument;
        simulator::RunModel model;
        simulator::DirectAnswers answers;
    };
    static platform::SimulatedFtdiDevice& AddBridge(platform::SimulatedD2xx& d2xx, int number) {
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA0400" + std::to_string(number);
        return d2xx.AddDevice(info);
    }

    std::vector<std::unique_ptr<Unit>> units_;
};

// Program-wide state as the program has it at start, with the data library in `folder`.
void SetUpProgram(const std::filesystem::path& folder) {
    UsbPorts().Reset();
    InstallParameterSetFactories(ProgramParameterFramework());
    (void)ProgramDataHandlingOptions().Load(folder);
}

void ResetProgram() {
    ConversionSettings::Program().Reset();
    TransformValues::Program().Reset();
    ResetChannelProgramState();
}

std::int32_t StoredPoints(Ttorvane0& channel) {
    return channel.ResultList().GetCurrentResult().Count();
}

// Points measured, those dropped by the point limit included.
std::int64_t MeasuredPoints(const std::vector<Ttorvane0*>& channels) {
    std::int64_t points = 0;
    for (Ttorvane0* channel : channels) points += channel->DataManager().PointCounter();
    return points;
}

std::int64_t Trims(const std::vector<Ttorvane0*>& channels) {
    std::int64_t trims = 0;
    for (Ttorvane0* channel : channels) trims += channel->DataManager().TrimCount();
    return trims;
}

// The window's channels 1..count.
std::vector<Ttorvane0*> WindowChannels(TGUIForm& form, std::int32_t count) {
    std::vector<Ttorvane0*> channels;
    for (std::int32_t c = 1; c <= count; ++c) channels.push_back(&form.GetChannel(c));
    return channels;
}

bool AllIn(const std::vector<Ttorvane0*>& channels, ChannelState state) {
    return std::all_of(channels.begin(), channels.end(),
                       [state](Ttorvane0* channel) { return channel->State() == state; });
}

std::int64_t AllStoredPoints(const std::vector<Ttorvane0*>& channels) {
    std::int64_t points = 0;
    for (Ttorvane0* channel : channels) points += StoredPoints(*channel);
    return points;
}

// The main window at the program's default settings, shown offscreen, its channel count set to
// `channels` and each channel connected through the window's buttons to a simulated instrument
// on the virtual clock, measuring a chronoamperometry of one level with a point every
// `interval_us` microseconds (1000, or 200 as in a fast run's check of the program itself). The
// window shows the result page of the active channel (tiles:0) or the all-channel page with a tile
// per channel, as the control bar's view button shows it (tiles:1). Every run is brought to
// `points` measured points with the window's graph updates held back (outside the timing):
// past the point limit (400,000 points a line) each line was trimmed to its newer half and
// grows again, as in a long run. Three untimed polls let the graphs catch up, and then every
// iteration is one poll of the window's timer with the paint it causes: each instrument's next
// 200 ms of points reach the host, the channel list's poll parses them, the data managers
// convert and store them, the change event takes the managers' changes into the window, and
// the event loop runs until nothing is pending, the offscreen platform drawing every widget
// due. The time is the CPU of the whole process (every thread), less what the simulated
// instruments spend measuring the points on the clock's advance (instrument_ms_per_poll),
// which a real instrument spends itself; its replies to the poll's commands stay in.
// ms_per_poll is that time per poll, paints_per_poll the paint events delivered per poll,
// max_poll_ms the slowest poll in real time, stored_points the rows the lines hold at the end
// and trims the lines' trims by then. Returns what went wrong, or nothing.
std::string StreamIntoWindow(benchmark::State& state, const std::filesystem::path& folder) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::int64_t points = state.range(1);
    const bool tiles = state.range(3) != 0;
    const std::int64_t intervalUs = state.range(4);
    WindowRig rig(count);
    platform::VirtualClock& clock = rig.clock;
    platform::RecordingMessageSink messages;
    QuietMonitor monitor;
    TGUIForm form(GuiFormServices{clock, PortLibraries{rig.d2xx}, folder, {}, &messages, &monitor});
    form.resize(1024, 768);
    form.show();
    if (std::string error = bench_support::ConnectChannels(form, count); !error.empty())
        return error;
    const std::vector<Ttorvane0*> channels = WindowChannels(form, count);
    if (!AllIn(channels, ChannelState::Idle)) return "connect failed";
    // The timer is driven here, tick by tick in virtual time.
    form.PollTimer()->stop();

    for (Ttorvane0* channel : channels)
        bench_support::SetChronoamperometry(channel->GetMethodParameters(),
                                            points + kSpareRunPoints,
                                            static_cast<double>(intervalUs) * 1e-6);
    form.UpdateActions();
    form.StartAction()->trigger();
    if (!AllIn(channels, ChannelState::Measuring)) return "start refused";
    // A run draws long curves through every step-th row, the step the power of two at or above
    // rows div 5000; thin:0 walks every row.
    form.ResultGraph()->ThinLongLines = state.range(2) != 0;
    form.PageControl1()->setCurrentWidget(form.ResultSheet());
    if (tiles) form.MultiChannelSelectPanel()->ViewButton()->click();
    QApplication::processEvents();
    if (tiles && form.PageControl1()->currentWidget() != form.AllChannelSheet())
        return "the view button showed no tiles";

    Tchannels& windowChannels = form.Channels();
    const auto poll = [&] {
        clock.Advance(kPollMs);
        windowChannels.ChannelTimer();
    };
    const auto filled = [&] {
        return std::all_of(channels.begin(), channels.end(), [&](Ttorvane0* channel) {
            return channel->DataManager().PointCounter() >= points;
        });
    };
    std::function<void(Tchannels&)> changed = std::move(windowChannels.OnChange);
    windowChannels.OnChange = nullptr;
    while (!filled() && AllIn(channels, ChannelState::Measuring)) poll();
    windowChannels.OnChange = std::move(changed);
    PaintCounter paints;
    for (int i = 0; i < kCatchUpPolls; ++i) {
        poll();
        paints.PaintAllPending();
    }
    if (!messages.Messages().empty()) return messages.Messages().front().text;
    if (!AllIn(channels, ChannelState::Measuring)) return "a run ended early";

    const std::int64_t before = MeasuredPoints(channels);
    double slowest = 0;
    paints.paints = 0;
    const double cpuBefore = bench_support::ProcessCpuSeconds();
    double instrumentSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double pollStart = bench_support::ProcessCpuSeconds();
        // The simulated instruments measure the poll's points on this thread as the clock
        // advances: work an instrument does itself, left out of the poll's time.
        const double instrumentStart = bench_support::ThreadCpuSeconds();
        clock.Advance(kPollMs);
        const double instrument = bench_support::ThreadCpuSeconds() - instrumentStart;
        windowChannels.ChannelTimer();
        // What the poll marked due is drawn by the event loop.
        paints.PaintAllPending();
        state.SetIterationTime(bench_support::ProcessCpuSeconds() - pollStart - instrument);
        instrumentSeconds += instrument;
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    const double cpuSeconds = bench_support::ProcessCpuSeconds() - cpuBefore - instrumentSeconds;
    const std::int64_t after = MeasuredPoints(channels);
    const auto polls = static_cast<double>(state.iterations());
    // The method's interval code gives a point every 0.99 ms at 1 ms: 202 a poll.
    const double perPoll = static_cast<double>(after - before) / polls / count;
    if (perPoll < static_cast<double>(kPollMs * 1000 / intervalUs))
        return "the polls took fewer points than their time holds";
    const TZtContainer* shown = form.ResultGraph()->DataContainer();
    state.counters["rows_shown"] =
        shown != nullptr && shown->LineCount() > 0 ? shown->LineList().Items(1)->Count() : 0;
    state.counters["stored_points"] = static_cast<double>(AllStoredPoints(channels));
    state.counters["trims"] = static_cast<double>(Trims(channels));
    state.counters["points_per_poll"] = perPoll;
    state.counters["ms_per_poll"] = 1e3 * cpuSeconds / polls;
    state.counters["instrument_ms_per_poll"] = 1e3 * instrumentSeconds / polls;
    state.counters["paints_per_poll"] = static_cast<double>(paints.paints) / polls;
    state.counters["max_poll_ms"] = slowest;
    state.SetItemsProcessed(after - before);

    form.AbortAction()->trigger();
    for (int tick = 0; tick < 50 && !AllIn(channels, ChannelState::Idle); ++tick) poll();
    if (!AllIn(channels, ChannelState::Idle)) return "the runs did not end on Abort";
    form.CloseWithoutQuestion();
    return {};
}

void BM_StreamIntoMainWindow(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kelvo_bench_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SetUpProgram(folder);
    const std::string error = StreamIntoWindow(state, folder);
    ResetProgram();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_StreamIntoMainWindow)
    ->ArgNames({"channels", "points", "thin", "tiles", "interval_us"})
    ->ArgsProduct({{1}, {10'000, kShortRunPoints, kLongRunPoints}, {1, 0}, {0}, {1000}})
    ->ArgsProduct({{4}, {kShortRunPoints, kLongRunPoints}, {1}, {0, 1}, {1000, 200}})
    ->Iterations(bench_support::RunSize<std::int64_t>(kTimedPolls, 5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_support::RunWidgetBenchmarks(argc, argv); }
