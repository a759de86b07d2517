#pragma once

#include <filesystem>
#include <memory>

class TD_QRlist;
class TkxResultlist;

// What the main window's file panel needs of the main window: its file history and bookmark
// lists, the active channel's state and result list, and its open-by-name commands. The main
// window implements it; tests use fakes. GUI thread only.
class IFilePanelLinks {
public:
    virtual ~IFilePanelLinks() = default;

    // The main window's lists, newest first; they outlive the panel.
    virtual TD_QRlist& HistoryList() = 0;
    virtual TD_QRlist& BookmarkList() = 0;
    // Sets the bookmarked flag of every record of list whose path is in the bookmark list.
    virtual void MarkBookmarkedFiles(TD_QRlist& list) = 0;

    // The active channel is measuring.
    virtual bool ActiveChannelMeasuring() = 0;
    // The active channel's result list; nullptr while there is none.
    virtual TkxResultlist* ActiveResultList() = 0;

    // The file commands' open-by-name operations: a data file replaces the active channel's
    // results, a data set replaces them by its results. They report their own errors.
    virtual void OpenDataFile(const std::filesystem::path& fileName) = 0;
    virtual void OpenDataSet(const std::filesystem::path& fileName) = 0;
};

// Links that lead nowhere: two empty lists of its own, never measuring, no result list, and
// opening does nothing. For a panel placed before the main window is wired.
class NullFilePanelLinks : public IFilePanelLinks {
public:
    NullFilePanelLinks();
    ~NullFilePanelLinks() override;

    TD_QRlist& HistoryList() override;
    TD_QRlist& BookmarkList() override;
    void MarkBookmarkedFiles(TD_QRlist&) override {}
    bool ActiveChannelMeasuring() override { return false; }
    TkxResultlist* ActiveResultList() override { return nullptr; }
    void OpenDataFile(const std::filesystem::path&) override {}
    void OpenDataSet(const std::filesystem::path&) override {}

private:
    struct Lists;
    std::unique_ptr<Lists> lists_;
};
