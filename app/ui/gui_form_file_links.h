#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "data/file_panel_links.h"
#include "data/kxresultlist_views.h"
#include "data/main_window_links.h"

class FilePanel;
class GuiSettings;
class TD_QRobject;
class Tmethodparameters;
class Ttorvane0;

// What the file links reach beyond the lists they own; all outlive the links.
struct FileLinksParts {
    // Where the history is written each time a file enters it.
    GuiSettings& settings;
    // The active channel; none while no channel is bound.
    std::function<Ttorvane0*()> activeChannel;
    // The file commands' open-by-name (see IFilePanelLinks).
    std::function<void(const std::filesystem::path& fileName)> openDataFile;
    std::function<void(const std::filesystem::path& fileName)> openDataSet;
};

// The main window's file history and bookmarks, which it owns, as the file panel, the data
// explorer and the channels' result lists reach them, with the active channel's result list,
// state and method configurator and the open-by-name commands. Owned by the main window; the
// lists exist from CreateLists to FreeLists. GUI thread only.
class FileLinks : public IFilePanelLinks, public IMainWindowLinks, public IResultListHost {
public:
    explicit FileLinks(FileLinksParts parts);
    ~FileLinks() override;

    // The history and the bookmarks, empty until the settings are read.
    void CreateLists();
    // After the file panel that shows them is gone.
    void FreeLists();
    // The panel that shows the lists and the scan info; none: the history is kept without it.
    // Not owned.
    void SetFilePanel(FilePanel* panel) { filePanel_ = panel; }

    TD_QRlist& HistoryList() override { return *history_; }
    TD_QRlist& BookmarkList() override { return *bookmarks_; }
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

    FileLinksParts parts_;
    std::unique_ptr<TD_QRlist> history_;
    std::unique_ptr<TD_QRlist> bookmarks_;
    FilePanel* filePanel_ = nullptr;
};
