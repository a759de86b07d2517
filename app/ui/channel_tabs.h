#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/multi_channel.h"

class AllChannelPage;
class ChannelCountBox;
class DirectPage;
class GraphOptionMenu;
class IResultListHost;
class MultiChannelBar;
class QAction;
class QComboBox;
class QTabWidget;
class QToolBar;
class QWidget;
class ScanListWidget;
class TZtAattributes;
class TZtGraph;
class TZtdata;
class Tchannels;
class Ttorvane0;

namespace platform {
class IMessageSink;
}

// What the channel tabs ask of the rest of the main window when the active channel changes.
// Implemented by the main window.
class IChannelTabsHost {
public:
    virtual ~IChannelTabsHost() = default;

    // Channel stops being the active channel: an edit open in the method grid is taken into
    // its method, then the window's parts let go of it.
    virtual void ReleaseActiveChannel(Ttorvane0& channel) = 0;
    // Channel is the new active channel (see IMultiChannelWindow::BindActiveChannel).
    virtual void BindActiveChannel(Ttorvane0& channel, bool multiView) = 0;
    // Its direct-page settings came back (see IMultiChannelWindow::ShowActiveChannel).
    virtual void ShowActiveChannel(Ttorvane0& channel) = 0;
    // Presses the Connect button for the active channel; firmwareCheck off skips the firmware
    // version warning.
    virtual void ConnectActiveChannel(bool firmwareCheck) = 0;
    // The bar ran rules that may change what the commands may do.
    virtual void UpdateActions() = 0;
    // Runs a handler, telling the user what it threw.
    virtual void Guarded(const char* doing, const std::function<void()>& handler) = 0;
};

// The window's widgets the channel tabs show or read beside their own; all outlive them.
struct ChannelTabsViews {
    // The sheets the multi view shows and hides.
    QWidget& directSheet;
    QWidget& methodSheet;
    QWidget& resultSheet;
    QWidget& dataSheet;
    // The result page's scan list, and its graph whose axis titles "All in 1" takes over.
    ScanListWidget& scanList;
    TZtGraph& resultGraph;
    // The container the "All in 1" graph shows.
    TZtdata& allChannelData;
    // The graphs' pop-up menu; none: the tiles and "All in 1" have none.
    GraphOptionMenu* graphMenu = nullptr;
    // Where each channel's results report to the window.
    IResultListHost* resultsHost = nullptr;
};

// The main window's channel tabs and tiles: the channel-count box on the connection bar, the
// multi-channel bar over the pages, the "All channels" sheet with its list, tiles and "All in 1"
// graph, and the multi-channel rules they run. The widgets live as long as the window (Qt's
// parent chain owns them); the rules and the widgets over them exist from Attach to Detach,
// while the channels do. Made by the main window, which the host, the message sink and the
// device box outlive. GUI thread only.
class ChannelTabs : public IMultiChannelWindow {
public:
    // The count box goes at the end of connectBar; until Attach it holds "1 channel".
    ChannelTabs(IChannelTabsHost& host, platform::IMessageSink& messages, QToolBar& connectBar,
                QComboBox& devices);
    ~ChannelTabs() override;

    // Makes the "All channels" sheet pages' last tab, hidden until the multi view shows it.
    void PlaceSheet(QTabWidget& pages);
    // Makes the rules over channels and the direct page, the bar and the all-channel page;
    // fileButtons go under the page. Everything given outlives Detach.
    void Attach(Tchannels& channels, DirectPage& direct, const ChannelTabsViews& views,
                QWidget* fileButtons);
    // The tiles let go of the channels; before the channels disconnect.
    void ReleaseTiles();
    // Frees the widgets over the rules, then the rules; nothing before Attach.
    void Detach();

    // The rules; none outside Attach..Detach.
    MultiChannel* Rules() const { return multi_.get(); }
    ChannelCountBox* CountBox() const { return countBox_; }
    // Shows the count box on its bar (Ctrl+F2 in the device box).
    void ShowCountBox();
    // The bar; none outside Attach..Detach.
    MultiChannelBar* Bar() const { return bar_; }
    AllChannelPage* Page() const { return page_; }
    QWidget* Sheet() const { return sheet_; }
    // The all-channel page's scan list; none outside Attach..Detach.
    ScanListWidget* ChannelScanList() const;

    // Whether the multi view shows (never outside Attach..Detach).
    bool MultiView() const;
    bool AllChannelSheetVisible() const;
    // Channel n's row (1-based) of the all-channel page shows the channel again.
    void UpdateChannelStatusLine(std::int32_t channel);
    // The channel list changed.
    void ChannelsChanged();
    // The device box and active's port take the first listed instrument that no other channel
    // of channels holds open; nothing while no other channel holds one.
    void SelectFreeDevice(Tchannels& channels, Ttorvane0& active);

    void UnbindActiveChannel(Ttorvane0& channel) override;
    void BindActiveChannel(Ttorvane0& channel, bool multiView) override;
    void ShowActiveChannel(Ttorvane0& channel) override;
    void BindChannelScanList(Ttorvane0& channel) override;
    std::vector<bool> ScanListChecks() override;
    void SetScanListChecks(const std::vector<bool>& checks) override;
    std::vector<bool> ChannelScanListChecks() override;
    void SetChannelScanListChecks(const std::vector<bool>& checks) override;
    void SelectScanListItem(std::int32_t item) override;
    std::int32_t DeviceCount() override;
    void ConnectActiveChannel(bool firmwareCheck) override;
    void BuildTiles() override;
    void SetActiveTileHighlight(bool on) override;
    void RedrawActiveTile() override;
    TZtAattributes& AllChannelGraphSettings() override;
    TZtdata& AllChannelData() override;
    const TZtAattributes& ResultGraphSettings() override;
    void RedrawAllChannelGraph() override;
    // The view changed: the count box, the bar, the page and the shown sheets follow it.
    void MultiChannelViewChanged() override;
    void ShowRefusal(const std::string& text) override;

private:
    void AttachPage(const ChannelTabsViews& views, QWidget* fileButtons);
    // The sheets the view shows; the page on top follows a change of view or tab count.
    void ShowSheets(const MultiChannelView& view);

    IChannelTabsHost& host_;
    platform::IMessageSink& messages_;
    QComboBox& devices_;
    ChannelCountBox* countBox_ = nullptr;
    QAction* countBoxAction_ = nullptr;  // the count box's place on its bar
    QTabWidget* pages_ = nullptr;
    QWidget* sheet_ = nullptr;
    Tchannels* channels_ = nullptr;
    std::unique_ptr<ChannelTabsViews> views_;
    std::unique_ptr<MultiChannel> multi_;
    MultiChannelBar* bar_ = nullptr;
    AllChannelPage* page_ = nullptr;
    // What the pages last showed of the multi-channel view.
    bool shownMultiPages_ = false;
    std::size_t shownTabCount_ = 0;
};
