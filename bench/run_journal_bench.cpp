#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/channel_rig.h"
#include "bench/simulated_rig.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/run_journal.h"

namespace {

// A chronoamperometry at a point a millisecond: 200 points in each 200 ms poll, the most a
// poll of a normal run carries.
constexpr std::int64_t kPointsPerPoll = 200;
constexpr std::int64_t kPolls = 1'000;

// What the journal adds to one poll: its points packed, and written with those of the same
// second as the poll ends.
// written = false: the calling thread's time; written = true: the CPU of the whole process.
// Items are polls; compare the time per poll with BM_ChannelPollReference.
void JournalPoll(benchmark::State& state, bool written) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kelvo_bench_journal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // A header of the size a method's data-file image has.
        RunJournal journal(folder, 1, std::string(20'000, 'h'));
        long double t = 0;
        std::uint32_t tick = 0;
        for (auto _ : state) {
            for (std::int64_t i = 0; i < kPointsPerPoll; ++i) {
                t += 0.001L;
                journal.AddPoint(t, 1.23456789012345E-4L * (1 + t), 0.2L);
            }
            journal.PollEnded(tick += 200);
            if (written) {
                journal.WaitWritten();
            } else {
                state.PauseTiming();
                journal.WaitWritten();
                state.ResumeTiming();
            }
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_JournalPoll(benchmark::State& state) { JournalPoll(state, false); }
BENCHMARK(BM_JournalPoll)->Unit(benchmark::kMicrosecond);

void BM_JournalPollWritten(benchmark::State& state) { JournalPoll(state, true); }
BENCHMARK(BM_JournalPollWritten)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The reference: the polls of a channel measuring the same run through the whole chain
// (instrument records, conversion, storing, the journal itself), timed per poll. Items are
// polls.
void BM_ChannelPollReference(benchmark::State& state) {
    bench_support::ChannelRig rig("journal_reference");
    if (!rig.Connect()) state.SkipWithError("no instrument");
    Ttorvane0& channel = rig.Channel();
    std::int64_t polls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        channel.ResultList().Clear();
        bench_support::SetChronoamperometry(channel.GetMethodParameters(), kPointsPerPoll * kPolls);
        if (!channel.Start()) state.SkipWithError("start refused");
        state.ResumeTiming();
        while (channel.State() == ChannelState::Measuring) {
            rig.Poll();
            ++polls;
        }
    }
    state.SetItemsProcessed(polls);
    state.counters["points_per_poll"] =
        static_cast<double>(rig.StoredPoints()) / static_cast<double>(polls / state.iterations());
}
BENCHMARK(BM_ChannelPollReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
