#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

// The method history box. Its entries are paths: one wider than its place is drawn so that it
// ends a few pixels before the right edge, keeping the file name in view; a shorter one starts
// at the left edge. Both the closed box and its list draw their entries that way.
class HistoryComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit HistoryComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws one entry of the history box's list.
class HistoryEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
