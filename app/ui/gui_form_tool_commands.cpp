// The tool, analysis and service commands: the Options and Tools menus, the result page's
// analysis and edit menus, and the peak markers. Each window opens through ToolWindows(); a
// command whose window is not installed stays disabled.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <optional>
#include <string_view>
#include <vector>

#include "app/peak_markers.h"
#include "app/tool_windows.h"
#include "app/ui/gui_form.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"

namespace {

using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

// Tells BuildToolCommands() where an action goes. The Options and Edit menus exist before it runs;
// the Tools and Analysis menus are made by it.
enum class ToolMenu { Options, Tools, Analysis, Edit };

// One row of the command table. The name becomes the action's object name, by which ToolAction()
// finds it again, so it must be unique. The rule is a pointer to a bool member of
// ActionRuleOutputs, which lets one expression in ApplyToolRules() read a different flag for each
// row.
struct ToolCommand {
    const char* name;
    const char* caption;
    ToolWindow window;
    ToolMenu menu;
    // The rule's flag; none: always.
    bool ActionRuleOutputs::*rule;
    // The rule shows or hides the command instead of enabling it.
    bool hides;
};

// Within each menu the commands appear in the order of these rows. The names "AdvancedpeakFind"
// and "ECNanalyse" are also used in code below, to place the separators and "Clear peaks", so
// renaming or moving those rows changes the layout of the analysis menu.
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
    // The string_view makes this a comparison of the texts; comparing the bare pointers would
    // compare addresses.
    return std::string_view(name) == "AdvancedpeakFind" || std::string_view(name) == "ECNanalyse";
}

}  // namespace

// Makes one action for each table row and puts it in its menu, then adds the two commands that
// have no row, "Clear peaks" and "Analysis". It needs the menu bar, the Help entry and the result
// page to be in place, and is meant to run once: a second run would add every command again.
// ApplyToolRules() can only run after it, since that looks up the actions made here.
void TGUIForm::BuildToolCommands() {
    QMenu* options = nullptr;
    // The menu is found by its exact text, mnemonic sign included, so it must already stand in the
    // menu bar under this caption.
    for (QAction* action : menuBar()->actions())
        if (action->text() == "&Options") options = action->menu();
    QMenu* tools = new QMenu("&Tools", this);
    menuBar()->insertMenu(helpMenuAction_, tools);
    analysisPopupMenu_ = new QMenu(this);
    analysisPopupMenu_->setObjectName("analysisPopupMenu");
    // The analysis rules read the group of the current result as the menu opens.
    connect(analysisPopupMenu_, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    // Taken before the loop, so that it stays the entry that was first at the start. Each command
    // is inserted in front of it, which puts the new ones at the top in table order. In an empty
    // menu it is null, and insertAction() then appends.
    QAction* firstOption = options->actions().isEmpty() ? nullptr : options->actions().front();
    for (const ToolCommand& command : kToolCommands) {
        auto* action = new QAction(command.caption, this);
        action->setObjectName(command.name);
        // Copied so that the lambda holds the value itself and no reference to the loop variable.
        const ToolWindow window = command.window;
        connect(action, &QAction::triggered, this, [this, window] { OpenToolWindow(window); });
        // ToolAction() searches this list; it has to be filled before the lookup of "ECNanalyse"
        // below.
        toolActions_.push_back(action);
        switch (command.menu) {
            case ToolMenu::Options:
                options->insertAction(firstOption, action);
                break;
            case ToolMenu::Tools:
                tools->addAction(action);
                break;
            case ToolMenu::Analysis:
                // The separator goes in just before the group's first command, so the entry ahead
                // of "ECNanalyse" is a separator, which the placing of "Clear peaks" counts on.
                if (StartsAnalysisGroup(command.name)) analysisPopupMenu_->addSeparator();
                analysisPopupMenu_->addAction(action);
                break;
            case ToolMenu::Edit:
                resultPage_->EditPopupMenu()->addAction(action);
                break;
        }
    }
    QAction* clearPeaks = new QAction("Clear peaks", this);
    clearPeaks->setObjectName("Clearpeaks1");
    connect(clearPeaks, &QAction::triggered, this, [this] { Clearpeaks1Click(); });
    // Last of the peak group: before the separator that opens the noise group.
    const QList<QAction*> analysisItems = analysisPopupMenu_->actions();
    // Traced with the table above: three commands, a separator, the two peak commands and a
    // separator take the places 0 to 6, and "ECNanalyse" has place 7. 7 - 1 = 6 is the separator,
    // so "Clear peaks" is inserted at 6 and the separator moves to 7.
    analysisPopupMenu_->insertAction(
        analysisItems.at(analysisItems.indexOf(ToolAction("ECNanalyse")) - 1), clearPeaks);

    genericAnalysisAction_ = new QAction("Analysis", this);
    genericAnalysisAction_->setObjectName("GenericAnalysis");
    genericAnalysisAction_->setMenu(analysisPopupMenu_);
    connect(genericAnalysisAction_, &QAction::triggered, this,
            [this] { GenericAnalysisExecute(); });
    // Has to come before the findChild() below, which looks for the button under the same name.
    resultPage_->ResultBars()->AddGraphActions({{genericAnalysisAction_, "analyisToolButton"}});
    // A click runs the analysis of the current result; the arrow opens the menu.
    resultPage_->ResultBars()
        ->findChild<QToolButton*>("analyisToolButton")
        ->setPopupMode(QToolButton::MenuButtonPopup);
    BuildResultActions();
}

// Knows the actions of the table rows only. "Clear peaks" and "Analysis" are not in the list, so
// their names give null, like an unknown one.
QAction* TGUIForm::ToolAction(const char* name) const {
    for (QAction* action : toolActions_)
        if (action->objectName() == name) return action;
    return nullptr;
}

void TGUIForm::OpenToolWindow(ToolWindow window) {
    // The equivalent-circuit window reads the program's current record: the active channel's.
    if (window == ToolWindow::EquivalentCircuit)
        InstrumentRecords().SetCurrentInstrumentRecord(&activeChannel_->Record());
    Guarded("open the window", [&] { toolWindows_.Open(window); });
    // The graph and the enabled commands are brought up to date once Open() has returned, since
    // tools such as the data editor can change what both are based on.
    resultPage_->ResultGraph()->Refresh();
    UpdateActions();
}

void TGUIForm::GenericAnalysisExecute() {
    TD_result& result = activeChannel_->ResultList().GetCurrentResult();
    // The choice rests on the method stored with the result, not on the one in the method page, so
    // an older scan is analysed by the technique it was measured with.
    const std::optional<ToolWindow> window =
        GenericAnalysisWindow(method_set_values::ValueAt(result.MethodSet, kMethodPosition),
                              method_set_values::ValueAt(result.MethodSet, kTechniquePosition));
    if (window)
        OpenToolWindow(*window);
    else
        autopeakfindExecute();
}

void TGUIForm::ReloadAllPeaks() {
    // The leading :: selects the free function. Without it the name would find this member, which
    // takes no arguments.
    Guarded("show the peaks",
            [&] { ::ReloadAllPeaks(activeChannel_->ResultList(), containers_.peakdata); });
}

void TGUIForm::Clearpeaks1Click() {
    Guarded("clear the peaks",
            [&] { ClearPeakMarkers(activeChannel_->ResultList(), containers_.peakdata); });
}

// Combines two conditions for each command: what the rules allow and whether its window is
// installed. The "Analysis" button is handled apart, because its window depends on the current
// result.
void TGUIForm::ApplyToolRules(const ActionRuleOutputs& rules) {
    for (const ToolCommand& command : kToolCommands) {
        QAction* action = ToolAction(command.name);
        // The null test comes first, so a row without a rule counts as allowed and its null member
        // pointer is never applied.
        const bool allowed = command.rule == nullptr || rules.*command.rule;
        // Here the rule decides on visibility and the installed window on enabling. With
        // serviceCommandsVisible false the "Service form" entry is gone from the menu; with the
        // flag true but no window installed it is visible and grey. The other commands stay
        // visible and are only enabled or disabled.
        if (command.hides) {
            action->setVisible(allowed);
            action->setEnabled(toolWindows_.Available(command.window));
        } else {
            action->setEnabled(ToolCommandEnabled(toolWindows_, command.window, allowed));
        }
    }
    TD_result& result = activeChannel_->ResultList().GetCurrentResult();
    // Made from the same two values as in GenericAnalysisExecute(), so the button's state fits
    // what a click would open. Change both together.
    const std::optional<ToolWindow> generic =
        GenericAnalysisWindow(method_set_values::ValueAt(result.MethodSet, kMethodPosition),
                              method_set_values::ValueAt(result.MethodSet, kTechniquePosition));
    // Without a window of its own the result's analysis is the automatic peak search.
    genericAnalysisAction_->setEnabled(rules.dataCommandsEnabled &&
                                       (!generic || toolWindows_.Available(*generic)));
    ApplyResultActionRules(rules);
}
