#pragma once

#include <span>
#include <string>

class Tztlinelist;

// The views of the "Show Cyclic Voltammogram" window: the scans of the main result graph as
// current against potential or, each on its own time axis, as current or potential against
// time. Works on copies; the source curves are never changed. GUI thread only.

// The items of the "Show" group, in their order.
enum class CvView { CurrentVsPotential = 0, CurrentVsTime = 1, PotentialVsTime = 2 };

// Axis titles of a view; each unit goes into both unit strings of its axis.
struct CvViewAxes {
    std::string xLabel;
    std::string xUnit;
    std::string yLabel;
    std::string yUnit;
};

// Replaces view by a copy of source (scan L is line L, x potential in V, y current in A) and,
// for the time views, sets x := p * intervals[L - 1] at row p (s) and y := the source's y
// (current) or x (potential); z stays as copied. Every scan starts at one interval, and a scan
// with interval 0 (no scan rate) shows all its points at time 0. Throws platform::RangeError,
// with view unchanged, when intervals holds fewer values than source has scans.
CvViewAxes ShowCvView(const Tztlinelist& source, std::span<const long double> intervals,
                      CvView view, Tztlinelist& target);
