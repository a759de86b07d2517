#include "app/ui/gui_form_measurement_control_view.h"

#include <QTabWidget>
#include <string>

#include "app/ui/direct_control_part.h"
#include "app/ui/gui_form_status_bar.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

void TGUIForm::PrepareResultGraph() {
    resultPage_->PrepareResultView();
    pageControl1_->setCurrentWidget(resultPage_);
}

void TGUIForm::MeasurementControlView::ShowMeasurementStatus(std::string_view text) {
    if (form_.activeChannel_ != nullptr)
        form_.activeChannel_->DataManager().KeepStatusText(kMainStatusPanel, std::string(text));
    form_.SetPanelText(kMainStatusPanel, std::string(text));
}

void TGUIForm::MeasurementControlView::PrepareResultGraph() { form_.PrepareResultGraph(); }

void TGUIForm::MeasurementControlView::SelectZoomTool() {
    // The graph control zooms with the mouse by default and has no point-edit mode here.
}

void TGUIForm::MeasurementControlView::SetResultGraphTorch(bool) { form_.ResultGraph()->Refresh(); }

long double TGUIForm::MeasurementControlView::SetValueEditValue() const {
    return form_.Result().SetValueEditValue();
}

void TGUIForm::MeasurementControlView::DirectControlsChanged() { form_.direct_->Refresh(); }

bool TGUIForm::MeasurementControlView::ChargePlotShown() const {
    return form_.Result().ChargePlotShown();
}

void TGUIForm::MeasurementControlView::BuildChargePlot() { form_.Result().UpdateChargePlot(); }

bool TGUIForm::MeasurementControlView::CommitMethodEdit() { return form_.CommitMethodEdit(); }
