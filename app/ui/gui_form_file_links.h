#pragma once

#include <filesystem>

#include "app/ui/gui_form.h"
#include "data/file_panel_links.h"
#include "data/kxresultlist_views.h"
#include "data/main_window_links.h"

class TD_QRobject;
class Tmethodparameters;

// The window's file history and bookmarks as the file panel, the data explorer and the
// channels' result lists reach them, with the active channel's result list, state and method
// configurator and the open-by-name commands. Owned by the window. GUI thread only.
class TGUIForm::FileLinks : public IFilePanelLinks,
                            public IMainWindowLinks,
                            public IResultListHost {
public:
    explicit FileLinks(TGUIForm& form) : form_(form) {}

    TD_QRlist& HistoryList() override;
    TD_QRlist& BookmarkList() override;
    void MarkBookmarkedFiles(TD_QRlist& list) override;
    bool ActiveChannelMeasuring() override;
    TkxResultlist* ActiveResultList() override;
    void OpenDataFile(const std::filesystem::path& fileName) override;
    void OpenDataSet(const std::filesystem::path& fileName) override;
    void AttachConfiguratorHandlers(Tmethodparameters& set) override;
    void AddToHistory(TD_QRobject& record) override;
    // Every result of a loaded data set, with one write of the history file.
    void AddResultsToHistory(TkxResultlist& results);
    void ShowScanInfo() override;

private:
    void AddRecord(TD_QRobject& record);

    TGUIForm& form_;
};
