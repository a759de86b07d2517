#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/offscreen_main.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/level_list_rules.h"
#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"

namespace {

// Every edit in the grid refills it from the set, so a refill must stay well below what a
// user notices on the largest set it shows (the main method set) and on the longest list it
// edits (256 levels).
struct MethodGrid {
    MethodGrid() {
        InstallParameterSetFactories(ProgramParameterFramework());
        method = std::make_unique<Tmainmethodparameters>();
        method->RebuildIndex();
        ResizeListParameter(Levels(), kMaxLevels);
        grid = std::make_unique<Tmulticolparametergrid>();
        grid->resize(420, 600);
        grid->show();
    }
    ~MethodGrid() {
        grid.reset();
        method.reset();
        ProgramParameterFramework().Reset();
    }
    Tmethodparameter& Levels() { return method->ParamByName("Levels"); }

    std::unique_ptr<Tmainmethodparameters> method;
    std::unique_ptr<Tmulticolparametergrid> grid;
};

void BM_RefillMainSet(benchmark::State& state) {
    MethodGrid fixture;
    fixture.grid->Setparametersource(fixture.method.get());
    for (auto _ : state) {
        fixture.grid->RefreshParameterGrid();
        benchmark::DoNotOptimize(fixture.grid->ParameterRowCount());
    }
    state.SetItemsProcessed(state.iterations() * fixture.grid->ParameterRowCount());
    fixture.grid->Setparametersource(nullptr);
}
BENCHMARK(BM_RefillMainSet)->Unit(benchmark::kMicrosecond);

void BM_RefillLevelList(benchmark::State& state) {
    MethodGrid fixture;
    fixture.grid->Setparametersource(&ChildList(fixture.Levels()));
    for (auto _ : state) {
        fixture.grid->RefreshParameterGrid();
        benchmark::DoNotOptimize(fixture.grid->ParameterRowCount());
    }
    state.SetItemsProcessed(state.iterations() * fixture.grid->ParameterRowCount());
    fixture.grid->Setparametersource(nullptr);
}
BENCHMARK(BM_RefillLevelList)->Unit(benchmark::kMicrosecond);

// Reference in the same run: only the display texts of the same 256 x 2 cells, without the
// grid, so the ratio is what laying them out in the grid costs on top.
void BM_RefillLevelListReference(benchmark::State& state) {
    MethodGrid fixture;
    Tdynamiclistparameters& list = ChildList(fixture.Levels());
    for (auto _ : state) {
        std::size_t length = 0;
        for (std::int32_t r = 1; r <= list.RowCount(); ++r) {
            length += list.Items(1, r).Working.Name.size();
            for (std::int32_t c = 1; c <= list.ColCount(); ++c)
                length += list.Items(c, r).GetDisplayText().size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * list.RowCount());
}
BENCHMARK(BM_RefillLevelListReference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_support::RunWidgetBenchmarks(argc, argv); }
