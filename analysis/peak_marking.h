#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class TZtContainer;
class TZtLine;
class Tpeak;
class Tpeaklist;

// Peaks placed by hand on a working curve (rows 1-based): the rows that clicks select, the
// markers that three clicks cycle through, and the peaks built from two or three markers.

// The curve's two sweeps are rows 1..risingEnd and the rows after them (RisingSweepEnd);
// `reverse` picks the second.

// Manual peak window: the row of the chosen sweep whose x lies nearest the clicked x (the
// first of two equally near), so that a click keeps the point it was aimed at. 0 when the click
// lies outside the sweep's x range: no arrow is placed.
std::int32_t ManualArrowRow(const TZtLine& curve, long double x, bool reverse,
                            std::int32_t risingEnd);

// Peak search window: the first row whose x exceeds the clicked x, or with `reverse` the first
// row of the second sweep whose x lies below it. The search stops at the last candidate row
// (n - 1 forward, n reverse), which is taken when no earlier row qualifies.
std::int32_t MarkerRow(const TZtLine& curve, long double x, bool reverse, std::int32_t risingEnd);

// Markers 1, 2 and 3 of the peak page: each placement takes the next number, and the fourth
// moves marker 1 again while 2 and 3 stay.
class MarkerCycle {
public:
    // Stores the row as the next marker and returns its number 1..3.
    std::int32_t Place(std::int32_t row);
    void Clear() {
        count_ = 0;
        placed_ = 0;
    }
    // Markers placed since the last Clear, at most 3.
    std::int32_t Placed() const { return placed_; }
    std::int32_t Row(std::int32_t marker) const { return rows_.at(marker - 1); }

private:
    std::int32_t count_ = 0;
    std::int32_t placed_ = 0;
    std::array<std::int32_t, 3> rows_{};
};

// How a peak from markers measures its width.
enum class MarkedWidth {
    Signed,  // right x - left x, as the manual peak window has it
    // |right x - left x|, the full distance as a searched peak's width: the peak window's
    // table and its stored "Peakresults" hold marked and searched peaks alike, so half the
    // distance would give one peak two widths.
    Distance,
};

// Appends a peak built from two or three marker rows of the curve and returns it, or nullptr
// when fewer than two rows are given or both ends fall on one row (then nothing changes).
// Rows are sorted; with two the top is the largest y between them (the smallest with
// `reverse`), with three the middle row is the top. The baseline is the chord of the ends,
// the area the sum of y above the ends' mean times the curve's first x step (signed), the
// label "unknown" and the flag 0.
Tpeak* AddMarkedPeak(Tpeaklist& peaks, const TZtLine& curve, std::span<const std::int32_t> rows,
                     bool reverse, MarkedWidth width);

// Redraws the peaks into the container (cleared first) as DrawMarkers does, but labels each
// peak with its number k at its top, with z = k.
void DrawNumberedMarkers(Tpeaklist& peaks, TZtContainer& container, long double z);

// The cells of the manual peak window's table row for peak k: the number, then left, top
// and right x with 3 decimals.
std::array<std::string, 4> ManualPeakRow(const Tpeak& peak, std::int32_t k);

// The peak search window's table: header cells from the graph's axis units, and the row of
// peak k. The charge is area * sampleInterval / xStep (A V * s/V = C for a sweep).
std::array<std::string, 6> PeakTableHeader(const std::string& xUnit, const std::string& yUnit);
std::array<std::string, 6> PeakTableRow(const Tpeak& peak, std::int32_t k,
                                        long double sampleInterval, long double xStep);
