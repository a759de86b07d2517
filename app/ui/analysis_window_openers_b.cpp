/*
 * Fills six openers of the main window's tool windows, each a plain function over a shared bundle
 * of views. Guarded turns such a function into the stored callback and reports what it throws.
 * Apart from the current-interrupt opener, each first asks PointedResult for the active result and
 * gives up when there is none. The window is then a local object that gets its menu and data
 * before showModal, and goes when its scope ends. Corrosion and noise also load the channel's
 * analysis defaults beforehand and save them afterwards.
 */
#include "app/ui/analysis_window_openers_b.h"

#include <QDialog>
#include <QMainWindow>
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
#include "app/analysable_results.h"
#include "app/current_interrupt_source.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/main_window_parts.h"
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

// What the windows work on.
struct OpenerViews {
    // Both members are held by value, so an opener can keep its own copy after the installing call
    // returns. What they refer to, such as the channel, messages and graph, must still exist when
    // the opener runs.
    WindowContext window;
    ResultPageViews result;
};

// An opener that tells the user what it threw.
std::function<void()> Guarded(const OpenerViews& views, void (*open)(const OpenerViews&)) {
    // The copy of views lives in the stored function, so the reference handed to open stays good
    // for the whole modal session.
    return [views, open] {
        try {
            open(views);
        } catch (const std::exception& e) {
            views.window.messages.ShowMessage(platform::MessageKind::Error, e.what());
        }
    };
}

// The active channel's current result; none, told to the user, when it has no points.
TD_result* PointedResult(const OpenerViews& views) {
    TkxResultlist& results = views.window.channel(0).ResultList();
    // The list count is tested first, so the current result is asked for only when the list has an
    // entry.
    if (results.Count() < 1 || results.GetCurrentResult().Count() < 1) {
        views.window.messages.ShowMessage(platform::MessageKind::Warning, kNoResultText);
        return nullptr;
    }
    return &results.GetCurrentResult();
}

// How the main window plots the result's columns: the view kind of its technique.
std::uint8_t PlotMode(TD_result& result) {
    Tmethodparameters& method = result.MethodSet;
    const auto index = [&](const char* name) {
        // A parameter the set lacks counts as index 0, so an incomplete method still gives a
        // lookup instead of an error.
        return method.Exists(name) ? method.ParamByName(name).Working.Index : 0;
    };
    const auto row = FindResultViewKind(index("Method"), index("Technique"));
    return row ? row->kind : 0;
}

// Rebuilds the option index before the lookup by name. The reference leads into the result's own
// set, so a flag written through it changes the result.
Tmethodparameter& OptionSwitch(TD_result& result, const char* name) {
    result.OptionSet.RebuildIndex();
    return result.OptionSet.ParamByName(name);
}

void OpenCurrentInterrupt(const OpenerViews& views) {
    // The source is declared before the window, so it is destroyed after it.
    ChannelCurrentInterruptSource source(views.window.channel(0));
    TCurrIntrView window(source, views.window.messages, &views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    views.window.showModal(window);
}

void OpenSolarCell(const OpenerViews& views) {
    TD_result* result = PointedResult(views);
    if (result == nullptr) return;
    TSolarCellForm window(views.window.clock, views.window.messages, &views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    window.SetData(*result, PlotMode(*result));
    views.window.showModal(window);
}

void OpenElectrolysis(const OpenerViews& views) {
    if (PointedResult(views) == nullptr) return;
    // Runs before ChargeData is read, since the line below is looked up there under the current
    // result's number.
    views.result.buildChargePlot();
    TZtdata& charges = views.window.containers.ChargeData;
    const std::int32_t index = views.window.channel(0).ResultList().CurrentIndex;
    if (charges.LineCount() < index || charges.GetLine(index)->Count() < 1) {
        views.window.messages.ShowMessage(platform::MessageKind::Warning, kNoChargeLineText);
        return;
    }
    TElectrolysisReportform window(views.window.messages, &views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    window.SetData(*charges.GetLine(index));
    views.window.showModal(window);
}

void OpenCorrosion(const OpenerViews& views) {
    TD_result* result = PointedResult(views);
    // The null test must stay first, because the second test dereferences the result.
    if (result == nullptr ||
        TellIfUnanalysable(ToolWindow::CorrosionRate, *result, views.window.messages))
        return;
    Ttorvane0& channel = views.window.channel(0);
    // A result whose switch is already on skips the defaults and goes into the window with the
    // settings it has.
    if (!OptionSwitch(*result, "Corrosion").Working.Flag)
        channel.ApplyAnalysisDefaults("Corrosion");
    {
        // The inner block destroys the window before the defaults are saved.
        TCorrosionForm window(ProgramDataLibraryState(), views.window.messages,
                              &views.window.window);
        window.SetGraphMenu(views.result.graphMenu);
        window.SetData(*result);
        views.window.showModal(window);
    }
    channel.SaveAnalysisDefaults("Corrosion");
}

void OpenNoise(const OpenerViews& views) {
    TD_result* result = PointedResult(views);
    if (result == nullptr) return;
    Ttorvane0& channel = views.window.channel(0);
    if (!OptionSwitch(*result, "ECN").Working.Flag) channel.ApplyAnalysisDefaults("ECN");
    // Looked up again after the defaults may have been applied. The reference is used once more
    // when the window has closed.
    Tmethodparameter& option = OptionSwitch(*result, "ECN");
    {
        TECNform window(views.window.messages, &views.window.window);
        window.SetGraphMenu(views.result.graphMenu);
        window.SetData(*result, *views.result.graph, option.ChildSet.get());
        views.window.showModal(window);
    }
    // Set however the window was closed; while it stays set, the next opening for this result
    // skips the defaults.
    option.Working.Flag = true;
    channel.SaveAnalysisDefaults("ECN");
    views.result.graph->Refresh();
}

void OpenHarmonics(const OpenerViews& views) {
    TD_result* result = PointedResult(views);
    if (result == nullptr) return;
    THarmoniicsForm window(views.window.messages, &views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    // Installed before SetData, so a change reported during loading would reach the page too. The
    // captured reference is to the opener's stored copy, which outlasts the window.
    window.OnOverlayChanged = [&views] {
        views.result.overlays->RefreshOverlayList();
        views.result.graph->Refresh();
    };
    window.SetData(*result, &views.window.containers.overlayresultdata);
    views.window.showModal(window);
}

}  // namespace

void InstallAnalysisWindowsB(const WindowContext& window, const ResultPageViews& result) {
    const OpenerViews views{window, result};
    ToolWindowOpeners& openers = window.toolWindows;
    openers.SetOpener(ToolWindow::CurrentInterrupt, Guarded(views, OpenCurrentInterrupt));
    openers.SetOpener(ToolWindow::SolarCell, Guarded(views, OpenSolarCell));
    openers.SetOpener(ToolWindow::Electrolysis, Guarded(views, OpenElectrolysis));
    openers.SetOpener(ToolWindow::CorrosionRate, Guarded(views, OpenCorrosion));
    openers.SetOpener(ToolWindow::NoiseAnalysis, Guarded(views, OpenNoise));
    openers.SetOpener(ToolWindow::SpectralAnalysis, Guarded(views, OpenHarmonics));
}
