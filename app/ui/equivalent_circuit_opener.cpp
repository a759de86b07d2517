#include "app/ui/equivalent_circuit_opener.h"

#include <QCoreApplication>
#include <memory>

#include "analysis/ui/equifitform.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "app/ui/message_box_sink.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/clock.h"

namespace {

void OpenEquivalentCircuit(TGUIForm& form) {
    Ttorvane0& channel = form.GetChannel(0);
    MessageBoxSink messages(&form);
    // The fit lets the window's events through between its steps, so that Stop works.
    platform::SteadyClock clock;
    clock.SetEventPump([] { QCoreApplication::processEvents(); });
    auto window = std::make_unique<TImpfittingform>(messages, &clock,
                                                    channel.Configurator().AccessLevel(), &form);
    window->SetGraphMenu(form.GraphOptionpopup());
    window->SetData(channel.ResultList().GetCurrentResult());
    const DerivedFlags& flags = channel.Record().Flags();
    window->CalibrationContext = {flags.IsBrisane || flags.IsMirlo, &channel.DataCalc()};
    InstrumentRecords().SetCurrentInstrumentRecord(&channel.Record());
    form.ShowModal(*window);
}

}  // namespace

void InstallEquivalentCircuitOpener(TGUIForm& form) {
    form.ToolWindows().SetOpener(ToolWindow::EquivalentCircuit,
                                 [&form] { OpenEquivalentCircuit(form); });
}
