#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "app/method_page.h"

class DirectControlPart;
class QComboBox;
class QWidget;
class ResultSheetBars;
class TBatchmanager;
class TechniqueTreeWidget;
class Tmulticolparametergrid;
class Ttorvane0;

// The main window's controls the method page rules work on; all outlive the view.
struct MethodPageControls {
    Tmulticolparametergrid& grid;
    TechniqueTreeWidget& tree;
    QComboBox& accessBox;
    QComboBox& historyBox;
    // The service controls of the direct, result and data pages.
    DirectControlPart& direct;
    ResultSheetBars& resultBars;
    QWidget& codeButton;
    // The active channel, whose method holds the stored access level; never null while the
    // rules run.
    std::function<Ttorvane0*()> activeChannel;
    // The batch page's editor; none before its page exists.
    std::function<TBatchmanager*()> batchManager;
    // Takes over a value still being typed into the grid (see IMethodPageView).
    std::function<bool()> commitGridEdit;
};

// The main window as the method page rules see it: the grid, the technique tree, the
// access-level and history boxes, and the service controls of the direct and result pages.
// Owned by the main window; the boxes show the page given to Attach. GUI thread only.
class MethodPageView : public IMethodPageView {
public:
    explicit MethodPageView(MethodPageControls controls) : controls_(std::move(controls)) {}

    // The page whose access levels and history the boxes show; it outlives the view or is
    // detached (none) first.
    void Attach(MethodPage* page) { page_ = page; }

    void RefillGrid() override;
    ITechniqueTree& TechniqueTree() override;
    void ShowServiceControls(bool shown) override;
    void ApplyLevelToBatchEditor(std::int32_t level) override;
    // The boxes show the page's access levels and method history again.
    void AccessBoxChanged() override;
    void HistoryChanged() override;
    bool CommitGridEdit() override;

private:
    MethodPageControls controls_;
    MethodPage* page_ = nullptr;
};
