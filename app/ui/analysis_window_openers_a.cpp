#include "app/ui/analysis_window_openers_a.h"

#include <QDialog>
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
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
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

// The peak, edit, curve and level windows need a curve to work on.
constexpr std::int32_t kFewestPoints = 3;
constexpr std::int32_t kCurrentLevelTechnique = 1;

// The active channel's current result; none without a result list or a result.
TD_result* CurrentResult(TGUIForm& form, std::int32_t fewestPoints = 0) {
    TkxResultlist* list = form.ActiveResultList();
    if (!list || list->Count() < 1) return nullptr;
    TD_result& result = list->GetCurrentResult();
    return result.Count() >= fewestPoints ? &result : nullptr;
}

long double Float(Tmethodparameters& method, const char* path) {
    return method_set_values::FloatValue(method, path);
}

// "E step" as the instrument's DAC realises it, over "Scanrate"; 0 without a scan rate.
long double ScanInterval(TGUIForm& form, Tmethodparameters& method) {
    if (!method.Exists("Scanrate") || !method.Exists("E step")) return 0;
    const long double rate = Float(method, "Scanrate");
    if (rate == 0) return 0;
    return form.GetChannel(0).DeviceConf().QuantizePotential(Float(method, "E step")) / rate;
}

// Seconds between the points of a result: 1, or "Interval time", the scan's step time or the
// square-wave period, later ones overriding earlier ones.
long double SampleInterval(TGUIForm& form, Tmethodparameters& method) {
    method.RebuildIndex();
    long double interval = 1;
    if (method.Exists("Interval time")) interval = Float(method, "Interval time");
    if (method.Exists("Scanrate")) interval = ScanInterval(form, method);
    if (method.Exists("SQRWV frequency")) {
        const long double frequency = Float(method, "SQRWV frequency");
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
    return row ? row->kind : -1;
}

// The main graph shows the result's peaks again.
void RedrawPeaks(TGUIForm& form, TD_result& result) {
    TkxResultlist& list = *form.ActiveResultList();
    form.Containers().peakdata.Clear();
    result.PeakList.DrawMarkers(&form.Containers().peakdata, true, list.CurrentIndex);
    form.ResultGraph()->Refresh();
}

void Open(TGUIForm& form, const std::function<void()>& opener) {
    RunGuarded(nullptr, &form, opener);
}

void ManualPeaks(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (!result) return;
    Tgetmanualpeaks window(&form);
    window.SetGraphMenu(form.GraphOptionpopup());
    window.SetData(*result, result->PeakList);
    form.ShowModal(window);
    RedrawPeaks(form, *result);
}

void PeakSearch(TGUIForm& form) {
    TD_result* result = CurrentResult(form, kFewestPoints);
    if (!result) return;
    const long double interval = SampleInterval(form, result->MethodSet);
    Tmethodparameter& option = AnalysisOption(*result, "Peaks");
    {
        TPeakSearchForm window(&form);
        window.SetGraphMenu(form.GraphOptionpopup());
        window.SetData(*form.ResultGraph(), *result, *option.ChildSet, result->PeakList, interval);
        form.ShowModal(window);
    }
    option.Working.Flag = result->PeakList.Count() != 0;
    RedrawPeaks(form, *result);
}

void EditData(TGUIForm& form) {
    TD_result* result = CurrentResult(form, kFewestPoints);
    if (!result) return;
    TSmoothForm window(&form);
    window.SetData(*result, *form.ResultGraph(), SampleInterval(form, result->MethodSet));
    form.ShowModal(window);
    form.ResultGraph()->Refresh();
}

void SubtractOhmicDrop(TGUIForm& form) {
    TD_result* result = CurrentResult(form);
    if (!result) return;
    TIRcorrForm window(&form);
    window.SetData(*result);
    form.ShowModal(window);
    form.Containers().resultdata.Notify(TZtContainer::kNotifyChanged);
    form.ResultGraph()->Refresh();
}

void SetPhase(TGUIForm& form) {
    Tphasedialog window(&form);
    window.SetGraph(*form.ResultGraph());
    form.ShowModal(window);
}

void CvPlots(TGUIForm& form) {
    TkxResultlist* list = form.ActiveResultList();
    if (!list) return;
    TZtContainer& shown = form.Containers().resultdata;
    std::vector<long double> intervals;
    for (std::int32_t k = 1; k <= shown.LineCount(); ++k) {
        Tmethodparameters& method =
            k <= list->Count() ? list->GetResult(k).MethodSet : list->CurrentMethod;
        method.RebuildIndex();
        intervals.push_back(ScanInterval(form, method));
    }
    TCVtimeForm window(&form);
    window.SetData(*form.ResultGraph(), shown, static_cast<int>(intervals.size()) - 1, intervals,
                   form.GraphOptionpopup());
    form.ShowModal(window);
}

void CurveFit(TGUIForm& form) {
    TD_result* result = CurrentResult(form, kFewestPoints);
    if (!result) return;
    const long double interval = SampleInterval(form, result->MethodSet);
    TcurveFitform window(&form);
    window.SetGraphMenu(form.GraphOptionpopup());
    window.SetData(*form.ResultGraph(), *result, interval, ViewKindOf(result->MethodSet));
    form.ShowModal(window);
}

void LevelSearch(TGUIForm& form) {
    TD_result* result = CurrentResult(form, kFewestPoints);
    if (!result) return;
    Tmethodparameters& method = result->MethodSet;
    const long double interval = SampleInterval(form, method);
    const bool currentLevel =
        method_set_values::ValueAt(method, kMethodPosition) == technique_catalogue::kTransients &&
        method_set_values::ValueAt(method, kTechniquePosition) == kCurrentLevelTechnique;
    const long double firstLevel =
        currentLevel && method.Exists("I_Levels")
            ? Float(method, ("I_Levels." + method_set_values::CellName("I", 1)).c_str())
            : 0;
    Tmethodparameter& option = AnalysisOption(*result, "Levels");
    {
        Tendpointform window(&form);
        window.SetGraphMenu(form.GraphOptionpopup());
        window.SetData(currentLevel, *form.ResultGraph(), firstLevel, interval, *result,
                       result->PeakList, *option.ChildSet);
        form.ShowModal(window);
    }
    option.Working.Flag = true;
    form.ResultGraph()->Refresh();
}

}  // namespace

void InstallAnalysisWindowOpenersA(TGUIForm& form) {
    struct Entry {
        ToolWindow window;
        void (*open)(TGUIForm&);
    };
    const Entry entries[] = {
        {ToolWindow::ManualPeaks, ManualPeaks}, {ToolWindow::PeakSearch, PeakSearch},
        {ToolWindow::EditData, EditData},       {ToolWindow::SubtractOhmicDrop, SubtractOhmicDrop},
        {ToolWindow::SetPhase, SetPhase},       {ToolWindow::CvPlots, CvPlots},
        {ToolWindow::CurveFit, CurveFit},       {ToolWindow::LevelSearch, LevelSearch},
    };
    for (const Entry& entry : entries)
        form.ToolWindows().SetOpener(entry.window, [&form, open = entry.open] {
            Open(form, [&form, open] { open(form); });
        });
}
