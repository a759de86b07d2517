#include "app/ui/gui_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/active_channel_link.h"
#include "app/slot_assignment.h"
#include "app/slot_status.h"
#include "app/ui/about_box.h"
#include "app/ui/action_form.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/connect_window.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/history_box.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/slot_assign_dialog.h"
#include "app/ui/technique_tree_widget.h"
#include "app/ui/tile_panel.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/file_type_registration.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "platform/device_change.h"
#include "platform/program_folder.h"

namespace {

// How often the attached instruments are looked at for a change.
constexpr std::uint32_t kDeviceCheckMs = 1000;
// The option bit that offers the impedance techniques before any instrument is connected.
constexpr std::uint16_t kFraOptionBit = 1u << 6;
constexpr int kStabilityHigh = 2;
constexpr int kFilter1kHz = 3;
constexpr char kHelpIndex[] = "help/index.html";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the key presses of the widgets it watches to a handler; true takes the key.
class KeyHook : public QObject {
public:
    KeyHook(std::function<bool(const QKeyEvent&)> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress && handler_(*static_cast<const QKeyEvent*>(event));
    }

private:
    std::function<bool(const QKeyEvent&)> handler_;
};

}  // namespace

TGUIForm::TGUIForm(const GuiFormServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      ownMessages_(services.messages == nullptr ? std::make_unique<MessageBoxSink>(this) : nullptr),
      messages_(services.messages != nullptr ? *services.messages : *ownMessages_),
      deviceMonitor_(services.deviceMonitor),
      directPage_(services.clock, messages_),
      settings_(services.programFolder, ProgramDataHandlingOptions(), ProgramDataLibraryState(),
                ConversionSettings::Program(), messages_, services.clock) {
    setObjectName("GUIForm");
    setWindowTitle(kProgramTitle);
    BuildMenus();
    BuildToolBar();
    BuildMeasurementBar();
    BuildPages();
    BuildStatusBar();
    FormCreate();
}

TGUIForm::~TGUIForm() { FormDestroy(); }

// --- Form description ---

void TGUIForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* open = file->addAction("Open data file...");
    connect(open, &QAction::triggered, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, "Open data file", QString(),
                                                          "Data files (*.kdf);;Data sets (*.kds)");
        if (name.isEmpty()) return;
        const std::filesystem::path path = name.toStdString();
        if (StartFileOf(std::vector<std::string>{path.string()}) == StartFile::DataSet)
            OpenDataSet(path);
        else
            OpenDataFile(path);
    });
    file->addSeparator();
    exitAction_ = file->addAction("E&xit");
    exitAction_->setObjectName("Exit1");
    connect(exitAction_, &QAction::triggered, this, &TGUIForm::Exit1Click);

    QMenu* options = menuBar()->addMenu("&Options");
    registerAction_ = options->addAction("Register kdf/kds files");
    registerAction_->setObjectName("Associatedatafileskdfkds1");
    connect(registerAction_, &QAction::triggered, this, &TGUIForm::Associatedatafileskdfkds1Click);
    defineSlotsAction_ = options->addAction("Define channels");
    defineSlotsAction_->setObjectName("DefineSlots");
    connect(defineSlotsAction_, &QAction::triggered, this, &TGUIForm::DefineSlotsExecute);

    QMenu* help = menuBar()->addMenu("&Help");
    QAction* contents = help->addAction("Contents");
    connect(contents, &QAction::triggered, this, [this] {
        const std::filesystem::path& index = helpFile_;
        if (!std::filesystem::exists(index)) {
            messages_.ShowMessage(platform::MessageKind::Information,
                                  "No help is installed ('" + index.string() + "' is missing).");
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(index.string())));
    });
    help->addSeparator();
    aboutAction_ = help->addAction("About...");
    aboutAction_->setObjectName("About1");
    connect(aboutAction_, &QAction::triggered, this, &TGUIForm::About1Click);
}

void TGUIForm::BuildToolBar() {
    QToolBar* bar = addToolBar("Connection");
    bar->setObjectName("ConnectToolBar");
    bar->setMovable(false);
    connectSpeedButton_ = new QToolButton(bar);
    connectSpeedButton_->setObjectName("connectSpeedButton");
    connectSpeedButton_->setText("Connect");
    connectSpeedButton_->setCheckable(true);
    connectSpeedButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(connectSpeedButton_, &QToolButton::clicked, this, [this] {
        Guarded("connect", [&] { connectControl_->ConnectButtonClick(); });
        UpdateActions();
    });
    bar->addWidget(connectSpeedButton_);
    connectionComboBox_ = new QComboBox(bar);
    connectionComboBox_->setObjectName("ConnectionComboBox");
    connectionComboBox_->setMinimumWidth(140);
    // Editable only so that it can show "no devices" without an entry.
    connectionComboBox_->setEditable(true);
    connectionComboBox_->lineEdit()->setReadOnly(true);
    connect(connectionComboBox_, &QComboBox::activated, this, &TGUIForm::ConnectionComboBoxChange);
    // The editable box gets its keys through its edit: both are watched.
    auto* ctrlF2 = new KeyHook(
        [this](const QKeyEvent& key) {
            if (key.key() != Qt::Key_F2 || !(key.modifiers() & Qt::ControlModifier)) return false;
            ConnectionComboBoxCtrlF2();
            return true;
        },
        connectionComboBox_);
    connectionComboBox_->installEventFilter(ctrlF2);
    connectionComboBox_->lineEdit()->installEventFilter(ctrlF2);
    bar->addWidget(connectionComboBox_);
    bar->addSeparator();
    channelCountBox_ = new ChannelCountBox(messages_, bar);
    channelCountBox_->setObjectName("ChannelCountComboBox");
    channelCountAction_ = bar->addWidget(channelCountBox_);
}

void TGUIForm::BuildMeasurementBar() {
    // The commands come from the action form once the channels exist; "Apply" applies the
    // result page's set-value edit.
    measurementBar_ = addToolBar("Measurement");
    measurementBar_->setObjectName("MeasurementToolBar");
    measurementBar_->setMovable(false);
}

void TGUIForm::CreateActionForm() {
    actionForm_ = std::make_unique<TActionForm>(*measurementControl_, messages_);
    TActionForm& form = *actionForm_;
    measurementBar_->addActions({form.StartMethod(), form.AbortMethod(), form.SendMethod(),
                                 form.Togpause(), form.VertexNOW(), form.skipstageAction(),
                                 form.SetE()});
    resultBars_->SetActions(form.VertexNOW(), form.Togpause(), form.SetE());
    form.SetDirectControlSheet(directControlSheet_);
    form.OnRulesApplied = [this](const ActionRuleOutputs& rules) { ApplyWindowRules(rules); };
}

void TGUIForm::BuildPages() {
    pageControl1_ = new QTabWidget(this);
    pageControl1_->setObjectName("PageControl1");

    directControlSheet_ = new QWidget(pageControl1_);
    directControlSheet_->setObjectName("DirectControlSheet");
    auto* directLayout = new QVBoxLayout(directControlSheet_);
    directWidget_ = new DirectPageWidget(directPage_, messages_, directControlSheet_);
    directLayout->addWidget(directWidget_);
    pageControl1_->addTab(directControlSheet_, "Direct");

    methodSheet_ = BuildMethodSheet();
    pageControl1_->addTab(methodSheet_, "Method");
    resultSheet_ = BuildResultSheet();
    pageControl1_->addTab(resultSheet_, "Result");
    resultBars_->PlaceEscanSheet(*pageControl1_);
    dataSheet_ = BuildDataSheet();
    pageControl1_->addTab(dataSheet_, "Data");

    calibrationSheet_ = new QWidget(pageControl1_);
    calibrationSheet_->setObjectName("calibrationTabSheet");
    pageControl1_->addTab(calibrationSheet_, "Calibration");
    batchSheet_ = new QWidget(pageControl1_);
    batchSheet_->setObjectName("Batchtabsheet1");
    pageControl1_->addTab(batchSheet_, "Batch");
    allChannelSheet_ = new QWidget(pageControl1_);
    allChannelSheet_->setObjectName("allchanSheet");
    pageControl1_->addTab(allChannelSheet_, "All channels");
    setCentralWidget(pageControl1_);
}

QWidget* TGUIForm::BuildMethodSheet() {
    auto* sheet = new QWidget(pageControl1_);
    sheet->setObjectName("MethodSheet");
    auto* left = new QWidget(sheet);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    accessComboBox_ = new QComboBox(left);
    accessComboBox_->setObjectName("accessComboBox");
    connect(accessComboBox_, &QComboBox::activated, this, [this](int level) {
        Guarded("change the access level", [&] { methodPage_->AccessLevelChosen(level); });
    });
    methodHistoryBox_ = new HistoryComboBox(left);
    methodHistoryBox_->setObjectName("MethodHistoryComboBox");
    connect(methodHistoryBox_, &QComboBox::activated, this, [this](int index) {
        Guarded("open the method", [&] { methodPage_->HistoryEntryChosen(index); });
    });
    methodTreeView_ = new TechniqueTreeWidget(left);
    methodTreeView_->OnTechniqueClicked = [this](std::uint16_t word) {
        Guarded("choose the technique", [&] { methodPage_->TechniqueChosen(word); });
    };
    methodTreeView_->OnKeyDown = [this](bool isEnd, bool ctrl) {
        bool taken = false;
        Guarded("change the access level", [&] { taken = methodPage_->TreeKeyDown(isEnd, ctrl); });
        return taken;
    };
    leftLayout->addWidget(new QLabel("Access level", left));
    leftLayout->addWidget(accessComboBox_);
    leftLayout->addWidget(new QLabel("Recent methods", left));
    leftLayout->addWidget(methodHistoryBox_);
    leftLayout->addWidget(methodTreeView_, 1);

    methodPanel1_ = new QWidget(sheet);
    methodPanel1_->setObjectName("Panel1");
    auto* panelLayout = new QVBoxLayout(methodPanel1_);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* splitter = new QSplitter(Qt::Horizontal, sheet);
    splitter->addWidget(left);
    splitter->addWidget(methodPanel1_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});
    auto* layout = new QHBoxLayout(sheet);
    layout->addWidget(splitter);
    return sheet;
}

QWidget* TGUIForm::BuildResultSheet() {
    auto* sheet = new QWidget(pageControl1_);
    sheet->setObjectName("ResultSheet");
    resultGraph_ = new TZtGraph(sheet);
    resultGraph_->setObjectName("resultGraph");
    resultGraph_->SetDataContainer(&containers_.resultdata);
    scanCheckListBox_ = new ScanListWidget(sheet);
    scanCheckListBox_->setObjectName("ScanCheckListBox");
    scanCheckListBox_->setMaximumWidth(180);

    extraDataPanel_ = new QWidget(sheet);
    extraDataPanel_->setObjectName("extradataPanel");
    auto* extraLayout = new QHBoxLayout(extraDataPanel_);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    peripheralGraph1_ = new TZtGraph(extraDataPanel_);
    peripheralGraph1_->setObjectName("peripheralGraph1");
    peripheralGraph2_ = new TZtGraph(extraDataPanel_);
    peripheralGraph2_->setObjectName("peripheralGraph2");
    extraLayout->addWidget(peripheralGraph1_);
    extraLayout->addWidget(peripheralGraph2_);
    extraDataPanel_->setMinimumHeight(250);

    auto* graphs = new QHBoxLayout;
    graphs->addWidget(resultGraph_, 1);
    graphs->addWidget(scanCheckListBox_);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(graphs, 1);
    layout->addWidget(extraDataPanel_);

    filePanel_ = new FilePanel(*this, ProgramDataHandlingOptions(), messages_, sheet);
    filePanel_->setObjectName("FileviewPanel");
    // The panel sets its list's height from the number of files; the graphs take the rest.
    filePanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(filePanel_);
    resultView_ = std::make_unique<ResultViewSetup>(
        resultGraph_->Graphattributes(), peripheralGraph1_->Graphattributes(),
        peripheralGraph2_->Graphattributes(), containers_, *this);
    channelLink_ = std::make_unique<ActiveChannelLink>(*resultView_);
    resultBars_ = new ResultSheetBars(
        *resultView_,
        ResultSheetGraphs{*resultGraph_, *peripheralGraph1_, *peripheralGraph2_, *extraDataPanel_},
        [this](const char* doing, const std::function<void()>& handler) {
            Guarded(doing, handler);
        },
        sheet);
    channelLink_->IdensityDown = [this] { return resultBars_->Buttons(MultiView()).idensityDown; };
    resultBars_->OnExtraPlot = [this](std::int32_t choice) { SetExtraPlot(choice); };
    resultBars_->OnAllExtraData = [this] {
        Guarded("show all extra data", [&] {
            resultView_->ShowAllExtraData(activeChannel_->ResultList());
            RedrawExtraGraphs();
        });
    };
    layout->insertWidget(0, resultBars_);
    layout->insertWidget(2, resultBars_->Panel3());
    // The scan list moves onto the side pages; the layout hands back its old item.
    std::unique_ptr<QLayoutItem>(
        graphs->replaceWidget(scanCheckListBox_, resultBars_->PageControl5()));
    resultBars_->PlaceScanList(scanCheckListBox_);
    return sheet;
}

QWidget* TGUIForm::BuildDataSheet() {
    auto* sheet = new QWidget(pageControl1_);
    sheet->setObjectName("DataSheet");
    auto* table = new QTableWidget(0, 3, sheet);
    table->setObjectName("DataGrid");
    table->setHorizontalHeaderLabels({"x", "y", "z"});
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(table);
    return sheet;
}

void TGUIForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        // The last panel reaches to the end of the bar, so that "Scan completed" and the
        // like are read whole.
        const bool last = i + 1 == statusPanels_.size();
        if (last)
            panel->setMinimumWidth(kStatusPanelWidths[i]);
        else
            panel->setFixedWidth(kStatusPanelWidths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(panel, last ? 1 : 0);
        statusPanels_[i] = panel;
    }
}

// --- Lifecycle ---

void TGUIForm::FormCreate() {
    for (const LifecycleStep step : CreationSteps()) {
        RunCreationStep(step);
        stepLog_.push_back(step);
    }
    UpdateActions();
}

void TGUIForm::RunCreationStep(LifecycleStep step) {
    switch (step) {
        case LifecycleStep::CreateHistoryLists:
            historyList_ = std::make_unique<TD_QRlist>();
            bookmarkList_ = std::make_unique<TD_QRlist>();
            channelCountBox_->setCurrentIndex(0);
            directPage_.ControlsUpdating = false;
            return;
        case LifecycleStep::CreateStatusMap:
            // The remote-control status map is not served yet: the slot writes go nowhere.
            statusMap_ = std::make_unique<NullSlotStatus>();
            return;
        case LifecycleStep::ForceDecimalPoint:
            // Number text of files and protocol is locale-free already; this makes the
            // controls show and read "." as well, whatever the desktop's locale.
            QLocale::setDefault(QLocale::c());
            return;
        case LifecycleStep::SetHelpFile:
            helpFile_ = services_.programFolder / kHelpIndex;
            return;
        case LifecycleStep::HideOptionalPages:
            pageControl1_->setTabVisible(pageControl1_->indexOf(calibrationSheet_), false);
            extraDataPanel_->hide();
            return;
        case LifecycleStep::CreateChargeData:
            containers_.ChargeData.Clear();
            return;
        case LifecycleStep::CreateChannels: {
            ChannelServices channelServices{
                services_.clock,      services_.ports,        *this, ProgramParameterFramework(),
                ProgramChoiceLists(), services_.programFolder};
            channelServices.window = this;
            channelServices.statusBar = this;
            channelServices.messages = &messages_;
            channels_ = std::make_unique<Tchannels>(channelServices);
            channels_->OnChange = [this](Tchannels&) { ChannelsChanged(); };
            return;
        }
        case LifecycleStep::CreatePollTimer:
            pollTimer_ = new QTimer(this);
            pollTimer_->setObjectName("PollTimer");
            pollTimer_->setInterval(static_cast<int>(kPollIntervalMs));
            connect(pollTimer_, &QTimer::timeout, this, [this] {
                Guarded("poll the instruments", [&] { channels_->ChannelTimer(); });
                // Arriving points and the end of a run change what the commands may do.
                if (actionForm_ != nullptr) actionForm_->RequestUpdate();
            });
            return;
        case LifecycleStep::MakeChannelOneActive:
            channels_->SetActive(1);
            activeChannel_ = &channels_->GetChannel(1);
            connectControl_ = std::make_unique<ConnectControl>(*this, *channels_, *statusMap_,
                                                               messages_, services_.clock);
            measurementControl_ = std::make_unique<MeasurementControl>(
                *channels_, directPage_, ProgramParameterFramework(), *this);
            measurementControl_->SetSlotStatus(statusMap_.get());
            CreateActionForm();
            return;
        case LifecycleStep::GiveTranslatorFastScanDevice:
            // No FastScan board is bound to a channel here; the translator keeps none.
            return;
        case LifecycleStep::CreateMethodGrid:
            methodGrid_ = new Tmulticolparametergrid(methodPanel1_);
            methodGrid_->setObjectName("MethodGrid");
            methodGrid_->Clock = &services_.clock;
            methodPanel1_->layout()->addWidget(methodGrid_);
            methodPage_ = std::make_unique<MethodPage>(*this, activeChannel_->ResultList(),
                                                       activeChannel_->Configurator(),
                                                       ProgramParameterFramework(), messages_);
            methodGrid_->Setparametersource(&activeChannel_->GetMethodParameters());
            methodGrid_->OnParameterChanged = [this](Tmulticolparametergrid&) {
                Guarded("apply the choice", [&] { methodPage_->MethodChoiceChanged(); });
            };
            return;
        case LifecycleStep::BindResultContainers:
            containers_.resultdata.Clear();
            containers_.Bind(activeChannel_->ResultList());
            activeChannel_->ResultList().Host = this;
            activeChannel_->ResultList().Messages = &messages_;
            return;
        case LifecycleStep::BindDataManager:
            BindActiveChannel(*activeChannel_, MultiView());
            return;
        case LifecycleStep::SelectConnectionMode:
            directPage_.Controls().connectionItem = 1;
            containers_.overlayresultdata.Clear();
            return;
        case LifecycleStep::FillTechniqueTree:
            methodPage_->AccessBox().Select(kLevelBasic);
            RefreshAccessBox();
            activeChannel_->Configurator().FillTechniqueTree(*methodTreeView_);
            ApplyInstrumentCapabilities();
            return;
        case LifecycleStep::GiveGraphsOptionMenu:
            // The graph control brings its own options menu.
            return;
        case LifecycleStep::LoadSettings:
            settings_.Load(SettingsTargets{activeChannel_->OptionResults(),
                                           activeChannel_->GetMethodParameters(),
                                           activeChannel_->Despatcher().Port().SlotList(),
                                           methodPage_->History(), *historyList_, *bookmarkList_},
                           *this);
            RefreshHistoryBox();
            return;
        case LifecycleStep::PrepareGraphs:
            containers_.peakdata.Clear();
            containers_.escandata.Clear();
            resultGraph_->HoverPick = true;
            peripheralGraph1_->HoverPick = true;
            peripheralGraph2_->HoverPick = true;
            filePanel_->FillProjectList();
            filePanel_->ShowProject();
            PrepareResultView();
            return;
        case LifecycleStep::CreateBatchManager: {
            // The batch page comes with the batch editor; until then it stays hidden and empty.
            pageControl1_->setTabVisible(pageControl1_->indexOf(batchSheet_), false);
            TEnvoptionfile& record = activeChannel_->Record();
            record.Set(envoption_layout::kInstrumentOptionWord,
                       static_cast<std::uint16_t>(
                           record.Get(envoption_layout::kInstrumentOptionWord) | kFraOptionBit));
            record.DeriveFlags();
            return;
        }
        case LifecycleStep::RefreshDevices:
            AppActivate();
            AppActivate();
            directPage_.SetAccessLevel(ProgramParameterFramework().AccessLevel);
            connect(qApp, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) {
                        if (state == Qt::ApplicationActive)
                            AppActivate();
                        else if (state == Qt::ApplicationInactive)
                            AppDeactivate();
                    });
            if (deviceMonitor_ == nullptr) {
                platform::ID2xx& d2xx = services_.ports.d2xx;
                ownMonitor_ = std::make_unique<platform::PresencePollMonitor>(
                    services_.clock, kDeviceCheckMs,
                    [&d2xx] { return platform::ListedSerials(d2xx); });
                deviceMonitor_ = ownMonitor_.get();
            }
            deviceMonitor_->OnDeviceChange = [this] { WMDeviceChange(); };
            deviceTimer_ = new QTimer(this);
            deviceTimer_->setInterval(static_cast<int>(kDeviceCheckMs));
            connect(deviceTimer_, &QTimer::timeout, this,
                    [this] { Guarded("look for instruments", [&] { deviceMonitor_->Poll(); }); });
            deviceTimer_->start();
            pageControl1_->setTabVisible(pageControl1_->indexOf(allChannelSheet_), false);
            return;
        case LifecycleStep::CreateTilePanel:
            CreateMultiChannel();
            return;
        case LifecycleStep::SelectDefaults:
            directPage_.Controls().stability = kStabilityHigh;
            directPage_.Controls().filter = kFilter1kHz;
            directWidget_->Refresh();
            pageControl1_->setCurrentWidget(methodSheet_);
            return;
        case LifecycleStep::OpenCommandLineFile:
            switch (StartFileOf(services_.files)) {
                case StartFile::DataFile:
                    OpenDataFile(services_.files.front());
                    return;
                case StartFile::DataSet:
                    OpenDataSet(services_.files.front());
                    return;
                case StartFile::None:
                    return;
            }
            return;
        default:
            return;
    }
}

void TGUIForm::FormDestroy() {
    for (const LifecycleStep step : DestructionSteps()) {
        try {
            RunDestructionStep(step);
        } catch (const std::exception& error) {
            messages_.ShowMessage(platform::MessageKind::Error,
                                  std::string("closing: ") + error.what());
        }
        stepLog_.push_back(step);
    }
}

void TGUIForm::RunDestructionStep(LifecycleStep step) {
    switch (step) {
        case LifecycleStep::FreeTilePanel:
            // No enable rule may run on a window being torn down.
            actionForm_.reset();
            pollTimer_->stop();
            deviceTimer_->stop();
            if (deviceMonitor_ != nullptr) deviceMonitor_->OnDeviceChange = nullptr;
            if (allChannelPage_ != nullptr) allChannelPage_->TilePanel()->Bind(nullptr, nullptr);
            return;
        case LifecycleStep::DisconnectChannels:
            DisconnectConnectedChannels(*channels_);
            return;
        case LifecycleStep::SaveSettings:
            settings_.Save(SettingsTargets{activeChannel_->OptionResults(),
                                           activeChannel_->GetMethodParameters(),
                                           activeChannel_->Despatcher().Port().SlotList(),
                                           methodPage_->History(), *historyList_, *bookmarkList_},
                           *this);
            return;
        case LifecycleStep::UnbindScanLists:
            activeChannel_->ResultList().SetScanListBox(nullptr);
            activeChannel_->ResultList().SetChannelScanListBox(nullptr);
            return;
        case LifecycleStep::FreeBatchManagerAndLists:
            // The file panel shows the lists: it goes first.
            delete filePanel_;
            filePanel_ = nullptr;
            historyList_.reset();
            bookmarkList_.reset();
            return;
        case LifecycleStep::SaveInstrumentRecord:
            activeChannel_->Record().SaveAtExit();
            return;
        case LifecycleStep::FreeStatusMap:
            measurementControl_->SetSlotStatus(nullptr);
            connectControl_.reset();
            statusMap_.reset();
            return;
        case LifecycleStep::FreeChannels:
            SetActiveChannel(nullptr);
            channelLink_->Bind(nullptr);
            methodGrid_->Setparametersource(nullptr);
            directPage_.BindChannel(nullptr);
            directChannel_.reset();
            containers_.Unbind();
            for (std::int32_t i = 1; i <= channels_->Count(); ++i) {
                TkxResultlist& results = channels_->GetChannel(i).ResultList();
                results.Host = nullptr;
                results.Messages = nullptr;
            }
            methodPage_.reset();
            measurementControl_.reset();
            FreeMultiChannel();
            channels_->OnChange = nullptr;
            activeChannel_ = nullptr;
            channels_.reset();
            return;
        default:
            return;
    }
}

void TGUIForm::BindActiveChannel(Ttorvane0& channel, bool multiView) {
    const bool switching = activeChannel_ != &channel;
    activeChannel_ = &channel;
    if (switching) {
        containers_.Unbind();
        containers_.Bind(channel.ResultList());
        channel.ResultList().Host = this;
        channel.ResultList().Messages = &messages_;
        methodGrid_->Setparametersource(&channel.GetMethodParameters());
        methodPage_->Rebind(channel.ResultList(), channel.Configurator());
    }
    Tmeasdata_man& manager = channel.DataManager();
    manager.OnStatus = [this](std::uint8_t status, std::uint8_t range) {
        if (directPage_.MeasurementStatusEvent(status, range)) directWidget_->Refresh();
    };
    directChannel_ = std::make_unique<DirectChannel>(
        DirectChannel{channel.Record(), channel.InstrumentControl(), channel.DirectControl(),
                      channel.Despatcher(), channel.DataCalc(), channel.DeviceConf()});
    directPage_.BindChannel(directChannel_.get());
    directPage_.SetStatusBar(this);
    channelLink_->Bind(&channel.ResultList());
    SetActiveChannel(channelLink_.get());
    manager.StatusBar = this;
    if (switching) {
        channel.Configurator().FillTechniqueTree(*methodTreeView_);
        ApplyInstrumentCapabilities();
        channel.Record().DeriveFlags();
        RefillGrid();
    }
    channel.ResultList().SetScanListBox(scanCheckListBox_);
    channel.ResultList().SetChannelScanListBox(
        multiView && allChannelPage_ != nullptr ? allChannelPage_->ScanList() : nullptr);
}

Ttorvane0& TGUIForm::GetChannel(std::int32_t n) {
    CheckChannelNumber(n);
    if (n == 0) return *activeChannel_;
    return channels_->GetChannel(n);
}

// --- Commands ---

void TGUIForm::AppActivate() {
    if (channels_ == nullptr) return;
    Guarded("list the instruments", [&] {
        RefreshDeviceList(activeChannel_->Despatcher().Port(), *this);
        SelectFreeDevice();
    });
}

void TGUIForm::AppDeactivate() {
    resultGraph_->Refresh();
    connectSpeedButton_->setEnabled(false);
}

void TGUIForm::WMDeviceChange() {
    if (channels_ == nullptr) return;
    Guarded("look at the instruments", [&] { connectControl_->DeviceChanged(); });
    UpdateActions();
}

bool TGUIForm::FormCloseQuery() {
    if (closeWithoutQuestion_ || channels_ == nullptr) return true;
    if (!CloseNeedsQuestion(ChannelStates(*channels_))) return true;
    return messages_.AskYesNo(kCloseQuestion);
}

void TGUIForm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TGUIForm::Exit1Click() { close(); }

void TGUIForm::CloseWithoutQuestion() {
    closeWithoutQuestion_ = true;
    close();
}

void TGUIForm::DefineSlotsExecute() {
    Guarded("assign the slots", [&] {
        SlotAssignment rules(*activeChannel_, services_.clock, messages_,
                             settings_.ProgramFolder() / kSlotSettingsFileName,
                             settings_.SlotFileWritable());
        TslotassignForm dialog(rules, messages_, this);
        if (RunModal)
            RunModal(dialog);
        else
            dialog.exec();
    });
    AppActivate();
}

void TGUIForm::ConnectionComboBoxChange(int index) {
    const QVariant device = connectionComboBox_->itemData(index);
    if (activeChannel_ == nullptr || !device.isValid()) return;
    activeChannel_->Despatcher().Port().SetSelectedEntry(device.toInt());
}

void TGUIForm::ConnectionComboBoxCtrlF2() {
    channelCountAction_->setVisible(true);
    Guarded("list the techniques", [&] { RefillTechniqueTree(); });
}

void TGUIForm::About1Click() {
    Taboutform box(InstrumentRecords().CurrentInstrumentRecord(), this);
    box.exec();
}

void TGUIForm::Associatedatafileskdfkds1Click() {
    Guarded("register the data file types", [&] {
        const std::filesystem::path program =
            platform::ProgramFolder::ExecutableFolder() / "kelvosoft";
        I_config::RegisterFileType("kdf", program);
        I_config::RegisterFileType("kds", program);
    });
}

void TGUIForm::OpenDataFile(const std::filesystem::path& fileName) {
    Guarded("open the data file", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        results.LoadDataFile(fileName);
        methodPage_->MethodLoaded();
        AddToHistory(results.GetCurrentResult().IndexRecord);
        PrepareResultView();
    });
}

void TGUIForm::OpenDataSet(const std::filesystem::path& fileName) {
    Guarded("open the data set", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        results.LoadDataSet(fileName, true);
        results.SetCurrent(results.Count());
        methodPage_->MethodLoaded();
        // The set's own record, as its save listed it: a scan's record would list the set again.
        AddToHistory(results.Summary.IndexRecord);
        PrepareResultView();
    });
}

void TGUIForm::Guarded(const char* doing, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("cannot ") + doing + ": " + error.what());
    }
}

void TGUIForm::PrepareResultView() {
    TkxResultlist& results = activeChannel_->ResultList();
    resultView_->PrepareResultGraph(results.CurrentMethod, resultBars_->Buttons(MultiView()),
                                    activeChannel_->Record().MaxPotential(),
                                    ProgramDataLibraryState().Inches(),
                                    &results.GetCurrentResult());
    resultBars_->ShowSetUp();
    resultGraph_->Refresh();
}

void TGUIForm::ChannelsChanged() {
    resultGraph_->Refresh();
    if (!extraDataPanel_->isHidden()) RedrawExtraGraphs();
    if (multiChannel_ != nullptr)
        Guarded("show the channels",
                [&] { multiChannel_->ChannelsChanged(AllChannelSheetVisible()); });
}

void TGUIForm::RefreshAccessBox() {
    const QSignalBlocker quiet(accessComboBox_);
    accessComboBox_->clear();
    for (const std::string& item : methodPage_->AccessBox().Items())
        accessComboBox_->addItem(QString::fromStdString(item));
    accessComboBox_->setCurrentIndex(methodPage_->AccessBox().Selected());
}

void TGUIForm::RefreshHistoryBox() {
    const QSignalBlocker quiet(methodHistoryBox_);
    methodHistoryBox_->clear();
    for (const std::string& entry : methodPage_->History().Entries())
        methodHistoryBox_->addItem(QString::fromStdString(entry));
    methodHistoryBox_->setCurrentIndex(methodPage_->History().Selected());
}

// --- ISettingsWindow ---

void TGUIForm::PlaceWindow(const WindowPlacement& placement) {
    setGeometry(placement.left, placement.top, placement.width, placement.height);
}

WindowPlacement TGUIForm::CurrentPlacement() {
    const QRect frame = geometry();
    return WindowPlacement{frame.left(), frame.width(), frame.top(), frame.height()};
}

void TGUIForm::StoredMethodLoaded() { methodPage_->MethodLoaded(); }

void TGUIForm::BookmarksLoaded() { MarkBookmarkedFiles(*historyList_); }

void TGUIForm::RefillFileList() {
    if (filePanel_ != nullptr) filePanel_->RefreshFileList();
}

// --- IMethodPageView ---

void TGUIForm::RefillGrid() { methodGrid_->RefreshParameterGrid(); }

ITechniqueTree& TGUIForm::TechniqueTree() { return *methodTreeView_; }

void TGUIForm::ShowServiceControls(bool shown) {
    directPage_.SetAccessLevel(shown ? kLevelService : ProgramParameterFramework().AccessLevel);
    // The level just went into the method (or came with it): a Mirlo's Extern sheet needs 2.
    directPage_.SetMethodAccessLevel(StoredAccessLevel(activeChannel_->GetMethodParameters()));
    directWidget_->Refresh();
    resultBars_->SetAmplitudeButtonVisible(shown);
}

void TGUIForm::ApplyLevelToBatchEditor(std::int32_t) {}

void TGUIForm::AccessBoxChanged() { RefreshAccessBox(); }

void TGUIForm::HistoryChanged() { RefreshHistoryBox(); }

// --- IResultViewHost ---

void TGUIForm::RefreshTiles() {
    if (MultiView()) BuildTiles();
}

void TGUIForm::ShowFreqOrAmplitude(bool amplitudes) {
    activeChannel_->DataManager().ShowFreqOrAmplitude(amplitudes);
}

void TGUIForm::ReapplyCorrectionButtons() {}

void TGUIForm::ComputeChargePlot() {}

void TGUIForm::RedrawResultGraph() { resultGraph_->Refresh(); }

void TGUIForm::RedrawExtraGraphs() {
    peripheralGraph1_->Refresh();
    peripheralGraph2_->Refresh();
}

// --- ILinkHost ---

void TGUIForm::ShowLinkStatus(int, std::string_view) {
    // Panels 1..4 of the service window's status bar; that window is not built yet.
}

void TGUIForm::ShowMainStatus(std::string_view text) { SetPanelText(5, std::string(text)); }

void TGUIForm::LinkMessage(std::string_view) {}

void TGUIForm::InstrumentError(std::uint8_t) {}

void TGUIForm::ReceivedText(std::string_view) {}

void TGUIForm::ServiceLine(std::string_view) {}

void TGUIForm::ShowDialog(std::string_view text) {
    messages_.ShowMessage(platform::MessageKind::Error, text);
}

void TGUIForm::SetPollPaused(bool) {}

// --- IStatusPanels ---

void TGUIForm::SetPanelText(std::int32_t panel, const std::string& text) {
    if (panel < 0 || panel >= static_cast<std::int32_t>(statusPanels_.size())) return;
    statusPanels_[static_cast<std::size_t>(panel)]->setText(QString::fromStdString(text));
}

// --- IMeasurementWindow ---

std::int32_t TGUIForm::ActiveChannelIndex() const {
    return activeChannel_ != nullptr ? activeChannel_->ChannelIndex() : 0;
}

void TGUIForm::SetPointHoverHandler(Tmeasdata_man* manager) {
    hoverManager_ = manager;
    resultGraph_->OnPointHover = [this](std::int32_t line, std::int32_t row) {
        if (hoverManager_ != nullptr) hoverManager_->PointPicked(line, row);
    };
}

void TGUIForm::ReleasePointHoverHandler(Tmeasdata_man* manager) {
    if (hoverManager_ != manager) return;
    hoverManager_ = nullptr;
    resultGraph_->OnPointHover = nullptr;
}

void TGUIForm::SetThinLongLines(bool on) { resultGraph_->ThinLongLines = on; }

// The signal monitor is not built yet: its calls show nothing.
void TGUIForm::SetSignalMonitorACMode(bool) {}
void TGUIForm::ShowImpedanceReadout(std::int32_t, std::int32_t, long double, long double,
                                    long double) {}
void TGUIForm::ApplySignalViewMode() {}
void TGUIForm::SetSignalFrequency(long double) {}
void TGUIForm::ShowSignalLabels(const SignalLabels&) {}

void TGUIForm::ShowCorrosionGraphTitle(const std::string& title) {
    peripheralGraph2_->Graphattributes().mlegends.TitleLabel = title;
    peripheralGraph2_->Refresh();
}

bool TGUIForm::AllChannelSheetVisible() const {
    return pageControl1_->currentWidget() == allChannelSheet_;
}

void TGUIForm::UpdateChannelStatusLine(std::int32_t channel) {
    if (multiChannel_ != nullptr) multiChannel_->UpdateChannelStatusLine(channel);
}

void TGUIForm::RecomputeChargePlot() {}

bool TGUIForm::ChargePlotShown() const {
    return !extraDataPanel_->isHidden() && resultView_->ExtraPlotKind() == 4;
}

void TGUIForm::BuildChargePlot() {}

void TGUIForm::SetExtraPlot(std::int32_t kind) {
    Guarded("show the extra plot", [&] {
        resultView_->SetExtraPlot(kind, activeChannel_->GetMethodParameters(),
                                  resultBars_->Buttons(MultiView()).idensityDown);
        resultBars_->ShowExtraGraphs();
    });
}

void TGUIForm::RedrawPeripheralGraph() { peripheralGraph1_->Refresh(); }

void TGUIForm::RedrawPeripheralGraphAfterRun() { peripheralGraph1_->Refresh(); }

void TGUIForm::ApplyCellAfterMeasurement() {
    if (measurementControl_ != nullptr) measurementControl_->ApplyCellAfterMeasurement();
    if (actionForm_ != nullptr) actionForm_->RequestUpdate();
}

void TGUIForm::SetRemoteStatusIdle() {
    if (statusMap_ != nullptr) statusMap_->SetStatus(1);
}

void TGUIForm::ApplyPotentialLimits() {
    if (connectControl_ != nullptr) connectControl_->ApplyPotentialLimits();
}

void TGUIForm::ApplyInstrumentCapabilities() {
    directPage_.ApplyInstrumentCapabilities();
    if (activeChannel_ != nullptr)
        directPage_.SetMethodAccessLevel(StoredAccessLevel(activeChannel_->GetMethodParameters()));
    directWidget_->Refresh();
}

void TGUIForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TGUIForm::UpdateDirectReadings() {
    if (activeChannel_ != nullptr)
        directPage_.UpdateDirectReadings(IdleSampleOf(activeChannel_->DataManager().Raw));
    directWidget_->Refresh();
}

// --- IMainWindowLinks and IFilePanelLinks ---

TD_QRlist& TGUIForm::BookmarkList() { return *bookmarkList_; }

TD_QRlist& TGUIForm::HistoryList() { return *historyList_; }

void TGUIForm::MarkBookmarkedFiles(TD_QRlist& list) { ::MarkBookmarkedFiles(list, *bookmarkList_); }

TkxResultlist* TGUIForm::ActiveResultList() {
    return activeChannel_ != nullptr ? &activeChannel_->ResultList() : nullptr;
}

void TGUIForm::AttachConfiguratorHandlers(Tmethodparameters& set) {
    activeChannel_->Configurator().InstallHandlers(set);
}

bool TGUIForm::ActiveChannelMeasuring() {
    return activeChannel_ != nullptr && activeChannel_->State() == 2;
}

// --- IResultListHost ---

void TGUIForm::AddToHistory(TD_QRobject& record) {
    if (filePanel_ != nullptr)
        filePanel_->AddToHistory(record);
    else
        historyList_->AddRecord(record);
}

void TGUIForm::ShowScanInfo() {
    if (filePanel_ != nullptr) filePanel_->ShowScanInfo();
}

// --- IDeviceControls ---

void TGUIForm::SetConnectEnabled(bool enabled) { connectSpeedButton_->setEnabled(enabled); }

void TGUIForm::SetDeviceBoxEnabled(bool enabled) { connectionComboBox_->setEnabled(enabled); }

void TGUIForm::SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t selected) {
    const QSignalBlocker quiet(connectionComboBox_);
    connectionComboBox_->clear();
    for (const SlotListEntry& entry : entries)
        connectionComboBox_->addItem(QString::fromStdString(entry.text), entry.object);
    connectionComboBox_->setCurrentIndex(selected);
}

void TGUIForm::SetDeviceText(std::string_view text) {
    connectionComboBox_->setEditText(ToQString(text));
}

// --- IConnectWindow ---

std::string TGUIForm::DeviceBoxText() { return connectionComboBox_->currentText().toStdString(); }

void TGUIForm::SetDeviceBoxText(std::string_view text) { SetDeviceText(text); }

void TGUIForm::SetDeviceBoxItems(const std::vector<SlotListEntry>& names) {
    SetDevices(names, names.empty() ? -1 : 0);
}

bool TGUIForm::ConnectButtonDown() { return connectSpeedButton_->isChecked(); }

void TGUIForm::SetConnectButtonDown(bool down) {
    const QSignalBlocker quiet(connectSpeedButton_);
    connectSpeedButton_->setChecked(down);
}

void TGUIForm::SetConnectCaption(std::string_view caption) {
    connectSpeedButton_->setText(ToQString(caption));
}

void TGUIForm::SetApplicationTitle(std::string_view title) { setWindowTitle(ToQString(title)); }

void TGUIForm::SetPeripheralPortVisible(bool) {
    // The direct page decides from the instrument record what its Extern sheet shows.
    directWidget_->Refresh();
}

void TGUIForm::RefillTechniqueTree() {
    activeChannel_->Configurator().FillTechniqueTree(*methodTreeView_);
}

std::vector<std::string> TGUIForm::CellConnectionItems() {
    return directPage_.Controls().connectionItems;
}

void TGUIForm::SetCellConnectionItems(const std::vector<std::string>& items) {
    directPage_.Controls().connectionItems = items;
    directWidget_->Refresh();
}

void TGUIForm::EnableDirectPage() { directControlSheet_->setEnabled(true); }

void TGUIForm::TakeDirectSample() {
    directPage_.Button8Click();
    directWidget_->Refresh();
}

void TGUIForm::ApplyCellMode() {
    directPage_.ApplyCellMode();
    directWidget_->Refresh();
}

void TGUIForm::EnablePollTimer() { pollTimer_->start(); }

bool TGUIForm::ChannelTabsVisible() { return multiBar_ != nullptr && !multiBar_->isHidden(); }

void TGUIForm::RepaintChannelTabs() {
    if (multiBar_ != nullptr) multiBar_->Tabs()->update();
}

std::unique_ptr<IConnectProgress> TGUIForm::OpenConnectWindow() {
    auto window = std::make_unique<TconnectForm>(this);
    window->show();
    return window;
}

// --- IMeasurementControlView ---

void TGUIForm::ShowMeasurementStatus(std::string_view text) { SetPanelText(5, std::string(text)); }

void TGUIForm::PrepareResultGraph() {
    PrepareResultView();
    pageControl1_->setCurrentWidget(resultSheet_);
}

void TGUIForm::SelectZoomTool() {
    // The graph control zooms with the mouse by default and has no point-edit mode here.
}

void TGUIForm::SetResultGraphTorch(bool) { resultGraph_->Refresh(); }

long double TGUIForm::SetValueEditValue() const { return resultBars_->ApplyCAEdit()->TypedValue(); }

void TGUIForm::DirectControlsChanged() { directWidget_->Refresh(); }

// --- Enable rules ---

QAction* TGUIForm::StartAction() const { return actionForm_->StartMethod(); }
QAction* TGUIForm::AbortAction() const { return actionForm_->AbortMethod(); }
QAction* TGUIForm::SendMethodAction() const { return actionForm_->SendMethod(); }
QAction* TGUIForm::PauseAction() const { return actionForm_->Togpause(); }
QAction* TGUIForm::ReverseScanAction() const { return actionForm_->VertexNOW(); }
QAction* TGUIForm::ContinueAction() const { return actionForm_->skipstageAction(); }
QAction* TGUIForm::SetValueAction() const { return actionForm_->SetE(); }

void TGUIForm::UpdateActions() {
    if (actionForm_ != nullptr) actionForm_->UpdateNow();
}

void TGUIForm::ApplyWindowRules(const ActionRuleOutputs& rules) {
    // "Continue" lives on the bar here: its button shows only before the run's first point.
    actionForm_->skipstageAction()->setVisible(rules.skipButtonVisible);
    defineSlotsAction_->setEnabled(activeChannel_ != nullptr && activeChannel_->State() == 0);
    pageControl1_->setTabVisible(pageControl1_->indexOf(calibrationSheet_),
                                 rules.calibrationTabVisible);
}

// --- Multi-channel display ---

void TGUIForm::CreateMultiChannel() {
    multiChannel_ = std::make_unique<MultiChannel>(*channels_, directPage_, *this);

    // The bar with the channel tabs sits over the pages, shown only with 2 or more channels.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* pages = takeCentralWidget();
    multiBar_ = new MultiChannelBar(*multiChannel_, messages_, central);
    multiBar_->setObjectName("multichanselectPanel");
    multiBar_->Tabs()->setObjectName("chanTabControl");
    multiBar_->Tabs()->PortOpen = [this](std::int32_t n) {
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
    layout->addWidget(pages, 1);
    setCentralWidget(central);

    auto* sheetLayout = new QVBoxLayout(allChannelSheet_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    allChannelPage_ = new AllChannelPage(*multiChannel_, messages_, allChannelSheet_);
    allChannelPage_->ListView()->setObjectName("allchanListView");
    allChannelPage_->DisplayBox()->setObjectName("chandisplayComboBox");
    allChannelPage_->ScanList()->setObjectName("channelCheckListBox");
    allChannelPage_->AllChannelGraph()->setObjectName("allchannelGraph");
    allChannelPage_->AllChannelGraph()->SetDataContainer(&containers_.allchandata);
    sheetLayout->addWidget(allChannelPage_);
    Ttilepanel* tiles = allChannelPage_->TilePanel();
    tiles->setObjectName("tilepanel");
    tiles->Bind(channels_.get(), multiChannel_.get());
    tiles->OnTile = [this](std::int32_t n, Qt::MouseButton button) {
        Guarded("select the channel",
                [&] { multiChannel_->TileClicked(n, button == Qt::LeftButton); });
    };

    channelCountBox_->OnChanged = [this] { MultiChannelViewChanged(); };
    channelCountBox_->Bind(multiChannel_.get());
    MultiChannelViewChanged();

    invertXAction_ = new QAction("Invert X axis", resultGraph_);
    invertXAction_->setObjectName("InvertXaxis1");
    invertXAction_->setCheckable(true);
    resultGraph_->addAction(invertXAction_);
    resultGraph_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A checkable item has toggled before it reports the click.
    connect(invertXAction_, &QAction::triggered, this, [this](bool checked) {
        resultGraph_->SetXInverted(checked);
        resultGraph_->Refresh();
    });
}

void TGUIForm::InvertXaxis1Click() { invertXAction_->trigger(); }

void TGUIForm::FreeMultiChannel() {
    if (multiChannel_ == nullptr) return;
    channelCountBox_->Bind(nullptr);
    channelCountBox_->OnChanged = nullptr;
    // The widgets refer to the rules: they go first.
    delete allChannelPage_;
    allChannelPage_ = nullptr;
    delete multiBar_;
    multiBar_ = nullptr;
    multiChannel_.reset();
}

void TGUIForm::UnbindActiveChannel(Ttorvane0& channel) {
    TkxResultlist& results = channel.ResultList();
    results.SetScanListBox(nullptr);
    results.SetChannelScanListBox(nullptr);
    channel.DataManager().OnStatus = nullptr;
    ReleasePointHoverHandler(&channel.DataManager());
}

void TGUIForm::ShowActiveChannel(Ttorvane0& channel) {
    const bool open = channel.Despatcher().IsPortOpen();
    SetConnectButtonDown(open);
    SetConnectCaption(open ? kConnectedCaption : kConnectCaption);
    connectionComboBox_->setEnabled(!open);
    if (open) {
        std::string name;
        channel.Despatcher().Port().GetChannelName(name);
        SetDeviceText(name);
        SetApplicationTitle("Kelvo " + name);
    } else {
        SetApplicationTitle(kProgramTitle);
        AppActivate();
    }
    directWidget_->Refresh();
    PrepareResultView();
    if (actionForm_ != nullptr) actionForm_->RequestUpdate();
}

void TGUIForm::BindChannelScanList(Ttorvane0& channel) {
    if (allChannelPage_ != nullptr)
        channel.ResultList().SetChannelScanListBox(allChannelPage_->ScanList());
}

std::vector<bool> TGUIForm::ScanListChecks() {
    std::vector<bool> checks;
    for (std::int32_t k = 0; k < scanCheckListBox_->ItemCount(); ++k)
        checks.push_back(scanCheckListBox_->IsChecked(k));
    return checks;
}

void TGUIForm::SetScanListChecks(const std::vector<bool>& checks) {
    const QSignalBlocker quiet(scanCheckListBox_);
    for (int k = 0; k < scanCheckListBox_->count() && static_cast<std::size_t>(k) < checks.size();
         ++k)
        scanCheckListBox_->item(k)->setCheckState(
            checks[static_cast<std::size_t>(k)] ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> TGUIForm::ChannelScanListChecks() {
    return allChannelPage_ != nullptr ? allChannelPage_->ScanList()->Checks() : std::vector<bool>{};
}

void TGUIForm::SetChannelScanListChecks(const std::vector<bool>& checks) {
    if (allChannelPage_ != nullptr) allChannelPage_->ScanList()->SetChecks(checks);
}

void TGUIForm::SelectScanListItem(std::int32_t item) { scanCheckListBox_->SelectItem(item); }

std::int32_t TGUIForm::DeviceCount() { return connectionComboBox_->count(); }

void TGUIForm::SelectFreeDevice() {
    Tkxs_usbport& port = activeChannel_->Despatcher().Port();
    if (port.IsOpen()) return;
    // Every channel lists every attached instrument, also those other channels hold open:
    // the box offers the first one no other channel holds.
    std::vector<std::string> held;
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        Ttorvane0& other = channels_->GetChannel(c);
        if (&other == activeChannel_ || !other.Despatcher().IsPortOpen()) continue;
        std::string name;
        other.Despatcher().Port().GetChannelName(name);
        held.push_back(name);
    }
    if (held.empty()) return;
    for (int k = 0; k < connectionComboBox_->count(); ++k) {
        const std::string text = connectionComboBox_->itemText(k).toStdString();
        if (std::find(held.begin(), held.end(), text) != held.end()) continue;
        const QSignalBlocker quiet(connectionComboBox_);
        connectionComboBox_->setCurrentIndex(k);
        port.SetSelectedEntry(connectionComboBox_->itemData(k).toInt());
        return;
    }
}

void TGUIForm::ConnectActiveChannel(bool firmwareCheck) {
    SelectFreeDevice();
    const bool check = connectControl_->FirmwareCheck;
    connectControl_->FirmwareCheck = firmwareCheck;
    SetConnectButtonDown(true);
    Guarded("connect", [&] { connectControl_->ConnectButtonClick(); });
    connectControl_->FirmwareCheck = check;
    UpdateActions();
}

void TGUIForm::BuildTiles() {
    if (allChannelPage_ != nullptr) allChannelPage_->TilePanel()->BuildTiles();
}

void TGUIForm::SetActiveTileHighlight(bool on) {
    if (allChannelPage_ != nullptr) allChannelPage_->TilePanel()->SetActiveLolited(on);
}

void TGUIForm::RedrawActiveTile() {
    if (allChannelPage_ != nullptr) allChannelPage_->TilePanel()->RedrawActiveTile();
}

TZtAattributes& TGUIForm::AllChannelGraphSettings() {
    return allChannelPage_->AllChannelGraph()->Graphattributes();
}

TZtdata& TGUIForm::AllChannelData() { return containers_.allchandata; }

const TZtAattributes& TGUIForm::ResultGraphSettings() { return resultGraph_->Graphattributes(); }

void TGUIForm::RedrawAllChannelGraph() {
    if (allChannelPage_ != nullptr) allChannelPage_->AllChannelGraph()->Refresh();
}

bool TGUIForm::MultiView() const { return multiChannel_ != nullptr && multiChannel_->MultiView(); }

void TGUIForm::MultiChannelViewChanged() {
    if (multiChannel_ == nullptr) return;
    const MultiChannelView& view = multiChannel_->View();
    // Channels made since the last change report their results and errors to the window too.
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        TkxResultlist& results = channels_->GetChannel(c).ResultList();
        if (results.Host == nullptr) results.Host = this;
        if (results.Messages == nullptr) results.Messages = &messages_;
    }
    channelCountBox_->Refresh();
    if (multiBar_ != nullptr) multiBar_->Refresh();
    if (allChannelPage_ != nullptr) allChannelPage_->Refresh();

    // One page control holds every page here: the all-channel page keeps its tab while the
    // multi view shows it, so that the direct and method pages can still be reached.
    const bool multiPages = view.allChannelPageShown;
    const auto showTab = [this](QWidget* sheet, bool shown) {
        pageControl1_->setTabVisible(pageControl1_->indexOf(sheet), shown);
    };
    showTab(directControlSheet_, view.leftPagesVisible);
    showTab(methodSheet_, view.leftPagesVisible);
    showTab(resultSheet_, view.resultTab);
    showTab(dataSheet_, view.dataTab);
    showTab(allChannelSheet_, multiPages);
    const std::size_t tabCount = view.tabs.size();
    if (multiPages != shownMultiPages_ || tabCount != shownTabCount_) {
        pageControl1_->setCurrentWidget(multiPages ? allChannelSheet_ : resultSheet_);
        shownMultiPages_ = multiPages;
        shownTabCount_ = tabCount;
    }
}
