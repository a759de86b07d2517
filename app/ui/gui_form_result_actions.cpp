// The result commands of the analysis and edit menus, which the result page carries out on the
// active channel's results (peak search on every result, clearing every peak, averaging, overlay
// arithmetic, the amplitude view of impedance points), and the Tools menu's "Calibrate".

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <string>
#include <vector>

#include "app/calibration_page.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/result_page.h"
#include "channel/torvane0.h"
#include "platform/scope_exit.h"

void TGUIForm::BuildResultActions() {
    const auto add = [this](const char* name, const char* caption, void (TGUIForm::*command)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, command] {
            (this->*command)();
            UpdateActions();
        });
        toolActions_.push_back(action);
        return action;
    };
    QAction* peakfind = add("autopeakfind", "Peakfind automatic", &TGUIForm::autopeakfindExecute);
    analysisPopupMenu_->insertAction(ToolAction("AdvancedpeakFind"), peakfind);
    // Not on any menu of its own elsewhere; it sits beside "Clear peaks", whose markers it
    // also takes away.
    QAction* clearAll = add("clearpeaks", "Clear all peaks", &TGUIForm::clearpeaksExecute);
    const QList<QAction*> analysisItems = analysisPopupMenu_->actions();
    for (qsizetype i = 0; i < analysisItems.size(); ++i)
        if (analysisItems[i]->objectName() == "Clearpeaks1") {
            analysisPopupMenu_->insertAction(
                i + 1 < analysisItems.size() ? analysisItems[i + 1] : nullptr, clearAll);
            break;
        }

    QMenu* edit = resultPage_->EditPopupMenu();
    edit->addSeparator();
    edit->addAction(add("Averagescans", "Average scans", &TGUIForm::AveragescansExecute));
    edit->addAction(
        add("Subtractoverlay", "Subtract overlay[1]", &TGUIForm::SubtractoverlayExecute));
    edit->addAction(add("Addoverlay", "Add overlay[1]", &TGUIForm::AddoverlayExecute));
    QAction* swap = add("SwaptoAmplitude", "SwapToAmnplitude ", &TGUIForm::SwaptoAmplitudeExecute);
    swap->setCheckable(true);
    edit->addAction(swap);

    for (QAction* menu : menuBar()->actions())
        if (menu->text() == "&Tools" && menu->menu() != nullptr)
            menu->menu()->addAction(add("Calibrate", "Calibrate", &TGUIForm::CalibrateExecute));
}

void TGUIForm::autopeakfindExecute() { resultPage_->FindPeaksInEveryResult(); }

void TGUIForm::clearpeaksExecute() { resultPage_->ClearAllPeaks(); }

void TGUIForm::AveragescansExecute() {
    if (resultPage_->AverageScans()) ReloadAllPeaks();
}

void TGUIForm::SubtractoverlayExecute() {
    if (resultPage_->CombineWithOverlay(true)) ReloadAllPeaks();
}

void TGUIForm::AddoverlayExecute() {
    if (resultPage_->CombineWithOverlay(false)) ReloadAllPeaks();
}

void TGUIForm::SwaptoAmplitudeExecute() {
    // The check mark has already turned: checked now means the amplitudes are asked for.
    resultPage_->ShowAmplitudes(ToolAction("SwaptoAmplitude")->isChecked());
}

void TGUIForm::CalibrateExecute() {
    // The routines run inside the instrument: while the window stays alive, no command of the
    // user may reach it (nor "Calibrate" start again).
    std::vector<QWidget*> locked;
    for (QWidget* area : {static_cast<QWidget*>(menuBar()), centralWidget()})
        if (area != nullptr) locked.push_back(area);
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) locked.push_back(bar);
    std::erase_if(locked, [](QWidget* area) { return !area->isEnabled(); });
    for (QWidget* area : locked) area->setEnabled(false);
    const platform::ScopeExit unlock{[&locked]() noexcept {
        for (QWidget* area : locked) area->setEnabled(true);
    }};
    Guarded("calibrate the instrument", [&] {
        ChannelCalibrationCommands commands(*activeChannel_);
        RunInternalCalibration(commands, services_.clock, [this](const std::string& text) {
            SetPanelText(kMainStatusPanel, text);
        });
    });
}

void TGUIForm::ApplyResultActionRules(const ActionRuleOutputs& rules) {
    for (const char* name : {"autopeakfind", "clearpeaks"})
        ToolAction(name)->setEnabled(rules.peakAndEditEnabled);
    for (const char* name : {"Averagescans", "Subtractoverlay", "Addoverlay"})
        ToolAction(name)->setEnabled(rules.dataCommandsEnabled);
    ToolAction("SwaptoAmplitude")->setVisible(rules.serviceCommandsVisible);
    ToolAction("Calibrate")->setEnabled(rules.idleToolsEnabled);
}
