// The peak list of a result: automatic search, storage in "Peakresults" and markers.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "numerics/checked_array.h"
#include "numerics/k_analysis.h"
#include "numerics/k_arithm.h"
#include "numerics/peak_sweeps.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/micro_sign.h"
#include "platform/number_text.h"

namespace {

// The eleven stored values of a peak, in the order they are written.
struct StoredValue {
    const char* column;
    long double Tpeak::*field;
};
constexpr StoredValue kStoredValues[] = {
    {"Xtop", &Tpeak::TopX},     {"Ytop", &Tpeak::TopY},   {"Xright", &Tpeak::RightX},
    {"Yright", &Tpeak::RightY}, {"Xleft", &Tpeak::LeftX}, {"Yleft", &Tpeak::LeftY},
    {"Xbase", &Tpeak::BaseX},   {"Ybase", &Tpeak::BaseY}, {"height", &Tpeak::Height},
    {"width", &Tpeak::Width},   {"area", &Tpeak::Area},
};

std::string CellName(const char* column, std::int32_t row) {
    return std::string(column) + "[" + std::to_string(row) + "]";
}

// The row list of "Peakresults"; the set's factory always gives the list parameter its rows.
Tdynamiclistparameters& PeakRows(Tmethodparameter& peakResults) {
    auto* rows = dynamic_cast<Tdynamiclistparameters*>(peakResults.ChildSet.get());
    if (rows == nullptr) throw std::logic_error("the parameter \"Peakresults\" has no row list");
    return *rows;
}

// The largest |value| of a column, from 1e-32 on, so that a proportional limit of an all-zero
// curve stays positive.
long double LargestMagnitude(const TZtLine& line, std::int32_t column) {
    long double largest = 1e-32L;
    for (std::int32_t row = 1; row <= line.Count(); ++row)
        largest = std::max(largest, std::fabs(line.Get(column, row)));
    return largest;
}

// A minimum of "proportional" mode (choice index 0) scales with the curve's largest |value|.
long double Minimum(Tmethodparameters& settings, const char* mode, const char* value,
                    const TZtLine& line, std::int32_t column) {
    const long double minimum = settings.ParamByName(value).Working.Value;
    if (settings.ParamByName(mode).Working.Index == 0)
        return minimum * LargestMagnitude(line, column);
    return minimum;
}

// The search settings of a peak analysis set for this line, and its "Smoothing" level.
Ranalysisproperties SearchProperties(Tmethodparameters& settings, const TZtLine& line,
                                     std::int32_t& smoothing) {
    Ranalysisproperties properties;
    properties.MinimumWidth = Minimum(settings, "Width mode", "Minimum width", line, 1);
    properties.MinimumHeight = Minimum(settings, "Height mode", "Minimum height", line, 2);
    properties.ConstructionMode = settings.ParamByName("Construct from").Working.Index;
    properties.FindMethod = settings.ParamByName("Find method").Working.Index;
    properties.Sensitivity = settings.ParamByName("Sensitivity").Working.IntValue;
    smoothing = settings.ParamByName("Smoothing").Working.Index;
    return properties;
}

// The sweep's y values (0-based) as the search reads them: negated on a falling sweep, whose
// peaks are minima, so that every peak is a maximum.
std::vector<long double> SearchedY(const TZtLine& sweep, bool& falling) {
    const std::int32_t n = sweep.Count();
    std::vector<long double> y(static_cast<std::size_t>(n));
    for (std::int32_t p = 0; p < n; ++p) y[static_cast<std::size_t>(p)] = sweep.Get(2, p + 1);
    falling = sweep.Get(1, 2) < sweep.Get(1, 1);
    if (falling)
        for (long double& v : y) v = -v;
    return y;
}

// A candidate is delimited by the set's construction, find method and sensitivity.
void TakeSearchSettings(Tpeak& peak, const Ranalysisproperties& properties) {
    peak.ConstructionMode = properties.ConstructionMode;
    peak.FindMethod = properties.FindMethod;
    peak.Sensitivity = properties.Sensitivity;
}

void AppendRows(const TZtLine& source, std::int32_t first, std::int32_t last, TZtLine& target) {
    for (std::int32_t row = first; row <= last; ++row)
        target.Append(source.Get(1, row), source.Get(2, row), 0.0L);
}

// Smooths the sweep's y at the level of "Smoothing", but not across the rows where the scan's
// end meets its start (startRow, 1-based; nothing meets at 1). Those were measured a scan
// apart: the first scan starts from rest, so its currents jump there, and a smoothing across
// the jump swings above the later points, which the search took for a peak.
void SmoothWithoutTheSeam(TZtLine& sweep, std::int32_t level, std::int32_t startRow) {
    const std::int32_t n = sweep.Count();
    if (startRow <= 1 || startRow > n) {
        SmoothLineSG(sweep, level);
        return;
    }
    TZtLine end(startRow - 1);
    TZtLine start(n - startRow + 1);
    AppendRows(sweep, 1, startRow - 1, end);
    AppendRows(sweep, startRow, n, start);
    SmoothLineSG(end, level);
    SmoothLineSG(start, level);
    for (std::int32_t row = 1; row < startRow; ++row) sweep.Put(2, row, end.Get(2, row));
    for (std::int32_t row = startRow; row <= n; ++row)
        sweep.Put(2, row, start.Get(2, row - startRow + 1));
}

// Whether positions first..last (0-based) of the sweep's y compare points across the row where
// the scan's end meets its start (position start; none below 1) although the current jumps
// there: by more than twice the larger step beside it. Where the end meets the start the curve
// goes on across, and a peak at the start potential is one peak.
bool AcrossAJump(std::span<const long double> y, std::int32_t start, std::int32_t first,
                 std::int32_t last) {
    const auto n = static_cast<std::int32_t>(y.size());
    if (start < 1 || start >= n || first > start - 1 || last < start) return false;
    const long double jump = std::fabs(At(y, start) - At(y, start - 1));
    long double step = 0.0L;
    if (start >= 2) step = std::fabs(At(y, start - 1) - At(y, start - 2));
    if (start + 1 < n) step = std::max(step, std::fabs(At(y, start + 1) - At(y, start)));
    return jump > 2.0L * step;
}

// Sensitivity near the ends of a sweep can push the ends outside it; they are clamped to the
// sweep's rows that the ends' slopes and points are both read at (1..n - 1). A peak whose ends
// then meet or cross cannot be delimited.
bool ClampEnds(std::int32_t& left, std::int32_t& right, std::int32_t n) {
    if (n < 2) return false;
    left = std::clamp(left, 1, n - 1);
    right = std::clamp(right, 1, n - 1);
    return left < right;
}

// Height, width and area of a delimited peak; negated on a falling sweep, whose y was negated.
void Measure(std::span<const long double> x, std::span<const long double> ys, std::int32_t left,
             std::int32_t right, bool falling, Tpeak& peak) {
    peak.Height = peak.TopY - peak.BaseY;
    peak.Width = peak.RightX - peak.LeftX;
    const long double mid = (At(ys, right) + At(ys, left)) / 2.0L;
    long double sum = 0.0L;
    for (std::int32_t p = left; p <= right; ++p) sum += At(ys, p) - mid;
    // The search assumes a constant x step.
    peak.Area = std::fabs((At(x, 2) - At(x, 1)) * sum);
    if (falling) {
        peak.Height = -peak.Height;
        peak.Width = -peak.Width;
    }
}

// The arrays the ends of a candidate are searched on.
struct EndSearch {
    std::span<const long double> ys;  // y, smoothed
    std::span<const long double> d1;  // its derivative, smoothed
    std::int32_t n;
    bool rising;  // the sweep's x rises
};

// The run of points a walk from the top has made since the last point whose rising flag was
// `resetWhenRising`; the walk ends once the run passes the sensitivity.
std::int32_t NextRun(std::int32_t run, bool risingHere, bool resetWhenRising) {
    return risingHere == resetWhenRising ? 0 : run + 1;
}

// The top index is a row of the sweep but also serves as a position of the arrays, and so do
// the ends found from it: the scans below keep that double reading.
std::int32_t LeftEnd(const EndSearch& e, const Tpeak& peak) {
    const std::int32_t s = peak.Sensitivity;
    const bool secondDerivative = peak.FindMethod == 1;
    std::int32_t j = peak.TopIndex - 2;
    std::int32_t c = 0;
    long double m = 1e-21L;
    std::int32_t run = 0;
    if (j > 0) {
        do {
            --j;
            if (m > 1e-20L) ++c;
            if (!secondDerivative) {
                c = 8;
                run = NextRun(run, IsRising(j - 1, 5, e.ys), true);
            } else {
                if (At(e.d1, j) > m) {
                    m = At(e.d1, j);
                    c = 0;
                }
                run = NextRun(run, IsRising(j - 1, 5, e.d1), e.rising);
            }
        } while (!((c > 3 && run > s) || j < 1));
    }
    return j + s / 2;
}

std::int32_t RightEnd(const EndSearch& e, const Tpeak& peak) {
    const std::int32_t s = peak.Sensitivity;
    const bool secondDerivative = peak.FindMethod == 1;
    std::int32_t j = peak.TopIndex + 2;
    std::int32_t c = 0;
    long double m = 0.0L;
    std::int32_t run = 0;
    do {
        ++j;
        if (At(e.d1, j) < m) {
            m = At(e.d1, j);
            c = 0;
        }
        if (m < -1e-20L) ++c;
        if (!secondDerivative) {
            c = 8;
            run = NextRun(run, IsRising(j - 1, 5, e.ys), false);
        } else {
            run = NextRun(run, IsRising(j - 1, 5, e.d1), e.rising);
        }
    } while (!((c > 3 && run > s) || j >= e.n - 1));
    return j - s / 2;
}

// The peak's top, ends and base point by its construction mode: a line between both ends, or
// a tangent from one end (mode 1 from the left, mode 2 from the right) that moves the other
// end under the top.
void ConstructBaseline(const TZtLine& sweep, const EndSearch& e, std::int32_t& left,
                       std::int32_t& right, Tpeak& peak) {
    const std::int32_t t = peak.TopIndex;
    peak.LeftSlope = At(e.d1, left);
    peak.RightSlope = At(e.d1, right);
    peak.TopX = sweep.Get(1, t);
    peak.TopY = sweep.Get(2, t);
    switch (peak.ConstructionMode) {
        case 0: {
            peak.LeftX = sweep.Get(1, left);
            peak.LeftY = sweep.Get(2, left);
            peak.RightX = sweep.Get(1, right);
            peak.RightY = sweep.Get(2, right);
            long double dx = peak.RightX - peak.LeftX;
            if (std::fabs(dx) < 1e-20L) dx = 1e-20L;
            const long double k = (peak.RightY - peak.LeftY) / dx;
            peak.BaseX = peak.TopX;
            peak.BaseY = k * peak.TopX + peak.RightY - k * peak.RightX;
            break;
        }
        case 1: {
            peak.LeftX = sweep.Get(1, left);
            peak.LeftY = sweep.Get(2, left);
            const long double rise = (peak.TopX - peak.LeftX) * peak.LeftSlope;
            peak.RightX = peak.TopX;
            peak.RightY = e.rising ? peak.LeftY + rise : peak.LeftY - rise;
            peak.BaseX = peak.RightX;
            peak.BaseY = peak.RightY;
            right = t;
            break;
        }
        case 2: {
            peak.RightX = sweep.Get(1, right);
            peak.RightY = sweep.Get(2, right);
            const long double fall = (peak.RightX - peak.TopX) * peak.RightSlope;
            peak.LeftX = peak.TopX;
            peak.LeftY = e.rising ? peak.RightY - fall : peak.RightY + fall;
            peak.BaseX = peak.LeftX;
            peak.BaseY = peak.LeftY;
            left = t;
            break;
        }
        default:
            break;
    }
}

// A noisy sweep of a long run has far more strict local maxima than the list may hold; its
// candidates are delimited and filtered in batches of this size, which gives the same peaks.
constexpr std::int32_t kCandidateBatch = 256;

}  // namespace

// The arrays the ends of every candidate of one sweep are found on.
struct Tpeaklist::SweepShape {
    std::vector<long double> x;   // x of the sweep
    std::vector<long double> ys;  // y (negated on a falling sweep), 5-point smoothed
    std::vector<long double> d1;  // dy/dx of ys, 5-point smoothed
    bool rising = false;

    SweepShape(const TZtLine& sweep, std::span<const long double> y)
        : x(y.size()), ys(y.begin(), y.end()), d1(y.size()) {
        const std::int32_t n = static_cast<std::int32_t>(y.size());
        for (std::int32_t p = 0; p < n; ++p) x[static_cast<std::size_t>(p)] = sweep.Get(1, p + 1);
        SmoothArraySG(ys, 1);
        Derivative5(n, x, ys, d1);
        SmoothArraySG(d1, 1);
        rising = At(x, 0) < At(x, 1);
    }
};

std::unique_ptr<Tpeak> Tpeaklist::NewItem() { return std::make_unique<Tpeak>(); }

Tpeak& Tpeaklist::AddPeak(std::int32_t topIndex) {
    Tpeak& peak = Peak(Count() + 1);
    peak.TopIndex = topIndex;
    return peak;
}

void Tpeaklist::RequireSearchableLine(const TZtLine& line) {
    const std::int32_t n = line.Count();
    for (std::int32_t row = 1; row <= n; ++row) {
        for (const std::int32_t column : {1, 2}) {
            const long double v = line.Get(column, row);
            if (!std::isfinite(v))
                throw EMathError("peak search: row " + platform::IntToStr(row) + " holds " +
                                 (std::isnan(v) ? "NaN" : "an infinite value") + " as its " +
                                 (column == 1 ? "x" : "y") +
                                 " (remove or correct the point before searching)");
        }
    }
    for (std::int32_t row = 2; row <= n; ++row)
        if (line.Get(1, row) != line.Get(1, 1)) return;
    throw EMathError(
        "peak search: every row has the same x, so the curve has no sweep to search "
        "(search a curve against potential or time)");
}

void Tpeaklist::Search(const TZtLine& line, Tmethodparameters& settings) {
    const std::int32_t n = line.Count();
    Clear();
    // Checked here, so that a bad row is named by its own number.
    if (n >= 2) RequireSearchableLine(line);
    // The rising sweep first: rows second+1..n followed by 1..first are one continuous sweep
    // in the direction of the first one, rows first+1..second the other.
    TZtLine working(n);
    const SweepTurns turns = SplitSweeps(line, working);
    SearchSplit(working, RisingSweepEnd(turns, n), ScanStartRow(turns, n), settings);
}

void Tpeaklist::SearchSplit(const TZtLine& line, std::int32_t firstSweepEnd,
                            std::int32_t scanStartRow, Tmethodparameters& settings) {
    const std::int32_t n = line.Count();
    std::int32_t smoothing = 0;
    const Ranalysisproperties properties = SearchProperties(settings, line, smoothing);
    Clear();
    BranchStart = 0;
    if (n >= 2) {
        RequireSearchableLine(line);
        const std::int32_t end = std::clamp(firstSweepEnd, 0, n);
        TZtLine first(n);
        TZtLine second(n);
        AppendRows(line, 1, end, first);
        AppendRows(line, end + 1, n, second);
        // The scan's start as a row of the sweep that holds it.
        const std::int32_t startInSecond = scanStartRow > end ? scanStartRow - end : 1;
        const auto analyse = [&](TZtLine& sweep, std::int32_t startRow) {
            if (smoothing != 0) SmoothWithoutTheSeam(sweep, smoothing, startRow);
            scanStart_ = startRow;
            SearchBranch(sweep, properties);
            scanStart_ = 1;
            BranchStart = Count();
        };
        analyse(first, scanStartRow <= end ? scanStartRow : 1);
        if (second.Count() >= 3) analyse(second, startInSecond);
        sweep_ = nullptr;

        DropSmallPeaks(1);
        DropRepeatedPeaks();
    }
    // Written also when nothing was found, so that stored rows never outlive the search that
    // could not confirm them.
    BranchStart = Count();
    WriteResults(settings);
}

std::optional<Tpeak> Tpeaklist::MeasureAt(const TZtLine& sweep, std::int32_t topIndex,
                                          Tmethodparameters& settings, std::int32_t scanStartRow) {
    const std::int32_t n = sweep.Count();
    // The rows SearchBranch takes candidates from; its end scans stay inside the sweep there.
    if (topIndex < 9 || topIndex > n - 6) return std::nullopt;
    RequireSearchableLine(sweep);
    std::int32_t smoothing = 0;
    const Ranalysisproperties properties = SearchProperties(settings, sweep, smoothing);
    TZtLine work(n);
    AppendRows(sweep, 1, n, work);
    if (smoothing != 0) SmoothWithoutTheSeam(work, smoothing, scanStartRow);
    bool falling = false;
    const std::vector<long double> y = SearchedY(work, falling);
    Tpeaklist list;
    list.scanStart_ = scanStartRow;
    TakeSearchSettings(list.AddPeak(topIndex), properties);
    list.sweep_ = &work;
    list.DelimitCandidates(SweepShape(work, y), falling);
    list.sweep_ = nullptr;
    if (list.Count() == 0) return std::nullopt;
    return *list.GetItem(1);
}

void Tpeaklist::SearchBranch(const TZtLine& sweep, const Ranalysisproperties& properties) {
    const std::int32_t n = sweep.Count();
    if (n < 2) return;
    sweep_ = &sweep;
    bool falling = false;
    const std::vector<long double> y = SearchedY(sweep, falling);
    MinimumHeight = properties.MinimumHeight;
    MinimumWidth = properties.MinimumWidth;
    Window = 5;
    HalfWindow = 2;
    const std::int32_t h = HalfWindow;
    const auto at = [&](std::int32_t p) { return y[static_cast<std::size_t>(p)]; };
    std::unique_ptr<SweepShape> shape;
    const auto delimitBatch = [&] {
        if (Count() == BranchStart) return;
        if (!shape) shape = std::make_unique<SweepShape>(sweep, y);
        const std::int32_t first = BranchStart + 1;
        DelimitCandidates(*shape, falling);
        DropSmallPeaks(first);
        BranchStart = Count();
    };
    const std::int32_t lastTop = n - h - 5;
    for (std::int32_t p = h + 6; p <= lastTop; ++p) {
        const long double top = at(p);
        if (!(top > at(p - 2) && top > at(p - 1))) continue;
        // Readings that change by less than a converter step near the top of a finely stepped
        // peak repeat: a top of equal readings is one candidate, at its middle.
        std::int32_t end = p;
        while (end < lastTop && at(end + 1) == top) ++end;
        const std::int32_t first = p;
        p = end;
        // The smoothing leaves the rows next to the scan's start as measured, and a jump there
        // lifts them above the scan's end: no top is compared across it.
        if (top > at(end + 1) && top > at(end + 2) &&
            !AcrossAJump(y, scanStart_ - 1, first - 2, end + 2)) {
            TakeSearchSettings(AddPeak(first + (end - first) / 2 + 1), properties);
            if (Count() - BranchStart >= kCandidateBatch) delimitBatch();
        }
    }
    delimitBatch();
}

void Tpeaklist::DropSmallPeaks(std::int32_t first) {
    std::int32_t i = first;
    while (i <= Count()) {
        const Tpeak& peak = *GetItem(i);
        if (peak.Height < MinimumHeight || peak.Width < MinimumWidth)
            Delete(i);
        else
            ++i;
    }
}

void Tpeaklist::DropRepeatedPeaks() {
    std::int32_t i = 2;
    while (i <= Count()) {
        const Tpeak& peak = *GetItem(i);
        bool repeated = false;
        for (std::int32_t earlier = 1; earlier < i && !repeated; ++earlier) {
            const Tpeak& first = *GetItem(earlier);
            repeated = first.LeftX == peak.LeftX && first.LeftY == peak.LeftY &&
                       first.RightX == peak.RightX && first.RightY == peak.RightY;
        }
        if (repeated)
            Delete(i);
        else
            ++i;
    }
}

void Tpeaklist::DelimitPeaks(bool falling, std::span<const long double> y) {
    if (y.size() < 2) return;
    DelimitCandidates(SweepShape(*sweep_, y), falling);
}

void Tpeaklist::DelimitCandidates(const SweepShape& shape, bool falling) {
    const EndSearch search{shape.ys, shape.d1, static_cast<std::int32_t>(shape.x.size()),
                           shape.rising};
    std::int32_t q = BranchStart + 1;
    while (q <= Count()) {
        Tpeak& peak = *GetItem(q);
        std::int32_t left = LeftEnd(search, peak);
        std::int32_t right = RightEnd(search, peak);
        if (!ClampEnds(left, right, search.n)) {
            Delete(q);
            continue;
        }
        TightenBaseline(left, right, peak.TopIndex, shape.ys);
        ConstructBaseline(*sweep_, search, left, right, peak);
        Measure(shape.x, shape.ys, left, right, falling, peak);
        ++q;
    }
}

void Tpeaklist::WriteResults(Tmethodparameters& settings) {
    Tmethodparameter& peakResults = settings.ParamByName("Peakresults");
    Tdynamiclistparameters& rows = PeakRows(peakResults);
    rows.SetCount(Count());
    peakResults.Working.Rows = Count();
    rows.RebuildIndex();
    for (std::int32_t i = 1; i <= Count(); ++i) {
        const Tpeak& peak = *GetItem(i);
        for (const StoredValue& value : kStoredValues)
            rows.ParamByName(CellName(value.column, i)).Working.Value =
                static_cast<double>(peak.*value.field);
    }
}

void Tpeaklist::ReadResults(Tmethodparameters& settings) {
    Tmethodparameter& peakResults = settings.ParamByName("Peakresults");
    Tdynamiclistparameters& rows = PeakRows(peakResults);
    rows.RebuildIndex();
    SetCount(peakResults.Working.Rows);
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Tpeak& peak = *GetItem(i);
        for (const StoredValue& value : kStoredValues)
            peak.*value.field = rows.ParamByName(CellName(value.column, i)).Working.Value;
    }
}

void Tpeaklist::DrawMarkers(TZtContainer* container, bool clear, long double z) {
    if (container == nullptr) return;
    if (clear) container->Clear();
    std::int32_t lineNumber = container->LineCount() + 1;
    container->SetOwnOutlook(true);
    for (std::int32_t i = 1; i <= Count(); ++i, ++lineNumber) {
        const Tpeak& peak = *GetItem(i);
        TZtLine& marker = *container->GetLine(lineNumber);
        marker.Clear();
        marker.Append(peak.LeftX, peak.LeftY, z);
        marker.Append(peak.RightX, peak.RightY, z);
        marker.Append(peak.BaseX, peak.BaseY, z);
        marker.Append(peak.TopX, peak.TopY, z);
        container->AddLabel(0, FormatCurrent(peak.Height), peak.TopX, peak.TopY, z);
    }
}

std::string FormatCurrent(long double value) {
    struct Range {
        long double above;
        long double scale;
        const char* unit;
    };
    static constexpr Range kRanges[] = {
        {1.0L, 1.0L, " A"},
        {1e-3L, 1e3L, " mA"},
        {1e-6L, 1e6L,
         " \xC2\xB5"
         "A"},
        {1e-9L, 1e9L, " nA"},
        {1e-12L, 1e12L, " pA"},
        {-1.0L, 1e15L, " fA"},
    };
    const long double magnitude = std::fabs(value);
    const Range* range = &kRanges[std::size(kRanges) - 1];
    for (const Range& r : kRanges) {
        if (magnitude > r.above) {
            range = &r;
            break;
        }
    }
    std::string unit = range->unit;
    if (platform::MicroSign::Program().AsU() && unit ==
                                                    " \xC2\xB5"
                                                    "A")
        unit = " uA";
    return platform::FormatFloat("0.000", value * range->scale) + unit;
}
