/*
 * Turns measured points into charge, capacity, power, energy and efficiency curves.
 * ComputeExtraPlot has its own summing loop for the curves over time and one division per result
 * for the curves over cycles. BuildChargePlot and RefreshDerivedLines share IntegrateByKind, which
 * picks the time step and lets Integrate rewrite a copy in place; they differ in where the copy
 * lives, chargeData or the result's own extra lines. Points, curves and results are counted from
 * 1. CvTimeSteps stands apart and reads only each result's method.
 */
#include "app/charge_tools.h"

#include <array>
#include <cmath>

#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"

namespace {

struct ChoiceRow {
    std::string_view yLabel;
    std::string_view yUnit;
    std::string_view chargeHeader;
};
// Indexed by the value of ExtraPlotChoice, so the rows must keep the enum's order.
// ComputeExtraPlot also relies on the split: rows 0 to 3 are curves over time, rows 4 to 7 have
// one point per cycle.
constexpr std::array<ChoiceRow, 8> kChoiceRows = {{
    {"Charge", "C", "Charge/C"},
    {"Capacity /%", "", "Cap%"},
    {"Power", "W", "P/W"},
    {"Energy", "J", "U/J"},
    {"Coulombic eff. /%", "", "Q%"},
    {"Energy eff. /%", "", "U%"},
    {"Capacity /%", "", "C%"},
    {"Energy", "J", "U/J"},
}};

constexpr std::string_view kNoNominalCharge =
    "The nominal charge is 0: set \"NominalCharge\" under \"Data Options\" to see capacities.";
constexpr std::string_view kNoScanRate =
    "The scan rate is 0: the charge of the sweeps cannot be computed.";

// How a charge curve is made from its copy.
enum class Integration {
    ThirdColumn,  // Y := running sum of z·dt; z stays
    MoveCurrent,  // z(i) := y(i), Y := running sum of y·dt
};

// Every point counts with the same dt, the first included. With MoveCurrent, dt 0.5 and y values 2
// and 3, Y becomes 1 and 2.5 while z becomes 2 and 3. Both columns are read before either is
// written, because the line is its own source.
void Integrate(TZtLine& line, long double dt, Integration how) {
    long double sum = 0;
    for (std::int32_t i = 1; i <= line.Count(); ++i) {
        const long double y = line.Get(2, i);
        const long double z = line.Get(3, i);
        if (how == Integration::ThirdColumn) {
            sum += z * dt;
        } else {
            sum += y * dt;
            line.Put(3, i, y);
        }
        line.Put(2, i, sum);
    }
}

// Needs at least two points, which callers check first. The absolute value keeps the step positive
// for a sweep that starts downwards.
long double FirstStep(const TZtLine& line) { return std::fabs(line.Get(1, 2) - line.Get(1, 1)); }

// Kinds 2, 3 and 7 record against time; the others (the sweeps) against their set value.
bool XIsTime(std::int32_t viewKind) { return viewKind == 2 || viewKind == 3 || viewKind == 7; }

// Integrates line by view kind; false when a scan rate of 0 left it as it was. Where the
// current moves to z it moves from the first point on: the electrolysis report reads its start
// current from z(1), which would otherwise still hold the copied potential or time. A lone
// point has no step, so no time passes over it: its charge is 0 and its current still moves.
bool IntegrateByKind(TZtLine& line, std::int32_t viewKind, long double scanRate) {
    // Also takes an empty line, where the loop does nothing. This comes before the scan rate test,
    // so a sweep of one point counts as complete even at a scan rate of 0.
    if (line.Count() <= 1) {
        Integrate(line, 0, viewKind == 3 ? Integration::ThirdColumn : Integration::MoveCurrent);
        return true;
    }
    long double dt = FirstStep(line);
    if (viewKind == 3) {
        Integrate(line, dt, Integration::ThirdColumn);
        return true;
    }
    // A sweep's x step is a potential: 0.005 at a scan rate of 0.1 gives 0.05 s per point.
    if (!XIsTime(viewKind)) {
        if (scanRate == 0) return false;
        dt /= scanRate;
    }
    Integrate(line, dt, Integration::MoveCurrent);
    return true;
}

}  // namespace

std::optional<ExtraPlotLabels> ComputeExtraPlot(TkxResultlist& results, ExtraPlotChoice choice,
                                                long double nominal, std::int32_t viewKind,
                                                long double scanRate, TZtContainer& chargeData) {
    TD_result& current = results.GetCurrentResult();
    if (current.Count() < 2) return std::nullopt;
    const auto index = static_cast<std::size_t>(choice);
    const ChoiceRow& row = kChoiceRows.at(index);
    const bool perCycle = index >= 4;
    ExtraPlotLabels labels{perCycle ? "cycles" : "time",  perCycle ? "" : "s",
                           std::string(row.yLabel),       std::string(row.yUnit),
                           std::string(row.chargeHeader), ""};
    chargeData.Clear();
    TZtLine& line = *chargeData.GetLine(1);
    const bool needsNominal =
        choice == ExtraPlotChoice::CapacityOverTime || choice == ExtraPlotChoice::CapacityPerCycle;
    // Tested after the clear, so the caller gets the labels and the note with an empty curve.
    if (needsNominal && nominal == 0) {
        labels.note = kNoNominalCharge;
        return labels;
    }
    if (!perCycle) {
        const bool sweep = !XIsTime(viewKind);
        if (sweep && scanRate == 0) {
            labels.note = kNoScanRate;
            return labels;
        }
        // A sweep's points follow each other at its step over the scan rate, also where it
        // turns; its curve runs over that time.
        const long double sweepStep = sweep ? FirstStep(current) / scanRate : 0;
        // Brings x and z along; the loop overwrites Y, and x for sweeps. It reads from current,
        // not from this copy, so the overwriting cannot disturb later steps.
        line.Assign(current);
        long double running = 0;
        for (std::int32_t i = 1; i <= current.Count(); ++i) {
            long double dt = sweepStep;
            // The first point of a sweep lies at one step, not at 0. For the time kinds x stays as
            // recorded and dt is the distance to the previous point, the first point borrowing the
            // step after it: times 1, 2 and 4 give dt 1, 1 and 2.
            if (sweep)
                line.Put(1, i, i * sweepStep);
            else
                dt = i == 1 ? FirstStep(current) : current.Get(1, i) - current.Get(1, i - 1);
            const long double y = current.Get(2, i);
            const long double z = current.Get(3, i);
            switch (choice) {
                case ExtraPlotChoice::ChargeOverTime:
                    running += y * dt;
                    break;
                case ExtraPlotChoice::CapacityOverTime:
                    running += y * dt * 100 / nominal;
                    break;
                case ExtraPlotChoice::PowerOverTime:
                    // Assigned, not added: power is a value at each point, while the other choices
                    // accumulate.
                    running = y * z;
                    break;
                default:
                    running += y * z * dt;
            }
            line.Put(2, i, running);
        }
        return labels;
    }
    bool leftOut = false;
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        TD_result& result = results.GetResult(k);
        // Must stay ahead of the switch, which reads the result's charge and energy totals.
        result.IntegrateCharge();
        long double numerator = 0;
        // Stays 1 for the anodic energy, which is plotted undivided.
        long double divisor = 1;
        switch (choice) {
            case ExtraPlotChoice::CoulombicEfficiency:
                // The minus sign makes the efficiency positive for a cathodic charge of opposite
                // sign: -0.9 against an anodic 1.0 gives 90.
                numerator = -100.0L * result.CathodicCharge;
                divisor = result.AnodicCharge;
                break;
            case ExtraPlotChoice::EnergyEfficiency:
                numerator = -100.0L * result.CathodicEnergy;
                divisor = result.AnodicEnergy;
                break;
            case ExtraPlotChoice::CapacityPerCycle:
                numerator = 100.0L * result.AnodicCharge;
                divisor = nominal;
                break;
            default:
                numerator = result.AnodicEnergy;
        }
        // Only the efficiencies can get here with 0, since a nominal charge of 0 has already
        // returned. The remaining points keep their cycle number as x: with cycle 2 of 3 left out,
        // they lie at 1 and 3.
        if (divisor == 0) {
            leftOut = true;
            continue;
        }
        line.Append(k, numerator / divisor, 0);
    }
    if (leftOut)
        labels.note = "Cycles without anodic charge or energy are left out of the efficiencies.";
    return labels;
}

std::string BuildChargePlot(TkxResultlist& results, std::int32_t group, std::int32_t viewKind,
                            long double scanRate, TZtContainer& chargeData) {
    chargeData.Clear();
    if (group > 2) return "";
    bool complete = true;
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        TZtLine& line = *chargeData.GetLine(k);
        line.Assign(results.GetResult(k));
        // The call stands left of && so that it still runs after an earlier curve has failed;
        // swapped, the later curves would stay unintegrated.
        complete = IntegrateByKind(line, viewKind, scanRate) && complete;
    }
    return complete ? "" : std::string(kNoScanRate);
}

std::string RefreshDerivedLines(TkxResultlist& results, std::int32_t group, std::int32_t viewKind,
                                long double scanRate, TZtContainer& chargeData) {
    // Below group 3 chargeData is left untouched, as the curves go into the results themselves.
    if (group >= 3) {
        chargeData.Clear();
        return "";
    }
    bool complete = true;
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        TD_result& result = results.GetResult(k);
        TZtLine& line = *result.ExtraLines.GetLine(1);
        // Starts again from the result's points, so a repeated call does not integrate a curve
        // that is already a running charge.
        line.Assign(result);
        complete = IntegrateByKind(line, viewKind, scanRate) && complete;
    }
    return complete ? "" : std::string(kNoScanRate);
}

std::vector<long double> CvTimeSteps(TkxResultlist& results, const Tdevice_conf& conf) {
    std::vector<long double> steps;
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        Tmethodparameters& method = results.GetResult(k).MethodSet;
        long double step = 0;
        if (method.Exists("Scanrate") && method.Exists("E step")) {
            const long double rate = method_set_values::FloatValue(method, "Scanrate");
            if (rate != 0)
                step =
                    conf.QuantizePotential(method_set_values::FloatValue(method, "E step")) / rate;
        }
        // Pushed for a step of 0 too, so that entry k - 1 always belongs to result k.
        steps.push_back(step);
    }
    return steps;
}
