#pragma once

#include <cstdint>
#include <span>

class TZtLine;

// Baselines under a working curve (rows 1-based, column 1 x, column 2 y) and their
// subtraction, as the peak search window offers them before a search.

struct MarkerPoint {
    long double x = 0.0L;
    long double y = 0.0L;
};

// A polynomial of the given order (1..9; fewer terms when fewer markers) through the marker
// points, in x or, when `exponential`, in e^x; the baseline receives x and the polynomial's
// value for every row of the curve. False, with the baseline untouched, for fewer than two
// markers. Errors of the polynomial fit, and a value beyond the number range (e^x of a long
// time axis), pass to the caller with the baseline untouched.
bool MarkedBaseline(const TZtLine& curve, std::span<const MarkerPoint> markers, int order,
                    bool exponential, TZtLine& baseline);

// A copy of the curve with its spikes clipped: a y larger in magnitude than the mean of its
// two neighbours on each side becomes that mean, pass after pass, until a pass changes
// nothing (at most 1001 passes). Rows 1..risingEnd and the rows after them (the two sweeps of
// a voltammogram, RisingSweepEnd) are clipped apart.
void AutomaticBaseline(const TZtLine& curve, std::int32_t risingEnd, TZtLine& baseline);

// Clips rows first..last of the line in place (see AutomaticBaseline).
void ClipSpikes(TZtLine& line, std::int32_t first, std::int32_t last);

// The rows a marked baseline is subtracted from: all rows of a curve without a reversal
// (risingEnd >= rowCount) or with `both`; otherwise the reverse sweep (the rows after
// risingEnd) with `reverse`, else the forward sweep (rows 1..risingEnd).
struct RowRange {
    std::int32_t first = 1;
    std::int32_t last = 0;
};
RowRange SubtractionRows(std::int32_t rowCount, std::int32_t risingEnd, bool both, bool reverse);

// y(r) -= baseline y(r) for the rows of the range that both lines have.
void SubtractBaseline(TZtLine& curve, const TZtLine& baseline, RowRange rows);
