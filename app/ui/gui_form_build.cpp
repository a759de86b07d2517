// The window's controls: the menus, the connection and measurement tool bars, the pages with
// their sheets and the status bar.

#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/active_channel_link.h"
#include "app/data_dialog_folder.h"
#include "app/help_topics.h"
#include "app/runtime_folder_notes.h"
#include "app/ui/action_form.h"
#include "app/ui/connection_bar_part.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/file_command_part.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/help_command_part.h"
#include "app/ui/method_sheet_part.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/overlay_page.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/status_bar_part.h"
#include "app/ui/tool_command_part.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "parameters/g_database.h"
#include "parameters/parameter_dialogs.h"
#include "platform/message_sink.h"

// Must run before BuildPages, which uses fileCommands_ and helpMenuAction_ set here. The entries'
// lambdas look up fileCommands_, connectionBar_ and helpCommands_ only when an entry is clicked,
// so those parts may still be null while the menus are built, but not once the user can reach
// them.
void TGUIForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    dataExplorerAction_ = file->addAction("Data Explorer");
    dataExplorerAction_->setObjectName("DatamanagerOpen");
    connect(dataExplorerAction_, &QAction::triggered, this,
            [this] { fileCommands_->DatamanagerOpenExecute(); });
    // fileLinks_ is dereferenced here and so must already exist. The callbacks read their members
    // at the time of the call: activeChannel_ follows a later channel switch, and methodPart_,
    // made only in BuildPages, must not be needed while this part is constructed.
    fileCommands_ = std::make_unique<FileCommandPart>(
        FileCommandServices{
            *this, messages_, services_.clock, toolWindows_, *fileLinks_, containers_,
            [this] { return activeChannel_; }, [this](QDialog& dialog) { ShowModal(dialog); },
            [this](const char* doing, const std::function<void()>& handler) {
                // Guarded turns a std::exception into an error message of the form "cannot
                // <doing>: <what>", so the text passed as doing has to read on from "cannot".
                // Anything thrown that is not a std::exception passes through.
                Guarded(doing, handler);
            },
            [this] { return methodPart_->CommitEdit(); }, [this] { ReloadAllPeaks(); },
            [this] { UpdateActions(); }, [this] { RefreshShownDataSheet(); }},
        *file);
    // Added after the part has received the menu, so that Exit stays below whatever entries the
    // part appends during its construction.
    file->addSeparator();
    exitAction_ = file->addAction("E&xit");
    exitAction_->setObjectName("Exit1");
    // Exit1Click only calls close(), so this way out also goes through closeEvent and
    // FormCloseQuery, with the question about a running measurement.
    connect(exitAction_, &QAction::triggered, this, &TGUIForm::Exit1Click);

    QMenu* options = menuBar()->addMenu("&Options");
    dataHandlingAction_ = options->addAction("Datahandling Options");
    dataHandlingAction_->setObjectName("datahandling1");
    connect(dataHandlingAction_, &QAction::triggered, this, &TGUIForm::datahandling1Execute);
    registerAction_ = options->addAction("Register kdf/kds files");
    registerAction_->setObjectName("Associatedatafileskdfkds1");
    connect(registerAction_, &QAction::triggered, this, &TGUIForm::Associatedatafileskdfkds1Click);
    // Kept in a member because ApplyWindowRules enables and disables it with
    // disconnectedToolsEnabled.
    defineSlotsAction_ = options->addAction("Define channels");
    defineSlotsAction_->setObjectName("DefineSlots");
    connect(defineSlotsAction_, &QAction::triggered, this,
            [this] { connectionBar_->DefineSlotsExecute(); });

    QMenu* help = menuBar()->addMenu("&Help");
    // ToolCommandPart takes this action by reference in BuildResultSheet, so the Help menu has to
    // exist by then.
    helpMenuAction_ = help->menuAction();
    connect(help->addAction("&Contents"), &QAction::triggered, this,
            [this] { helpCommands_->ShowHelpPage(help_topics::kContentsPage); });
    connect(help->addAction("&Topic Search"), &QAction::triggered, this,
            [this] { helpCommands_->ShowHelpTopicSearch(); });
    connect(help->addAction("&Help on Help"), &QAction::triggered, this,
            [this] { helpCommands_->ShowHelpPage(help_topics::kHelpOnHelpPage); });
    help->addSeparator();
    aboutAction_ = help->addAction("About...");
    aboutAction_->setObjectName("About1");
    connect(aboutAction_, &QAction::triggered, this, &TGUIForm::About1Click);
}

// Also has to come before BuildPages, which places the sheet of channelTabs_ among the tabs. The
// channel tabs are only constructed here; CreateMultiChannel attaches them to the channels and
// pages later.
void TGUIForm::BuildToolBar() {
    QToolBar* bar = addToolBar("Connection");
    bar->setObjectName("ConnectToolBar");
    bar->setMovable(false);
    connectionBar_ = std::make_unique<ConnectionBarPart>(
        ConnectionBarServices{*this, messages_, services_.clock, settings_, services_.deviceMonitor,
                              services_.ports.d2xx, [this] { return activeChannel_; },
                              [this](QDialog& dialog) { ShowModal(dialog); },
                              [this](const char* doing, const std::function<void()>& handler) {
                                  Guarded(doing, handler);
                              },
                              [this] { UpdateActions(); }, [this] { RefillTechniqueTree(); },
                              [this] { ApplyInstrumentCapabilities(); },
                              [this] {
                                  // Applies the channels' changes first and then updates the
                                  // commands, so that the enable rules work on the new state. It
                                  // dereferences channels_ and measurementChanges_, so it may only
                                  // be called once both exist.
                                  measurementChanges_->ApplyAll(*channels_);
                                  UpdateActions();
                              }},
        *bar);
    bar->addSeparator();
    // Converts the window to the interface here, inside the class, because make_unique would
    // otherwise pass on a TGUIForm and leave the conversion to code outside it.
    IChannelTabsHost& host = *this;
    channelTabs_ =
        std::make_unique<ChannelTabs>(host, messages_, *bar, *connectionBar_->DeviceBox());
}

void TGUIForm::BuildMeasurementBar() {
    // The commands come from the action form once the channels exist; "Apply" applies the
    // result page's set-value edit.
    measurementBar_ = addToolBar("Measurement");
    measurementBar_->setObjectName("MeasurementToolBar");
    measurementBar_->setMovable(false);
}

// Needs the bar from BuildMeasurementBar and the parts from BuildPages, since it dereferences
// measurementBar_, resultPage_, methodPart_, direct_ and filePanel_. Until it has run actionForm_
// is null: UpdateActions then does nothing, but accessors such as StartAction must not be called.
void TGUIForm::CreateActionForm() {
    actionForm_ = std::make_unique<TActionForm>(*measurementControl_, messages_);
    TActionForm& form = *actionForm_;
    // The tool bar, the result bars and the method sheet share the same QAction objects. Enabling,
    // checking or hiding an action therefore shows in each place it was added to, and
    // ApplyWindowRules hides the button on this bar through skipstageAction alone.
    measurementBar_->addActions({form.StartMethod(), form.AbortMethod(), form.SendMethod(),
                                 form.Togpause(), form.VertexNOW(), form.skipstageAction(),
                                 form.SetE()});
    resultPage_->ResultBars()->SetActions(form.VertexNOW(), form.Togpause(), form.SetE());
    form.SetSkipButton(methodPart_->PlaceRunButtons(*form.StartMethod(), *form.AbortMethod(),
                                                    *form.skipstageAction()));
    form.SetDirectControlSheet(direct_->Sheet());
    // findChild searches the panel's whole widget tree by object name and returns null when
    // nothing matches, so renaming the widget in FilePanel breaks this link without a compile
    // error.
    form.SetDefineScanPanel(filePanel_->findChild<QWidget*>(QStringLiteral("defineScanPanel")));
    // ApplyWindowRules uses the file, result and tool parts as well as the tabs without null
    // checks, so this handler may be set only after BuildMenus and BuildPages have made them.
    form.OnRulesApplied = [this](const ActionRuleOutputs& rules) { ApplyWindowRules(rules); };
    // A start or an end of a run outside the poll shows at once, before the next poll: after
    // the action form's own handler, which was connected first.
    for (QAction* action : {form.StartMethod(), form.AbortMethod(), form.SendMethod(),
                            form.Togpause(), form.VertexNOW(), form.skipstageAction(), form.SetE()})
        connect(action, &QAction::triggered, this,
                [this] { measurementChanges_->ApplyAll(*channels_); });
}

// The order of the addTab calls is the order of the tabs. BuildResultSheet runs in the middle
// because it creates resultPage_, which the next line adds as a tab.
void TGUIForm::BuildPages() {
    pageControl1_ = new QTabWidget(this);
    pageControl1_->setObjectName("PageControl1");

    direct_ = std::make_unique<DirectControlPart>(services_.clock, messages_, *pageControl1_);
    pageControl1_->addTab(direct_->Sheet(), "Direct");

    methodPart_ = std::make_unique<MethodSheetPart>(
        MethodSheetServices{
            services_.clock, messages_, ProgramParameterFramework(), ProgramParameterDialogs(),
            [this] { return activeChannel_; },
            [this](const char* doing, const std::function<void()>& handler) {
                Guarded(doing, handler);
            },
            [this](Tmethodparameters* method) { helpCommands_->MethodGridHelp(method); }},
        *pageControl1_);
    pageControl1_->addTab(methodPart_->Sheet(), "Method");
    BuildResultSheet();
    pageControl1_->addTab(resultPage_, "Result");
    // Called between adding Result and Data, so a sheet that it appends to the tabs lands between
    // those two.
    resultPage_->ResultBars()->PlaceEscanSheet(*pageControl1_);
    dataSheet_ = BuildDataSheet();
    pageControl1_->addTab(dataSheet_, "Data");

    // An empty page at this point. ApplyWindowRules finds its tab with indexOf rather than by a
    // fixed number, so tabs added before it do not upset showing and hiding it.
    calibrationSheet_ = new QWidget(pageControl1_);
    calibrationSheet_->setObjectName("calibrationTabSheet");
    pageControl1_->addTab(calibrationSheet_, "Calibration");
    batchSheet_ = new QWidget(pageControl1_);
    batchSheet_->setObjectName("Batchtabsheet1");
    pageControl1_->addTab(batchSheet_, "Batch");
    channelTabs_->PlaceSheet(*pageControl1_);
    setCentralWidget(pageControl1_);
}

// Builds in order of dependence: the callbacks, the page that takes them, the file panel inside
// that page, then the parts that need both. fileCommands_, fileLinks_ and helpMenuAction_ must
// exist beforehand.
void TGUIForm::BuildResultSheet() {
    ResultPageLinks links;
    links.guarded = [this](const char* doing, const std::function<void()>& handler) {
        Guarded(doing, handler);
    };
    links.activeChannel = [this] { return activeChannel_; };
    links.multiView = [this] { return MultiView(); };
    links.refreshTiles = [this] { channelTabs_->BuildTiles(); };
    links.commitMethodEdit = [this] { return methodPart_->CommitEdit(); };
    links.methodLoaded = [this] { methodPart_->Page().MethodLoaded(); };
    links.reloadStoredMethod = [this] {
        // The path is put together on each call, from the program folder held in services_.
        methodPart_->Page().ReloadStoredMethod(services_.programFolder / "kelvosoft.kmf");
    };
    links.showNote = [this](const std::string& note) { SetPanelText(kMainStatusPanel, note); };
    // ShowModal hands the dialog to RunModal when that hook is set and calls exec() otherwise, so
    // dialogs opened through this link follow the same hook as the window's own.
    links.showModal = [this](QDialog& dialog) { ShowModal(dialog); };
    links.commandsChanged = [this] { UpdateActions(); };
    // The links are moved into the page, so they must be filled completely before this line; a
    // callback set on the local variable afterwards would not reach it.
    resultPage_ =
        new ResultPage(containers_, toolWindows_, messages_, std::move(links), pageControl1_);

    // The panel and fileLinks_ need each other: the panel takes the links in its constructor, and
    // SetFilePanel then gives the links the finished panel.
    filePanel_ = new FilePanel(*fileLinks_, ProgramDataHandlingOptions(), messages_, resultPage_);
    filePanel_->setObjectName("FileviewPanel");
    fileLinks_->SetFilePanel(filePanel_);
    // The panel sets its list's height from the number of files; the graphs take the rest.
    filePanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    resultPage_->PlaceFilePanel(filePanel_);
    fileCommands_->AddHistoryCommands(*filePanel_);
    channelLink_ = std::make_unique<ActiveChannelLink>(resultPage_->View());
    // Asks for the button on each call, because MultiView() selects which set of buttons counts. A
    // switch between single and multi view is thus followed without linking again.
    channelLink_->IdensityDown = [this] {
        return resultPage_->ResultBars()->Buttons(MultiView()).idensityDown;
    };
    resultPage_->ResultBars()->PlaceScanButtons(fileCommands_->FileActionButtons(
        {{"DeleteScan", "Button31"}, {"DeleteAll", "Button32"}}, resultPage_));
    OverlayPage& overlays = *resultPage_->OverlaySheet();
    // The overlay page gets its start folder from the file commands and reports the chosen one
    // back to them, so it needs no folder record of its own.
    overlays.StartFolder = [this] { return fileCommands_->DialogFolder(); };
    overlays.OnFolderChosen = [this](const std::filesystem::path& folder) {
        fileCommands_->FolderChosen(folder);
    };
    toolCommands_ = std::make_unique<ToolCommandPart>(ToolCommandServices{
        *this, *helpMenuAction_, services_.clock, toolWindows_, *resultPage_, containers_,
        [this] { return activeChannel_; },
        [this](const std::string& text) { SetPanelText(kMainStatusPanel, text); },
        [this](const char* doing, const std::function<void()>& handler) {
            Guarded(doing, handler);
        },
        [this] { UpdateActions(); }, services_.programFolder,
        [this] {
            // periphery_ may still be null when this is called; there is then nothing to show and
            // the call does nothing.
            if (periphery_) periphery_->ShowCalibrationIfChanged();
        }});
}

// Second step for the channel tabs, run once channels_ exists and BuildPages has made the sheets.
// ChannelTabsViews is filled from dereferenced pointers, so a page not yet built would fail here.
void TGUIForm::CreateMultiChannel() {
    channelTabs_->Attach(
        *channels_, direct_->Page(),
        ChannelTabsViews{*direct_->Sheet(), *methodPart_->Sheet(), *resultPage_, *dataSheet_,
                         *resultPage_->ScanCheckListBox(), *resultPage_->ResultGraph(),
                         containers_.allchandata, resultPage_->GraphOptionpopup(),
                         fileLinks_.get()},
        fileCommands_->FileActionButtons({{"SaveAllChannels", "savechannelsButton"},
                                          {"LoadAllChannels", "loadallchannelbutton"},
                                          {"deleteallchannelsaction", "delchanneldatabutton"}},
                                         channelTabs_->Sheet()));
    // The bar with the channel tabs sits over the pages, shown only with 2 or more channels.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The pages must be taken out before the new central widget is set, because setCentralWidget
    // deletes the widget it replaces and the tabs would go with it. Taking them passes ownership
    // to this code until addWidget gives them a new parent.
    QWidget* pages = takeCentralWidget();
    layout->addWidget(channelTabs_->Bar());
    // The stretch of 1 against the bar's 0 gives the spare height to the pages, so the bar keeps
    // its own height.
    layout->addWidget(pages, 1);
    setCentralWidget(central);
    // Comes last, when the bar already has its place in the layout and the channels are attached.
    channelTabs_->MultiChannelViewChanged();
}

void TGUIForm::CheckHidTableFolder() {
    // An empty path means that no table folder is set, which is a valid setup and gives no note.
    if (services_.hidTableFolder.empty()) return;
    // An empty string from HidInstrumentsNote means there is nothing to report. Otherwise its text
    // becomes a start note in the status bar, so statusBarPart_ must exist before this check runs.
    if (std::string refused = HidInstrumentsNote(services_.hidTableFolder); !refused.empty())
        statusBarPart_->AddStartNote(refused);
}
