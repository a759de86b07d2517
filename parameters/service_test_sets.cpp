/*
 * Fills each service-test set from a descriptor table when it is constructed. Every constructor
 * but one is a single FillParameterSet call, so the sets differ in their table and not in code.
 * The item sets pick theirs by number, the others through a function of their own.
 * TSticktestparameters instead starts from the finished production list and overwrites its leading
 * entries.
 */
#include "parameters/service_test_sets.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "parameters/g_parametersets.h"
#include "parameters/service_test_tables.h"

// The argument is the set type the header gives for the class. The numbers used here have gaps,
// such as from 39 to 42, so don't derive one from its neighbour.
TEappliedtestparameters::TEappliedtestparameters() {
    FillParameterSet(*this, TestDescriptorTable(36));
}

TEstattestparameters::TEstattestparameters() { FillParameterSet(*this, TestDescriptorTable(37)); }

TBiStattestparameters::TBiStattestparameters() { FillParameterSet(*this, TestDescriptorTable(38)); }

TIstattestparameters::TIstattestparameters() { FillParameterSet(*this, TestDescriptorTable(39)); }

TPsignaltestparameters::TPsignaltestparameters() {
    FillParameterSet(*this, TestDescriptorTable(42));
}

Tpgatestparameters::Tpgatestparameters() { FillParameterSet(*this, TestDescriptorTable(43)); }

Tsignaltestparameters::Tsignaltestparameters() { FillParameterSet(*this, TestDescriptorTable(44)); }

Tperipheraltestparameters::Tperipheraltestparameters() {
    FillParameterSet(*this, TestDescriptorTable(45));
}

Tlogdactestparameters::Tlogdactestparameters() { FillParameterSet(*this, TestDescriptorTable(46)); }

Tcrlowtestparameters::Tcrlowtestparameters() { FillParameterSet(*this, TestDescriptorTable(47)); }

Tcrbistattestparameters::Tcrbistattestparameters() {
    FillParameterSet(*this, TestDescriptorTable(48));
}

Tcrhightestparameters::Tcrhightestparameters() { FillParameterSet(*this, TestDescriptorTable(49)); }

Tacctestparameters::Tacctestparameters() { FillParameterSet(*this, TestDescriptorTable(50)); }

Tdcmtestparameters::Tdcmtestparameters() { FillParameterSet(*this, TestDescriptorTable(51)); }

Tacmtestparameters::Tacmtestparameters() { FillParameterSet(*this, TestDescriptorTable(52)); }

Ttraceparameters::Ttraceparameters() { FillParameterSet(*this, TestDescriptorTable(53)); }

Tscantestparameters::Tscantestparameters() { FillParameterSet(*this, TestDescriptorTable(56)); }

// Also runs as the base step of TSticktestparameters, so changes to this table reach the
// verification list too, except in the entries replaced there.
Ttestparameters::Ttestparameters() { FillParameterSet(*this, ProductionTestGroupTable()); }

TSticktestparameters::TSticktestparameters() {
    // Init replaces the child set of each switch, so the production item sets of switches
    // 1 to 5 go with them.
    const std::span<const p_parrecord> verification = VerificationTestGroupTable();
    // Param is addressed from 1 and the span from 0, so verification[0] goes to Param(1). Switches
    // beyond the table's length keep what the base constructor gave them.
    for (std::size_t i = 0; i < verification.size(); ++i)
        Param(static_cast<std::int32_t>(i + 1)).Init(verification[i]);
}

Tperformancetestparameters::Tperformancetestparameters() {
    FillParameterSet(*this, PerformanceTestTable());
}

Tstickparameters::Tstickparameters() { FillParameterSet(*this, CalibrationStickTable()); }
