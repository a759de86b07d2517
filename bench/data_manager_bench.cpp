#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"

namespace {

// Raw records of a sweep: current and potential words over the whole ADC span, in range 5.
std::vector<RawPointRecord> Records(std::size_t count, std::uint8_t flags) {
    std::vector<RawPointRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        RawPointRecord& r = records[i];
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

// Every point of a run is loaded and converted once; the calibration constants are decoded
// from the instrument record at each conversion, so this is the cost that stands.
void BM_LoadAndConvertRecord(benchmark::State& state) {
    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    deviceConf.SetRecord(record);
    Tdatacalc calc(1);
    calc.SetCalibration(record, deviceConf);
    const std::vector<RawPointRecord> records =
        Records(4096, static_cast<std::uint8_t>(state.range(0)));
    Tactivedata active;
    std::size_t i = 0;
    for (auto _ : state) {
        const RawPointRecord& r = records[i++ & 4095];
        if ((r[9] & 2) != 0)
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

}  // namespace
