#include "app/ui/scan_list_widget.h"

#include <QListWidgetItem>
#include <QString>

ScanListWidget::ScanListWidget(QWidget* parent) : QListWidget(parent) {}

void ScanListWidget::ClearItems() { clear(); }

void ScanListWidget::AddItem(const std::string& text, bool checked) {
    auto* entry = new QListWidgetItem(QString::fromStdString(text), this);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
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
