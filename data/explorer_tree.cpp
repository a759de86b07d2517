/*
 * Reads the folders below a root depth first into nested nodes, and turns a node's texts back into
 * a path. ReadFolderTree starts the walk with an empty parent list, which ReadChildren shares
 * through its recursion.
 */
#include "data/explorer_tree.h"

#include <algorithm>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void ReadChildren(const fs::path& folder, std::vector<fs::path>& parents,
                  std::vector<FolderNode>& children) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    // parents holds the resolved folders from the root down to this one, so a link back up ends
    // here with no children.
    if (error || std::find(parents.begin(), parents.end(), canonical) != parents.end()) return;
    parents.push_back(canonical);
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Kept apart from error, so one unreadable entry does not end the loop.
        std::error_code kindError;
        if (!name.empty() && name[0] != '.' && it->is_directory(kindError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FolderNode node{name, {}};
        ReadChildren(folder / name, parents, node.Children);
        children.push_back(std::move(node));
    }
    // Only open folders may stay listed; a folder reached again through another branch is read
    // again.
    parents.pop_back();
}

}  // namespace

std::vector<FolderNode> ReadFolderTree(const fs::path& folder) {
    std::vector<FolderNode> nodes;
    std::vector<fs::path> parents;
    ReadChildren(folder, parents, nodes);
    return nodes;
}

bool IsBookmarksNode(std::string_view text) { return text == kBookmarksNodeText; }

// No texts give dataRoot itself.
fs::path NodeFolder(const fs::path& dataRoot, const std::vector<std::string>& nodeTexts) {
    fs::path folder = dataRoot;
    for (const std::string& text : nodeTexts) folder /= text;
    return folder;
}
