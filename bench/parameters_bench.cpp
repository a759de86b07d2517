#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "parameters/choice_lists.h"
#include "parameters/g_parametersets.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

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

// ---- batch files -----------------------------------------------------------------------------

// The batch editor's set: the action list, each line of which carries a whole method.
class BatchSet : public Tmethodparameters {
public:
    BatchSet() {
        p_parrecord actions;
        actions.Name = "Actionlist";
        actions.Kind = ParameterKind::ListCount;
        actions.InUse = true;
        actions.HasChildren = true;
        actions.ChildSetType = kDynamicListSetType;
        actions.ListType = 12;
        actions.Rows = 5;
        FillParameterSet(*this, std::vector<p_parrecord>{actions});
    }
    Tdynamiclistparameters& Lines() {
        return dynamic_cast<Tdynamiclistparameters&>(*Param(1).ChildSet);
    }
};

// The largest batch the count bound admits: 161 lines of 620 parameters each.
std::int32_t LargestBatch() {
    Factories factories;
    BatchSet set;
    return static_cast<std::int32_t>(kMaxListCountParameters / set.Lines().RowParameterCount());
}

// Positions in the batch line's set and in the method set (1-based).
constexpr std::int32_t kMethodparsParameter = 20;
constexpr std::int32_t kTitleParameter = 5;

// A batch of `lines` lines in the writers' order, each line's method carrying a title of its own
// so that every value read differs from the default.
std::string BatchText(std::int32_t lines) {
    BatchSet set;
    set.Lines().SetCount(lines);
    set.Param(1).Working.Rows = lines;
    for (std::int32_t line = 1; line <= lines; ++line) {
        Tmethodparameters& batchLine = *set.Lines().Items(2, line).ChildSet;
        Tmethodparameters& method = *batchLine.Param(kMethodparsParameter).ChildSet;
        method.Param(kTitleParameter).Working.Text = "line " + platform::IntToStr(line);
    }
    std::string text;
    set.SaveToStream(text);
    return text;
}

// The same lines last to first: only a read by name finds them.
std::string ReversedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    std::string reversed;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        reversed += *line;
        reversed += "\r\n";
    }
    return reversed;
}

// Reads a file into a new batch set; the set is made and freed outside the timing.
void ReadBatchFile(benchmark::State& state, const std::string& bytes, const char* extension) {
    Factories factories;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("kelvo_batch_bench_" + platform::IntToStr(::getpid()) + extension);
    platform::WriteFileAtomically(path, bytes);
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<BatchSet>();
        state.ResumeTiming();
        set->LoadFromFile(path);
        benchmark::DoNotOptimize(set->UnreadLines);
        state.PauseTiming();
        if (set->UnreadLines != 0) state.SkipWithError("lines were left unread");
        set.reset();
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.SetItemsProcessed(state.iterations() * LineCount(bytes));
    state.counters["lines"] = static_cast<double>(LineCount(bytes));
}

// Batch lines: 5 make a file of about 2,000 lines, 20 to 80 show whether the cost per line
// stays flat, and the last is the largest batch the count bound admits.
void BatchSizes(benchmark::internal::Benchmark* b) {
    b->Arg(5)->Arg(20)->Arg(40)->Arg(80)->Arg(LargestBatch())->Unit(benchmark::kMillisecond);
}

// A ".kbf" without a version line, its lines in reverse order, read by name.
void BM_ReadBatchFileByName(benchmark::State& state) {
    std::string text;
    {
        Factories factories;
        text = ReversedLines(BatchText(static_cast<std::int32_t>(state.range(0))));
    }
    ReadBatchFile(state, text, ".kbf");
}
BENCHMARK(BM_ReadBatchFileByName)->Apply(BatchSizes);

// Reference: the same lines in the writers' order, read sequentially.
void BM_ReadBatchFileByNameReference(benchmark::State& state) {
    std::string text;
    {
        Factories factories;
        text = BatchText(static_cast<std::int32_t>(state.range(0)));
    }
    ReadBatchFile(state, text, ".kmf");
}
BENCHMARK(BM_ReadBatchFileByNameReference)->Apply(BatchSizes);

}  // namespace
