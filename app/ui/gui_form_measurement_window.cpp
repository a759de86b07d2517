#include "app/ui/gui_form_measurement_window.h"

#include <QString>

#include "app/direct_page.h"
#include "app/signal_monitor.h"
#include "app/slot_status.h"
#include "app/ui/action_form.h"
#include "app/ui/direct_page_widget.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

std::int32_t TGUIForm::MeasurementWindow::ActiveChannelIndex() const {
    return form_.activeChannel_ != nullptr ? form_.activeChannel_->ChannelIndex() : 0;
}

void TGUIForm::MeasurementWindow::SetPointHoverHandler(Tmeasdata_man* manager) {
    hoverManager_ = manager;
    form_.ResultGraph()->OnPointHover = [this](std::int32_t line, std::int32_t row) {
        if (hoverManager_ != nullptr) hoverManager_->PointPicked(line, row);
    };
}

void TGUIForm::MeasurementWindow::ReleasePointHoverHandler(Tmeasdata_man* manager) {
    if (hoverManager_ != manager) return;
    hoverManager_ = nullptr;
    form_.ResultGraph()->OnPointHover = nullptr;
}

void TGUIForm::MeasurementWindow::SetThinLongLines(bool on) {
    form_.ResultGraph()->ThinLongLines = on;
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
    form_.Result().ShowCorrosionGraphTitle(title);
}

bool TGUIForm::MeasurementWindow::AllChannelSheetVisible() const {
    return form_.AllChannelSheetVisible();
}

void TGUIForm::MeasurementWindow::UpdateChannelStatusLine(std::int32_t channel) {
    form_.UpdateChannelStatusLine(channel);
}

void TGUIForm::MeasurementWindow::RecomputeChargePlot() { form_.Result().UpdateChargePlot(); }

bool TGUIForm::MeasurementWindow::ChargePlotShown() const {
    return form_.Result().ChargePlotShown();
}

void TGUIForm::MeasurementWindow::BuildChargePlot() { form_.Result().UpdateChargePlot(); }

void TGUIForm::MeasurementWindow::SetExtraPlot(std::int32_t kind) {
    form_.Result().SetExtraPlot(kind);
}

void TGUIForm::MeasurementWindow::RedrawPeripheralGraph() {
    form_.Result().RedrawPeripheralGraph();
}

void TGUIForm::MeasurementWindow::RedrawPeripheralGraphAfterRun() {
    form_.Result().RedrawPeripheralGraph();
}

void TGUIForm::MeasurementWindow::ApplyCellAfterMeasurement() {
    if (form_.measurementControl_ != nullptr)
        form_.measurementControl_->ApplyCellAfterMeasurement();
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
    if (form_.activeChannel_ != nullptr)
        form_.directPage_.UpdateDirectReadings(
            IdleSampleOf(form_.activeChannel_->DataManager().Raw));
    form_.directWidget_->Refresh();
}
