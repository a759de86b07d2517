/*
 * Turns index records into the text rows, colours and sort order of the file list, and takes
 * chosen record numbers back to bookmarks, file paths and the delete check. Sorting works on the
 * strings from ExplorerRowTexts, not on the records. ExplorerSort holds the only changing state;
 * the other functions work on their arguments, and some also ask the file system. Record numbers
 * are not checked here, so they must belong to the list passed with them.
 */
#include "data/explorer_rows.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "data/kxresultfiles_reflist.h"

namespace {

namespace fs = std::filesystem;

// Field numbers of the columns after the caption (field 101).
constexpr std::int32_t kRowFields[kExplorerColumnCount] = {101, 106, 5,  30, 18, 16,
                                                           105, 10,  14, 13, 102};

// Unsigned, so that bytes above 127 sort after ASCII on every platform.
unsigned char Folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

const char* const kExplorerColumnCaptions[kExplorerColumnCount] = {
    "ID", "N", "Date", "Project", "Description", "Method", "Tech", "SN", "Cyc", "Ch", "File"};
const std::int32_t kExplorerColumnWidths[kExplorerColumnCount] = {40, 25, 120, 60, 120, 60,
                                                                  50, 50, 30,  30, 250};

std::vector<std::string> ExplorerRowTexts(const TD_QRobject& record) {
    std::vector<std::string> texts;
    texts.reserve(kExplorerColumnCount);
    for (const std::int32_t field : kRowFields) {
        try {
            texts.push_back(record.GetFieldText(field));
        } catch (const std::exception&) {
            // The empty text keeps the later fields in their own columns.
            texts.emplace_back();
        }
    }
    return texts;
}

// Widths of 750 or less give 250; 751 gives 251 and 1000 gives 500, so there is no jump at the
// limit.
std::int32_t ExplorerFileColumnWidth(std::int32_t listWidth) {
    return listWidth > 750 ? listWidth - 500 : 250;
}

std::optional<std::uint32_t> RowColor(std::int32_t scanCount) {
    if (scanCount >= 2) return 0x00FFFF;
    if (scanCount == 0) return 0x00FF00;
    return std::nullopt;
}

std::int32_t CompareRowText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Folded(a[i]);
        const unsigned char y = Folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // The shorter text goes first when it begins the longer one: "scan" before "Scan2".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void ExplorerSort::ColumnClicked(std::int32_t column) {
    // column_ starts at 0, so without the sorting_ test a first click on column 0 would sort
    // descending.
    if (sorting_ && column == column_) {
        descending_ = !descending_;
    } else {
        column_ = column;
        descending_ = false;
    }
    sorting_ = true;
}

std::int32_t ExplorerSort::Compare(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) const {
    const auto text = [this](const std::vector<std::string>& row) -> std::string_view {
        const auto column = static_cast<std::size_t>(column_);
        // A row without this column compares as empty text instead of being read past its end.
        return column < row.size() ? std::string_view(row[column]) : std::string_view();
    };
    const std::int32_t order = CompareRowText(text(a), text(b));
    return descending_ ? -order : order;
}

void SetBookmarks(TD_QRlist& bookmarks, const TD_QRlist& files,
                  const std::vector<std::int32_t>& recordNumbers) {
    for (const std::int32_t number : recordNumbers) bookmarks.AddRecord(files.Record(number));
}

void RemoveBookmarks(TD_QRlist& bookmarks, const TD_QRlist& files,
                     const std::vector<std::int32_t>& recordNumbers) {
    // Numbers are looked up one by one between removals, so files must not be bookmarks itself, or
    // later numbers could shift.
    for (const std::int32_t number : recordNumbers) bookmarks.RemoveRecord(files.Record(number));
}

ExplorerSelection SplitSelection(const TD_QRlist& files,
                                 const std::vector<std::int32_t>& recordNumbers) {
    ExplorerSelection selection;
    for (const std::int32_t number : recordNumbers) {
        const std::string& path = files.Record(number).Path;
        std::error_code error;
        (fs::is_regular_file(path, error) ? selection.Existing : selection.Missing).push_back(path);
    }
    return selection;
}

std::optional<std::string> CheckDeletable(const fs::path& path,
                                          const std::optional<fs::path>& shownFolder) {
    if (!shownFolder) return std::nullopt;
    std::error_code error;
    // Compares the folders themselves, not their spelling, so another path to the same folder
    // passes; a failed comparison refuses the deletion.
    if (fs::equivalent(path.parent_path(), *shownFolder, error) && !error) return std::nullopt;
    return "'" + path.string() + "' does not lie in the folder shown ('" + shownFolder->string() +
           "'), so it was not moved to the temporary folder; open its own folder to delete it.";
}
