#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/run_size.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/stream_csv.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/text_encoding.h"

namespace {

namespace fs = std::filesystem;

// A long run streams its CSV copy in blocks of the points a result keeps in memory. Each
// iteration writes `total` points in blocks of 20,000, as the live path does at every trim.
constexpr std::int32_t kBlock = 20'000;
// Points of a long run's copy, whole blocks.
const std::int64_t kLongCopy = bench_support::RunSize<std::int64_t>(1'000'000, 100'000);
const std::int64_t kLongRun = bench_support::RunSize<std::int64_t>(4'000'000, 400'000);

fs::path ScratchDataFile(const char* name) {
    return fs::temp_directory_path() /
           (std::string("kelvo_bench_") + std::to_string(::getpid()) + "_" + name + ".kdf");
}

void RemoveCopy(const fs::path& dataFile) {
    fs::path csv = dataFile;
    csv.replace_extension(".csv");
    std::error_code ignored;
    fs::remove(csv, ignored);
}

// The block of points done+1..done+kBlock of a run, 0.2 s apart, none of them in the copy yet.
void FillBlock(TD_result& result, std::int32_t done) {
    result.SetCount(0);
    result.CsvRowsWritten = 0;
    for (std::int32_t i = 1; i <= kBlock; ++i)
        result.Append(1e5L + (done + i) * 0.2L, 1e-6L * i, 0.5L);
}

template <class AppendBlock>
void StreamRun(benchmark::State& state, const char* name, AppendBlock&& append) {
    InstallParameterSetFactories(ProgramParameterFramework());
    const fs::path dataFile = ScratchDataFile(name);
    TD_result result;
    const auto total = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        RemoveCopy(dataFile);
        StartStreamedCsv(dataFile, result);
        for (std::int32_t done = 0; done < total; done += kBlock) {
            state.PauseTiming();
            FillBlock(result, done);
            state.ResumeTiming();
            append(dataFile, result);
        }
    }
    RemoveCopy(dataFile);
    state.SetItemsProcessed(state.iterations() * total);
    ProgramParameterFramework().Reset();
}

// The streamed copy: every block appended at the end of the file.
void BM_StreamCsvCopy(benchmark::State& state) {
    StreamRun(state, "stream", [](const fs::path& dataFile, TD_result& result) {
        AppendStreamedCsv(dataFile, result);
    });
}
BENCHMARK(BM_StreamCsvCopy)->Arg(200'000)->Arg(kLongCopy)->Unit(benchmark::kMillisecond);

// Reference: the data record's CSV append, also at the end of the file, in the 6-digit form.
void BM_StreamCsvCopyReference(benchmark::State& state) {
    Tkdatarecord record;
    StreamRun(state, "rewrite", [&record](const fs::path& dataFile, TD_result& result) {
        record.AppendCsvFile(dataFile, result);
    });
}
BENCHMARK(BM_StreamCsvCopyReference)->Arg(200'000)->Arg(kLongCopy)->Unit(benchmark::kMillisecond);

// A streamed copy of range(0) points, written once for a benchmark and removed with it.
class WrittenCopy {
public:
    WrittenCopy(const char* name, std::int32_t total) : dataFile_(ScratchDataFile(name)) {
        TD_result result;
        StartStreamedCsv(dataFile_, result);
        for (std::int32_t done = 0; done < total; done += kBlock) {
            FillBlock(result, done);
            AppendStreamedCsv(dataFile_, result);
        }
    }
    ~WrittenCopy() { RemoveCopy(dataFile_); }
    WrittenCopy(const WrittenCopy&) = delete;
    WrittenCopy& operator=(const WrittenCopy&) = delete;

    const fs::path& DataFile() const { return dataFile_; }
    fs::path CsvFile() const { return fs::path(dataFile_).replace_extension(".csv"); }

private:
    fs::path dataFile_;
};

// Times read(copy, result) over a copy of range(0) points written beforehand.
template <class Read>
void ReadCopy(benchmark::State& state, const char* name, Read&& read) {
    InstallParameterSetFactories(ProgramParameterFramework());
    {
        const WrittenCopy copy(name, static_cast<std::int32_t>(state.range(0)));
        TD_result result;
        for (auto _ : state) read(copy, result);
        state.SetItemsProcessed(state.iterations() * state.range(0));
        state.SetBytesProcessed(state.iterations() *
                                static_cast<std::int64_t>(fs::file_size(copy.CsvFile())));
    }
    ProgramParameterFramework().Reset();
}

// The end of a streamed run: its copy read back into the result, thinned to the cap.
void BM_ReadStreamedCsv(benchmark::State& state) {
    ReadCopy(state, "read", [](const WrittenCopy& copy, TD_result& result) {
        ReadStreamedCsv(copy.DataFile(), result);
        benchmark::DoNotOptimize(result.Count());
    });
}
BENCHMARK(BM_ReadStreamedCsv)->Arg(kLongRun)->Unit(benchmark::kMillisecond);

// Anchor: the same copy's bytes read once into one text, not yet parsed.
void BM_ReadStreamedCsvBytesReference(benchmark::State& state) {
    ReadCopy(state, "bytes", [](const WrittenCopy& copy, TD_result&) {
        const std::string bytes = platform::ReadFileBytes(copy.CsvFile());
        benchmark::DoNotOptimize(bytes.data());
    });
}
BENCHMARK(BM_ReadStreamedCsvBytesReference)->Arg(kLongRun)->Unit(benchmark::kMillisecond);

}  // namespace
