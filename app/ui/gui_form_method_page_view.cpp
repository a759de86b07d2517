/*
 * Carries out on the main window's own widgets what the method page rules ask for. Access levels
 * and history entries flow one way, from the attached page into the combo boxes, and nothing here
 * writes a choice back. Until a page is attached, the two box refills do nothing.
 */
#include "app/ui/gui_form_method_page_view.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <string>
#include <utility>

#include "app/ui/batch_manager.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/torvane0.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"

void MethodPageView::RefillGrid() { controls_.grid.RefreshParameterGrid(); }

ITechniqueTree& MethodPageView::TechniqueTree() { return controls_.tree; }

void MethodPageView::ShowServiceControls(bool shown) {
    DirectPage& direct = controls_.direct.Page();
    direct.SetAccessLevel(shown ? kLevelService : ProgramParameterFramework().AccessLevel);
    // The level just went into the method (or came with it): a Mirlo's Extern sheet needs 2.
    direct.SetMethodAccessLevel(
        StoredAccessLevel(controls_.activeChannel()->GetMethodParameters()));
    // Comes after both levels are set, so the refresh works from the new values.
    controls_.direct.Refresh();
    controls_.resultBars.SetAmplitudeButtonVisible(shown);
    controls_.codeButton.setVisible(shown);
}

void MethodPageView::ApplyLevelToBatchEditor(std::int32_t level) {
    if (TBatchmanager* batch = controls_.batchManager()) batch->ApplyLevel(level);
}

void MethodPageView::AccessBoxChanged() {
    if (page_ == nullptr) return;
    QComboBox& box = controls_.accessBox;
    // clear() and addItem() move the current index, which would otherwise reach the box's
    // listeners as if the user had chosen something.
    const QSignalBlocker quiet(box);
    box.clear();
    for (const std::string& item : page_->AccessBox().Items())
        box.addItem(QString::fromStdString(item));
    box.setCurrentIndex(page_->AccessBox().Selected());
}

void MethodPageView::HistoryChanged() {
    if (page_ == nullptr) return;
    QComboBox& box = controls_.historyBox;
    const QSignalBlocker quiet(box);
    box.clear();
    for (const std::string& entry : page_->History().Entries())
        box.addItem(QString::fromStdString(entry));
    // Before any choice the box shows the newest entry rather than a blank.
    const std::int32_t selected = page_->History().Selected();
    // With three entries and selected at -1 the index becomes 0; an empty box keeps -1, which Qt
    // takes as no selection.
    box.setCurrentIndex(selected < 0 && box.count() > 0 ? 0 : selected);
}

bool MethodPageView::CommitGridEdit() { return controls_.commitGridEdit(); }
