/*
 * Carries what a channel's data manager recorded to the screen. A pass takes the changes out of
 * each manager that has some and applies them to the status texts, the signal monitor, the result
 * page and the instrument's parts, in that order. Graphs are not painted on the way: the steps
 * mark them in a Redraws shared by the whole pass, and Repaint works through the marks at the end.
 */
#include "app/ui/measurement_changes_view.h"

#include <cstdint>

#include "app/direct_readout.h"
#include "app/signal_monitor.h"
#include "app/ui/channel_tabs.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/result_page.h"
#include "app/ui/status_bar_part.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/measurement_changes.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"

void MeasurementChangesView::ApplyAll(Tchannels& channels) {
    Redraws redraws;
    // Channels count from 1, so Count() itself is a valid number.
    for (std::int32_t i = 1; i <= channels.Count(); ++i) Take(channels.GetChannel(i), redraws);
    Repaint(redraws);
}

void MeasurementChangesView::Apply(Ttorvane0& channel) {
    Redraws redraws;
    Take(channel, redraws);
    Repaint(redraws);
}

void MeasurementChangesView::HoverOnActiveChannel() {
    parts_.result.ResultGraph()->OnPointHover = [this](std::int32_t line, std::int32_t row) {
        // Looked up at each hover, so the handler need not be installed again when another channel
        // becomes active.
        Ttorvane0* active = parts_.host.ActiveChannel();
        if (active == nullptr) return;
        parts_.host.Guarded("show the point", [&] {
            active->DataManager().PointPicked(line, row);
            Apply(*active);
        });
    };
}

void MeasurementChangesView::Take(Ttorvane0& channel, Redraws& redraws) {
    Tmeasdata_man& manager = channel.DataManager();
    if (!manager.HasChanges()) return;
    const MeasurementChanges changes = manager.TakeChanges();
    // A run's start and end draw long lines thin; the user may switch it off again.
    if (changes.runStarted || changes.runEnded) parts_.result.ResultGraph()->ThinLongLines = true;
    ApplyStatusTexts(changes);
    ApplySignalMonitor(changes);
    ApplyResultPage(changes, redraws);
    // The run's end is the window's also when a reading could not be shown.
    const auto endRun = [&] {
        // Called on both ways out of Take, so the test for an ended run stands here once.
        if (!changes.runEnded) return;
        parts_.host.RunEnded();
        redraws.peripheral1 = true;
    };
    // endRun stays outside the try: inside it, an exception of its own would be caught below and
    // run it a second time.
    try {
        ApplyInstrument(channel, changes);
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
}

void MeasurementChangesView::ApplyStatusTexts(const MeasurementChanges& changes) {
    for (const auto& [panel, text] : changes.statusTexts)
        parts_.statusBar.SetPanelText(panel, text);
}

void MeasurementChangesView::ApplySignalMonitor(const MeasurementChanges& changes) {
    ISignalMonitor* monitor = signalMonitor_;
    // Without a monitor the values are dropped, not kept for one set later.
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

void MeasurementChangesView::ApplyResultPage(const MeasurementChanges& changes, Redraws& redraws) {
    if (changes.graphsDue) redraws.result = true;
    if (changes.corrosionGraphTitle) {
        parts_.result.PeripheralGraph(2)->Graphattributes().mlegends.TitleLabel =
            *changes.corrosionGraphTitle;
        redraws.peripheral2 = true;
    }
    // 0 means that no extra plot was asked for, and leaves the present one.
    if (changes.extraPlot != 0) parts_.result.SetExtraPlot(changes.extraPlot);
    if (changes.chargePlotDue || changes.chargePlotBuildDue) parts_.result.UpdateChargePlot();
    if (changes.peripheralGraphDue) redraws.peripheral1 = true;
}

void MeasurementChangesView::ApplyInstrument(Ttorvane0& channel,
                                             const MeasurementChanges& changes) {
    // Goes first, because the host adapts the direct page to the new instrument before readings
    // are shown on it.
    if (changes.boosterChanged) parts_.host.InstrumentChanged(changes.caption);
    // The direct page shows the active channel only; another channel's readings are passed over
    // while its other changes still apply.
    if (changes.directReadingsDue && &channel == parts_.host.ActiveChannel()) {
        parts_.direct.Page().UpdateDirectReadings(
            IdleSampleOf(channel.DataManager().LatestRecord()));
        parts_.direct.Refresh();
    }
    if (changes.channelStatusLineDue && parts_.channelTabs.AllChannelSheetVisible())
        parts_.channelTabs.UpdateChannelStatusLine(channel.ChannelIndex());
}

void MeasurementChangesView::Repaint(const Redraws& redraws) {
    if (redraws.result) {
        parts_.result.ResultGraph()->Repaint();
        // Graph 1 or 2 can be asked here and again below when its own mark is set too; update()
        // merges the requests into one paint.
        if (parts_.result.ExtraGraphsShown()) {
            parts_.result.PeripheralGraph(1)->Repaint();
            parts_.result.PeripheralGraph(2)->Repaint();
        }
        parts_.channelTabs.ChannelsChanged();
    }
    if (redraws.peripheral1) parts_.result.PeripheralGraph(1)->Repaint();
    if (redraws.peripheral2) parts_.result.PeripheralGraph(2)->Repaint();
}
