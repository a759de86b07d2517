#pragma once

#include "app/gui_settings.h"

class FilePanel;
class MethodPage;
class QWidget;
class TD_QRlist;

// The window's place on the screen as the settings files keep it.
void PlaceWindow(QWidget& window, const WindowPlacement& placement);
WindowPlacement PlacementOf(const QWidget& window);

// The main window as the settings passes see it: its place on the screen, the stored method
// and bookmarks read at start, the file list refilled. Made by the main window for one pass;
// everything given outlives it. GUI thread only.
class SettingsWindow : public ISettingsWindow {
public:
    // files: the file panel; none once it is gone.
    SettingsWindow(QWidget& window, MethodPage& method, TD_QRlist& history, TD_QRlist& bookmarks,
                   FilePanel* files);

    void PlaceWindow(const WindowPlacement& placement) override;
    WindowPlacement CurrentPlacement() override;
    void StoredMethodLoaded() override;
    void BookmarksLoaded() override;
    void RefillFileList() override;

private:
    QWidget& window_;
    MethodPage& method_;
    TD_QRlist& history_;
    TD_QRlist& bookmarks_;
    FilePanel* files_;
};
