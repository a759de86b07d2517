/*
 * Checks what the explorer's list shows and does: the texts, colour and column width of its rows,
 * sorting by a clicked column, and the actions on selected rows. Records are built in memory and
 * put into lists whose items count from 1, and selections are passed as such item numbers. Only
 * the tests that ask whether a file exists or which folder it is in write to a temporary folder.
 */
#include "data/explorer_rows.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/kxresultfiles_reflist.h"
#include "tests/data/data_test_support.h"
#include "tests/data/explorer_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::RecordIdentifiers;
using testing::ElementsAre;
using testing::HasSubstr;

// The defaults go in first so that they cannot overwrite the identifier and path given here.
TD_QRobject Named(const std::string& identifier, const std::string& path) {
    TD_QRobject r;
    r.SetDefaults();
    r.SetText(QRField::Identifier, identifier);
    r.Path = path;
    return r;
}

// Items 1..n in the order given.
void Fill(TD_QRlist& list, const std::vector<std::string>& identifiers) {
    // AddRecord puts a new record at the top, so the names are added last to first: for a, b, c
    // the list grows as c, then b c, then a b c.
    for (auto it = identifiers.rbegin(); it != identifiers.rend(); ++it) {
        TD_QRobject r = Named(*it, "/data/" + *it + ".kdf");
        list.AddRecord(r);
    }
}

// The position in the returned vector is the column number. The date is not set here, so the text
// expected for column 2 comes from the record's defaults.
TEST(ExplorerRows, RowShowsTheRecordFieldsInColumnOrder) {
    TD_QRobject r = Named("id", "/data/p/0042x.kds");
    r.SequenceNumber = 10042;
    r.ScanCount = 3;
    r.Group = 4;
    r.Technique = 1;
    r.ScanNumber = 7;
    r.Channel = 2;
    r.SetText(QRField::Description, "my scan");
    r.SetText(QRField::Project, "p");
    r.SetText(QRField::Serial, "SN1");
    const std::vector<std::string> texts = ExplorerRowTexts(r);
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[0], "0042");
    EXPECT_EQ(texts[1], "3");
    EXPECT_EQ(texts[2], "2010/03/11 00:00:00");
    EXPECT_EQ(texts[3], "p");
    EXPECT_EQ(texts[4], "my scan");
    EXPECT_EQ(texts[5], "EIS");
    EXPECT_EQ(texts[6], "Istat");
    EXPECT_EQ(texts[7], "SN1");
    EXPECT_EQ(texts[8], "7");
    EXPECT_EQ(texts[9], "2");
    EXPECT_EQ(texts[10], "/data/p/0042x.kds");

    // A damaged record still gives a row, without the names it cannot look up.
    r.Group = 9;
    const std::vector<std::string> damaged = ExplorerRowTexts(r);
    EXPECT_EQ(damaged[5], "");
    EXPECT_EQ(damaged[6], "");
    EXPECT_EQ(damaged[4], "my scan");
}

// A count of 0 has a colour of its own and counts from 2 up share another. One scan, and the
// invalid count -1, give no colour at all.
TEST(ExplorerRows, ColoursFollowTheScanCount) {
    struct Case {
        std::int32_t scanCount;
        std::optional<std::uint32_t> color;
    };
    const Case cases[] = {
        {0, 0x00FF00}, {1, std::nullopt}, {2, 0x00FFFF}, {40, 0x00FFFF}, {-1, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCount);
        EXPECT_EQ(RowColor(c.scanCount), c.color);
    }
}

// The other columns take 500, so 1200 leaves 700. The result does not drop below 250: that is
// reached at 750, and 300 gives 250 too.
TEST(ExplorerRows, FileColumnTakesTheWidthBeyondTheOtherColumns) {
    EXPECT_EQ(ExplorerFileColumnWidth(1200), 700);
    EXPECT_EQ(ExplorerFileColumnWidth(751), 251);
    EXPECT_EQ(ExplorerFileColumnWidth(750), 250);
    EXPECT_EQ(ExplorerFileColumnWidth(300), 250);
}

// "10" sorts before "9" because the character 1 comes before 9. Dates still sort by time, since
// they are written year first with fixed widths.
TEST(ExplorerRows, TextComparisonIgnoresCaseAndSortsNumbersAsText) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {{"10", "9", -1},   {"abc", "ABC", 0},
                          {"Abd", "abc", 1}, {"ab", "abc", -1},
                          {"", "a", -1},     {"2010/03/11 00:00:00", "2010/03/11 00:00:01", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const std::int32_t order = CompareRowText(c.a, c.b);
        // Only the sign of the result is compared, so its size may be anything.
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
    }
}

TEST(ExplorerRows, SameColumnTwiceReversesAndAnotherSortsAscending) {
    const std::vector<std::string> nine = {"0001", "9", "b"};
    const std::vector<std::string> ten = {"0002", "10", "a"};
    ExplorerSort sort;
    EXPECT_FALSE(sort.Sorting());
    sort.ColumnClicked(1);
    EXPECT_TRUE(sort.Sorting());
    EXPECT_LT(sort.Compare(ten, nine), 0);  // "10" before "9"
    sort.ColumnClicked(1);
    EXPECT_TRUE(sort.SortDescending());
    EXPECT_GT(sort.Compare(ten, nine), 0);
    sort.ColumnClicked(2);
    EXPECT_EQ(sort.SortColumn(), 2);
    EXPECT_FALSE(sort.SortDescending());
    EXPECT_LT(sort.Compare(ten, nine), 0);
    // The numbers count from 0, so this sorts by "0001" and "0002", ascending again because the
    // column changed.
    sort.ColumnClicked(0);
    EXPECT_GT(sort.Compare(ten, nine), 0);
}

TEST(ExplorerRows, BookmarksAreAddedOnTopOnceAndRemovedByScan) {
    TD_QRlist files;
    Fill(files, {"a", "b", "c"});
    TD_QRlist bookmarks;
    Fill(bookmarks, {"x", "c"});
    // Item 1 is a and item 3 is c. Since c is already bookmarked it moves to the top instead of
    // appearing twice, and x keeps its place below the new ones.
    SetBookmarks(bookmarks, files, {1, 3});
    EXPECT_THAT(RecordIdentifiers(bookmarks), ElementsAre("c", "a", "x"));

    // Items 3 and 2 are c and b. The numbers refer to files, not to bookmarks, and b, which has no
    // bookmark, is passed over.
    RemoveBookmarks(bookmarks, files, {3, 2});
    EXPECT_THAT(RecordIdentifiers(bookmarks), ElementsAre("a", "x"));
}

TEST(ExplorerRows, SelectionIsSplitByWhetherTheFilesExist) {
    TempDir temp;
    WriteBytes(temp / "here.kdf", "x");
    TD_QRlist files;
    // gone.kds gets a record but no file on disk, which is what puts it among the missing.
    for (const char* name : {"gone.kds", "here.kdf"}) {
        TD_QRobject r = Named(name, (temp / name).string());
        files.AddRecord(r);
    }
    // Item 1 is here.kdf, item 2 gone.kds.
    const ExplorerSelection selection = SplitSelection(files, {2, 1});
    EXPECT_THAT(selection.Existing, ElementsAre((temp / "here.kdf").string()));
    EXPECT_THAT(selection.Missing, ElementsAre((temp / "gone.kds").string()));
}

// An empty result means the file may be deleted, a text is the reason for refusing. Without a
// folder, as for bookmarks, the place of the file does not matter.
TEST(ExplorerRows, DeleteActsOnlyInTheShownFolderOrOnBookmarks) {
    TempDir temp;
    fs::create_directories(temp / "p1");
    fs::create_directories(temp / "p2");
    WriteBytes(temp / "p1" / "a.kdf", "x");
    const fs::path file = temp / "p1" / "a.kdf";
    EXPECT_EQ(CheckDeletable(file, temp / "p1"), std::nullopt);
    // The same folder spelled with a trailing dot must still match, so comparing the paths as
    // plain text would not do.
    EXPECT_EQ(CheckDeletable(file, temp / "p1" / "."), std::nullopt);
    EXPECT_EQ(CheckDeletable(file, std::nullopt), std::nullopt);
    const std::optional<std::string> refused = CheckDeletable(file, temp / "p2");
    ASSERT_TRUE(refused.has_value());
    EXPECT_THAT(*refused, HasSubstr(file.string()));
    EXPECT_THAT(*refused, HasSubstr("was not moved"));
}

}  // namespace
