/*
 * Connects the multi-channel rules in MultiChannel with the widgets that show them and with the
 * main window behind host_. The rules call back into this class, which passes the call on to the
 * window, the all-channel page or the active channel's result list. After a change,
 * MultiChannelViewChanged refreshes the widgets and sets which tabs of the page control are
 * visible. PlaceSheet must come before Attach, which builds the rules, bar and page; Detach takes
 * them down again.
 */
#include "app/ui/channel_tabs.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/all_channel_page.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/tile_panel.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/usb_com1.h"
#include "platform/message_sink.h"

// The count box joins the connect bar at once, but has no rules to work on until Attach binds it.
ChannelTabs::ChannelTabs(IChannelTabsHost& host, platform::IMessageSink& messages,
                         QToolBar& connectBar, QComboBox& devices)
    : host_(host), messages_(messages), devices_(devices) {
    countBox_ = new ChannelCountBox(messages_, &connectBar);
    countBox_->setObjectName("ChannelCountComboBox");
    countBoxAction_ = connectBar.addWidget(countBox_);
}

// Defaulted here, where the types behind the owning pointers are complete, as deleting them
// requires.
ChannelTabs::~ChannelTabs() = default;

// Adds only an empty sheet with its tab. Attach needs it as the parent of the bar and the page.
void ChannelTabs::PlaceSheet(QTabWidget& pages) {
    pages_ = &pages;
    sheet_ = new QWidget(&pages);
    sheet_->setObjectName("allchanSheet");
    pages.addTab(sheet_, "All channels");
}

// The channels and views are stored first because the rules and the widget callbacks reach them
// through this object. The count box is bound last, when the bar and page it may cause to refresh
// exist.
void ChannelTabs::Attach(Tchannels& channels, DirectPage& direct, const ChannelTabsViews& views,
                         QWidget* fileButtons) {
    channels_ = &channels;
    views_ = std::make_unique<ChannelTabsViews>(views);
    multi_ = std::make_unique<MultiChannel>(channels, direct, *this);

    // The bar with the channel tabs sits over the pages, shown only with 2 or more channels;
    // the window places it.
    bar_ = new MultiChannelBar(*multi_, messages_, sheet_);
    bar_->setObjectName("multichanselectPanel");
    bar_->Tabs()->setObjectName("chanTabControl");
    // Channels count from 1. A tab number above the count is answered with false before GetChannel
    // is asked, so with two channels tab 3 shows no open port.
    bar_->Tabs()->PortOpen = [this](std::int32_t n) {
        return channels_ != nullptr && n <= channels_->Count() &&
               channels_->GetChannel(n).Despatcher().IsPortOpen();
    };
    // The bar runs the rules itself; the window shows what they changed elsewhere.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(bar_->ViewButton()),
                                    static_cast<QAbstractButton*>(bar_->ConnectAllButton()),
                                    static_cast<QAbstractButton*>(bar_->SyncBox()),
                                    static_cast<QAbstractButton*>(bar_->MaximizeButton())})
        QObject::connect(button, &QAbstractButton::clicked, bar_,
                         [this] { host_.UpdateActions(); });

    AttachPage(views, fileButtons);
    countBox_->OnChanged = [this] { MultiChannelViewChanged(); };
    countBox_->Bind(multi_.get());
}

void ChannelTabs::AttachPage(const ChannelTabsViews& views, QWidget* fileButtons) {
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new AllChannelPage(*multi_, messages_, sheet_);
    page_->ListView()->setObjectName("allchanListView");
    page_->DisplayBox()->setObjectName("chandisplayComboBox");
    page_->ScanList()->setObjectName("channelCheckListBox");
    page_->AllChannelGraph()->setObjectName("allchannelGraph");
    page_->AllChannelGraph()->SetDataContainer(&views.allChannelData);
    // Its options, axes and appearance are reached the same way as the result graph's.
    if (views.graphMenu != nullptr) views.graphMenu->GiveTo(*page_->AllChannelGraph());
    layout->addWidget(page_);
    // Adding the buttons to the layout makes them children of the sheet, below the page.
    if (fileButtons != nullptr) layout->addWidget(fileButtons);
    Ttilepanel* tiles = page_->TilePanel();
    tiles->setObjectName("tilepanel");
    tiles->Bind(channels_, multi_.get());
    tiles->PopupMenu = views.graphMenu;
    // The rules get true for a left click and false for any other button. The call runs under the
    // window's guard because it starts from a mouse event.
    tiles->OnTile = [this](std::int32_t n, Qt::MouseButton button) {
        host_.Guarded("select the channel",
                      [&] { multi_->TileClicked(n, button == Qt::LeftButton); });
    };
}

// Lets the tiles drop the channels and the rules while the page itself stays; Detach removes the
// page as well.
void ChannelTabs::ReleaseTiles() {
    if (page_ != nullptr) page_->TilePanel()->Bind(nullptr, nullptr);
}

// Without rules there is nothing to undo, so a second call returns at once. The count box belongs
// to the connect bar and is therefore unbound, not deleted.
void ChannelTabs::Detach() {
    if (multi_ == nullptr) return;
    countBox_->Bind(nullptr);
    countBox_->OnChanged = nullptr;
    // The widgets refer to the rules: they go first.
    delete page_;
    // Cleared at once, so that the methods testing page_ do nothing during the rest of the
    // teardown.
    page_ = nullptr;
    delete bar_;
    bar_ = nullptr;
    multi_.reset();
    views_.reset();
    channels_ = nullptr;
}

// In a tool bar the action returned by addWidget governs whether the widget is seen, so the action
// is shown and not the box.
void ChannelTabs::ShowCountBox() { countBoxAction_->setVisible(true); }

ScanListWidget* ChannelTabs::ChannelScanList() const {
    return page_ != nullptr ? page_->ScanList() : nullptr;
}

bool ChannelTabs::MultiView() const { return multi_ != nullptr && multi_->MultiView(); }

// Tells whether the sheet is the selected page, not whether the window is on the screen.
bool ChannelTabs::AllChannelSheetVisible() const {
    return pages_ != nullptr && pages_->currentWidget() == sheet_;
}

void ChannelTabs::UpdateChannelStatusLine(std::int32_t channel) {
    if (multi_ != nullptr) multi_->UpdateChannelStatusLine(channel);
}

void ChannelTabs::ChannelsChanged() {
    if (multi_ != nullptr)
        host_.Guarded("show the channels",
                      [&] { multi_->ChannelsChanged(AllChannelSheetVisible()); });
}

// Picks a device for a channel that is not connected yet. If channel 1 holds the first listed
// instrument open and channel 2 is active, entry 0 is passed over and entry 1 is selected in both
// the box and the port. If every entry is held, the selection stays as it was.
void ChannelTabs::SelectFreeDevice(Tchannels& channels, Ttorvane0& active) {
    Tkxs_usbport& port = active.Despatcher().Port();
    if (port.IsOpen()) return;
    // Every channel lists every attached instrument, also those other channels hold open:
    // the box offers the first one no other channel holds. Instruments are told by serial;
    // the names differ between the box and a channel ("Chan12" and "Chan 12").
    std::vector<std::string> held;
    for (std::int32_t c = 1; c <= channels.Count(); ++c) {
        Ttorvane0& other = channels.GetChannel(c);
        if (&other == &active || !other.Despatcher().IsPortOpen()) continue;
        held.push_back(other.Record().GetSerialNumber());
    }
    // With no instrument held elsewhere, the present selection is kept, even if it is not the
    // first.
    if (held.empty()) return;
    const std::vector<SlotListEntry>& entries = port.SlotList().Entries();
    for (int k = 0; k < devices_.count(); ++k) {
        // The item data is an index into the port's slot list. An index outside that list has no
        // serial to compare and does not count as held.
        const int entry = devices_.itemData(k).toInt();
        if (entry >= 0 && entry < static_cast<int>(entries.size()) &&
            std::find(held.begin(), held.end(),
                      RecordSerialOf(entries[static_cast<std::size_t>(entry)].text)) != held.end())
            continue;
        // Keeps the box from announcing the change; the port is given the entry directly two lines
        // on.
        const QSignalBlocker quiet(&devices_);
        devices_.setCurrentIndex(k);
        port.SetSelectedEntry(devices_.itemData(k).toInt());
        return;
    }
}

void ChannelTabs::ShowRefusal(const std::string& text) {
    messages_.ShowMessage(platform::MessageKind::Warning, text);
}

// The result list lets go of both scan list boxes before the window releases the channel, so it no
// longer writes into lists that the next channel will use.
void ChannelTabs::UnbindActiveChannel(Ttorvane0& channel) {
    TkxResultlist& results = channel.ResultList();
    results.SetScanListBox(nullptr);
    results.SetChannelScanListBox(nullptr);
    host_.ReleaseActiveChannel(channel);
}

void ChannelTabs::BindActiveChannel(Ttorvane0& channel, bool multiView) {
    host_.BindActiveChannel(channel, multiView);
}

void ChannelTabs::ShowActiveChannel(Ttorvane0& channel) { host_.ShowActiveChannel(channel); }

void ChannelTabs::BindChannelScanList(Ttorvane0& channel) {
    if (page_ != nullptr) channel.ResultList().SetChannelScanListBox(page_->ScanList());
}

// Reads the views directly, so it may be called only between Attach and Detach; the channel scan
// list below gives an empty list without a page instead.
std::vector<bool> ChannelTabs::ScanListChecks() { return views_->scanList.Checks(); }

void ChannelTabs::SetScanListChecks(const std::vector<bool>& checks) {
    views_->scanList.SetChecks(checks);
}

std::vector<bool> ChannelTabs::ChannelScanListChecks() {
    return page_ != nullptr ? page_->ScanList()->Checks() : std::vector<bool>{};
}

void ChannelTabs::SetChannelScanListChecks(const std::vector<bool>& checks) {
    if (page_ != nullptr) page_->ScanList()->SetChecks(checks);
}

void ChannelTabs::SelectScanListItem(std::int32_t item) { views_->scanList.SelectItem(item); }

std::int32_t ChannelTabs::DeviceCount() { return devices_.count(); }

void ChannelTabs::ConnectActiveChannel(bool firmwareCheck) {
    host_.ConnectActiveChannel(firmwareCheck);
}

void ChannelTabs::BuildTiles() {
    if (page_ != nullptr) page_->TilePanel()->BuildTiles();
}

void ChannelTabs::SetActiveTileHighlight(bool on) {
    if (page_ != nullptr) page_->TilePanel()->SetActiveLolited(on);
}

void ChannelTabs::RedrawActiveTile() {
    if (page_ != nullptr) page_->TilePanel()->RedrawActiveTile();
}

// Returns a reference and so has nothing to give without a page: call it only while attached.
TZtAattributes& ChannelTabs::AllChannelGraphSettings() {
    return page_->AllChannelGraph()->Graphattributes();
}

TZtdata& ChannelTabs::AllChannelData() { return views_->allChannelData; }

const TZtAattributes& ChannelTabs::ResultGraphSettings() {
    return views_->resultGraph.Graphattributes();
}

void ChannelTabs::RedrawAllChannelGraph() {
    if (page_ != nullptr) page_->AllChannelGraph()->Refresh();
}

void ChannelTabs::MultiChannelViewChanged() {
    if (multi_ == nullptr) return;
    // Channels made since the last change report their results and errors to the window too.
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        TkxResultlist& results = channels_->GetChannel(c).ResultList();
        // Only empty places are filled, so a host or message sink that is already set stays.
        if (results.Host == nullptr) results.Host = views_->resultsHost;
        if (results.Messages == nullptr) results.Messages = &messages_;
    }
    countBox_->Refresh();
    if (bar_ != nullptr) bar_->Refresh();
    if (page_ != nullptr) page_->Refresh();
    // Comes after the widgets are refreshed, from the same state of the rules.
    ShowSheets(multi_->View());
}

// Visibility is set first and the current page last, so the choice made here wins over the page Qt
// selects when the current tab is hidden.
void ChannelTabs::ShowSheets(const MultiChannelView& view) {
    // One page control holds every page here: the all-channel page keeps its tab while the
    // multi view shows it, so that the direct and method pages can still be reached.
    const bool multiPages = view.allChannelPageShown;
    // Setting a tab's visibility lays out and repaints the whole page control, even unchanged.
    const auto showTab = [this](QWidget* sheet, bool shown) {
        const int index = pages_->indexOf(sheet);
        if (pages_->isTabVisible(index) != shown) pages_->setTabVisible(index, shown);
    };
    showTab(&views_->directSheet, view.leftPagesVisible);
    showTab(&views_->methodSheet, view.leftPagesVisible);
    showTab(&views_->resultSheet, view.resultTab);
    showTab(&views_->dataSheet, view.dataTab);
    showTab(sheet_, multiPages);
    const std::size_t tabCount = view.tabs.size();
    // The page is switched only when the mode or the number of channel tabs changed. Going from 2
    // to 3 channels in the multi view brings the all-channel page forward, while a later refresh
    // with 3 leaves the user on the page they chose.
    if (multiPages != shownMultiPages_ || tabCount != shownTabCount_) {
        pages_->setCurrentWidget(multiPages ? sheet_ : &views_->resultSheet);
        shownMultiPages_ = multiPages;
        shownTabCount_ = tabCount;
    }
}
