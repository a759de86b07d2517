/*
 * Lets the settings passes reach the main window: two free functions turn a placement into widget
 * geometry and back, and the class forwards to them, to the method page, to the bookmark marking
 * and to the file panel.
 */
#include "app/ui/gui_form_settings_window.h"

#include <QRect>
#include <QWidget>

#include "app/method_page.h"
#include "data/file_panel_rules.h"
#include "data/ui/file_panel.h"

void PlaceWindow(QWidget& window, const WindowPlacement& placement) {
    window.setGeometry(placement.left, placement.top, placement.width, placement.height);
}

WindowPlacement PlacementOf(const QWidget& window) {
    // geometry() leaves out the window frame, and setGeometry() takes the same rectangle, so
    // storing and restoring a placement does not shift the window by its title bar.
    const QRect frame = window.geometry();
    // The fields run left, width, top, height, unlike the argument order of setGeometry().
    return WindowPlacement{frame.left(), frame.width(), frame.top(), frame.height()};
}

SettingsWindow::SettingsWindow(QWidget& window, MethodPage& method, TD_QRlist& history,
                               TD_QRlist& bookmarks, FilePanel* files)
    : window_(window), method_(method), history_(history), bookmarks_(bookmarks), files_(files) {}

void SettingsWindow::PlaceWindow(const WindowPlacement& placement) {
    ::PlaceWindow(window_, placement);
}

WindowPlacement SettingsWindow::CurrentPlacement() { return PlacementOf(window_); }

void SettingsWindow::StoredMethodLoaded() { method_.MethodLoaded(); }

void SettingsWindow::BookmarksLoaded() { ::MarkBookmarkedFiles(history_, bookmarks_); }

void SettingsWindow::RefillFileList() {
    if (files_ != nullptr) files_->RefreshFileList();
}
