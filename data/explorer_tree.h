#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folder tree of the data explorer: the libraries under the data root, their projects and
// any deeper folders. GUI thread only.

// The text of the tree's first node, which stands for the main window's bookmarks.
inline constexpr char kBookmarksNodeText[] = "Bookmarks";

struct FolderNode {
    std::string Name;
    std::vector<FolderNode> Children;
};

// The subfolders of folder, each with its own subfolders, sorted by name. Folders whose name
// begins with "." are left out, and a folder that leads back to one of its parents (a link) is
// not entered again. A folder that cannot be read gives no children.
std::vector<FolderNode> ReadFolderTree(const std::filesystem::path& folder);

// A node with exactly the text "Bookmarks" shows the bookmarks, wherever it lies in the tree.
bool IsBookmarksNode(std::string_view text);

// The folder of a node: the data root, then the node texts from the tree's root down to the
// node.
std::filesystem::path NodeFolder(const std::filesystem::path& dataRoot,
                                 const std::vector<std::string>& nodeTexts);
