// The result page's tools: the charge plot, "Idens" and "Ecor", the pulse views, the zoom axes,
// the second axis window and "Smooth all data".

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>
#include <string>

#include "app/charge_tools.h"
#include "app/graph_view_tools.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/method_set_values.h"
#include "numerics/smooth_unit.h"
#include "parameters/g_database.h"

namespace {

using method_set_values::kMethodPosition;

// View kind for which BuildChargePlot may follow the charge plot choice on the result bars.
constexpr std::int32_t kMixedModeKind = 7;
constexpr std::int32_t kThreeDimensionalStyle = 1;

// Gives 0 when the method has no such parameter, so the charge functions are called with a defined
// value for every method.
long double ScanRateOf(Tmethodparameters& method) {
    return method.Exists("Scanrate") ? method_set_values::FloatValue(method, "Scanrate") : 0;
}

long double NominalChargeOf(Tmethodparameters& method) {
    return method.Exists("Data Options.NominalCharge")
               ? method_set_values::FloatValue(method, "Data Options.NominalCharge")
               : 0;
}

}  // namespace

// Wires the result bars and creates the edit actions. Buttons that form a set share one handler,
// which reads the checked states itself instead of being told which button was clicked. Call it
// once the result bars exist.
void TGUIForm::ConnectResultTools() {
    connect(resultBars_->IdensityToolButton(), &QToolButton::clicked, this,
            [this] { IdensityToolButtonClick(); });
    connect(resultBars_->EcorrToolButton(), &QToolButton::clicked, this,
            [this] { EcorrToolButtonClick(); });
    for (std::int32_t i = 0; i < 3; ++i)
        connect(resultBars_->PulseButton(i), &QToolButton::clicked, this,
                [this] { ToolButton8Click(); });
    for (std::int32_t i = 0; i < 2; ++i)
        connect(resultBars_->AxisButton(i), &QToolButton::clicked, this,
                [this] { ToolButton4Click(); });
    // The third axis button has its own handler because it switches the two panes on and off,
    // while the first two pick the axes to zoom.
    connect(resultBars_->AxisButton(2), &QToolButton::clicked, this,
            [this] { ToolButton23Click(); });
    connect(resultBars_->StyleButton(0), &QToolButton::clicked, this,
            [this] { ToolButton5Click(); });
    connect(resultBars_->StyleButton(1), &QToolButton::clicked, this,
            [this] { ToolButton6Click(); });
    connect(resultBars_->StyleButton(2), &QToolButton::clicked, this,
            [this] { ToolButton3DiClick(); });
    connect(resultBars_->Setphase1(), &QAction::triggered, this, [this] { Setphase1Click(); });
    connect(resultBars_->CVplots1(), &QAction::triggered, this, [this] { CVplots1Click(); });

    setzoomAction_ = new QAction("Zm", this);
    setzoomAction_->setObjectName("Setzoom");
    setzoomAction_->setCheckable(true);
    setzoomAction_->setChecked(true);
    setcorrectAction_ = new QAction("Cor", this);
    setcorrectAction_->setObjectName("Setcorrect");
    setcorrectAction_->setCheckable(true);
    // An action group is exclusive by default, so checking one of the two modes unchecks the
    // other. Zoom starts checked.
    auto* editMode = new QActionGroup(this);
    editMode->addAction(setzoomAction_);
    editMode->addAction(setcorrectAction_);
    connect(setzoomAction_, &QAction::triggered, this, [this] { SetzoomExecute(); });
    connect(setcorrectAction_, &QAction::triggered, this, [this] { SetcorrectExecute(); });
    deletePointMenu_ = new QMenu(this);
    deletePointMenu_->setObjectName("DeletepointPopupMenu");
    QAction* deletePoint = deletePointMenu_->addAction("Delete Point");
    deletePoint->setObjectName("DE1");
    connect(deletePoint, &QAction::triggered, this, [this] { DE1Click(); });

    editPopupMenu_ = new QMenu(this);
    editPopupMenu_->setObjectName("editPopupMenu");
    smoothdataAction_ = editPopupMenu_->addAction("Smooth all data");
    smoothdataAction_->setObjectName("Smoothdata");
    connect(smoothdataAction_, &QAction::triggered, this, [this] {
        SmoothdataExecute();
        UpdateActions();
    });
    auto* edit = new QAction("Edit", this);
    edit->setObjectName("EditMenuAction");
    edit->setMenu(editPopupMenu_);
    resultBars_->AddGraphActions({{setzoomAction_, "ToolButtonzoom"},
                                  {setcorrectAction_, "ToolButtonCorrect"},
                                  {edit, "editToolButton"}});
}

// Goes back to flat plots. Only the result graph's style depends on the bi-stat and mixed-mode
// views; the two peripheral graphs take style 0 whatever the view.
void TGUIForm::ToolButton5Click() {
    resultGraph_->Graphattributes().mlegends.Graphstyle1 =
        TwoDimensionalStyle(resultView_->BiStatView(), resultView_->MixedModeView());
    resultGraph_->Refresh();
    for (TZtGraph* extra : {peripheralGraph1_, peripheralGraph2_}) {
        extra->Graphattributes().mlegends.Graphstyle1 = 0;
        extra->Refresh();
    }
}

void TGUIForm::ToolButton6Click() { ShowThreeDimensional(false); }

void TGUIForm::ToolButton3DiClick() { ShowThreeDimensional(true); }

// Puts all three graphs in the three-dimensional style. The two buttons differ only in the flag:
// false takes z from the points, true from the line number.
void TGUIForm::ShowThreeDimensional(bool zFromLineNumber) {
    for (TZtGraph* graph : {resultGraph_, peripheralGraph1_, peripheralGraph2_}) {
        graph->Graphattributes().mlegends.Graphstyle1 = kThreeDimensionalStyle;
        // A new style makes a new plot window, which starts with z from the points.
        graph->SelectWindow();
        graph->SetZFromLineNumber(zFromLineNumber);
        graph->Refresh();
    }
}

// Zoom and correct mode each set three things together: the check mark, point editing and the
// popup menu. Changing one alone could offer "Delete Point" while points can't be edited.
void TGUIForm::SetzoomExecute() {
    setzoomAction_->setChecked(true);
    resultGraph_->SetPointEditMode(false);
    resultGraph_->SetPopupMenu(graphOptionMenu_);
}

void TGUIForm::SetcorrectExecute() {
    setcorrectAction_->setChecked(true);
    resultGraph_->SetPointEditMode(true);
    resultGraph_->SetPopupMenu(deletePointMenu_);
}

// Acts on the point the graph itself holds as selected, so no index is passed.
void TGUIForm::DE1Click() {
    Guarded("delete the point", [&] { resultGraph_->DeleteSelectedPoint(); });
}

void TGUIForm::Setphase1Click() {
    Guarded("open the phase window", [&] { toolWindows_.Open(ToolWindow::SetPhase); });
}

void TGUIForm::CVplots1Click() {
    Guarded("open the CV plots", [&] { toolWindows_.Open(ToolWindow::CvPlots); });
}

std::vector<long double> TGUIForm::CvPlotTimeSteps() {
    return CvTimeSteps(activeChannel_->ResultList(), activeChannel_->DeviceConf());
}

// Returns the charge header when the plot goes through ToolButton51Click, and an empty string
// otherwise.
std::string TGUIForm::BuildChargePlot() {
    Tmethodparameters& current = activeChannel_->ResultList().CurrentMethod;
    // Both conditions are needed: kind 7 with method position 2 goes by the charge plot choice,
    // while kind 7 with position 3, or another kind at position 2, takes the ordinary path below.
    if (resultView_->ResultViewKind() == kMixedModeKind &&
        method_set_values::ValueAt(current, kMethodPosition) <= 2)
        return ToolButton51Click();
    Guarded("compute the charge plot", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        Tmethodparameters& method = results.CurrentMethod;
        // The leading :: picks the free function; without it the name would find this member,
        // which takes no arguments.
        const std::string note = ::BuildChargePlot(
            results, method_set_values::ValueAt(method, kMethodPosition),
            resultView_->ResultViewKind(), ScanRateOf(method), containers_.ChargeData);
        if (!note.empty()) SetPanelText(kMainStatusPanel, note);
    });
    return "";
}

// Computes the plot picked on the result bars into ChargeData, then updates the labels to match.
// The header is declared outside the guarded block so it can be returned; it stays empty if
// nothing was computed.
std::string TGUIForm::ToolButton51Click() {
    std::string header;
    Guarded("compute the charge plot", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        const auto labels =
            ComputeExtraPlot(results, resultBars_->ChargePlotChoice(),
                             NominalChargeOf(results.CurrentMethod), resultView_->ResultViewKind(),
                             ScanRateOf(results.CurrentMethod), containers_.ChargeData);
        // Leaves only the lambda: labels and status text stay as they were, and the empty header
        // is returned.
        if (!labels) return;
        header = labels->chargeHeader;
        resultBars_->ShowChargePlotLabels(*labels);
        if (!labels->note.empty()) SetPanelText(kMainStatusPanel, labels->note);
    });
    return header;
}

// Recomputes the charge lines from the current method and view into the same ChargeData the charge
// plot uses. Only a note that isn't empty reaches the status panel, so an earlier text isn't
// wiped.
void TGUIForm::RefreshDerivedLines() {
    Guarded("compute the charge lines", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        Tmethodparameters& method = results.CurrentMethod;
        const std::string note = ::RefreshDerivedLines(
            results, method_set_values::ValueAt(method, kMethodPosition),
            resultView_->ResultViewKind(), ScanRateOf(method), containers_.ChargeData);
        if (!note.empty()) SetPanelText(kMainStatusPanel, note);
    });
}

void TGUIForm::IdensityToolButtonClick() {
    const bool down = resultBars_->IdensityToolButton()->isChecked();
    ApplyCurrentDensity(resultGraph_->Graphattributes(), down);
    // The visibility test comes first, so a hidden graph's settings aren't touched; a visible one
    // is redrawn only if ApplyChargeDensity returns true.
    if (peripheralGraph1_->isVisible() &&
        ApplyChargeDensity(peripheralGraph1_->Graphattributes(), down))
        peripheralGraph1_->Refresh();
    resultGraph_->Refresh();
}

void TGUIForm::EcorrToolButtonClick() {
    // A running channel keeps its method: only the view changes then.
    if (activeChannel_->State() != ChannelState::Measuring)
        Guarded("reload the stored method", [&] {
            methodPage_->ReloadStoredMethod(services_.programFolder / "kelvosoft.kmf");
        });
    // Comes after the reload and runs in every state, so the view follows the button during a
    // measurement too.
    ApplyCorrectedPotential(resultGraph_->Graphattributes(),
                            resultBars_->EcorrToolButton()->isChecked());
    resultGraph_->Refresh();
}

// The loop stops at 2, so the result is always 0, 1 or 2. The third button is never asked: with
// neither of the first two checked, button is 2 and selects PulseTransform(2).
void TGUIForm::ToolButton8Click() {
    std::int32_t button = 0;
    while (button < 2 && !resultBars_->PulseButton(button)->isChecked()) ++button;
    resultGraph_->Graphattributes().maxisoutlook.Yaxis.transform = PulseTransform(button);
    resultGraph_->Refresh();
}

// With two panes the zoom axes are fixed at 0 whatever the buttons say; otherwise they follow the
// first two axis buttons.
void TGUIForm::ToolButton4Click() {
    if (resultGraph_->DualPanes) {
        resultGraph_->SetZoomAxes(0);
        return;
    }
    resultGraph_->SetZoomAxes(ZoomAxesOf(resultBars_->AxisButton(0)->isChecked(),
                                         resultBars_->AxisButton(1)->isChecked()));
    resultGraph_->Refresh();
}

// DualPanes is set before SelectWindow so that the window is selected under the new setting, and
// the redraw comes last.
void TGUIForm::ToolButton23Click() {
    resultGraph_->DualPanes = resultBars_->AxisButton(2)->isChecked();
    if (resultGraph_->DualPanes) resultGraph_->SetZoomAxes(0);
    resultGraph_->SelectWindow();
    resultGraph_->Refresh();
}

// Smooths every result through SmoothResultList. The redraw is inside the guarded block, so it is
// skipped if smoothing throws.
void TGUIForm::SmoothdataExecute() {
    Guarded("smooth the data", [&] {
        SmoothResultList(activeChannel_->ResultList());
        resultGraph_->Refresh();
    });
}

// Enables the tools from the shared action rules. The two window commands also depend on the tool
// windows and on the result view's own controls, so the view must be up to date before this runs.
void TGUIForm::ApplyResultToolRules(const ActionRuleOutputs& rules) {
    setzoomAction_->setEnabled(rules.dataCommandsEnabled);
    setcorrectAction_->setEnabled(rules.dataCommandsEnabled);
    smoothdataAction_->setEnabled(rules.peakAndEditEnabled);
    const ResultViewControls& controls = resultView_->Controls();
    resultBars_->Setphase1()->setEnabled(
        ToolCommandEnabled(toolWindows_, ToolWindow::SetPhase, controls.setPhaseItem));
    resultBars_->CVplots1()->setEnabled(
        ToolCommandEnabled(toolWindows_, ToolWindow::CvPlots, controls.cvPlotsItem));
}
