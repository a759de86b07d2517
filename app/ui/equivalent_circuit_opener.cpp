/*
 * Registers a closure that, each time it is called, checks that the window may open now and that
 * channel 0's current result can be analysed, then builds the window around that result and shows
 * it modally. Installing reads nothing from the channel; its state is looked up at each opening.
 */
#include "app/ui/equivalent_circuit_opener.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <memory>

#include "analysis/ui/equifitform.h"
#include "app/analysable_results.h"
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/run_guard.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/clock.h"

namespace {

void OpenEquivalentCircuit(const WindowContext& context, GraphOptionMenu* graphMenu) {
    if (!OpensAfterTheRun(context, "Equivalent circuit")) return;
    Ttorvane0& channel = context.channel(0);
    if (TellIfUnanalysable(ToolWindow::EquivalentCircuit, channel.ResultList().GetCurrentResult(),
                           context.messages))
        return;
    // The sink and the clock are handed to the window and are declared before it, so they are
    // destroyed after it.
    MessageBoxSink messages(&context.window);
    // The fit lets the window's events through between its steps, so that Stop works.
    platform::SteadyClock clock;
    clock.SetEventPump([] { QCoreApplication::processEvents(); });
    auto window = std::make_unique<TImpfittingform>(
        messages, &clock, channel.Configurator().AccessLevel(), &context.window);
    window->SetGraphMenu(graphMenu);
    window->SetData(channel.ResultList().GetCurrentResult());
    const DerivedFlags& flags = channel.Record().Flags();
    window->CalibrationContext = {flags.IsBrisane || flags.IsMirlo, &channel.DataCalc()};
    // Has to come before showModal, because the fits run while the window is shown.
    InstrumentRecords().SetCurrentInstrumentRecord(&channel.Record());
    context.showModal(*window);
}

}  // namespace

void InstallEquivalentCircuitOpener(const WindowContext& window, GraphOptionMenu* graphMenu) {
    // The closure keeps its own copy of the context but only the bare menu pointer, so the menu
    // must still exist whenever the opener runs.
    window.toolWindows.SetOpener(ToolWindow::EquivalentCircuit,
                                 [window, graphMenu] { OpenEquivalentCircuit(window, graphMenu); });
}
