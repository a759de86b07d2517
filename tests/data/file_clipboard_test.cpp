/*
 * Checks how a selection of files becomes clipboard content: first filtered and ordered, then
 * joined as a NUL-separated list or written as file URLs. The two URL texts differ only in their
 * framing, so both are compared for the same pair of paths.
 */
#include "data/file_clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;

TEST(FileClipboard, ExistingFilesOnlyLastSelectedFirst) {
    TempDir temp;
    const std::string a = (temp / "a.kdf").string();
    const std::string b = (temp / "b.kds").string();
    const std::string gone = (temp / "gone.kdf").string();
    const std::string c = (temp / "c.kmf").string();
    for (const std::string& path : {a, b, c}) platform::WriteFileAtomically(path, "x");

    // The missing file drops out and the rest is reversed, so a, gone, b, c becomes c, b, a.
    const std::vector<std::string> order = ClipboardFileOrder({a, gone, b, c});
    EXPECT_THAT(order, ElementsAre(c, b, a));
    EXPECT_EQ(JoinDropFileList(order), c + '\0' + b + '\0' + a);
    EXPECT_TRUE(ClipboardFileOrder({gone}).empty());
}

TEST(FileClipboard, DropListJoinsWithoutTrailingNul) {
    EXPECT_EQ(JoinDropFileList({}), "");
    EXPECT_EQ(JoinDropFileList({"/x"}), "/x");
    // The s suffix keeps the embedded NULs; a plain literal would end at the first one.
    EXPECT_EQ(JoinDropFileList({"/x", "/y", "/z"}), "/x\0/y\0/z"s);
}

TEST(FileClipboard, UrlsEncodeEveryByteButUnreservedOnes) {
    struct Case {
        const char* path;
        const char* url;
    };
    // Encoding goes byte by byte over UTF-8, so Ö becomes the two escapes %C3%96, while the
    // slashes stay.
    const Case cases[] = {
        {"/data/primary/0001scan.kdf", "file:///data/primary/0001scan.kdf"},
        {"/data/my project/a~b_c-d.kdf", "file:///data/my%20project/a~b_c-d.kdf"},
        {"/data/Ökö/#1%?.kdf", "file:///data/%C3%96k%C3%B6/%231%25%3F.kdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUrl(c.path), c.url);
    }
    // A relative path is resolved against the current directory first.
    EXPECT_EQ(FileUrl("rel.kdf"), FileUrl((std::filesystem::current_path() / "rel.kdf").string()));
}

TEST(FileClipboard, UriListAndGnomeCopyTexts) {
    const std::vector<std::string> paths = {"/d/b.kds", "/d/a b.kdf"};
    EXPECT_EQ(UriListText(paths), "file:///d/b.kds\r\nfile:///d/a%20b.kdf\r\n");
    EXPECT_EQ(GnomeCopiedFilesText(paths), "copy\nfile:///d/b.kds\nfile:///d/a%20b.kdf");
}

}  // namespace
