/*
 * Carries out the steps of the result graph's set-up by handing each one to the widget, button
 * handler or data manager that does the work, and switches the extra plot beside the graph. The
 * host keeps no state of its own but the reference to the form, so a step acts on whatever channel
 * and buttons the form has at the time of the call.
 */
#include "app/ui/gui_form_result_view_host.h"

#include <QToolButton>
#include <QWidget>

#include "app/graph_view_tools.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

bool TGUIForm::ChargePlotShown() const {
    // isHidden() reads the panel's own flag, so a panel on a page that is not in front still
    // counts as shown.
    return !extraDataPanel_->isHidden() && resultView_->ExtraPlotKind() == 4;
}

void TGUIForm::SetExtraPlot(std::int32_t kind) {
    Guarded("show the extra plot", [&] {
        // The kind is set before the graphs are shown; an exception here skips ShowExtraGraphs().
        resultView_->SetExtraPlot(kind, activeChannel_->GetMethodParameters(),
                                  resultBars_->Buttons(MultiView()).idensityDown);
        resultBars_->ShowExtraGraphs();
    });
}

void TGUIForm::RedrawExtraGraphs() {
    peripheralGraph1_->Refresh();
    peripheralGraph2_->Refresh();
}

void TGUIForm::ResultViewHost::RefreshTiles() {
    if (form_.MultiView()) form_.channelTabs_->BuildTiles();
}

void TGUIForm::ResultViewHost::ShowFreqOrAmplitude(bool amplitudes) {
    form_.activeChannel_->DataManager().ShowFreqOrAmplitude(amplitudes);
}

void TGUIForm::ResultViewHost::ReapplyCorrectionButtons() {
    // The set-up reset the axes: the buttons that are down apply their views again (the
    // stored method is not reloaded for that).
    if (form_.resultBars_->IdensityToolButton()->isChecked()) form_.IdensityToolButtonClick();
    if (form_.resultBars_->EcorrToolButton()->isChecked())
        ApplyCorrectedPotential(form_.resultGraph_->Graphattributes(), true);
}

void TGUIForm::ResultViewHost::ComputeChargePlot() { form_.ToolButton51Click(); }

void TGUIForm::ResultViewHost::RedrawResultGraph() { form_.resultGraph_->Refresh(); }

void TGUIForm::ResultViewHost::RedrawExtraGraphs() { form_.RedrawExtraGraphs(); }
