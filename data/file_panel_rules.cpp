/*
 * Decides how the file panel looks and what it offers: sizes from row counts and widths, row marks
 * from a record, and project names from the library folder. The functions keep no state, and
 * ProjectEntries is the one that reads the disk. MarkBookmarkedFiles sets the flag that
 * FileRowLookOf reads, so it must run before the looks are asked for.
 */
#include "data/file_panel_rules.h"

#include <algorithm>
#include <system_error>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kRowHeight = 17;
constexpr std::int32_t kPanelFrameHeight = 72;
constexpr std::int32_t kMaxPanelHeight = 150;
constexpr std::int32_t kWideListWidth = 730;
constexpr std::int32_t kOtherColumnsWidth = 633;
constexpr std::int32_t kNarrowFileColumnWidth = 250;
constexpr char kFallbackProject[] = "Project_1";

}  // namespace

// (150 - 72) / 17 is 4 in whole numbers, so 4 rows give 140 and 5 take the cap instead of 157.
std::int32_t FilePanelHeight(std::int32_t recordCount) {
    // Beyond 5 rows the cap holds, and it keeps a huge count from overflowing.
    if (recordCount > (kMaxPanelHeight - kPanelFrameHeight) / kRowHeight) return kMaxPanelHeight;
    return kRowHeight * recordCount + kPanelFrameHeight;
}

std::int32_t FileColumnWidth(std::int32_t listWidth) {
    return listWidth > kWideListWidth ? listWidth - kOtherColumnsWidth : kNarrowFileColumnWidth;
}

FileRowLook FileRowLookOf(std::int32_t rowIndex, const TD_QRobject& record) {
    return {rowIndex % 2 == 1, record.Bookmarked, IsTemporaryPath(record.Path)};
}

bool IsTemporaryPath(std::string_view path) {
    // Matches anywhere in the path, in a folder or file name, whereas IsTemporaryProject wants the
    // whole name.
    return path.find(kTempProjectName) != std::string_view::npos;
}

bool IsTemporaryProject(std::string_view projectName) { return projectName == kTempProjectName; }

bool OpensAsDataFile(std::string_view path) { return path.ends_with("kdf"); }

std::vector<std::string> ProjectEntries(const fs::path& libraryFolder) {
    std::error_code ec;
    fs::directory_iterator it(libraryFolder, ec);
    if (ec) return {kFallbackProject};
    std::vector<std::string> names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    // An error midway discards the names read so far, so a partial listing is not passed off as
    // whole.
    if (ec) return {kFallbackProject};
    std::sort(names.begin(), names.end());
    // Appended after the sort, which keeps the temporary project last when no folder bears its
    // name.
    if (std::find(names.begin(), names.end(), kTempProjectName) == names.end())
        names.emplace_back(kTempProjectName);
    return names;
}

void MarkBookmarkedFiles(TD_QRlist& list, const TD_QRlist& bookmarks) {
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        TD_QRobject& record = list.Record(i);
        record.Bookmarked = bookmarks.IndexOfPath(record.Path) != -1;
    }
}
