// The result commands of the analysis and edit menus that work on the active channel's results
// themselves (peak search on every result, clearing every peak, averaging, overlay arithmetic,
// the amplitude view of impedance points) and the Tools menu's "Calibrate".

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/calibration_page.h"
#include "app/peak_markers.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_status_bar.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/scope_exit.h"

namespace {

constexpr std::int32_t kImpedanceGroup = 4;

// The status note of "Average scans" on the scans (numbered as before averaging) that were not
// of scan 1's point count.
std::string LeftOutOfTheMean(const std::vector<std::int32_t>& kept, std::int32_t points) {
    std::string numbers;
    for (std::int32_t k : kept) numbers += (numbers.empty() ? "" : ", ") + platform::IntToStr(k);
    const bool one = kept.size() == 1;
    return (one ? "Scan " + numbers + " was" : "Scans " + numbers + " were") +
           " kept, not averaged: " +
           (one ? "its point count differs" : "their point counts differ") + " from scan 1's (" +
           platform::IntToStr(points) + ").";
}

std::string KeptAtAZeroDivisor(std::int32_t kept) {
    return (kept == 1 ? std::string("1 point was") : platform::IntToStr(kept) + " points were") +
           " kept as measured: the overlay is 0 there and cannot divide.";
}

}  // namespace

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

    editPopupMenu_->addSeparator();
    editPopupMenu_->addAction(add("Averagescans", "Average scans", &TGUIForm::AveragescansExecute));
    editPopupMenu_->addAction(
        add("Subtractoverlay", "Subtract overlay[1]", &TGUIForm::SubtractoverlayExecute));
    editPopupMenu_->addAction(add("Addoverlay", "Add overlay[1]", &TGUIForm::AddoverlayExecute));
    QAction* swap = add("SwaptoAmplitude", "SwapToAmnplitude ", &TGUIForm::SwaptoAmplitudeExecute);
    swap->setCheckable(true);
    editPopupMenu_->addAction(swap);

    for (QAction* menu : menuBar()->actions())
        if (menu->text() == "&Tools" && menu->menu() != nullptr)
            menu->menu()->addAction(add("Calibrate", "Calibrate", &TGUIForm::CalibrateExecute));
}

void TGUIForm::autopeakfindExecute() {
    Guarded("find the peaks", [&] {
        FindPeaksInEveryResult(activeChannel_->ResultList(), containers_.peakdata,
                               activeChannel_->OptionResults());
    });
    resultGraph_->Refresh();
}

void TGUIForm::clearpeaksExecute() {
    Guarded("clear the peaks",
            [&] { ClearAllPeaks(activeChannel_->ResultList(), containers_.peakdata); });
}

void TGUIForm::AveragescansExecute() {
    TkxResultlist& results = activeChannel_->ResultList();
    // The mean is taken only from a first scan of two points or more; the other scans then
    // must not go either.
    if (results.Count() > 1 && results.GetResult(1).Count() < 2) {
        messages_.ShowMessage(platform::MessageKind::Information,
                              "The first scan has fewer than two points, so there is nothing to "
                              "average; the scans were left as they were.");
        return;
    }
    Guarded("average the scans", [&] {
        const std::int32_t count = results.Count();
        const std::int32_t points = count > 0 ? results.GetResult(1).Count() : 0;
        const std::vector<std::int32_t> averaged = results.AverageScans();
        resultGraph_->Refresh();
        // Only the scans in the mean make way for it; a scan of another length holds measured
        // points nothing else keeps.
        for (auto k = averaged.rbegin(); k != averaged.rend() && *k > 1; ++k)
            results.DeleteResult(*k);
        results.RefreshScanList();
        if (averaged.empty()) return;
        std::vector<std::int32_t> kept;
        for (std::int32_t k = 2; k <= count; ++k)
            if (std::find(averaged.begin(), averaged.end(), k) == averaged.end()) kept.push_back(k);
        if (!kept.empty()) SetPanelText(kMainStatusPanel, LeftOutOfTheMean(kept, points));
    });
    ReloadAllPeaks();
}

void TGUIForm::SubtractoverlayExecute() { CombineWithOverlay(true); }

void TGUIForm::AddoverlayExecute() { CombineWithOverlay(false); }

void TGUIForm::CombineWithOverlay(bool subtract) {
    TZtContainer& overlays = containers_.overlayresultdata;
    if (overlays.LineCount() < 1 || overlays.GetLine(1)->Count() < 2) {
        messages_.ShowMessage(platform::MessageKind::Information,
                              "There is no overlay curve to use (load one on the \"Olay\" page "
                              "first); the scans were left as they were.");
        return;
    }
    Guarded(subtract ? "subtract the overlay" : "add the overlay", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        const TZtLine& line = *overlays.GetLine(1);
        if (subtract) {
            const std::int32_t kept =
                results.SubtractOverlay(line, CurrentGroup() == kImpedanceGroup);
            if (kept > 0) SetPanelText(kMainStatusPanel, KeptAtAZeroDivisor(kept));
        } else
            results.AddOverlay(line);
        results.NotifyContainers();
    });
    resultGraph_->Refresh();
    ReloadAllPeaks();
}

void TGUIForm::SwaptoAmplitudeExecute() {
    // The check mark has already turned: checked now means the amplitudes are asked for.
    QAction* swap = ToolAction("SwaptoAmplitude");
    Guarded("swap the impedance view",
            [&] { activeChannel_->DataManager().ShowFreqOrAmplitude(swap->isChecked()); });
    resultGraph_->Refresh();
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
