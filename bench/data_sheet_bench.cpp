#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/data_sheet.h"
#include "app/result_view_setup.h"
#include "data/grid_copy.h"
#include "data/kxresultlist.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchFile(const char* name) {
    return fs::temp_directory_path() /
           (std::string("kelvo_bench_") + std::to_string(::getpid()) + "_" + name + ".txt");
}

// A sweep of n points: potential, current and a second current, as a long record holds them.
struct SheetInput {
    explicit SheetInput(std::int32_t n) {
        TD_result& result = results.GetResult(1);
        for (std::int32_t i = 1; i <= n; ++i)
            result.Append(-1 + i * 2e-6L, 1e-6L * (i % 977), 2e-7L * (i % 331));
        containers.Bind(results);
        results.SetCurrent(1);
    }
    ~SheetInput() { containers.Unbind(); }

    // The result list makes method sets: the factories come first.
    struct Factories {
        Factories() { InstallParameterSetFactories(ProgramParameterFramework()); }
    } factories;
    platform::VirtualClock clock;
    TkxResultlist results{1, clock};
    MainWindowContainers containers;
};

// Fills the sheet with the scan (potential, current and second current, "0.000" format) and
// exports what it holds to a file, as "Refresh" and "Save all to disk" do.
void BM_FillAndExportSheet(benchmark::State& state) {
    SheetInput input(static_cast<std::int32_t>(state.range(0)));
    const fs::path file = ScratchFile("sheet");
    DataSheet sheet(input.containers);
    DataSheetView view;
    view.biStat = true;
    for (auto _ : state) {
        sheet.Refresh(input.results, DataSheetChoices{}, view, DataSheetExtras{});
        SaveGridToFile(file, sheet.Grid(), *UsedArea(sheet.Grid()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove(file);
}
BENCHMARK(BM_FillAndExportSheet)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same values written with the standard library's fastest conversion and a plain stream:
// the floor of what any text export of these points costs.
void BM_FillAndExportSheetReference(benchmark::State& state) {
    SheetInput input(static_cast<std::int32_t>(state.range(0)));
    const TD_result& result = input.results.GetResult(1);
    const fs::path file = ScratchFile("reference");
    for (auto _ : state) {
        std::ofstream out(file, std::ios::binary);
        std::string line;
        char buffer[64];
        for (std::int32_t i = 1; i <= result.Count(); ++i) {
            line.clear();
            for (std::int32_t c = 1; c <= 3; ++c) {
                const double scale = c == 1 ? 1 : 1e3;
                const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                               static_cast<double>(result.Get(c, i)) * scale,
                                               std::chars_format::fixed, 3);
                line.append(buffer, end.ptr);
                line += c < 3 ? '\t' : '\r';
            }
            line += '\n';
            out << line;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove(file);
}
BENCHMARK(BM_FillAndExportSheetReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
