#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "graph/z_strans.h"

class TZtContainer;
class TZtLine;
class Tztlinelist;

// The point cursor: walks the curves of a data container row by row and hands out the
// coordinates of the current point. Curves and rows are 1-based. The cursor reads the current
// row through the curve's checked access on every read and keeps no address into a curve, so
// a curve that grew or shrank is never read beside its block; a row outside the curve (and row
// 0, before a row is selected) reads the empty point (0, 0, 0).
//
// The container and curve list are not owned: the owner re-attaches the cursor (or attaches
// none) before either dies. GUI thread only.
class Tzoint {
public:
    explicit Tzoint(TZtContainer* container = nullptr);
    Tzoint(const Tzoint&) = delete;
    Tzoint& operator=(const Tzoint&) = delete;
    virtual ~Tzoint() = default;

    TZtContainer* Container() const { return container_; }
    Tztlinelist* Lines() const { return lines_; }
    std::int32_t CurrentRow() const { return currentRow_; }
    std::int32_t CurrentLine() const { return currentLine_; }
    // The z coordinate is the curve number (set by the graph control).
    bool ZFromLine = false;

    // AttachLines(its curve list, or none), then remembers the container.
    void AttachContainer(TZtContainer* container);
    // Row 0, curve 1; with a list, curve 1's data options are installed when it exists.
    virtual void AttachLines(Tztlinelist* lines);
    // Curve i (created when missing, as reading a curve does), row 0, and the curve's data
    // options installed into the program's TransformValues.
    void SelectLine(std::int32_t i);
    virtual void SelectRow(std::int32_t r);

    // Axis 1..3: the current point's value (axis 3 follows ZFromLine and the container's
    // ZMode); any other axis, and any failure to read, gives 0.
    virtual long double GetCoordinate(std::int32_t axis);
    // Writes v into element `axis` (1..3) of the current row; nothing without a current row.
    virtual void SetCoordinate(std::int32_t axis, long double v);
    // Widens [min, max] to the data of column `axis` (the container's GetRange); true when it
    // changed them. False without a container.
    virtual bool GetRange(std::int32_t axis, long double& min, long double& max);

    std::int32_t LineCount() const;
    // Rows of the current curve; 0 without one.
    std::int32_t RowCount() const;
    bool SameLength() const;
    // Curves 1..min(count, 8): Included := not flags[i - 1].
    void SetExcludedLines(std::span<const bool> flags);

    // The current curve, or none when the cursor has no list or the curve is not counted.
    const TZtLine* CurrentCurve() const;
    // The current row's values, or the empty point.
    TZpoint CurrentPoint() const;

protected:
    // Moves the cursor back to a place it held; installs that curve's data options when the
    // curve exists, creates nothing.
    void RestorePosition(std::int32_t line, std::int32_t row);
    // Installs curve i's data options (1 ECorrection, 2 AreaValue, 3 Cap0Value).
    static void InstallDataOptions(const TZtLine& line);

private:
    TZtContainer* container_ = nullptr;  // not owned
    Tztlinelist* lines_ = nullptr;       // not owned
    std::int32_t currentRow_ = 0;
    std::int32_t currentLine_ = 1;
};

// The finite values of one curve on one axis: the first in row order, the smallest and the
// largest. `any` is false when the curve has none.
struct ValueExtremes {
    bool any = false;
    long double first = 0;
    long double lo = 0;
    long double hi = 0;
};
// Widens `e` by the extremes of the rows after its own.
void Widen(ValueExtremes& e, const ValueExtremes& later);

// The cursor with one transform per axis. GetCoordinate, SetCoordinate and GetRange work in
// transformed units. Before every transform it installs its own constants into the program's
// TransformValues.
class Tzointtransform : public Tzoint {
public:
    using Tzoint::Tzoint;

    // Axis 1..3; platform::RangeError otherwise.
    void SetAxisTransform(std::int32_t axis, ttransform kind);
    ttransform AxisTransform(std::int32_t axis) const;
    void SetTransformParameters(long double offset, long double slope, long double xSlope);
    long double TransOffset() const { return transOffset_; }
    long double TransSlope() const { return transSlope_; }
    long double TransXSlope() const { return transXSlope_; }

    // Axes 1..3 transformed (axis 3 untransformed while ZFromLine); axes 4..6 are axes 1..3
    // transformed from the stored point alone (no curve number, no constant z). Other axes 0.
    long double GetCoordinate(std::int32_t axis) override;
    void SetCoordinate(std::int32_t axis, long double v) override;
    // Widens [min, max] to the transformed values of the shown curves (see the class comment
    // of Tzoint for the row rules). Non-finite values are passed over. True when it changed
    // min or max.
    bool GetRange(std::int32_t axis, long double& min, long double& max) override;
    // As GetCoordinate, with the values of `point` instead of the current row; axis 3 is
    // transformed even while ZFromLine.
    long double GetCoordinateAt(std::int32_t axis, const TZpoint& point);
    // The extremes of GetCoordinate(axis) over rows firstRow..lastRow (1-based, cut to the
    // curve's rows) of curve `curve` (which must exist), read row by row. Leaves the cursor on
    // that curve.
    ValueExtremes ScanExtremes(std::int32_t curve, std::int32_t axis, std::int32_t firstRow = 1,
                               std::int32_t lastRow = std::numeric_limits<std::int32_t>::max());
    // Where GetRange takes each curve's extremes from: a window that keeps them between paints
    // sets it while it computes its ranges. Empty: ScanExtremes.
    std::function<ValueExtremes(std::int32_t curve, std::int32_t axis)> CurveExtremes;

    // Puts the cursor's constants into the program's TransformValues.
    void InstallParameters() const;

private:
    OneBasedArray<ttransform, 3> transforms_{};
    long double transOffset_ = 0;
    long double transSlope_ = 0;
    long double transXSlope_ = 0;
};
