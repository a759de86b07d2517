/*
 * Builds small folder trees in a temporary directory and compares what ReadFolderTree returns with
 * the expected nodes, level by level. Names reduces a node list to its names, so one matcher
 * checks both which folders appear and in what order. The last test works on plain names: joining
 * them to a path and recognising the bookmarks node.
 */
#include "data/explorer_tree.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> Names(const std::vector<FolderNode>& nodes) {
    std::vector<std::string> names;
    for (const FolderNode& node : nodes) names.push_back(node.Name);
    return names;
}

TEST(ExplorerTree, ListsLibrariesWithTheirProjectsAndLeavesOutDotFolders) {
    TempDir data;
    // Project_2 is created before Project_1, yet the nodes must come back ordered by name.
    for (const char* folder :
         {"primary/Project_2/deep", "primary/Project_1", "primary/.cache", ".trash/x", "second"})
        fs::create_directories(data / folder);
    WriteBytes(data / "primary" / "loose.kdf", "a file is no node");

    const std::vector<FolderNode> tree = ReadFolderTree(data.Path());
    ASSERT_THAT(Names(tree), ElementsAre("primary", "second"));
    EXPECT_THAT(Names(tree[0].Children), ElementsAre("Project_1", "Project_2"));
    EXPECT_THAT(Names(tree[0].Children[1].Children), ElementsAre("deep"));
    EXPECT_THAT(tree[1].Children, IsEmpty());
}

TEST(ExplorerTree, LinkBackToAParentIsNotEnteredAgain) {
    TempDir data;
    fs::create_directories(data / "primary" / "p");
    // The link points at its own ancestor, so following it would descend without end; it is listed
    // but gets no children.
    fs::create_directory_symlink(data / "primary", data / "primary" / "p" / "loop");
    const std::vector<FolderNode> tree = ReadFolderTree(data.Path());
    ASSERT_EQ(tree.size(), 1u);
    const FolderNode& loop = tree[0].Children.at(0).Children.at(0);
    EXPECT_EQ(loop.Name, "loop");
    EXPECT_THAT(loop.Children, IsEmpty());
}

TEST(ExplorerTree, MissingRootGivesNoNodes) {
    EXPECT_THAT(ReadFolderTree("/nonexistent/kelvo/data"), IsEmpty());
}

TEST(ExplorerTree, NodePathsAndTheBookmarksNode) {
    EXPECT_EQ(NodeFolder("/p/data", {"primary"}), fs::path("/p/data/primary"));
    EXPECT_EQ(NodeFolder("/p/data", {"primary", "Project_1"}),
              fs::path("/p/data/primary/Project_1"));
    EXPECT_TRUE(IsBookmarksNode("Bookmarks"));
    EXPECT_FALSE(IsBookmarksNode("bookmarks"));
    EXPECT_FALSE(IsBookmarksNode("Bookmarks "));
}

}  // namespace
