/*
 * Checks the per-user runtime folder from two sides: how its path is put together, and how a
 * folder is prepared or refused. The path combines a root, taken from an environment variable or
 * /tmp, with a name that ends in the effective user id. Preparation runs on real entries in a
 * temporary folder, where an empty string means success and a refusal comes back as its full
 * message.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, TheRootIsTmpUnlessAnAbsoluteFolderIsNamed) {
    const std::string user = "-" + std::to_string(::geteuid());
    struct Case {
        const char* root;
        fs::path expected;
    };
    const Case cases[] = {
        {nullptr, "/tmp/kxhid" + user},
        {"", "/tmp/kxhid" + user},
        {"relative/run", "/tmp/kxhid" + user},
        {"/srv/run", "/srv/run/kxhid" + user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root == nullptr ? "unset" : c.root);
        const ScopedVariable root(kRuntimeRootVariable, c.root);
        EXPECT_EQ(UserRuntimeFolder("kxhid"), c.expected);
    }
}

TEST(PrivateFolder, AMissingFolderIsMadePrivate) {
    TempDir temp;
    const fs::path folder = temp / "run";
    EXPECT_EQ(PreparePrivateFolder(folder), "");
    // The second call meets the folder made by the first and must accept it, so preparing can be
    // repeated.
    EXPECT_EQ(PreparePrivateFolder(folder), "");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    // The mask keeps the nine permission bits, since st_mode also carries the file type.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Each refusal names the folder and the way out; nothing in the way is changed.
TEST(PrivateFolder, AFolderThatIsNotPrivatelyOursIsRefused) {
    TempDir temp;
    const fs::path open = temp / "open";
    fs::create_directory(open);
    // Set explicitly because the mode from create_directory depends on the umask. Group access
    // alone is enough for a refusal.
    fs::permissions(open, fs::perms(0750));
    const fs::path link = temp / "link";
    fs::create_directory_symlink(open, link);
    const fs::path file = temp / "file";
    std::ofstream(file) << "x";
    struct Case {
        fs::path folder;
        std::string problem;
    };
    std::vector<Case> cases = {
        {open, "'" + open.string() + "' is open to other users; make it private (chmod 700)"},
        {link,
         "'" + link.string() + "' is not a folder (a link or a file); remove it and start again"},
        {file,
         "'" + file.string() + "' is not a folder (a link or a file); remove it and start again"},
        {file / "run", "cannot create '" + (file / "run").string() + "': Not a directory"},
    };
    // Only root can give a folder to another user; the others meet it only when made by one.
    if (::geteuid() == 0) {
        const fs::path foreign = temp / "foreign";
        fs::create_directory(foreign);
        // Already private, so the owner is the only ground left for refusing it.
        fs::permissions(foreign, fs::perms(0700));
        ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
        cases.push_back({foreign, "'" + foreign.string() +
                                      "' belongs to another user; remove it and start again"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        EXPECT_EQ(PreparePrivateFolder(c.folder), c.problem);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(open).permissions(), fs::perms(0750));
}

}  // namespace
}  // namespace platform
