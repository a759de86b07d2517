#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graph/z_strans.h"

class Taxisparameters;

// The rules of the graph option dialogs and the data appearance and axis forms: item texts,
// control limits and the conversions between settings and control positions. Plain functions,
// so the windows only move values between these and their controls.

// Item texts; an item's index is the value stored.
inline constexpr std::array<const char*, 4> kGraphStyleItems = {"2D graph", "3D graph", "pseudo 3D",
                                                                "2D twin axis"};
inline constexpr std::array<const char*, 6> kProjectionItems = {"XYZ", "XZY", "ZXY",
                                                                "ZYX", "YXZ", "YZX"};
inline constexpr std::array<const char*, 7> kLineStyleItems = {
    "none", "solid", "dotted", "dashed", "dashdot", "dashdotdot", "indexed"};
inline constexpr std::array<const char*, 11> kSymbolStyleItems = {
    "none",          "circle",        "square",          "triangle",       "diamond", "cross",
    "filled circle", "filled square", "filled triangle", "filled diamond", "indexed"};
inline constexpr std::array<const char*, 3> kBarStyleItems = {"none", "bar", "cylinder"};
// "contour reference": item i is contourindex i + 1.
inline constexpr std::array<const char*, 3> kContourReferenceItems = {"X axis", "Y axis", "Z axis"};
// "Axis type": item i stores transform ordinal i, and reads as what that ordinal does.
inline constexpr std::array<const char*, 6> kAxisTypeItems = {"linear",    "ln",   "log10",
                                                              "log10 |y|", "sqrt", "square"};

// Control limits.
inline constexpr std::int32_t kLineWidthMax = 10;     // pixels
inline constexpr std::int32_t kSymbolSizeMax = 100;   // millimetres, also the bar width
inline constexpr std::int32_t kAngleTrackMax = 90;    // degrees; the track bars start at 0
inline constexpr std::int32_t kAngleTrackTicks = 10;  // degrees between tick marks
inline constexpr std::int32_t kSizePercentMin = 1;    // 3-D box proportions, percent
inline constexpr std::int32_t kSizePercentMax = 100;
inline constexpr std::int32_t kZLabelModeMax = 3;  // Z tick label mode 0..3

// A 3-D view angle (radians, -pi/2..0 in use) as a track bar position in whole degrees:
// round(-angle * 180 / pi), ties to even. Not a number gives 0; values beyond +-1e6 degrees are
// cut there (the track bar cuts them further to its range).
std::int32_t AngleToTrackPosition(long double angleRadians);
// -position * pi / 180.
long double TrackPositionToAngle(std::int32_t position);
// The label beside an angle track bar: "45 deg".
std::string AngleTrackLabel(std::int32_t position);

// A 3-D box half-length (40 by default) as a percentage position: round(size * 2.5), ties to
// even; 40 shows as 100. Not a number gives 0; cut to +-1e6 like the angles.
std::int32_t SizeToPercentPosition(long double size);
// position / 2.5: 100 gives 40, 1 gives 0.4.
long double PercentPositionToSize(std::int32_t position);

// The "contour reference" item for a contourindex (1..3 give 0..2); -1, no item, otherwise.
std::int32_t ContourReferenceItem(std::int32_t contourindex);

// What the axis form shows of one axis's settings.
struct AxisFormValues {
    bool automatic = true;
    // The "Axis type" item: the transform ordinal; -1 for a fixed transform, which has none.
    std::int32_t item = -1;
    // A transform beyond the items counts as fixed: the form cannot change it.
    bool fixedTransform = false;
    std::string expression;  // "fixed transform" for a fixed transform
    std::string minText;
    std::string maxText;
};

// The form's values for an axis; min and max in the shortest float form.
AxisFormValues AxisFormFor(const Taxisparameters& axis);
// Writes the form's values back: autoscale, then (unless the transform was fixed when the form
// was loaded, or no item is chosen) transform and user expression, then min and max. A min or
// max text that is not a number throws platform::ConvertError ("'abc' is not a valid floating
// point value") and changes nothing.
void ApplyAxisForm(const AxisFormValues& form, Taxisparameters& axis);
