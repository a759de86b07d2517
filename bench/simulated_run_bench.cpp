#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/simulated_rig.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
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
#include "platform/clock.h"

namespace {

constexpr std::int64_t kPoints = 1'000'000;
constexpr std::uint32_t kPollMs = 200;  // the channel list's poll

// The set of a chronoamperometry: one level of 0.2 V for kPoints ms, a point every 1 ms.
void Chronoamperometry(Tmethodparameters& method) {
    const std::set<std::string_view> used = {"Levels", "Interval time", "Current Range"};
    for (std::int32_t i = 1; i <= method.Count(); ++i) {
        p_parrecord& r = method.Param(i).Working;
        r.InUse = i <= 3 || used.count(r.Name) != 0;
    }
    bench_support::SetChronoamperometry(method, kPoints);
    method.ParamByName("Dconfig").Working.IntValue = 0;
}

// A simulated chronoamperometry of kPoints points through the chain a run takes: the
// translator's array uploaded through the despatcher to the simulated instrument, its run
// model sending a record per point through the bridge, the reply parser polled every 200 ms
// of virtual time, the data manager converting and storing every point, the result saved at
// the end. Items are points; the memory counters are the resident bytes the run adds per
// stored point, steady while it streams and at the peak up to its saved end.
void BM_SimulatedChronoamperometry(benchmark::State& state) {
    InstallParameterSetFactories(ProgramParameterFramework());
    UsbPorts().Reset();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvo_bench_sim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    (void)ProgramDataHandlingOptions().Load(folder);
    ProgramDataHandlingOptions().SetProjectName("tempfiles");
    ProgramDataHandlingOptions().SetMaxScanPoints(5'000'000);

    bench_support::SimulatedRig rig;
    platform::VirtualClock& clock = rig.clock;

    NullLinkHost host;
    TEnvoptionfile record;
    Tdevice_conf conf;
    conf.SetRecord(record);
    Tcomarraytranslator translator(conf, record);
    Tdespatch despatch(1, record, PortLibraries{rig.d2xx}, clock, host);
    std::vector<SlotListEntry> names;
    despatch.Port().EnumerateDevices(names);
    despatch.Port().SetOpen(true);
    despatch.SetDeviceConf(&conf);
    TQVBdirectcontrol direct(record, clock, host);
    direct.SetDespatcher(&despatch);
    if (!direct.ReadCalibration()) state.SkipWithError("calibration not read");
    Tdatacalc calc(1);
    calc.SetCalibration(record, conf);

    std::int64_t stored = 0;
    bench_support::RunMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TkxResultlist>(0, clock);
        Chronoamperometry(list->CurrentMethod);
        translator.Translate(list->CurrentMethod);
        auto manager = std::make_unique<Tmeasdata_man>(0, clock);
        manager->Wire(
            {.resultList = *list, .record = record, .deviceConf = conf, .dataCalc = &calc});
        despatch.SetDataManager(manager.get());
        manager->StartMeasurement();
        if (!despatch.UploadMethod(translator.Data())) state.SkipWithError("upload refused");
        memory.Begin();
        state.ResumeTiming();

        despatch.StartScan(0, 0);
        while (despatch.Mode() == LinkMode::Scan) {
            clock.Advance(kPollMs);
            despatch.Poll();
            // The poll that ends the scan has saved the result already.
            if (despatch.Mode() == LinkMode::Scan)
                memory.AfterPoll(manager->CurrentLine()->Count());
        }

        state.PauseTiming();
        stored = manager->CurrentLine()->Count();
        memory.TakePeak(stored);
        despatch.SetDataManager(nullptr);
        manager.reset();
        list.reset();
        state.ResumeTiming();
    }
    bench_support::ReportRun(state, kPoints, stored, memory);
    despatch.Port().SetOpen(false);
    UsbPorts().Reset();
    ProgramDataHandlingOptions().Reset();
    ProgramChoiceLists().Reset();
    ProgramParameterFramework().Reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SimulatedChronoamperometry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
