/*
 * Checks a byte queue of fixed size and two UTF-8 helpers, which do not depend on each other. The
 * ring tests follow its fill through refused, full and wrapped writes; the text tests cut and
 * encode characters of one to four bytes.
 */
#include "hidlib/byte_ring.h"

#include <gmock/gmock.h>

#include <numeric>
#include <string>
#include <vector>

#include "hidlib/utf8_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteRing, HoldsOneByteLessThanItsSizeAndPutsAllOrNothing) {
    kxhid::ByteRing ring(8);
    EXPECT_EQ(ring.Free(), 7u);
    EXPECT_FALSE(ring.Put(Bytes(8, 1)));
    EXPECT_TRUE(ring.Empty());
    EXPECT_TRUE(ring.Put(Bytes(7, 1)));
    EXPECT_EQ(ring.Fill(), 7u);
    EXPECT_FALSE(ring.Put(Bytes{2}));
    EXPECT_EQ(ring.Fill(), 7u);
}

TEST(ByteRing, KeepsOrderAcrossTheWrap) {
    kxhid::ByteRing ring(8);
    Bytes out(8);
    // Positions 0..5 used and freed, so the next seven bytes wrap after two.
    ASSERT_TRUE(ring.Put(Bytes(6, 0)));
    ASSERT_EQ(ring.Get(out), 6u);
    ASSERT_TRUE(ring.Put(Bytes{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ring.Fill(), 7u);
    // This read crosses the wrap: 1 and 2 come from positions 6 and 7, and 3 from position 0.
    EXPECT_EQ(ring.Get(std::span(out).first(3)), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(ring.Get(out), 4u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(ring.Get(out), 0u);
}

TEST(Utf8Text, CutsOnlyAtCharacterBoundaries) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // The literals are split before B because a hex escape takes as many hex digits as follow, and
    // B is one.
    const Case cases[] = {
        {"ABC", 5, "ABC"},
        {"ABCDEF", 3, "ABC"},
        {"A\xC3\xA4"
         "B",
         2, "A"},  // a-umlaut would be split
        {"A\xC3\xA4"
         "B",
         3, "A\xC3\xA4"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},  // euro signs, 3 bytes each
        {"\xF0\x9F\x94\x8B", 3, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.maxBytes));
        EXPECT_EQ(kxhid::CutUtf8(c.text, c.maxBytes), c.expected);
    }
}

TEST(Utf8Text, EncodesWideTextAndReplacesNonCharacters) {
    // 0x1F50B needs a wchar_t of 32 bits. 0xD800 is a lone surrogate and becomes U+FFFD, encoded
    // as EF BF BD.
    const wchar_t text[] = {L'K', 0xE4, 0x20AC, 0x1F50B, 0xD800, 0};
    EXPECT_EQ(kxhid::WideToUtf8(text), "K\xC3\xA4\xE2\x82\xAC\xF0\x9F\x94\x8B\xEF\xBF\xBD");
    EXPECT_EQ(kxhid::WideToUtf8(nullptr), "");
}

}  // namespace
