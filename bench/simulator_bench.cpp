#include <benchmark/benchmark.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/run_size.h"
#include "bench/simulated_rig.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/link_host.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "simulator/cell_models.h"

namespace {

constexpr std::uint32_t kPollMs = 200;
// A cycle from -0.25 V to 0.25 V and back in 1 mV steps: 501 points up, 500 down.
constexpr std::int64_t kPointsPerCycle = 1001;

// A cyclic voltammetry of that many cycles at 1 V/s: a point every ms.
void Voltammetry(Tmethodparameters& method, std::int64_t cycles) {
    const std::set<std::string_view> used = {"E start", "Vertex 1", "Vertex 2",     "E step",
                                             "N scans", "Scanrate", "Current Range"};
    for (std::int32_t i = 1; i <= method.Count(); ++i) {
        p_parrecord& r = method.Param(i).Working;
        r.InUse = i <= 3 || used.count(r.Name) != 0;
    }
    method.RebuildIndex();  // names are found through the index
    method.ParamByName("Method").Working.Index = 1;
    method.ParamByName("Technique").Working.Index = 0;
    method.ParamByName("Dconfig").Working.IntValue = 0;
    method.RebuildIndex();
    method.ParamByName("E start").Working.Value = -0.25;
    method.ParamByName("Vertex 1").Working.Value = 0.25;
    method.ParamByName("Vertex 2").Working.Value = -0.25;
    method.ParamByName("E step").Working.Value = 0.001;
    method.ParamByName("Scanrate").Working.Value = 1.0;
    method.ParamByName("N scans").Working.IntValue = static_cast<std::int32_t>(cycles);
    method.ParamByName("Current Range").Working.Index = 5;
}

// The simulated instrument running a voltammetry of about state.range(0) points (whole cycles)
// on the cell: the
// array translated and uploaded untimed, then the run in virtual time with the bytes taken off
// the bridge every 200 ms, as a host would, but not parsed. Items are points; items per second
// are per CPU-second.
void RunVoltammetry(benchmark::State& state, const simulator::CellModel& cell) {
    InstallParameterSetFactories(ProgramParameterFramework());
    UsbPorts().Reset();
    const std::int64_t cycles = state.range(0) / 1000;
    const std::int64_t points = cycles * kPointsPerCycle;
    {
        bench_support::SimulatedRig rig;
        rig.model.SetCell(cell);
        NullLinkHost host;
        TEnvoptionfile record;
        Tdevice_conf conf;
        conf.SetRecord(record);
        Tcomarraytranslator translator(conf, record);
        Tdespatch despatch(1, record, PortLibraries{rig.d2xx}, rig.clock, host);
        std::vector<SlotListEntry> names;
        despatch.Port().EnumerateDevices(names);
        despatch.Port().SetOpen(true);
        despatch.SetDeviceConf(&conf);
        TQVBdirectcontrol direct(record, rig.clock, host);
        direct.SetDespatcher(&despatch);
        if (!direct.ReadCalibration()) state.SkipWithError("calibration not read");
        Tmainmethodparameters method;
        Voltammetry(method, cycles);
        translator.Translate(method);
        if (!despatch.UploadMethod(translator.Data())) state.SkipWithError("upload refused");

        std::uint64_t sent = 0;
        for (auto _ : state) {
            despatch.StartScan(0, 0);
            if (!rig.model.Running()) {
                state.SkipWithError(("scan not started: " + rig.model.Refusal()).c_str());
                break;
            }
            while (rig.model.Running()) {
                rig.clock.Advance(kPollMs);
                despatch.Port().Purge();
            }
            sent = rig.model.RecordsSent();
            state.PauseTiming();
            // The end-of-scan record went with the purged bytes: the link ends the scan here.
            despatch.Port().Purge();
            despatch.SetMode(LinkMode::Ready);
            state.ResumeTiming();
        }
        if (sent != static_cast<std::uint64_t>(points)) state.SkipWithError("points missing");
        state.SetItemsProcessed(state.iterations() * points);
        state.counters["ns_per_point"] = benchmark::Counter(
            static_cast<double>(points),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        despatch.Port().SetOpen(false);
    }
    UsbPorts().Reset();
    ProgramChoiceLists().Reset();
    ProgramParameterFramework().Reset();
}

// The redox couple under diffusion (10 mM on 0.1 cm2, Rs 50 ohm, Cdl 2 uF).
void BM_SimulatedRedoxVoltammetry(benchmark::State& state) {
    simulator::RedoxCouple couple;
    couple.concentration = 10;
    couple.areaM2 = 1e-5L;
    RunVoltammetry(state, simulator::CellModel::Redox(couple, 50, 2e-6L));
}
BENCHMARK(BM_SimulatedRedoxVoltammetry)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(bench_support::RunSize<std::int64_t>(1'000'000, 20'000))
    ->Unit(benchmark::kMillisecond);

// The same run on the Randles circuit, which the model follows in closed form: what the rig
// and the records cost without the diffusion memory.
void BM_SimulatedRedoxVoltammetryReference(benchmark::State& state) {
    RunVoltammetry(state, simulator::CellModel::Randles(100, 1000, 1e-6L));
}
BENCHMARK(BM_SimulatedRedoxVoltammetryReference)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(bench_support::RunSize<std::int64_t>(1'000'000, 20'000))
    ->Unit(benchmark::kMillisecond);

}  // namespace
