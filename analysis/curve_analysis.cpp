/*
 * Keeps a projected copy of a result's columns, narrows it to a row range by clicks, and fits a
 * polynomial or computes statistics over that range. The projection fills the curve, the range
 * selects its rows, and the fit yields a second curve with the same row count, which can then be
 * subtracted row by row. The fit belongs to the curve it was made from, so rebuilding or
 * subtracting drops it. Fit and statistics are worked out in locals first, so a numeric error
 * leaves the previous figures in place.
 */
#include "analysis/curve_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "numerics/k_arithm.h"
#include "platform/checked_math.h"
#include "platform/number_text.h"

namespace {

constexpr const char* kValueFormat = "0.000E+00";

// The row a click at x picks: the first row from 1 on whose x lies beyond x in the direction
// the curve runs, at most n - 1, so that the range can always reach one row further.
std::int32_t ClickedRow(const TZtLine& curve, long double x) {
    // The direction is judged from the first two rows alone, so both must exist; equal x values
    // there count as falling. With x = 0, 1, 2, 3, a click at 1.4 picks row 3, and so does a click
    // at 5, because the result stops at n - 1.
    const std::int32_t n = curve.Count();
    const bool rising = curve.Get(1, 2) > curve.Get(1, 1);
    for (std::int32_t row = 1; row < n; ++row) {
        const long double rowX = curve.Get(1, row);
        if (rising ? rowX > x : rowX < x) return row;
    }
    return n - 1;
}

// Sx% of a mean; a zero mean has no relative deviation.
std::string RelativeText(long double deviation, long double mean) {
    // Only an exact zero is caught. The sign of the mean carries over: a deviation of 0.5 on a
    // mean of -2 reads as -25 percent.
    if (mean == 0.0L) return "n/a";
    return platform::FormatFloat(kValueFormat, CheckedValue(deviation * 100.0L / mean));
}

}  // namespace

CurveAnalysis::CurveAnalysis(const TZtLine& result, long double sampleInterval,
                             std::int32_t dataKind)
    : result_(result),
      sampleInterval_(sampleInterval),
      dataKind_(dataKind),
      columns_(ColumnsOfDataKind(dataKind)) {
    // The projection comes first because the reset takes the range end from the curve's row count.
    Rebuild(ProjectionSettings{});
    ResetRange();
}

ProjectionAxes CurveAnalysis::Rebuild(const ProjectionSettings& settings) {
    const ProjectionAxes axes =
        BuildProjection(result_, sampleInterval_, columns_, settings, curve_);
    // Reached only when the projection succeeded. The range may stay, since a projection has one
    // row for each row of the result.
    fit_.Clear();
    markersShown_ = false;
    return axes;
}

void CurveAnalysis::ResetRange() {
    markersShown_ = false;
    start_ = 1;
    end_ = curve_.Count();
    startText_.clear();
    endText_.clear();
    clickState_ = 0;
}

void CurveAnalysis::Click(long double x, std::int32_t order) {
    if (curve_.Count() < 2) return;
    const std::int32_t row = ClickedRow(curve_, x);
    switch (clickState_) {
        case 0:
            start_ = 1;
            end_ = row;
            clickState_ = 2;
            break;
        case 1:
            end_ = row;
            clickState_ = 2;
            break;
        default:
            start_ = row;
            clickState_ = 1;
            break;
    }
    // A fit needs two rows. A click never picks the last row, so row 2 exists when both ends are
    // 1; otherwise the start steps back, as when 5..5 becomes 4..5.
    if (start_ == end_) {
        if (start_ == 1)
            end_ = 2;
        else
            start_ = end_ - 1;
    }
    // Must run before the fit, which would find fewer than two rows in a reversed range and
    // return.
    ShowRange();
    Fit(order);
}

void CurveAnalysis::ShowRange() {
    markersShown_ = true;
    if (start_ > end_) {
        std::swap(start_, end_);
        // With the range 1..50, a click at row 80 gives 80..50 with the end due next. After the
        // exchange row 80 is the end, so the state flips and the next click moves the older end,
        // row 50.
        clickState_ = clickState_ == 1 ? 2 : 1;
    }
    startText_ = platform::FormatFloat("0.000", curve_.Get(1, start_));
    endText_ = platform::FormatFloat("0.000", curve_.Get(1, end_));
}

void CurveAnalysis::Fit(std::int32_t order) {
    const std::int32_t points = RangeRows();
    if (points < 2) return;
    std::vector<long double> x(static_cast<std::size_t>(points));
    std::vector<long double> y(static_cast<std::size_t>(points));
    for (std::int32_t p = 0; p < points; ++p) {
        x[static_cast<std::size_t>(p)] = curve_.Get(1, start_ + p);
        y[static_cast<std::size_t>(p)] = curve_.Get(2, start_ + p);
    }
    std::vector<long double> coefficients;
    long double r = 0.0L;
    // Order 3 over two rows is cut to two terms, a straight line.
    PolyFit(x, y, coefficients, r, points, std::min(order + 1, points));

    TZtLine fit(curve_.Count());
    // Runs over the whole curve, beyond the fitted range, so that subtraction finds a fit value
    // for every row.
    for (std::int32_t row = 1; row <= curve_.Count(); ++row) {
        const long double rowX = curve_.Get(1, row);
        fit.Append(rowX, CheckedValue(PolynomialValue(coefficients, rowX)), 0.0L);
    }
    fit_.Assign(fit);
    coefficients_ = coefficients;
    // The fit gives the size of the correlation; a straight line's correlation has the sign of
    // its slope (a falling line correlates negatively). A curve's multiple correlation keeps it.
    if (coefficients.size() == 2 && coefficients[1] < 0) r = -r;
    correlation_ = r;
    fitMemo_.clear();
    for (std::size_t k = 0; k < coefficients.size(); ++k)
        fitMemo_.push_back("A[" + std::to_string(k) +
                           "] = " + platform::FormatFloat(kValueFormat, coefficients[k]));
    fitMemo_.push_back("Cor.Coef. = " + platform::FormatFloat("0.0000", r));
}

void CurveAnalysis::SubtractFit() {
    // Also stops a second subtraction of the same fit, because the fit is cleared below.
    if (fit_.Count() < 3) return;
    for (std::int32_t row = 1; row <= curve_.Count(); ++row)
        curve_.Put(2, row, curve_.Get(2, row) - fit_.Get(2, row));
    fit_.Clear();
    markersShown_ = false;
}

void CurveAnalysis::CalculateStatistics() {
    const std::int32_t points = RangeRows();
    if (points < 2) return;
    long double sumX = 0.0L;
    long double sumY = 0.0L;
    for (std::int32_t row = start_; row <= end_; ++row) {
        sumX += curve_.Get(1, row);
        sumY += curve_.Get(2, row);
    }
    const long double meanX = CheckedValue(sumX) / points;
    const long double meanY = CheckedValue(sumY) / points;
    long double squaresX = 0.0L;
    long double squaresY = 0.0L;
    for (std::int32_t row = start_; row <= end_; ++row) {
        const long double dx = curve_.Get(1, row) - meanX;
        const long double dy = curve_.Get(2, row) - meanY;
        squaresX += dx * dx;
        squaresY += dy * dy;
    }
    // The divisor is at least 1 because of the check above. For x = 1, 2, 3 the mean is 2, the
    // squares sum to 2 and the deviation is 1.
    const long double sx = CheckedSqrt(CheckedValue(squaresX) / (points - 1));
    const long double sy = CheckedSqrt(CheckedValue(squaresY) / (points - 1));
    statisticsMemo_ = {
        "Xmean = " + platform::FormatFloat(kValueFormat, meanX),
        "Ymean = " + platform::FormatFloat(kValueFormat, meanY),
        "Sx = " + platform::FormatFloat(kValueFormat, sx),
        "Sy = " + platform::FormatFloat(kValueFormat, sy),
        "Sx% = " + RelativeText(sx, meanX),
        "Sy% = " + RelativeText(sy, meanY),
    };
}
