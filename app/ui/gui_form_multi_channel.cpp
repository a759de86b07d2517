/*
 * Ties the multi-channel rules in multiChannel_ to the window's widgets. The rules decide which
 * channel is active and which pages show; they reach the window through MultiChannelWindow, and
 * MultiChannelViewChanged copies their current view into the tabs, the bar and the all-channel
 * page. CreateMultiChannel builds the widgets around the rules, and FreeMultiChannel takes them
 * down in the opposite direction, widgets before rules. The all-channel page may be absent, so
 * most calls that need it test for it first. Channel numbers run from 1 to Count().
 */
#include "app/ui/gui_form_multi_channel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/ui/action_form.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form_connect_window.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/tile_panel.h"
#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/usb_com1.h"

// Creates the rules first, because the bar, the all-channel page, the tiles and the count box are
// all given a reference or pointer to them. The closing call to MultiChannelViewChanged brings the
// new widgets in line with the rules' starting view.
void TGUIForm::CreateMultiChannel() {
    multiChannel_ = std::make_unique<MultiChannel>(*channels_, directPage_, *multiChannelWindow_);

    // The bar with the channel tabs sits over the pages, shown only with 2 or more channels.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Taking the page control out first keeps it alive: setCentralWidget deletes whatever central
    // widget the window still has. It then goes back in below the bar.
    QWidget* pages = takeCentralWidget();
    multiBar_ = new MultiChannelBar(*multiChannel_, messages_, central);
    multiBar_->setObjectName("multichanselectPanel");
    multiBar_->Tabs()->setObjectName("chanTabControl");
    multiBar_->Tabs()->PortOpen = [this](std::int32_t n) {
        // A tab number above Count() answers false before GetChannel is asked for a channel that
        // isn't there.
        return channels_ != nullptr && n <= channels_->Count() &&
               channels_->GetChannel(n).Despatcher().IsPortOpen();
    };
    // The bar runs the rules itself; the window shows what they changed elsewhere.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(multiBar_->ViewButton()),
                                    static_cast<QAbstractButton*>(multiBar_->ConnectAllButton()),
                                    static_cast<QAbstractButton*>(multiBar_->SyncBox()),
                                    static_cast<QAbstractButton*>(multiBar_->MaximizeButton())})
        connect(button, &QAbstractButton::clicked, this, [this] { UpdateActions(); });
    layout->addWidget(multiBar_);
    // The stretch factor of 1 gives the pages all spare height, so the bar keeps only what it
    // needs.
    layout->addWidget(pages, 1);
    setCentralWidget(central);

    auto* sheetLayout = new QVBoxLayout(allChannelSheet_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    allChannelPage_ = new AllChannelPage(*multiChannel_, messages_, allChannelSheet_);
    allChannelPage_->ListView()->setObjectName("allchanListView");
    allChannelPage_->DisplayBox()->setObjectName("chandisplayComboBox");
    allChannelPage_->ScanList()->setObjectName("channelCheckListBox");
    allChannelPage_->AllChannelGraph()->setObjectName("allchannelGraph");
    // The graph draws from the same container that AllChannelData() hands to the rules, so data
    // written there shows at the next redraw without being passed along.
    allChannelPage_->AllChannelGraph()->SetDataContainer(&containers_.allchandata);
    // Its options, axes and appearance are reached the same way as the result graph's.
    if (GraphOptionMenu* menu = resultPage_->GraphOptionpopup())
        menu->GiveTo(*allChannelPage_->AllChannelGraph());
    sheetLayout->addWidget(allChannelPage_);
    sheetLayout->addWidget(FileActionButtons({{"SaveAllChannels", "savechannelsButton"},
                                              {"LoadAllChannels", "loadallchannelbutton"},
                                              {"deleteallchannelsaction", "delchanneldatabutton"}},
                                             allChannelSheet_));
    Ttilepanel* tiles = allChannelPage_->TilePanel();
    tiles->setObjectName("tilepanel");
    // The tiles get both the channels and the rules; a click on one comes back through OnTile,
    // which tells the rules the tile's number and whether the left button was used.
    tiles->Bind(channels_.get(), multiChannel_.get());
    tiles->PopupMenu = resultPage_->GraphOptionpopup();
    tiles->OnTile = [this](std::int32_t n, Qt::MouseButton button) {
        Guarded("select the channel",
                [&] { multiChannel_->TileClicked(n, button == Qt::LeftButton); });
    };

    channelCountBox_->OnChanged = [this] { MultiChannelViewChanged(); };
    channelCountBox_->Bind(multiChannel_.get());
    MultiChannelViewChanged();
}

void TGUIForm::FreeMultiChannel() {
    if (multiChannel_ == nullptr) return;
    // The count box isn't deleted here, so it must let go of the rules and of the callback before
    // the rules are destroyed; otherwise it would keep a dangling pointer.
    channelCountBox_->Bind(nullptr);
    channelCountBox_->OnChanged = nullptr;
    // The widgets refer to the rules: they go first.
    delete allChannelPage_;
    allChannelPage_ = nullptr;
    delete multiBar_;
    multiBar_ = nullptr;
    multiChannel_.reset();
}

// Moves the device box to an instrument no other channel has open, before the active channel
// connects. Does nothing when the active port is already open. Example: channel 1 holds the first
// of two listed devices and channel 2 is active; row 0 is skipped as held and row 1 is selected.
void TGUIForm::SelectFreeDevice() {
    Tkxs_usbport& port = activeChannel_->Despatcher().Port();
    if (port.IsOpen()) return;
    // Every channel lists every attached instrument, also those other channels hold open:
    // the box offers the first one no other channel holds.
    std::vector<std::string> held;
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        Ttorvane0& other = channels_->GetChannel(c);
        // The active channel is left out, and closed ports hold nothing, so only names in use
        // elsewhere are collected.
        if (&other == activeChannel_ || !other.Despatcher().IsPortOpen()) continue;
        std::string name;
        other.Despatcher().Port().GetChannelName(name);
        held.push_back(name);
    }
    // With nothing held elsewhere the present choice in the box stands, even if it isn't the first
    // row.
    if (held.empty()) return;
    for (int k = 0; k < connectionComboBox_->count(); ++k) {
        const std::string text = connectionComboBox_->itemText(k).toStdString();
        // Devices are matched by their shown text, so the names from GetChannelName must be the
        // same strings the box lists. If every row is held, the loop ends and the selection stays
        // as it was.
        if (std::find(held.begin(), held.end(), text) != held.end()) continue;
        // The port is told of the choice directly below, so the box's own change signal is kept
        // quiet.
        const QSignalBlocker quiet(connectionComboBox_);
        connectionComboBox_->setCurrentIndex(k);
        // The port takes the entry number stored with the item, not the row k.
        port.SetSelectedEntry(connectionComboBox_->itemData(k).toInt());
        return;
    }
}

bool TGUIForm::MultiView() const { return multiChannel_ != nullptr && multiChannel_->MultiView(); }

// Brings the whole window in line with the rules' view. It may run as often as needed: reporting
// targets are set only where missing, tabs change only when their visibility differs, and the
// current page moves only when the kind of view or the number of channel tabs has changed.
void TGUIForm::MultiChannelViewChanged() {
    if (multiChannel_ == nullptr) return;
    const MultiChannelView& view = multiChannel_->View();
    // Channels made since the last change report their results and errors to the window too.
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        TkxResultlist& results = channels_->GetChannel(c).ResultList();
        // Filling only empty fields keeps a host or message target that a channel already has.
        if (results.Host == nullptr) results.Host = fileLinks_.get();
        if (results.Messages == nullptr) results.Messages = &messages_;
    }
    channelCountBox_->Refresh();
    if (multiBar_ != nullptr) multiBar_->Refresh();
    if (allChannelPage_ != nullptr) allChannelPage_->Refresh();

    // One page control holds every page here: the all-channel page keeps its tab while the
    // multi view shows it, so that the direct and method pages can still be reached.
    const bool multiPages = view.allChannelPageShown;
    // Setting a tab's visibility lays out and repaints the whole page control, even unchanged.
    const auto showTab = [this](QWidget* sheet, bool shown) {
        const int index = pageControl1_->indexOf(sheet);
        if (pageControl1_->isTabVisible(index) != shown) pageControl1_->setTabVisible(index, shown);
    };
    showTab(directControlSheet_, view.leftPagesVisible);
    showTab(methodSheet_, view.leftPagesVisible);
    showTab(resultPage_, view.resultTab);
    showTab(dataSheet_, view.dataTab);
    showTab(allChannelSheet_, multiPages);
    const std::size_t tabCount = view.tabs.size();
    // Compared with the values of the last jump, so a plain refresh doesn't pull the user away
    // from the page in use. Going from 1 to 2 tabs in single view jumps to the result page; a
    // later call with 2 tabs leaves the page alone.
    if (multiPages != shownMultiPages_ || tabCount != shownTabCount_) {
        pageControl1_->setCurrentWidget(multiPages ? allChannelSheet_ : resultPage_);
        shownMultiPages_ = multiPages;
        shownTabCount_ = tabCount;
    }
}

// True only when the sheet is the selected page; a visible tab that isn't selected doesn't count.
bool TGUIForm::AllChannelSheetVisible() const {
    return pageControl1_->currentWidget() == allChannelSheet_;
}

void TGUIForm::UpdateChannelStatusLine(std::int32_t channel) {
    if (multiChannel_ != nullptr) multiChannel_->UpdateChannelStatusLine(channel);
}

// Cuts the channel's links to the window's scan lists and status callback, so a channel that is no
// longer shown stops driving widgets that now belong to another.
void TGUIForm::MultiChannelWindow::UnbindActiveChannel(Ttorvane0& channel) {
    TkxResultlist& results = channel.ResultList();
    results.SetScanListBox(nullptr);
    results.SetChannelScanListBox(nullptr);
    channel.DataManager().OnStatus = nullptr;
}

void TGUIForm::MultiChannelWindow::BindActiveChannel(Ttorvane0& channel, bool multiView) {
    form_.BindActiveChannel(channel, multiView);
}

// Redraws everything that depends on which channel is active: connection controls, title, direct
// page, result view, data page and scan panel. The connection state is read from the channel's
// port, not from the controls, which still show the channel before.
void TGUIForm::MultiChannelWindow::ShowActiveChannel(Ttorvane0& channel) {
    ConnectionControls& controls = *form_.connectionControls_;
    const bool open = channel.Despatcher().IsPortOpen();
    controls.SetConnectButtonDown(open);
    controls.SetConnectCaption(open ? kConnectedCaption : kConnectCaption);
    // The device can't be changed while its port is open.
    form_.connectionComboBox_->setEnabled(!open);
    if (open) {
        std::string name;
        channel.Despatcher().Port().GetChannelName(name);
        controls.SetDeviceText(name);
        form_.connectWindow_->SetApplicationTitle("Kelvo " + name);
    } else {
        form_.connectWindow_->SetApplicationTitle(kProgramTitle);
        form_.AppActivate();
    }
    form_.directWidget_->Refresh();
    form_.Result().PrepareResultView();
    // The data page lists the active channel's results. It refills itself when it is shown,
    // but the channel tabs sit above the pages, so a switch leaves it showing: refill it here.
    if (form_.dataSheet_ != nullptr && form_.dataSheet_->isVisible())
        form_.dataSheet_->datarefreshToolButtonClick();
    // The scan panel's "Apply" changes the active channel's current result: the panel shows
    // that result, not the one of the channel shown before.
    if (form_.filePanel_ != nullptr) form_.filePanel_->ShowScanInfo();
    if (form_.actionForm_ != nullptr) form_.actionForm_->RequestUpdate();
}

void TGUIForm::MultiChannelWindow::BindChannelScanList(Ttorvane0& channel) {
    if (form_.allChannelPage_ != nullptr)
        channel.ResultList().SetChannelScanListBox(form_.allChannelPage_->ScanList());
}

std::vector<bool> TGUIForm::MultiChannelWindow::ScanListChecks() {
    return form_.ScanCheckListBox()->Checks();
}

void TGUIForm::MultiChannelWindow::SetScanListChecks(const std::vector<bool>& checks) {
    form_.ScanCheckListBox()->SetChecks(checks);
}

// Without the all-channel page the answer is an empty list, which callers must accept as no
// checks.
std::vector<bool> TGUIForm::MultiChannelWindow::ChannelScanListChecks() {
    return form_.allChannelPage_ != nullptr ? form_.allChannelPage_->ScanList()->Checks()
                                            : std::vector<bool>{};
}

void TGUIForm::MultiChannelWindow::SetChannelScanListChecks(const std::vector<bool>& checks) {
    if (form_.allChannelPage_ != nullptr) form_.allChannelPage_->ScanList()->SetChecks(checks);
}

void TGUIForm::MultiChannelWindow::SelectScanListItem(std::int32_t item) {
    form_.ScanCheckListBox()->SelectItem(item);
}

std::int32_t TGUIForm::MultiChannelWindow::DeviceCount() {
    return form_.connectionComboBox_->count();
}

// Connects by running the connect button's own click code, after SelectFreeDevice has moved the
// box off devices held by other channels. The firmware check setting is borrowed for this one
// connection: the old value is saved, replaced by the caller's, and put back once Guarded returns.
// The button is put down first, as it would be after a user's click.
void TGUIForm::MultiChannelWindow::ConnectActiveChannel(bool firmwareCheck) {
    form_.SelectFreeDevice();
    const bool check = form_.connectControl_->FirmwareCheck;
    form_.connectControl_->FirmwareCheck = firmwareCheck;
    form_.connectionControls_->SetConnectButtonDown(true);
    form_.Guarded("connect", [&] { form_.connectControl_->ConnectButtonClick(); });
    form_.connectControl_->FirmwareCheck = check;
    form_.UpdateActions();
}

void TGUIForm::MultiChannelWindow::BuildTiles() {
    if (form_.allChannelPage_ != nullptr) form_.allChannelPage_->TilePanel()->BuildTiles();
}

void TGUIForm::MultiChannelWindow::SetActiveTileHighlight(bool on) {
    if (form_.allChannelPage_ != nullptr) form_.allChannelPage_->TilePanel()->SetActiveLolited(on);
}

void TGUIForm::MultiChannelWindow::RedrawActiveTile() {
    if (form_.allChannelPage_ != nullptr) form_.allChannelPage_->TilePanel()->RedrawActiveTile();
}

// Returns a reference, so unlike its neighbours it can't answer with nothing: call it only while
// the all-channel page exists.
TZtAattributes& TGUIForm::MultiChannelWindow::AllChannelGraphSettings() {
    return form_.allChannelPage_->AllChannelGraph()->Graphattributes();
}

TZtdata& TGUIForm::MultiChannelWindow::AllChannelData() { return form_.containers_.allchandata; }

const TZtAattributes& TGUIForm::MultiChannelWindow::ResultGraphSettings() {
    return form_.ResultGraph()->Graphattributes();
}

void TGUIForm::MultiChannelWindow::RedrawAllChannelGraph() {
    if (form_.allChannelPage_ != nullptr) form_.allChannelPage_->AllChannelGraph()->Refresh();
}

void TGUIForm::MultiChannelWindow::MultiChannelViewChanged() { form_.MultiChannelViewChanged(); }
