#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TZtContainer;
class TZtLine;
class Tdevice_conf;
class TkxResultlist;

// The result page's charge tools: the extra plot computation of the charge plot's tool bar,
// the charge curves of all results and the charge lines rebuilt after loading, and the time
// steps "CV plots" hands its window. They write curves only; the window draws. A step or a
// nominal value of 0 would divide by zero: that point or curve is left out and the returned
// note says so, for the status bar. GUI thread only.

// Extra plot choices, in the order of the tool bar's buttons.
enum class ExtraPlotChoice : std::int32_t {
    ChargeOverTime = 0,    // "Q/t"
    CapacityOverTime,      // "C%/t"
    PowerOverTime,         // "P/t"
    EnergyOverTime,        // "U/t"
    CoulombicEfficiency,   // "Q%/cls"
    EnergyEfficiency,      // "U%/cls"
    CapacityPerCycle,      // "C%/cls"
    AnodicEnergyPerCycle,  // "Uc/cls"
};

// What the first extra graph shows after a computation.
struct ExtraPlotLabels {
    std::string xLabel;  // "time" or "cycles"
    std::string xUnit;   // "s" or ""
    std::string yLabel;
    std::string yUnit;
    std::string chargeHeader;  // the data sheet's charge column header
    std::string note;          // what was left out, for the status bar; empty when nothing
};

// The extra plot computation over the active channel's results into curve 1 of chargeData
// (cleared first); nominal is the method's "NominalCharge" in C. A result of view kind 2, 3 or
// 7 has the time as x; the sweeps' points follow each other at |x2 - x1| / scanRate seconds,
// and their curves over time get that time as x (a scan rate of 0 leaves the curve empty and
// the note says so). None, and nothing changed, when the current result has fewer than 2
// points.
std::optional<ExtraPlotLabels> ComputeExtraPlot(TkxResultlist& results, ExtraPlotChoice choice,
                                                long double nominal, std::int32_t viewKind,
                                                long double scanRate, TZtContainer& chargeData);

// The charge curves of every result into chargeData (one curve per result, copies of the
// results): by view kind, the running charge over the points (kind 3 integrates the third
// column; kind 2 and the sweeps move the current to the third column, from the first point on,
// and integrate it, the sweeps with the potential step turned into time by scanRate; a curve of
// one point gets the charge 0, its current moved all the same). Group above 2 (analysis,
// impedance, corrosion): chargeData is only cleared. Kind 7 is the extra
// plot computation's and is not handled here. Returns the note for the status bar, empty when
// nothing was left out (a scan rate of 0 leaves the sweeps' curves as copied).
std::string BuildChargePlot(TkxResultlist& results, std::int32_t group, std::int32_t viewKind,
                            long double scanRate, TZtContainer& chargeData);

// After loading: curve 1 of every result's extra curves becomes its running charge, as
// BuildChargePlot (kinds 2 and 7 alike). Group 3 and above clears chargeData. Returns the note
// as BuildChargePlot does.
std::string RefreshDerivedLines(TkxResultlist& results, std::int32_t group, std::int32_t viewKind,
                                long double scanRate, TZtContainer& chargeData);

// "CV plots": per result, the quantised "E step" over "Scanrate" in s per point; 0 for a
// result whose method has no "Scanrate" or a scan rate of 0.
std::vector<long double> CvTimeSteps(TkxResultlist& results, const Tdevice_conf& conf);
