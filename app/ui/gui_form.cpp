/*
 * Puts the main window together, hands its pieces to the tool windows and moves it from one active
 * channel to another. A channel change has three stages: the old channel is released while its
 * pending edit can still be stored, the new one is bound to the result containers, pages and
 * program-wide links, and then the views are shown anew from it. Much of the rest forwards to the
 * part that owns the widget or command. The parts hold references to each other and callbacks into
 * the window, so the order in which they are made matters.
 */
#include "app/ui/gui_form.h"

#include "app/active_channel_link.h"
#include "app/routed_message_sink.h"
#include "app/slot_status.h"
#include "app/ui/action_form.h"
#include "app/ui/batch_manager.h"
#include "app/ui/batch_page.h"
#include "app/ui/connection_bar_part.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/file_command_part.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/gui_form_measurement_control_view.h"
#include "app/ui/gui_form_settings_window.h"
#include "app/ui/help_command_part.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/method_sheet_part.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/remote_host.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/status_bar_part.h"
#include "app/ui/tool_command_part.h"
#include "app/ui/tool_window_installers.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "parameters/instrument_facts.h"

// Messages pass through a chain: the routed sink wraps the unattended one, which wraps either the
// caller's sink or the window's own message boxes. messages_ refers to the routed sink, and
// settings_ is given messages_. Members are initialised in the order the header declares them, so
// moving one of these declarations could hand out a sink that is not made yet.
TGUIForm::TGUIForm(const GuiFormServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      ownMessages_(services.messages == nullptr ? std::make_unique<MessageBoxSink>(this) : nullptr),
      unattendedMessages_(services.messages != nullptr ? *services.messages : *ownMessages_,
                          services.askedToEnd),
      routedMessages_(std::make_unique<RoutedMessageSink>(unattendedMessages_)),
      messages_(*routedMessages_),
      settings_(services.programFolder, ProgramDataHandlingOptions(), ProgramDataLibraryState(),
                ConversionSettings::Program(), messages_, services.clock) {
    setObjectName("GUIForm");
    setWindowTitle(kProgramTitle);
    // The callbacks look up activeChannel_ and fileCommands_ when they are called, not here. That
    // lets the links be made before the menus bring the file commands, but neither open callback
    // may run before then.
    fileLinks_ = std::make_unique<FileLinks>(FileLinksParts{
        settings_, [this] { return activeChannel_; },
        [this](const std::filesystem::path& fileName) { fileCommands_->OpenDataFile(fileName); },
        [this](const std::filesystem::path& fileName) { fileCommands_->OpenDataSet(fileName); }});
    BuildMenus();
    BuildToolBar();
    BuildMeasurementBar();
    BuildPages();
    statusBarPart_ = std::make_unique<StatusBarPart>(*statusBar(), messages_);
    // All four parts are dereferenced here, so this has to follow the pages and the status bar. It
    // also has to come before a channel is made active, because BindActiveChannel uses both the
    // status bar part and this view.
    measurementChanges_ = std::make_unique<MeasurementChangesView>(
        MeasurementChangesParts{*statusBarPart_, *resultPage_, *direct_, *channelTabs_, *this});
    FormCreate();
    // Parts dereferences channels_, measurementControl_ and the page parts, so all of them must
    // exist by this point.
    periphery_ = InstallToolWindows(Parts());
    StartRemoteControl();
    CheckHidTableFolder();
}

// The teardown runs in the destructor's body, while the members are still there. After it the
// members go in reverse order of declaration, and the child widgets last, in Qt's base destructor.
TGUIForm::~TGUIForm() { FormDestroy(); }

// The references are fixed when this is called, while the lambdas ask the window each time. The
// action form is reached through a lambda because it can be null while the window is made or torn
// down. Whoever keeps these pieces must not use them after the window is gone.
MainWindowParts TGUIForm::Parts() {
    return MainWindowParts{
        WindowContext{*this, services_.clock, messages_,
                      [this](QDialog& dialog) { ShowModal(dialog); },
                      [this](std::int32_t n) -> Ttorvane0& { return GetChannel(n); },
                      [this] { return ActiveResultList(); }, *channels_, containers_, toolWindows_,
                      services_.programFolder},
        ResultPageViews{resultPage_->ResultGraph(), resultPage_->GraphOptionpopup(),
                        resultPage_->OverlaySheet(), resultPage_->ResultBars(),
                        [this] { PrepareResultGraph(); }, [this] { ReloadAllPeaks(); },
                        [this] { resultPage_->SetzoomExecute(); },
                        [this] { return resultPage_->BuildChargePlot(); }},
        MethodPageViews{methodPart_->Page(), methodPart_->Sheet(), methodPart_->Grid(),
                        methodPart_->Tree(), methodPart_->AccessBox()},
        DirectPageViews{direct_->Page(), direct_->Widget(),
                        [this] { ApplyInstrumentCapabilities(); }},
        MeasurementCommands{*measurementControl_, [this] { return actionForm_.get(); },
                            [this] { UpdateActions(); }},
        *pageControl1_,
        statusBarPart_->Reports(),
        [this](ISignalMonitor* monitor) { measurementChanges_->SetSignalMonitor(monitor); },
    };
}

TBatchmanager* TGUIForm::BatchManager() const {
    return batchPage_ != nullptr ? &batchPage_->Manager() : nullptr;
}

void TGUIForm::BindActiveChannel(Ttorvane0& channel, bool multiView) {
    // Binding the channel that is already active skips the costly steps and repeats only the rest.
    // The first bind counts as a switch, since activeChannel_ starts out null.
    const bool switching = activeChannel_ != &channel;
    activeChannel_ = &channel;
    if (switching) {
        // The containers let go of the previous channel's list before they take the new one.
        containers_.Unbind();
        containers_.Bind(channel.ResultList());
        // The result list gets plain pointers to objects of the window, which therefore have to
        // live longer than the channels.
        channel.ResultList().Host = fileLinks_.get();
        channel.ResultList().Messages = &messages_;
        methodPart_->BindChannel(channel);
    }
    Tmeasdata_man& manager = channel.DataManager();
    direct_->BindChannel(channel, statusBarPart_->Panels());
    // The window has a single link and a single facts object. Each bind points them at the new
    // channel and registers the same two objects again, so code that reaches the active channel
    // through them follows the switch.
    channelLink_->Bind(&channel.ResultList());
    SetActiveChannel(channelLink_.get());
    instrumentFacts_.Bind(&channel.Record());
    SetActiveInstrumentFacts(&instrumentFacts_);
    manager.ShowRunStatusTexts();
    measurementChanges_->Apply(channel);
    // The refills wait until here because the grid sees the instrument through the facts bound
    // above; done earlier, they would show the previous channel's instrument.
    if (switching) {
        methodPart_->RefillTechniqueTree();
        ApplyInstrumentCapabilities();
        channel.Record().DeriveFlags();
        methodPart_->RefillGrid();
    }
    // Done on every call, because the view can change while the channel stays. If the active
    // channel is bound again with multiView now true, switching is false and the blocks above are
    // skipped, yet its list still receives the tabs' scan list in place of null.
    channel.ResultList().SetScanListBox(resultPage_->ScanCheckListBox());
    channel.ResultList().SetChannelScanListBox(multiView ? channelTabs_->ChannelScanList()
                                                         : nullptr);
}

// The result of CommitEdit is not used, so a refused value does not hold up the switch. The method
// part may be missing here, but the direct part must exist.
void TGUIForm::ReleaseActiveChannel(Ttorvane0& channel) {
    // A value typed into the method grid belongs to the channel being left; binding the next
    // channel's method would drop it. A refused value is told by the grid.
    if (methodPart_ != nullptr) methodPart_->CommitEdit();
    direct_->ReleaseChannel(channel);
}

void TGUIForm::ShowActiveChannel(Ttorvane0& channel) {
    connectionBar_->ShowChannel(channel);
    direct_->Refresh();
    Result().PrepareResultView();
    // The data page lists the active channel's results. It refills itself when it is shown,
    // but the channel tabs sit above the pages, so a switch leaves it showing: refill it here.
    RefreshShownDataSheet();
    // The scan panel's "Apply" changes the active channel's current result: the panel shows
    // that result, not the one of the channel shown before.
    if (filePanel_ != nullptr) filePanel_->ShowScanInfo();
    // This requests an update of the enable rules instead of applying them at once, and is skipped
    // while the action form does not exist.
    if (actionForm_ != nullptr) actionForm_->RequestUpdate();
}

void TGUIForm::RefreshShownDataSheet() {
    if (dataSheet_ != nullptr && dataSheet_->isVisible()) dataSheet_->datarefreshToolButtonClick();
}

void TGUIForm::ConnectActiveChannel(bool firmwareCheck) {
    connectionBar_->ConnectActiveChannel(firmwareCheck);
}

Ttorvane0& TGUIForm::GetChannel(std::int32_t n) {
    // The check comes first, so a number such as 25 throws before the channel list is touched. 0
    // returns the bound channel and needs one to be active; 3 goes to the list, which grows to
    // three channels if it is shorter.
    CheckChannelNumber(n);
    if (n == 0) return *activeChannel_;
    return channels_->GetChannel(n);
}

// Like most forwarders below, this dereferences its part without a test, so it may be called only
// while that part exists.
DirectPage& TGUIForm::Direct() { return direct_->Page(); }

ConnectControl& TGUIForm::Connection() { return connectionBar_->Connection(); }

QToolButton* TGUIForm::ConnectSpeedButton() const { return connectionBar_->ConnectButton(); }

QComboBox* TGUIForm::ConnectionComboBox() const { return connectionBar_->DeviceBox(); }
MethodPage& TGUIForm::Method() { return methodPart_->Page(); }

QWidget* TGUIForm::MethodSheet() const { return methodPart_->Sheet(); }

Tmulticolparametergrid* TGUIForm::MethodGrid() const { return methodPart_->Grid(); }

TechniqueTreeWidget* TGUIForm::MethodTreeView() const { return methodPart_->Tree(); }

QComboBox* TGUIForm::AccessComboBox() const { return methodPart_->AccessBox(); }

QComboBox* TGUIForm::MethodHistoryBox() const { return methodPart_->HistoryBox(); }

QWidget* TGUIForm::DirectControlSheet() const { return direct_->Sheet(); }

const std::vector<std::string>& TGUIForm::StartNotes() const {
    return statusBarPart_->StartNotes();
}

LinkReports& TGUIForm::Reports() { return statusBarPart_->Reports(); }

TkxResultlist* TGUIForm::ActiveResultList() {
    // Unlike GetChannel(0), this can be asked before the first channel is bound and then returns
    // null.
    return activeChannel_ != nullptr ? &activeChannel_->ResultList() : nullptr;
}

TD_QRlist& TGUIForm::HistoryList() { return fileLinks_->HistoryList(); }

TD_QRlist& TGUIForm::BookmarkList() { return fileLinks_->BookmarkList(); }

// The leading :: selects the free function; inside the class the bare name would find this
// one-argument member and not compile.
void TGUIForm::PlaceWindow(const WindowPlacement& placement) { ::PlaceWindow(*this, placement); }

WindowPlacement TGUIForm::CurrentPlacement() const { return PlacementOf(*this); }

void TGUIForm::OpenDataFile(const std::filesystem::path& fileName) {
    fileCommands_->OpenDataFile(fileName);
}

void TGUIForm::LoadtestmethodExecute() { fileCommands_->LoadtestmethodExecute(); }

QAction* TGUIForm::FileAction(const char* name) const { return fileCommands_->FileAction(name); }

QAction* TGUIForm::ToolAction(const char* name) const { return toolCommands_->ToolAction(name); }

void TGUIForm::GenericAnalysisExecute() { toolCommands_->GenericAnalysisExecute(); }

QMenu* TGUIForm::AnalysisPopupMenu() const { return toolCommands_->AnalysisPopupMenu(); }

void TGUIForm::ReloadAllPeaks() { toolCommands_->ReloadAllPeaks(); }

// The adapter that serves the measurement commands does this work, so tool windows calling it
// through Parts get the same graph set-up.
void TGUIForm::PrepareResultGraph() { measurementControlView_->PrepareResultGraph(); }

void TGUIForm::ApplyInstrumentCapabilities() {
    // Passes the pointer itself, which is null until a channel has been bound.
    direct_->ApplyInstrumentCapabilities(activeChannel_);
}

HelpWindow* TGUIForm::HelpViewer() const { return helpCommands_->HelpViewer(); }

QLabel* TGUIForm::StatusPanel(int panel) const { return statusBarPart_->Panel(panel); }

void TGUIForm::SetPanelText(std::int32_t panel, const std::string& text) {
    statusBarPart_->SetPanelText(panel, text);
}

void TGUIForm::UpdateChannelStatusLine(std::int32_t channel) {
    channelTabs_->UpdateChannelStatusLine(channel);
}
