#pragma once

// The rules of the "Curve analysis" window, without the window: a projection of two of a
// result's three columns through axis transforms, a fit range picked by clicks, a polynomial
// fit of the range and its subtraction, and statistics of the range. Parts:
// - curve_analysis.cpp: the window state (CurveAnalysis);
// - curve_analysis_projection.cpp: column names, projection items, transforms and building.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/z_data.h"

// Names and units of a result's columns 1..3 (index 0..2) for the result graph's data kind.
struct CurveColumns {
    std::array<std::string, 3> names;
    std::array<std::string, 3> units;
};

// Data kinds 0..8 name the columns (0: "Potential", "Current", "time"; 5: "Z1", "Z2",
// "frequency"; ...); any other kind leaves all names and units empty.
CurveColumns ColumnsOfDataKind(std::int32_t dataKind);

// Unit of a column name: "A", "V", "s", "Hz", "Ohm", "F", "s/V", or "" for other names.
std::string UnitOfColumn(const std::string& name);

// The "Projection" items: Y vs X, Z vs X, Y vs Z, and for data kind 5 also "Zabs vs freq",
// "Phase vs freq" and "Z1 vs freq^2".
std::vector<std::string> ProjectionItems(const CurveColumns& columns, std::int32_t dataKind);

// The entries of both transform lists: eight transforms and a ninth, empty entry that
// transforms like "linear".
inline constexpr std::array<const char*, 9> kAxisTransformNames = {
    "linear", "10log()", "ln()", "exp()", "1/()", "sqrt()", "1/sqrt()", "()^k", ""};

// T(kind, v, k) of transform entry kind 0..8: v, log10|v|, ln|v|, e^v, 1/v, sqrt|v|,
// 1/sqrt|v|, |v|^k, v. Kinds 1, 2, 4, 5, 6 and 7 give 0 for |v| <= 1e-20. Throws
// platform::RangeError for a kind outside 0..8 and EMathError when the value overflows.
long double AxisTransform(std::int32_t kind, long double v, long double k);

// One axis of the projection: transform entry, its k (-10..10) and the multiplier.
struct AxisSetting {
    std::int32_t transform = 0;
    long double k = 0.0L;
    long double multiplier = 1.0L;
};

struct ProjectionSettings {
    std::int32_t item = 0;  // index into ProjectionItems
    bool swapAxes = false;
    AxisSetting horizontal;
    AxisSetting vertical;
};

// Axis titles and the captions of the two transform groups after a projection.
struct ProjectionAxes {
    std::string xLabel;
    std::string xUnit;
    std::string yLabel;
    std::string yUnit;
    std::string horizontalCaption;  // "Horizontal [" + name + "]"
    std::string verticalCaption;    // "Vertical [" + name + "]"
};

// Replaces curve by the projection of every row r of result: (multiplier_H * T(h), multiplier_V
// * T(v)), where h and v come from the item's columns (item 0: 1 and 2, item 1: 1 and 3, items
// 2..5: 3 and 2; exchanged by swapAxes) and column 3 reads r * sampleInterval when it is named
// "time". Item 3 takes |column 1 + j column 2| as v, item 4 its phase in degrees, item 5 takes
// column 1 as v and squares the finished h. Throws platform::RangeError for an item outside
// 0..5 and the errors of AxisTransform; curve is unchanged then.
ProjectionAxes BuildProjection(const TZtLine& result, long double sampleInterval,
                               const CurveColumns& columns, const ProjectionSettings& settings,
                               TZtLine& curve);

// The state of one curve analysis window on a result (not owned; only read, must outlive it):
// the projected curve, the fit range (1-based rows of the projected curve), the fit curve and
// the texts of both memos. GUI thread only.
class CurveAnalysis {
public:
    // Names the columns, builds the projection with the settings' defaults (item 0, linear
    // axes) and resets the range to all rows.
    CurveAnalysis(const TZtLine& result, long double sampleInterval, std::int32_t dataKind);

    const CurveColumns& Columns() const { return columns_; }
    std::int32_t DataKind() const { return dataKind_; }
    const TZtLine& Curve() const { return curve_; }
    const TZtLine& FitCurve() const { return fit_; }
    std::int32_t RangeStart() const { return start_; }
    std::int32_t RangeEnd() const { return end_; }
    // Whether the range markers are shown (after a click, until a reset or a rebuild).
    bool MarkersShown() const { return markersShown_; }
    // x of both range ends in the form "0.000"; empty after a reset.
    const std::string& StartText() const { return startText_; }
    const std::string& EndText() const { return endText_; }
    // Of the last fit: A[0] .. A[terms - 1] (lowest order first) and the correlation coefficient.
    const std::vector<long double>& Coefficients() const { return coefficients_; }
    long double Correlation() const { return correlation_; }
    const std::vector<std::string>& FitMemo() const { return fitMemo_; }
    const std::vector<std::string>& StatisticsMemo() const { return statisticsMemo_; }

    // "Restore" and every change of the projection settings: rebuilds the curve from the
    // result; the fit curve and the markers are cleared, the range rows stay. Errors as
    // BuildProjection; the window state is unchanged then.
    ProjectionAxes Rebuild(const ProjectionSettings& settings);
    // Range rows 1..row count, no markers, empty texts, the next click sets the end.
    void ResetRange();
    // A click at x while ranges are picked by mouse: the first row (from 1, at most n - 1)
    // whose x lies beyond the clicked x in the curve's direction becomes the end after a reset
    // (start 1), then alternately the start and the end; a range of one row widens to two, and
    // ends given in the wrong order are exchanged. Then fits at `order`. Nothing for a curve
    // of fewer than 2 rows.
    void Click(long double x, std::int32_t order);
    // Polynomial of order 0..9 (at most range-rows terms) through the range; the fit curve
    // gets its value at every row of the curve and the memo one line per coefficient and the
    // correlation coefficient. Nothing for a range of fewer than 2 rows. Errors of PolyFit pass
    // to the caller; fit curve and memo are unchanged then.
    void Fit(std::int32_t order);
    // y -= fit for every row of the curve when the fit curve has 3 rows or more; then the fit
    // curve and the markers are cleared.
    void SubtractFit();
    // Means, sample standard deviations (N - 1) and relative deviations of x and y over the
    // range; "n/a" for a relative deviation of a zero mean. Nothing for fewer than 2 rows.
    void CalculateStatistics();

private:
    // Rows from start to end, both included.
    std::int32_t RangeRows() const { return end_ - start_ + 1; }
    void ShowRange();

    const TZtLine& result_;  // not owned
    long double sampleInterval_;
    std::int32_t dataKind_;
    CurveColumns columns_;
    TZtLine curve_;
    TZtLine fit_;
    std::int32_t start_ = 1;
    std::int32_t end_ = 1;
    // 0 after a reset, 1: the next click sets the end, 2: the next click sets the start.
    std::int32_t clickState_ = 0;
    bool markersShown_ = false;
    std::string startText_;
    std::string endText_;
    std::vector<long double> coefficients_;
    long double correlation_ = 0.0L;
    std::vector<std::string> fitMemo_;
    std::vector<std::string> statisticsMemo_;
};
