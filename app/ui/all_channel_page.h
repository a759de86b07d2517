#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class MultiChannel;
class QComboBox;
class QTreeWidget;
class ScanListWidget;
class TZtGraph;
class Ttilepanel;

namespace platform {
class IMessageSink;
}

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
    ScanListWidget* ScanList() const { return scanList_; }

private:
    void Run(const std::function<void()>& handler);

    MultiChannel& multi_;
    platform::IMessageSink& messages_;
    QTreeWidget* listView_;
    QComboBox* displayBox_;
    Ttilepanel* tilePanel_;
    TZtGraph* allGraph_;
    ScanListWidget* scanList_;
    bool refreshing_ = false;
};
