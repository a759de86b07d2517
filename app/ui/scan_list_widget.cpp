#include "app/ui/scan_list_widget.h"

#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QString>
#include <utility>

#include "graph/ui/color_choice.h"

namespace {

Qt::CheckState CheckOf(bool checked) { return checked ? Qt::Checked : Qt::Unchecked; }

}  // namespace

ScanListWidget::ScanListWidget(QWidget* parent) : QListWidget(parent) {}

void ScanListWidget::ClearItems() {
    const QSignalBlocker quiet(this);
    clear();
}

void ScanListWidget::AddItem(const std::string& text, bool checked) {
    const QSignalBlocker quiet(this);
    auto* entry = new QListWidgetItem(QString::fromStdString(text), this);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(CheckOf(checked));
}

std::int32_t ScanListWidget::ItemCount() const { return count(); }

bool ScanListWidget::IsChecked(std::int32_t item) const {
    const QListWidgetItem* entry = this->item(item);
    return entry != nullptr && entry->checkState() == Qt::Checked;
}

void ScanListWidget::SelectItem(std::int32_t item) {
    const QSignalBlocker quiet(this);
    setCurrentRow(item);
}

std::vector<bool> ScanListWidget::Checks() const {
    std::vector<bool> checks;
    for (int i = 0; i < count(); ++i) checks.push_back(IsChecked(i));
    return checks;
}

void ScanListWidget::SetChecks(const std::vector<bool>& checks) {
    const QSignalBlocker quiet(this);
    for (int i = 0; i < count() && static_cast<std::size_t>(i) < checks.size(); ++i)
        item(i)->setCheckState(CheckOf(checks[static_cast<std::size_t>(i)]));
}

void ScanListWidget::mousePressEvent(QMouseEvent* event) {
    const QListWidgetItem* entry = itemAt(event->position().toPoint());
    const std::int32_t item = entry != nullptr ? row(entry) : -1;
    if (event->button() == Qt::RightButton) {
        if (OnRightPress) OnRightPress(item);
        return;
    }
    // Qt cannot tell the left Ctrl key from the right one: either takes the method over.
    ctrlAtPress_ = (event->modifiers() & Qt::ControlModifier) != 0;
    pressedItem_ = item;
    QListWidget::mousePressEvent(event);
}

void ScanListWidget::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressedItem_ < 0) return;
    const std::int32_t item = pressedItem_;
    pressedItem_ = -1;
    if (OnItemClick) OnItemClick(item, ctrlAtPress_);
}

void ScanListWidget::keyPressEvent(QKeyEvent* event) {
    const std::int32_t before = currentRow();
    QListWidget::keyPressEvent(event);
    // A highlight moved by the arrow keys chooses that scan as a click does, so that the list
    // never highlights a scan other than the one the windows work on. A Ctrl held with the key
    // does not take the scan's method over: that stays a deliberate Ctrl click.
    const std::int32_t after = currentRow();
    if (after >= 0 && after != before && OnItemClick) OnItemClick(after, false);
}

CurveColorDelegate::CurveColorDelegate(std::function<std::uint32_t(std::int32_t item)> color,
                                       QObject* parent)
    : QStyledItemDelegate(parent), color_(std::move(color)) {}

void CurveColorDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!color_) return;
    const QColor color = ToQColor(color_(index.row()));
    option->palette.setColor(QPalette::Text, color);
    option->palette.setColor(QPalette::HighlightedText, color);
}
