/*
 * Checks how the panel data of a scan is read and how an edited description and bookmark are
 * written back. A typical test saves a file into a temporary directory, loads it into a result
 * list, puts result 1 into the history and perhaps the bookmarks, calls ApplyScanInfo, and then
 * compares the returned flags, the two lists and the file. File contents are checked either by
 * loading them into a fresh list or by comparing raw bytes, so stale memory cannot pass for a
 * successful write.
 */
#include "data/scan_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/kxresultfiles.h"
#include "data/kxresultlist.h"
#include "platform/clock.h"
#include "tests/data/data_test_support.h"
#include "tests/data/kxresultlist_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so the history and bookmarks start empty; only a
// test that loops over several cases has to clear them itself.
class ScanInfoTest : public data_test::ProgramStateTest {
protected:
    // A data set of `scans` results whose first carries the identifier "SET1", the sequence
    // number 10042 and the description "old".
    fs::path WriteSet(std::int32_t scans) {
        TkxResultlist source(1, clock_);
        // Scan i holds the single point (i, i, i), which lets a test tell from the values which
        // scan's points ended up in a file.
        for (std::int32_t i = 1; i <= scans; ++i) source.GetResult(i).Append(i, i, i);
        TD_QRobject& record = source.GetResult(1).IndexRecord;
        record.SetText(QRField::Identifier, "SET1");
        record.SetText(QRField::Description, "old");
        record.SequenceNumber = 10042;
        return source.SaveDataSet(temp_ / "0042set.kds");
    }

    fs::path WriteDataFile(const std::string& name, const std::string& identifier) {
        TkxResultlist source(1, clock_);
        // The three values differ on purpose, so this point cannot be mistaken for an (i, i, i)
        // point from WriteSet.
        source.GetResult(1).Append(1, 2, 3);
        source.GetResult(1).IndexRecord.SetText(QRField::Identifier, identifier);
        source.GetResult(1).IndexRecord.SetText(QRField::Description, "old");
        source.SaveCurrentToFile(temp_ / name);
        return temp_ / name;
    }

    // The history and the bookmarks hold the record of result 1, as after opening the file.
    void Remember(TkxResultlist& list, bool bookmarked) {
        history_.AddRecord(list.GetResult(1).IndexRecord);
        if (bookmarked) bookmarks_.AddRecord(list.GetResult(1).IndexRecord);
        // The flag has to agree with the bookmark list, so that passing the same value to
        // ApplyScanInfo counts as no bookmark change.
        list.GetResult(1).IndexRecord.Bookmarked = bookmarked;
    }

    platform::VirtualClock clock_;
    TempDir temp_;
    TD_QRlist history_;
    TD_QRlist bookmarks_;
};

TEST_F(ScanInfoTest, ShowsTheCurrentScanOrTheFirstOfASet) {
    TkxResultlist list(1, clock_);
    TD_QRobject& record = list.GetResult(1).IndexRecord;
    record.SequenceNumber = 20007;
    record.SetText(QRField::Description, "single");
    record.Bookmarked = true;
    ScanInfo info = ReadScanInfo(list);
    // The label keeps the last four digits of the sequence number, zeros included: 20007 gives
    // 0007, and 10042 below gives 0042.
    EXPECT_EQ(info.label, "[0007]");
    EXPECT_EQ(info.description, "single");
    EXPECT_TRUE(info.bookmarked);

    // Passing true replaces the list's contents, so result 1 is now the set's first scan and the
    // bookmarked single record is gone.
    list.LoadDataSet(WriteSet(3), true);
    list.SetCurrent(3);
    // Comparing addresses proves that the first result itself is chosen although scan 3 is
    // current; equal contents would not show that.
    EXPECT_EQ(&ScanInfoResult(list), &list.GetResult(1));
    info = ReadScanInfo(list);
    EXPECT_EQ(info.label, "[0042]");
    EXPECT_EQ(info.description, "old");
    EXPECT_FALSE(info.bookmarked);
}

TEST_F(ScanInfoTest, RenamingAScanOfASetRewritesTheSetAndItsRecords) {
    const fs::path set = WriteSet(2);
    TkxResultlist list(1, clock_);
    data_test::RecordingScanList scans;
    list.SetScanListBox(&scans);
    list.LoadDataSet(set, true);
    // Scan 2 is current during the rename, yet the new description must land in the record of
    // result 1, which stands for the whole set.
    list.SetCurrent(2);
    Remember(list, true);

    const ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, "new name", true);
    EXPECT_TRUE(applied.descriptionChanged);
    EXPECT_FALSE(applied.bookmarkChanged);
    EXPECT_EQ(applied.fileLeftAlone, "");

    TkxResultlist reloaded(1, clock_);
    reloaded.LoadDataSet(set, true);
    // Both scans must survive, since renaming rewrites the complete set and not just the scan that
    // carries the description.
    EXPECT_EQ(reloaded.Count(), 2);
    EXPECT_EQ(reloaded.GetResult(1).IndexRecord.Text(QRField::Description), "new name");
    ASSERT_EQ(history_.Count(), 1);
    EXPECT_EQ(history_.Record(1).Text(QRField::Description), "new name");
    ASSERT_EQ(bookmarks_.Count(), 1);
    EXPECT_EQ(bookmarks_.Record(1).Text(QRField::Description), "new name");
    EXPECT_TRUE(history_.Record(1).Bookmarked);
    ASSERT_FALSE(scans.items.empty());
    EXPECT_THAT(scans.items[0].text, HasSubstr("new name"));
}

TEST_F(ScanInfoTest, ASetNoLongerShownWholeIsLeftAlone) {
    const fs::path extra = WriteDataFile("0050scan.kdf", "EXTRA");
    struct Case {
        const char* change;
        std::function<void(TkxResultlist&)> apply;
    };
    // Each change breaks the match with the two scans on file: adding a file or appending to
    // result 3, one past those loaded, makes three, and deleting result 2 leaves one.
    const Case cases[] = {
        {"a scan added",
         [&](TkxResultlist& list) {
             list.AddDataFile(extra);
             // Makes the set's first scan current again, so the rename concerns the set whatever
             // adding the file did to the selection.
             list.SetCurrent(1);
         }},
        {"a scan measured", [](TkxResultlist& list) { list.GetResult(3).Append(1, 1, 1); }},
        {"a scan deleted", [](TkxResultlist& list) { list.DeleteResult(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The lists outlive one pass of the loop; without clearing, Record(1) could still be the
        // entry of the previous case.
        history_.Clear();
        bookmarks_.Clear();
        const fs::path set = WriteSet(2);
        const std::string before = ReadBytes(set);
        TkxResultlist list(1, clock_);
        list.LoadDataSet(set, true);
        Remember(list, true);
        c.apply(list);

        const ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, "renamed", true);
        EXPECT_TRUE(applied.descriptionChanged);
        // The 2 in the message is the number of scans in the file, not in the list, which by now
        // holds three or one.
        EXPECT_EQ(applied.fileLeftAlone,
                  "The description was changed in the file history and the bookmarks only: '" +
                      set.string() +
                      "' was not rewritten, since the scans shown are no longer exactly the 2 "
                      "of that data set. Save them as a new data set to keep the description "
                      "with them.");
        EXPECT_EQ(ReadBytes(set), before);
        EXPECT_EQ(history_.Record(1).Text(QRField::Description), "renamed");
        EXPECT_EQ(bookmarks_.Record(1).Text(QRField::Description), "renamed");
    }
}

TEST_F(ScanInfoTest, AnUnreadableSetIsLeftAlone) {
    const fs::path set = WriteSet(2);
    TkxResultlist list(1, clock_);
    list.LoadDataSet(set, true);
    Remember(list, false);
    // The damage comes after loading, so the list still shows an intact set and the failure arises
    // only when ApplyScanInfo reads the file again.
    WriteBytes(set, "damaged");

    const ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, "renamed", false);
    EXPECT_THAT(applied.fileLeftAlone, HasSubstr("' was not rewritten, since it cannot be read ("));
    EXPECT_EQ(ReadBytes(set), "damaged");
    EXPECT_EQ(history_.Record(1).Text(QRField::Description), "renamed");
}

TEST_F(ScanInfoTest, ADataFileTakesTheDescriptionCutTo64Characters) {
    const fs::path file = WriteDataFile("0051scan.kdf", "SCAN51");
    TkxResultlist list(1, clock_);
    list.LoadDataFile(file);
    Remember(list, false);
    // Two-byte characters separate a limit in characters from one in bytes: 70 of them take 140
    // bytes, and 64 take 128, whereas cutting at 64 bytes would keep only 32.
    std::string longText;
    for (int i = 0; i < 70; ++i) longText += "ä";

    const ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, longText, false);
    EXPECT_EQ(applied.fileLeftAlone, "");
    // Only the stored description is cut; the title in memory keeps all 70 characters.
    EXPECT_EQ(list.GetResult(1).Title, longText);
    const std::string cut = longText.substr(0, 64 * 2);  // "ä" is two bytes
    TkxResultlist reloaded(1, clock_);
    reloaded.LoadDataFile(file);
    EXPECT_EQ(reloaded.GetResult(1).IndexRecord.Text(QRField::Description), cut);
    EXPECT_EQ(history_.Record(1).Text(QRField::Description), cut);
    EXPECT_EQ(bookmarks_.Count(), 0);
}

// A data set added behind a data file: the panel shows the first result, the data file, and
// renaming it writes that file with its own points, not those of the set's scan shown.
TEST_F(ScanInfoTest, RenamingTheDataFileInFrontOfAnAddedSetWritesItsOwnPoints) {
    const fs::path file = WriteDataFile("0051scan.kdf", "SCAN51");
    TkxResultlist list(1, clock_);
    list.LoadDataFile(file);
    list.LoadDataSet(WriteSet(2), false);
    ASSERT_EQ(&ScanInfoResult(list), &list.GetResult(1));
    // The test proves something only while another scan is current, because writing the current
    // scan's points would otherwise give the same file.
    ASSERT_NE(list.CurrentIndex, 1);

    const ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, "renamed", false);
    EXPECT_EQ(applied.fileLeftAlone, "");
    TkxResultlist reloaded(1, clock_);
    reloaded.LoadDataFile(file);
    const TD_result& back = reloaded.GetResult(1);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(1, 1), 1);  // the set's scans hold (i, i, i)
    // This value decides the test: the set's scans would give 1 or 2 here, while the first value,
    // 1, also occurs in the set's first scan.
    EXPECT_EQ(back.Get(3, 1), 3);
    EXPECT_EQ(back.IndexRecord.Text(QRField::Description), "renamed");
}

TEST_F(ScanInfoTest, TheBookmarkAloneChangesOnlyTheLists) {
    const fs::path file = WriteDataFile("0052scan.kdf", "SCAN52");
    TkxResultlist list(1, clock_);
    list.LoadDataFile(file);
    Remember(list, false);
    const std::string before = ReadBytes(file);

    // "old" is the description already stored, so only the bookmark differs and the file needs no
    // rewriting.
    ScanInfoApplied applied = ApplyScanInfo(list, history_, bookmarks_, "old", true);
    EXPECT_FALSE(applied.descriptionChanged);
    EXPECT_TRUE(applied.bookmarkChanged);
    ASSERT_EQ(bookmarks_.Count(), 1);
    EXPECT_EQ(bookmarks_.Record(1).Path, file.string());
    EXPECT_TRUE(history_.Record(1).Bookmarked);
    EXPECT_TRUE(list.GetResult(1).IndexRecord.Bookmarked);

    applied = ApplyScanInfo(list, history_, bookmarks_, "old", false);
    EXPECT_TRUE(applied.bookmarkChanged);
    EXPECT_EQ(bookmarks_.Count(), 0);
    EXPECT_FALSE(history_.Record(1).Bookmarked);
    // Compared after both calls, so neither setting nor removing the bookmark may have touched the
    // file.
    EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
