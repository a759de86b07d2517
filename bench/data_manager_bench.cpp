#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/point_record.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/byte_order.h"
#include "platform/clock.h"

namespace {

using RecordBytes = std::array<std::uint8_t, PointRecord::kBytes>;

// Point records of a sweep as the instrument sends them: current and potential words over the
// whole ADC span, in range 5.
std::vector<RecordBytes> Records(std::size_t count, std::uint8_t flags) {
    std::vector<RecordBytes> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        RecordBytes& r = records[i];
        const auto current = static_cast<std::uint16_t>(i * 7919);
        const auto potential = static_cast<std::uint16_t>(i * 104729);
        r[0] = static_cast<std::uint8_t>(current);
        r[1] = static_cast<std::uint8_t>(current >> 8);
        r[2] = static_cast<std::uint8_t>(potential);
        r[3] = static_cast<std::uint8_t>(potential >> 8);
        r[6] = 5;
        r[9] = flags;
        r[12] = static_cast<std::uint8_t>(i);
        r[14] = static_cast<std::uint8_t>(i >> 3);
    }
    return records;
}

// A converter bound to a record with the default constants, as a channel binds it.
struct BoundCalculator {
    BoundCalculator() {
        deviceConf.SetRecord(record);
        calc.SetCalibration(record, deviceConf);
    }
    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    Tdatacalc calc{1};
};

// Every point of a run is decoded, loaded and converted once, with the calibration constants
// the converter decoded at the record's last change.
void BM_LoadAndConvertRecord(benchmark::State& state) {
    BoundCalculator bound;
    const Tdatacalc& calc = bound.calc;
    const std::vector<RecordBytes> records =
        Records(4096, static_cast<std::uint8_t>(state.range(0)));
    Tactivedata active;
    std::size_t i = 0;
    for (auto _ : state) {
        const PointRecord r = DecodePointRecord(records[i++ & 4095]);
        if (r.Has(PointRecord::kFixedPoint))
            active.LoadFixedPoint(r);
        else
            active.LoadInteger(r);
        long double current = 0;
        long double potential = 0;
        calc.ConvertActive(active, false, current, potential);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(potential);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadAndConvertRecord)->Arg(0)->Arg(2);

// The currents of one multi-electrode block of range(0) words, converted together.
void BM_ConvertElectrodeBlock(benchmark::State& state) {
    BoundCalculator bound;
    const Tdatacalc& calc = bound.calc;
    std::vector<std::uint16_t> words(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i * 7919);
    std::vector<long double> currents(words.size());
    for (auto _ : state) {
        calc.ConvertCurrentWords(words, 5, currents);
        benchmark::DoNotOptimize(currents.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertElectrodeBlock)->Arg(32)->Arg(96);

constexpr std::int64_t kRunRecords = 10'000'000;
constexpr std::int64_t kRecordsPerPass = 64;

// A time-based run of kRunRecords records fed as the reply parser feeds them: the ten bytes of
// a short record decoded onto the latest record, its point taken, the graphs notified once per
// pass of 64 records; its end,
// the result saved as a data file, follows untimed. The method's one level lasts the run.
// range(0): data reduction on; range(1): the line is kept to 200,000 points in memory and
// streamed to its CSV copy, otherwise it holds the whole run. The memory counters are the
// resident bytes the run adds per point the line holds: steady when the last record is in, and
// at the peak up to the saved end.
void BM_RunThroughManager(benchmark::State& state) {
    InstallParameterSetFactories(ProgramParameterFramework());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvo_bench_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    (void)ProgramDataHandlingOptions().Load(folder);
    ProgramDataHandlingOptions().SetProjectName("tempfiles");
    const bool streamed = state.range(1) != 0;
    ProgramDataHandlingOptions().SetMaxScanPoints(streamed ? 200'000 : 5'000'000);

    platform::VirtualClock clock;
    BoundCalculator bound;
    const std::vector<RecordBytes> records = Records(4096, 0);
    std::int64_t kept = 0;
    bench_support::RunMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TkxResultlist>(0, clock);
        Tmethodparameters& method = list->CurrentMethod;
        method.RebuildIndex();
        method.Param(1).Working.Index = 2;  // time-based, current against time
        method.Param(2).Working.Index = 0;
        // Without a line limit the whole run stays in memory.
        method.ParamByName("Dconfig").Working.IntValue = streamed ? 0 : 4;
        method.ParamByName("Data reduction").Working.Flag = state.range(0) != 0;
        method.ParamByName("Data reduction.min I delta").Working.Value = 1e-4;
        method.ParamByName("Data reduction.max interval").Working.Value = 10;
        // One level as long as the run: the method announces the points that are fed. Its points
        // are timed by "Interval time", as a chronoamperometry's are.
        method.ParamByName("Eoc interval").Working.InUse = false;
        Tmethodparameter& levels = method.ParamByName("Levels");
        static_cast<Tdynamiclistparameters&>(*levels.ChildSet).SetCount(1);
        levels.Working.Rows = 1;
        method.RebuildIndex();
        method.ParamByName("Levels.time[1]").Working.Value =
            kRunRecords * method.ParamByName("Interval time").Working.Value;
        auto manager = std::make_unique<Tmeasdata_man>(0, clock);
        manager->Wire({.resultList = *list,
                       .record = bound.record,
                       .deviceConf = bound.deviceConf,
                       .dataCalc = &bound.calc});
        manager->StartMeasurement();
        memory.Begin();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < kRunRecords; ++i) {
            const RecordBytes& r = records[static_cast<std::size_t>(i) & 4095];
            PointRecord point = manager->LatestRecord();
            ReadPointBytes(std::span(r).first<10>(), point);
            manager->AddRecordPoint(point, false);
            if (i % kRecordsPerPass == kRecordsPerPass - 1) manager->RefreshGraphs(640);
        }
        state.PauseTiming();
        kept = manager->CurrentLine()->Count() + manager->TrimCount();
        const std::int64_t held = manager->CurrentLine()->Count();
        memory.TakeSteady(held);
        manager->MeasurementEnded();
        memory.TakePeak(held);
        manager.reset();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunRecords);
    state.counters["rows_at_end"] = static_cast<double>(kept);
    memory.Report(state);
    ProgramDataHandlingOptions().Reset();
    ProgramParameterFramework().Reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RunThroughManager)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
