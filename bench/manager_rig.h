#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"

namespace bench_support {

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

// The program state a data manager's run needs, for the length of a benchmark: the parameter
// sets and the data handling options, with the project folder in a temporary folder of its
// own, which goes with the rig. streamed: the line is kept to 200,000 points in memory and
// streamed to its CSV copy; otherwise it holds 5,000,000.
class ManagerRunFolder {
public:
    ManagerRunFolder(const char* name, bool streamed)
        : folder_(std::filesystem::temp_directory_path() /
                  (std::string(name) + "_" + std::to_string(::getpid()))) {
        InstallParameterSetFactories(ProgramParameterFramework());
        std::filesystem::create_directories(folder_);
        (void)ProgramDataHandlingOptions().Load(folder_);
        ProgramDataHandlingOptions().SetProjectName("tempfiles");
        ProgramDataHandlingOptions().SetMaxScanPoints(streamed ? 200'000 : 5'000'000);
    }
    ManagerRunFolder(const ManagerRunFolder&) = delete;
    ManagerRunFolder& operator=(const ManagerRunFolder&) = delete;
    ~ManagerRunFolder() {
        ProgramDataHandlingOptions().Reset();
        ProgramParameterFramework().Reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
};

// A result list set up for a time-based run of `records` points, current against time, in one
// level as long as the run (as a chronoamperometry's points are timed by "Interval time").
// streamed as for ManagerRunFolder; reduction: data reduction on.
inline std::unique_ptr<TkxResultlist> TimeRunList(platform::IClock& clock, std::int64_t records,
                                                  bool streamed, bool reduction) {
    auto list = std::make_unique<TkxResultlist>(0, clock);
    Tmethodparameters& method = list->CurrentMethod;
    method.RebuildIndex();
    method.Param(1).Working.Index = 2;  // time-based, current against time
    method.Param(2).Working.Index = 0;
    // Without a line limit the whole run stays in memory.
    method.ParamByName("Dconfig").Working.IntValue = streamed ? 0 : 4;
    method.ParamByName("Data reduction").Working.Flag = reduction;
    method.ParamByName("Data reduction.min I delta").Working.Value = 1e-4;
    method.ParamByName("Data reduction.max interval").Working.Value = 10;
    method.ParamByName("Eoc interval").Working.InUse = false;
    Tmethodparameter& levels = method.ParamByName("Levels");
    static_cast<Tdynamiclistparameters&>(*levels.ChildSet).SetCount(1);
    levels.Working.Rows = 1;
    method.RebuildIndex();
    method.ParamByName("Levels.time[1]").Working.Value =
        static_cast<double>(records) * method.ParamByName("Interval time").Working.Value;
    return list;
}

// A data manager wired to list and bound and started, as a channel starts its run.
inline std::unique_ptr<Tmeasdata_man> StartedManager(platform::IClock& clock, TkxResultlist& list,
                                                     BoundCalculator& bound) {
    auto manager = std::make_unique<Tmeasdata_man>(0, clock);
    manager->Wire({.resultList = list,
                   .record = bound.record,
                   .deviceConf = bound.deviceConf,
                   .dataCalc = &bound.calc});
    manager->StartMeasurement();
    return manager;
}

}  // namespace bench_support
