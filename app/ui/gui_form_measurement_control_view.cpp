#include "app/ui/gui_form_measurement_control_view.h"

#include <QTabWidget>
#include <string>
#include <utility>

#include "app/ui/direct_control_part.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/result_page.h"
#include "app/ui/status_bar_part.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

void MeasurementControlView::ShowMeasurementStatus(std::string_view text) {
    if (Ttorvane0* active = parts_.activeChannel())
        active->DataManager().KeepStatusText(kMainStatusPanel, std::string(text));
    parts_.statusBar.SetPanelText(kMainStatusPanel, std::string(text));
}

void MeasurementControlView::PrepareResultGraph() {
    parts_.result.PrepareResultView();
    // The multi view hides the result page's tab and shows every channel on its own page; a
    // run started there is watched there.
    QTabWidget& pages = parts_.pages;
    if (pages.isTabVisible(pages.indexOf(&parts_.result))) pages.setCurrentWidget(&parts_.result);
}

void MeasurementControlView::SelectZoomTool() {
    // The graph control zooms with the mouse by default and has no point-edit mode here.
}

void MeasurementControlView::SetResultGraphTorch(bool) { parts_.result.ResultGraph()->Refresh(); }

long double MeasurementControlView::SetValueEditValue() const {
    return parts_.result.SetValueEditValue();
}

void MeasurementControlView::DirectControlsChanged() { parts_.direct.Refresh(); }

bool MeasurementControlView::ChargePlotShown() const { return parts_.result.ChargePlotShown(); }

void MeasurementControlView::BuildChargePlot() { parts_.result.UpdateChargePlot(); }

bool MeasurementControlView::CommitMethodEdit() { return parts_.commitMethodEdit(); }

void MeasurementControlView::KeepMethod() { parts_.keepMethod(); }
