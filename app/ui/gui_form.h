#pragma once

// The main window TGUIForm. Its jobs are split over these files:
//   gui_form.cpp                              making and destroying the window, the active
//                                             channel's binding
//   gui_form_build.cpp                        the menus, tool bars, pages and the channel bar
//   gui_form_data_sheet.cpp                   the data page's links to the window
//   gui_form_lifecycle.cpp                    the steps of creation and destruction
//   gui_form_commands.cpp                     the commands and the enable rules
// and of the parts it is composed of, each owning its widgets and state:
//   result_page.{h,cpp}                       the result page, its graphs, bars and tools
//   direct_control_part.{h,cpp}               the "Direct" sheet
//   method_sheet_part.{h,cpp}                 the "Method" sheet, its grid and the method
//                                             page's rules (IMethodPageView)
//   status_bar_part.{h,cpp}                   the status bar, its panels and the link's reports
//   channel_tabs.{h,cpp}                      the channel tabs and tiles (IChannelTabsHost)
//   remote_host.{h,cpp}                       the remote commands and their socket
//                                             (remote::ICommandHost)
//   batch_page.{h,cpp}                        the batch page
//   periphery_windows.{h,cpp}                 the signal monitor, E-scan and calibration
//                                             pages and the instrument tool windows
//   measurement_changes_view.{h,cpp}          what the channels' data managers recorded,
//                                             shown once per poll (IMeasurementChangesHost)
//   file_command_part.{h,cpp}                 the file commands of the File menu, the scan
//                                             list, the all-channel page and the file history
//   tool_command_part.{h,cpp}                 the tool, analysis and service commands, the
//                                             commands on all results and "Calibrate"
//   help_command_part.{h,cpp}                 the Help menu's commands and F1 in the method
//                                             grid, with the help window
//   connection_bar_part.{h,cpp}               the Connect button and the device box, the
//                                             connect rules and the device watching
// the tool windows' openers given the pieces of MainWindowParts they open on
// (main_window_parts.h),
// and the window's side of the interfaces the rules below it call, one adapter each, given
// the pieces of the window it works on:
//   gui_form_settings_window.{h,cpp}          the settings passes (ISettingsWindow)
//   gui_form_measurement_control_view.{h,cpp} the measurement commands (IMeasurementControlView)
//   gui_form_file_links.{h,cpp}               the file lists for the file panel, the explorer
//                                             and the result lists (IFilePanelLinks,
//                                             IMainWindowLinks, IResultListHost)
//   gui_form_remote_host.cpp                  the remote-control status map and its host

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/connect_control.h"
#include "app/direct_page.h"
#include "app/file_commands.h"
#include "app/gui_settings.h"
#include "app/main_window_rules.h"
#include "app/measurement_control.h"
#include "app/method_page.h"
#include "app/multi_channel.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/channel_tabs.h"
#include "app/ui/measurement_changes_view.h"
#include "app/ui/result_page.h"
#include "app/unattended_message_sink.h"
#include "channel/record_facts.h"
#include "instrument/usb_com1.h"

class ActiveChannelLink;
class AllChannelPage;
class BatchPage;
class ChannelCountBox;
class ConnectionBarPart;
class DataSheetPage;
class DirectControlPart;
class FileCommandPart;
class FileLinks;
class FilePanel;
class HelpCommandPart;
class HelpWindow;
class ISignalMonitor;
class ISlotStatus;
class LinkReports;
class MeasurementControlView;
class MessageBoxSink;
class MethodSheetPart;
class MultiChannelBar;
class PeripheryWindows;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class RemoteHost;
class RoutedMessageSink;
class StatusBarPart;
class TActionForm;
class TBatchmanager;
class TD_QRlist;
class TkxResultlist;
class ToolCommandPart;
class TechniqueTreeWidget;
class Tchannels;
class Tmethodparameters;
class Tmulticolparametergrid;
class Ttorvane0;
class TZtGraph;
class TZtLine;
struct MainWindowParts;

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
    // Where what ships with the program lies (the "help" folder); empty: the executable's
    // folder.
    std::filesystem::path shippedFolder = {};
    // The runtime folder of the remote-control status map; empty: no remote control.
    std::filesystem::path remoteFolder = {};
    // The folder of the HID library's claim table, checked once at start; empty: unchecked.
    std::filesystem::path hidTableFolder = {};
    // The program entry's flag, set when the program is asked to end from outside (SIGTERM)
    // while the window is being made: from then on no box is shown. None: never set.
    const bool* askedToEnd = nullptr;
};

// The main window: builds the program's run-time objects (channel list, method grid, result
// containers, settings) in a fixed order when it is made, shows the direct-control, method,
// result and data pages, drives the channels' 200 ms poll, follows attached and removed
// instruments, asks before it closes while a channel measures, and tears everything down in a
// fixed order when it dies (settings written, connected instruments told to disconnect).
// Every other window reaches a channel through GetChannel. GUI thread only.
class TGUIForm : public QMainWindow, private IChannelTabsHost, private IMeasurementChangesHost {
    Q_OBJECT

public:
    explicit TGUIForm(const GuiFormServices& services, QWidget* parent = nullptr);
    ~TGUIForm() override;

    // 0: the active channel; 1..24: channel n, the list growing to n channels. Throws
    // platform::RangeError for other numbers. Never null.
    Ttorvane0& GetChannel(std::int32_t n);
    Tchannels& Channels() { return *channels_; }
    ISlotStatus& StatusMap() { return *statusMap_; }
    DirectPage& Direct();
    MethodPage& Method();
    MainWindowContainers& Containers() { return containers_; }
    GuiSettings& Settings() { return settings_; }

    // The steps of creation and destruction in the order they ran.
    const std::vector<LifecycleStep>& StepLog() const { return stepLog_; }
    // Why the remote-control status map could not be had ("Can't Create Memory Map ..."),
    // already shown; the program then ends. Empty when it was had or not asked for.
    const std::string& StatusMapProblem() const { return statusMapProblem_; }
    // What the status bar tells since the start: that the window runs without remote control
    // or HID instruments, and why. The program repeats them on stderr.
    const std::vector<std::string>& StartNotes() const;

    ConnectControl& Connection();
    MeasurementControl& Measurement() { return *measurementControl_; }
    MultiChannel& Multi() { return *channelTabs_->Rules(); }
    // The openers of the tool, analysis and service windows the commands open.
    ToolWindowOpeners& ToolWindows() { return toolWindows_; }
    // The link's reports, which the service window joins once it exists.
    LinkReports& Reports();
    // Where the window's messages go, and its clock, for the windows it opens.
    platform::IMessageSink& Messages() { return messages_; }
    platform::IClock& Clock() const { return services_.clock; }

    // Handlers of the window's events, also called by the program.
    // Refreshes the device list (the application's activate handler).
    void AppActivate();
    void AppDeactivate();
    void WMDeviceChange();
    // The close question, asked while a channel measures; false keeps the window open. When
    // the window closes, running scans end first through the end of a run, their points saved.
    bool FormCloseQuery();
    void Exit1Click();
    void About1Click();
    // The help window once the help was opened; null before.
    HelpWindow* HelpViewer() const;
    void Associatedatafileskdfkds1Click();
    // Closes like Exit without the question (the process was asked to end); running scans end
    // first through the end of a run, their points saved.
    void CloseWithoutQuestion();
    // Shows a modal dialog and returns when it closed; empty: QDialog::exec. Tests answer the
    // dialog here.
    std::function<void(QDialog& dialog)> RunModal;
    // Shows a modal dialog through RunModal, else with exec.
    void ShowModal(QDialog& dialog);

    // The file commands' open-by-name: the file's results replace the active channel's, its
    // method becomes the channel's, and it enters the history. Errors go to the message sink.
    void OpenDataFile(const std::filesystem::path& fileName);
    // Options > "Datahandling Options": the data-handling dialog; afterwards, applied or
    // cancelled, the file panel's project box shows the current project again.
    void datahandling1Execute();
    // File > "Load Testmethod" (the stored-method chooser).
    void LoadtestmethodExecute();
    // The tool, analysis and service commands (by object name, as "SetOptions"); null for an
    // unknown name. Each opens its window through ToolWindows() and is disabled until that
    // window's opener is installed.
    QAction* ToolAction(const char* name) const;
    // "Analysis": the window of the current result's group and technique.
    void GenericAnalysisExecute();
    QMenu* AnalysisPopupMenu() const;
    // The peak markers of every result from the peaks each stored, after loading, deleting
    // or averaging scans.
    void ReloadAllPeaks();
    // The data page, when shown, lists the active channel's results anew.
    void RefreshShownDataSheet();
    // The file commands' action of that object name (as "LoadData"); null for an unknown name.
    QAction* FileAction(const char* name) const;

    // The window's place on the screen, as the settings files keep it.
    void PlaceWindow(const WindowPlacement& placement);
    WindowPlacement CurrentPlacement() const;
    // The file history and the bookmarks, newest first; they live while the channels do.
    TD_QRlist& HistoryList();
    TD_QRlist& BookmarkList();
    // The active channel's result list; none while no channel exists.
    TkxResultlist* ActiveResultList();
    // Point `point` of analog line `channel` as the data sheet lists it: with "Data Options"
    // in the current result's method, as the extra graph showing the channel draws it.
    long double ShownAnalogValue(const TZtLine& line, std::int32_t channel, std::int32_t point);
    // Panel 0..5 of the status bar; other panels are ignored.
    void SetPanelText(std::int32_t panel, const std::string& text);
    // Sets the result graph's axes and curves up for the active channel's technique and shows
    // the result page.
    void PrepareResultGraph();
    // The result page with its graphs, bars, side pages and view tools; made with the window.
    ResultPage& Result() { return *resultPage_; }
    // The direct page adapts to the active channel's instrument and its method's access level.
    void ApplyInstrumentCapabilities();
    // Channel n's row of the all-channel page shows the channel again.
    void UpdateChannelStatusLine(std::int32_t channel);

    // The controls, views owned by the window.
    QTabWidget* PageControl1() const { return pageControl1_; }
    QWidget* DirectControlSheet() const;
    QWidget* MethodSheet() const;
    QWidget* ResultSheet() const { return resultPage_; }
    DataSheetPage* DataSheet() const { return dataSheet_; }
    QToolButton* ConnectSpeedButton() const;
    QComboBox* ConnectionComboBox() const;
    QLabel* StatusPanel(int panel) const;
    QTimer* PollTimer() const { return pollTimer_; }
    Tmulticolparametergrid* MethodGrid() const;
    TechniqueTreeWidget* MethodTreeView() const;
    // The result page's graphs, bars, scan list, graph menu and "Olay" page (see ResultPage).
    TZtGraph* ResultGraph() const { return resultPage_->ResultGraph(); }
    TZtGraph* PeripheralGraph(int i) const { return resultPage_->PeripheralGraph(i); }
    ResultSheetBars* ResultBars() const { return resultPage_->ResultBars(); }
    FilePanel* FileviewPanel() const { return filePanel_; }
    ScanListWidget* ScanCheckListBox() const { return resultPage_->ScanCheckListBox(); }
    GraphOptionMenu* GraphOptionpopup() const { return resultPage_->GraphOptionpopup(); }
    OverlayPage* OverlaySheet() const { return resultPage_->OverlaySheet(); }
    QComboBox* AccessComboBox() const;
    QComboBox* MethodHistoryBox() const;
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
    void UpdateActions() override;
    QAction* AboutAction() const { return aboutAction_; }
    // The channel count box, the multi-channel bar (tabs, view, Connect all, sync.channels,
    // Maximize) and the all-channel page with its tiles.
    ChannelCountBox* ChannelCountComboBox() const { return channelTabs_->CountBox(); }
    MultiChannelBar* MultiChannelSelectPanel() const { return channelTabs_->Bar(); }
    AllChannelPage* AllChannelView() const { return channelTabs_->Page(); }
    QWidget* AllChannelSheet() const { return channelTabs_->Sheet(); }
    QAction* DefineSlotsAction() const { return defineSlotsAction_; }
    QAction* DataExplorerAction() const { return dataExplorerAction_; }
    QAction* DataHandlingAction() const { return dataHandlingAction_; }
    // The batch page's editor and runner; null before its creation step and after its end.
    TBatchmanager* BatchManager() const;
    // The signal monitor, the E-scan and calibration pages and the instrument tool windows.
    PeripheryWindows& Periphery() { return *periphery_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // The status map of services_.remoteFolder; a note instead when its folder is refused or
    // no slot is free.
    void CreateStatusMap();
    // A note when services_.hidTableFolder is refused.
    void CheckHidTableFolder();
    void StartRemoteControl();
    // The pieces of the window the parts and the openers it installs work on.
    MainWindowParts Parts();
    void FormDestroy();
    void RunCreationStep(LifecycleStep step);
    // The creation steps that do more than one thing, by the step's name.
    void CreateHistoryLists();
    void HideOptionalPages();
    void CreateChannels();
    void CreatePollTimer();
    void MakeChannelOneActive();
    void CreateMethodGrid();
    void BindResultContainers();
    void SelectConnectionMode();
    void LoadSettings();
    void PrepareGraphs();
    void CreateBatchPage();
    void RefreshDevices();
    void OpenCommandLineFile();
    void RunDestructionStep(LifecycleStep step);
    void BuildMenus();
    void BuildToolBar();
    void BuildMeasurementBar();
    // Makes the action form over the measurement control and puts its actions on the bar.
    void CreateActionForm();
    // What the window keeps itself of the enable rules.
    void ApplyWindowRules(const ActionRuleOutputs& rules);
    void BuildPages();
    // The result page, with the file panel under its graphs.
    void BuildResultSheet();
    DataSheetPage* BuildDataSheet();
    // The channel tabs' rules and widgets, the bar placed over the pages.
    void CreateMultiChannel();
    // Whether the multi view shows (never before the multi-channel rules exist).
    bool MultiView() const { return channelTabs_->MultiView(); }
    // What the channel tabs ask of the window when the active channel changes.
    void ReleaseActiveChannel(Ttorvane0& channel) override;
    void BindActiveChannel(Ttorvane0& channel, bool multiView) override;
    void ShowActiveChannel(Ttorvane0& channel) override;
    void ConnectActiveChannel(bool firmwareCheck) override;
    // What the measurement changes ask of the window beyond the parts they are applied to.
    Ttorvane0* ActiveChannel() override { return activeChannel_; }
    void InstrumentChanged(const std::string& caption) override;
    void RunEnded() override;
    void RefillTechniqueTree();
    // Runs a handler, telling the user what it threw.
    void Guarded(const char* doing, const std::function<void()>& handler) override;

    GuiFormServices services_;
    std::unique_ptr<MessageBoxSink> ownMessages_;
    // The boxes, or stderr once the program was asked to end from outside.
    UnattendedMessageSink unattendedMessages_;
    // The window's messages, rerouted while a remote command runs.
    std::unique_ptr<RoutedMessageSink> routedMessages_;
    platform::IMessageSink& messages_;

    // Made before and freed after everything that may call them. The status bar and the
    // connection bar come with their widgets.
    std::unique_ptr<StatusBarPart> statusBarPart_;
    std::unique_ptr<ConnectionBarPart> connectionBar_;
    std::unique_ptr<MeasurementChangesView> measurementChanges_;
    std::unique_ptr<MeasurementControlView> measurementControlView_;
    std::unique_ptr<FileLinks> fileLinks_;
    // The file commands; made with the menus, attached once the method page exists.
    std::unique_ptr<FileCommandPart> fileCommands_;
    // The tool, analysis and service commands; made with the result page.
    std::unique_ptr<ToolCommandPart> toolCommands_;

    std::vector<LifecycleStep> stepLog_;
    std::unique_ptr<ISlotStatus> statusMap_;
    std::string statusMapProblem_;
    // Serves the slot's commands; made once the window is whole, freed before the slot.
    std::unique_ptr<RemoteHost> remoteHost_;
    MainWindowContainers containers_;
    std::unique_ptr<Tchannels> channels_;
    Ttorvane0* activeChannel_ = nullptr;  // owned by channels_
    std::unique_ptr<BatchPage> batchPage_;
    std::unique_ptr<MethodSheetPart> methodPart_;
    std::unique_ptr<DirectControlPart> direct_;
    // What the parameter dialogs reach of the active channel; dies before the set-up.
    std::unique_ptr<ActiveChannelLink> channelLink_;
    // The active channel's instrument as the grid and its dialogs see it; bound to the active
    // channel's record on every switch and unbound before the channels go.
    RecordInstrumentFacts instrumentFacts_;
    GuiSettings settings_;
    // Help > "Contents", "Topic Search", "Help on Help" and F1 in the method grid.
    std::unique_ptr<HelpCommandPart> helpCommands_;
    std::unique_ptr<MeasurementControl> measurementControl_;
    std::unique_ptr<ChannelTabs> channelTabs_;
    std::unique_ptr<TActionForm> actionForm_;
    ToolWindowOpeners toolWindows_;
    std::unique_ptr<PeripheryWindows> periphery_;
    bool closeWithoutQuestion_ = false;

    // Owned by the window through Qt's parent chain.
    QTimer* pollTimer_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* registerAction_ = nullptr;
    QAction* defineSlotsAction_ = nullptr;
    QAction* dataExplorerAction_ = nullptr;
    QAction* dataHandlingAction_ = nullptr;
    QToolBar* measurementBar_ = nullptr;
    QTabWidget* pageControl1_ = nullptr;
    ResultPage* resultPage_ = nullptr;
    FilePanel* filePanel_ = nullptr;
    DataSheetPage* dataSheet_ = nullptr;
    QWidget* batchSheet_ = nullptr;
    QAction* helpMenuAction_ = nullptr;
    QWidget* calibrationSheet_ = nullptr;
};
