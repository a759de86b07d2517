/*
 * Carries requests from the measuring side to the main window's widgets and parts, mostly by
 * forwarding a call to the form. The form builds and frees several of these parts during its life,
 * so many methods test the pointer first and do nothing while the part is absent. The one state
 * kept here is hoverManager_, the data manager that receives points picked on the result graph.
 */
#include "app/ui/gui_form_measurement_window.h"

#include <QString>

#include "app/direct_page.h"
#include "app/signal_monitor.h"
#include "app/slot_status.h"
#include "app/ui/action_form.h"
#include "app/ui/direct_control_part.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

// Returns 0 when no channel is active; channels are numbered from 1, so 0 cannot be mistaken for
// one.
std::int32_t TGUIForm::MeasurementWindow::ActiveChannelIndex() const {
    return form_.activeChannel_ != nullptr ? form_.activeChannel_->ChannelIndex() : 0;
}

// The last manager to register wins. The callback looks up hoverManager_ at each pick, so it
// reaches the current holder, and it captures this object, which must outlive it or be released
// first.
void TGUIForm::MeasurementWindow::SetPointHoverHandler(Tmeasdata_man* manager) {
    hoverManager_ = manager;
    form_.resultGraph_->OnPointHover = [this](std::int32_t line, std::int32_t row) {
        if (hoverManager_ != nullptr) hoverManager_->PointPicked(line, row);
    };
}

void TGUIForm::MeasurementWindow::ReleasePointHoverHandler(Tmeasdata_man* manager) {
    // Only the current holder can release. If A registers, then B, a late release by A is ignored
    // and B keeps receiving points.
    if (hoverManager_ != manager) return;
    hoverManager_ = nullptr;
    form_.resultGraph_->OnPointHover = nullptr;
}

void TGUIForm::MeasurementWindow::SetThinLongLines(bool on) {
    form_.resultGraph_->ThinLongLines = on;
}

void TGUIForm::MeasurementWindow::SetSignalMonitorACMode(bool on) {
    if (form_.signalMonitor_ != nullptr) form_.signalMonitor_->SetACMode(on);
}
void TGUIForm::MeasurementWindow::ShowImpedanceReadout(std::int32_t line, std::int32_t point,
                                                       long double x, long double y,
                                                       long double z) {
    // The point's frequency is its column 3.
    if (form_.signalMonitor_ != nullptr)
        form_.signalMonitor_->ShowImpedanceReadout(line, point, z, x, y);
}
void TGUIForm::MeasurementWindow::ApplySignalViewMode() {
    if (form_.signalMonitor_ != nullptr) form_.signalMonitor_->ApplyViewMode();
}
void TGUIForm::MeasurementWindow::SetSignalFrequency(long double hz) {
    if (form_.signalMonitor_ != nullptr) form_.signalMonitor_->SetFrequency(hz);
}
void TGUIForm::MeasurementWindow::ShowSignalLabels(const SignalLabels& labels) {
    if (form_.signalMonitor_ != nullptr) form_.signalMonitor_->ShowLabels(labels);
}

void TGUIForm::MeasurementWindow::ShowCorrosionGraphTitle(const std::string& title) {
    // Setting the label alone does not redraw the graph, hence the refresh.
    form_.peripheralGraph2_->Graphattributes().mlegends.TitleLabel = title;
    form_.peripheralGraph2_->Refresh();
}

bool TGUIForm::MeasurementWindow::AllChannelSheetVisible() const {
    return form_.channelTabs_->AllChannelSheetVisible();
}

void TGUIForm::MeasurementWindow::UpdateChannelStatusLine(std::int32_t channel) {
    form_.UpdateChannelStatusLine(channel);
}

void TGUIForm::MeasurementWindow::RecomputeChargePlot() { form_.ToolButton51Click(); }

bool TGUIForm::MeasurementWindow::ChargePlotShown() const { return form_.ChargePlotShown(); }

void TGUIForm::MeasurementWindow::BuildChargePlot() { form_.BuildChargePlot(); }

void TGUIForm::MeasurementWindow::SetExtraPlot(std::int32_t kind) { form_.SetExtraPlot(kind); }

void TGUIForm::MeasurementWindow::RedrawPeripheralGraph() { form_.peripheralGraph1_->Refresh(); }

void TGUIForm::MeasurementWindow::RedrawPeripheralGraphAfterRun() {
    form_.peripheralGraph1_->Refresh();
}

void TGUIForm::MeasurementWindow::ApplyCellAfterMeasurement() {
    if (form_.measurementControl_ != nullptr)
        form_.measurementControl_->ApplyCellAfterMeasurement();
    // Requested even without a measurement control, since the end of a run changes which commands
    // are allowed. The action form is already gone once teardown has begun.
    if (form_.actionForm_ != nullptr) form_.actionForm_->RequestUpdate();
}

void TGUIForm::MeasurementWindow::SetRemoteStatusIdle() {
    if (form_.statusMap_ != nullptr)
        form_.statusMap_->SetStatus(static_cast<std::uint16_t>(ChannelState::Idle));
}

void TGUIForm::MeasurementWindow::ApplyPotentialLimits() {
    if (form_.connectControl_ != nullptr) form_.connectControl_->ApplyPotentialLimits();
}

void TGUIForm::MeasurementWindow::ApplyInstrumentCapabilities() {
    form_.ApplyInstrumentCapabilities();
}

void TGUIForm::MeasurementWindow::SetCaption(const std::string& caption) {
    form_.setWindowTitle(QString::fromStdString(caption));
}

void TGUIForm::MeasurementWindow::UpdateDirectReadings() {
    // Without a channel there is no sample to show, so the readings are left alone, but the page
    // is still refreshed.
    if (form_.activeChannel_ != nullptr)
        form_.direct_->Page().UpdateDirectReadings(
            IdleSampleOf(form_.activeChannel_->DataManager().Raw));
    form_.direct_->Refresh();
}
