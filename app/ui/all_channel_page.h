#pragma once

#include <QListWidget>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "data/kxresultlist_views.h"

class MultiChannel;
class QComboBox;
class QTreeWidget;
class TZtGraph;
class Ttilepanel;

namespace platform {
class IMessageSink;
}

// A scan list with check marks that a channel's result list fills. Items are 0-based.
// GUI thread only.
class ChannelScanList : public QListWidget, public IScanListView {
    Q_OBJECT

public:
    explicit ChannelScanList(QWidget* parent = nullptr);

    void ClearItems() override;
    void AddItem(const std::string& text, bool checked) override;
    std::int32_t ItemCount() const override;
    bool IsChecked(std::int32_t item) const override;
    void SelectItem(std::int32_t item) override;

    std::vector<bool> Checks() const;
    // Programmatic: no handler runs.
    void SetChecks(const std::vector<bool>& checks);
};

// The all-channel page of the result pages: the channel list (one checked row "ch " + i with
// the channel's status columns), the display choice ("Individual" tiles or "All in 1"), the
// tile area with the tile panel or the all-channel graph, and the active channel's scan list.
// A user action runs MultiChannel's handler; Refresh shows its view without running any. An
// error a handler raises goes to the message sink. The rules and the sink outlive the page.
// GUI thread only.
class AllChannelPage : public QWidget {
    Q_OBJECT

public:
    AllChannelPage(MultiChannel& multi, platform::IMessageSink& messages,
                   QWidget* parent = nullptr);

    // Rows, list height, display choice and which of tiles and graph is shown.
    void Refresh();

    QTreeWidget* ListView() const { return listView_; }
    QComboBox* DisplayBox() const { return displayBox_; }
    Ttilepanel* TilePanel() const { return tilePanel_; }
    TZtGraph* AllChannelGraph() const { return allGraph_; }
    ChannelScanList* ScanList() const { return scanList_; }

private:
    void Run(const std::function<void()>& handler);

    MultiChannel& multi_;
    platform::IMessageSink& messages_;
    QTreeWidget* listView_;
    QComboBox* displayBox_;
    Ttilepanel* tilePanel_;
    TZtGraph* allGraph_;
    ChannelScanList* scanList_;
    bool refreshing_ = false;
};
