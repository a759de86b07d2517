#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/kxresultlist_views.h"

// A scan list with check marks that a channel's result list fills: the main window's
// (ScanCheckListBox) and the all-channel page's. Items are 0-based. Filling and the setters
// are programmatic: no handler of the list runs. GUI thread only.
class ScanListWidget : public QListWidget, public IScanListView {
    Q_OBJECT

public:
    explicit ScanListWidget(QWidget* parent = nullptr);

    void ClearItems() override;
    void AddItem(const std::string& text, bool checked) override;
    std::int32_t ItemCount() const override;
    bool IsChecked(std::int32_t item) const override;
    void SelectItem(std::int32_t item) override;

    std::vector<bool> Checks() const;
    void SetChecks(const std::vector<bool>& checks);

    // A left click on an item (0-based), with ctrl when either Ctrl key was held at the press;
    // also a key that moves the highlight to another item, without ctrl.
    std::function<void(std::int32_t item, bool ctrl)> OnItemClick;
    // A right press, on an item (0-based) or below the last one (-1).
    std::function<void(std::int32_t item)> OnRightPress;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool ctrlAtPress_ = false;
    std::int32_t pressedItem_ = -1;
};

// Draws the items of a list in the colours of their curves (0x00BBGGRR), asked as each item is
// painted so that a changed appearance shows at the next repaint. Owned by its list.
class CurveColorDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // color: the colour of item (0-based).
    CurveColorDelegate(std::function<std::uint32_t(std::int32_t item)> color, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<std::uint32_t(std::int32_t item)> color_;
};
