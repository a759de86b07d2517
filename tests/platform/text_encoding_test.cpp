#include "platform/text_encoding.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileError;
using testing::StrEq;
using testing::ThrowsMessage;

// The whole 0x80..0x9F block as Windows-1252 defines it; the five undefined codes stand
// for the C1 controls of the same number.
const char* const kHighBlock[32] = {
    "€", "\xC2\x81", "‚",        "ƒ", "„",        "…",        "†", "‡",        "ˆ", "‰", "Š",
    "‹", "Œ",        "\xC2\x8D", "Ž", "\xC2\x8F", "\xC2\x90", "‘", "’",        "“", "”", "•",
    "–", "—",        "˜",        "™", "š",        "›",        "œ", "\xC2\x9D", "ž", "Ÿ",
};

TEST(TextEncoding, HighBlockMapsBothWays) {
    for (int i = 0; i < 32; ++i) {
        const std::string byte(1, static_cast<char>(0x80 + i));
        SCOPED_TRACE(testing::Message() << std::hex << 0x80 + i);
        EXPECT_EQ(platform::Cp1252ToUtf8(byte), kHighBlock[i]);
        EXPECT_EQ(platform::Utf8ToCp1252(kHighBlock[i]), byte);
    }
}

TEST(TextEncoding, Latin1RangeAndAsciiMapBothWays) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        {"\xB5", "µ"},
        {"\x80", "€"},
        {"10 \xB5"
         "A",
         "10 µA"},
        {"Gr\xFC\xDF"
         "e",
         "Grüße"},
        {"\xA0\xE9\xFF", "\xC2\xA0éÿ"},
        {"line\r\n\t!", "line\r\n\t!"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(TextEncoding, CharactersWithoutA1252CodeBecomeQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"Ω", "?"},
        {"€Ω€", "\x80?\x80"},
        {"\xF0\x9F\x98\x80", "?"},  // one character outside the BMP, one mark
        {"\xC2\x80", "?"},          // U+0080: its Latin-1 byte means the euro sign in 1252
        {"\xC2\x9F", "?"},
        {"a\xB5z", "a?z"},   // malformed UTF-8
        {"\xE2\x82", "??"},  // truncated sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.expected);
    }
}

TEST(TextEncoding, IsValidUtf8IsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"µ€\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xB5", false},              // a 1252 micro sign
        {"\xC3", false},              // truncated
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\x80", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x28\xA1", false},      // bad continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(TextEncoding, DecodeFileTextChoosesUtf8Or1252) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Grüße"},
        {"\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e",
         "Grüße"},  // BOM dropped
        // Every leading mark goes, also before Windows-1252 text; a mark further in is text.
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[S]", "[S]"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFGr\xFC\xDF"
         "e",
         "Grüße"},
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"\xEF\xBB\xBF", ""},
        {"Gr\xFC\xDF"
         "e",
         "Grüße"},
        {"I = 5 \xB5"
         "A\r\n",
         "I = 5 µA\r\n"},
        // One invalid byte makes the whole text 1252, even the bytes that looked like UTF-8.
        {"\xC3\xBC \xB5", "Ã¼ µ"},
        {"ascii", "ascii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(platform::DecodeFileText(c.bytes), c.expected);
    }
}

TEST(TextFile, ReadTextFileDecodesAndReportsMissingFiles) {
    const TempDir dir;
    WriteBytes(dir / "legacy.txt", "5 \xB5V\r\n");
    EXPECT_EQ(platform::ReadTextFile(dir / "legacy.txt"), "5 µV\r\n");

    const auto missing = dir / "missing.txt";
    EXPECT_THAT([&] { platform::ReadTextFile(missing); },
                ThrowsMessage<FileError>(
                    StrEq("cannot open '" + missing.string() + "': No such file or directory")));
}

// Bytes that differ from their neighbours, so that a piece read to the wrong place shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

TEST(TextFile, ReadFileBytesTakesAllAFileHoldsWhateverItsStatedSize) {
    // Around the first buffer of a file without a size (64 KiB) and well beyond it.
    const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 200001};
    const TempDir dir;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        WriteBytes(dir / "file.bin", bytes);
        // Compared as a whole, not printed: a mismatch would print every byte.
        const std::string fromFile = platform::ReadFileBytes(dir / "file.bin");
        EXPECT_EQ(fromFile.size(), size);
        EXPECT_TRUE(fromFile == bytes) << "regular file";

        // A pipe states no size at all; made large enough to hold everything before the read.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 256 * 1024), 256 * 1024);
        ASSERT_EQ(::write(ends[1], bytes.data(), size), static_cast<ssize_t>(size));
        ::close(ends[1]);
        const std::string fromPipe =
            platform::ReadFileBytes("/proc/self/fd/" + std::to_string(ends[0]));
        ::close(ends[0]);
        EXPECT_EQ(fromPipe.size(), size);
        EXPECT_TRUE(fromPipe == bytes) << "pipe";
    }
    // A file of /proc states the size 0 but has text.
    EXPECT_THAT(platform::ReadFileBytes("/proc/self/status"), testing::StartsWith("Name:"));
}

TEST(TextFile, ReadErrorsGiveTheEnglishReasonUnderAGermanLocale) {
    const TempDir dir;
    const GermanLocale german;
    ASSERT_TRUE(german.Available());
    EXPECT_THAT([&] { platform::ReadTextFile(dir.Path()); },
                ThrowsMessage<FileError>(
                    StrEq("cannot read '" + dir.Path().string() + "': Is a directory")));
    EXPECT_THAT(
        [&] { platform::WriteFileAtomically(dir / "no" / "file.txt", "x"); },
        ThrowsMessage<FileError>(StrEq("cannot write '" + (dir / "no" / "file.txt").string() +
                                       "': No such file or directory")));
}

TEST(TextFile, WriteFileAtomicallyCreatesAndReplaces) {
    const TempDir dir;
    const auto path = dir / "settings.ini";
    platform::WriteFileAtomically(path, "first\r\n");
    EXPECT_EQ(ReadBytes(path), "first\r\n");

    ::chmod(path.c_str(), 0640);
    platform::WriteFileAtomically(path, std::string("second\0\xFF", 8));
    EXPECT_EQ(ReadBytes(path), std::string("second\0\xFF", 8));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Parts, empty ones among them, follow each other in order.
    const std::string_view parts[] = {"head", "", std::string_view("\0mid", 4), "tail\r\n"};
    platform::WriteFileAtomically(path, parts);
    EXPECT_EQ(ReadBytes(path), std::string("head\0midtail\r\n", 14));

    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(TextFile, WriteFileAtomicallyThroughALinkReplacesTheTarget) {
    const TempDir dir;
    WriteBytes(dir / "real.txt", "old");
    std::filesystem::create_symlink("real.txt", dir / "link.txt");
    platform::WriteFileAtomically(dir / "link.txt", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadBytes(dir / "real.txt"), "new");
}

TEST(TextFile, FailedWriteKeepsTheOldFile) {
    const TempDir dir;
    const auto path = dir / "method.kmf";
    WriteBytes(path, "old content");

    const std::string big(100, 'x');
    std::string message;
    {
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Applied());
        try {
            platform::WriteFileAtomically(path, big);
        } catch (const FileError& e) {
            message = e.what();
        }
    }

    EXPECT_EQ(message, "cannot write '" + path.string() + "': File too large");
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(TextFile, WriteFileAtomicallyReportsImpossiblePaths) {
    const TempDir dir;
    const auto inMissingFolder = dir / "no" / "file.txt";
    EXPECT_THAT([&] { platform::WriteFileAtomically(inMissingFolder, "x"); },
                ThrowsMessage<FileError>(StrEq("cannot write '" + inMissingFolder.string() +
                                               "': No such file or directory")));
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "folder" / "keep.txt", "kept");
    EXPECT_THAT([&] { platform::WriteFileAtomically(dir / "folder", "x"); },
                ThrowsMessage<FileError>(
                    StrEq("cannot write '" + (dir / "folder").string() + "': Is a directory")));
    EXPECT_EQ(ReadBytes(dir / "folder" / "keep.txt"), "kept");
}

TEST(TextFile, AppendToFileCreatesThenExtendsAndReportsFailures) {
    const TempDir dir;
    const auto path = dir / "run.csv";
    platform::AppendToFile(path, "1,2,3\r\n");
    platform::AppendToFile(path, "");
    platform::AppendToFile(path, std::string("4,5\0", 4));
    EXPECT_EQ(ReadBytes(path), std::string("1,2,3\r\n4,5\0", 11));

    const auto inMissingFolder = dir / "no" / "run.csv";
    EXPECT_THAT([&] { platform::AppendToFile(inMissingFolder, "x"); },
                ThrowsMessage<FileError>(StrEq("cannot write '" + inMissingFolder.string() +
                                               "': No such file or directory")));
    EXPECT_THAT([&] { platform::AppendToFile(dir.Path(), "x"); },
                ThrowsMessage<FileError>(
                    StrEq("cannot write '" + dir.Path().string() + "': Is a directory")));
}

// A disk that fills in the middle of an append leaves the file as it was: a cut line would be
// read as a point, and the caller appends the same rows again once there is room.
TEST(TextFile, AppendThatRunsOutOfSpaceLeavesTheFileAsItWas) {
    const TempDir dir;
    const auto path = dir / "run.csv";
    platform::AppendToFile(path, "1,2,3\r\n");
    {
        const FileSizeLimit limit(12);
        ASSERT_TRUE(limit.Applied());
        EXPECT_THAT([&] { platform::AppendToFile(path, "4,5,6\r\n7,8,9\r\n"); },
                    ThrowsMessage<FileError>(
                        StrEq("cannot write '" + path.string() + "': File too large")));
    }
    EXPECT_EQ(ReadBytes(path), "1,2,3\r\n");
    platform::AppendToFile(path, "4,5,6\r\n");
    EXPECT_EQ(ReadBytes(path), "1,2,3\r\n4,5,6\r\n");
}

}  // namespace
