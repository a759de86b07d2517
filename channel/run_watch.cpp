#include "channel/run_watch.h"

#include <algorithm>
#include <cmath>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"

namespace {

constexpr long double kMsPerS = 1000.0L;
constexpr long double kWaitFactor = 3.0L;
constexpr long double kPeriodsPerPoint = 4.0L;
// Far beyond any real method, and still a tick count a clock can wait for.
constexpr long double kMaxBoundMs = 2'000'000'000.0L;

struct Waits {
    long double longestS = 0.0L;
    long double lowestHz = 0.0L;
    long double stepV = 0.0L;
    long double rateVPerS = 0.0L;
    long double stepA = 0.0L;
    long double rateAPerS = 0.0L;
};

// The open-circuit monitor a run may start with ("vs Eoc", "Apply wrt OCP"): the instrument
// sends at most one reading a monitor interval until its monitor time is out.
void CollectMonitor(Tmethodparameters& monitor, Waits& waits) {
    for (std::int32_t i = 1; i <= monitor.Count(); ++i) {
        const p_parrecord& w = monitor.Param(i).Working;
        if (w.Name == "Monitor time" || w.Name == "Monitor interval")
            waits.longestS = std::max(waits.longestS, static_cast<long double>(w.IntValue));
    }
}

void Collect(Tmethodparameters& set, bool topLevel, Waits& waits) {
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        Tmethodparameter& p = set.Param(i);
        // Below the top level the rows of a list count whatever their own flags say.
        if (topLevel && !p.Working.InUse) continue;
        const p_parrecord& w = p.Working;
        const long double value = w.Kind == ParameterKind::Integer
                                      ? static_cast<long double>(w.IntValue)
                                      : static_cast<long double>(w.Value);
        // The run time is the length of the whole run, during which the points flow.
        if (w.Units == "s" && w.Name != "Run time")
            waits.longestS = std::max(waits.longestS, value);
        if (w.Units == "Hz" && value > 0.0L && (waits.lowestHz == 0.0L || value < waits.lowestHz))
            waits.lowestHz = value;
        if (w.Name == "E step") waits.stepV = value < 0 ? -value : value;
        if (w.Name == "Scanrate") waits.rateVPerS = value < 0 ? -value : value;
        if (w.Name == "I step") waits.stepA = value < 0 ? -value : value;
        if (w.Name == "Iscanrate") waits.rateAPerS = value < 0 ? -value : value;
        // The row lists are the method's sequences (levels, frequencies, pretreatment); the
        // groups hold settings of the program (autosave, data reduction), not waits.
        if (p.ChildSet && w.ChildSetType == kDynamicListSetType) Collect(*p.ChildSet, false, waits);
        if (p.ChildSet && dynamic_cast<TOCPmethodparameters*>(p.ChildSet.get()) != nullptr &&
            w.Flag)
            CollectMonitor(*p.ChildSet, waits);
    }
}

}  // namespace

std::uint32_t SilenceBoundMs(Tmethodparameters& method) {
    Waits waits;
    Collect(method, true, waits);
    long double longestS = waits.longestS;
    if (waits.stepV > 0.0L && waits.rateVPerS > 0.0L)
        longestS = std::max(longestS, waits.stepV / waits.rateVPerS);
    if (waits.stepA > 0.0L && waits.rateAPerS > 0.0L)
        longestS = std::max(longestS, waits.stepA / waits.rateAPerS);
    if (waits.lowestHz > 0.0L) longestS = std::max(longestS, kPeriodsPerPoint / waits.lowestHz);
    const long double boundMs = std::clamp(kWaitFactor * longestS * kMsPerS,
                                           static_cast<long double>(kMinSilenceMs), kMaxBoundMs);
    return static_cast<std::uint32_t>(std::llround(boundMs));
}
