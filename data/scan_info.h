#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TD_QRlist;
class TD_result;
class TkxResultlist;

// The scan panel under the file list: the current scan's number, description and bookmark,
// and what "Apply" does with them. GUI thread only.

// The result the panel shows: the current one, or result 1 when the current result belongs
// to a data set (its record names a ".kds" file and counts at least one scan), since a set
// carries its description and bookmark in its first result.
TD_result& ScanInfoResult(TkxResultlist& results);

// What the panel shows of ScanInfoResult.
struct ScanInfo {
    std::string label;  // "[" + the sequence number mod 10000 as "0000" + "]"
    std::string description;
    bool bookmarked = false;
};
ScanInfo ReadScanInfo(TkxResultlist& results);

struct ScanInfoApplied {
    bool descriptionChanged = false;
    bool bookmarkChanged = false;
    // When the description changed but its file was not rewritten: why, for the user; the
    // history and bookmark records carry the new description all the same.
    std::string fileLeftAlone;
};

// "Apply" of the scan panel on ScanInfoResult: takes the bookmark over into the record and
// the bookmark list, and the description (cut to 64 characters in the record) into the
// result's title, its file and its history and bookmark records; afterwards the history's
// bookmarked flags follow the bookmark list, and the scan lists are refilled when the
// description changed.
//
// The file is rewritten under the record's path: a data set with all results, any other file
// with the current result. A data set is rewritten only while the list holds exactly that
// set's results (as many as its file holds, all read from it), so that a scan added or
// deleted since never ends up in it or lost from it; a file that cannot be read or written
// is not rewritten either. Both are told in fileLeftAlone.
ScanInfoApplied ApplyScanInfo(TkxResultlist& results, TD_QRlist& history, TD_QRlist& bookmarks,
                              std::string_view description, bool bookmarked);
