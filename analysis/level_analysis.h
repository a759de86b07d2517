#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/z_data.h"

class Tmethodparameters;

// The rules of the "Find Levels" window, without the window: the plateaus ("levels") of a
// staircase curve with their start, height, charge and converted value, their table and graph
// markers, and their storage in the "Levelresults" rows of the result's level analysis set.

// The level table holds this many levels; the search adds none beyond it.
inline constexpr std::int32_t kMaxLevels = 1024;

struct LevelRecord {
    std::int32_t index = 0;     // 1-based point at which the level starts
    long double time = 0.0L;    // x of that point
    long double height = 0.0L;  // y of that point, unsmoothed
    long double charge = 0.0L;  // running charge at that point
    long double value = 0.0L;   // the converted result
};

// The state of one level window on a result. The analysis set (Tendpointanalysisparameters)
// belongs to the result and must outlive the object; the curve is copied. Settings edited in
// the set act on the next FindLevels; levels reach the set only through SaveLevelResults,
// which the window calls when it closes. GUI thread only.
class LevelAnalysis {
public:
    // currentLevel: the measurement controlled the current (y is a potential) at
    // firstCurrentLevel A; sampleInterval in s. Rebuilds the set's index, computes the charge
    // line and loads the stored levels.
    LevelAnalysis(bool currentLevel, long double firstCurrentLevel, long double sampleInterval,
                  const TZtLine& data, Tmethodparameters& settings);

    const TZtLine& Curve() const { return curve_; }
    // The curve with y replaced by the running charge in C: the rectangle rule over y (a
    // current), or the constant first current level for a current-level curve.
    const TZtLine& ChargeLine() const { return charge_; }
    const std::vector<LevelRecord>& Levels() const { return levels_; }
    // "s" without conversion, else the "unit" text of "Convert result".
    const std::string& ValueUnit() const { return valueUnit_; }

    // "Find": smooths y at the "Smoothing" level, takes the five-point derivative and smooths
    // it at 5 points; a level starts at every point whose slope's size falls below "Threshold
    // slope" while no level runs, and a running level ends at a slope's size above it more than
    // "Minimum separation" beyond its start (falling steps end levels as rising ones do).
    // "differential" makes time, charge and value the increase over the level before. Errors
    // of the numeric routines pass to the caller.
    void FindLevels();

    // The table: header row 0, then one row per level, then one empty row. Columns: number,
    // time (3 decimals), height, charge and value (3 significant digits, exponent form).
    std::vector<std::array<std::string, 5>> LevelTable() const;
    // Replaces the labels of `curve` by one label per level (tag -90, value and unit, at the
    // level's start, z = level number) and the lines of `arrows` by one marker point per
    // level (x, y, y). Levels whose start lies outside the curve get neither.
    void ShowLevelMarkers(TZtContainer& curve, TZtContainer& arrows) const;

    // Writes the levels into the rows of "Levelresults" (index, time, height, charge, value).
    void SaveLevelResults();
    // Takes the value unit from "Convert result" and reads the levels back from
    // "Levelresults", at most kMaxLevels and no more rows than the list holds.
    void LoadLevelResults();

private:
    // Reads "Convert result" and its children, and sets the value unit from them.
    void TakeConversion();
    long double ConvertedValue(long double time, long double charge) const;
    void AddLevel(std::int32_t point);

    Tmethodparameters& settings_;  // not owned
    bool currentLevel_;
    TZtLine curve_;
    TZtLine charge_;
    std::vector<LevelRecord> levels_;
    std::string valueUnit_ = "s";
    // The conversion read by TakeConversion.
    bool convert_ = false;
    long double factor_ = 1.0L;
    bool timesTime_ = false;
    bool timesCharge_ = false;
};
