/*
 * Puts the tool, analysis and edit commands on the main window's menus and keeps their state in
 * step with the action rules. One table describes the commands that open a window: the constructor
 * makes an action from each row, and ApplyRules walks the same rows to enable or hide them.
 * Commands that work on results directly are added by BuildResultActions and have their own rule
 * method. Both kinds are kept in one list and found again by object name, so the names must stay
 * unique and match the lookups. Window commands run through OpenToolWindow, which refreshes the
 * graph and the actions afterwards.
 */
#include "app/ui/tool_command_part.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/calibration_page.h"
#include "app/measurement_control.h"
#include "app/peak_markers.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/result_page.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"
#include "platform/clock.h"
#include "platform/scope_exit.h"
#include "service/record_backup.h"

namespace {

using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

// Chooses the menu a command joins. Options commands go before the entries already there; the
// others are appended.
enum class ToolMenu { Options, Tools, Analysis, Edit };

// One row per command that opens a window. The constructor reads the name, caption, window and
// menu; ApplyRules reads the name, window, rule and hides.
struct ToolCommand {
    // Becomes the action's object name, the key ToolAction searches by; the analysis group breaks
    // are chosen by it too.
    const char* name;
    const char* caption;
    ToolWindow window;
    ToolMenu menu;
    // The rule's flag; none: always.
    bool ActionRuleOutputs::*rule;
    // The rule shows or hides the command instead of enabling it.
    bool hides;
};

// Row order is menu order within each menu. The analysis rows must also stay grouped, since a
// separator is put before two of them and "Clear peaks" is placed relative to "ECNanalyse".
constexpr ToolCommand kToolCommands[] = {
    {"SetOptions", "Options", ToolWindow::Options, ToolMenu::Options,
     &ActionRuleOutputs::idleToolsEnabled, false},
    {"DeviceMaintenance", "Device maintenance", ToolWindow::DeviceMaintenance, ToolMenu::Tools,
     &ActionRuleOutputs::idleToolsEnabled, false},
    {"ServiceForm", "Service form", ToolWindow::ServiceForm, ToolMenu::Tools,
     &ActionRuleOutputs::serviceCommandsVisible, true},
    {"restoredevice", "Restore device", ToolWindow::RestoreDevice, ToolMenu::Tools,
     &ActionRuleOutputs::disconnectedToolsEnabled, false},
    {"Productiontest", "Production test", ToolWindow::ProductionTest, ToolMenu::Tools,
     &ActionRuleOutputs::serviceCommandsVisible, true},
    {"Performancetest", "Performance test", ToolWindow::PerformanceTest, ToolMenu::Tools,
     &ActionRuleOutputs::idleToolsEnabled, false},
    {"PulseGeneration", "Pulse Generator", ToolWindow::PulseGenerator, ToolMenu::Tools,
     &ActionRuleOutputs::idleToolsEnabled, false},
    {"MultiTessel32", "MultiTessel32", ToolWindow::MultiTessel32, ToolMenu::Tools,
     &ActionRuleOutputs::serviceCommandsVisible, true},
    {"CurrentInterrupt", "CurrentInterrupt", ToolWindow::CurrentInterrupt, ToolMenu::Tools,
     &ActionRuleOutputs::idleToolsEnabled, false},
    {"Verificationtest", "Verify performance", ToolWindow::VerificationTest, ToolMenu::Tools,
     &ActionRuleOutputs::serviceCommandsVisible, true},
    {"EquivalentCircuit", "Equivalent circuit", ToolWindow::EquivalentCircuit, ToolMenu::Analysis,
     nullptr, false},
    {"HarmonicsAnalysis", "Spectral analysis", ToolWindow::SpectralAnalysis, ToolMenu::Analysis,
     &ActionRuleOutputs::spectralEnabled, false},
    {"Corrosionlinsweep", "Corrosion rate", ToolWindow::CorrosionRate, ToolMenu::Analysis,
     &ActionRuleOutputs::corrosionEnabled, false},
    {"AdvancedpeakFind", "Peakfind advanced", ToolWindow::PeakSearch, ToolMenu::Analysis,
     &ActionRuleOutputs::peakAndEditEnabled, false},
    {"ManualPeakfind", "Manual peakfind", ToolWindow::ManualPeaks, ToolMenu::Analysis, nullptr,
     false},
    {"ECNanalyse", "Electrochemical noise", ToolWindow::NoiseAnalysis, ToolMenu::Analysis,
     &ActionRuleOutputs::transientToolsEnabled, false},
    {"AdvanvedEndpointfind", "Find Levels", ToolWindow::LevelSearch, ToolMenu::Analysis,
     &ActionRuleOutputs::transientToolsEnabled, false},
    {"SolarcellReport", "SolarcellReport", ToolWindow::SolarCell, ToolMenu::Analysis,
     &ActionRuleOutputs::solarCellEnabled, false},
    {"CurveFit", "Curve Fit", ToolWindow::CurveFit, ToolMenu::Analysis, nullptr, false},
    {"Electrolysisreport", "Electrolysisreport", ToolWindow::Electrolysis, ToolMenu::Analysis,
     &ActionRuleOutputs::transientToolsEnabled, false},
    {"Editdata", "Edit data", ToolWindow::EditData, ToolMenu::Edit,
     &ActionRuleOutputs::peakAndEditEnabled, false},
    {"SubtractIR", "Subtract ohmic drop", ToolWindow::SubtractOhmicDrop, ToolMenu::Edit,
     &ActionRuleOutputs::subtractIrEnabled, false},
};

// Where the analysis menu breaks into groups: before these commands.
bool StartsAnalysisGroup(const char* name) {
    // Compared as string_view so that the characters count; comparing the pointers would depend on
    // where the literals are stored.
    return std::string_view(name) == "AdvancedpeakFind" || std::string_view(name) == "ECNanalyse";
}

}  // namespace

// The order matters: the table's actions come first, then "Clear peaks", which is placed by one of
// them, and BuildResultActions last, because it looks up both. The argument has been moved from,
// so the body uses services_ only.
ToolCommandPart::ToolCommandPart(ToolCommandServices services) : services_(std::move(services)) {
    QMenu* options = nullptr;
    for (QAction* action : services_.window.menuBar()->actions())
        if (action->text() == "&Options") options = action->menu();
    // Goes in front of the help menu. BuildResultActions finds this menu again by its exact text,
    // ampersand included.
    QMenu* tools = new QMenu("&Tools", &services_.window);
    services_.window.menuBar()->insertMenu(&services_.helpMenu, tools);
    analysisPopupMenu_ = new QMenu(&services_.window);
    analysisPopupMenu_->setObjectName("analysisPopupMenu");
    // The analysis rules read the group of the current result as the menu opens.
    QObject::connect(analysisPopupMenu_, &QMenu::aboutToShow, analysisPopupMenu_,
                     [this] { services_.updateActions(); });
    // Taken once, before anything is inserted: putting each command before this same entry keeps
    // them in table order. A null entry, for an empty menu, makes insertAction append.
    QAction* firstOption = options->actions().isEmpty() ? nullptr : options->actions().front();
    for (const ToolCommand& command : kToolCommands) {
        auto* action = new QAction(command.caption, &services_.window);
        action->setObjectName(command.name);
        const ToolWindow window = command.window;
        QObject::connect(action, &QAction::triggered, action,
                         [this, window] { OpenToolWindow(window); });
        toolActions_.push_back(action);
        switch (command.menu) {
            case ToolMenu::Options:
                options->insertAction(firstOption, action);
                break;
            case ToolMenu::Tools:
                tools->addAction(action);
                break;
            case ToolMenu::Analysis:
                if (StartsAnalysisGroup(command.name)) analysisPopupMenu_->addSeparator();
                analysisPopupMenu_->addAction(action);
                break;
            case ToolMenu::Edit:
                services_.result.EditPopupMenu()->addAction(action);
                break;
        }
    }
    QAction* clearPeaks = new QAction("Clear peaks", &services_.window);
    clearPeaks->setObjectName("Clearpeaks1");
    QObject::connect(clearPeaks, &QAction::triggered, clearPeaks, [this] { Clearpeaks1Click(); });
    // Last of the peak group: before the separator that opens the noise group.
    const QList<QAction*> analysisItems = analysisPopupMenu_->actions();
    // The menu holds three commands, a separator (3), "AdvancedpeakFind" (4), "ManualPeakfind"
    // (5), a separator (6) and "ECNanalyse" (7). 7 - 1 = 6, so the action lands before the second
    // separator. It is not put in toolActions_, so ToolAction does not find it and ApplyRules
    // leaves it alone.
    analysisPopupMenu_->insertAction(
        analysisItems.at(analysisItems.indexOf(ToolAction("ECNanalyse")) - 1), clearPeaks);

    genericAnalysisAction_ = new QAction("Analysis", &services_.window);
    genericAnalysisAction_->setObjectName("GenericAnalysis");
    genericAnalysisAction_->setMenu(analysisPopupMenu_);
    QObject::connect(genericAnalysisAction_, &QAction::triggered, genericAnalysisAction_,
                     [this] { GenericAnalysisExecute(); });
    // The button name is spelled the same way here and in the findChild call below, whose result
    // is used without a null check; change both together.
    services_.result.ResultBars()->AddGraphActions({{genericAnalysisAction_, "analyisToolButton"}});
    // A click runs the analysis of the current result; the arrow opens the menu.
    services_.result.ResultBars()
        ->findChild<QToolButton*>("analyisToolButton")
        ->setPopupMode(QToolButton::MenuButtonPopup);
    BuildResultActions();
}

// A linear search by object name over the table's actions and those of BuildResultActions; nullptr
// when no name matches. Callers use the result directly, so a renamed action needs its lookups
// renamed too.
QAction* ToolCommandPart::ToolAction(const char* name) const {
    for (QAction* action : toolActions_)
        if (action->objectName() == name) return action;
    return nullptr;
}

// The way in for the table's commands and for the generic analysis. The current record is set
// before the window opens, since the equivalent-circuit window reads it; the calibration hook, the
// redraw and the action update follow once Open has returned. The hook may be empty.
void ToolCommandPart::OpenToolWindow(ToolWindow window) {
    // The equivalent-circuit window reads the program's current record: the active channel's.
    if (window == ToolWindow::EquivalentCircuit)
        InstrumentRecords().SetCurrentInstrumentRecord(&services_.activeChannel()->Record());
    services_.guarded("open the window", [&] { services_.toolWindows.Open(window); });
    // The service and test windows calibrate; the modal ones have closed by now.
    if (services_.calibrationMayHaveChanged) services_.calibrationMayHaveChanged();
    services_.result.ResultGraph()->Refresh();
    services_.updateActions();
}

// The method and technique of the active channel's current result choose the window. When none
// belongs to them, the automatic peak search runs instead. ApplyRules makes the same choice to
// decide whether the button is enabled, so the two must agree.
void ToolCommandPart::GenericAnalysisExecute() {
    TD_result& result = services_.activeChannel()->ResultList().GetCurrentResult();
    const std::optional<ToolWindow> window =
        GenericAnalysisWindow(method_set_values::ValueAt(result.MethodSet, kMethodPosition),
                              method_set_values::ValueAt(result.MethodSet, kTechniquePosition));
    if (window)
        OpenToolWindow(*window);
    else
        autopeakfindExecute();
}

// Runs after averaging or combining has succeeded, to bring the peak container in line with the
// active channel's results. The leading :: reaches the free function that this method's name
// hides.
void ToolCommandPart::ReloadAllPeaks() {
    services_.guarded("show the peaks", [&] {
        ::ReloadAllPeaks(services_.activeChannel()->ResultList(), services_.containers.peakdata);
    });
}

// Works on the active channel's result list and the shared peak container, whereas
// clearpeaksExecute hands its work to the result page.
void ToolCommandPart::Clearpeaks1Click() {
    services_.guarded("clear the peaks", [&] {
        ClearPeakMarkers(services_.activeChannel()->ResultList(), services_.containers.peakdata);
    });
}

// Each table row has had its action since construction, so the lookups cannot miss. An active
// channel is needed, because the generic analysis depends on its current result.
void ToolCommandPart::ApplyRules(const ActionRuleOutputs& rules) {
    for (const ToolCommand& command : kToolCommands) {
        QAction* action = ToolAction(command.name);
        // A row without a rule is allowed, and the null test must come first because a null member
        // pointer may not be applied. "CurveFit" gives true at once; "SetOptions" reads
        // rules.idleToolsEnabled.
        const bool allowed = command.rule == nullptr || rules.*command.rule;
        if (command.hides) {
            // For these rows the rule decides only whether the command is seen; whether it can be
            // used depends on the window being available. The other rows stay visible and combine
            // both in their enabled state.
            action->setVisible(allowed);
            action->setEnabled(services_.toolWindows.Available(command.window));
        } else {
            action->setEnabled(ToolCommandEnabled(services_.toolWindows, command.window, allowed));
        }
    }
    TD_result& result = services_.activeChannel()->ResultList().GetCurrentResult();
    // With data commands off the button is disabled whatever the result. With them on, a result
    // without a window leaves it enabled for the peak search, and one with a window enables it
    // only if that window is available.
    const std::optional<ToolWindow> generic =
        GenericAnalysisWindow(method_set_values::ValueAt(result.MethodSet, kMethodPosition),
                              method_set_values::ValueAt(result.MethodSet, kTechniquePosition));
    // Without a window of its own the result's analysis is the automatic peak search.
    genericAnalysisAction_->setEnabled(rules.dataCommandsEnabled &&
                                       (!generic || services_.toolWindows.Available(*generic)));
    // The table does not hold the actions of BuildResultActions, so they are handled separately.
    ApplyResultActionRules(rules);
}

// Adds the commands that act without opening a tool window. It runs at the end of the constructor,
// as it places its actions relative to "AdvancedpeakFind" and "Clearpeaks1" and looks for the
// Tools menu.
void ToolCommandPart::BuildResultActions() {
    // Makes an action, connects it to a member function and registers it for ToolAction. Placing
    // it on a menu is left to the caller.
    const auto add = [this](const char* name, const char* caption,
                            void (ToolCommandPart::*command)()) {
        auto* action = new QAction(caption, &services_.window);
        action->setObjectName(name);
        // The member pointer is captured by value because the connection outlives this call. The
        // action update waits until the command has returned.
        QObject::connect(action, &QAction::triggered, action, [this, command] {
            (this->*command)();
            services_.updateActions();
        });
        toolActions_.push_back(action);
        return action;
    };
    QAction* peakfind =
        add("autopeakfind", "Peakfind automatic", &ToolCommandPart::autopeakfindExecute);
    analysisPopupMenu_->insertAction(ToolAction("AdvancedpeakFind"), peakfind);
    // Not on any menu of its own elsewhere; it sits beside "Clear peaks", whose markers it
    // also takes away.
    QAction* clearAll = add("clearpeaks", "Clear all peaks", &ToolCommandPart::clearpeaksExecute);
    // The menu itself is searched because "Clearpeaks1" is not in toolActions_. The action goes
    // before whatever follows it, here the separator of the noise group; with nothing after it,
    // nullptr appends.
    const QList<QAction*> analysisItems = analysisPopupMenu_->actions();
    for (qsizetype i = 0; i < analysisItems.size(); ++i)
        if (analysisItems[i]->objectName() == "Clearpeaks1") {
            analysisPopupMenu_->insertAction(
                i + 1 < analysisItems.size() ? analysisItems[i + 1] : nullptr, clearAll);
            break;
        }

    // The table's edit commands are already on this menu, so the separator sets them apart from
    // the commands below.
    QMenu* edit = services_.result.EditPopupMenu();
    edit->addSeparator();
    edit->addAction(add("Averagescans", "Average scans", &ToolCommandPart::AveragescansExecute));
    edit->addAction(
        add("Subtractoverlay", "Subtract overlay[1]", &ToolCommandPart::SubtractoverlayExecute));
    edit->addAction(add("Addoverlay", "Add overlay[1]", &ToolCommandPart::AddoverlayExecute));
    QAction* swap =
        add("SwaptoAmplitude", "SwapToAmnplitude ", &ToolCommandPart::SwaptoAmplitudeExecute);
    // Qt turns the check mark before it emits triggered, which SwaptoAmplitudeExecute relies on
    // when it reads the new state.
    swap->setCheckable(true);
    edit->addAction(swap);

    // The table's tool commands were added earlier, so "Calibrate" comes last on the menu.
    for (QAction* menu : services_.window.menuBar()->actions())
        if (menu->text() == "&Tools" && menu->menu() != nullptr)
            menu->menu()->addAction(
                add("Calibrate", "Calibrate", &ToolCommandPart::CalibrateExecute));
}

// Reached from its own menu entry and, through GenericAnalysisExecute, from the toolbar button
// when the result has no analysis window.
void ToolCommandPart::autopeakfindExecute() { services_.result.FindPeaksInEveryResult(); }

void ToolCommandPart::clearpeaksExecute() { services_.result.ClearAllPeaks(); }

// The peaks are reloaded only when the page reports that it averaged; otherwise they stay as they
// are.
void ToolCommandPart::AveragescansExecute() {
    if (services_.result.AverageScans()) ReloadAllPeaks();
}

// The flag passed to the page chooses the operation: true subtracts the overlay, and
// AddoverlayExecute passes false to add it.
void ToolCommandPart::SubtractoverlayExecute() {
    if (services_.result.CombineWithOverlay(true)) ReloadAllPeaks();
}

void ToolCommandPart::AddoverlayExecute() {
    if (services_.result.CombineWithOverlay(false)) ReloadAllPeaks();
}

void ToolCommandPart::SwaptoAmplitudeExecute() {
    // The check mark has already turned: checked now means the amplitudes are asked for.
    services_.result.ShowAmplitudes(ToolAction("SwaptoAmplitude")->isChecked());
}

// Locks the window's controls, backs up the record, runs the calibration and reports the result.
// The locked areas are enabled again as the method returns, before the action that called it
// updates the rules.
void ToolCommandPart::CalibrateExecute() {
    // The routines run inside the instrument: while the window stays alive, no command of the
    // user may reach it (nor "Calibrate" start again).
    std::vector<QWidget*> locked;
    for (QWidget* area :
         {static_cast<QWidget*>(services_.window.menuBar()), services_.window.centralWidget()})
        if (area != nullptr) locked.push_back(area);
    // Direct children are enough: a tool bar inside the central widget is disabled along with it.
    for (QToolBar* bar : services_.window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        locked.push_back(bar);
    // Areas that were already disabled leave the list, otherwise the unlock below would enable
    // something that was off before the calibration.
    std::erase_if(locked, [](QWidget* area) { return !area->isEnabled(); });
    for (QWidget* area : locked) area->setEnabled(false);
    // Runs on every way out of the method, an exception included. It is declared after the list it
    // refers to, so it is destroyed first and the list is still there.
    const platform::ScopeExit unlock{[&locked]() noexcept {
        for (QWidget* area : locked) area->setEnabled(true);
    }};
    services_.guarded("calibrate the instrument", [&] {
        Ttorvane0& channel = *services_.activeChannel();
        // The routines replace the instrument's constants and the read-back the record's,
        // typed ones too: the record is kept first, and nothing runs when it cannot be.
        const std::filesystem::path backup = BackupInstrumentRecord(
            channel.Record(), services_.programFolder, services_.clock.Now());
        ChannelCalibrationCommands commands(channel);
        RunInternalCalibration(commands, services_.clock, services_.showStatus);
        // Reached only when the calibration returns normally; the notice about the backup is part
        // of the same message, so a later status does not replace it.
        services_.showStatus(std::string(kCalibrationFinishedText) + ". " + BackupNotice(backup));
    });
    // Still inside the lock, as the unlock waits for the end of the method. The hook may be empty.
    if (services_.calibrationMayHaveChanged) services_.calibrationMayHaveChanged();
}

// Covers the actions BuildResultActions registered; each must exist, since the lookups are used
// unchecked. "SwaptoAmplitude" is shown or hidden by its rule, while the others stay visible and
// are enabled or disabled.
void ToolCommandPart::ApplyResultActionRules(const ActionRuleOutputs& rules) {
    for (const char* name : {"autopeakfind", "clearpeaks"})
        ToolAction(name)->setEnabled(rules.peakAndEditEnabled);
    for (const char* name : {"Averagescans", "Subtractoverlay", "Addoverlay"})
        ToolAction(name)->setEnabled(rules.dataCommandsEnabled);
    ToolAction("SwaptoAmplitude")->setVisible(rules.serviceCommandsVisible);
    ToolAction("Calibrate")->setEnabled(rules.idleToolsEnabled);
}
