#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "bench/manager_rig.h"
#include "bench/process_cpu.h"
#include "bench/run_size.h"
#include "data/run_journal.h"
#include "data/run_journal_form.h"
#include "data/run_journal_words.h"
#include "data/tmeasdata_man.h"
#include "graph/z_lists_row_block.h"
#include "instrument/link_host.h"
#include "instrument/reply_parser.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/extended.h"

namespace {

const std::int64_t kRunRecords = bench_support::RunSize<std::int64_t>(10'000'000, 100'000);
// The fastest a method streams its points: one every 0.2 ms, 1,000 in a 200 ms poll.
constexpr std::int64_t kPollRecords = 1'000;
constexpr std::uint32_t kPollMs = 200;
// 'D', sub-code 10 and the ten bytes of a short point record.
constexpr std::size_t kRecordBytes = 12;
// Polls' worth of distinct replies, received over and over.
constexpr std::int64_t kBufferPolls = 16;
// The records the parser hands over at once (it reads 32 ahead), and the bytes of a stored row.
constexpr std::size_t kBlockRecords = 32;
constexpr std::size_t kRowBytes = 3 * platform::kExtendedBytes;

// The replies of kBufferPolls polls of a time-based run as the instrument sends them: short
// point records with current and potential words over the whole ADC span, in range 5.
std::vector<std::uint8_t> ReplyBytes() {
    std::vector<std::uint8_t> bytes(kBufferPolls * kPollRecords * kRecordBytes);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kBufferPolls * kPollRecords); ++i) {
        std::uint8_t* r = &bytes[i * kRecordBytes];
        const auto current = static_cast<std::uint16_t>(i * 7919);
        const auto potential = static_cast<std::uint16_t>(i * 104729);
        r[0] = 'D';
        r[1] = 10;
        r[2] = static_cast<std::uint8_t>(current);
        r[3] = static_cast<std::uint8_t>(current >> 8);
        r[4] = static_cast<std::uint8_t>(potential);
        r[5] = static_cast<std::uint8_t>(potential >> 8);
        r[8] = 5;
    }
    return bytes;
}

// The port as the polls find it: each poll has received the replies of the last 200 ms, read
// over and over from one buffer of whole records.
class PolledReplies : public IReplySource {
public:
    explicit PolledReplies(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    void Receive(std::size_t count) { received_ += count; }
    std::uint32_t BytesAvailable() override { return static_cast<std::uint32_t>(received_ - at_); }
    bool ReadByte(std::uint8_t& byte) override {
        if (at_ == received_) return false;
        byte = bytes_[at_++ % bytes_.size()];
        return true;
    }
    bool ReadBlock(std::span<std::uint8_t> out) override {
        const std::size_t n = std::min<std::size_t>(out.size(), received_ - at_);
        const std::size_t from = at_ % bytes_.size();
        const std::size_t first = std::min(n, bytes_.size() - from);
        std::memcpy(out.data(), bytes_.data() + from, first);
        std::memcpy(out.data() + first, bytes_.data(), n - first);
        at_ += n;
        return n == out.size();
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t received_ = 0;
    std::size_t at_ = 0;
};

// Refuses every write to a run journal, so that runs go on without one: the reference.
class NoJournals : public platform::IWriteFaults {
public:
    NoJournals() : before_(platform::SetWriteFaults(this)) {}
    NoJournals(const NoJournals&) = delete;
    NoJournals& operator=(const NoJournals&) = delete;
    ~NoJournals() override { platform::SetWriteFaults(before_); }
    int FaultAt(platform::WriteStep step, const std::filesystem::path& path) override {
        return step == platform::WriteStep::Append && path.extension() == kRunJournalExtension
                   ? EACCES
                   : 0;
    }

private:
    platform::IWriteFaults* before_;
};

// Every poll of a run of kRunRecords points, kPollMs apart on clock: the poll's replies read by
// the parser, its points handed to the data manager, converted and stored, and the poll's end
// (the graphs notified, the points of the second written to the journal), then the records the
// parser held back and a poll a second after the last, which writes the journal's rest.
void PollRun(platform::VirtualClock& clock, Tmeasdata_man& manager, PolledReplies& source,
             ReplyParser& parser) {
    for (std::int64_t poll = 0; poll < kRunRecords / kPollRecords; ++poll) {
        clock.Advance(kPollMs);
        source.Receive(kPollRecords * kRecordBytes);
        std::uint32_t counted = 0;
        while (const std::optional<std::uint32_t> bytes =
                   parser.ParseRecord(ReplyParser::Form::Poll, manager))
            counted += *bytes;
        manager.AutoSaveTick();
        manager.RefreshGraphs(counted);
    }
    manager.RefreshGraphs(parser.ReleaseHeld(manager));
    clock.Advance(kRunJournalHoldMs);
    manager.RefreshGraphs(0);
}

// A time-based run of kRunRecords points, every one stored, from the reply bytes on: each
// poll's replies read by the reply parser, its points handed to the data manager, converted and
// stored, and the poll's end (the graphs notified, the points written to the journal). The
// time is the CPU of the whole process, every thread included. Starting the run and its end
// (saving the result) are left out. range(0): the line is kept to 200,000 points in memory and
// streamed to its CSV copy, otherwise it holds the whole run. points_per_cpu_s: points per
// CPU-second; kernel_cpu_ms: the part of the time the kernel spent for the process, most of it
// clearing the fresh pages of the rows in memory or of the copy's file.
void PointIntake(benchmark::State& state, bool journal) {
    const bool streamed = state.range(0) != 0;
    const bench_support::ManagerRunFolder folder("kelvo_bench_intake", streamed);
    const std::vector<std::uint8_t> replies = ReplyBytes();
    platform::VirtualClock clock;
    bench_support::BoundCalculator bound;
    NullLinkHost host;
    std::int64_t rows = 0;
    bool journalled = false;
    std::uintmax_t journalBytes = 0;
    double kernelSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = bench_support::TimeRunList(clock, kRunRecords, streamed, false);
        std::unique_ptr<Tmeasdata_man> manager;
        {
            std::optional<NoJournals> refused;
            if (!journal) refused.emplace();
            manager = bench_support::StartedManager(clock, *list, bound);
        }
        PolledReplies source(replies);
        ReplyState replyState;
        ReplyParser parser(source, host, replyState);
        parser.SetScanOpen(true);
        state.ResumeTiming();
        const double kernelBefore = bench_support::ProcessKernelSeconds();
        PollRun(clock, *manager, source, parser);
        kernelSeconds += bench_support::ProcessKernelSeconds() - kernelBefore;
        state.PauseTiming();
        rows = manager->CurrentLine()->Count() + manager->TrimCount();
        const std::filesystem::path journalPath = list->SaveFolder() / "run0_1.krj";
        journalled = std::filesystem::exists(journalPath);
        journalBytes = journalled ? std::filesystem::file_size(journalPath) : 0;
        manager->MeasurementEnded();
        manager.reset();
        list.reset();
        state.ResumeTiming();
    }
    if (journalled != journal) state.SkipWithError("the journal was not as asked");
    state.SetItemsProcessed(state.iterations() * kRunRecords);
    state.counters["points_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(kRunRecords), benchmark::Counter::kIsRate);
    state.counters["rows_at_end"] = static_cast<double>(rows);
    state.counters["kernel_cpu_ms"] =
        benchmark::Counter(kernelSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["journal_bytes_per_point"] =
        static_cast<double>(journalBytes) / static_cast<double>(kRunRecords);
}

// With the journal, as every run has it.
void BM_PointIntake(benchmark::State& state) { PointIntake(state, true); }
BENCHMARK(BM_PointIntake)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same run without its journal: what the journal adds is the difference.
void BM_PointIntakeReference(benchmark::State& state) { PointIntake(state, false); }
BENCHMARK(BM_PointIntakeReference)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// What the rows of BM_PointIntake/0 cost as fresh memory alone: a row table's block, as the
// intake's line holds its rows, grown to the run's 10,000,000 rows of three 10-byte values and
// every byte of them written, the kernel's work for the new pages included (the CPU of the
// whole process). The intake's time less this one is what it does besides taking its memory.
void BM_PointIntakeFreshRowsReference(benchmark::State& state) {
    const std::size_t kRunBytes = static_cast<std::size_t>(kRunRecords) * kRowBytes;
    constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
    for (auto _ : state) {
        zlists_detail::RowBlock rows;
        rows.Replace(kRunBytes);
        for (std::size_t at = 0; at < kRunBytes; at += kPieceBytes)
            std::memset(rows.Data() + at, 0x5A, std::min(kPieceBytes, kRunBytes - at));
        benchmark::DoNotOptimize(rows.Data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRunBytes));
}
BENCHMARK(BM_PointIntakeFreshRowsReference)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The blocks the parser hands over in a run of `points` points: kBlockRecords from the start
// of each poll of kPollRecords on, and the rest of the poll. block(first, end) for each, the
// points counted from 0.
template <typename Block>
void EachBlock(std::size_t points, Block block) {
    for (std::size_t at = 0; at < points; at += kPollRecords) {
        const std::size_t pollEnd = std::min(points, at + kPollRecords);
        for (std::size_t first = at; first < pollEnd; first += kBlockRecords)
            block(first, std::min(pollEnd, first + kBlockRecords));
    }
}

// BM_PointIntake/0's run as its journal gets it, taken from one untimed run: its points, the
// row each block ends with, as the journal gives it back, and the scale of its words. Only the
// blocks' last rows, in order: the intake hands each over just stored, and reading them from
// the whole run's rows would wait for memory at every block.
struct JournalledRun {
    std::size_t points = 0;
    std::vector<std::uint8_t> lastRows;
    journal_words::Scale scale;
};

JournalledRun IntakeRun() {
    const bench_support::ManagerRunFolder folder("kelvo_bench_intake_points", false);
    const std::vector<std::uint8_t> replies = ReplyBytes();
    platform::VirtualClock clock;
    bench_support::BoundCalculator bound;
    NullLinkHost host;
    auto list = bench_support::TimeRunList(clock, kRunRecords, false, false);
    auto manager = bench_support::StartedManager(clock, *list, bound);
    PolledReplies source(replies);
    ReplyState replyState;
    ReplyParser parser(source, host, replyState);
    parser.SetScanOpen(true);
    PollRun(clock, *manager, source, parser);
    const RunJournalContents journal = ReadRunJournal(list->SaveFolder() / "run0_1.krj");
    std::vector<JournalPoint> points;
    points.reserve(kRunRecords);
    for (const std::vector<JournalPoint>& scan : journal.scans)
        points.insert(points.end(), scan.begin(), scan.end());
    JournalledRun run{points.size(),
                      {},
                      bound.calc.PointConversionFor(false).WordScale(list->SampleInterval,
                                                                     manager->ResultNumber())};
    EachBlock(points.size(), [&](std::size_t, std::size_t end) {
        for (const long double value : points[end - 1]) {
            run.lastRows.resize(run.lastRows.size() + platform::kExtendedBytes);
            platform::WriteExtended(value, &*(run.lastRows.end() - platform::kExtendedBytes));
        }
    });
    return run;
}

// The records of ReplyBytes as the parser hands them over, with the words the journal keeps.
std::vector<PointRecord> ReplyRecords() {
    const std::vector<std::uint8_t> bytes = ReplyBytes();
    std::vector<PointRecord> records(bytes.size() / kRecordBytes);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint8_t* r = &bytes[i * kRecordBytes];
        records[i].firstWord = platform::ReadU16Le(r + 2);
        records[i].secondWord = platform::ReadU16Le(r + 4);
        records[i].currentRange = r[8];
    }
    return records;
}

// The journal's share of BM_PointIntake/0: its whole work alone for the same points, polls of
// kPollRecords each kPollMs apart, in the blocks the parser hands over (the words of each
// block's records added, each poll's end, the writing and the kernel's work for it), the CPU
// of the whole process. The run's start (the journal's header and its scale) is left out. Its
// time over BM_PointIntakeReference/0's is the share; points_per_cpu_s counts the run's points.
void BM_PointIntakeJournal(benchmark::State& state) {
    static const JournalledRun run = IntakeRun();
    if (run.points != static_cast<std::size_t>(kRunRecords))
        state.SkipWithError("the run did not journal every point");
    const std::filesystem::path journalFolder =
        std::filesystem::temp_directory_path() /
        ("kelvo_bench_intake_journal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(journalFolder);
    std::uintmax_t journalBytes = 0;
    double kernelSeconds = 0.0;
    const std::vector<PointRecord> records = ReplyRecords();
    for (auto _ : state) {
        state.PauseTiming();
        auto journal = std::make_unique<RunJournal>(journalFolder, 0, "H");
        journal->SetWordScale(run.scale);
        state.ResumeTiming();
        const double kernelBefore = bench_support::ProcessKernelSeconds();
        const std::uint8_t* lastRow = run.lastRows.data();
        std::uint32_t tick = 0;
        EachBlock(run.points, [&](std::size_t first, std::size_t end) {
            // The buffer holds whole polls, so no block wraps round its end.
            journal->AddWords(static_cast<std::int32_t>(first + 1),
                              std::span(records).subspan(first % records.size(), end - first),
                              lastRow);
            lastRow += kRowBytes;
            if (end % kPollRecords == 0 || end == run.points) journal->PollEnded(tick += kPollMs);
        });
        // The run's end writes what the last second held.
        journal->Flush();
        journal->WaitWritten();
        kernelSeconds += bench_support::ProcessKernelSeconds() - kernelBefore;
        state.PauseTiming();
        journalBytes = std::filesystem::file_size(journal->Path());
        journal->Remove();
        journal.reset();
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(journalFolder, ignored);
    state.SetItemsProcessed(state.iterations() * kRunRecords);
    state.counters["points_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(kRunRecords), benchmark::Counter::kIsRate);
    state.counters["journal_bytes_per_point"] =
        static_cast<double>(journalBytes) / static_cast<double>(kRunRecords);
    state.counters["kernel_cpu_ms"] =
        benchmark::Counter(kernelSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointIntakeJournal)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
