/*
 * Paints the circuit grid model with Qt and turns mouse presses into cell coordinates. For each
 * repaint, paintEvent wraps its QPainter in a PainterCanvas, through which the model draws its
 * elements and then its wires. The model's ConnectionDrawing flag is shared state, changed during
 * the cell loop and put back afterwards.
 */
#include "analysis/ui/sc_grid_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <vector>

#include "analysis/sc_grids.h"

namespace {

// The grid model's drawing calls on a painter; the pen stays black.
class PainterCanvas : public IGridCanvas {
public:
    PainterCanvas(QPainter& painter, const QColor& background)
        : painter_(painter), background_(background) {}

    void SetPenWidth(std::int32_t width) override { painter_.setPen(QPen(Qt::black, width)); }
    void Line(GridPoint from, GridPoint to) override {
        painter_.drawLine(from.x, from.y, to.x, to.y);
    }
    // The two corners may come in any order; normalized() swaps them where the width or height
    // would be negative.
    void Rectangle(GridPoint a, GridPoint b) override {
        painter_.drawRect(QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized());
    }
    void Polyline(std::span<const GridPoint> points) override {
        QPolygon polygon;
        for (const GridPoint& p : points) polygon << QPoint(p.x, p.y);
        painter_.drawPolyline(polygon);
    }
    void FillBackground(const CellRect& r) override {
        painter_.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), background_);
    }

private:
    QPainter& painter_;
    QColor background_;
};

}  // namespace

CircuitGridWidget::CircuitGridWidget(Tece_grid& grid, QWidget* parent)
    : QWidget(parent), grid_(grid) {
    setFixedSize(sizeHint());
}

QSize CircuitGridWidget::sizeHint() const {
    // The extra pixel holds the last border line: 5 columns of 87 end at x = 435, which needs a
    // width of 436.
    return {kCellWidth * kGridSize + 1, kCellHeight * kGridSize + 1};
}

void CircuitGridWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Base);
    painter.fillRect(rect(), background);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    PainterCanvas canvas(painter, background);
    // Elements are drawn with the flag off, and the wires follow in one pass after the loop, so no
    // cell drawn later can cover them.
    const bool connections = grid_.ConnectionDrawing;
    grid_.ConnectionDrawing = false;
    for (std::int32_t column = 0; column < kGridSize; ++column) {
        for (std::int32_t row = 0; row < kGridSize; ++row) {
            const QRect cell(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight);
            painter.setPen(QPen(palette().color(QPalette::Mid), 1));
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            if (CellCaption) {
                painter.drawText(cell.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                 QString::fromStdString(CellCaption(column, row)));
            }
            if (grid_.Cell(column, row).HasElement()) {
                grid_.DrawElement(column, row, canvas,
                                  {cell.left(), cell.top(), cell.right(), cell.bottom()});
            }
        }
    }
    grid_.ConnectionDrawing = connections;
    grid_.DrawConnections(canvas);
}

void CircuitGridWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Integer division gives the cell: a press at (180, 50) is column 2, row 1. The border pixel
    // at x = 435 gives column 5 and is dropped by the range check.
    const int column = p.x() / kCellWidth;
    const int row = p.y() / kCellHeight;
    if (column < 0 || column >= kGridSize || row < 0 || row >= kGridSize) return;
    Q_EMIT CellPressed(column, row);
}
