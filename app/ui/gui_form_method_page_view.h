#pragma once

#include <cstdint>

#include "app/method_page.h"
#include "app/ui/gui_form.h"

// The window as the method page rules see it: the grid, the technique tree, the access-level
// and history boxes, and the service controls of the direct and result pages. Owned by the
// window. GUI thread only.
class TGUIForm::MethodPageView : public IMethodPageView {
public:
    explicit MethodPageView(TGUIForm& form) : form_(form) {}

    void RefillGrid() override;
    ITechniqueTree& TechniqueTree() override;
    void ShowServiceControls(bool shown) override;
    void ApplyLevelToBatchEditor(std::int32_t level) override;
    void AccessBoxChanged() override;
    void HistoryChanged() override;
    bool CommitGridEdit() override;

private:
    TGUIForm& form_;
};
