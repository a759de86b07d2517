/*
 * Checks how the folder for settings and data is chosen and created. DataHomeFrom and
 * ChooseProgramFolder get their inputs as arguments, so tables of values cover them, while
 * ProgramFolderFromEnvironment reads the real variables and makes the folder. The order of choice
 * is the program's own variable, then an absolute XDG_DATA_HOME, then .local/share under the home
 * folder. A folder that cannot be made raises FileError with advice for the user.
 */
#include "platform/program_folder.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "tests/support/german_locale.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, DataHomeFollowsXdgDataHomeOnlyWhenAbsolute) {
    const fs::path home = "/home/user";
    EXPECT_EQ(DataHomeFrom("/srv/data", home), fs::path("/srv/data"));
    // Unset, empty and relative values lead to the same default, so a relative path is never
    // joined to the working folder here.
    EXPECT_EQ(DataHomeFrom(nullptr, home), fs::path("/home/user/.local/share"));
    EXPECT_EQ(DataHomeFrom("", home), fs::path("/home/user/.local/share"));
    EXPECT_EQ(DataHomeFrom("relative/data", home), fs::path("/home/user/.local/share"));
}

TEST(ProgramFolder, ChosenFolderWinsOverTheDataHome) {
    struct Case {
        const char* chosen;  // KELVOSOFT_PROGRAM_FOLDER
        const char* xdg;     // XDG_DATA_HOME
        fs::path expected;
        // True just for the rows where neither variable gives a folder: the home folder is looked
        // up on demand, not in advance.
        bool homeAsked;
    };
    const fs::path here = fs::current_path();
    const Case cases[] = {
        {nullptr, "/srv/data", "/srv/data/KelvoSoft", false},
        {nullptr, nullptr, "/home/user/.local/share/KelvoSoft", true},
        {nullptr, "", "/home/user/.local/share/KelvoSoft", true},
        {nullptr, "relative/data", "/home/user/.local/share/KelvoSoft", true},
        {"/tmp/kprog", "/srv/data", "/tmp/kprog", false},
        {"/tmp/kprog", nullptr, "/tmp/kprog", false},
        {"", "/srv/data", "/srv/data/KelvoSoft", false},
        // The working folder may change later; the folder must not move with it.
        {"mine", nullptr, here / "mine", false},
    };
    for (const Case& c : cases) {
        // The first operand is made a std::string so that + joins text, and null pointers are
        // replaced because a string cannot be built from null.
        SCOPED_TRACE(std::string(c.chosen ? c.chosen : "(unset)") + " / " +
                     (c.xdg ? c.xdg : "(unset)"));
        bool asked = false;
        EXPECT_EQ(ChooseProgramFolder(c.chosen, c.xdg,
                                      [&] {
                                          asked = true;
                                          return fs::path("/home/user");
                                      }),
                  c.expected);
        EXPECT_EQ(asked, c.homeAsked);
    }
}

TEST(ProgramFolder, TheEnvironmentChoosesAndTheFolderIsMade) {
    TempDir temp;
    // Stays in force for the whole test, so the default below is created in the temporary folder
    // and not in the real home.
    const ScopedVariable home("HOME", (temp / "home").c_str());
    {
        const ScopedVariable chosen(kProgramFolderVariable, nullptr);
        const ScopedVariable xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(ProgramFolderFromEnvironment(), temp / "home/.local/share/KelvoSoft");
        EXPECT_TRUE(fs::is_directory(temp / "home/.local/share/KelvoSoft"));
    }
    {
        const ScopedVariable chosen(kProgramFolderVariable, nullptr);
        const ScopedVariable xdg("XDG_DATA_HOME", (temp / "xdg").c_str());
        EXPECT_EQ(ProgramFolderFromEnvironment(), temp / "xdg/KelvoSoft");
        EXPECT_TRUE(fs::is_directory(temp / "xdg/KelvoSoft"));
    }
    {
        const ScopedVariable chosen(kProgramFolderVariable, (temp / "mine/settings").c_str());
        const ScopedVariable xdg("XDG_DATA_HOME", (temp / "xdg").c_str());
        // The chosen folder is used exactly as named, with no subfolder added, and it wins
        // although XDG_DATA_HOME is set too.
        EXPECT_EQ(ProgramFolderFromEnvironment(), temp / "mine/settings");
        // Neither mine nor settings existed before, so missing parents are created as well.
        EXPECT_TRUE(fs::is_directory(temp / "mine/settings"));
    }
}

TEST(ProgramFolder, AFolderThatCannotBeMadeSaysWhatToDo) {
    TempDir temp;
    // A file where the data home's folder should be.
    std::FILE* f = std::fopen((temp / "share").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The reason is English under any locale.
    const GermanLocale german;
    // Without the German locale the message would be English anyway and the check would prove
    // nothing, so the test stops here.
    ASSERT_TRUE(german.Available());
    const fs::path folder = temp / "share/KelvoSoft";
    // The call is wrapped in a lambda because ThrowsMessage runs the callable itself and inspects
    // what it throws.
    EXPECT_THAT([&] { PrepareProgramFolder(folder); },
                testing::ThrowsMessage<FileError>(testing::StrEq(
                    "cannot create '" + folder.string() +
                    "': Not a directory (the program keeps its settings and data there; name a "
                    "writable folder in KELVOSOFT_PROGRAM_FOLDER)")));
    // A file of the folder's own name is refused the same way.
    EXPECT_THAT([&] { PrepareProgramFolder(temp / "share"); },
                testing::ThrowsMessage<FileError>(testing::StartsWith(
                    "cannot create '" + (temp / "share").string() + "': Not a directory (")));
}

TEST(ProgramFolder, ExecutableFolderIsTheTestProgramsFolder) {
    const fs::path folder = ExecutableFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    // The test executable must lie in the folder; merely being some existing directory is not
    // enough.
    EXPECT_TRUE(fs::exists(folder / "platform_tests"));
}

}  // namespace
}  // namespace platform
