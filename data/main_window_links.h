#pragma once

#include "data/kxresultfiles_reflist.h"

class Tmethodparameters;
class TkxResultlist;

// What the data explorer needs of the main window above it: the bookmark and history lists it
// owns, the marking of bookmarked history records, the active channel's result list (which
// reads the previewed files) and the active channel's method configurator (whose three
// handlers every shown method set carries). The main window implements it; the null links
// stand in where there is no main window. GUI thread only.
class IMainWindowLinks {
public:
    virtual ~IMainWindowLinks() = default;

    // The main window's lists; they outlive every explorer.
    virtual TD_QRlist& BookmarkList() = 0;
    virtual TD_QRlist& HistoryList() = 0;
    // Sets the bookmarked flag of every record of list whose path is in the bookmark list.
    virtual void MarkBookmarkedFiles(TD_QRlist& list) = 0;
    // The active channel's result list; none when no channel exists.
    virtual TkxResultlist* ActiveResultList() = 0;
    // Installs the active channel's method configurator's change, method-change and validate
    // handlers in set's OnChange, OnMethodChanged and OnValidate.
    virtual void AttachConfiguratorHandlers(Tmethodparameters& set) = 0;
};

// Own empty lists, no result list, no handlers: nothing reaches a main window.
class NullMainWindowLinks : public IMainWindowLinks {
public:
    TD_QRlist& BookmarkList() override { return bookmarks_; }
    TD_QRlist& HistoryList() override { return history_; }
    void MarkBookmarkedFiles(TD_QRlist&) override {}
    TkxResultlist* ActiveResultList() override { return nullptr; }
    void AttachConfiguratorHandlers(Tmethodparameters&) override {}

private:
    TD_QRlist bookmarks_;
    TD_QRlist history_;
};
