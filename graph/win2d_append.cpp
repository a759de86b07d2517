// Drawing a growing curve's new rows over the kept picture: what the last picture on the
// device's bitmap was drawn from, and the check that only a curve's rows changed since.
#include "graph/win2d_append.h"

#include <cstring>
#include <exception>
#include <typeinfo>

#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "platform/micro_sign.h"

namespace {

// Extends the picture already on the device's bitmap by the new rows of one curve, or redraws it
// whole. KeepPicture records the settings, axes, mapping and curve states behind a picture, and
// NoteWalk records where the walk along a curve stopped. AppendRows compares that record with the
// present state before it draws. DrawOverLast tries AppendRows first and falls back to
// ForgetPicture and Draw. They share kept_, which ForgetPicture creates, so it must have run
// before KeepPicture or AppendRows.
template <class Owner>
void AddProperties(std::vector<PropertyValue>& values, const Owner& owner) {
    for (const PropertyInfo<Owner>& property : Owner::Properties())
        values.push_back(property.get(owner));
}

// The axis as it decides the picture: range, mapping, ticks and labels.
bool SameAxis(const axis& a, const axis& b) {
    // Limits are compared exactly, without a tolerance: a slightly moved limit would shift the
    // rows already drawn.
    return a.FirstValue == b.FirstValue && a.LastValue == b.LastValue && a.Minimum == b.Minimum &&
           a.Maximum == b.Maximum && a.StartPosition == b.StartPosition &&
           a.EndPosition == b.EndPosition && a.OriginValue == b.OriginValue && a.Scale == b.Scale &&
           a.FirstMinorTick == b.FirstMinorTick && a.MinorStep == b.MinorStep &&
           a.Reversed == b.Reversed && a.ExponentForm == b.ExponentForm &&
           a.IntegerSteps == b.IntegerSteps && a.TickCount == b.TickCount && a.Ticks == b.Ticks &&
           a.TickLabels == b.TickLabels && a.LabelSuffix == b.LabelSuffix && a.Unit == b.Unit;
}

bool SameRect(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Equal stored images of the 80-bit values (NaN equals NaN); the padding is not compared.
bool SameValues(const std::array<long double, 3>& a, const std::array<long double, 3>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], 10) != 0) return false;
    return true;
}

// The values of row `row` (1-based; none for 0), columns 1..3.
std::array<long double, 3> RowValues(const TZtLine& line, std::int32_t row) {
    // Zero-filled, so an empty curve gives 0, 0, 0 and two empty states compare equal.
    std::array<long double, 3> values{};
    if (row >= 1)
        for (std::int32_t column = 1; column <= 3; ++column)
            values[static_cast<std::size_t>(column - 1)] = line.Get(column, row);
    return values;
}

// Read the same way when a picture is kept and when it is checked. The kept pointer serves as
// identity only; AppendRows dereferences the freshly taken one.
KeptCurve CurveState(const TZtLine& line) {
    KeptCurve c;
    c.line = &line;
    c.changeCount = line.ChangeCount();
    c.rewriteCount = line.RewriteCount();
    c.rows = line.Count();
    c.shown = line.Visible && line.Included;
    c.options = {line.DataOptions[1], line.DataOptions[2], line.DataOptions[3]};
    c.lastRow = RowValues(line, c.rows);
    return c;
}

// Whether the containers drawn over data (its slave, the slave's slave ...) hold no row and no
// label, so that they add nothing to a picture.
bool SlavesDrawNothing(TZtContainer& data) {
    // Stops at the end of the chain or where it comes back to data, so a ring through data ends
    // too.
    for (TZtContainer* slave = data.SlaveContainer(); slave != nullptr && slave != &data;
         slave = slave->SlaveContainer()) {
        // Even a label that is not Shown counts, which at worst costs a whole redraw.
        if (slave->LabelList().Count() != 0) return false;
        for (std::int32_t i = 1; i <= slave->LineCount(); ++i)
            if (slave->LineList().Items(i)->Count() != 0) return false;
    }
    return true;
}

}  // namespace

// Later calls keep the old contents, but valid = false stops AppendRows from using them.
// KeepPicture does not touch walkedCurve, so the 0 set here makes a picture that noted no walk
// fail the check for an append.
void win2d::ForgetPicture() {
    if (kept_ == nullptr) kept_ = std::make_unique<KeptPicture>();
    kept_->valid = false;
    kept_->walkedCurve = 0;
}

// Each walk overwrites the one before, so after a whole picture the last walked curve remains. The
// trail is taken while the walk's state is still on the device: callers that fold columns switch
// folding off afterwards.
void win2d::NoteWalk(std::int32_t curve, std::int32_t rows) {
    if (kept_ == nullptr) return;
    kept_->walkedCurve = curve;
    kept_->walkedRows = rows;
    kept_->trail = Device().Trail();
}

// Flattens the settings into one list in a fixed order, so that a single comparison covers them. A
// setting that changes pixels but is absent here would let AppendRows draw over an outdated
// picture.
std::vector<PropertyValue> win2d::PictureSettings() const {
    const TZtAattributes& a = Attributes();
    std::vector<PropertyValue> values;
    AddProperties(values, a.mlegends);
    AddProperties(values, a.mcoloretc);
    AddProperties(values, a.mdataoutlook);
    AddProperties(values, a.maxisoutlook);
    for (const Taxisparameters* settings :
         {&a.maxisoutlook.Xaxis, &a.maxisoutlook.Yaxis, &a.maxisoutlook.Zaxis})
        AddProperties(values, *settings);
    for (std::int32_t i = 0; i < Tcoloretc::kColorCount - 4; ++i)
        values.emplace_back(a.mcoloretc.IndexedColor(i));
    for (bool hidden : a.mhiddenlines.elements) values.emplace_back(hidden);
    const TZtContainer* data = graph_.DataContainer;
    values.emplace_back(data != nullptr && data->OwnOutlookOn());
    if (data != nullptr && data->OwnOutlookOn()) AddProperties(values, *data->OwnOutlook());
    values.emplace_back(data != nullptr ? data->ZMode : 0);
    values.emplace_back(data != nullptr ? data->ZConstant : 0.0L);
    values.emplace_back(graph_.Cursor.ZFromLine);
    for (std::int32_t v :
         {XColumn, YColumn, ZColumn, PickedLine, PickedRow, ShownYAxes, std::int32_t{PointLabels}})
        values.emplace_back(v);
    for (bool flag : {swapped_, ShowPickedPoint, ShowPickedLabel, SummarizeLongCurves,
                      graph_.SegmentLines, graph_.ThinLongLines, graph_.DualPanes})
        values.emplace_back(flag);
    return values;
}

void win2d::KeepPicture() {
    KeptPicture& k = *kept_;
    // The early return below leaves valid as it was, so after ForgetPicture the next pass draws
    // whole. The typeid test compares the exact type and turns away classes derived from win2d.
    TZtContainer* data = graph_.DataContainer;
    // The variants draw their layers otherwise; only the plain window's picture is kept.
    if (!Device().BitmapInUse || typeid(*this) != typeid(win2d) || data == nullptr) return;
    k.settings = PictureSettings();
    Device().GetDrawRect(k.drawRect);
    k.xAxis = XAxis;
    k.yAxis = YAxis;
    k.mapping = {DataScaleX,    static_cast<long double>(DataOriginX),
                 DataScaleY,    static_cast<long double>(DataOriginY),
                 PercentScaleX, PercentScaleY};
    k.container = data;
    k.slavesBlank = SlavesDrawNothing(*data);
    k.curves.clear();
    for (std::int32_t i = 1; i <= data->LineCount(); ++i)
        k.curves.push_back(CurveState(*data->LineList().Items(i)));
    // Set last, so that an exception while copying leaves a forgotten picture invalid.
    k.valid = true;
}

// Returns true when the bitmap shows the present rows, false when a whole picture is needed. The
// curve is continued only after the last test has passed.
bool win2d::AppendRows() {
    KeptPicture& k = *kept_;
    TZtContainer* data = graph_.DataContainer;
    if (!k.valid || data != k.container || data == nullptr || k.walkedCurve < 1 ||
        data->LineCount() != static_cast<std::int32_t>(k.curves.size()))
        return false;
    const TZtAattributes& a = Attributes();
    const Tdataoutlook& o = data->OwnOutlookOn() ? *data->OwnOutlook() : a.mdataoutlook;
    // Layers drawn over the lines, or drawn from every row, come whole.
    if (!k.slavesBlank || !SlavesDrawNothing(*data) || data->LabelList().Count() != 0 ||
        a.mcoloretc.Torch || a.mdataoutlook.datafill || o.barstyle != 0 || o.datagrid ||
        o.bezierlines || ShowPickedPoint || ShowPickedLabel || PointLabels != 0)
        return false;
    // The walked curve is the last one with lines, and only it gained rows.
    const std::int32_t w = k.walkedCurve;
    const KeptCurve& old = k.curves[static_cast<std::size_t>(w - 1)];
    // The trail ends at row walkedRows. If the recorded curve has another count, as when rows
    // arrived between the walk and KeepPicture, the trail does not fit it.
    if (old.rows != k.walkedRows) return false;
    for (std::int32_t i = 1; i <= data->LineCount(); ++i) {
        const KeptCurve now = CurveState(*data->LineList().Items(i));
        const KeptCurve& was = k.curves[static_cast<std::size_t>(i - 1)];
        if (now.line != was.line || now.shown != was.shown || now.options != was.options)
            return false;
        // A later curve with rows lies over the walked one, and new lines would wrongly cover it.
        if (i > w && now.shown && now.rows > 0) return false;
        // Below this count DrawSymbols marks the rows, and an append draws no symbols.
        if (o.symbolstyle != 0 && now.shown && now.rows < kNoSymbolsRows) return false;
        // Other curves must be unchanged. The walked one may grow: with 5000 rows kept and 5200
        // now, row 5000 must still hold its kept values, because the new line starts there.
        if (i != w) {
            if (now.changeCount != was.changeCount) return false;
        } else if (now.rewriteCount != was.rewriteCount || now.rows < was.rows ||
                   !SameValues(RowValues(*now.line, was.rows), was.lastRow)) {
            return false;
        }
    }
    // From twice kThinningRows on, DrawLines skips rows, so a continued full walk would differ
    // from a whole picture.
    const std::int32_t rows = data->LineList().Items(w)->Count();
    // Sweep segments are never thinned.
    if (!graph_.SegmentLines && graph_.ThinLongLines && rows / kThinningRows >= 2) return false;

    // The axes are prepared before they are compared, since new rows may widen an automatic range
    // and so move every old pixel.
    PrepareAxes();
    PixelRect rect;
    Device().GetDrawRect(rect);
    const std::array<long double, 6> mapping = {
        DataScaleX,    static_cast<long double>(DataOriginX),
        DataScaleY,    static_cast<long double>(DataOriginY),
        PercentScaleX, PercentScaleY};
    if (!SameRect(rect, k.drawRect) || mapping != k.mapping || !SameAxis(XAxis, k.xAxis) ||
        !SameAxis(YAxis, k.yAxis) || PictureSettings() != k.settings)
        return false;
    if (rows == old.rows) return true;  // the picture is the same
    Tzointtransform& cursor = graph_.Cursor;
    // The graph's cursor is shared with picking and drawing and may still be attached to another
    // container.
    cursor.AttachLines(&data->LineList());
    cursor.AttachContainer(data);
    if (graph_.SegmentLines && !SegmentsGoOn(cursor, w, old.rows)) return false;

    const Taxisparameters& xs = HorizontalSettings();
    const Taxisparameters& ys = VerticalSettings();
    if (!xs.autoscale || !ys.autoscale || !a.maxisoutlook.Zaxis.autoscale) {
        ClipToDataRect();
        if (xs.autoscale) XAxis.Reset();
        if (ys.autoscale) YAxis.Reset();
    }
    // ContinueLine and DrawSegments read the appearance through Outlook(), so it is set around the
    // call.
    outlook_ = &o;
    Device().SelectPen(1);
    ContinueLine(cursor, w, old.rows + 1, k.trail);
    outlook_ = nullptr;
    // This overwrites what old refers to, so it follows the last use of old.rows. The new count
    // matches the walkedRows that ContinueLine noted, as the next append requires.
    k.curves[static_cast<std::size_t>(w - 1)] = CurveState(*data->LineList().Items(w));
    // The pens may have changed the data colour as a whole picture does.
    k.settings = PictureSettings();
    return true;
}

void win2d::DrawOverLast() {
    if (kept_ == nullptr) ForgetPicture();
    try {
        if (AppendRows()) return;
    } catch (const std::exception&) {
        // The whole picture below tells the failure, once.
    }
    ForgetPicture();
    // An append that failed midway may have left folding or a clip behind; with a clip still set,
    // the background would not cover the whole old picture.
    Device().SetColumnFolding(false);
    Device().SetClipPolygon({});
    Device().FillBackground();
    Draw();
}
