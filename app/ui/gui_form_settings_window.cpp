#include "app/ui/gui_form_settings_window.h"

#include <QRect>

#include "app/method_page.h"
#include "data/file_panel_rules.h"
#include "data/ui/file_panel.h"

void TGUIForm::PlaceWindow(const WindowPlacement& placement) {
    setGeometry(placement.left, placement.top, placement.width, placement.height);
}

WindowPlacement TGUIForm::CurrentPlacement() const {
    const QRect frame = geometry();
    return WindowPlacement{frame.left(), frame.width(), frame.top(), frame.height()};
}

void TGUIForm::SettingsWindow::PlaceWindow(const WindowPlacement& placement) {
    form_.PlaceWindow(placement);
}

WindowPlacement TGUIForm::SettingsWindow::CurrentPlacement() { return form_.CurrentPlacement(); }

void TGUIForm::SettingsWindow::StoredMethodLoaded() { form_.methodPage_->MethodLoaded(); }

void TGUIForm::SettingsWindow::BookmarksLoaded() {
    ::MarkBookmarkedFiles(*form_.historyList_, *form_.bookmarkList_);
}

void TGUIForm::SettingsWindow::RefillFileList() {
    if (form_.filePanel_ != nullptr) form_.filePanel_->RefreshFileList();
}
