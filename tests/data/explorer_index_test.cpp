#include "data/explorer_index.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/kxresultfiles_reflist.h"
#include "platform/byte_order.h"
#include "tests/data/data_test_support.h"
#include "tests/data/explorer_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::RecordIdentifiers;
using data_test::ScanCounts;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using ExplorerIndexTest = data_test::ProgramStateTest;

// A file name with a line break cannot stand as a line of the index or the history: before,
// its second part was read as the record's text, the whole index was put aside as damaged at
// every visit and the history came up empty.
TEST_F(ExplorerIndexTest, AFileNamedWithALineBreakIsLeftOutOfTheListsOnDisk) {
    TempDir temp;
    data_test::SaveExplorerScan(temp / "good.kdf", "good");
    data_test::SaveExplorerScan(temp / "good.kdf\nx.kdf", "broken");
    data_test::SaveExplorerScan(temp / "last.kdf", "last");
    TD_QRlist files;
    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    files.SaveHistoryFile(temp / "kelvosoft.hst", 25);
    for (const char* list : {"files.idx", "kelvosoft.hst"}) {
        SCOPED_TRACE(list);
        TD_QRlist reread;
        ASSERT_NO_THROW(reread.LoadFromFile(temp / list, true, true));
        std::vector<std::string> identifiers = RecordIdentifiers(reread);
        std::sort(identifiers.begin(), identifiers.end());
        EXPECT_THAT(identifiers, ElementsAre("good", "last"));
    }
    EXPECT_FALSE(fs::exists(temp / "files.idx.damaged"));
}

TEST_F(ExplorerIndexTest, IndexLackingFilesIsCompletedAndRewritten) {
    TempDir temp;
    data_test::SaveExplorerScan(temp / "a.kdf", "a");
    data_test::SaveExplorerScan(temp / "b.kdf", "b");
    data_test::SaveExplorerSet(temp / "s.kds", 3);
    data_test::SaveExplorerMethod(temp / "m.kmf", "my method");
    WriteBytes(temp / "notes.txt", "not listed");
    // A record read from the index keeps its own text even when the file says otherwise.
    TD_QRobject fromIndex;
    fromIndex.SetDefaults();
    fromIndex.SetText(QRField::Identifier, "from-index");
    fromIndex.Path = (temp / "a.kdf").string();
    fromIndex.ScanCount = 0;  // stale: the kind of the file decides
    TD_QRlist index;
    index.AddRecord(fromIndex);
    index.SaveIndexFile(temp / "files.idx");

    TD_QRlist files;
    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    ASSERT_EQ(files.Count(), 4);
    EXPECT_EQ(RecordIdentifiers(files)[0], "from-index");
    EXPECT_EQ(RecordIdentifiers(files)[1], "b");
    EXPECT_EQ(files.Record(4).Path, (temp / "m.kmf").string());
    EXPECT_THAT(ScanCounts(files), ElementsAre(1, 1, 3, 0));

    // The rewritten index gives the same records and scan counts when read on its own, so a
    // data set still shows its results and a method file stays a method file.
    TD_QRlist reread;
    reread.LoadFromFile(temp / "files.idx", true, true);
    EXPECT_EQ(RecordIdentifiers(reread), RecordIdentifiers(files));
    EXPECT_THAT(ScanCounts(reread), ElementsAre(1, 1, 3, 0));

    // A file gone since is dropped; nothing is added twice.
    fs::remove(temp / "b.kdf");
    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    EXPECT_THAT(ScanCounts(files), ElementsAre(1, 3, 0));

    // An index that lists a file twice, as earlier versions could write it, lists it once.
    TD_QRlist doubled;
    doubled.LoadFromFile(temp / "files.idx", true, false);
    doubled.InsertCopy(doubled.Record(2));
    doubled.SaveIndexFile(temp / "files.idx");
    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    EXPECT_THAT(ScanCounts(files), ElementsAre(3, 1, 0));
    reread.LoadFromFile(temp / "files.idx", true, false);
    EXPECT_EQ(reread.Count(), 3);
}

TEST_F(ExplorerIndexTest, FolderWithoutIndexedFilesGetsNoIndex) {
    TempDir temp;
    TempDir other;
    WriteBytes(temp / "notes.txt", "x");
    data_test::SaveExplorerScan(other / "shown-before.kdf", "shown before");
    TD_QRlist files;
    EXPECT_THAT(IndexFolder(files, other.Path()), IsEmpty());
    ASSERT_EQ(files.Count(), 1);

    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    EXPECT_EQ(files.Count(), 0);
    EXPECT_FALSE(fs::exists(temp / "files.idx"));
}

TEST_F(ExplorerIndexTest, DamagedIndexIsSetAsideAndTheFolderIndexedFromItsFiles) {
    TempDir temp;
    data_test::SaveExplorerScan(temp / "a.kdf", "a");
    const std::string damaged = "1\r\n" + (temp / "a.kdf").string() + "\r\nQR,1,x,y,notadate\r\n";
    WriteBytes(temp / "files.idx", damaged);

    TD_QRlist files;
    std::vector<std::string> problems = IndexFolder(files, temp.Path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("files.idx"));
    EXPECT_THAT(problems[0], HasSubstr("renamed to 'files.idx.damaged'"));
    EXPECT_EQ(ReadBytes(temp / "files.idx.damaged"), damaged);
    EXPECT_THAT(RecordIdentifiers(files), ElementsAre("a"));
    EXPECT_TRUE(fs::exists(temp / "files.idx"));

    // A second damaged index does not replace the first one set aside.
    WriteBytes(temp / "files.idx", damaged + "again");
    problems = IndexFolder(files, temp.Path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("files.idx.damaged2"));
    EXPECT_EQ(ReadBytes(temp / "files.idx.damaged"), damaged);
    EXPECT_EQ(ReadBytes(temp / "files.idx.damaged2"), damaged + "again");
}

TEST_F(ExplorerIndexTest, UnreadableFilesAreReportedAndTheRestListed) {
    TempDir temp;
    data_test::SaveExplorerScan(temp / "a.kdf", "a");
    WriteBytes(temp / "broken.kdf", std::string(16, '\0') + "\x10");
    TD_QRlist files;
    const std::vector<std::string> problems = IndexFolder(files, temp.Path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("broken.kdf"));
    EXPECT_THAT(RecordIdentifiers(files), ElementsAre("a"));
}

// A data set whose header claims more results than an index record can hold must not keep the
// folder's index from being written: its record keeps the count it had.
TEST_F(ExplorerIndexTest, SetWithAnOversizedResultCountKeepsTheIndexWritable) {
    TempDir temp;
    data_test::SaveExplorerSet(temp / "s.kds", 2);
    TD_QRlist files;
    ASSERT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    std::string set = ReadBytes(temp / "s.kds");
    platform::WriteI32Le(reinterpret_cast<std::uint8_t*>(set.data()) + 12, 70'000);
    WriteBytes(temp / "s.kds", set);
    data_test::SaveExplorerScan(temp / "a.kdf", "a");

    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    TD_QRlist reread;
    reread.LoadFromFile(temp / "files.idx", true, true);
    EXPECT_THAT(ScanCounts(reread), ElementsAre(2, 1));

    // A set damaged before it was ever indexed: its count is the largest a record holds.
    data_test::SaveExplorerSet(temp / "t.kds", 2);
    set = ReadBytes(temp / "t.kds");
    platform::WriteI32Le(reinterpret_cast<std::uint8_t*>(set.data()) + 12, 70'000);
    WriteBytes(temp / "t.kds", set);
    EXPECT_THAT(IndexFolder(files, temp.Path()), IsEmpty());
    reread.LoadFromFile(temp / "files.idx", true, true);
    EXPECT_THAT(ScanCounts(reread), ElementsAre(2, 1, kMaxIndexedScanCount));
}

TEST(ExplorerCaptions, NameTheFoldersLastName) {
    EXPECT_EQ(IndexingCaption("/data/primary/Project_1"),
              "Exploring project Project_1 : indexing, please wait");
    EXPECT_EQ(IndexedCaption("/data/primary/Project_1/", 12),
              "Exploring project Project_1 : 12 files");
}

}  // namespace
