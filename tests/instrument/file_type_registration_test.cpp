/*
 * Checks how a file extension is tied to a program on a freedesktop desktop, through a MIME
 * package and a desktop entry written below a data folder. Each test points RegisterFileType at a
 * temporary folder, and what it wrote is then read back as text or looked for on disk. The desktop
 * refresh is a callback argument, so the folders collected by the fixture show how often a
 * registration got as far as telling the desktop, and that a refused or failed one did not.
 */
#include "instrument/file_type_registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the folder and the list of refreshes start out
// empty every time.
class FileTypeRegistration : public testing::Test {
protected:
    // Records the refresh instead of running the desktop's database tools.
    I_config::DesktopRefresh Recorder() {
        // The callback holds a pointer to the fixture and must not be called after the test has
        // ended.
        return [this](const fs::path& dataHome) { refreshed_.push_back(dataHome); };
    }

    TempDir home_;
    std::vector<fs::path> refreshed_;
};

TEST_F(FileTypeRegistration, WritesMimePackageAndDesktopEntry) {
    // The test does not create this folder; the registration has to make it along with the two
    // subfolders.
    const fs::path dataHome = home_ / "data";
    I_config::RegisterFileType("kdf", "/opt/Kelvo Soft/kelvosoft", dataHome, Recorder());

    EXPECT_EQ(platform::ReadTextFile(dataHome / "mime/packages/kelvosoft-kdffile.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-kdffile\">\n"
              "    <comment>My Very Own Text File Type</comment>\n"
              "    <glob pattern=\"*.kdf\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    // The path is quoted because it contains a space. The field code %f stays outside the quotes,
    // where the desktop still replaces it with the opened file.
    EXPECT_EQ(platform::ReadTextFile(dataHome / "applications/kelvosoft-kdffile.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=KelvoSoft\n"
              "Exec=\"/opt/Kelvo Soft/kelvosoft\" %f\n"
              "MimeType=application/x-kdffile;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    // One registration gives one refresh, and it is handed the data folder itself, not a
    // subfolder.
    EXPECT_EQ(refreshed_, std::vector<fs::path>{dataHome});
}

TEST_F(FileTypeRegistration, EachExtensionHasItsOwnFilesAndRepeatsReplaceThem) {
    const fs::path dataHome = home_.Path();
    I_config::RegisterFileType("kdf", "/usr/bin/old", dataHome, Recorder());
    I_config::RegisterFileType("kds", "/usr/bin/kelvosoft", dataHome, Recorder());
    I_config::RegisterFileType("kdf", "/usr/bin/kelvosoft", dataHome, Recorder());

    // The first call already made this file for /usr/bin/old, so finding the new path shows that
    // the third call wrote to it again.
    EXPECT_THAT(platform::ReadTextFile(dataHome / "applications/kelvosoft-kdffile.desktop"),
                testing::HasSubstr("Exec=\"/usr/bin/kelvosoft\" %f\n"));
    EXPECT_THAT(platform::ReadTextFile(dataHome / "mime/packages/kelvosoft-kdsfile.xml"),
                testing::HasSubstr("<glob pattern=\"*.kds\"/>"));
    EXPECT_THAT(platform::ReadTextFile(dataHome / "applications/kelvosoft-kdsfile.desktop"),
                testing::HasSubstr("MimeType=application/x-kdsfile;\n"));
    // Directory iteration has no fixed order, hence the unordered match. It also fails on any
    // extra file left in the folder.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dataHome / "applications"))
        names.push_back(item.path().filename().string());
    EXPECT_THAT(names, testing::UnorderedElementsAre("kelvosoft-kdffile.desktop",
                                                     "kelvosoft-kdsfile.desktop"));
    // Three calls for two extensions: a repeated registration refreshes the desktop too.
    EXPECT_EQ(refreshed_.size(), 3u);
}

TEST_F(FileTypeRegistration, EscapesProgramPathForExecLine) {
    // Inside the quotes '"', '$' and '\' take a backslash, every backslash is then doubled
    // for the string value, and '%' is doubled so it is no field code.
    I_config::RegisterFileType("kdf", "/opt/a\"b$c\\d%e`f", home_.Path(), Recorder());
    // The backtick is treated like the dollar sign, with two backslashes before it in the file.
    // The single backslash of the path becomes two by quoting and four by the second doubling.
    EXPECT_THAT(platform::ReadTextFile(home_ / "applications/kelvosoft-kdffile.desktop"),
                testing::HasSubstr("Exec=\"/opt/a\\\\\"b\\\\$c\\\\\\\\d%%e\\\\`f\" %f\n"));
}

TEST_F(FileTypeRegistration, RejectsBadInputWithoutWriting) {
    struct Case {
        const char* extension;
        const char* program;
        const char* message;
    };
    // Each row has just one bad argument, so the message tells which check refused it. A slash
    // would lead the file names into another folder, and a line break would start a new line in
    // the desktop entry.
    const Case cases[] = {
        {".kdf", "/usr/bin/kelvosoft",
         "cannot register file extension '.kdf': use letters, digits, '_', '+' or '-' without "
         "a dot"},
        {"", "/usr/bin/kelvosoft",
         "cannot register file extension '': use letters, digits, '_', '+' or '-' without a "
         "dot"},
        {"k/df", "/usr/bin/kelvosoft",
         "cannot register file extension 'k/df': use letters, digits, '_', '+' or '-' without "
         "a dot"},
        {"kdf", "kelvosoft",
         "cannot register program path 'kelvosoft': it must be an absolute UTF-8 path without "
         "control characters"},
        {"kdf", "/usr/bin/kelvo\nsoft",
         "cannot register program path '/usr/bin/kelvo\nsoft': it must be an absolute UTF-8 "
         "path without control characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_THAT(
            [&] { I_config::RegisterFileType(c.extension, c.program, home_.Path(), Recorder()); },
            testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(c.message)));
    }
    // Not even the subfolders may be left behind, so both arguments have to be checked before
    // anything is created.
    EXPECT_TRUE(fs::is_empty(home_.Path()));
    EXPECT_TRUE(refreshed_.empty());
}

TEST_F(FileTypeRegistration, AFolderThatCannotBeMadeIsReportedInEnglish) {
    // A file where the MIME folder goes; the desktop is not told of anything.
    std::ofstream(home_ / "mime") << "in the way";
    const GermanLocale german;
    // Without the German locale the English text below would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(german.Available());
    // A regular file stands where the parent folder should be, so the system reports "Not a
    // directory"; the message names the whole folder that was wanted.
    EXPECT_THAT(
        [&] { I_config::RegisterFileType("kdf", "/usr/bin/kelvosoft", home_.Path(), Recorder()); },
        testing::ThrowsMessage<platform::FileError>(testing::StrEq(
            "cannot create '" + (home_ / "mime" / "packages").string() + "': Not a directory")));
    EXPECT_TRUE(refreshed_.empty());
}

}  // namespace
