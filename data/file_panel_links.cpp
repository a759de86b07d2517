/*
 * Backs the do-nothing links with two lists held behind a pointer, so the header needs no
 * definition of TD_QRlist.
 */
#include "data/file_panel_links.h"

#include "data/kxresultfiles_reflist.h"

struct NullFilePanelLinks::Lists {
    TD_QRlist history;
    TD_QRlist bookmarks;
};

NullFilePanelLinks::NullFilePanelLinks() : lists_(std::make_unique<Lists>()) {}

// Defined here because unique_ptr needs the complete Lists to delete it.
NullFilePanelLinks::~NullFilePanelLinks() = default;

TD_QRlist& NullFilePanelLinks::HistoryList() { return lists_->history; }

TD_QRlist& NullFilePanelLinks::BookmarkList() { return lists_->bookmarks; }
