/*
 * Checks the resource container, a table of entries followed by their bytes, and the program's
 * lookup by resource and entry number. Image builds containers in memory, which the tests read
 * back or damage, and a container written by the packer is compared with known contents. A lookup
 * tells by its result whether an identifier is present, while a broken image or an unknown
 * resource raises ResourceError.
 */
#include "instrument/iresourcebase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Written at build time by the packer from tests/instrument/data/container/.
std::span<const std::uint8_t> SyntheticResourceContainer();

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutI32(Bytes& image, std::size_t at, std::int32_t value) {
    // The lowest byte goes first, so -2 is stored as FE FF FF FF.
    const auto word = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// A container image of (identifier, bytes) entries in the order given.
Bytes Image(const std::vector<std::pair<std::int32_t, std::string>>& entries) {
    Bytes image(ResourceContainer::kHeaderBytes, 0);
    PutI32(image, 4, static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Sizes start at byte 8 and identifiers at 408, each with 100 slots of four bytes, which
        // gives the 808-byte table. No offsets are stored: an entry starts after the sum of the
        // sizes before it, so the bytes must be appended in table order.
        PutI32(image, 8 + 4 * i, static_cast<std::int32_t>(entries[i].second.size()));
        PutI32(image, 408 + 4 * i, entries[i].first);
        image.insert(image.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return image;
}

TEST(ResourceContainer, FindsAnEntryByItsTableNotByTheOrderOfNumbers) {
    // Entry 451 starts at 808 + 7 + 11 = 826, behind the bytes of 1 and 501, although its number
    // is lower than 501.
    const Bytes image = Image({{1, "program"}, {501, "Method=cv\r\n"}, {451, "Method=eis\r\n"}});
    const ResourceContainer container(image);
    Bytes entry;
    ASSERT_TRUE(container.GetEntry(451, entry));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "Method=eis\r\n");
    ASSERT_TRUE(container.GetEntry(1, entry));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "program");
    // An identifier not in the table leaves the destination as it was.
    EXPECT_FALSE(container.GetEntry(3, entry));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "program");
}

TEST(ResourceContainer, RefusesBrokenImages) {
    struct Case {
        const char* what;
        Bytes image;
        const char* message;
    };
    Bytes tooMany = Image({});
    PutI32(tooMany, 4, 101);
    Bytes negative = Image({{1, "ab"}});
    PutI32(negative, 8, -2);
    Bytes beyond = Image({{1, "ab"}});
    // The table still claims 2 bytes, but one is left behind it.
    beyond.pop_back();
    const Case cases[] = {
        {"short", Bytes(807, 0),
         "broken resource container: 807 bytes, shorter than its "
         "808-byte table"},
        {"too many", tooMany, "broken resource container: entry count 101 outside 0..100"},
        {"negative", negative, "broken resource container: entry 1 has the negative size -2"},
        {"beyond", beyond, "broken resource container: its entries need 2 bytes, it holds 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT([&] { ResourceContainer container(c.image); },
                    testing::ThrowsMessage<ResourceError>(testing::StrEq(c.message)));
    }
}

TEST(ResourceContainer, PackerWritesTheFolderAsAContainer) {
    const ResourceContainer container(SyntheticResourceContainer());
    EXPECT_EQ(container.EntryCount(), 4);  // the README is no entry
    struct Case {
        std::int32_t id;
        std::string bytes;
    };
    const Case cases[] = {{2, "IMAGE"}, {7, ""}, {101, "Method=1\r\n"}, {451, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The starting byte shows that a found entry without bytes, such as 7, empties the
        // destination, while a missing one would leave it.
        Bytes entry{9};
        ASSERT_TRUE(container.GetEntry(c.id, entry));
        EXPECT_EQ(std::string(entry.begin(), entry.end()), c.bytes);
    }
}

TEST(ProgramContainer, HoldsOnlyResource102AndShipsWithoutEntries) {
    Bytes entry{1, 2};
    EXPECT_FALSE(iresourcebase::GetEntry(102, 1, entry));
    EXPECT_EQ(entry, (Bytes{1, 2}));
    // An absent entry is a plain false, but asking for resource 101 raises, so a caller has to
    // handle both.
    EXPECT_THAT([&] { iresourcebase::GetEntry(101, 1, entry); },
                testing::ThrowsMessage<ResourceError>(testing::StrEq("resource 101 not found")));
    EXPECT_EQ(iresourcebase::MissingEntryText(1), "this build carries no stored entry 1");
}

}  // namespace
