#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TD_result;

// What a result's three stored columns hold, named with their units ("E/V", "I/A") for the
// header of its text table. The sweeps store the set value, the measured signal and the other
// signal as measured (the second working electrode's current on a bipotentiostat); an impedance
// result stores Z', Z'' and the frequency. Empty for the techniques whose columns are not named
// here: their table has no header rather than a wrong one.
std::vector<std::string> StoredColumnNames(TD_result& result);

// Seconds between the points of a sweep, for its text table's time column: the step its set
// value (column 1) took from the first point to the second, over the method's scan rate ("E
// step" and "Scanrate"; "I step" and "Iscanrate" for the galvanostatic sweep). The step run is
// a whole number of the instrument's converter counts and may differ from the step typed, which
// only a result of fewer than two points (or a flat one) falls back on. 0 when the method has no
// such rate or a rate of 0.
long double SweepTimeStep(TD_result& result);

// When the points of a sweep were taken, for its text table's time column: seconds from the
// first stored point to each row (one per row), or, when the record cannot tell them, none and
// why not in a line of text. The set value (column 1) moves one step a point, so a row's time is
// the way the set value went from the first row, over the method's scan rate; this holds where
// rows are missing between them (points thinned when a long run was read back, dropped by a
// data reduction, thinned by the CSV import). The way turns only at the method's vertices, and
// only a turn at a stored row can be followed: a turn between rows, a first row away from the
// sweep's start (its first points are missing) or a repeated set value leave the times untold.
// A scan split into its own result counts from its own first point.
struct SweepRowTimes {
    std::vector<long double> seconds;
    std::string untimed;  // empty when the times are told
};
SweepRowTimes TimeSweepRows(TD_result& result);

// The name of the time column that heads a sweep's text table before the stored columns.
inline constexpr char kTimeColumnName[] = "time/s";

// The 1-based fields that hold stored columns 1..3 in the rows below a header line as the text
// table writes it: the names StoredColumnNames gives, after kTimeColumnName when the table has
// a time column, separated by blanks or tabs ("time/s      E/V          I/A          Emeas/V"
// gives 2, 3, 4); also "time/s E/V I/A", which sweeps carried over their four columns before
// every column was named. None for any other line, such as another program's header: its rows
// keep their first three fields.
std::optional<std::array<std::int32_t, 3>> StoredColumnFields(std::string_view line);
