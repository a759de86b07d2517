#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/method_page.h"

class DirectControlPart;
class ParameterDialogs;
class ParameterFramework;
class QAction;
class QComboBox;
class QVBoxLayout;
class QWidget;
class ResultSheetBars;
class TBatchmanager;
class TechniqueTreeWidget;
class Tmethodparameters;
class Tmulticolparametergrid;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the method sheet is given by the main window; everything outlives the part.
struct MethodSheetServices {
    platform::IClock& clock;
    platform::IMessageSink& messages;
    // The program-wide access level, and where the grid's refusals and the configurator's
    // limit warnings go.
    ParameterFramework& framework;
    // The dialogs behind the grid's edit buttons of lists and groups.
    ParameterDialogs& dialogs;
    // The active channel; never null once the grid exists.
    std::function<Ttorvane0*()> activeChannel;
    // Runs a handler, telling the user what it threw ("cannot <doing>: <what>").
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // F1 in the grid: the help on the grid's method; none while the grid shows no method.
    std::function<void(Tmethodparameters* method)> gridHelp;
};

// The controls of the other pages that only the service level shows, and the batch editor that
// takes the level; all outlive the part.
struct MethodServiceControls {
    DirectControlPart& direct;
    ResultSheetBars& resultBars;
    QWidget& codeButton;
    // The batch page's editor; none before its page exists.
    std::function<TBatchmanager*()> batchManager;
};

// The main window's "Method" sheet: the access-level and history boxes, the technique tree,
// the parameter grid over the active channel's method set, and the method page's rules, which
// it shows. Made by the main window, which shows the sheet as a tab; the grid and the rules
// exist from CreateGrid to Detach. The sheet's widgets belong to the pages through Qt's
// parent chain. GUI thread only.
class MethodSheetPart : private IMethodPageView {
public:
    // The sheet is made as a child of pages, without its grid.
    MethodSheetPart(MethodSheetServices services, QWidget& pages);
    ~MethodSheetPart() override;

    QWidget* Sheet() const { return sheet_; }
    TechniqueTreeWidget* Tree() const { return tree_; }
    QComboBox* AccessBox() const { return accessBox_; }
    QComboBox* HistoryBox() const { return historyBox_; }
    // Null before CreateGrid.
    Tmulticolparametergrid* Grid() const { return grid_; }
    // The method page's rules; only between CreateGrid and Detach.
    MethodPage& Page() { return *page_; }

    // Makes the grid over channel's method set and the rules over its results and
    // configurator; the grid's edit buttons get their dialogs, F1 in the grid asks for the
    // help on its method.
    void CreateGrid(Ttorvane0& channel, MethodServiceControls serviceControls);
    // The grid and the rules let go of the channels; before the channels go.
    void Detach();
    // A new active channel: the grid shows its method set, the rules work on its results and
    // configurator. The grid is refilled by RefillGrid.
    void BindChannel(Ttorvane0& channel);

    // The buttons that start and end a run and skip its waiting stage, under the tree (the
    // measurement tool bar's buttons take no focus: these are the keyboard's way); returns the
    // skip button, whose showing the window's rules decide.
    QWidget* PlaceRunButtons(QAction& start, QAction& abort, QAction& skip);
    // The access-level box at "Basic" and the tree filled, as at start.
    void FillTechniqueTree();
    // The tree lists the techniques of the active channel's instrument again.
    void RefillTechniqueTree();
    // Takes over a value still being typed into the grid, as Return does. False when the grid
    // refused it (its message is shown and the editor keeps the text): the caller must then
    // leave the method alone. True without a grid.
    bool CommitEdit();

    // The grid shows the method set again (also when the rules ask).
    void RefillGrid() override;
    // The history box shows the rules' method history again (also when the rules ask).
    void HistoryChanged() override;

private:
    // The rest of what the rules ask of the sheet (IMethodPageView).
    ITechniqueTree& TechniqueTree() override;
    void ShowServiceControls(bool shown) override;
    void ApplyLevelToBatchEditor(std::int32_t level) override;
    void AccessBoxChanged() override;
    bool CommitGridEdit() override;

    void BuildSheet(QWidget& pages);

    MethodSheetServices services_;
    // Given with the grid.
    std::optional<MethodServiceControls> serviceControls_;
    std::unique_ptr<MethodPage> page_;
    // Owned by the pages through Qt's parent chain.
    QWidget* sheet_ = nullptr;
    QWidget* gridPanel_ = nullptr;
    QVBoxLayout* leftLayout_ = nullptr;  // the access box, the history, the tree
    TechniqueTreeWidget* tree_ = nullptr;
    QComboBox* accessBox_ = nullptr;
    QComboBox* historyBox_ = nullptr;
    Tmulticolparametergrid* grid_ = nullptr;
};
