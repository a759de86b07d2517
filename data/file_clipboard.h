#pragma once

#include <string>
#include <vector>

// The file list that "Copy Files" puts on the clipboard, built once for the file panel, the
// main window and the data explorer. Plain text forms only; the clipboard itself is set by
// data/ui/file_clipboard_qt.h. GUI thread only.

// The paths of selectedPaths (in selection order) whose files exist, each new path before
// the ones collected so far, so the last selected comes first.
std::vector<std::string> ClipboardFileOrder(const std::vector<std::string>& selectedPaths);

// The paths joined with NUL characters (none after the last), in the given order.
std::string JoinDropFileList(const std::vector<std::string>& paths);

// "file://" + the path with every byte but letters, digits, "-._~" and "/" percent-encoded
// (upper-case hex), as file managers expect. A relative path is made absolute first.
std::string FileUrl(const std::string& path);

// text/uri-list: one URL per path, each line ending with CR LF.
std::string UriListText(const std::vector<std::string>& paths);

// x-special/gnome-copied-files: "copy", then one URL per path, joined with LF.
std::string GnomeCopiedFilesText(const std::vector<std::string>& paths);
