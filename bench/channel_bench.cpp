#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "bench/channel_rig.h"
#include "bench/run_size.h"
#include "bench/simulated_rig.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"

namespace {

const std::int64_t kPoints = bench_support::RunSize<std::int64_t>(1'000'000, 20'000);

// A simulated chronoamperometry of kPoints points through the whole chain of a channel: the
// channel list's channel connected to the simulated instrument, its start translating and
// uploading the method, the run model sending a record per point, the channel list's timer
// polling every 200 ms of virtual time until the channel is idle again, the result saved.
// Items are points; the memory counters are the resident bytes the run adds per stored
// point, steady while it streams and at the peak up to its saved end.
void BM_ChannelChronoamperometry(benchmark::State& state) {
    bench_support::ChannelRig rig("channel");
    ProgramDataHandlingOptions().SetMaxScanPoints(5'000'000);
    if (!rig.Connect()) state.SkipWithError("no instrument");
    Ttorvane0& channel = rig.Channel();

    std::int64_t stored = 0;
    bench_support::RunMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        channel.ResultList().Clear();
        bench_support::SetChronoamperometry(channel.GetMethodParameters(), kPoints);
        memory.Begin();
        state.ResumeTiming();

        if (!channel.Start()) state.SkipWithError("start refused");
        while (channel.State() == ChannelState::Measuring) {
            rig.Poll();
            // The poll that ends the run has saved the result already.
            if (channel.State() == ChannelState::Measuring) memory.AfterPoll(rig.StoredPoints());
        }

        state.PauseTiming();
        stored = rig.StoredPoints();
        memory.TakePeak(stored);
        state.ResumeTiming();
    }
    bench_support::ReportRun(state, kPoints, stored, memory);
}
BENCHMARK(BM_ChannelChronoamperometry)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::int64_t kSoakSeconds = bench_support::RunSize<std::int64_t>(24 * 3600, 2 * 3600);
constexpr std::int64_t kSoakHourPoints = 3600;
// The last reading, shortly before the run ends.
const std::int64_t kSoakDayPoints = kSoakSeconds - 100;

// A day of a run at one point a second through the whole chain, on the virtual clock: what a
// long corrosion or battery run does to the program. The memory per stored point is read after
// the first hour and near the end: memory that grows with time and not with the points (a list
// per poll, a log) would raise the later figure. largest_poll_ms is the longest of the 432,000
// polls of the running measurement in wall time, what the window waits for at worst;
// end_poll_ms the poll that ends the run and saves its result.
void BM_ChannelSoakOneDay(benchmark::State& state) {
    bench_support::ChannelRig rig("soak");
    if (!rig.Connect()) state.SkipWithError("no instrument");
    Ttorvane0& channel = rig.Channel();

    std::int64_t stored = 0;
    double hourBytes = 0;
    double dayBytes = 0;
    double largestPollMs = 0;
    double endPollMs = 0;
    bench_support::RunMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        channel.ResultList().Clear();
        bench_support::SetChronoamperometry(channel.GetMethodParameters(), kSoakSeconds);
        channel.GetMethodParameters().ParamByName("Interval time").Working.Value = 1.0;
        channel.GetMethodParameters().ParamByName("Levels.time[1]").Working.Value =
            static_cast<double>(kSoakSeconds);
        memory.Begin();
        state.ResumeTiming();

        if (!channel.Start()) state.SkipWithError("start refused");
        while (channel.State() == ChannelState::Measuring) {
            const auto start = std::chrono::steady_clock::now();
            rig.Poll();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            if (channel.State() != ChannelState::Measuring) {
                endPollMs = took.count();
                break;
            }
            largestPollMs = std::max(largestPollMs, took.count());
            const std::int64_t points = channel.ResultList().GetCurrentResult().Count();
            if (hourBytes == 0 && points >= kSoakHourPoints) {
                memory.TakeSteady(points);
                hourBytes = memory.Steady();
            }
            if (dayBytes == 0 && points >= kSoakDayPoints) {
                memory.TakeSteady(points);
                dayBytes = memory.Steady();
            }
        }

        state.PauseTiming();
        stored = rig.StoredPoints();
        memory.TakePeak(stored);
        state.ResumeTiming();
    }
    bench_support::ReportRun(state, kSoakSeconds, stored, memory);
    state.counters["bytes_per_point_after_1h"] = hourBytes;
    state.counters["bytes_per_point_after_24h"] = dayBytes;
    state.counters["largest_poll_ms"] = largestPollMs;
    state.counters["end_poll_ms"] = endPollMs;
}
BENCHMARK(BM_ChannelSoakOneDay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
