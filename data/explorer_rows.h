#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TD_QRlist;
class TD_QRobject;

// The rows of the data explorer's file list and what its commands do to the records behind
// them. Rows are 0-based; a row carries the 1-based number of its record in the shown list.
// GUI thread only.

inline constexpr std::int32_t kExplorerColumnCount = 11;
// Captions and widths of the list's columns; column 10 is "File".
extern const char* const kExplorerColumnCaptions[kExplorerColumnCount];
extern const std::int32_t kExplorerColumnWidths[kExplorerColumnCount];

// The texts of a record's row, column by column: its number ("0000"), the scan count, date,
// project, description, group, technique, serial, cycle, channel and the full path. A field
// the record cannot show (a group or technique outside the tables, as a damaged index can
// hold) is empty.
std::vector<std::string> ExplorerRowTexts(const TD_QRobject& record);

// Width of the "File" column for a list of the given width in pixels.
std::int32_t ExplorerFileColumnWidth(std::int32_t listWidth);

// Row background for a record's scan count as 0x00BBGGRR: a data set (2 or more) yellow, a
// method file (0) green; none (the window colour) for a data file and a negative count.
std::optional<std::uint32_t> RowColor(std::int32_t scanCount);

// Case-insensitive text comparison (ASCII letters fold; other bytes compare as they are):
// negative, 0 or positive. Numbers and dates compare as text, so "10" sorts before "9".
std::int32_t CompareRowText(std::string_view a, std::string_view b);

// The sort of the file list. A click on the sorted column reverses it; a click on another
// column sorts that one ascending. Until the first click the list stays in record order.
class ExplorerSort {
public:
    void ColumnClicked(std::int32_t column);
    bool Sorting() const { return sorting_; }
    std::int32_t SortColumn() const { return column_; }
    bool SortDescending() const { return descending_; }
    // Negative when row a goes before row b (texts as ExplorerRowTexts gives them).
    std::int32_t Compare(const std::vector<std::string>& a,
                         const std::vector<std::string>& b) const;

private:
    bool sorting_ = false;
    std::int32_t column_ = 0;
    bool descending_ = false;
};

// Adds the records numbered recordNumbers (1-based in files) at the top of bookmarks, in
// that order, each dropping older bookmarks of the same scan.
void SetBookmarks(TD_QRlist& bookmarks, const TD_QRlist& files,
                  const std::vector<std::int32_t>& recordNumbers);
// Removes from bookmarks every bookmark of the scans of the records numbered recordNumbers.
void RemoveBookmarks(TD_QRlist& bookmarks, const TD_QRlist& files,
                     const std::vector<std::int32_t>& recordNumbers);

// The files the user chose, split by whether they still exist, each in selection order.
struct ExplorerSelection {
    std::vector<std::string> Existing;
    std::vector<std::string> Missing;
};
ExplorerSelection SplitSelection(const TD_QRlist& files,
                                 const std::vector<std::int32_t>& recordNumbers);

// Empty when "Delete" may move the file at path: it must lie directly in shownFolder (any
// file may in the bookmark view, which has no folder). Otherwise the message to show.
std::optional<std::string> CheckDeletable(const std::filesystem::path& path,
                                          const std::optional<std::filesystem::path>& shownFolder);
