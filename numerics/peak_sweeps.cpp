/*
 * Finds the rows where a scan's x direction turns and builds a working copy that starts with the
 * rising part. FindSweepTurns supplies the turns, and CopySweeps joins the three row blocks they
 * mark off and notes each row's source. RisingSweepEnd and ScanStartRow work out positions in that
 * copy from the same turns and row count, so both must belong to the scan that was copied.
 */
#include "numerics/peak_sweeps.h"

#include <algorithm>
#include <cstddef>

#include "graph/z_data.h"

namespace {

bool StepRises(const TZtLine& line, std::int32_t row) {
    return line.Get(1, row + 1) > line.Get(1, row);
}

// An empty range (first above last) appends nothing, which is how blocks missing from an unturned
// scan drop out.
void AppendRows(const TZtLine& source, std::int32_t first, std::int32_t last, TZtLine& target,
                std::vector<std::int32_t>& rows) {
    for (std::int32_t row = first; row <= last; ++row) {
        target.Append(source.Get(1, row), source.Get(2, row), 0.0L);
        rows.push_back(row);
    }
}

// With x = 2 3 4 3 2 1 0 1 the turns are First 3 and Second 7, so rows 8, 1..3, 4..7 are copied
// and x reads 1 2 3 4 3 2 1 0.
std::vector<std::int32_t> CopySweeps(const TZtLine& source, TZtLine& target,
                                     const SweepTurns& turns) {
    const std::int32_t n = source.Count();
    std::vector<std::int32_t> rows;
    rows.reserve(static_cast<std::size_t>(n));
    // The target is emptied before the source is read, so they must be different objects.
    target.Clear();
    if (turns.Rising) {
        AppendRows(source, turns.Second + 1, n, target, rows);
        AppendRows(source, 1, turns.First, target, rows);
        AppendRows(source, turns.First + 1, turns.Second, target, rows);
    } else {
        AppendRows(source, turns.First + 1, turns.Second, target, rows);
        AppendRows(source, turns.Second + 1, n, target, rows);
        AppendRows(source, 1, turns.First, target, rows);
    }
    return rows;
}

}  // namespace

SweepTurns FindSweepTurns(const TZtLine& line) {
    const std::int32_t n = line.Count();
    SweepTurns turns;
    if (n < 2) return turns;
    turns.Rising = StepRises(line, 1);
    std::int32_t a = 1;
    while (a < n && StepRises(line, a) == turns.Rising) ++a;
    std::int32_t b = a + 1;
    while (b < n && StepRises(line, b) != turns.Rising) ++b;
    turns.First = a;
    // Without a turn a is n and b starts at n + 1; the limit keeps Second a valid row.
    turns.Second = std::min(b, n);
    return turns;
}

SweepTurns SplitSweeps(const TZtLine& source, TZtLine& target) {
    const SweepTurns turns = FindSweepTurns(source);
    if (source.Count() >= 2) CopySweeps(source, target, turns);
    return turns;
}

std::vector<std::int32_t> ReorderCV(const TZtLine& source, TZtLine& target, SweepTurns& turns) {
    turns = FindSweepTurns(source);
    const std::int32_t n = source.Count();
    if (n < 2) return {};
    std::vector<std::int32_t> rows = CopySweeps(source, target, turns);
    // Only the first two working rows decide; equal x keeps the copied order. The map is rebuilt
    // along with the rows so that WriteBackY still finds the right ones.
    if (target.Get(1, 2) < target.Get(1, 1)) {
        target.Clear();
        rows.clear();
        for (std::int32_t row = n; row >= 1; --row) {
            target.Append(source.Get(1, row), source.Get(2, row), 0.0L);
            rows.push_back(row);
        }
    }
    return rows;
}

std::int32_t RisingSweepEnd(const SweepTurns& turns, std::int32_t n) {
    if (turns.First <= 0 || turns.First >= n) return std::max(n, 0);
    // Rising first: rows Second+1..n and 1..First lead; falling first: First+1..Second.
    return turns.Rising ? n - turns.Second + turns.First : turns.Second - turns.First;
}

std::int32_t ScanStartRow(const SweepTurns& turns, std::int32_t n) {
    if (turns.First <= 0 || turns.First >= n || turns.Second >= n) return 1;
    // Rising first: rows Second+1..n lead; falling first: First+1..n lead.
    return turns.Rising ? n - turns.Second + 1 : n - turns.First + 1;
}

void WriteBackY(const TZtLine& working, TZtLine& source, const std::vector<std::int32_t>& rows) {
    const std::int32_t n = std::min(working.Count(), static_cast<std::int32_t>(rows.size()));
    for (std::int32_t r = 1; r <= n; ++r)
        source.Put(2, rows[static_cast<std::size_t>(r - 1)], working.Get(2, r));
}
