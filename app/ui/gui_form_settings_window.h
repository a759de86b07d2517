#pragma once

#include "app/gui_settings.h"
#include "app/ui/gui_form.h"

// The window as the settings passes see it: its place on the screen, the stored method and
// bookmarks read at start, the file list refilled. Owned by the window. GUI thread only.
class TGUIForm::SettingsWindow : public ISettingsWindow {
public:
    explicit SettingsWindow(TGUIForm& form) : form_(form) {}

    void PlaceWindow(const WindowPlacement& placement) override;
    WindowPlacement CurrentPlacement() override;
    void StoredMethodLoaded() override;
    void BookmarksLoaded() override;
    void RefillFileList() override;

private:
    TGUIForm& form_;
};
