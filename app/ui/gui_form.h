#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/connect_control.h"
#include "app/direct_page.h"
#include "app/gui_settings.h"
#include "app/main_window_rules.h"
#include "app/measurement_control.h"
#include "app/method_page.h"
#include "app/multi_channel.h"
#include "app/result_view_setup.h"
#include "data/file_panel_links.h"
#include "data/kxresultlist_views.h"
#include "data/main_window_links.h"
#include "data/tmeasdata_man_views.h"
#include "instrument/link_host.h"
#include "instrument/usb_com1.h"

class ActiveChannelLink;
class AllChannelPage;
class ChannelCountBox;
class DirectPageWidget;
class FilePanel;
class ISlotStatus;
class MessageBoxSink;
class MultiChannelBar;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class ResultSheetBars;
class ScanListWidget;
class TActionForm;
class TD_QRlist;
class TechniqueTreeWidget;
class Tchannels;
class Tmeasdata_man;
class Tmulticolparametergrid;
class Ttorvane0;
class TZtGraph;

namespace platform {
class IClock;
class IDeviceChangeMonitor;
class IMessageSink;
}  // namespace platform

// What the main window is given by the program entry; everything outlives the window.
struct GuiFormServices {
    platform::IClock& clock;
    PortLibraries ports;
    // Where the settings files, "torvane.kos" and the data library live.
    std::filesystem::path programFolder;
    // The command line's file arguments ("--" options taken out).
    std::vector<std::string> files;
    // Boxes and questions; none: message boxes over the window.
    platform::IMessageSink* messages = nullptr;
    // Attached or removed instruments; none: the window watches the D2XX listing itself.
    platform::IDeviceChangeMonitor* deviceMonitor = nullptr;
};

// The main window: builds the program's run-time objects (channel list, method grid, result
// containers, settings) in a fixed order when it is made, shows the direct-control, method,
// result and data pages, drives the channels' 200 ms poll, follows attached and removed
// instruments, asks before it closes while a channel measures, and tears everything down in a
// fixed order when it dies (settings written, connected instruments told to disconnect).
// Every other window reaches a channel through GetChannel. GUI thread only.
class TGUIForm : public QMainWindow,
                 public ISettingsWindow,
                 public IMethodPageView,
                 public IResultViewHost,
                 public ILinkHost,
                 public IStatusPanels,
                 public IMeasurementWindow,
                 public IMainWindowLinks,
                 public IFilePanelLinks,
                 public IResultListHost,
                 public IDeviceControls,
                 public IConnectWindow,
                 public IMeasurementControlView,
                 public IMultiChannelWindow {
    Q_OBJECT

public:
    explicit TGUIForm(const GuiFormServices& services, QWidget* parent = nullptr);
    ~TGUIForm() override;

    // 0: the active channel; 1..24: channel n, the list growing to n channels. Throws
    // platform::RangeError for other numbers. Never null.
    Ttorvane0& GetChannel(std::int32_t n);
    Tchannels& Channels() { return *channels_; }
    ISlotStatus& StatusMap() { return *statusMap_; }
    DirectPage& Direct() { return directPage_; }
    MethodPage& Method() { return *methodPage_; }
    MainWindowContainers& Containers() { return containers_; }
    GuiSettings& Settings() { return settings_; }

    // The steps of creation and destruction in the order they ran.
    const std::vector<LifecycleStep>& StepLog() const { return stepLog_; }

    ConnectControl& Connection() { return *connectControl_; }
    MeasurementControl& Measurement() { return *measurementControl_; }
    MultiChannel& Multi() { return *multiChannel_; }

    // Handlers of the window's events, also called by the program.
    void AppActivate() override;
    void AppDeactivate();
    void WMDeviceChange();
    // The close question; false keeps the window open.
    bool FormCloseQuery();
    void Exit1Click();
    void About1Click();
    void Associatedatafileskdfkds1Click();
    // Closes like Exit without the question (the process was asked to end).
    void CloseWithoutQuestion();
    // "Define channels": the slot assignment dialog for the active channel (not connected),
    // then the device box lists the instruments under their new names.
    void DefineSlotsExecute();
    // The device box's choice becomes the port's device: Connect opens that instrument.
    void ConnectionComboBoxChange(int index);
    // Ctrl+F2 in the device box: the channel-count box shows and the technique tree refills.
    void ConnectionComboBoxCtrlF2();
    // Shows a modal dialog and returns when it closed; empty: QDialog::exec. Tests answer the
    // dialog here.
    std::function<void(QDialog& dialog)> RunModal;

    // The file commands' open-by-name: the file's results replace the active channel's, its
    // method becomes the channel's, and it enters the history. Errors go to the message sink.
    void OpenDataFile(const std::filesystem::path& fileName) override;
    void OpenDataSet(const std::filesystem::path& fileName) override;

    // --- Controls (views owned by the window) ---
    QTabWidget* PageControl1() const { return pageControl1_; }
    QWidget* DirectControlSheet() const { return directControlSheet_; }
    QWidget* MethodSheet() const { return methodSheet_; }
    QWidget* ResultSheet() const { return resultSheet_; }
    QWidget* DataSheet() const { return dataSheet_; }
    QToolButton* ConnectSpeedButton() const { return connectSpeedButton_; }
    QComboBox* ConnectionComboBox() const { return connectionComboBox_; }
    QLabel* StatusPanel(int panel) const {
        return statusPanels_.at(static_cast<std::size_t>(panel));
    }
    QTimer* PollTimer() const { return pollTimer_; }
    Tmulticolparametergrid* MethodGrid() const { return methodGrid_; }
    TechniqueTreeWidget* MethodTreeView() const { return methodTreeView_; }
    TZtGraph* ResultGraph() const { return resultGraph_; }
    // 1: the first extra graph, 2: the second.
    TZtGraph* PeripheralGraph(int i) const {
        return i == 1 ? peripheralGraph1_ : peripheralGraph2_;
    }
    // The result page's tool bars, action panel, side pages and graph menu items.
    ResultSheetBars* ResultBars() const { return resultBars_; }
    FilePanel* FileviewPanel() const { return filePanel_; }
    QComboBox* AccessComboBox() const { return accessComboBox_; }
    QComboBox* MethodHistoryBox() const { return methodHistoryBox_; }
    QAction* ExitAction() const { return exitAction_; }
    // The measurement commands: "Start", "Abort", "Send method", "Pause"/"Resume",
    // "ReverseScan", "Continue", "Apply".
    // They are the action form's; null only while the window is made or torn down.
    TActionForm* Actions() const { return actionForm_.get(); }
    QAction* StartAction() const;
    QAction* AbortAction() const;
    QAction* SendMethodAction() const;
    QAction* PauseAction() const;
    QAction* ReverseScanAction() const;
    QAction* ContinueAction() const;
    QAction* SetValueAction() const;
    // Applies the enable rules of the measurement commands now (the action form also runs
    // them once after events that may change them, when the event queue is idle).
    void UpdateActions();
    QAction* AboutAction() const { return aboutAction_; }
    // The channel count box, the multi-channel bar (tabs, view, Connect all, sync.channels,
    // Maximize) and the all-channel page with its tiles.
    ChannelCountBox* ChannelCountComboBox() const { return channelCountBox_; }
    MultiChannelBar* MultiChannelSelectPanel() const { return multiBar_; }
    AllChannelPage* AllChannelView() const { return allChannelPage_; }
    QWidget* AllChannelSheet() const { return allChannelSheet_; }
    // The result graph's menu item "Invert X axis" (checkable).
    QAction* InvertXAxisAction() const { return invertXAction_; }
    // Toggles the item's check and mirrors the result graph's X axis by it.
    void InvertXaxis1Click();
    QAction* DefineSlotsAction() const { return defineSlotsAction_; }

    // --- ISettingsWindow ---
    void PlaceWindow(const WindowPlacement& placement) override;
    WindowPlacement CurrentPlacement() override;
    void StoredMethodLoaded() override;
    void BookmarksLoaded() override;
    void RefillFileList() override;

    // --- IMethodPageView ---
    void RefillGrid() override;
    ITechniqueTree& TechniqueTree() override;
    void ShowServiceControls(bool shown) override;
    void ApplyLevelToBatchEditor(std::int32_t level) override;
    void AccessBoxChanged() override;
    void HistoryChanged() override;

    // --- IResultViewHost ---
    void RefreshTiles() override;
    void ShowFreqOrAmplitude(bool amplitudes) override;
    void ReapplyCorrectionButtons() override;
    void ComputeChargePlot() override;
    void RedrawResultGraph() override;
    void RedrawExtraGraphs() override;

    // --- ILinkHost ---
    void ShowLinkStatus(int panel, std::string_view text) override;
    void ShowMainStatus(std::string_view text) override;
    void LinkMessage(std::string_view text) override;
    void InstrumentError(std::uint8_t code) override;
    void ReceivedText(std::string_view text) override;
    void ServiceLine(std::string_view text) override;
    void ShowDialog(std::string_view text) override;
    void SetPollPaused(bool paused) override;

    // --- IStatusPanels ---
    void SetPanelText(std::int32_t panel, const std::string& text) override;

    // --- IMeasurementWindow ---
    std::int32_t ActiveChannelIndex() const override;
    void SetPointHoverHandler(Tmeasdata_man* manager) override;
    void ReleasePointHoverHandler(Tmeasdata_man* manager) override;
    void SetThinLongLines(bool on) override;
    void SetSignalMonitorACMode(bool on) override;
    void ShowImpedanceReadout(std::int32_t line, std::int32_t point, long double x, long double y,
                              long double z) override;
    void ApplySignalViewMode() override;
    void SetSignalFrequency(long double hz) override;
    void ShowSignalLabels(const SignalLabels& labels) override;
    void ShowCorrosionGraphTitle(const std::string& title) override;
    bool AllChannelSheetVisible() const override;
    void UpdateChannelStatusLine(std::int32_t channel) override;
    void RecomputeChargePlot() override;
    bool ChargePlotShown() const override;
    void BuildChargePlot() override;
    void SetExtraPlot(std::int32_t kind) override;
    void RedrawPeripheralGraph() override;
    void RedrawPeripheralGraphAfterRun() override;
    void ApplyCellAfterMeasurement() override;
    void SetRemoteStatusIdle() override;
    void ApplyPotentialLimits() override;
    void ApplyInstrumentCapabilities() override;
    void SetCaption(const std::string& caption) override;
    void UpdateDirectReadings() override;

    // --- IMainWindowLinks and IFilePanelLinks ---
    TD_QRlist& BookmarkList() override;
    TD_QRlist& HistoryList() override;
    void MarkBookmarkedFiles(TD_QRlist& list) override;
    TkxResultlist* ActiveResultList() override;
    void AttachConfiguratorHandlers(Tmethodparameters& set) override;
    bool ActiveChannelMeasuring() override;

    // --- IResultListHost ---
    void AddToHistory(TD_QRobject& record) override;
    void ShowScanInfo() override;

    // --- IDeviceControls ---
    void SetConnectEnabled(bool enabled) override;
    void SetDeviceBoxEnabled(bool enabled) override;
    void SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t selected) override;
    void SetDeviceText(std::string_view text) override;

    // --- IConnectWindow ---
    std::string DeviceBoxText() override;
    void SetDeviceBoxText(std::string_view text) override;
    void SetDeviceBoxItems(const std::vector<SlotListEntry>& names) override;
    bool ConnectButtonDown() override;
    void SetConnectButtonDown(bool down) override;
    void SetConnectCaption(std::string_view caption) override;
    void SetApplicationTitle(std::string_view title) override;
    void SetPeripheralPortVisible(bool visible) override;
    void RefillTechniqueTree() override;
    std::vector<std::string> CellConnectionItems() override;
    void SetCellConnectionItems(const std::vector<std::string>& items) override;
    void EnableDirectPage() override;
    void TakeDirectSample() override;
    void ApplyCellMode() override;
    void EnablePollTimer() override;
    bool ChannelTabsVisible() override;
    void RepaintChannelTabs() override;
    std::unique_ptr<IConnectProgress> OpenConnectWindow() override;

    // --- IMeasurementControlView ---
    void ShowMeasurementStatus(std::string_view text) override;
    void PrepareResultGraph() override;
    void SelectZoomTool() override;
    void SetResultGraphTorch(bool on) override;
    long double SetValueEditValue() const override;
    void DirectControlsChanged() override;

    // --- IMultiChannelWindow ---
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
    void MultiChannelViewChanged() override;
    // Whether the multi view shows (never before the multi-channel rules exist).
    bool MultiView() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void RunCreationStep(LifecycleStep step);
    void RunDestructionStep(LifecycleStep step);
    void BuildMenus();
    void BuildToolBar();
    void BuildMeasurementBar();
    // Makes the action form over the measurement control and puts its actions on the bar.
    void CreateActionForm();
    // What the window keeps itself of the enable rules.
    void ApplyWindowRules(const ActionRuleOutputs& rules);
    void BuildPages();
    void BuildStatusBar();
    QWidget* BuildMethodSheet();
    QWidget* BuildResultSheet();
    QWidget* BuildDataSheet();
    // The multi-channel rules and their widgets; freed in the reverse order.
    void CreateMultiChannel();
    void FreeMultiChannel();
    // The device box and the active channel's port take the first listed instrument that no
    // other channel holds open; nothing while no other channel holds one.
    void SelectFreeDevice();
    // The result graph's axes for the active channel's method and current result.
    void PrepareResultView();
    void ChannelsChanged();
    void RefreshAccessBox();
    void RefreshHistoryBox();
    // Runs a handler, telling the user what it threw.
    void Guarded(const char* doing, const std::function<void()>& handler);

    GuiFormServices services_;
    std::unique_ptr<MessageBoxSink> ownMessages_;
    platform::IMessageSink& messages_;
    std::unique_ptr<platform::IDeviceChangeMonitor> ownMonitor_;
    platform::IDeviceChangeMonitor* deviceMonitor_ = nullptr;

    std::vector<LifecycleStep> stepLog_;
    std::unique_ptr<TD_QRlist> historyList_;
    std::unique_ptr<TD_QRlist> bookmarkList_;
    std::unique_ptr<ISlotStatus> statusMap_;
    MainWindowContainers containers_;
    std::unique_ptr<Tchannels> channels_;
    Ttorvane0* activeChannel_ = nullptr;  // owned by channels_
    std::unique_ptr<MethodPage> methodPage_;
    DirectPage directPage_;
    std::unique_ptr<DirectChannel> directChannel_;
    std::unique_ptr<ResultViewSetup> resultView_;
    // What the parameter dialogs reach of the active channel; dies before the set-up.
    std::unique_ptr<ActiveChannelLink> channelLink_;
    GuiSettings settings_;
    Tmeasdata_man* hoverManager_ = nullptr;  // not owned
    std::filesystem::path helpFile_;
    std::unique_ptr<ConnectControl> connectControl_;
    std::unique_ptr<MeasurementControl> measurementControl_;
    std::unique_ptr<MultiChannel> multiChannel_;
    // What the pages last showed of the multi-channel view.
    bool shownMultiPages_ = false;
    std::size_t shownTabCount_ = 0;
    std::unique_ptr<TActionForm> actionForm_;
    bool closeWithoutQuestion_ = false;

    // Owned by the window through Qt's parent chain.
    QTimer* pollTimer_ = nullptr;
    QTimer* deviceTimer_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* registerAction_ = nullptr;
    QAction* defineSlotsAction_ = nullptr;
    QAction* channelCountAction_ = nullptr;  // the channel-count box's place on its bar
    QToolBar* measurementBar_ = nullptr;
    QToolButton* connectSpeedButton_ = nullptr;
    QComboBox* connectionComboBox_ = nullptr;
    ChannelCountBox* channelCountBox_ = nullptr;
    QTabWidget* pageControl1_ = nullptr;
    QWidget* directControlSheet_ = nullptr;
    DirectPageWidget* directWidget_ = nullptr;
    QWidget* methodSheet_ = nullptr;
    QWidget* methodPanel1_ = nullptr;
    TechniqueTreeWidget* methodTreeView_ = nullptr;
    QComboBox* accessComboBox_ = nullptr;
    QComboBox* methodHistoryBox_ = nullptr;
    Tmulticolparametergrid* methodGrid_ = nullptr;
    QWidget* resultSheet_ = nullptr;
    TZtGraph* resultGraph_ = nullptr;
    TZtGraph* peripheralGraph1_ = nullptr;
    TZtGraph* peripheralGraph2_ = nullptr;
    QWidget* extraDataPanel_ = nullptr;
    ResultSheetBars* resultBars_ = nullptr;
    ScanListWidget* scanCheckListBox_ = nullptr;
    FilePanel* filePanel_ = nullptr;
    QWidget* dataSheet_ = nullptr;
    QWidget* batchSheet_ = nullptr;
    QWidget* allChannelSheet_ = nullptr;
    AllChannelPage* allChannelPage_ = nullptr;
    MultiChannelBar* multiBar_ = nullptr;
    QAction* invertXAction_ = nullptr;
    QWidget* calibrationSheet_ = nullptr;
    std::array<QLabel*, 6> statusPanels_{};
};
