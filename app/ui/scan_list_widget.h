#pragma once

#include <QListWidget>
#include <string>

#include "data/kxresultlist_views.h"

// A scan list with check marks (ScanCheckListBox) that a result list fills. Items are 0-based.
// GUI thread only.
class ScanListWidget : public QListWidget, public IScanListView {
    Q_OBJECT

public:
    explicit ScanListWidget(QWidget* parent = nullptr);

    void ClearItems() override;
    void AddItem(const std::string& text, bool checked) override;
    std::int32_t ItemCount() const override;
    bool IsChecked(std::int32_t item) const override;
    void SelectItem(std::int32_t item) override;
};
