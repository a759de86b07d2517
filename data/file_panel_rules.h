#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TD_QRlist;
class TD_QRobject;

// Layout, colour and choice rules of the main window's file panel, which lists the file
// history or the bookmarks. GUI thread only.

// Height in pixels of the panel that holds the list, for a list of recordCount >= 1 rows:
// 17 per row plus 72, at most 150.
std::int32_t FilePanelHeight(std::int32_t recordCount);

// Width in pixels of the list's "File" column for a list view listWidth pixels wide: all but
// 633 pixels when the view is wider than 730, else 250.
std::int32_t FileColumnWidth(std::int32_t listWidth);

// How a row is drawn, from the record of the shown list.
struct FileRowLook {
    bool alternate = false;   // the light background of odd rows (0-based row index)
    bool underlined = false;  // bookmarked
    bool red = false;         // a file of the temporary project
};
FileRowLook FileRowLookOf(std::int32_t rowIndex, const TD_QRobject& record);

// Whether a path or project name belongs to the temporary files ("tempfiles" in it).
bool IsTemporaryPath(std::string_view path);
// The project box shows this project in red.
bool IsTemporaryProject(std::string_view projectName);

// A file the panel opens as a single data file: its path ends in exactly "kdf" (case
// matters, so "KDF" opens as a data set).
bool OpensAsDataFile(std::string_view path);

// Entries of the project box: the subfolders of the data library folder, by name, and
// "tempfiles" after them when no subfolder has that name; only "Project_1" when the folder
// cannot be listed.
std::vector<std::string> ProjectEntries(const std::filesystem::path& libraryFolder);

// Sets the bookmarked flag of every record of list, true exactly when bookmarks holds a
// record with the same path.
void MarkBookmarkedFiles(TD_QRlist& list, const TD_QRlist& bookmarks);
