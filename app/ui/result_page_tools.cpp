// The result page's view tools: "Idens", "Ecor", the pulse views, the zoom axes, the second axis
// window, the graph styles, point editing, "Smooth all data" and the graph menu's "Set phase"
// and "CV plots".

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

#include "app/charge_tools.h"
#include "app/graph_view_tools.h"
#include "app/measurement_control.h"
#include "app/peak_markers.h"
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/result_page.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/win2d.h"
#include "numerics/smooth_unit.h"

namespace {

// The Graphstyle1 value shared by "3D" and "3Di"; ToolButton5Click writes 0 to the extra graphs
// for the plain style.
constexpr std::int32_t kThreeDimensionalStyle = 1;

}  // namespace

// Needs the bars to exist already, as it connects their buttons. It also creates the actions and
// menus that SetzoomExecute, SetcorrectExecute and ApplyRules use without a null check, so it has
// to run before them.
void ResultPage::ConnectTools() {
    connect(resultBars_->IdensityToolButton(), &QToolButton::clicked, this,
            [this] { IdensityToolButtonClick(); });
    connect(resultBars_->EcorrToolButton(), &QToolButton::clicked, this,
            [this] { EcorrToolButtonClick(); });
    // The three pulse buttons share one handler, which finds out for itself which of them is down.
    // The first two axis buttons below do the same.
    for (std::int32_t i = 0; i < 3; ++i)
        connect(resultBars_->PulseButton(i), &QToolButton::clicked, this,
                [this] { ToolButton8Click(); });
    for (std::int32_t i = 0; i < 2; ++i)
        connect(resultBars_->AxisButton(i), &QToolButton::clicked, this,
                [this] { ToolButton4Click(); });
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
    // An action group is exclusive by default, so checking "Zm" unchecks "Cor" and the reverse.
    // "Zm" starts checked.
    auto* editMode = new QActionGroup(this);
    editMode->addAction(setzoomAction_);
    editMode->addAction(setcorrectAction_);
    // Connected to triggered and not to toggled: the handlers call setChecked themselves, which
    // emits toggled but not triggered, so they are not entered a second time.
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
    // The enable rules are told from this connection, not from SmoothdataExecute, so code that
    // calls the method directly has to report the change itself.
    connect(smoothdataAction_, &QAction::triggered, this, [this] {
        SmoothdataExecute();
        links_.commandsChanged();
    });
    auto* edit = new QAction("Edit", this);
    edit->setObjectName("EditMenuAction");
    edit->setMenu(editPopupMenu_);
    resultBars_->AddGraphActions({{setzoomAction_, "ToolButtonzoom"},
                                  {setcorrectAction_, "ToolButtonCorrect"},
                                  {edit, "editToolButton"}});
}

void ResultPage::ToolButton5Click() {
    // The result graph's flat style depends on the view chosen by the set-up, while the extra
    // graphs below take style 0 in every view.
    resultGraph_->Graphattributes().mlegends.Graphstyle1 =
        TwoDimensionalStyle(view_->BiStatView(), view_->MixedModeView());
    resultGraph_->Refresh();
    for (TZtGraph* extra : {peripheralGraph1_, peripheralGraph2_}) {
        extra->Graphattributes().mlegends.Graphstyle1 = 0;
        extra->Refresh();
    }
}

void ResultPage::ToolButton6Click() { ShowThreeDimensional(false); }

void ResultPage::ToolButton3DiClick() { ShowThreeDimensional(true); }

// Both buttons set the same style and differ in the z source alone: pressing "3Di" after "3D"
// leaves Graphstyle1 at 1 and changes the flag from false to true. The flag has to be set after
// SelectWindow, or the new window's starting value would replace it.
void ResultPage::ShowThreeDimensional(bool zFromLineNumber) {
    for (TZtGraph* graph : {resultGraph_, peripheralGraph1_, peripheralGraph2_}) {
        graph->Graphattributes().mlegends.Graphstyle1 = kThreeDimensionalStyle;
        // A new style makes a new plot window, which starts with z from the points.
        graph->SelectWindow();
        graph->SetZFromLineNumber(zFromLineNumber);
        graph->Refresh();
    }
}

// Checks the action itself, so a call from code leaves the buttons in the same state as a click.
// The menu passed on is null until GiveGraphsOptionMenu has run.
void ResultPage::SetzoomExecute() {
    setzoomAction_->setChecked(true);
    resultGraph_->SetPointEditMode(false);
    resultGraph_->SetPopupMenu(graphOptionMenu_);
}

// The counterpart of SetzoomExecute: the edit mode and the pop-up menu change together, so "Delete
// Point" is offered while a point can be picked for editing.
void ResultPage::SetcorrectExecute() {
    setcorrectAction_->setChecked(true);
    resultGraph_->SetPointEditMode(true);
    resultGraph_->SetPopupMenu(deletePointMenu_);
}

void ResultPage::DE1Click() {
    links_.guarded("delete the point", [&] {
        TZtContainer* data = resultGraph_->DataContainer();
        const win2d& plot = resultGraph_->PlotWindow();
        // Line and row are copied before the deletion because plot is a reference into the graph,
        // whose pick may change when the point goes. Lines count from 1, so a picked line of 0 or
        // one beyond LineCount gives no result.
        const std::int32_t line = plot.PickedLine;
        const std::int32_t row = plot.PickedRow;
        auto* result = data != nullptr && line >= 1 && line <= data->LineCount()
                           ? dynamic_cast<TD_result*>(data->GetLine(line))
                           : nullptr;
        // The point count shows whether the graph really deleted something: 200 before and 199
        // after goes on to the point's own curves, 200 and 200 stops. A line that is not a
        // TD_result still goes to the graph for deletion, but has no point curves to follow.
        const std::int32_t rowsBefore = result != nullptr ? result->Count() : 0;
        resultGraph_->DeleteSelectedPoint();
        // The graph refuses some deletions (a recording curve, no marked point); the point's
        // own curves go only with the point.
        if (result == nullptr || result->Count() == rowsBefore) return;
        result->DeletePointCurves(row);
        // Reached after a real deletion, when the result's point curves have changed too, so
        // whatever shows the peripheral data is told.
        containers_.peripheraldata.Notify(TZtContainer::kNotifyChanged);
    });
}

void ResultPage::Setphase1Click() {
    links_.guarded("open the phase window", [&] { toolWindows_.Open(ToolWindow::SetPhase); });
}

void ResultPage::CVplots1Click() {
    links_.guarded("open the CV plots", [&] { toolWindows_.Open(ToolWindow::CvPlots); });
}

std::vector<long double> ResultPage::CvPlotTimeSteps() {
    return CvTimeSteps(Channel().ResultList(), Channel().DeviceConf());
}

QAction* ResultPage::InvertXAxisAction() const { return resultBars_->InvertXaxis1(); }

// trigger() flips the checkable item and emits triggered, so what is connected to the menu item
// runs as if the user had chosen it; setChecked would not emit that signal.
void ResultPage::InvertXaxis1Click() { InvertXAxisAction()->trigger(); }

void ResultPage::IdensityToolButtonClick() {
    // clicked arrives after the button has changed state, so this is the new state.
    const bool down = resultBars_->IdensityToolButton()->isChecked();
    ApplyCurrentDensity(resultGraph_->Graphattributes(), down);
    // The visibility test comes first, so a hidden extra graph keeps its attributes untouched. A
    // visible one is redrawn when ApplyChargeDensity returns true.
    if (peripheralGraph1_->isVisible() &&
        ApplyChargeDensity(peripheralGraph1_->Graphattributes(), down))
        peripheralGraph1_->Refresh();
    resultGraph_->Refresh();
}

void ResultPage::EcorrToolButtonClick() {
    // A running channel keeps its method: only the view changes then.
    if (Channel().State() != ChannelState::Measuring)
        links_.guarded("reload the stored method", [&] { links_.reloadStoredMethod(); });
    // Comes after the reload, so the correction is applied to the attributes as the reload left
    // them. If the reload throws, guarded reports it and the view still follows the button.
    ApplyCorrectedPotential(resultGraph_->Graphattributes(),
                            resultBars_->EcorrToolButton()->isChecked());
    resultGraph_->Refresh();
}

void ResultPage::ToolButton8Click() {
    // Stops at the first button that is down: with button 1 down the loop ends at 1. The third is
    // not tested, so 2 also stands for no button down, and the index stays within 0 to 2.
    std::int32_t button = 0;
    while (button < 2 && !resultBars_->PulseButton(button)->isChecked()) ++button;
    resultGraph_->Graphattributes().maxisoutlook.Yaxis.transform = PulseTransform(button);
    resultGraph_->Refresh();
}

void ResultPage::ToolButton4Click() {
    // While two panes are shown the zoom axes are held at 0, whatever the first two axis buttons
    // say; otherwise the pair of button states decides.
    if (resultGraph_->DualPanes) {
        resultGraph_->SetZoomAxes(0);
        return;
    }
    resultGraph_->SetZoomAxes(ZoomAxesOf(resultBars_->AxisButton(0)->isChecked(),
                                         resultBars_->AxisButton(1)->isChecked()));
    resultGraph_->Refresh();
}

void ResultPage::ToolButton23Click() {
    // The flag is set before SelectWindow, so the window is chosen with the new pane setting in
    // place, and the redraw comes last.
    resultGraph_->DualPanes = resultBars_->AxisButton(2)->isChecked();
    if (resultGraph_->DualPanes) resultGraph_->SetZoomAxes(0);
    resultGraph_->SelectWindow();
    resultGraph_->Refresh();
}

void ResultPage::SmoothdataExecute() {
    // The smoothing is handed over as a callback, so MeasureShownPeaksAgain can note the shown
    // peaks before the curves change and measure them afterwards. The redraw is inside the guarded
    // handler and is skipped if either step throws.
    links_.guarded("smooth the data", [&] {
        // Peaks already shown were measured on the unsmoothed curves.
        MeasureShownPeaksAgain(Channel().ResultList(), containers_.peakdata,
                               [&] { SmoothResultList(Channel().ResultList()); });
        resultGraph_->Refresh();
    });
}

// The states are worked out at the moment of the call, so a newly installed opener or a changed
// view takes effect on the menu items when this runs again.
void ResultPage::ApplyRules(const ActionRuleOutputs& rules) {
    setzoomAction_->setEnabled(rules.dataCommandsEnabled);
    setcorrectAction_->setEnabled(rules.dataCommandsEnabled);
    smoothdataAction_->setEnabled(rules.peakAndEditEnabled);
    const ResultViewControls& controls = view_->Controls();
    // Two conditions meet here: the tool window's opener and the view's own flag for the item.
    resultBars_->Setphase1()->setEnabled(
        ToolCommandEnabled(toolWindows_, ToolWindow::SetPhase, controls.setPhaseItem));
    resultBars_->CVplots1()->setEnabled(
        ToolCommandEnabled(toolWindows_, ToolWindow::CvPlots, controls.cvPlotsItem));
}
