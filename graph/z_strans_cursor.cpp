/*
 * Moves a cursor over the curves and rows of a list, reads and writes coordinates there, plain or
 * through a transform for each axis, and widens axis ranges to cover the data. A curve is selected
 * first and a row after it, since selecting a curve clears the row. Selecting also copies the
 * curve's data options into the program-wide TransformValues, while the cursor's own slope and
 * offsets are installed again before each transform. When two cursors take turns, the options of
 * the curve selected last therefore apply to both.
 */
#include "graph/z_strans_cursor.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "graph/z_data.h"
#include "platform/errors.h"

namespace {

constexpr long double kRangeMargin = 1e-15L;
constexpr long double kRangeWidening = 0.05L;
constexpr long double kRangeEndShare = 1.0L / 400;
constexpr std::size_t kExcludableLines = 8;

bool Counts(const TZtLine& line) { return line.Visible && line.Included; }

}  // namespace

Tzoint::Tzoint(TZtContainer* container) { AttachContainer(container); }

void Tzoint::AttachContainer(TZtContainer* container) {
    AttachLines(container != nullptr ? &container->LineList() : nullptr);
    container_ = container;
}

void Tzoint::AttachLines(Tztlinelist* lines) {
    currentRow_ = 0;
    currentLine_ = 1;
    lines_ = lines;
    // Attaching only reads: an empty list gets no curve from it.
    if (lines_ != nullptr && lines_->Count() >= 1) InstallDataOptions(*lines_->Items(1));
}

// The row goes back to 0, which is no row, so SelectRow must follow before stored coordinates can
// be read.
void Tzoint::SelectLine(std::int32_t i) {
    currentLine_ = i;
    currentRow_ = 0;
    if (lines_ != nullptr) InstallDataOptions(*lines_->GetLine(i));
}

// Not checked here; the readers and writers compare the row with the curve's length themselves.
void Tzoint::SelectRow(std::int32_t r) { currentRow_ = r; }

const TZtLine* Tzoint::CurrentCurve() const {
    if (lines_ == nullptr || currentLine_ < 1 || currentLine_ > lines_->Count()) return nullptr;
    return lines_->Items(currentLine_);
}

TZpoint Tzoint::CurrentPoint() const {
    const TZtLine* line = CurrentCurve();
    if (line == nullptr || currentRow_ < 1 || currentRow_ > line->Count()) return TZpoint{};
    return TZpoint{line->Get(1, currentRow_), line->Get(2, currentRow_), line->Get(3, currentRow_)};
}

// Axis 3 need not come from the data: ZFromLine or ZMode 1 gives the curve number, ZMode 2 the
// container's constant. An axis outside 1..3 or a read that throws gives 0, so callers can't tell
// a failure from a stored 0.
long double Tzoint::GetCoordinate(std::int32_t axis) {
    if (axis < 1 || axis > 3) return 0;
    try {
        if (axis == 3) {
            const std::int32_t zMode = container_ != nullptr ? container_->ZMode : 0;
            if (ZFromLine || zMode == 1) return currentLine_;
            // zMode is 2 only when a container supplied it, so container_ can't be null here.
            if (zMode == 2) return container_->ZConstant;
        }
        // The one column of a full row; a narrower line fails as reading its whole point does.
        const TZtLine* line = CurrentCurve();
        if (line != nullptr && line->Columns() >= 3 && currentRow_ >= 1 &&
            currentRow_ <= line->Count())
            return line->Get(axis, currentRow_);
        return CurrentPoint()[axis];
    } catch (const std::exception&) {
        return 0;
    }
}

// A wrong axis throws, but a missing curve or row is passed over silently. The stored column is
// written even where GetCoordinate answers axis 3 with the curve number or constant.
void Tzoint::SetCoordinate(std::int32_t axis, long double v) {
    if (axis < 1 || axis > 3) throw platform::RangeError();
    const TZtLine* line = CurrentCurve();
    if (line == nullptr || currentRow_ < 1 || currentRow_ > line->Count()) return;
    lines_->Items(currentLine_)->Put(axis, currentRow_, v);
}

bool Tzoint::GetRange(std::int32_t axis, long double& min, long double& max) {
    if (container_ == nullptr) return false;
    return container_->GetRange(axis, min, max);
}

std::int32_t Tzoint::LineCount() const { return lines_ != nullptr ? lines_->Count() : 0; }

std::int32_t Tzoint::RowCount() const {
    const TZtLine* line = CurrentCurve();
    return line != nullptr ? line->Count() : 0;
}

bool Tzoint::SameLength() const { return lines_ != nullptr && lines_->SameLength(); }

void Tzoint::SetExcludedLines(std::span<const bool> flags) {
    if (lines_ == nullptr) return;
    // Flag 0 belongs to curve 1. Curves beyond the flags given or beyond the eighth keep their
    // setting: three flags on five curves leave curves 4 and 5 alone.
    const std::size_t n =
        std::min({static_cast<std::size_t>(lines_->Count()), flags.size(), kExcludableLines});
    for (std::size_t i = 0; i < n; ++i)
        lines_->Items(static_cast<std::int32_t>(i + 1))->Included = !flags[i];
}

void Tzoint::RestorePosition(std::int32_t line, std::int32_t row) {
    currentLine_ = line;
    currentRow_ = row;
    // A scan leaves the options of the last curve it selected installed, so going back must
    // install this curve's again.
    if (const TZtLine* curve = CurrentCurve()) InstallDataOptions(*curve);
}

void Tzoint::InstallDataOptions(const TZtLine& line) {
    TransformValues& values = TransformValues::Program();
    values.ECorrection = line.DataOptions[1];
    values.AreaValue = line.DataOptions[2];
    values.Cap0Value = line.DataOptions[3];
}

void Tzointtransform::SetAxisTransform(std::int32_t axis, ttransform kind) {
    transforms_[axis] = kind;
}

ttransform Tzointtransform::AxisTransform(std::int32_t axis) const { return transforms_[axis]; }

void Tzointtransform::SetTransformParameters(long double offset, long double slope,
                                             long double xSlope) {
    transOffset_ = offset;
    transSlope_ = slope;
    transXSlope_ = xSlope;
}

void Tzointtransform::InstallParameters() const {
    TransformValues& values = TransformValues::Program();
    values.TransOffset = transOffset_;
    values.TransSlope = transSlope_;
    values.TransXSlope = transXSlope_;
}

long double Tzointtransform::GetCoordinate(std::int32_t axis) {
    // Axes 4 to 6 are the transformed stored columns 1 to 3: axis 6 reads column 3 even when
    // ZFromLine or ZMode puts something else on axis 3.
    if (axis >= 4 && axis <= 6) return GetCoordinateAt(axis - 3, CurrentPoint());
    const long double v = Tzoint::GetCoordinate(axis);
    if (axis < 1 || axis > 3) return v;
    const ttransform kind = transforms_[axis];
    // ZFromLine keeps the curve number untransformed, but ZMode 1 does not: with _log10 on axis 3,
    // curve 100 then gives 2.
    if ((axis == 3 && ZFromLine) || kind == ttransform::_linear) return v;
    long double transformed = v;
    InstallParameters();
    TransformValue(kind, CurrentPoint(), transformed);
    return transformed;
}

long double Tzointtransform::GetCoordinateAt(std::int32_t axis, const TZpoint& point) {
    if (axis < 1 || axis > 3) return 0;
    long double v = point[axis];
    const ttransform kind = transforms_[axis];
    if (kind == ttransform::_linear) return v;
    InstallParameters();
    TransformValue(kind, point, v);
    return v;
}

void Tzointtransform::SetCoordinate(std::int32_t axis, long double v) {
    if (axis < 1 || axis > 3) throw platform::RangeError();
    const ttransform kind = transforms_[axis];
    if (kind == ttransform::_linear) {
        Tzoint::SetCoordinate(axis, v);
        return;
    }
    const TZtLine* line = CurrentCurve();
    if (line == nullptr || CurrentRow() < 1 || CurrentRow() > line->Count()) return;
    InstallParameters();
    TZpoint point = CurrentPoint();
    ReverseTransform(axis, kind, point, v);
    // All three columns are stored because a reverse can change more than the edited axis;
    // _degrees, for one, moves both X and Y.
    for (std::int32_t c = 1; c <= 3; ++c) Tzoint::SetCoordinate(c, point[c]);
}

void Widen(ValueExtremes& e, const ValueExtremes& later) {
    // An empty result must not widen anything, as its bounds carry no value. e.first stays that of
    // the earlier part, so parts have to be merged in row order.
    if (!later.any) return;
    if (!e.any) {
        e = later;
        return;
    }
    e.lo = std::min(e.lo, later.lo);
    e.hi = std::max(e.hi, later.hi);
}

// Moves the cursor and leaves it on the last row read, so a caller that needs its position must
// save and restore it. The rows are cut to those that exist, and the values 5, NaN, 2, 9 give
// first 5, lo 2 and hi 9.
ValueExtremes Tzointtransform::ScanExtremes(std::int32_t curve, std::int32_t axis,
                                            std::int32_t firstRow, std::int32_t lastRow) {
    ValueExtremes e;
    SelectLine(curve);
    const std::int32_t rows = std::min(RowCount(), lastRow);
    for (std::int32_t r = std::max(firstRow, 1); r <= rows; ++r) {
        SelectRow(r);
        const long double v = GetCoordinate(axis);
        if (!std::isfinite(v)) continue;
        if (!e.any) {
            e = {true, v, v, v};
            continue;
        }
        e.lo = std::min(e.lo, v);
        e.hi = std::max(e.hi, v);
    }
    return e;
}

// min and max come in as the present range and are only ever widened; the result tells whether
// either changed. Untransformed axes are answered from curve numbers, the constant or the
// container where possible, and other cases go through the curves one by one.
bool Tzointtransform::GetRange(std::int32_t axis, long double& min, long double& max) {
    if (axis < 1 || axis > 3) return false;
    InstallParameters();
    const TZtContainer* container = Container();
    const std::int32_t zMode = container != nullptr ? container->ZMode : 0;
    const bool transformed =
        !(transforms_[axis] == ttransform::_linear || (axis == 3 && ZFromLine));
    if (!transformed) {
        // With curve numbers as z no data is read: four curves and a range of 2 to 3 give just
        // under 1 and just over 4.
        if (axis == 3 && (ZFromLine || zMode == 1)) {
            bool changed = false;
            if (min > 1) {
                min = 1 - kRangeMargin;
                changed = true;
            }
            if (max < LineCount()) {
                max = LineCount() + kRangeMargin;
                changed = true;
            }
            return changed;
        }
        if (axis == 3 && zMode == 2) {
            bool changed = false;
            if (container->ZConstant < min) {
                min = container->ZConstant - kRangeMargin;
                changed = true;
            }
            if (container->ZConstant > max) {
                max = container->ZConstant + kRangeMargin;
                changed = true;
            }
            return changed;
        }
        // The stored values as they are: the container's range, from kept extremes when given.
        if (!CurveExtremes) return Tzoint::GetRange(axis, min, max);
        if (container == nullptr) return false;
    }

    Tztlinelist* lines = Lines();
    if (lines == nullptr || lines->Count() == 0) return false;
    const TZtLine& last = *lines->Items(lines->Count());
    if (transformed ? lines->Items(1)->Count() == 0 && last.Count() == 0
                    : lines->Count() == 1 && last.Count() == 0)
        return false;
    // Saved because ScanExtremes moves the cursor; the returns above come before any move and need
    // no restoring.
    const std::int32_t savedLine = CurrentLine();
    const std::int32_t savedRow = CurrentRow();
    // The first finite value opens the range with a margin; every other finite value of a
    // shown curve widens it.
    bool found = false;
    long double lo = 0;
    long double hi = 0;
    for (std::int32_t i = 1; i <= lines->Count(); ++i) {
        const TZtLine& line = *lines->Items(i);
        if (!Counts(line) || line.Count() == 0) continue;
        // CurveExtremes replaces the scan, so it must deliver what ScanExtremes would: finite
        // values, already transformed when the axis has a transform.
        const ValueExtremes e = CurveExtremes ? CurveExtremes(i, axis) : ScanExtremes(i, axis);
        if (!e.any) continue;
        if (!found) {
            lo = e.first - kRangeMargin;
            hi = e.first + kRangeMargin;
            found = true;
        }
        lo = std::min(lo, e.lo);
        hi = std::max(hi, e.hi);
    }
    RestorePosition(savedLine, savedRow);
    if (!found || (min <= lo && max >= hi)) return false;
    const long double span = hi - lo;
    // Transformed ranges keep a share of their ends as well; the stored values a fixed margin.
    const long double loMargin = transformed ? std::fabs(lo) * kRangeEndShare : kRangeMargin;
    const long double hiMargin = transformed ? std::fabs(hi) * kRangeEndShare : kRangeMargin;
    // Each end moves only if the data passes it. Leaving the tiny opening margin aside,
    // transformed data from 100 to 200 in a range of 150 to 300 sets min to 100 - 5 - 0.25 = 94.75
    // and leaves max at 300.
    if (min > lo) min = lo - span * kRangeWidening - loMargin;
    if (max < hi) max = hi + span * kRangeWidening + hiMargin;
    return true;
}
