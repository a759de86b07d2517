// The interaction operations of the 2-D window: data-area tests, picking, the rubber band,
// zooming to a rectangle and dragging a picked point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "graph/curve_summary.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"

namespace {

// Relates pixel positions to the data: finds the curve point nearest to a pixel, tests plot areas,
// turns a rectangle into axis ranges and writes a dragged value into the picked row. PickPoint
// resets BestDistance and BestDy, and the search lowers them and leaves its hit in PickedLine,
// PickedRow and PickedOnZ. DragCoordinateTo works on that hit, so a pick comes first. Pixels
// become values by (pixel - origin) / scale.
constexpr std::int32_t kPickReach = 600;  // squared pixels: a point within about 24 pixels
constexpr std::int32_t kNoDistance = 2147483647;
constexpr std::int32_t kMinZoomWidth = 4;
// Curves longer than this are searched through their summaries.
constexpr std::int32_t kSummarizedPickRows = 4096;

bool Shown(const TZtLine& line) { return line.Visible && line.Included; }

}  // namespace

// The margins are fixed shares of the right and bottom edges, and the border itself counts as
// outside. With right = 1000, x = 151 and x = 899 are inside, 149 and 901 outside.
bool win2d::IsOutsidePlotBox(std::int32_t x, std::int32_t y) {
    PixelRect r;
    Device().GetDrawRect(r);
    const long double right = r.right, bottom = r.bottom;
    const bool inside =
        0.15L * right < x && x < 0.9L * right && 0.15L * bottom < y && y < 0.9L * bottom;
    return !inside;
}

// BestDistance is not reset here, so successive calls keep the best point of them all, and the
// result tells only whether this call found a nearer one. Each pass number has its own set of
// summaries.
bool win2d::SearchNearest(TZtContainer& container, std::int32_t x, std::int32_t y, bool onZ,
                          std::int32_t pass) {
    Tzointtransform& cursor = Graph().Cursor;
    CurveSummaries& kept = *pickSummaries_[pass];
    kept.BeginPaint();
    bool found = false;
    const std::int32_t curves = container.LineCount();
    for (std::int32_t i = 1; i <= curves; ++i) {
        const TZtLine& line = *container.LineList().Items(i);
        if (!Shown(line)) continue;
        cursor.SelectLine(i);
        const std::int32_t rows = line.Count();
        if (PixelsFromColumns() && rows > kSummarizedPickRows) {
            const CurveSummary& summary = kept.Get(cursor, line, i, XColumn, YColumn);
            const std::int32_t row =
                summary.FindNearest(cursor, {DataScaleX, DataOriginX, DataScaleY, DataOriginY}, x,
                                    y, BestDistance, BestDy);
            if (row > 0) {
                PickedLine = i;
                PickedRow = row;
                PickedOnZ = onZ;
                found = true;
            }
            continue;
        }
        for (std::int32_t j = 1; j <= rows; ++j) {
            cursor.SelectRow(j);
            const std::int64_t dx = PickGap(PixelX(cursor), x);
            const std::int64_t dy = PickGap(PixelY(cursor), y);
            // Computed in 64 bits: a gap of 50000 pixels squares to 2500000000, beyond 32 bits.
            const std::int64_t d = dx * dx + dy * dy;
            // Strictly less, so of equally near points the first one found stays. It also makes
            // the cast below fit, as d is then under a 32-bit value.
            if (d < BestDistance) {
                BestDistance = static_cast<std::int32_t>(d);
                BestDy = static_cast<std::int32_t>(dy);
                PickedLine = i;
                PickedRow = j;
                PickedOnZ = onZ;
                found = true;
            }
        }
    }
    kept.EndPaint();
    return found;
}

bool win2d::FindNearestPoint(TZtContainer& container, std::int32_t x, std::int32_t y) {
    // Cleared first, so a search without a hit leaves 0, which the drawing and dragging code
    // refuses.
    PickedLine = 0;
    PickedRow = 0;
    PickedOnZ = false;
    Tzointtransform& cursor = Graph().Cursor;
    cursor.AttachLines(&container.LineList());
    cursor.AttachContainer(&container);
    return SearchNearest(container, x, y, false, 0);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not.
bool win2d::IsInDataRect(const DrawPoint& pixel) {
    DrawPoint topLeft, bottomRight;
    ValuesToPixel(topLeft, XAxis.FirstValue, YAxis.LastValue);
    ValuesToPixel(bottomRight, XAxis.LastValue, YAxis.FirstValue);
    return topLeft.x <= pixel.x && pixel.x < bottomRight.x && topLeft.y <= pixel.y &&
           pixel.y < bottomRight.y;
}

void win2d::DrawRect(const DrawPoint& a, const DrawPoint& b) {
    Device().DrawFocusRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                           std::max(a.y, b.y));
}

void win2d::ZoomToRect(const DrawPoint& a, const DrawPoint& b) {
    const std::int32_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
    const std::int32_t y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
    // A rectangle less than 4 pixels wide changes nothing, so a mere click does not zoom.
    if (x2 - x1 < kMinZoomWidth) return;
    long double vx1 = (x1 - DataOriginX) / DataScaleX;
    long double vx2 = (x2 - DataOriginX) / DataScaleX;
    // With DataOriginY = 400 and DataScaleY = -50, rows 100 and 300 give 6 and 2, hence the range
    // 2 to 6 set below.
    long double vy1 = (y1 - DataOriginY) / DataScaleY;
    long double vy2 = (y2 - DataOriginY) / DataScaleY;
    if (XAxis.Reversed) std::swap(vx1, vx2);
    if (YAxis.Reversed) std::swap(vy1, vy2);
    Taxisparameters& across = HorizontalSettings();
    Taxisparameters& up = VerticalSettings();
    across.autoscale = false;
    up.autoscale = false;
    across.min = vx1;
    across.max = vx2;
    up.min = vy2;  // the lower pixel row is the larger value
    up.max = vy1;
}

// With swapped axes the vertical direction belongs to coordinate 1.
void win2d::DragPointTo(long double y) { DragCoordinateTo(swapped_ ? 1 : 2, y); }

void win2d::DragCoordinateTo(std::int32_t coordinate, long double y) {
    TZtContainer* data = Graph().DataContainer;
    if (data == nullptr || !HasData(data)) return;
    Tzointtransform& cursor = Graph().Cursor;
    cursor.AttachLines(&data->LineList());
    cursor.AttachContainer(data);
    if (PickedLine < 1 || PickedRow < 1 || PickedLine > data->LineCount()) return;
    // A live run's rows are followed by other copies of the run; they stay as measured.
    if (data->LineList().Items(PickedLine)->Recording) return;
    cursor.SelectLine(PickedLine);
    cursor.SelectRow(PickedRow);
    // y is a pixel row, turned back into a value before it is stored.
    cursor.SetCoordinate(coordinate, (y - DataOriginY) / DataScaleY);
}

// The limit is on squared pixels: gaps of 20 and 14 give 596, a hit, while 20 and 15 give 625, a
// miss. After a miss the picked fields still name the nearest point found.
bool win2d::PickPoint(std::int32_t x, std::int32_t y) {
    BestDistance = kNoDistance;
    BestDy = kNoDistance;
    if (Graph().DataContainer != nullptr) FindNearestPoint(*Graph().DataContainer, x, y);
    return BestDistance < kPickReach;
}
