#pragma once

#include <cstdint>
#include <string_view>

#include "service/production_procedures.h"

class TQVBdirectcontrol;
class Tdatacalc;
class Tinstrumentcontrol;

// Raised at an abort check when Abort was pressed: the procedure measures no further item and
// goes to its closing steps (WithClosing). It never leaves a procedure.
struct ProcedureAborted {};

// What every production procedure works with: the channel's command objects and conversion,
// the group set it stores into, and the steps they all take. Made by a procedure for its run.
// GUI thread only.
class ProcedureSteps {
public:
    ProcedureSteps(ProductionRun& run, std::int32_t group);

    void Wait(std::uint32_t ms);
    // Stores through the window, which shows the value, then checks for Abort: the item that
    // was being measured when Abort was pressed is kept, and the next one is not measured.
    void Store(std::string_view name, long double value);
    // Stores without the check, for all but the last of values measured together.
    void StoreValue(std::string_view name, long double value);
    // Throws ProcedureAborted when Abort was pressed.
    void AbortCheck() const;
    // Before a step that replaces the channel's calibration constants: the record kept first
    // (once a run); throws what the backup throws, and the step does not run.
    void KeepRecord();
    // The ITEST board's load selection; (255, 0) releases the loads.
    void Code(int a, int b);

    ProductionRun& run_;
    Tmethodparameters& set_;
    TQVBdirectcontrol& direct_;
    Tinstrumentcontrol& control_;
    Tdatacalc& calc_;
};

// Runs work, then close: also when work stopped at an abort check, which ends here, and when it
// raised anything else, which is passed on once close has run.
template <typename Work, typename Close>
void WithClosing(Work work, Close close) {
    try {
        work();
    } catch (const ProcedureAborted&) {
        close();
        return;
    } catch (...) {
        close();
        throw;
    }
    close();
}
