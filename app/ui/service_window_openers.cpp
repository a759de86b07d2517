/*
 * Gives the service and test windows one interface to the main window and installs the commands
 * that open them. GuiServiceHost passes each call on to the page, graph, list or channel
 * concerned, and skips views that are null. The openers and the calibration sequences keep a
 * reference to the host, so it must be made before InstallServiceWindows and outlive them. Test
 * windows live on the stack for one opening, while the host and the sequences belong to the main
 * window.
 */
#include "app/ui/service_window_openers.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QObject>
#include <QSignalBlocker>
#include <string>
#include <vector>

#include "app/calibration_sequences.h"
#include "app/direct_page.h"
#include "app/method_page.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/action_form.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/overlay_page.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/torvane0.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"
#include "platform/message_sink.h"
#include "platform/scope_exit.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "service/test_method_list.h"
#include "service/ui/fastscan_tab.h"
#include "service/ui/manual_test_form.h"
#include "service/ui/performance_test_form.h"
#include "service/ui/testmethod_form.h"

namespace {

// The main window as the service code sees it, the one host that every service and test window
// works through. Owned by the window (its Qt child).
class GuiServiceHost : public QObject, public IServiceHost {
public:
    // The parts are copied into members, so the struct passed in may go away, but the windows,
    // pages and containers they refer to must outlive the host.
    explicit GuiServiceHost(const MainWindowParts& parts)
        : QObject(&parts.window.window),
          window_(parts.window),
          result_(parts.result),
          method_(parts.method),
          direct_(parts.direct),
          measurement_(parts.measurement) {
        // ServiceHostOf finds the host by this name. The class declares no Q_OBJECT, so the search
        // cannot tell it from other children by type: both names must match, and no other direct
        // child of the window may use it.
        setObjectName(QStringLiteral("ServiceHost"));
    }

    Ttorvane0& GetChannel(std::int32_t n) override { return window_.channel(n); }
    void PressStart() override {
        // The form is asked for at each press and may be null. A disabled QAction ignores
        // trigger(), so a start from a service window is bound by the same enabling as the user's
        // own command.
        if (TActionForm* actions = measurement_.actions())
            if (QAction* start = actions->StartMethod()) start->trigger();
    }
    void RefreshParameterGrid() override {
        if (method_.grid != nullptr) method_.grid->RefreshParameterGrid();
    }
    // The method tree follows the loaded method and the grid its choice rules; the access
    // level stays as the user chose it, so a stored method never drops a running service
    // window out of the Service level.
    void SelectTechniqueNode() override {
        if (method_.tree != nullptr)
            window_.channel(0).Configurator().SelectTechniqueNode(*method_.tree);
        // Told after the tree has moved, and also when there is no tree.
        method_.page.MethodChoiceChanged();
    }
    void FillTechniqueTree() override {
        if (method_.tree != nullptr)
            window_.channel(0).Configurator().FillTechniqueTree(*method_.tree);
    }
    void ShowAccessLevel(std::int32_t level) override {
        AccessLevelBox& box = method_.page.AccessBox();
        // The entry for level 2 has to be in the box before Select can choose it and before the
        // combo is filled from the items below.
        if (level == 2) box.EnsureService();
        box.Select(level);
        if (QComboBox* combo = method_.accessBox) {
            // Clearing, filling and setting the index would each signal a changed choice, as if
            // the user had picked a level. The level doubles as the index, so the items must stay
            // in level order.
            const QSignalBlocker blocker(combo);
            combo->clear();
            for (const std::string& item : box.Items())
                combo->addItem(QString::fromStdString(item));
            combo->setCurrentIndex(level);
        }
    }
    void PrepareResultGraph() override { result_.prepareGraph(); }
    void ReloadAllPeaks() override { result_.reloadPeaks(); }
    // The markers only: the results keep their peak lists, as the stored scans show them.
    void ClearPeakMarkers() override { window_.containers.peakdata.Clear(); }
    TZtContainer& ResultData() override { return window_.containers.resultdata; }
    TZtContainer& OverlayData() override { return window_.containers.overlayresultdata; }
    void RefreshOverlayList() override {
        if (result_.overlays != nullptr) result_.overlays->RefreshOverlayList();
    }
    void SelectZoomTool() override { result_.selectZoomTool(); }
    void RedrawResultGraph() override {
        if (result_.graph != nullptr) result_.graph->Refresh();
    }
    void ApplyCellMode() override { direct_.page.ApplyCellMode(); }
    void ShowCellConnection(std::int32_t index) override {
        // The choice is kept in the page's controls and the widget only redraws from them, so it
        // also holds without a widget.
        direct_.page.Controls().connectionItem = index;
        if (direct_.widget != nullptr) direct_.widget->Refresh();
    }
    platform::IClock& Clock() override { return window_.clock; }
    platform::IMessageSink& Messages() override { return window_.messages; }
    const ResourceContainer& StoredEntries() override { return iresourcebase::ProgramContainer(); }
    std::filesystem::path ProgramFolder() override { return InstrumentRecords().ProgramFolder(); }

private:
    WindowContext window_;
    ResultPageViews result_;
    MethodPageViews method_;
    DirectPageViews direct_;
    MeasurementCommands measurement_;
};

// The sequences for the calibration page and the options dialog, owned by the window.
class SequencesHolder : public QObject {
public:
    // The page is searched for when the calibration is asked for, not here, so the holder may be
    // made before the service window. If none is found, the call does nothing.
    SequencesHolder(QWidget& window, IServiceHost& host)
        : QObject(&window), sequences(host, [&window] {
              // The service window is made hidden at start and owns the FastScan page.
              if (auto* page = window.findChild<FastScanTab*>()) page->CalibrateFastScan();
          }) {}
    ServiceCalibrationSequences sequences;
};

void OpenPerformanceTest(const WindowContext& context, IServiceHost& host) {
    TPerformancetestform window(host, ProgramServiceValues().ItestMode, &context.window);
    // A form that was not accepted during its construction is dropped without being shown.
    if (!window.Accepted()) return;
    context.showModal(window);
}

void OpenTestMethodChooser(const WindowContext& context, IServiceHost& host) {
    TtestmethodForm chooser(&context.window);
    context.showModal(chooser);
    // Read once showModal has returned, while the chooser still exists. With -1 nothing is loaded.
    const std::int32_t number = chooser.ChosenNumber();
    if (number != -1) LoadStoredTestMethod(host, number);
}

}  // namespace

// The main window deletes the host as its Qt child, so callers must not delete it through the
// reference.
IServiceHost& MakeServiceHost(const MainWindowParts& parts) { return *new GuiServiceHost(parts); }

IServiceHost* ServiceHostOf(QObject& window) {
    // Gives null when no host has been made for this window.
    return window.findChild<GuiServiceHost*>(QStringLiteral("ServiceHost"),
                                             Qt::FindDirectChildrenOnly);
}

void InstallServiceWindows(const WindowContext& window, IServiceHost& host,
                           PeripheryWindows& periphery) {
    ToolWindowOpeners& openers = window.toolWindows;
    // The openers run long after this function has returned: they hold their own copy of the
    // context but only a reference to the host.
    openers.SetOpener(ToolWindow::PerformanceTest,
                      [window, &host] { OpenPerformanceTest(window, host); });
    openers.SetOpener(ToolWindow::TestMethodChooser,
                      [window, &host] { OpenTestMethodChooser(window, host); });
    // The periphery windows get a pointer into the holder, which stays valid until the main window
    // deletes its children.
    auto* holder = new SequencesHolder(window.window, host);
    periphery.SetCalibrationSequences(&holder->sequences);
}

void OpenQuickTest(const WindowContext& window, IServiceHost& host) {
    ServiceValues& values = ProgramServiceValues();
    values.ItestMode = true;
    // Declared before the form, so it runs after the form is destroyed: the mode stays on for the
    // form's whole life and is cleared on every way out, an exception included. It is set to
    // false, not to its earlier value.
    const platform::ScopeExit leaveQuickTest([&values] { values.ItestMode = false; });
    TPerformancetestform test(host, values.ItestMode, &window.window);
    // Runs before the form is shown, and acceptance is asked only afterwards, so a quick test that
    // is not accepted leaves no window.
    test.QuickTest();
    if (test.Accepted()) window.showModal(test);
}

void OpenManualTest(const WindowContext& window, IServiceHost& host) {
    TManualTestForm test(host, &window.window);
    window.showModal(test);
}
