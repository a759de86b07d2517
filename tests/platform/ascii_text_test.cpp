/*
 * Checks the case-blind text comparison and prefix test against tables of byte strings, where
 * letters A to Z fold and other bytes must match exactly.
 */
#include "platform/ascii_text.h"

#include <gmock/gmock.h>

#include <string_view>

namespace platform {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    // '@' (0x40) and '`' (0x60) lie 0x20 apart, just like 'A' and 'a', so folding by that bit
    // without a range check would wrongly make them equal.
    const Case cases[] = {
        {"AnalysisType", "analysistype", true},
        {"", "", true},
        {"Az", "aZ", true},
        // Neighbours of the letter ranges are not letters: '@' '[' '`' '{'.
        {"@", "`", false},
        {"[", "{", false},
        // Windows-1252 and UTF-8 upper/lower forms of a-umlaut stay different.
        {"\xC4", "\xE4", false},
        {"\xC3\x84", "\xC3\xA4", false},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(SameTextIgnoringCase(c.b, c.a), c.same);
    }
}

TEST(AsciiText, StartsWithComparesOnlyThePrefix) {
    struct Case {
        std::string_view text;
        std::string_view start;
        bool starts;
    };
    // An empty start matches any text, a text shorter than the start does not match, and a match
    // further in, as in "xvs=3", does not count.
    const Case cases[] = {
        {"VS=3", "vs=", true},    {"vs=", "vs=", true},    {"anything", "", true},
        {"vs", "vs=", false},     {"xvs=3", "vs=", false}, {"", "a", false},
        {"\xC4x", "\xE4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.start));
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.start), c.starts);
    }
}

}  // namespace
}  // namespace platform
