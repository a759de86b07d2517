/*
 * Checks the wording of file errors. ErrorReason turns an error number or error code into a
 * reason, and FileErrorText and FileError put a verb, a quoted path and a reason into one
 * sentence.
 */
#include "platform/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <string>
#include <system_error>

#include "tests/support/german_locale.h"

namespace {

using platform::ErrorReason;

TEST(ErrorReason, IsEnglishWhateverTheLocale) {
    const GermanLocale german;
    ASSERT_TRUE(german.Available());
    // Shows that the German locale is really in force; without it the English results below would
    // prove nothing.
    ASSERT_EQ(std::generic_category().message(EISDIR), "Ist ein Verzeichnis")
        << "the library itself follows the locale";
    struct Case {
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {ENOENT, "No such file or directory"},
        {EISDIR, "Is a directory"},
        {EACCES, "Permission denied"},
        {ENOTDIR, "Not a directory"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(ErrorReason(c.error), c.reason);
        EXPECT_EQ(ErrorReason(std::error_code(c.error, std::generic_category())), c.reason);
        EXPECT_EQ(ErrorReason(std::error_code(c.error, std::system_category())), c.reason);
    }
}

TEST(ErrorReason, UnknownNumbersAndOtherCategories) {
    // No errno has this number, so the text falls back to the number itself.
    EXPECT_EQ(ErrorReason(99999), "error 99999");
    // A code of the iostream category: its value is no errno, so the reason has to come from the
    // category's own message.
    const std::error_code stream = std::make_error_code(std::io_errc::stream);
    EXPECT_EQ(ErrorReason(stream), stream.message());
}

TEST(FileError, NamesVerbQuotedPathAndReason) {
    EXPECT_EQ(platform::FileErrorText("read", "/data/a b.kmf", "Is a directory"),
              "cannot read '/data/a b.kmf': Is a directory");
    const platform::FileError error("write", "settings.ini", "the program folder is not set");
    EXPECT_STREQ(error.what(), "cannot write 'settings.ini': the program folder is not set");
}

}  // namespace
