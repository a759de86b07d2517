#include "app/ui/gui_form_method_page_view.h"

#include <QPushButton>

#include "app/ui/batch_manager.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/torvane0.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"

void TGUIForm::MethodPageView::RefillGrid() { form_.methodGrid_->RefreshParameterGrid(); }

ITechniqueTree& TGUIForm::MethodPageView::TechniqueTree() { return *form_.methodTreeView_; }

void TGUIForm::MethodPageView::ShowServiceControls(bool shown) {
    DirectPage& direct = form_.direct_->Page();
    direct.SetAccessLevel(shown ? kLevelService : ProgramParameterFramework().AccessLevel);
    // The level just went into the method (or came with it): a Mirlo's Extern sheet needs 2.
    direct.SetMethodAccessLevel(StoredAccessLevel(form_.activeChannel_->GetMethodParameters()));
    form_.direct_->Refresh();
    form_.ResultBars()->SetAmplitudeButtonVisible(shown);
    form_.dataSheet_->CodeButton()->setVisible(shown);
}

void TGUIForm::MethodPageView::ApplyLevelToBatchEditor(std::int32_t level) {
    if (TBatchmanager* batch = form_.BatchManager()) batch->ApplyLevel(level);
}

void TGUIForm::MethodPageView::AccessBoxChanged() { form_.RefreshAccessBox(); }

void TGUIForm::MethodPageView::HistoryChanged() { form_.RefreshHistoryBox(); }

bool TGUIForm::MethodPageView::CommitGridEdit() { return form_.CommitMethodEdit(); }
