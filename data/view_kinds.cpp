/*
 * Two constant tables and the lookups over them turn a technique into a graph's axis setup.
 * FindResultViewKind maps a group and technique to a row holding a view kind; ApplyViewKindAxes
 * takes such a kind plus the control mode, finds the axes row through FindKindAxes and writes it
 * into the graph's axes and legend and the container's ZMode. Nothing here links the two steps, so
 * the caller passes the kind on. The tables are read-only, and the lookups keep no state between
 * calls.
 */
#include "data/view_kinds.h"

#include "graph/z_data.h"
#include "graph/z_pars.h"

namespace {

using T = ttransform;

// Matches whatever technique number is asked for, so group 4 with technique 9 still gives kind 5.
constexpr std::int32_t kAnyTechnique = -1;

// The view kind of each technique; "Method" is the group, "Technique" the item.
constexpr ResultViewKindRow kViewKinds[] = {
    {0, 0, 0, false}, {0, 1, 0, false}, {0, 2, 0, false},
    {0, 3, 1, false}, {1, 0, 0, false}, {1, 1, 0, false},
    {1, 2, 0, false}, {1, 3, 1, false}, {2, 0, 2, false},
    {2, 1, 3, false}, {2, 2, 7, true},  {2, 3, 7, true},
    {3, 0, 2, false}, {3, 1, 0, false}, {3, 2, 0, false},
    {3, 3, 0, false}, {3, 4, 4, false}, {3, 5, 6, false},
    {3, 6, 0, false}, {3, 7, 0, false}, {4, kAnyTechnique, 5, false},
    {5, 0, 3, false}, {5, 1, 0, false}, {5, 2, 0, false},
    {5, 3, 0, false}, {5, 4, 3, false}, {5, 5, 7, true},
    {5, 6, 8, false},
};

// Which techniques an axes row serves.
enum class Control : std::uint8_t { Potential, Current, Either };

// The axes of a kind: Z and style absent leave those settings as they were.
struct KindAxesRow {
    std::int32_t kind;
    Control control;
    AxisView x;
    AxisView y;
    std::optional<AxisView> z;
    std::optional<std::int32_t> style;  // Graphstyle1
    // Ends up as ZMode 1 when true and 0 when false.
    bool zFromLineNumber;
    std::string_view zUnitInInches;  // "" when inches change nothing
};

// The final true is dataUnit, so the unit goes into both unit texts.
constexpr AxisView kPotential{"Potential ", T::_linear, "V", true};
constexpr AxisView kCurrent{"Current", T::_linear, "A", true};
constexpr AxisView kTime{"time", T::_linear, "s", true};
constexpr AxisView kIndex{"index", T::_linear, "", true};
// The sweep's current names only the display unit: the data unit stays empty.
constexpr AxisView kSweepCurrent{"Current", T::_linear, "A"};

// A kind has either one Potential and one Current row or a single Either row, so at most one row
// fits a lookup and the row order does not matter.
constexpr KindAxesRow kKindAxes[] = {
    {0, Control::Potential, kPotential, kSweepCurrent, kIndex, 0, true, ""},
    {0, Control::Current, kTime, kPotential, kIndex, 0, true, ""},
    {1, Control::Potential, kTime, kCurrent, kIndex, 0, true, ""},
    {1, Control::Current, kCurrent, kPotential, kIndex, 0, true, ""},
    {2, Control::Potential, kTime, kCurrent, kIndex, 0, true, ""},
    {2, Control::Current, kTime, kPotential, kIndex, 0, true, ""},
    {3, Control::Potential, kTime, kCurrent, kIndex, 0, true, ""},
    {3, Control::Current, kTime, kPotential, kIndex, 0, true, ""},
    {7, Control::Potential, kTime, kCurrent, kIndex, 0, true, ""},
    {7, Control::Current, kTime, kPotential, kIndex, 0, true, ""},
    {4,
     Control::Either,
     kPotential,
     {"dt/dE", T::_linear, "s/V", true},
     std::nullopt,
     std::nullopt,
     false,
     ""},
    {5, Control::Either, kLogFrequencyAxis, kLogModulusAxis, kPhaseAxis, 3, false, ""},
    {6,
     Control::Either,
     kTime,
     {"Rs", T::_linear, "ohm", true},
     AxisView{"Cs", T::_linear, "F", true},
     3,
     false,
     ""},
    {8,
     Control::Either,
     kTime,
     {"Rp", T::_linear, "ohm", true},
     AxisView{"Corrosion Rate", T::_linear, "mm/year", true},
     3,
     false,
     "mpy"},
};

const KindAxesRow* FindKindAxes(std::int32_t kind, bool currentControlled) {
    const Control control = currentControlled ? Control::Current : Control::Potential;
    for (const KindAxesRow& row : kKindAxes)
        if (row.kind == kind && (row.control == control || row.control == Control::Either))
            return &row;
    return nullptr;
}

}  // namespace

// Group 5, technique 5 gives kind 7 with recordBoth set; group 3, technique 8 has no row and gives
// nullopt.
std::optional<ResultViewKindRow> FindResultViewKind(std::int32_t group, std::int32_t technique) {
    for (const ResultViewKindRow& row : kViewKinds)
        if (row.group == group && (row.technique == technique || row.technique == kAnyTechnique))
            return row;
    return std::nullopt;
}

void SetAxis(Taxisparameters& axis, std::string& label, const AxisView& view) {
    label = view.label;
    axis.transform = view.transform;
    axis.UnitText = view.unit;
    // Skipping this keeps whatever an earlier view wrote, which is why callers reset the unit
    // texts first.
    if (view.dataUnit) axis.UnitText2 = view.unit;
}

void ApplyViewKindAxes(TZtAattributes& graph, TZtContainer& data, std::int32_t kind,
                       bool currentControlled, bool inches) {
    const KindAxesRow* row = FindKindAxes(kind, currentControlled);
    if (row == nullptr) return;
    Tlegend& legend = graph.mlegends;
    Taxisoutlook& axes = graph.maxisoutlook;
    SetAxis(axes.Xaxis, legend.XaxisLabel, row->x);
    SetAxis(axes.Yaxis, legend.YaxisLabel, row->y);
    if (row->z) {
        // Works on a copy, since the table is constant. The unit is swapped before SetAxis so that
        // both unit texts get it; the values themselves are not converted here.
        AxisView z = *row->z;
        if (inches && !row->zUnitInInches.empty()) z.unit = row->zUnitInInches;
        SetAxis(axes.Zaxis, legend.ZaxisLabel, z);
    }
    if (row->style) legend.Graphstyle1 = *row->style;
    // Runs for every kind found, so kind 4 sets ZMode to 0 although its Z axis is left alone.
    data.ZMode = row->zFromLineNumber ? 1 : 0;
}
