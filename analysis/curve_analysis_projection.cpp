// Column names, projection items, axis transforms and the building of a projection.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "analysis/curve_analysis.h"
#include "graph/z_strans.h"
#include "numerics/checked_exp_ln.h"
#include "platform/checked_math.h"
#include "platform/errors.h"

namespace {

// Column names of data kinds 0..8.
constexpr std::array<std::array<const char*, 3>, 9> kColumnNames = {{
    {"Potential", "Current", "time"},
    {"Current", "Potential", "time"},
    {"time", "Current", "-"},
    {"time", "Potential", "-"},
    {"time", "dt/dE", "Potential"},
    {"Z1", "Z2", "frequency"},
    {"time", "Rs", "Cs"},
    {"time", "Current", "Potential"},
    {"time", "Rp", "Corr Rate"},
}};

// Links a column name to its unit. Names without an entry, such as "Rp" or "-", end up with an
// empty unit.
struct NamedUnit {
    const char* name;
    const char* unit;
};
constexpr NamedUnit kUnits[] = {
    {"Current", "A"}, {"Potential", "V"}, {"time", "s"}, {"frequency", "Hz"}, {"Rs", "Ohm"},
    {"Z1", "Ohm"},    {"Z2", "Ohm"},      {"Cs", "F"},   {"dt/dE", "s/V"},
};

// Decides only whether the three extra items are offered; building a projection does not check the
// data kind.
constexpr std::int32_t kImpedanceKind = 5;
constexpr std::int32_t kLastItem = 5;
// Magnitudes up to this limit count as zero in the logarithm, reciprocal, root and power
// transforms, which keeps 1/v at or below about 1e20.
constexpr long double kSmallestMagnitude = 1e-20L;

// The values are positions in the list that ProjectionItems returns, and the column choice
// compares them by size, so the order here and there must change together.
enum Item : std::int32_t {
    kYvsX = 0,
    kZvsX = 1,
    kYvsZ = 2,
    kZabs = 3,
    kPhase = 4,
    kFreqSquared = 5
};

// The value of a column at row r (1-based); column 3 named "time" is counted in intervals.
long double ColumnValue(const TZtLine& result, const CurveColumns& columns, std::int32_t column,
                        std::int32_t row, long double sampleInterval) {
    // The stored third column is ignored here and the first row lies one interval after zero: at
    // an interval of 0.5, row 3 reads 1.5. Kinds with "time" as column 1 use the stored values.
    if (column == 3 && columns.names[2] == "time") return row * sampleInterval;
    return result.Get(column, row);
}

}  // namespace

CurveColumns ColumnsOfDataKind(std::int32_t dataKind) {
    CurveColumns columns;
    // Checked before the table is indexed; the empty names then also make the third column read as
    // stored.
    if (dataKind < 0 || dataKind >= static_cast<std::int32_t>(kColumnNames.size())) return columns;
    for (std::size_t c = 0; c < 3; ++c) {
        columns.names[c] = kColumnNames[static_cast<std::size_t>(dataKind)][c];
        columns.units[c] = UnitOfColumn(columns.names[c]);
    }
    return columns;
}

std::string UnitOfColumn(const std::string& name) {
    // The comparison is exact, including case.
    for (const NamedUnit& entry : kUnits)
        if (name == entry.name) return entry.unit;
    return "";
}

std::vector<std::string> ProjectionItems(const CurveColumns& columns, std::int32_t dataKind) {
    const std::array<std::string, 3>& n = columns.names;
    std::vector<std::string> items = {n[1] + " vs " + n[0], n[2] + " vs " + n[0],
                                      n[1] + " vs " + n[2]};
    if (dataKind == kImpedanceKind) {
        items.push_back("Zabs vs freq");
        items.push_back("Phase vs freq");
        items.push_back("Z1 vs freq^2");
    }
    return items;
}

long double AxisTransform(std::int32_t kind, long double v, long double k) {
    // Logarithms, roots and powers work on the magnitude, so negative values can be plotted; the
    // linear, exponential and reciprocal entries keep the sign. For v = -4 the root gives 2 and
    // the reciprocal -0.25.
    const long double magnitude = std::fabs(v);
    const bool small = magnitude <= kSmallestMagnitude;
    switch (kind) {
        case 0:
        case 8:
            return v;
        case 1:
            return small ? 0.0L : std::log10(magnitude);
        case 2:
            return small ? 0.0L : std::log(magnitude);
        case 3:
            return CheckedExp(v);
        case 4:
            return small ? 0.0L : 1.0L / v;
        case 5:
            return small ? 0.0L : std::sqrt(magnitude);
        case 6:
            return small ? 0.0L : 1.0L / std::sqrt(magnitude);
        case 7:
            // The power is formed as e^(k ln|v|), so k may be fractional or negative: v = -3 with
            // k = 2 gives 9. The check for small values comes first, so a zero v gives 0 even when
            // k is 0.
            return small ? 0.0L : CheckedExp(k * std::log(magnitude));
        default:
            throw platform::RangeError();
    }
}

ProjectionAxes BuildProjection(const TZtLine& result, long double sampleInterval,
                               const CurveColumns& columns, const ProjectionSettings& settings,
                               TZtLine& curve) {
    const std::int32_t item = settings.item;
    if (item < 0 || item > kLastItem) throw platform::RangeError();
    // Columns start as 1 and 2. Item 1 moves the vertical to column 3, and items from 2 up move
    // the horizontal to column 3; the exchange comes last so that it acts on the final pair.
    std::int32_t hColumn = 1;
    std::int32_t vColumn = item == kZvsX ? 3 : 2;
    if (item >= kYvsZ) hColumn = 3;
    if (settings.swapAxes) std::swap(hColumn, vColumn);

    const AxisSetting& hAxis = settings.horizontal;
    const AxisSetting& vAxis = settings.vertical;
    const std::int32_t n = result.Count();
    // Built aside, so that a transform that overflows leaves the shown curve as it was.
    std::vector<long double> hValues(static_cast<std::size_t>(n));
    std::vector<long double> vValues(static_cast<std::size_t>(n));
    for (std::int32_t row = 1; row <= n; ++row) {
        const long double h = ColumnValue(result, columns, hColumn, row, sampleInterval);
        long double v = ColumnValue(result, columns, vColumn, row, sampleInterval);
        // The derived items replace v before the vertical transform and multiplier are applied, so
        // these act on the magnitude or phase. Columns 3 and 4 of one row give a magnitude of 5
        // when read as the values of columns 1 and 2.
        if (item == kZabs) v = std::hypot(result.Get(1, row), result.Get(2, row));
        if (item == kPhase) v = PhaseDegrees(result.Get(2, row), result.Get(1, row));
        if (item == kFreqSquared) v = result.Get(1, row);
        long double hShown =
            CheckedValue(hAxis.multiplier * AxisTransform(hAxis.transform, h, hAxis.k));
        // Squaring comes after the transform and the multiplier, so the multiplier counts twice:
        // 10 with a multiplier of 2 and the linear entry becomes 20, then 400.
        if (item == kFreqSquared) hShown = CheckedValue(hShown * hShown);
        const std::size_t p = static_cast<std::size_t>(row - 1);
        hValues[p] = hShown;
        vValues[p] = CheckedValue(vAxis.multiplier * AxisTransform(vAxis.transform, v, vAxis.k));
    }
    // The output is emptied only now, when every value has passed its checks; rows keep the order
    // of the result and their third column is 0.
    curve.Clear();
    for (std::size_t p = 0; p < hValues.size(); ++p) curve.Append(hValues[p], vValues[p], 0.0L);

    // Column numbers count from 1, the name and unit arrays from 0.
    const auto name = [&](std::int32_t column) {
        return columns.names[static_cast<std::size_t>(column - 1)];
    };
    const auto unit = [&](std::int32_t column) {
        return columns.units[static_cast<std::size_t>(column - 1)];
    };
    ProjectionAxes axes;
    // Titles name the plain columns whatever transform is chosen; a logarithmic axis keeps the
    // column's name and unit.
    axes.xLabel = name(hColumn);
    axes.xUnit = unit(hColumn);
    axes.yLabel = name(vColumn);
    axes.yUnit = unit(vColumn);
    if (item == kFreqSquared) {
        axes.xLabel = "frequency^2";
        axes.xUnit = "Hz^2";
        // The values shown are column 1's, so the title names column 1.
        axes.yLabel = name(1);
        axes.yUnit = unit(1);
    } else if (item == kZabs) {
        axes.yLabel = "Zabs";
        axes.yUnit = "";
    } else if (item == kPhase) {
        axes.yLabel = "Phase";
        axes.yUnit = "deg";
    }
    axes.horizontalCaption = "Horizontal [" + name(hColumn) + "]";
    // Uses the finished title, so it must follow the branches above: the magnitude item reads
    // "Vertical [Zabs]". The horizontal caption takes the column's own name instead.
    axes.verticalCaption = "Vertical [" + axes.yLabel + "]";
    return axes;
}
