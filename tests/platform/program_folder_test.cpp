#include "platform/program_folder.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, ResolveChoosesExecutableFolderOnlyWhenWritable) {
    TempDir temp;
    const fs::path exeDir = temp / "bin";
    const fs::path homeDir = temp / "home";
    fs::create_directories(exeDir);
    fs::create_directories(homeDir);

    EXPECT_EQ(ProgramFolder::Resolve(exeDir, homeDir), exeDir);
    EXPECT_FALSE(fs::exists(homeDir / ".local"));

    // Root may write anywhere, so "not writable" comes from the injected check.
    const fs::path chosen =
        ProgramFolder::Resolve(exeDir, homeDir, [](const fs::path&) { return false; });
    EXPECT_EQ(chosen, homeDir / ".local/share/KelvoSoft");
    EXPECT_TRUE(fs::is_directory(chosen));

    // A program folder that does not exist is not writable for anyone.
    EXPECT_EQ(ProgramFolder::Resolve(temp / "missing", homeDir),
              homeDir / ".local/share/KelvoSoft");
}

TEST(ProgramFolder, ResolveFailsWhenTheFallbackCannotBeCreated) {
    TempDir temp;
    // A file where the home folder's .local should be makes the fallback impossible.
    const fs::path homeDir = temp / "home";
    fs::create_directories(homeDir);
    {
        std::FILE* f = std::fopen((homeDir / ".local").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // The reason is English under any locale.
    const GermanLocale german;
    ASSERT_TRUE(german.Available());
    EXPECT_THAT([&] { ProgramFolder::Resolve(temp / "missing", homeDir); },
                testing::ThrowsMessage<FileError>(testing::StrEq(
                    "cannot create '" + (homeDir / ".local/share/KelvoSoft").string() +
                    "': Not a directory (it is the settings folder, because the program folder '" +
                    (temp / "missing").string() + "' is not writable)")));
}

TEST(ProgramFolder, OverrideWinsUntilReset) {
    TempDir temp;
    fs::create_directories(temp / "bin");
    fs::create_directories(temp / "home");
    bool writable = true;
    ProgramFolder folder(temp / "bin", temp / "home", [&](const fs::path&) { return writable; });

    EXPECT_EQ(folder.Path(), temp / "bin");
    folder.SetOverride(temp / "override");
    EXPECT_EQ(folder.Path(), temp / "override");

    writable = false;
    folder.Reset();  // forgets the override and the folder resolved before
    EXPECT_EQ(folder.Path(), temp / "home/.local/share/KelvoSoft");
}

TEST(ProgramFolder, ExecutableFolderIsTheTestProgramsFolder) {
    const fs::path folder = ProgramFolder::ExecutableFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(folder / "platform_tests"));
}

}  // namespace
}  // namespace platform
