#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graph/z_strans.h"

class Taxisparameters;
class TZtAattributes;
class TZtContainer;

// How a graph shows the results of a technique: the view kind of each technique and the axes
// of each kind. The main window's result graph, the data explorer's preview and the
// multi-channel tiles read these tables; the result graph then adds its own appearance choices
// (sweep and impedance appearances, second working electrode, both signals, phase).
//
// View kinds: 0 potential sweep, 1 current sweep, 2 and 3 against time, 4 dt/dE, 5 impedance,
// 6 Rs and Cs, 7 against time with both signals, 8 corrosion rate.

// View kind of a technique and whether it records both signals.
struct ResultViewKindRow {
    std::int32_t group;      // "Method"
    std::int32_t technique;  // "Technique"; -1: every technique of the group
    std::uint8_t kind;
    bool recordBoth;
};
// The row of group and technique; none for a technique outside the catalogue.
std::optional<ResultViewKindRow> FindResultViewKind(std::int32_t group, std::int32_t technique);

// One axis as a view sets it: label, transform and unit ("" for none). The unit is the
// display unit; with dataUnit it also names the stored values (both unit texts).
struct AxisView {
    std::string_view label;
    ttransform transform;
    std::string_view unit;
    bool dataUnit = false;
};
// Sets label, transform and unit of one axis; without dataUnit the data unit stays as it was.
void SetAxis(Taxisparameters& axis, std::string& label, const AxisView& view);

// The impedance view's axes: log frequency, log modulus and phase.
inline constexpr AxisView kLogFrequencyAxis{"10log(frequency) /Hz", ttransform::_logfreq, ""};
inline constexpr AxisView kLogModulusAxis{"10log|Z| /ohm", ttransform::_logZ, ""};
inline constexpr AxisView kPhaseAxis{"-phase /degrees", ttransform::_degrees, ""};

// Sets the axes, the graph style and the container's z source (column 3 or the line number)
// of kind for a current- or potential-controlled technique; inches: corrosion rates in mpy
// rather than mm/year. Kind 4 leaves the Z axis and the style as they were; a kind outside
// 0..8 changes nothing. The caller first resets transforms and unit texts as its view needs.
void ApplyViewKindAxes(TZtAattributes& graph, TZtContainer& data, std::int32_t kind,
                       bool currentControlled, bool inches);
