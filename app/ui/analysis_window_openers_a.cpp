/*
 * Registers the openers of eight analysis windows with the main window's tool windows. An opener
 * looks up the active channel's current result when it runs, works out the time between points
 * where its window needs it, hands both to a window on the stack and shows that modally.
 * Afterwards it redraws the main graph where the window may have changed what is shown. Peak and
 * level search also keep their settings in the result's option set: defaults are applied before
 * the window opens and saved after it closes.
 */
#include "app/ui/analysis_window_openers_a.h"

#include <QDialog>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/ui/analysis_window_parts.h"
#include "analysis/ui/curve_fit_form.h"
#include "analysis/ui/cv_time_form.h"
#include "analysis/ui/endpoint_form.h"
#include "analysis/ui/ir_correction_form.h"
#include "analysis/ui/manualpeak.h"
#include "analysis/ui/peaks_form.h"
#include "analysis/ui/phase_dialog.h"
#include "analysis/ui/smooth_form.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/run_guard.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/view_kinds.h"
#include "graph/ui/z_man.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"

namespace {

using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

// What the windows work on.
struct Views {
    // Each opener keeps its own copy of both contexts. The result list and the channel are asked
    // for at every opening, so a channel switched in between is followed.
    WindowContext window;
    ResultPageViews result;
};

// The peak, edit, curve and level windows need a curve to work on.
constexpr std::int32_t kFewestPoints = 3;
// The technique position among the transients for which LevelSearch works with current levels.
constexpr std::int32_t kCurrentLevelTechnique = 1;

// The active channel's current result; none without a result list or a result.
TD_result* CurrentResult(const Views& views, std::int32_t fewestPoints = 0) {
    TkxResultlist* list = views.window.activeResults();
    if (!list || list->Count() < 1) return nullptr;
    TD_result& result = list->GetCurrentResult();
    // A result that is too short counts as none: with fewestPoints 3, one of 2 points gives null
    // and the caller opens nothing. The default 0 accepts an empty result. The pointer refers into
    // the list, so it must not outlive the result there.
    return result.Count() >= fewestPoints ? &result : nullptr;
}

long double Float(Tmethodparameters& method, const char* path) {
    return method_set_values::FloatValue(method, path);
}

// "E step" as the instrument's DAC realises it, over "Scanrate"; 0 without a scan rate.
long double ScanInterval(const Views& views, Tmethodparameters& method) {
    if (!method.Exists("Scanrate") || !method.Exists("E step")) return 0;
    const long double rate = Float(method, "Scanrate");
    if (rate == 0) return 0;
    // The step is quantized first, so that the interval fits the steps really applied. A realised
    // step of 0.005 at a scan rate of 0.1 gives 0.05 s.
    return views.window.channel(0).DeviceConf().QuantizePotential(Float(method, "E step")) / rate;
}

// Seconds between the points of a result: 1, or "Interval time", the scan's step time or the
// square-wave period, later ones overriding earlier ones.
long double SampleInterval(const Views& views, Tmethodparameters& method) {
    // Done before the lookups by name, ScanInterval's included. CvPlots calls ScanInterval
    // directly and therefore rebuilds the index itself.
    method.RebuildIndex();
    long double interval = 1;
    if (method.Exists("Interval time")) interval = Float(method, "Interval time");
    if (method.Exists("Scanrate")) interval = ScanInterval(views, method);
    if (method.Exists("SQRWV frequency")) {
        const long double frequency = Float(method, "SQRWV frequency");
        // An "Interval time" of 0.5 with a frequency of 25 gives 1 / 25 = 0.04 s. A frequency of 0
        // keeps the interval found so far and avoids the division.
        if (frequency != 0) interval = 1 / frequency;
    }
    return interval;
}

// The switch of an analysis in the result's option set, which carries its settings.
Tmethodparameter& AnalysisOption(TD_result& result, const char* name) {
    result.OptionSet.RebuildIndex();
    return result.OptionSet.ParamByName(name);
}

std::int32_t ViewKindOf(Tmethodparameters& method) {
    const auto row = FindResultViewKind(method_set_values::ValueAt(method, kMethodPosition),
                                        method_set_values::ValueAt(method, kTechniquePosition));
    // -1 stands for a method and technique pair that has no view kind.
    return row ? row->kind : -1;
}

// The main graph shows the result's peaks again.
void RedrawPeaks(const Views& views, TD_result& result) {
    // The list is not tested here: callers must already have got result from it, as ManualPeaks
    // and PeakSearch do.
    TkxResultlist& list = *views.window.activeResults();
    // Removes the markers drawn before the window opened; the peak list may have lost or gained
    // peaks since.
    views.window.containers.peakdata.Clear();
    result.PeakList.DrawMarkers(&views.window.containers.peakdata, true, list.CurrentIndex);
    views.result.graph->Refresh();
}

void ManualPeaks(const Views& views) {
    if (!OpensAfterTheRun(views.window, "Manual peakfind")) return;
    // Sets no minimum of points, unlike PeakSearch.
    TD_result* result = CurrentResult(views);
    if (!result) return;
    Tgetmanualpeaks window(&views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    window.SetData(*result, result->PeakList);
    views.window.showModal(window);
    // Redraws however the window was closed, since it worked on the result's own peak list.
    RedrawPeaks(views, *result);
}

void PeakSearch(const Views& views) {
    TD_result* result = CurrentResult(views, kFewestPoints);
    if (!result) return;
    const long double interval = SampleInterval(views, result->MethodSet);
    Ttorvane0& channel = views.window.channel(0);
    // Only a result whose switch is off gets the channel's defaults; one that was already analysed
    // keeps the settings it carries.
    if (!AnalysisOption(*result, "Peaks").Working.Flag) channel.ApplyAnalysisDefaults("Peaks");
    // Looked up again after the defaults were applied, so that the reference does not rest on the
    // option set having stayed unchanged. It is used until after the window has closed.
    Tmethodparameter& option = AnalysisOption(*result, "Peaks");
    {
        // The block ends the window's life before the switch is set and the settings are saved, so
        // whatever its destructor does comes first.
        TPeakSearchForm window(&views.window.window);
        window.SetGraphMenu(views.result.graphMenu);
        window.SetData(*views.result.graph, *result, *option.ChildSet, result->PeakList, interval);
        TitleGraphsWithScan(window, result->Title);
        views.window.showModal(window);
    }
    // The switch tells whether peaks were found. If the list is empty it goes off, and the next
    // opening starts from the defaults again. It is set before the settings are saved.
    option.Working.Flag = result->PeakList.Count() != 0;
    channel.SaveAnalysisDefaults("Peaks");
    RedrawPeaks(views, *result);
}

void EditData(const Views& views) {
    TD_result* result = CurrentResult(views, kFewestPoints);
    if (!result) return;
    TSmoothForm window(&views.window.window);
    window.SetData(*result, *views.result.graph, SampleInterval(views, result->MethodSet));
    views.window.showModal(window);
    views.result.graph->Refresh();
}

void SubtractOhmicDrop(const Views& views) {
    TD_result* result = CurrentResult(views);
    if (!result) return;
    TIRcorrForm window(&views.window.window);
    window.SetData(*result);
    views.window.showModal(window);
    // Tells the container that its data changed before the graph is drawn again, as the correction
    // works on the result and not on the container.
    views.window.containers.resultdata.Notify(TZtContainer::kNotifyChanged);
    views.result.graph->Refresh();
}

// Needs no result: the dialog works on the main graph alone.
void SetPhase(const Views& views) {
    Tphasedialog window(&views.window.window);
    window.SetGraph(*views.result.graph);
    views.window.showModal(window);
}

void CvPlots(const Views& views) {
    TkxResultlist* list = views.window.activeResults();
    if (!list) return;
    TZtContainer& shown = views.window.containers.resultdata;
    std::vector<long double> intervals;
    for (std::int32_t k = 1; k <= shown.LineCount(); ++k) {
        Tmethodparameters& method =
            k <= list->Count() ? list->GetResult(k).MethodSet : list->CurrentMethod;
        method.RebuildIndex();
        intervals.push_back(ScanInterval(views, method));
    }
    TCVtimeForm window(&views.window.window);
    // The third argument is the index of the last interval: 2 for three lines, -1 when no line is
    // shown.
    window.SetData(*views.result.graph, shown, static_cast<int>(intervals.size()) - 1, intervals,
                   views.result.graphMenu);
    views.window.showModal(window);
}

void CurveFit(const Views& views) {
    if (!OpensAfterTheRun(views.window, "Curve Fit")) return;
    TD_result* result = CurrentResult(views, kFewestPoints);
    if (!result) return;
    const long double interval = SampleInterval(views, result->MethodSet);
    TcurveFitform window(&views.window.window);
    window.SetGraphMenu(views.result.graphMenu);
    // Unlike the peak and level searches, this one neither loads nor saves defaults, and it leaves
    // the main graph as it is.
    window.SetData(*views.result.graph, *result, interval, ViewKindOf(result->MethodSet));
    TitleGraphsWithScan(window, result->Title);
    views.window.showModal(window);
}

void LevelSearch(const Views& views) {
    TD_result* result = CurrentResult(views, kFewestPoints);
    if (!result) return;
    Tmethodparameters& method = result->MethodSet;
    // Also rebuilds the method's index, which the lookups of "I_Levels" below come after.
    const long double interval = SampleInterval(views, method);
    const bool currentLevel =
        method_set_values::ValueAt(method, kMethodPosition) == technique_catalogue::kTransients &&
        method_set_values::ValueAt(method, kTechniquePosition) == kCurrentLevelTechnique;
    // Only the current-level technique has a first level to offer, taken from cell 1 of
    // "I_Levels"; in all other cases the window gets 0. The joined path is a temporary that lives
    // until the whole expression is done, so c_str() stays valid during the call.
    const long double firstLevel =
        currentLevel && method.Exists("I_Levels")
            ? Float(method, ("I_Levels." + method_set_values::CellName("I", 1)).c_str())
            : 0;
    Ttorvane0& channel = views.window.channel(0);
    if (!AnalysisOption(*result, "Levels").Working.Flag) channel.ApplyAnalysisDefaults("Levels");
    Tmethodparameter& option = AnalysisOption(*result, "Levels");
    {
        Tendpointform window(&views.window.window);
        window.SetGraphMenu(views.result.graphMenu);
        window.SetData(currentLevel, *views.result.graph, firstLevel, interval, *result,
                       result->PeakList, *option.ChildSet);
        TitleGraphsWithScan(window, result->Title);
        views.window.showModal(window);
    }
    // Set whatever the search found, unlike in PeakSearch, so a later opening for this result
    // keeps the settings made here.
    option.Working.Flag = true;
    channel.SaveAnalysisDefaults("Levels");
    views.result.graph->Refresh();
}

}  // namespace

// The arguments need only live for this call, because each opener stores copies. Calling it again
// replaces the openers set before.
void InstallAnalysisWindowOpenersA(const WindowContext& window, const ResultPageViews& result) {
    struct Entry {
        ToolWindow window;
        void (*open)(const Views&);
    };
    const Entry entries[] = {
        {ToolWindow::ManualPeaks, ManualPeaks}, {ToolWindow::PeakSearch, PeakSearch},
        {ToolWindow::EditData, EditData},       {ToolWindow::SubtractOhmicDrop, SubtractOhmicDrop},
        {ToolWindow::SetPhase, SetPhase},       {ToolWindow::CvPlots, CvPlots},
        {ToolWindow::CurveFit, CurveFit},       {ToolWindow::LevelSearch, LevelSearch},
    };
    for (const Entry& entry : entries)
        window.toolWindows.SetOpener(
            entry.window, [views = Views{window, result}, open = entry.open] {
                // The inner function borrows the opener's own views, which is enough as long as
                // RunGuarded calls it before returning. The function pointer is copied out of the
                // local table, which is gone by then.
                RunGuarded(nullptr, &views.window.window, [&views, open] { open(views); });
            });
}
