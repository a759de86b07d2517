#include "app/ui/analysis_window_openers_b.h"

#include <QDialog>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "analysis/ui/corrosion_form.h"
#include "analysis/ui/current_interrupt_view.h"
#include "analysis/ui/ecn_form.h"
#include "analysis/ui/electrolysis_report_form.h"
#include "analysis/ui/harmonics_form.h"
#include "analysis/ui/solar_cell_form.h"
#include "app/current_interrupt_source.h"
#include "app/result_view_setup.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "app/ui/overlay_page.h"
#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/kxresultlist.h"
#include "data/view_kinds.h"
#include "graph/ui/z_man.h"
#include "platform/message_sink.h"

namespace {

constexpr const char* kNoResultText =
    "The active channel's current result holds no points: measure or open one first";
constexpr const char* kNoChargeLineText =
    "The current result has no charge line (it is not a measurement against time): "
    "choose a bulk electrolysis or another transient";

// Runs an opener, telling the user what it threw.
std::function<void()> Guarded(TGUIForm& form, std::function<void()> open) {
    return [&form, open = std::move(open)] {
        try {
            open();
        } catch (const std::exception& e) {
            form.Messages().ShowMessage(platform::MessageKind::Error, e.what());
        }
    };
}

// The active channel's current result; none, told to the user, when it has no points.
TD_result* CurrentResult(TGUIForm& form) {
    TkxResultlist& results = form.GetChannel(0).ResultList();
    if (results.Count() < 1 || results.GetCurrentResult().Count() < 1) {
        form.Messages().ShowMessage(platform::MessageKind::Warning, kNoResultText);
        return nullptr;
    }
    return &results.GetCurrentResult();
}

// How the main window plots the result's columns: the view kind of its technique.
std::uint8_t PlotMode(TD_result& result) {
    Tmethodparameters& method = result.MethodSet;
    const auto index = [&](const char* name) {
        return method.Exists(name) ? method.ParamByName(name).Working.Index : 0;
    };
    const auto row = FindResultViewKind(index("Method"), index("Technique"));
    return row ? row->kind : 0;
}

Tmethodparameter& AnalysisOption(TD_result& result, const char* name) {
    result.OptionSet.RebuildIndex();
    return result.OptionSet.ParamByName(name);
}

void OpenCurrentInterrupt(TGUIForm& form) {
    ChannelCurrentInterruptSource source(form.GetChannel(0));
    TCurrIntrView window(source, form.Messages(), &form);
    window.SetGraphMenu(form.GraphOptionpopup());
    form.ShowModal(window);
}

void OpenSolarCell(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (result == nullptr) return;
    TSolarCellForm window(form.Clock(), form.Messages(), &form);
    window.SetGraphMenu(form.GraphOptionpopup());
    window.SetData(*result, PlotMode(*result));
    form.ShowModal(window);
}

void OpenElectrolysis(TGUIForm& form) {
    if (CurrentResult(form) == nullptr) return;
    form.Result().BuildChargePlot();
    TZtdata& charges = form.Containers().ChargeData;
    const std::int32_t index = form.GetChannel(0).ResultList().CurrentIndex;
    if (charges.LineCount() < index || charges.GetLine(index)->Count() < 1) {
        form.Messages().ShowMessage(platform::MessageKind::Warning, kNoChargeLineText);
        return;
    }
    TElectrolysisReportform window(form.Messages(), &form);
    window.SetGraphMenu(form.GraphOptionpopup());
    window.SetData(*charges.GetLine(index));
    form.ShowModal(window);
}

void OpenCorrosion(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (result == nullptr) return;
    Ttorvane0& channel = form.GetChannel(0);
    if (!AnalysisOption(*result, "Corrosion").Working.Flag)
        channel.ApplyAnalysisDefaults("Corrosion");
    {
        TCorrosionForm window(ProgramDataLibraryState(), form.Messages(), &form);
        window.SetGraphMenu(form.GraphOptionpopup());
        window.SetData(*result);
        form.ShowModal(window);
    }
    channel.SaveAnalysisDefaults("Corrosion");
}

void OpenNoise(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (result == nullptr) return;
    Ttorvane0& channel = form.GetChannel(0);
    if (!AnalysisOption(*result, "ECN").Working.Flag) channel.ApplyAnalysisDefaults("ECN");
    Tmethodparameter& option = AnalysisOption(*result, "ECN");
    {
        TECNform window(form.Messages(), &form);
        window.SetGraphMenu(form.GraphOptionpopup());
        window.SetData(*result, *form.ResultGraph(), option.ChildSet.get());
        form.ShowModal(window);
    }
    option.Working.Flag = true;
    channel.SaveAnalysisDefaults("ECN");
    form.ResultGraph()->Refresh();
}

void OpenHarmonics(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (result == nullptr) return;
    THarmoniicsForm window(form.Messages(), &form);
    window.SetGraphMenu(form.GraphOptionpopup());
    window.OnOverlayChanged = [&form] {
        form.OverlaySheet()->RefreshOverlayList();
        form.ResultGraph()->Refresh();
    };
    window.SetData(*result, &form.Containers().overlayresultdata);
    form.ShowModal(window);
}

}  // namespace

void InstallAnalysisWindowsB(TGUIForm& form) {
    ToolWindowOpeners& openers = form.ToolWindows();
    openers.SetOpener(ToolWindow::CurrentInterrupt,
                      Guarded(form, [&form] { OpenCurrentInterrupt(form); }));
    openers.SetOpener(ToolWindow::SolarCell, Guarded(form, [&form] { OpenSolarCell(form); }));
    openers.SetOpener(ToolWindow::Electrolysis, Guarded(form, [&form] { OpenElectrolysis(form); }));
    openers.SetOpener(ToolWindow::CorrosionRate, Guarded(form, [&form] { OpenCorrosion(form); }));
    openers.SetOpener(ToolWindow::NoiseAnalysis, Guarded(form, [&form] { OpenNoise(form); }));
    openers.SetOpener(ToolWindow::SpectralAnalysis,
                      Guarded(form, [&form] { OpenHarmonics(form); }));
}
