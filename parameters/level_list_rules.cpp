/*
 * Applies limits and display prefixes to the columns of a level list and counts the data points
 * its times ask for. The functions that take a parameter edit its child list in place, finding
 * columns by the names "time", "E" and "I"; a list without the wanted column keeps its cells
 * unchanged and counts zero points. The point count is then judged against the acquisition mode by
 * DataPointLimitMessage, which reads no list itself.
 */
#include "parameters/level_list_rules.h"

#include <algorithm>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/list_parameter.h"
#include "parameters/range_choice.h"
#include "platform/rounding.h"

namespace {

constexpr std::int32_t kHiSpeedBit = 2;
constexpr std::int32_t kFastScanBit = 4;

}  // namespace

bool IsPretreatmentList(std::string_view name) {
    return name == "Pretreatment" || name == "IPretreatment";
}

void ApplyLevelTimeLimits(Tmethodparameter& levels, long double interval) {
    Tdynamiclistparameters& list = ChildList(levels);
    const auto min = static_cast<double>(interval);
    const auto max = static_cast<double>(interval * kMaxIntervalsPerLevel);
    // ForEachColumnRecord visits the template before the rows, so the first call is the template's
    // and skips Max. With an interval of 0.001 s each row's maximum becomes 4294901.76 s.
    bool templateDone = false;
    ForEachColumnRecord(list, "time", [&](p_parrecord& time) {
        time.Min = min;
        if (templateDone) time.Max = max;
        templateDone = true;
    });
    ClampLevelTimes(levels);
}

void ClampLevelTimes(Tmethodparameter& levels) {
    Tdynamiclistparameters& list = ChildList(levels);
    // The smaller of the two counts keeps Items within the rows that exist, even if Working.Rows
    // is larger.
    const std::int32_t rows = std::min(levels.Working.Rows, list.RowCount());
    const std::int32_t column = ColumnIndex(list, "time");
    if (rows < 1 || column == 0) return;
    // Read before the loop, so row 1 must already hold the wanted maximum.
    const double max = list.Items(column, 1).Working.Max;
    for (std::int32_t i = 1; i <= rows; ++i) {
        p_parrecord& time = list.Items(column, i).Working;
        if (time.Value < time.Min) time.Value = time.Min;
        time.Max = max;
    }
}

void SetLevelTimePrefix(Tmethodparameter& levels, std::int32_t prefix) {
    ForEachColumnRecord(ChildList(levels), "time",
                        [&](p_parrecord& time) { time.Prefix = prefix; });
}

void ApplyLevelPotentialLimits(Tmethodparameter& levels, long double maxPotential) {
    Tdynamiclistparameters& list = ChildList(levels);
    ForEachColumnRecord(list, "E", [&](p_parrecord& e) {
        e.Max = static_cast<double>(maxPotential);
        e.Min = static_cast<double>(-maxPotential);
    });
    list.RebuildIndex();
}

void ApplyLevelCurrentLimits(Tmethodparameter& levels, std::int32_t range, long double fullScale) {
    Tdynamiclistparameters& list = ChildList(levels);
    // A full scale of 0.01 A gives limits of -0.04 to 0.04 A.
    const auto max = static_cast<double>(4 * fullScale);
    const std::int32_t prefix = CurrentRangePrefix(range);
    ForEachColumnRecord(list, "I", [&](p_parrecord& current) {
        current.Max = max;
        current.Min = -max;
        current.Prefix = prefix;
    });
    list.RebuildIndex();
}

std::int64_t CountDataPoints(std::span<const long double> times, long double interval) {
    std::int64_t points = 0;
    // Each level is rounded before adding, so with an interval of 1 s, times of 2.5 and 3.5 s
    // count 2 + 4 = 6 points. The interval must not be zero.
    for (long double time : times) points += platform::Round(time / interval);
    return points;
}

std::int64_t CountDataPoints(Tmethodparameter& levels, std::int32_t rows, long double interval) {
    Tdynamiclistparameters& list = ChildList(levels);
    const std::int32_t column = ColumnIndex(list, "time");
    std::vector<long double> times;
    // Column 0 means there is no time column; testing it here leaves the vector empty and the
    // count zero.
    for (std::int32_t i = 1; column != 0 && i <= std::min(rows, list.RowCount()); ++i)
        times.push_back(list.Items(column, i).Working.Value);
    return CountDataPoints(times, interval);
}

std::optional<std::string> DataPointLimitMessage(std::int32_t dconfig, std::int64_t pointCount) {
    // FastScan is tested first and returns either way, so a dconfig with both bits set (6) is held
    // to 16000000 points, not 8192.
    if ((dconfig & kFastScanBit) != 0) {
        if (pointCount > kMaxFastScanPoints)
            return "Too many datapoints for Fastscan mode >16Msamples. Reduce leveldurations, or "
                   "increase interval time";
        return std::nullopt;
    }
    if ((dconfig & kHiSpeedBit) != 0 && pointCount > kMaxHiSpeedPoints)
        return "Too many datapoints for HiSpeed mode >8192. Use standard mode, or reduce "
               "leveldurations, or increase interval time";
    return std::nullopt;
}
