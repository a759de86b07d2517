/*
 * Finds the plateaus of a staircase curve and turns each into a record of start, height, charge
 * and converted value. The constructor copies the curve and builds a charge line with the same
 * rows, so one point number reads both. FindLevels smooths and differentiates the curve, scans the
 * slope and fills levels_, which the table, the markers and the saving then read. TakeConversion
 * caches the conversion settings and has to run before a value is converted. Levels come from a
 * search or from the stored rows, and either source replaces the whole list.
 */
#include "analysis/level_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "numerics/k_analysis.h"
#include "numerics/k_arithm.h"
#include "parameters/g_database.h"
#include "parameters/list_parameter.h"
#include "platform/checked_math.h"
#include "platform/number_text.h"

namespace {

constexpr const char* kLevelResults = "Levelresults";
constexpr std::int32_t kDifferential = 1;  // item of "Value reference"
constexpr std::int32_t kLabelTag = -90;    // labels stand upright above the level start

// Columns of the "Levelresults" rows that hold a level. Cells are reached by column and row:
// a list of 1024 levels has over 7000 cells, too many to look up by name one by one.
struct StoredColumns {
    explicit StoredColumns(Tdynamiclistparameters& rows)
        : index(Column(rows, "index")),
          time(Column(rows, "time")),
          height(Column(rows, "height")),
          charge(Column(rows, "charge")),
          value(Column(rows, "value")) {}

    // A result of 0 from ColumnIndex means that the name was not found. It throws here, so a
    // constructed StoredColumns holds five usable column numbers.
    static std::int32_t Column(Tdynamiclistparameters& rows, const char* name) {
        const std::int32_t column = ColumnIndex(rows, name);
        if (column == 0)
            throw std::logic_error(std::string("the level results have no column \"") + name +
                                   "\"");
        return column;
    }

    std::int32_t index, time, height, charge, value;
};

// Height, charge and value in the table and the labels: "1.23E-05".
std::string ExponentText(long double v) {
    return platform::FloatToStrF(v, platform::FloatFormat::Exponent, 3, 2);
}

}  // namespace

LevelAnalysis::LevelAnalysis(bool currentLevel, long double firstCurrentLevel,
                             long double sampleInterval, const TZtLine& data,
                             Tmethodparameters& settings)
    : settings_(settings), currentLevel_(currentLevel) {
    // Done first because LoadLevelResults, at the end of the constructor, looks parameters up by
    // name.
    settings_.RebuildIndex();
    curve_.Assign(data);
    charge_.Assign(data);
    long double charge = 0.0L;
    for (std::int32_t row = 1; row <= charge_.Count(); ++row) {
        // A current-level measurement forced the current, so its y is a potential.
        const long double current = currentLevel ? firstCurrentLevel : data.Get(2, row);
        // Each row includes its own sample, so the first row is already one interval's charge: 2,
        // 2 and 3 A at 0.5 s give 1, 2 and 3.5 C.
        charge = CheckedValue(charge + current * sampleInterval);
        charge_.Put(2, row, charge);
    }
    LoadLevelResults();
}

void LevelAnalysis::FindLevels() {
    levels_.clear();
    const long double threshold = settings_.ParamByName("Threshold slope").Working.Value;
    const long double separation = settings_.ParamByName("Minimum separation").Working.Value;
    const std::int32_t smoothing = settings_.ParamByName("Smoothing").Working.Index;
    // AddLevel converts with the cached settings, so edits made since the last search have to be
    // read before the scan.
    TakeConversion();

    const std::vector<long double> x = ColumnValues(curve_, 1);
    std::vector<long double> y = ColumnValues(curve_, 2);
    const std::int32_t n = curve_.Count();
    // Only the search sees the smoothed y; AddLevel reads heights from the unchanged curve_. A
    // smoothing index outside 1 to 3 leaves y as it is.
    SmoothArraySG(y, smoothing);
    std::vector<long double> slope(x.size(), 0.0L);
    Derivative5(n, x, y, slope);
    SmoothArraySG(slope, 1);

    // With a threshold of 0.01 and a separation of 2, a level started at x = 10 survives a steep
    // slope at 11.5 but ends at one at 12.5. The next point below 0.01 then starts a new level. A
    // slope of exactly the threshold neither starts nor ends one.
    bool inLevel = false;
    long double lastStart = 0.0L;
    for (std::int32_t i = 0; i < n; ++i) {
        // A staircase steps down as well as up: the slope's size tells a step from a plateau.
        const long double d = std::fabs(slope[static_cast<std::size_t>(i)]);
        const long double xi = x[static_cast<std::size_t>(i)];
        if (!inLevel && d < threshold) {
            inLevel = true;
            // i counts from 0, while the rows of a line count from 1.
            AddLevel(i + 1);
            lastStart = xi;
        } else if (d > threshold && xi > lastStart + separation) {
            inLevel = false;
        }
    }

    if (settings_.ParamByName("Value reference").Working.Index == kDifferential) {
        // From the last level down, so that each level still sees its predecessor's own value.
        for (std::size_t k = levels_.size(); k-- > 1;) {
            LevelRecord& level = levels_[k];
            const LevelRecord& before = levels_[k - 1];
            level.time -= before.time;
            level.charge -= before.charge;
            // This is the difference of two converted values, not the conversion of the
            // differences: with factor 1 and both multipliers on, times 10 and 20 with charges 1
            // and 2 give 40 - 10 = 30.
            level.value -= before.value;
        }
    }
}

void LevelAnalysis::AddLevel(std::int32_t point) {
    // Once the list is full, further levels are dropped without an error and the scan runs on.
    if (static_cast<std::int32_t>(levels_.size()) >= kMaxLevels) return;
    LevelRecord level;
    level.index = point;
    level.time = curve_.Get(1, point);
    level.height = curve_.Get(2, point);
    level.charge = charge_.Get(2, point);
    level.value = ConvertedValue(level.time, level.charge);
    levels_.push_back(level);
}

void LevelAnalysis::TakeConversion() {
    const Tmethodparameter& convert = settings_.ParamByName("Convert result");
    convert_ = convert.Working.Flag;
    factor_ = settings_.ParamByName("Convert result.* factor").Working.Value;
    timesTime_ = settings_.ParamByName("Convert result.* time").Working.Flag;
    timesCharge_ = settings_.ParamByName("Convert result.* charge").Working.Flag;
    valueUnit_ = convert_ ? settings_.ParamByName("Convert result.unit").Working.Text : "s";
}

long double LevelAnalysis::ConvertedValue(long double time, long double charge) const {
    if (!convert_) return time;
    // The factor is the starting value, not a multiplier of the time: with both flags off the
    // result is the factor alone. Factor 2, time 10 and charge 3 give 60 with both on.
    long double value = factor_;
    if (timesTime_) value = CheckedValue(value * time);
    if (timesCharge_) value = CheckedValue(value * charge);
    return value;
}

std::vector<std::array<std::string, 5>> LevelAnalysis::LevelTable() const {
    std::vector<std::array<std::string, 5>> table;
    table.push_back({"index", "time /s", currentLevel_ ? "height /V" : "height /A", "charge /C",
                     "value /" + valueUnit_});
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const LevelRecord& level = levels_[k];
        // The first column shows the level's number in the list, not the curve point held in
        // level.index.
        table.push_back({std::to_string(k + 1),
                         platform::FloatToStrF(level.time, platform::FloatFormat::Fixed, 8, 3),
                         ExponentText(level.height), ExponentText(level.charge),
                         ExponentText(level.value)});
    }
    table.emplace_back();
    return table;
}

void LevelAnalysis::ShowLevelMarkers(TZtContainer& curve, TZtContainer& arrows) const {
    curve.ClearLabels();
    arrows.Clear();
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const LevelRecord& level = levels_[k];
        // Stored levels may come from a file whose curve was shorter.
        if (level.index < 1 || level.index > curve_.Count()) continue;
        const long double x = curve_.Get(1, level.index);
        const long double y = curve_.Get(2, level.index);
        // Numbered by place in the list, so a skipped level leaves a gap and the labels still
        // match the table's rows.
        const auto number = static_cast<std::int32_t>(k + 1);
        curve.AddLabel(kLabelTag, ExponentText(level.value) + " " + valueUnit_, x, y, number);
        arrows.SelectLine(number);
        TZtLine& marker = *arrows.GetLine(number);
        marker.Clear();
        marker.Append(x, y, y);
    }
    curve.Notify(TZtContainer::kNotifyChanged);
    arrows.Notify(TZtContainer::kNotifyChanged);
}

void LevelAnalysis::SaveLevelResults() {
    Tmethodparameter& list = settings_.ParamByName(kLevelResults);
    const auto count = static_cast<std::int32_t>(levels_.size());
    // The list is resized before its cells are reached, so rows 1 to count are there to be
    // written.
    ResizeListParameter(list, count);
    Tdynamiclistparameters& rows = ChildList(list);
    const StoredColumns columns(rows);
    for (std::int32_t i = 1; i <= count; ++i) {
        const LevelRecord& level = levels_[static_cast<std::size_t>(i - 1)];
        rows.Items(columns.index, i).Working.IntValue = level.index;
        // The records hold long double and the cells double, so a reloaded level can differ in its
        // last digits.
        rows.Items(columns.time, i).Working.Value = static_cast<double>(level.time);
        rows.Items(columns.height, i).Working.Value = static_cast<double>(level.height);
        rows.Items(columns.charge, i).Working.Value = static_cast<double>(level.charge);
        rows.Items(columns.value, i).Working.Value = static_cast<double>(level.value);
    }
}

void LevelAnalysis::LoadLevelResults() {
    TakeConversion();
    Tmethodparameter& list = settings_.ParamByName(kLevelResults);
    Tdynamiclistparameters& rows = ChildList(list);
    rows.RebuildIndex();
    const StoredColumns columns(rows);
    // The smallest of the three limits keeps every read inside the stored rows and the table's
    // capacity. A negative count gives an empty list below.
    const std::int32_t count = std::min({list.Working.Rows, rows.RowCount(), kMaxLevels});
    levels_.assign(static_cast<std::size_t>(std::max(count, 0)), LevelRecord{});
    for (std::int32_t i = 1; i <= count; ++i) {
        LevelRecord& level = levels_[static_cast<std::size_t>(i - 1)];
        level.index = rows.Items(columns.index, i).Working.IntValue;
        level.time = rows.Items(columns.time, i).Working.Value;
        level.height = rows.Items(columns.height, i).Working.Value;
        level.charge = rows.Items(columns.charge, i).Working.Value;
        level.value = rows.Items(columns.value, i).Working.Value;
    }
}
