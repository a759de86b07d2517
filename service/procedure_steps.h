#pragma once

#include <cstdint>
#include <string_view>

#include "service/production_procedures.h"

class TQVBdirectcontrol;
class Tdatacalc;
class Tinstrumentcontrol;

// What every production procedure works with: the channel's command objects and conversion,
// the group set it stores into, and the steps they all take. Made by a procedure for its run.
// GUI thread only.
class ProcedureSteps {
public:
    ProcedureSteps(ProductionRun& run, std::int32_t group);

    void Wait(std::uint32_t ms);
    // Stores through the window, which shows the value.
    void Store(std::string_view name, long double value);
    // The ITEST board's load selection; (255, 0) releases the loads.
    void Code(int a, int b);

    ProductionRun& run_;
    Tmethodparameters& set_;
    TQVBdirectcontrol& direct_;
    Tinstrumentcontrol& control_;
    Tdatacalc& calc_;
};
