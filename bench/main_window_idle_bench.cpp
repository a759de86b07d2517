#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window_rules.h"
#include "app/ui/action_form.h"
#include "app/ui/gui_form.h"
#include "bench/main_window_connect.h"
#include "bench/offscreen_main.h"
#include "bench/process_cpu.h"
#include "bench/simulated_rig.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "graph/z_strans.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_drv1.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_libftdi.h"
#include "platform/device_change.h"
#include "platform/message_sink.h"
#include "simulator/direct_answers.h"
#include "simulator/program_instruments.h"
#include "tests/support/channel_program_state.h"

namespace {

constexpr int kTicksPerMinute = 60'000 / static_cast<int>(kPollIntervalMs);
// How long the real idle start runs on the real clock.
constexpr int kRealIdleMs = 5'000;
// The run before the rest of the real idle start: a second of points a millisecond apart.
constexpr std::int64_t kRunPoints = 1'000;
// How long the real idle start waits for the runs to end before it gives up.
constexpr int kMostRunMs = 30'000;
// How long the real idle start lets the window settle before its rest.
constexpr int kSettleMs = 2'000;

// Device changes come only when the benchmark asks.
class QuietMonitor : public platform::IDeviceChangeMonitor {
public:
    void Poll() override {}
};

// Counts the paints and layout requests the application delivers while it lives.
class RepaintCounter : public QObject {
public:
    RepaintCounter() { QApplication::instance()->installEventFilter(this); }
    ~RepaintCounter() override { QApplication::instance()->removeEventFilter(this); }

    std::int64_t paints = 0;
    std::int64_t layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        if (event->type() == QEvent::LayoutRequest) ++layouts;
        return false;
    }
};

// The program's state at start, with the data library in its own temporary folder; undone
// when it goes.
class ProgramSetUp {
public:
    ProgramSetUp()
        : folder_(std::filesystem::temp_directory_path() /
                  ("kelvo_bench_idle_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
        (void)ProgramDataHandlingOptions().Load(folder_);
    }
    ~ProgramSetUp() {
        ConversionSettings::Program().Reset();
        TransformValues::Program().Reset();
        ResetChannelProgramState();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Shows the window as the program does, on a small screen's size, and lets it settle.
void ShowWindow(TGUIForm& form) {
    form.resize(1366, 740);
    form.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

bool ConnectWindow(TGUIForm& form) {
    form.ConnectSpeedButton()->click();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    return form.GetChannel(0).State() == ChannelState::Idle;
}

// An idle minute of the main window on the virtual clock: every iteration is the poll's 300
// ticks, each followed by what the event loop has to do, with no instrument (connected:0) or
// one simulated instrument connected and idle (connected:1). The window rests on the page the
// user left it on (page 0 direct, 1 method, 2 result). rule_passes, paints and layouts are
// counted per idle minute; the time is the process's CPU for it.
void BM_IdleMinuteOfTheMainWindow(benchmark::State& state) {
    const bool connected = state.range(0) != 0;
    ProgramSetUp program;
    bench_support::SimulatedRig rig;
    simulator::DirectAnswers answers{rig.instrument, rig.model, rig.clock};
    platform::VirtualClock& clock = rig.clock;
    platform::RecordingMessageSink messages;
    QuietMonitor monitor;
    TGUIForm form(
        GuiFormServices{clock, PortLibraries{rig.d2xx}, program.Folder(), {}, &messages, &monitor});
    ShowWindow(form);
    if (connected && !ConnectWindow(form)) {
        state.SkipWithError("connect failed");
        return;
    }
    // The ticks are given here in virtual time; real time adds none.
    form.PollTimer()->stop();
    form.PageControl1()->setCurrentIndex(static_cast<int>(state.range(1)));
    const auto tick = [&] {
        clock.Advance(kPollIntervalMs);
        if (connected) QMetaObject::invokeMethod(form.PollTimer(), "timeout");
        QApplication::processEvents();
    };
    // The first idle reports bring the first readings: a change the window shows. The page
    // shown lays itself out in several passes of the event loop, one nested layout a pass (the
    // result page's take seven): the rest is counted once a tick has nothing to paint or lay
    // out.
    RepaintCounter counter;
    for (int i = 0; i < 5; ++i) tick();
    constexpr int kMostSettlingTicks = 50;
    for (int i = 0; i < kMostSettlingTicks; ++i) {
        const std::int64_t before = counter.paints + counter.layouts;
        tick();
        if (counter.paints + counter.layouts == before) break;
    }
    counter.paints = 0;
    counter.layouts = 0;
    const std::int64_t passesBefore = form.Actions()->RulePasses();
    for (auto _ : state) {
        for (int i = 0; i < kTicksPerMinute; ++i) tick();
    }
    const auto perMinute = [&](std::int64_t count) {
        return static_cast<double>(count) / static_cast<double>(state.iterations());
    };
    state.counters["rule_passes"] = perMinute(form.Actions()->RulePasses() - passesBefore);
    state.counters["paints"] = perMinute(counter.paints);
    state.counters["layouts"] = perMinute(counter.layouts);
    if (!messages.Messages().empty()) state.SkipWithError(messages.Messages().front().text.c_str());
    form.CloseWithoutQuestion();
}
BENCHMARK(BM_IdleMinuteOfTheMainWindow)
    ->ArgNames({"connected", "page"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Runs the event loop until every one of the window's channels 1..count is in `state`, or
// `mostMs` of real time have passed; whether they got there.
bool WaitForChannels(TGUIForm& form, std::int32_t count, ChannelState state, int mostMs) {
    const auto reached = [&] {
        for (std::int32_t c = 1; c <= count; ++c)
            if (form.GetChannel(c).State() != state) return false;
        return true;
    };
    QEventLoop wait;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &wait, [&] {
        if (reached()) wait.quit();
    });
    check.start(50);
    QTimer::singleShot(mostMs, &wait, &QEventLoop::quit);
    if (!reached()) wait.exec();
    return reached();
}

// The program started as its user starts it, on the real clock with its real event loop and
// its real device check (the bus listed every second, the simulated instruments after the
// attached bridges), and left alone for 5 s: with no instrument (instruments:0) or with one or
// four simulated instruments connected through the window's buttons and idle
// (instruments:1, instruments:4), its poll running in real time; with ran:1 the instruments
// measured a chronoamperometry of a second first. The rest begins 2 s after the start, the connect
// or the runs' end. cpu_percent is
// the process's CPU (every thread) over the wall time of the rest, in % of one core;
// rule_passes and paints are those of the 5 s.
void BM_RealIdleStartOfTheMainWindow(benchmark::State& state) {
    const auto instruments = static_cast<std::size_t>(state.range(0));
    const bool ran = state.range(1) != 0;
    const auto channels = static_cast<std::int32_t>(instruments);
    ProgramSetUp program;
    platform::SteadyClock clock;
    clock.SetEventPump([] { QCoreApplication::processEvents(); });
    platform::LibFtdiD2xx bridges;
    std::unique_ptr<simulator::ProgramInstruments> simulated;
    if (instruments > 0)
        simulated = std::make_unique<simulator::ProgramInstruments>(instruments, clock, &bridges);
    platform::RecordingMessageSink messages;
    TGUIForm form(GuiFormServices{clock,
                                  PortLibraries{simulated ? simulated->D2xx() : bridges},
                                  program.Folder(),
                                  {},
                                  &messages});
    ShowWindow(form);
    if (instruments > 0) {
        if (const std::string error = bench_support::ConnectChannels(form, channels);
            !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (!WaitForChannels(form, channels, ChannelState::Idle, kMostRunMs)) {
            state.SkipWithError("connect failed");
            return;
        }
    }
    if (ran && instruments > 0) {
        for (std::int32_t c = 1; c <= channels; ++c)
            bench_support::SetChronoamperometry(form.GetChannel(c).GetMethodParameters(),
                                                kRunPoints);
        form.UpdateActions();
        form.StartAction()->trigger();
        if (!WaitForChannels(form, channels, ChannelState::Idle, kMostRunMs)) {
            state.SkipWithError("the runs did not end");
            return;
        }
    }
    // The rest starts once the start, the connect or the run is over: the window takes the
    // instruments' first readings and the runs' saved results in for a while after their
    // channels are idle, and those paints belong to that work, not to the idle program.
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    double cpuSeconds = 0;
    std::int64_t passes = 0;
    std::int64_t paints = 0;
    for (auto _ : state) {
        RepaintCounter counter;
        const std::int64_t passesBefore = form.Actions()->RulePasses();
        const double cpuBefore = bench_support::ProcessCpuSeconds();
        QEventLoop rest;
        QTimer::singleShot(kRealIdleMs, &rest, &QEventLoop::quit);
        rest.exec();
        cpuSeconds += bench_support::ProcessCpuSeconds() - cpuBefore;
        passes += form.Actions()->RulePasses() - passesBefore;
        paints += counter.paints;
    }
    const double rests = static_cast<double>(state.iterations());
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / (rests * kRealIdleMs * 1e-3);
    state.counters["rule_passes"] = static_cast<double>(passes) / rests;
    state.counters["paints"] = static_cast<double>(paints) / rests;
    if (!messages.Messages().empty()) state.SkipWithError(messages.Messages().front().text.c_str());
    form.CloseWithoutQuestion();
}
BENCHMARK(BM_RealIdleStartOfTheMainWindow)
    ->ArgNames({"instruments", "ran"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_support::RunWidgetBenchmarks(argc, argv); }
