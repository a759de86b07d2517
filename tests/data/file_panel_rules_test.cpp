/*
 * Pins the rules behind the file panel: its sizes, the look of a row, which paths open as data
 * files, the entries of the project list and the bookmark marks. The sizing and look tests run
 * tables of cases through pure functions. The project list is read from real folders in a
 * temporary directory, and the bookmark test compares two record lists held in memory.
 */
#include "data/file_panel_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/kxresultfiles_reflist.h"
#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

TEST(FilePanelRules, PanelHeightGrowsWithTheRowsUpTo150) {
    struct Case {
        std::int32_t records, height;
    };
    // The expected heights follow 72 + 17 per record, capped at 150: 4 records give 140, and 5
    // would give 157 and are cut. The largest 32-bit count must reach the cap too, without
    // overflowing on the way.
    const Case cases[] = {{1, 89}, {3, 123}, {4, 140}, {5, 150}, {10, 150}, {2147483647, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        EXPECT_EQ(FilePanelHeight(c.records), c.height);
    }
}

TEST(FilePanelRules, FileColumnTakesWhatAWideListLeaves) {
    struct Case {
        std::int32_t listWidth, columnWidth;
    };
    // Up to a list width of 730 the column stays at 250; beyond that it gets the width less 633,
    // so 731 gives 98 and 1000 gives 367. The drop between 730 and 731 is part of the rule.
    const Case cases[] = {{200, 250}, {730, 250}, {731, 98}, {1000, 367}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listWidth);
        EXPECT_EQ(FileColumnWidth(c.listWidth), c.columnWidth);
    }
}

TEST(FilePanelRules, RowLookFollowsRowBookmarkAndTemporaryPath) {
    struct Case {
        std::int32_t row;
        bool bookmarked;
        const char* path;
        bool alternate, underlined, red;
    };
    // Odd rows alternate, a bookmark underlines, and red comes from the path alone. The path test
    // is looser than IsTemporaryProject below: tempfiles_old still turns a row red, but as a
    // project name only the exact tempfiles counts.
    const Case cases[] = {
        {0, false, "/p/data/primary/Project_1/0001.kdf", false, false, false},
        {1, false, "/p/data/primary/Project_1/0001.kdf", true, false, false},
        {2, true, "/p/data/tempfiles/0002.kds", false, true, true},
        {3, false, "/p/data/tempfiles_old/0003.kdf", true, false, true},
        {4, false, "/p/data/TEMPFILES/0004.kdf", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TD_QRobject record;
        record.Path = c.path;
        record.Bookmarked = c.bookmarked;
        const FileRowLook look = FileRowLookOf(c.row, record);
        EXPECT_EQ(look.alternate, c.alternate);
        EXPECT_EQ(look.underlined, c.underlined);
        EXPECT_EQ(look.red, c.red);
    }
    EXPECT_TRUE(IsTemporaryProject("tempfiles"));
    EXPECT_FALSE(IsTemporaryProject("tempfiles2"));
    EXPECT_FALSE(IsTemporaryProject("Tempfiles"));
}

TEST(FilePanelRules, OnlyALowerCaseKdfEndingOpensAsADataFile) {
    EXPECT_TRUE(OpensAsDataFile("/d/0001scan.kdf"));
    // Only the last three letters are compared, so no dot is required.
    EXPECT_TRUE(OpensAsDataFile("/d/oddkdf"));
    EXPECT_FALSE(OpensAsDataFile("/d/0001scan.KDF"));
    EXPECT_FALSE(OpensAsDataFile("/d/0002set.kds"));
    EXPECT_FALSE(OpensAsDataFile("/d/0001scan.kdf.csv"));
    EXPECT_FALSE(OpensAsDataFile(""));
}

TEST(FilePanelRules, ProjectEntriesAreTheLibraryFoldersAndTempfiles) {
    TempDir temp;
    const fs::path library = temp / "data" / "primary";
    for (const char* name : {"Project_2", "Project_1", ".hidden", "trash"})
        fs::create_directories(library / name);
    platform::WriteFileAtomically(library / "loose.kdf", "x");
    // Without such a folder, tempfiles is appended after the sorted names; once the folder exists
    // it takes its sorted place and is not listed twice.
    EXPECT_THAT(ProjectEntries(library),
                ElementsAre(".hidden", "Project_1", "Project_2", "trash", "tempfiles"));

    fs::create_directories(library / "tempfiles");
    EXPECT_THAT(ProjectEntries(library),
                ElementsAre(".hidden", "Project_1", "Project_2", "tempfiles", "trash"));

    // Not listable: a missing folder, or a file in its place.
    EXPECT_THAT(ProjectEntries(temp / "missing"), ElementsAre("Project_1"));
    EXPECT_THAT(ProjectEntries(library / "loose.kdf"), ElementsAre("Project_1"));
}

TEST(FilePanelRules, MarkBookmarkedFilesSetsAndClearsByExactPath) {
    TD_QRlist history;
    TD_QRlist bookmarks;
    // The file to be bookmarked is the middle one, so it is Record(2) whichever end AddRecord adds
    // to.
    for (const char* path : {"/d/c.kdf", "/d/b.kdf", "/d/a.kdf"}) {
        TD_QRobject record;
        record.SetText(QRField::Identifier, path);
        record.Path = path;
        history.AddRecord(record);
    }
    TD_QRobject bookmark;
    bookmark.SetText(QRField::Identifier, "/d/b.kdf");
    bookmark.Path = "/d/b.kdf";
    bookmarks.AddRecord(bookmark);
    history.Record(1).Bookmarked = true;  // a bookmark removed since

    MarkBookmarkedFiles(history, bookmarks);
    EXPECT_FALSE(history.Record(1).Bookmarked);
    EXPECT_TRUE(history.Record(2).Bookmarked);
    EXPECT_FALSE(history.Record(3).Bookmarked);

    // The bookmark's identifier still matches here, so losing the mark shows that the path
    // decides, and that its case counts.
    bookmarks.Record(1).Path = "/d/B.kdf";
    MarkBookmarkedFiles(history, bookmarks);
    EXPECT_FALSE(history.Record(2).Bookmarked);
}

}  // namespace
