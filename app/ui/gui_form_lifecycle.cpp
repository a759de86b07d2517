// The steps of creation and destruction, in the order the window rules give them.

#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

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
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/gui_form_measurement_control_view.h"
#include "app/ui/gui_form_settings_window.h"
#include "app/ui/help_command_part.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/method_sheet_part.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/remote_host.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/status_bar_part.h"
#include "channel/tchannels.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/run_recovery.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "platform/gathering_message_sink.h"
#include "platform/message_sink.h"

namespace {

// The option bit that offers the impedance techniques before any instrument is connected.
constexpr std::uint16_t kFraOptionBit = 1u << 6;

}  // namespace

// Runs the creation steps in the order CreationSteps gives. A step enters stepLog_ only after it
// has returned, so the log lists finished steps; an exception ends the loop, leaves its step
// unlogged and skips UpdateActions.
void TGUIForm::FormCreate() {
    for (const LifecycleStep step : CreationSteps()) {
        RunCreationStep(step);
        stepLog_.push_back(step);
    }
    UpdateActions();
}

// The order of the cases is not the order of execution, which CreationSteps alone decides. Many
// steps use what an earlier one made: MakeChannelOneActive needs the channels, the status map and
// the poll timer, and LoadSettings needs the history lists and an active channel. Keep such
// dependencies when moving a step; one without a case does nothing.
void TGUIForm::RunCreationStep(LifecycleStep step) {
    switch (step) {
        case LifecycleStep::CreateHistoryLists:
            return CreateHistoryLists();
        case LifecycleStep::CreateStatusMap:
            return CreateStatusMap();
        case LifecycleStep::ForceDecimalPoint:
            // Number text of files and protocol is locale-free already; this makes the
            // controls show and read "." as well, whatever the desktop's locale.
            QLocale::setDefault(QLocale::c());
            return;
        case LifecycleStep::SetHelpFile:
            helpCommands_ =
                std::make_unique<HelpCommandPart>(*this, messages_, services_.shippedFolder);
            return;
        case LifecycleStep::HideOptionalPages:
            return HideOptionalPages();
        case LifecycleStep::CreateChargeData:
            containers_.ChargeData.Clear();
            return;
        case LifecycleStep::CreateChannels:
            return CreateChannels();
        case LifecycleStep::CreatePollTimer:
            return CreatePollTimer();
        case LifecycleStep::MakeChannelOneActive:
            return MakeChannelOneActive();
        case LifecycleStep::GiveTranslatorFastScanDevice:
            // No FastScan board is bound to a channel here; the translator keeps none.
            return;
        case LifecycleStep::CreateMethodGrid:
            return CreateMethodGrid();
        case LifecycleStep::BindResultContainers:
            return BindResultContainers();
        case LifecycleStep::BindDataManager:
            // Dereferences activeChannel_, so channel one must already be active.
            return BindActiveChannel(*activeChannel_, MultiView());
        case LifecycleStep::SelectConnectionMode:
            return SelectConnectionMode();
        case LifecycleStep::FillTechniqueTree:
            methodPart_->FillTechniqueTree();
            ApplyInstrumentCapabilities();
            return;
        case LifecycleStep::GiveGraphsOptionMenu:
            resultPage_->GiveGraphsOptionMenu();
            return;
        case LifecycleStep::LoadSettings:
            return LoadSettings();
        case LifecycleStep::PrepareGraphs:
            return PrepareGraphs();
        case LifecycleStep::CreateBatchManager:
            return CreateBatchPage();
        case LifecycleStep::RefreshDevices:
            return RefreshDevices();
        case LifecycleStep::CreateTilePanel:
            return CreateMultiChannel();
        case LifecycleStep::SelectDefaults:
            direct_->SelectStartSettings();
            pageControl1_->setCurrentWidget(methodPart_->Sheet());
            return;
        case LifecycleStep::OpenCommandLineFile:
            return OpenCommandLineFile();
        default:
            return;
    }
}

void TGUIForm::CreateHistoryLists() {
    fileLinks_->CreateLists();
    channelTabs_->CountBox()->setCurrentIndex(0);
    direct_->Page().ControlsUpdating = false;
}

void TGUIForm::HideOptionalPages() {
    // Only the tab is hidden; the sheet stays in the tab widget, so indexOf still finds it and the
    // other page indexes do not shift.
    pageControl1_->setTabVisible(pageControl1_->indexOf(calibrationSheet_), false);
    resultPage_->HideExtraData();
}

void TGUIForm::CreateChannels() {
    ChannelServices channelServices{services_.clock,           services_.ports,
                                    statusBarPart_->Reports(), ProgramParameterFramework(),
                                    ProgramChoiceLists(),      services_.programFolder};
    // Filled in before the channels are built, because the constructor is where they receive the
    // services.
    channelServices.messages = &messages_;
    channels_ = std::make_unique<Tchannels>(channelServices);
    // The callback captures the window and uses measurementChanges_, so FreeChannels clears it
    // before the channels are destroyed.
    channels_->OnChange = [this](Tchannels& channels) { measurementChanges_->ApplyAll(channels); };
    measurementChanges_->HoverOnActiveChannel();
}

void TGUIForm::CreatePollTimer() {
    // The window is the timer's QObject parent and deletes it. Only the interval is set here, so
    // no poll happens until something starts the timer; the connection bar is given it in
    // MakeChannelOneActive, and FreeTilePanel stops it.
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName("PollTimer");
    pollTimer_->setInterval(static_cast<int>(kPollIntervalMs));
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        Guarded("poll the instruments", [&] { channels_->ChannelTimer(); });
        // Arriving points and the end of a run change what the commands may do; a
        // channel at rest changes nothing and costs no pass.
        if (actionForm_ != nullptr) actionForm_->RequestUpdateIfChanged();
    });
}

void TGUIForm::MakeChannelOneActive() {
    // Channels are numbered from 1. The active pointer is set before the parts below are built,
    // since they and their callbacks work on the active channel.
    channels_->SetActive(1);
    activeChannel_ = &channels_->GetChannel(1);
    connectionBar_->Attach(
        ConnectionBarTargets{*channels_, *statusMap_, *direct_, *channelTabs_, *pollTimer_});
    // The callbacks read activeChannel_ when they are called, not now, so the view follows a later
    // switch to another channel without being rebuilt. The view is made before the measurement
    // control, which is constructed with a reference to it.
    measurementControlView_ = std::make_unique<MeasurementControlView>(MeasurementControlParts{
        *statusBarPart_, *resultPage_, *direct_, *pageControl1_, [this] { return activeChannel_; },
        [this] { return methodPart_->CommitEdit(); },
        [this] { settings_.SaveStoredMethod(activeChannel_->GetMethodParameters()); }});
    measurementControl_ = std::make_unique<MeasurementControl>(
        *channels_, direct_->Page(), ProgramParameterFramework(), *measurementControlView_);
    // A plain pointer to an object the window owns; FreeStatusMap sets it back to null before it
    // frees the map.
    measurementControl_->SetSlotStatus(statusMap_.get());
    CreateActionForm();
}

void TGUIForm::CreateMethodGrid() {
    methodPart_->CreateGrid(
        *activeChannel_,
        MethodServiceControls{*direct_, *resultPage_->ResultBars(), *dataSheet_->CodeButton(),
                              [this] { return BatchManager(); }});
    // The rules are fetched through a callback at each use, whereas the other targets are handed
    // over once as references, so they must exist by this step.
    fileCommands_->Attach(FileCommandTargets{*channels_, methodPart_->Page(), *resultPage_,
                                             *filePanel_,
                                             [this] { return channelTabs_->Rules(); }});
}

void TGUIForm::BindResultContainers() {
    containers_.resultdata.Clear();
    containers_.Bind(activeChannel_->ResultList());
    // Host and Messages are plain pointers the result list does not own. FreeChannels nulls them
    // on every channel before the channels go.
    activeChannel_->ResultList().Host = fileLinks_.get();
    activeChannel_->ResultList().Messages = &messages_;
}

void TGUIForm::SelectConnectionMode() {
    direct_->Page().Controls().connectionItem = 1;
    direct_->Page().UpdateCellControls();
    containers_.overlayresultdata.Clear();
}

void TGUIForm::LoadSettings() {
    TD_QRlist& history = fileLinks_->HistoryList();
    TD_QRlist& bookmarks = fileLinks_->BookmarkList();
    SettingsWindow window(*this, methodPart_->Page(), history, bookmarks, filePanel_);
    // The same targets are handed over again in SaveSettings, apart from the load record, which
    // only this call passes. The two lists are filled in place, so references taken above stay
    // valid.
    settings_.Load(
        SettingsTargets{activeChannel_->OptionResults(), activeChannel_->GetMethodParameters(),
                        activeChannel_->Despatcher().Port().SlotList(),
                        methodPart_->Page().History(), history, bookmarks,
                        &activeChannel_->RecordLoad()},
        window);
    // Runs of a program that was killed: their journals become data files.
    RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), fileLinks_.get(), messages_);
    // The load filled the method page's history directly, so the method part is told only once
    // that is done.
    methodPart_->HistoryChanged();
}

void TGUIForm::PrepareGraphs() {
    containers_.peakdata.Clear();
    containers_.escandata.Clear();
    resultPage_->StartHoverPick();
    filePanel_->FillProjectList();
    filePanel_->ShowProject();
    resultPage_->PrepareResultView();
}

void TGUIForm::CreateBatchPage() {
    pageControl1_->setTabVisible(pageControl1_->indexOf(batchSheet_), false);
    const MainWindowParts parts = Parts();
    batchPage_ = std::make_unique<BatchPage>(BatchPageParts{
        parts.window, parts.method, parts.measurement, *pageControl1_, *batchSheet_, *exitAction_});
    // Turns on one bit and keeps the others: with bit 6 worth 0x40, a word of 0x0003 becomes
    // 0x0043, and a word that already has the bit is unchanged. The OR is computed as int, hence
    // the cast back to 16 bits. DeriveFlags has to come after Set, or the flags would still
    // reflect the old word.
    TEnvoptionfile& record = activeChannel_->Record();
    record.Set(envoption_layout::kInstrumentOptionWord,
               static_cast<std::uint16_t>(record.Get(envoption_layout::kInstrumentOptionWord) |
                                          kFraOptionBit));
    record.DeriveFlags();
}

void TGUIForm::RefreshDevices() {
    AppActivate();
    AppActivate();
    direct_->Page().SetAccessLevel(ProgramParameterFramework().AccessLevel);
    // Only the active and inactive states are acted on; Qt's hidden and suspended states pass
    // without effect. Giving the window as context object makes Qt drop the connection when the
    // window is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    AppActivate();
                else if (state == Qt::ApplicationInactive)
                    AppDeactivate();
            });
    connectionBar_->StartWatching();
    pageControl1_->setTabVisible(pageControl1_->indexOf(channelTabs_->Sheet()), false);
}

void TGUIForm::OpenCommandLineFile() {
    // A name relative to the shell's folder would enter the history as it was typed, which no
    // later start can find.
    std::filesystem::path file;
    if (!services_.files.empty()) {
        std::error_code noFolder;
        // Started in /home/lab with "runs/a.dat", this gives /home/lab/runs/a.dat; a name that is
        // already absolute stays as it is. Only the first file is resolved, and only that one is
        // opened.
        file = std::filesystem::absolute(services_.files.front(), noFolder);
        // On failure the error_code overload returns an empty path, so the name as typed is put
        // back.
        if (noFolder) file = services_.files.front();
    }
    switch (StartFileOf(services_.files)) {
        case StartFile::DataFile:
            fileCommands_->OpenDataFile(file);
            return;
        case StartFile::DataSet:
            fileCommands_->OpenDataSet(file);
            return;
        case StartFile::None:
            return;
    }
}

// Runs every destruction step even if an earlier one fails: an exception derived from
// std::exception is turned into a message and the loop goes on. Here a failed step is logged too,
// unlike in FormCreate, so stepLog_ shows that a step was tried and not that it succeeded.
void TGUIForm::FormDestroy() {
    // What goes wrong while the window is torn down, such as every file written at exit on a
    // full disk, is told in one box at the end.
    platform::GatheringMessageSink closing(routedMessages_->Base());
    routedMessages_->Route(&closing);
    for (const LifecycleStep step : DestructionSteps()) {
        try {
            RunDestructionStep(step);
        } catch (const std::exception& error) {
            closing.ShowMessage(platform::MessageKind::Error, error.what());
        }
        stepLog_.push_back(step);
    }
    // The gathering sink is a local object, so the route to it must be removed before this
    // function returns. Removing it first also keeps the closing box itself out of the gathered
    // messages.
    routedMessages_->Route(nullptr);
    closing.ShowGathered(kClosingProblems);
}

void TGUIForm::RunDestructionStep(LifecycleStep step) {
    switch (step) {
        case LifecycleStep::FreeTilePanel:
            // No enable rule may run on a window being torn down.
            actionForm_.reset();
            // The timer's handler calls into channels_, so polling ends before any later step
            // disconnects or frees the channels.
            pollTimer_->stop();
            connectionBar_->StopWatching();
            channelTabs_->ReleaseTiles();
            return;
        case LifecycleStep::DisconnectChannels:
            DisconnectConnectedChannels(*channels_);
            return;
        // Has to run while the lists and the active channel still exist, that is before
        // FreeBatchManagerAndLists and FreeChannels, because it reads both.
        case LifecycleStep::SaveSettings: {
            // A value still in the grid's editor belongs to the method saved now; a refused
            // one was reported and the method keeps its last value.
            methodPart_->CommitEdit();
            TD_QRlist& history = fileLinks_->HistoryList();
            TD_QRlist& bookmarks = fileLinks_->BookmarkList();
            SettingsWindow window(*this, methodPart_->Page(), history, bookmarks, filePanel_);
            settings_.Save(SettingsTargets{activeChannel_->OptionResults(),
                                           activeChannel_->GetMethodParameters(),
                                           activeChannel_->Despatcher().Port().SlotList(),
                                           methodPart_->Page().History(), history, bookmarks},
                           window);
            return;
        }
        case LifecycleStep::UnbindScanLists:
            // The result list lives until FreeChannels, so it must let go of its list boxes here
            // and not reach for them during the later steps.
            activeChannel_->ResultList().SetScanListBox(nullptr);
            activeChannel_->ResultList().SetChannelScanListBox(nullptr);
            return;
        case LifecycleStep::FreeBatchManagerAndLists:
            batchPage_.reset();
            // The file panel shows the lists: it goes first.
            fileCommands_->Detach();
            // Cleared before the delete so that the links never hold a dangling panel. A record
            // added between here and FreeLists goes straight into the history list.
            fileLinks_->SetFilePanel(nullptr);
            delete filePanel_;
            filePanel_ = nullptr;
            fileLinks_->FreeLists();
            return;
        case LifecycleStep::SaveInstrumentRecord:
            activeChannel_->Record().SaveAtExit();
            return;
        case LifecycleStep::FreeStatusMap:
            // The measurement control and the connection bar were both given the status map, so
            // each gives it up before the map is freed.
            remoteHost_.reset();
            measurementControl_->SetSlotStatus(nullptr);
            connectionBar_->Detach();
            statusMap_.reset();
            return;
        // First everything that points at a channel is unbound, then the channels are freed. The
        // channels must still be alive during the first part, since the loop below goes through
        // them; a new holder of a channel pointer needs its own release here, ahead of
        // channels_.reset().
        case LifecycleStep::FreeChannels:
            SetActiveChannel(nullptr);
            channelLink_->Bind(nullptr);
            SetActiveInstrumentFacts(nullptr);
            instrumentFacts_.Bind(nullptr);
            methodPart_->Detach();
            direct_->UnbindChannel();
            containers_.Unbind();
            // Goes through all channels, numbered 1 to Count(), and not just the active one, so no
            // result list keeps a pointer to the file links or the message sink.
            for (std::int32_t i = 1; i <= channels_->Count(); ++i) {
                TkxResultlist& results = channels_->GetChannel(i).ResultList();
                results.Host = nullptr;
                results.Messages = nullptr;
            }
            // Built with a reference to *channels_, so it has to be destroyed before them.
            measurementControl_.reset();
            channelTabs_->Detach();
            // With both callbacks cleared, neither a channel change nor the mouse over the graph
            // can call into objects that are going away.
            channels_->OnChange = nullptr;
            resultPage_->ResultGraph()->OnPointHover = nullptr;
            activeChannel_ = nullptr;
            channels_.reset();
            return;
        default:
            return;
    }
}
