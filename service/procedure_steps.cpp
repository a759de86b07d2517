/*
 * Binds a procedure to its run's window, clock and channel objects once, so that the step
 * sequences can store, wait, select loads and check for Abort with single calls.
 */
#include "service/procedure_steps.h"

#include "channel/torvane0.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"
#include "service/test_window_port.h"

// The members are all references, so the run, its channel and its test set must outlive this
// object.
ProcedureSteps::ProcedureSteps(ProductionRun& run, std::int32_t group)
    : run_(run),
      set_(TestGroupSet(run.testSet, group)),
      direct_(run.channel.DirectControl()),
      control_(run.channel.InstrumentControl()),
      calc_(run.channel.DataCalc()) {}

void ProcedureSteps::Wait(std::uint32_t ms) { run_.clock.Sleep(ms); }

void ProcedureSteps::Store(std::string_view name, long double value) {
    StoreValue(name, value);
    AbortCheck();
}

void ProcedureSteps::StoreValue(std::string_view name, long double value) {
    run_.window.SetItemValue(set_, name, static_cast<double>(value));
}

void ProcedureSteps::KeepRecord() { run_.window.KeepRecordBeforeCalibration(); }

void ProcedureSteps::AbortCheck() const {
    if (run_.window.Aborted()) throw ProcedureAborted{};
}

void ProcedureSteps::Code(int a, int b) { (void)direct_.SendItestCode(a, b); }
