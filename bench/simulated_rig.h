#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/resident_memory.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"

namespace bench_support {

// A simulated instrument with a Randles cell behind a simulated FTDI bridge, in virtual time:
// what the measuring-chain benchmarks run against.
struct SimulatedRig {
    SimulatedRig()
        : bridge(AddBridge(d2xx)), instrument(bridge), model(instrument, clock, Cell()) {}

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    platform::SimulatedFtdiDevice& bridge;
    simulator::SimulatedInstrument instrument;
    simulator::RunModel model;

private:
    static platform::SimulatedFtdiDevice& AddBridge(platform::SimulatedD2xx& d2xx) {
        d2xx.SetRecording(false);
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA04001";
        return d2xx.AddDevice(info);
    }
    static simulator::CellModel Cell() { return simulator::CellModel::Randles(100, 1000, 1e-4); }
};

// A chronoamperometry of one level of 0.2 V for `points` points, a point every `intervalS`
// seconds (1 ms unless given), written into a method set whose parameters in use are already
// decided.
inline void SetChronoamperometry(Tmethodparameters& method, std::int64_t points,
                                 double intervalS = 0.001) {
    method.ParamByName("Method").Working.Index = 2;
    method.ParamByName("Technique").Working.Index = 0;
    method.RebuildIndex();
    method.ParamByName("Interval time").Working.Value = intervalS;
    method.ParamByName("Current Range").Working.Index = 4;
    Tmethodparameter& levels = method.ParamByName("Levels");
    static_cast<Tdynamiclistparameters&>(*levels.ChildSet).SetCount(1);
    levels.Working.Rows = 1;
    method.RebuildIndex();
    method.ParamByName("Levels.E[1]").Working.Value = 0.2;
    method.ParamByName("Levels.time[1]").Working.Value = static_cast<double>(points) * intervalS;
}

// The counters of a run of points through the chain: items and points per second, the points
// stored and the memory they hold each, steady and at the peak of the run's end.
inline void ReportRun(benchmark::State& state, std::int64_t points, std::int64_t stored,
                      const RunMemory& memory) {
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["stored_points"] = static_cast<double>(stored);
    memory.Report(state);
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace bench_support
