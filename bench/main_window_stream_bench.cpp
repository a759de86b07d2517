#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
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

#include "app/ui/gui_form.h"
#include "bench/offscreen_main.h"
#include "bench/simulated_rig.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_strans.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_drv1.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/device_change.h"
#include "platform/message_sink.h"
#include "simulator/direct_answers.h"
#include "tests/support/channel_program_state.h"

namespace {

constexpr std::uint32_t kPollMs = 200;  // the window's poll timer
constexpr std::int64_t kTimedPolls = 100;
// Points the run goes on for beyond the state measured, so that it is still running when the
// timed polls end.
constexpr std::int64_t kSpareRunPoints = 400'000;
// Shorter runs report no memory per point: the 8 MB or so that a run's start costs the window
// outweighs what their points hold.
constexpr std::int64_t kMemoryFromPoints = 1'000'000;

// Device changes come only when the benchmark asks.
class QuietMonitor : public platform::IDeviceChangeMonitor {
public:
    void Poll() override {}
};

// The simulated instrument of the run benchmarks, answering the direct-control reads of the
// window's connect too.
struct WindowRig {
    bench_support::SimulatedRig rig;
    simulator::DirectAnswers answers{rig.instrument, rig.model, rig.clock};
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

// The main window, shown offscreen on its result page, connected through its Connect button
// to a simulated instrument on the virtual clock, measuring a chronoamperometry of one level
// with a point every 1 ms. The run is brought to `points` stored points with the window's
// graph updates held back (outside the timing), one untimed poll lets the graph catch up, and
// then every iteration is one poll of the window's timer: the instrument's next 200 points
// reach the host, the channel list's poll parses them, the data manager converts and stores
// them, the change event takes the managers' changes into the window, and the event loop
// redraws the result graph. max_poll_ms is the slowest of the
// timed polls. From a million points on, the memory counters are the resident bytes the run
// adds per stored point, the window's share included: steady after the timed polls, and at
// the peak up to the end of the run that Abort brings, its result saved. Returns what went
// wrong, or nothing.
std::string StreamIntoWindow(benchmark::State& state, const std::filesystem::path& folder) {
    const std::int64_t points = state.range(0);
    WindowRig rig;
    platform::VirtualClock& clock = rig.rig.clock;
    platform::RecordingMessageSink messages;
    QuietMonitor monitor;
    TGUIForm form(
        GuiFormServices{clock, PortLibraries{rig.rig.d2xx}, folder, {}, &messages, &monitor});
    form.resize(1024, 768);
    form.show();
    form.ConnectSpeedButton()->click();
    Ttorvane0& channel = form.GetChannel(0);
    if (channel.State() != ChannelState::Idle) return "connect failed";
    // The timer is driven here, tick by tick in virtual time.
    form.PollTimer()->stop();

    // The window read the options at start; a run of a million points needs the point limit
    // raised, as its user would.
    ProgramDataHandlingOptions().SetMaxScanPoints(5'000'000);
    bench_support::SetChronoamperometry(channel.GetMethodParameters(), points + kSpareRunPoints);
    bench_support::RunMemory memory;
    memory.Begin();
    form.StartAction()->trigger();
    if (channel.State() != ChannelState::Measuring) return "start refused";
    // A run draws long curves through every (rows div 5000)-th row; thin:0 walks every row.
    form.ResultGraph()->ThinLongLines = state.range(1) != 0;
    form.PageControl1()->setCurrentWidget(form.ResultSheet());
    QApplication::processEvents();

    Tchannels& channels = form.Channels();
    const auto poll = [&] {
        clock.Advance(kPollMs);
        channels.ChannelTimer();
    };
    std::function<void(Tchannels&)> changed = std::move(channels.OnChange);
    channels.OnChange = nullptr;
    while (StoredPoints(channel) < points && channel.State() == ChannelState::Measuring) poll();
    channels.OnChange = std::move(changed);
    poll();
    QApplication::processEvents();
    if (!messages.Messages().empty()) return messages.Messages().front().text;
    if (channel.State() != ChannelState::Measuring) return "run ended early";

    const std::int32_t before = StoredPoints(channel);
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        poll();
        // The graph that the poll marked due is drawn by the event loop.
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    const std::int32_t after = StoredPoints(channel);
    memory.TakeSteady(after);
    // The method's interval code gives a point every 0.99 ms: 202 a poll.
    const double perPoll =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
    if (perPoll < kPollMs) return "the polls took fewer than 200 points each";
    const TZtContainer* shown = form.ResultGraph()->DataContainer();
    state.counters["rows_shown"] =
        shown != nullptr && shown->LineCount() > 0 ? shown->LineList().Items(1)->Count() : 0;
    state.counters["stored_points"] = after;
    state.counters["points_per_poll"] = perPoll;
    state.counters["max_poll_ms"] = slowest;
    state.SetItemsProcessed(after - before);

    form.AbortAction()->trigger();
    for (int tick = 0; tick < 50 && channel.State() == ChannelState::Measuring; ++tick) poll();
    if (channel.State() == ChannelState::Measuring) return "the run did not end on Abort";
    memory.TakePeak(StoredPoints(channel));
    if (points >= kMemoryFromPoints) memory.Report(state);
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
    ->ArgNames({"points", "thin"})
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {1, 0}})
    ->Iterations(kTimedPolls)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_support::RunWidgetBenchmarks(argc, argv); }
