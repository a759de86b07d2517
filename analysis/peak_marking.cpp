/*
 * Turns marked positions on a curve into rows, rows into peaks, and peaks into numbered labels and
 * table texts. ManualArrowRow and MarkerRow find a row for an x, MarkerCycle keeps up to three
 * such rows, and AddMarkedPeak measures a peak against the chord between the outer rows. The
 * labels and both kinds of table row carry the peak's 1-based index, which ties a drawn marker to
 * its table entry.
 */
#include "analysis/peak_marking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "platform/number_text.h"

namespace {

std::string Fixed3(long double v, int precision) {
    return platform::FloatToStrF(v, platform::FloatFormat::Fixed, precision, 3);
}

std::string Exponent8(long double v) {
    return platform::FloatToStrF(v, platform::FloatFormat::Exponent, 8, 2);
}

// The row between first and last (inclusive) with the largest y, or the smallest with
// `lowest`; the first of equal rows wins.
std::int32_t ExtremeRow(const TZtLine& curve, std::int32_t first, std::int32_t last, bool lowest) {
    std::int32_t top = first;
    long double v = curve.Get(2, first);
    for (std::int32_t j = first + 1; j <= last; ++j) {
        const long double y = curve.Get(2, j);
        if (lowest ? y < v : y > v) {
            top = j;
            v = y;
        }
    }
    return top;
}

}  // namespace

// Finds the row of the chosen sweep whose x is nearest, the first one on a tie. Returns 0 when the
// sweep has no rows or x lies outside the range it covers; the range is gathered over all its
// rows, so x need not be sorted.
std::int32_t ManualArrowRow(const TZtLine& curve, long double x, bool reverse,
                            std::int32_t risingEnd) {
    const std::int32_t n = curve.Count();
    const std::int32_t end = std::clamp(risingEnd, 0, n);
    const std::int32_t first = reverse ? end + 1 : 1;
    const std::int32_t last = reverse ? n : end;
    if (first > last) return 0;
    long double lowest = curve.Get(1, first);
    long double highest = lowest;
    std::int32_t nearest = first;
    for (std::int32_t row = first; row <= last; ++row) {
        const long double rowX = curve.Get(1, row);
        lowest = std::min(lowest, rowX);
        highest = std::max(highest, rowX);
        if (std::fabs(rowX - x) < std::fabs(curve.Get(1, nearest) - x)) nearest = row;
    }
    return x < lowest || x > highest ? 0 : nearest;
}

// Takes the first row past x in the direction of the sweep: above x from row 1 on, or below x from
// the row after risingEnd. Unlike ManualArrowRow, an x beyond the curve still gives a row; 0 means
// an empty curve.
std::int32_t MarkerRow(const TZtLine& curve, long double x, bool reverse, std::int32_t risingEnd) {
    const std::int32_t n = curve.Count();
    if (n < 1) return 0;
    if (reverse) {
        std::int32_t row = std::clamp(risingEnd + 1, 1, n);
        while (row < n && !(curve.Get(1, row) < x)) ++row;
        return row;
    }
    std::int32_t row = 1;
    while (row < n - 1 && !(curve.Get(1, row) > x)) ++row;
    return row;
}

std::int32_t MarkerCycle::Place(std::int32_t row) {
    // The slots run 1, 2, 3, 1, so a fourth marker replaces the first, while placed_ stays at the
    // highest count reached.
    count_ = count_ == 3 ? 1 : count_ + 1;
    placed_ = std::max(placed_, count_);
    rows_[static_cast<std::size_t>(count_ - 1)] = row;
    return count_;
}

Tpeak* AddMarkedPeak(Tpeaklist& peaks, const TZtLine& curve, std::span<const std::int32_t> rows,
                     bool reverse, MarkedWidth width) {
    if (rows.size() < 2) return nullptr;
    // Sorting makes the order of marking irrelevant: the outer rows become the ends and a third
    // row between them the top. Rows after the third are ignored.
    std::vector<std::int32_t> sorted(rows.begin(),
                                     rows.begin() + std::min<std::size_t>(rows.size(), 3));
    std::sort(sorted.begin(), sorted.end());
    const std::int32_t left = sorted.front();
    const std::int32_t right = sorted.back();
    // Both ends on one row, or at one x (the two sweeps of a voltammogram), give no chord to
    // measure against.
    if (left == right || curve.Get(1, left) == curve.Get(1, right)) return nullptr;
    // With two markers the top is searched for: the largest y, or the smallest on the reverse
    // sweep.
    const std::int32_t top =
        sorted.size() == 3 ? sorted[1] : ExtremeRow(curve, left, right, reverse);

    Tpeak& peak = peaks.AddPeak(top);
    peak.LeftX = curve.Get(1, left);
    peak.LeftY = curve.Get(2, left);
    peak.RightX = curve.Get(1, right);
    peak.RightY = curve.Get(2, right);
    peak.TopX = curve.Get(1, top);
    peak.TopY = curve.Get(2, top);
    peak.Flag = 0;
    peak.Label = "unknown";
    const long double slope = (peak.RightY - peak.LeftY) / (peak.RightX - peak.LeftX);
    peak.BaseX = peak.TopX;
    // The chord's y at the top's x. Ends (0, 1) and (4, 3) with the top at (1, 5) give slope 0.5,
    // base 1.5 and height 3.5; a top below the chord gives a negative height.
    peak.BaseY = slope * peak.TopX + peak.RightY - slope * peak.RightX;
    peak.Height = peak.TopY - peak.BaseY;
    peak.Width = peak.RightX - peak.LeftX;
    // Otherwise the width keeps its sign, negative where x falls from left to right.
    if (width == MarkedWidth::Distance) peak.Width = std::fabs(peak.Width);
    const long double mid = (peak.LeftY + peak.RightY) / 2.0L;
    long double sum = 0.0L;
    // On evenly spaced rows the chord averages to the mean of its ends, so subtracting that one
    // value sums to the same as following the chord.
    for (std::int32_t row = left; row <= right; ++row) sum += curve.Get(2, row) - mid;
    peak.Area = (curve.Get(1, 2) - curve.Get(1, 1)) * sum;
    return &peak;
}

void DrawNumberedMarkers(Tpeaklist& peaks, TZtContainer& container, long double z) {
    peaks.DrawMarkers(&container, true, z);
    // Comes after DrawMarkers so that the only labels left are the indices added below.
    container.ClearLabels();
    for (std::int32_t k = 1; k <= peaks.Count(); ++k) {
        const Tpeak& peak = peaks.Peak(k);
        container.AddLabel(0, std::to_string(k), peak.TopX, peak.TopY, k);
    }
}

std::array<std::string, 4> ManualPeakRow(const Tpeak& peak, std::int32_t k) {
    return {std::to_string(k), Fixed3(peak.LeftX, 8), Fixed3(peak.TopX, 8), Fixed3(peak.RightX, 8)};
}

std::array<std::string, 6> PeakTableHeader(const std::string& xUnit, const std::string& yUnit) {
    return {"index",          "position/" + xUnit,           "height/" + yUnit,
            "width/" + xUnit, "area/" + xUnit + "*" + yUnit, "charge/C"};
}

std::array<std::string, 6> PeakTableRow(const Tpeak& peak, std::int32_t k,
                                        long double sampleInterval, long double xStep) {
    // Dividing by the x step and multiplying by the sample interval turns the area over x into one
    // over time: 2e-6 at a step of 0.001 and 0.1 s per sample gives 2e-4. xStep must not be zero.
    const long double charge = peak.Area * sampleInterval / xStep;
    return {std::to_string(k),      Fixed3(peak.TopX, 15), Exponent8(peak.Height),
            Fixed3(peak.Width, 15), Exponent8(peak.Area),  Exponent8(charge)};
}
