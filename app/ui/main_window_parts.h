#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class DirectPage;
class DirectPageWidget;
class GraphOptionMenu;
class ISignalMonitor;
class LinkReports;
class MainWindowContainers;
class MeasurementControl;
class MethodPage;
class OverlayPage;
class QComboBox;
class QDialog;
class QMainWindow;
class QTabWidget;
class QWidget;
class ResultSheetBars;
class TActionForm;
class Tchannels;
class TechniqueTreeWidget;
class TkxResultlist;
class Tmulticolparametergrid;
class ToolWindowOpeners;
class Ttorvane0;
class TZtGraph;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the main window hands the windows and pages it opens, in pieces, so that each of them
// takes only the pieces it works on. The window fills them once its pages and channels exist;
// everything they name outlives what is installed with them. GUI thread only.

// What every window opened from the main window works with.
struct WindowContext {
    // The main window: the parent of the windows opened and the owner of what is made for them.
    QMainWindow& window;
    platform::IClock& clock;
    platform::IMessageSink& messages;
    // Shows a modal dialog and returns once it closed (the window's dialog seam).
    std::function<void(QDialog& dialog)> showModal;
    // 0: the channel active at the call; 1..24: channel n, the list growing to n channels.
    std::function<Ttorvane0&(std::int32_t n)> channel;
    // The active channel's result list; none while no channel exists.
    std::function<TkxResultlist*()> activeResults;
    Tchannels& channels;
    MainWindowContainers& containers;
    ToolWindowOpeners& toolWindows;
    // Where the settings files and the data library live.
    std::filesystem::path programFolder;
};

// The result page's graph, menus and side pages, and the result commands the analysis and
// service windows call.
struct ResultPageViews {
    TZtGraph* graph = nullptr;
    // "GraphOptionpopup", which the opened windows give their graphs.
    GraphOptionMenu* graphMenu = nullptr;
    OverlayPage* overlays = nullptr;
    ResultSheetBars* bars = nullptr;
    // Sets the result graph up for the active channel's technique and shows the result page.
    std::function<void()> prepareGraph;
    // The peak markers of every result from the peaks each stored.
    std::function<void()> reloadPeaks;
    // "Zm": point editing off.
    std::function<void()> selectZoomTool;
    // The charge curves of the active channel's results into ChargeData; the charge column
    // header set, empty otherwise.
    std::function<std::string()> buildChargePlot;
};

// The method page: its rules and its controls.
struct MethodPageViews {
    MethodPage& page;
    QWidget* sheet = nullptr;
    Tmulticolparametergrid* grid = nullptr;
    TechniqueTreeWidget* tree = nullptr;
    QComboBox* accessBox = nullptr;
};

// The direct page: its rules, its widgets and the adaptation to the active instrument.
struct DirectPageViews {
    DirectPage& page;
    DirectPageWidget* widget = nullptr;
    // The direct page adapts to the active channel's instrument and its method's access level.
    std::function<void()> applyInstrumentCapabilities;
};

// The measurement commands.
struct MeasurementCommands {
    MeasurementControl& control;
    // The action form with "Start", "Send method" ...; null while the window is made or torn
    // down.
    std::function<TActionForm*()> actions;
    // Applies the enable rules of the measurement commands now.
    std::function<void()> updateActions;
};

// Everything above, for the installers that hand each window its pieces.
struct MainWindowParts {
    WindowContext window;
    ResultPageViews result;
    MethodPageViews method;
    DirectPageViews direct;
    MeasurementCommands measurement;
    QTabWidget& pages;
    // The link's reports, which the service window joins.
    LinkReports& reports;
    // The signal monitor the data managers' calls reach from now on.
    std::function<void(ISignalMonitor* monitor)> setSignalMonitor;
};
