#include "data/text_limits.h"

#include <gmock/gmock.h>

#include <string>

#include "data/data_object_fields.h"

namespace {

TEST(TextLimits, CutsNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string characters;  // CutToCharacters
        std::string bytes;       // CutToBytes
    };
    const Case cases[] = {
        {"abc", 5, "abc", "abc"},
        {"abcdef", 3, "abc", "abc"},
        {"aÄb", 2, "aÄ", "a"},  // Ä is two bytes
        {"aÄb", 3, "aÄb", "aÄ"},
        {"€€", 1, "€", ""},  // € is three bytes
        {"\xC3"
         "x",
         1, "\xC3", "\xC3"},              // a lead byte without its continuation counts alone
        {"\x80\x80", 1, "\x80", "\x80"},  // so does a stray continuation byte
        {"", 3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " " + std::to_string(c.limit));
        EXPECT_EQ(CutToCharacters(c.text, c.limit), c.characters);
        EXPECT_EQ(CutToBytes(c.text, c.limit), c.bytes);
    }
}

TEST(TextLimits, NameFieldsCountBytes) {
    std::string out;
    // 17 bytes: the 16th byte is the first half of the last Ä, so the cut comes before it and
    // a blank pads the field.
    AppendNameField(out, "aÄÄÄÄÄÄÄÄ");
    EXPECT_EQ(out, "aÄÄÄÄÄÄÄ \r\n");
    DataObjectReader reader(out);
    EXPECT_EQ(reader.NameField(), "aÄÄÄÄÄÄÄ");
}

}  // namespace
