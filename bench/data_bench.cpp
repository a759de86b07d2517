#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/text_encoding.h"

namespace {

namespace fs = std::filesystem;

// A scratch file in the system temporary folder, removed afterwards.
class ScratchFile {
public:
    explicit ScratchFile(const char* name)
        : path_(fs::temp_directory_path() /
                (std::string("kelvo_bench_") + std::to_string(::getpid()) + "_" + name)) {}
    ~ScratchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A sweep of `points` points with values of every magnitude a current range gives.
void FillResult(TD_result& result, std::int32_t points) {
    for (std::int32_t i = 1; i <= points; ++i)
        result.Append(i * 1e-3L, 1e-6L * ((i % 2001) - 1000), 0.5L + i * 1e-7L);
}

void Setup() { InstallParameterSetFactories(ProgramParameterFramework()); }

// Saving a result of a million points: the data line is written as fixed-width text, 40 bytes
// a point.
void BM_SaveResult(benchmark::State& state) {
    Setup();
    TD_result result;
    FillResult(result, static_cast<std::int32_t>(state.range(0)));
    ScratchFile file("save.kdf");
    Tkdatarecord record;
    for (auto _ : state) record.SaveToFile(file.Path(), result);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_SaveResult)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Loading the same file back into a result.
void BM_LoadResult(benchmark::State& state) {
    Setup();
    ScratchFile file("load.kdf");
    {
        TD_result result;
        FillResult(result, static_cast<std::int32_t>(state.range(0)));
        Tkdatarecord().SaveToFile(file.Path(), result);
    }
    Tkdatarecord record;
    TD_result loaded;
    for (auto _ : state) {
        record.LoadFromFile(file.Path(), loaded);
        benchmark::DoNotOptimize(loaded.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_LoadResult)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Reference in the same run: writing and reading the same number of bytes without formatting
// or parsing, the floor that the file I/O alone sets.
void BM_FileBytesReference(benchmark::State& state) {
    const std::string bytes(static_cast<std::size_t>(state.range(0)) * 40, 'x');
    ScratchFile file("reference.bin");
    for (auto _ : state) {
        platform::WriteFileAtomically(file.Path(), bytes);
        benchmark::DoNotOptimize(platform::ReadFileBytes(file.Path()).size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileBytesReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
