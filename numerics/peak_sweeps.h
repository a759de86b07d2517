#pragma once

#include <cstdint>
#include <vector>

class TZtLine;

// The sweeps of a scan: where its x direction turns, and the reorderings that put the rising
// sweep first, which the peak search and the peak windows work on. Rows are 1-based.

// The two turns of a scan. A scan that goes out and back (rows 1..First, First+1..Second,
// Second+1..n) has Rising for the direction of its first step (equal x count as not rising).
struct SweepTurns {
    std::int32_t First = 0;   // the first row whose step leaves the first direction; n if none
    std::int32_t Second = 0;  // the first later row whose step has that direction again; <= n
    bool Rising = false;
};

// The turns of the line's column 1; both 0 for fewer than 2 rows.
SweepTurns FindSweepTurns(const TZtLine& line);

// Copies x and y of the source into the target with the rising sweep first: rows First+1..n
// wrapped round to 1..First, and First+1..Second, in the order that shows the rising part
// first. Returns the turns; with fewer than 2 rows the target is left untouched.
SweepTurns SplitSweeps(const TZtLine& source, TZtLine& target);

// The working curve of the peak window: SplitSweeps, and a single falling sweep is reversed
// into a rising one. `turns` receives the two turning rows (both 0 below 2 rows). The result
// maps each target row r to its source row (element r - 1), so that changed y values can be
// written back beside their own x.
std::vector<std::int32_t> ReorderCV(const TZtLine& source, TZtLine& target, SweepTurns& turns);

// The last row of the rising sweep in the working curve that SplitSweeps or ReorderCV made
// from a source of n rows with these turns; the rows after it are the falling sweep. n when the
// source does not turn. The vertex need not lie at the middle row, and the rows where the
// scan's end meets its start lie inside the rising sweep, even when their x steps back a little.
std::int32_t RisingSweepEnd(const SweepTurns& turns, std::int32_t n);

// The row of that working curve that holds the scan's first point. When the scan comes back
// into its first direction, the rows of its end lead that sweep and the start follows them,
// although the two were measured far apart in time; 1 when nothing is wrapped round.
std::int32_t ScanStartRow(const SweepTurns& turns, std::int32_t n);

// Writes every y of the working curve into the source row it came from; x is not written.
void WriteBackY(const TZtLine& working, TZtLine& source, const std::vector<std::int32_t>& rows);
