#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class Tece_grid;

// The drawing grid control: 5 x 5 cells of 87 x 42 pixels, each showing its caption (16-pixel
// font) with the element's symbol on top, and the wires between neighbouring elements. A press
// on a cell emits its column and row. Draws the grid model it is given; owned by its parent.
// GUI thread only.
class CircuitGridWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 87;
    static constexpr int kCellHeight = 42;

    // grid: not owned, outlives the widget.
    explicit CircuitGridWidget(Tece_grid& grid, QWidget* parent = nullptr);

    // The text a cell shows; none shows nothing.
    std::function<std::string(std::int32_t column, std::int32_t row)> CellCaption;

    QSize sizeHint() const override;

Q_SIGNALS:
    void CellPressed(int column, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Tece_grid& grid_;
};
