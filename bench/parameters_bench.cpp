#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "parameters/choice_lists.h"
#include "parameters/g_parametersets.h"
#include "platform/number_text.h"

namespace {

// The framework's factories are program-wide; every benchmark installs them afresh.
class Factories {
public:
    Factories() { InstallParameterSetFactories(ProgramParameterFramework()); }
    ~Factories() {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }
};

std::int64_t LineCount(const std::string& text) {
    std::int64_t lines = 0;
    for (const char c : text)
        if (c == '\n') ++lines;
    return lines;
}

// Reference: building a new main method set with all its child sets and lists.
void BM_CreateMainMethodSet(benchmark::State& state) {
    Factories factories;
    for (auto _ : state) {
        Tmainmethodparameters set;
        benchmark::DoNotOptimize(set.Count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateMainMethodSet);

void BM_WriteMainMethodSet(benchmark::State& state) {
    Factories factories;
    Tmainmethodparameters set;
    std::string text;
    for (auto _ : state) {
        set.SaveToStream(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * LineCount(text));
}
BENCHMARK(BM_WriteMainMethodSet);

void BM_ReadMainMethodSet(benchmark::State& state) {
    Factories factories;
    Tmainmethodparameters set;
    std::string text;
    set.SaveToStream(text);
    for (auto _ : state) {
        set.LoadFromStream(text);
        benchmark::DoNotOptimize(set.PathIndex.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * LineCount(text));
}
BENCHMARK(BM_ReadMainMethodSet);

// The whole way of a method file: write it through a temporary file and read it back.
void BM_SaveAndLoadMainMethodFile(benchmark::State& state) {
    Factories factories;
    Tmainmethodparameters set;
    std::string text;
    set.SaveToStream(text);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("kelvo_parameters_bench_" + platform::IntToStr(::getpid()) + ".kmf");
    for (auto _ : state) {
        set.SaveToFile(path);
        set.LoadFromFile(path);
        benchmark::DoNotOptimize(set.PathIndex.data());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SaveAndLoadMainMethodFile);

}  // namespace
