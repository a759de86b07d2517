#include "app/ui/measurement_changes_view.h"

#include <QString>
#include <cstdint>

#include "app/direct_readout.h"
#include "app/signal_monitor.h"
#include "app/slot_status.h"
#include "app/ui/action_form.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/status_bar_part.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/measurement_changes.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

void TGUIForm::MeasurementChangesView::ApplyAll() {
    if (form_.channels_ == nullptr) return;
    Redraws redraws;
    for (std::int32_t i = 1; i <= form_.channels_->Count(); ++i)
        Take(form_.channels_->GetChannel(i), redraws);
    Repaint(redraws);
}

void TGUIForm::MeasurementChangesView::Apply(Ttorvane0& channel) {
    Redraws redraws;
    Take(channel, redraws);
    Repaint(redraws);
}

void TGUIForm::MeasurementChangesView::HoverOnActiveChannel() {
    form_.resultPage_->ResultGraph()->OnPointHover = [this](std::int32_t line, std::int32_t row) {
        Ttorvane0* active = form_.activeChannel_;
        if (active == nullptr) return;
        form_.Guarded("show the point", [&] {
            active->DataManager().PointPicked(line, row);
            Apply(*active);
        });
    };
}

void TGUIForm::MeasurementChangesView::Take(Ttorvane0& channel, Redraws& redraws) {
    Tmeasdata_man& manager = channel.DataManager();
    if (!manager.HasChanges()) return;
    const MeasurementChanges changes = manager.TakeChanges();
    // A run's start and end draw long lines thin; the user may switch it off again.
    if (changes.runStarted || changes.runEnded)
        form_.resultPage_->ResultGraph()->ThinLongLines = true;
    ApplyStatusTexts(changes);
    ApplySignalMonitor(changes);
    ApplyResultPage(changes, redraws);
    ApplyInstrument(channel, changes);
    if (changes.runEnded) {
        ApplyRunEnd();
        redraws.peripheral1 = true;
    }
}

void TGUIForm::MeasurementChangesView::ApplyStatusTexts(const MeasurementChanges& changes) {
    for (const auto& [panel, text] : changes.statusTexts)
        form_.statusBarPart_->SetPanelText(panel, text);
}

void TGUIForm::MeasurementChangesView::ApplySignalMonitor(const MeasurementChanges& changes) {
    ISignalMonitor* monitor = form_.signalMonitor_;
    if (monitor == nullptr) return;
    if (changes.signalACMode) monitor->SetACMode(true);
    if (changes.signalFrequency) monitor->SetFrequency(*changes.signalFrequency);
    if (const auto& readout = changes.impedanceReadout)
        // The monitor takes the point's frequency (its column 3) first.
        monitor->ShowImpedanceReadout(readout->line, readout->point, readout->z, readout->x,
                                      readout->y);
    if (changes.signalViewDue) monitor->ApplyViewMode();
    if (changes.signalLabels) monitor->ShowLabels(*changes.signalLabels);
}

void TGUIForm::MeasurementChangesView::ApplyResultPage(const MeasurementChanges& changes,
                                                       Redraws& redraws) {
    if (changes.graphsDue) redraws.result = true;
    if (changes.corrosionGraphTitle) {
        form_.resultPage_->PeripheralGraph(2)->Graphattributes().mlegends.TitleLabel =
            *changes.corrosionGraphTitle;
        redraws.peripheral2 = true;
    }
    if (changes.extraPlot != 0) form_.resultPage_->SetExtraPlot(changes.extraPlot);
    if (changes.chargePlotDue || changes.chargePlotBuildDue) form_.resultPage_->UpdateChargePlot();
    if (changes.peripheralGraphDue) redraws.peripheral1 = true;
}

void TGUIForm::MeasurementChangesView::ApplyInstrument(Ttorvane0& channel,
                                                       const MeasurementChanges& changes) {
    if (changes.boosterChanged) {
        if (form_.connectControl_ != nullptr) form_.connectControl_->ApplyPotentialLimits();
        form_.ApplyInstrumentCapabilities();
        if (!changes.caption.empty()) form_.setWindowTitle(QString::fromStdString(changes.caption));
    }
    if (changes.directReadingsDue && &channel == form_.activeChannel_) {
        form_.direct_->Page().UpdateDirectReadings(IdleSampleOf(channel.DataManager().LatestRecord()));
        form_.direct_->Refresh();
    }
    if (changes.channelStatusLineDue && form_.channelTabs_->AllChannelSheetVisible())
        form_.UpdateChannelStatusLine(channel.ChannelIndex());
}

void TGUIForm::MeasurementChangesView::ApplyRunEnd() {
    if (form_.measurementControl_ != nullptr)
        form_.measurementControl_->ApplyCellAfterMeasurement();
    if (form_.actionForm_ != nullptr) form_.actionForm_->RequestUpdate();
    if (form_.statusMap_ != nullptr)
        form_.statusMap_->SetStatus(static_cast<std::uint16_t>(ChannelState::Idle));
}

void TGUIForm::MeasurementChangesView::Repaint(const Redraws& redraws) {
    if (redraws.result) {
        form_.resultPage_->ResultGraph()->Repaint();
        if (form_.resultPage_->ExtraGraphsShown()) {
            form_.resultPage_->PeripheralGraph(1)->Repaint();
            form_.resultPage_->PeripheralGraph(2)->Repaint();
        }
        form_.channelTabs_->ChannelsChanged();
    }
    if (redraws.peripheral1) form_.resultPage_->PeripheralGraph(1)->Repaint();
    if (redraws.peripheral2) form_.resultPage_->PeripheralGraph(2)->Repaint();
}
