#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QClipboard;
class QMimeData;

// The data of a copy of the files at paths (in that order) as file managers paste it: their
// URLs as "text/uri-list" and as "x-special/gnome-copied-files".
std::unique_ptr<QMimeData> FileListMimeData(const std::vector<std::string>& paths);

// "Copy Files": puts the files of selectedPaths (in selection order) that exist on the
// clipboard, the last selected first, and returns how many. With none the clipboard stays as
// it is. GUI thread only.
std::size_t CopyFilesToClipboard(const std::vector<std::string>& selectedPaths);
std::size_t CopyFilesToClipboard(const std::vector<std::string>& selectedPaths,
                                 QClipboard& clipboard);
