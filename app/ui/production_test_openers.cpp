#include "app/ui/production_test_openers.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <memory>

#include "app/result_view_setup.h"
#include "app/ui/action_form.h"
#include "app/ui/gui_form.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/overlay_page.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/torvane0.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/ui/g_grid.h"
#include "platform/clock.h"
#include "service/service_host.h"
#include "service/test_record_link.h"
#include "service/test_records.h"
#include "service/ui/producttestform.h"
#include "service/ui/sticktestform.h"

namespace {

// What the test windows reach of the main window. Lives for one window's use.
class TestWindowHost : public IServiceHost {
public:
    TestWindowHost(TGUIForm& form, platform::IClock& clock) : form_(form), clock_(clock) {}

    Ttorvane0& GetChannel(std::int32_t n) override { return form_.GetChannel(n); }
    void PressStart() override {
        if (TActionForm* actions = form_.Actions()) actions->StartMethod()->trigger();
    }
    void RefreshParameterGrid() override { form_.MethodGrid()->RefreshParameterGrid(); }
    void SelectTechniqueNode() override {
        form_.GetChannel(0).Configurator().SelectTechniqueNode(*form_.MethodTreeView());
    }
    void FillTechniqueTree() override {
        form_.GetChannel(0).Configurator().FillTechniqueTree(*form_.MethodTreeView());
    }
    void ShowAccessLevel(std::int32_t level) override {
        QComboBox* box = form_.AccessComboBox();
        if (level == 2 && box->count() < 3) box->addItem(QStringLiteral("Service"));
        box->setCurrentIndex(level);
    }
    void PrepareResultGraph() override { form_.PrepareResultGraph(); }
    void ReloadAllPeaks() override { form_.ReloadAllPeaks(); }
    void ClearPeakMarkers() override { form_.Containers().peakdata.Clear(); }
    TZtContainer& ResultData() override { return form_.Containers().resultdata; }
    TZtContainer& OverlayData() override { return form_.Containers().overlayresultdata; }
    void RefreshOverlayList() override { form_.OverlaySheet()->RefreshOverlayList(); }
    void SelectZoomTool() override { form_.SetzoomExecute(); }
    void RedrawResultGraph() override { form_.ResultGraph()->Refresh(); }
    void ApplyCellMode() override {}
    void ShowCellConnection(std::int32_t) override {}
    platform::IClock& Clock() override { return clock_; }
    platform::IMessageSink& Messages() override { return form_.Messages(); }
    const ResourceContainer& StoredEntries() override { return iresourcebase::ProgramContainer(); }
    std::filesystem::path ProgramFolder() override { return InstrumentRecords().ProgramFolder(); }

private:
    TGUIForm& form_;
    platform::IClock& clock_;
};

template <typename Record, typename Window, typename... Extra>
void OpenTestWindow(TGUIForm& form, Extra&&... extra) {
    // The procedures' waits let the window's events through, so that Abort works.
    platform::SteadyClock clock;
    clock.SetEventPump([] { QCoreApplication::processEvents(); });
    TestWindowHost host(form, clock);
    Record record;
    TestRecordLink link(record, form.GetChannel(0), clock, host.ProgramFolder());
    auto window = std::make_unique<Window>(host, link, std::forward<Extra>(extra)..., &form);
    if (form.RunModal)
        form.RunModal(*window);
    else
        window->exec();
}

}  // namespace

void InstallProductionTestOpeners(TGUIForm& form, ProductionTestHooks hooks) {
    form.ToolWindows().SetOpener(ToolWindow::ProductionTest, [&form, hooks] {
        OpenTestWindow<Ttestdata, Tproducttestform>(
            form, Tproducttestform::ToolHooks{hooks.quickTest, hooks.manualTest});
    });
    form.ToolWindows().SetOpener(ToolWindow::VerificationTest,
                                 [&form] { OpenTestWindow<Tsticktestdata, Tsticktestform>(form); });
}
