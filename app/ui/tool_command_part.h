#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tool_windows.h"

class MainWindowContainers;
class QAction;
class QMainWindow;
class QMenu;
class ResultPage;
class Ttorvane0;
struct ActionRuleOutputs;

namespace platform {
class IClock;
}  // namespace platform

// What the tool commands work with; all outlive the part.
struct ToolCommandServices {
    // The window whose menu bar gets the Tools menu and whose controls "Calibrate" locks.
    QMainWindow& window;
    // The Help menu's action, before which the Tools menu goes.
    QAction& helpMenu;
    platform::IClock& clock;
    ToolWindowOpeners& toolWindows;
    // The result page, whose analysis button, edit menu and results the commands work on.
    ResultPage& result;
    MainWindowContainers& containers;
    // The active channel; never null while a command runs.
    std::function<Ttorvane0*()> activeChannel;
    // The status bar's main panel, which shows the calibration's steps.
    std::function<void(const std::string& text)> showStatus;
    // Runs a handler, telling the user what it threw.
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // Applies the enable rules of the commands now.
    std::function<void()> updateActions;
    // Where "Calibrate" keeps the instrument record before it replaces the constants.
    std::filesystem::path programFolder;
    // The active channel's calibration may have changed (after "Calibrate" and when a tool
    // window returns): the views of it show the record again.
    std::function<void()> calibrationMayHaveChanged;
};

// The main window's tool, analysis and service commands: the Options and Tools menus' windows,
// the result page's analysis and edit menus with the commands on the active channel's results,
// the peak markers and "Calibrate". Each window opens through the tool window openers; a command
// whose window is not installed stays disabled. Made by the main window once the result page
// exists; the actions and menus are the window's children. GUI thread only.
class ToolCommandPart {
public:
    explicit ToolCommandPart(ToolCommandServices services);

    // The command of that object name (as "SetOptions"); null for an unknown name.
    QAction* ToolAction(const char* name) const;
    // The result page's "Analysis" menu.
    QMenu* AnalysisPopupMenu() const { return analysisPopupMenu_; }
    // "Analysis": the window of the current result's group and technique; without one, the
    // automatic peak search.
    void GenericAnalysisExecute();
    // The peak markers of every result from the peaks each stored, after loading, deleting
    // or averaging scans.
    void ReloadAllPeaks();
    void ApplyRules(const ActionRuleOutputs& rules);

private:
    void OpenToolWindow(ToolWindow window);
    // The commands on the active channel's results and their rules.
    void BuildResultActions();
    void ApplyResultActionRules(const ActionRuleOutputs& rules);
    // "Clear peaks" takes the markers away and keeps the stored peaks.
    void Clearpeaks1Click();
    // The analysis and edit menus' commands on the active channel's results: "Peakfind
    // automatic" (every result searched with the channel's peak settings), "Clear all peaks"
    // (the stored peaks too), "Average scans" (result 1 becomes the mean of the results of its
    // length, the others are deleted), "Subtract overlay[1]" and "Add overlay[1]" (the first
    // overlay curve; complex for impedance) and "SwapToAmnplitude " (impedance points as
    // amplitudes while checked); the Tools menu's "Calibrate" (the record kept in the program
    // folder's backup folder, the instrument's internal calibration, then the record in step).
    void autopeakfindExecute();
    void clearpeaksExecute();
    void AveragescansExecute();
    void SubtractoverlayExecute();
    void AddoverlayExecute();
    void SwaptoAmplitudeExecute();
    void CalibrateExecute();

    ToolCommandServices services_;
    std::vector<QAction*> toolActions_;         // owned by the window
    QMenu* analysisPopupMenu_ = nullptr;        // owned by the window
    QAction* genericAnalysisAction_ = nullptr;  // owned by the window
};
