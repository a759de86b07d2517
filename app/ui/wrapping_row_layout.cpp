/*
 * Arrange does both the measuring and the placing: heightForWidth runs it without moving anything,
 * and setGeometry runs it again to position the items, so the height reported for a width matches
 * the rows laid out in it. Item sizes are asked for on each call and not kept.
 */
#include "app/ui/wrapping_row_layout.h"

#include <QWidget>
#include <algorithm>

WrappingRowLayout::WrappingRowLayout(QWidget* parent) : QLayout(parent) {}

WrappingRowLayout::~WrappingRowLayout() = default;

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.emplace_back(item); }

int WrappingRowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    const auto at = items_.begin() + index;
    // The pointer is released before its slot is erased; erasing an owning slot would delete the
    // item the caller receives.
    QLayoutItem* item = at->release();
    items_.erase(at);
    return item;
}

Qt::Orientations WrappingRowLayout::expandingDirections() const { return {}; }

bool WrappingRowLayout::hasHeightForWidth() const { return true; }

int WrappingRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return Arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) +
           margins.top() + margins.bottom();
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const auto& item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        width += (width > 0 ? Gap() : 0) + size.width();
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

QSize WrappingRowLayout::minimumSize() const {
    QSize least;
    for (const auto& item : items_)
        if (!item->isEmpty()) least = least.expandedTo(item->sizeHint());
    return least.grownBy(contentsMargins());
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrappingRowLayout::Arrange(const QRect& area, bool place) const {
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (const auto& item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // The first item of a row stays there even when it is too wide, and is narrowed to the
        // area when placed. With width 100, gap 5 and items 60, 30 and 40 wide, the second ends at
        // 95 and stays, the third would end at 140 and wraps.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + Gap();
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(
                QRect(QPoint(x, y), QSize(std::min(size.width(), area.width()), size.height())));
        x += size.width() + Gap();
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - area.y();
}

// QLayout can report a spacing of -1 when none is set, which would make neighbours overlap.
int WrappingRowLayout::Gap() const { return std::max(spacing(), 0); }
