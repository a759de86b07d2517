#pragma once

#include <QLayout>
#include <memory>
#include <vector>

// Lays its shown items out left to right at their preferred sizes and starts a new row where
// the next one would not fit, so that a strip of tool bars never squeezes a bar below its
// buttons (a squeezed bar hides them behind its extension button). Its height follows the
// width it is given. Owns its items; GUI thread only.
class WrappingRowLayout : public QLayout {
public:
    explicit WrappingRowLayout(QWidget* parent = nullptr);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // All items in one row.
    QSize sizeHint() const override;
    // The widest item, every item in a row of its own.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Rows the shown items within area (inside the margins), placing them when place is set;
    // returns the height of the rows.
    int Arrange(const QRect& area, bool place) const;
    int Gap() const;

    std::vector<std::unique_ptr<QLayoutItem>> items_;
};
