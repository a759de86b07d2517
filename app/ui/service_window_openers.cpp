#include "app/ui/service_window_openers.h"

#include <QAction>
#include <QComboBox>
#include <QObject>
#include <QSignalBlocker>
#include <string>
#include <vector>

#include "app/calibration_sequences.h"
#include "app/direct_page.h"
#include "app/method_page.h"
#include "app/result_view_setup.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form.h"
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
    explicit GuiServiceHost(TGUIForm& form) : QObject(&form), form_(form) {
        setObjectName(QStringLiteral("ServiceHost"));
    }

    Ttorvane0& GetChannel(std::int32_t n) override { return form_.GetChannel(n); }
    void PressStart() override {
        if (QAction* start = form_.StartAction()) start->trigger();
    }
    void RefreshParameterGrid() override {
        if (Tmulticolparametergrid* grid = form_.MethodGrid()) grid->RefreshParameterGrid();
    }
    // The method tree follows the loaded method and the grid its choice rules; the access
    // level stays as the user chose it, so a stored method never drops a running service
    // window out of the Service level.
    void SelectTechniqueNode() override {
        if (TechniqueTreeWidget* tree = form_.MethodTreeView())
            form_.GetChannel(0).Configurator().SelectTechniqueNode(*tree);
        form_.Method().MethodChoiceChanged();
    }
    void FillTechniqueTree() override {
        if (TechniqueTreeWidget* tree = form_.MethodTreeView())
            form_.GetChannel(0).Configurator().FillTechniqueTree(*tree);
    }
    void ShowAccessLevel(std::int32_t level) override {
        AccessLevelBox& box = form_.Method().AccessBox();
        if (level == 2) box.EnsureService();
        box.Select(level);
        if (QComboBox* combo = form_.AccessComboBox()) {
            const QSignalBlocker blocker(combo);
            combo->clear();
            for (const std::string& item : box.Items())
                combo->addItem(QString::fromStdString(item));
            combo->setCurrentIndex(level);
        }
    }
    void PrepareResultGraph() override { form_.PrepareResultGraph(); }
    void ReloadAllPeaks() override { form_.ReloadAllPeaks(); }
    // The markers only: the results keep their peak lists, as the stored scans show them.
    void ClearPeakMarkers() override { form_.Containers().peakdata.Clear(); }
    TZtContainer& ResultData() override { return form_.Containers().resultdata; }
    TZtContainer& OverlayData() override { return form_.Containers().overlayresultdata; }
    void RefreshOverlayList() override {
        if (OverlayPage* page = form_.OverlaySheet()) page->RefreshOverlayList();
    }
    void SelectZoomTool() override { form_.Result().SetzoomExecute(); }
    void RedrawResultGraph() override {
        if (TZtGraph* graph = form_.ResultGraph()) graph->Refresh();
    }
    void ApplyCellMode() override { form_.Direct().ApplyCellMode(); }
    void ShowCellConnection(std::int32_t index) override {
        form_.Direct().Controls().connectionItem = index;
        if (auto* page = form_.findChild<DirectPageWidget*>()) page->Refresh();
    }
    platform::IClock& Clock() override { return form_.Clock(); }
    platform::IMessageSink& Messages() override { return form_.Messages(); }
    const ResourceContainer& StoredEntries() override { return iresourcebase::ProgramContainer(); }
    std::filesystem::path ProgramFolder() override { return InstrumentRecords().ProgramFolder(); }

private:
    TGUIForm& form_;
};

// The sequences for the calibration page and the options dialog, owned by the window.
class SequencesHolder : public QObject {
public:
    SequencesHolder(TGUIForm& form, IServiceHost& host)
        : QObject(&form), sequences(host, [&form] {
              // The service window is made hidden at start and owns the FastScan page.
              if (auto* page = form.findChild<FastScanTab*>()) page->CalibrateFastScan();
          }) {}
    ServiceCalibrationSequences sequences;
};

void OpenPerformanceTest(TGUIForm& form, IServiceHost& host) {
    TPerformancetestform window(host, ProgramServiceValues().ItestMode, &form);
    if (!window.Accepted()) return;
    form.ShowModal(window);
}

void OpenTestMethodChooser(TGUIForm& form, IServiceHost& host) {
    TtestmethodForm chooser(&form);
    form.ShowModal(chooser);
    const std::int32_t number = chooser.ChosenNumber();
    if (number != -1) LoadStoredTestMethod(host, number);
}

}  // namespace

void InstallServiceWindows(TGUIForm& form) {
    IServiceHost& host = ServiceHostFor(form);
    ToolWindowOpeners& openers = form.ToolWindows();
    openers.SetOpener(ToolWindow::PerformanceTest,
                      [&form, &host] { OpenPerformanceTest(form, host); });
    openers.SetOpener(ToolWindow::TestMethodChooser,
                      [&form, &host] { OpenTestMethodChooser(form, host); });
    auto* holder = new SequencesHolder(form, host);
    SetCalibrationSequences(form, &holder->sequences);
}

IServiceHost& ServiceHostFor(TGUIForm& form) {
    if (IServiceHost* host = ServiceHostOf(form)) return *host;
    return *new GuiServiceHost(form);
}

IServiceHost* ServiceHostOf(TGUIForm& form) {
    return form.findChild<GuiServiceHost*>(QStringLiteral("ServiceHost"),
                                           Qt::FindDirectChildrenOnly);
}

void OpenQuickTest(TGUIForm& form) {
    ServiceValues& values = ProgramServiceValues();
    values.ItestMode = true;
    const platform::ScopeExit leaveQuickTest([&values] { values.ItestMode = false; });
    TPerformancetestform window(ServiceHostFor(form), values.ItestMode, &form);
    window.QuickTest();
    if (window.Accepted()) form.ShowModal(window);
}

void OpenManualTest(TGUIForm& form) {
    TManualTestForm window(ServiceHostFor(form), &form);
    form.ShowModal(window);
}
