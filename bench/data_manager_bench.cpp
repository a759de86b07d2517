#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/manager_rig.h"
#include "bench/process_cpu.h"
#include "bench/resident_memory.h"
#include "bench/run_size.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/point_record.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/number_text.h"

namespace {

using RecordBytes = std::array<std::uint8_t, PointRecord::kBytes>;

// Point records of a sweep as the instrument sends them: current and potential words over the
// whole ADC span, in range 5.
std::vector<RecordBytes> Records(std::size_t count, std::uint8_t flags) {
    std::vector<RecordBytes> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        RecordBytes& r = records[i];
        const auto current = static_cast<std::uint16_t>(i * 7919);
        const auto potential = static_cast<std::uint16_t>(i * 104729);
        r[0] = static_cast<std::uint8_t>(current);
        r[1] = static_cast<std::uint8_t>(current >> 8);
        r[2] = static_cast<std::uint8_t>(potential);
        r[3] = static_cast<std::uint8_t>(potential >> 8);
        r[6] = 5;
        r[9] = flags;
        r[12] = static_cast<std::uint8_t>(i);
        r[14] = static_cast<std::uint8_t>(i >> 3);
    }
    return records;
}

using bench_support::BoundCalculator;

// Every point of a run is decoded, loaded and converted once, with the calibration constants
// the converter decoded at the record's last change.
void BM_LoadAndConvertRecord(benchmark::State& state) {
    BoundCalculator bound;
    const Tdatacalc& calc = bound.calc;
    const std::vector<RecordBytes> records =
        Records(4096, static_cast<std::uint8_t>(state.range(0)));
    Tactivedata active;
    std::size_t i = 0;
    for (auto _ : state) {
        const PointRecord r = DecodePointRecord(records[i++ & 4095]);
        if (r.Has(PointRecord::kFixedPoint))
            active.LoadFixedPoint(r);
        else
            active.LoadInteger(r);
        long double current = 0;
        long double potential = 0;
        calc.ConvertActive(active, false, current, potential);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(potential);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadAndConvertRecord)->Arg(0)->Arg(2);

// The currents of one multi-electrode block of range(0) words, converted together.
void BM_ConvertElectrodeBlock(benchmark::State& state) {
    BoundCalculator bound;
    const Tdatacalc& calc = bound.calc;
    std::vector<std::uint16_t> words(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i * 7919);
    std::vector<long double> currents(words.size());
    for (auto _ : state) {
        calc.ConvertCurrentWords(words, 5, currents);
        benchmark::DoNotOptimize(currents.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertElectrodeBlock)->Arg(32)->Arg(96);

const std::int64_t kRunRecords = bench_support::RunSize<std::int64_t>(10'000'000, 100'000);
constexpr std::int64_t kRecordsPerPass = 64;
// The time a pass stands for: its records at the fastest method's one every 0.2 ms.
constexpr std::uint32_t kPassMs = 13;

// A time-based run of kRunRecords records fed as the reply parser feeds them: the ten bytes of
// a short record decoded onto the latest record, its point taken, the graphs notified once per
// pass of 64 records; its end, the result saved as a data file, follows untimed. The time is
// the CPU of the whole process, the journal's writer thread included. range(0): data
// reduction on; range(1): the line is kept to 200,000 points in memory and streamed to its CSV
// copy, otherwise it holds the whole run. The memory counters are the resident bytes the run
// adds per point the line holds: steady when the last record is in, and at the peak up to the
// saved end.
void BM_RunThroughManager(benchmark::State& state) {
    const bool streamed = state.range(1) != 0;
    const bench_support::ManagerRunFolder folder("kelvo_bench_run", streamed);
    platform::VirtualClock clock;
    BoundCalculator bound;
    const std::vector<RecordBytes> records = Records(4096, 0);
    std::int64_t kept = 0;
    bench_support::RunMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = bench_support::TimeRunList(clock, kRunRecords, streamed, state.range(0) != 0);
        auto manager = bench_support::StartedManager(clock, *list, bound);
        memory.Begin();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < kRunRecords; ++i) {
            const RecordBytes& r = records[static_cast<std::size_t>(i) & 4095];
            PointRecord point = manager->LatestRecord();
            ReadPointBytes(std::span(r).first<10>(), point);
            manager->AddRecordPoint(point, false);
            if (i % kRecordsPerPass == kRecordsPerPass - 1) {
                clock.Advance(kPassMs);
                manager->RefreshGraphs(640);
            }
        }
        state.PauseTiming();
        kept = manager->CurrentLine()->Count() + manager->TrimCount();
        const std::int64_t held = manager->CurrentLine()->Count();
        memory.TakeSteady(held);
        manager->MeasurementEnded();
        memory.TakePeak(held);
        manager.reset();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunRecords);
    state.counters["rows_at_end"] = static_cast<double>(kept);
    memory.Report(state);
}
BENCHMARK(BM_RunThroughManager)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// This benchmark program started again with `arguments`; its standard output, or empty with
// `error` set when it could not be started or failed.
std::string RunThisProgram(const std::vector<std::string>& arguments, std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = "no pipe to a fresh process";
        return {};
    }
    platform::Descriptor reading(ends[0]);
    platform::Descriptor writing(ends[1]);
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    (void)writing.Close();
    if (spawned != 0) {
        error = "this program could not be started again";
        return {};
    }
    std::string output;
    char piece[4096];
    while (true) {
        const ssize_t n = ::read(reading.Get(), piece, sizeof piece);
        if (n > 0)
            output.append(piece, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    pid_t waited = 0;
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) error = "the fresh process failed";
    return output;
}

// The number after "name": in a benchmark program's JSON output; negative when missing.
double JsonCounter(std::string_view json, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\": ";
    const std::size_t at = json.find(key);
    if (at == std::string_view::npos) return -1;
    const std::string_view rest = json.substr(at + key.size());
    double value = -1;
    if (!platform::TryStrToDouble(rest.substr(0, rest.find_first_of(",\n}")), value)) return -1;
    return value;
}

// BM_RunThroughManager/range(0)/range(1) as the first run of a process of its own: this
// program started again for that case alone. A run before it in the same process leaves
// malloc's thresholds raised and memory it freed resident, which hides what a first run adds;
// the in-process figures are those of whatever ran before. Reports that run's memory
// counters; the time is the CPU of the whole fresh process (every thread, its start and its
// set-up included).
void BM_RunThroughManagerFreshProcess(benchmark::State& state) {
    const std::vector<std::string> arguments{"--benchmark_filter=^BM_RunThroughManager/" +
                                                 platform::IntToStr(state.range(0)) + "/" +
                                                 platform::IntToStr(state.range(1)) + "/",
                                             "--benchmark_format=json"};
    std::string output;
    std::string error;
    for (auto _ : state) {
        const double before = bench_support::ChildrenCpuSeconds();
        output = RunThisProgram(arguments, error);
        state.SetIterationTime(bench_support::ChildrenCpuSeconds() - before);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (const char* name : {"steady_bytes_per_point", "peak_bytes_per_point", "peak_to_steady"})
        state.counters[name] = JsonCounter(output, name);
}
BENCHMARK(BM_RunThroughManagerFreshProcess)
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
