/*
 * Checks the list of index records and the files it is kept in, where a record takes two lines,
 * the path and then its text. New records go on top and count as pending until `FlushToIndex`
 * moves them into the `files.idx` of a project folder, so most tests fill a list, save or flush it
 * and load the result into a second list. The first flag of `LoadFromFile` empties the list before
 * reading, the second parses each text into fields. Loading leaves out records whose file is gone,
 * so the tests create real files for those they expect back.
 */
#include "data/kxresultfiles_reflist.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

TD_QRobject Named(const std::string& identifier, const std::string& path = "/x.kdf") {
    TD_QRobject r;
    r.SetDefaults();
    r.SetText(QRField::Identifier, identifier);
    r.Path = path;
    return r;
}

std::vector<std::string> ListIdentifiers(const TD_QRlist& list) {
    std::vector<std::string> ids;
    // Records are numbered from 1, so the last one is at `Count()`.
    for (std::int32_t i = 1; i <= list.Count(); ++i)
        ids.push_back(list.Record(i).Text(QRField::Identifier));
    return ids;
}

// Gives the texts as they stand in `QRText`, which also works for lists loaded without parsing,
// where the fields are not filled from the text.
std::vector<std::string> Texts(const TD_QRlist& list) {
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= list.Count(); ++i) texts.push_back(list.Record(i).QRText);
    return texts;
}

TEST(QRlist, AddRecordKeepsOneItemPerIdentifierOnTop) {
    TD_QRlist list;
    // Adding an identifier again moves it to the top: a, then b a, then a b, then c a b, then a c
    // b.
    for (const char* id : {"a", "b", "a", "c", "a"}) {
        TD_QRobject r = Named(id);
        list.AddRecord(r);
    }
    EXPECT_THAT(ListIdentifiers(list), ElementsAre("a", "c", "b"));
    // Counts the additions, not the records left: five calls, three records.
    EXPECT_EQ(list.PendingCount, 5);

    TD_QRobject b = Named("b");
    b.SetText(QRField::Description, "renamed");
    // A known identifier is replaced where it stands, here at place 3; an unknown one such as "d"
    // below goes on top.
    list.UpdateRecord(b);
    EXPECT_EQ(list.Record(3).Text(QRField::Description), "renamed");
    TD_QRobject d = Named("d");
    list.UpdateRecord(d);
    EXPECT_THAT(ListIdentifiers(list), ElementsAre("d", "a", "c", "b"));

    TD_QRlist copy;
    copy.AssignFrom(list);
    // The copy comes out in reverse order and has nothing pending, so it would not be flushed a
    // second time.
    EXPECT_THAT(ListIdentifiers(copy), ElementsAre("b", "c", "a", "d"));
    EXPECT_EQ(copy.PendingCount, 0);
}

TEST(QRlist, RemoveRecordTakesEveryMatchAndPathsMatchExactly) {
    TD_QRlist list;
    for (const char* id : {"x", "k", "k", "k", "y"}) {
        TD_QRobject r = Named(id, std::string("/f/") + id);
        // Unlike `AddRecord`, this keeps records with the same identifier, so three "k" stand in a
        // row at 2, 3 and 4.
        list.InsertCopy(r);
        // The text form has no path field, so the path set by `Named` survives the parse and can
        // be searched for below.
        list.Record(1).ParseQRText(r.GetQRText());
    }
    // Of several matches the lowest in the list, the oldest here, is returned; -1 means none.
    // Upper and lower case count as different.
    EXPECT_EQ(list.IndexOfPath("/f/k"), 4);
    EXPECT_EQ(list.IndexOfPath("/F/k"), -1);
    // The match is by identifier alone: this record has the path "/x.kdf", not "/f/k".
    list.RemoveRecord(Named("k"));
    EXPECT_THAT(ListIdentifiers(list), ElementsAre("y", "x"));
}

TEST(QRlist, HistoryFileByteForByteAndMissingFilesDropped) {
    TempDir temp;
    const std::string a = (temp / "a.kdf").string();
    const std::string b = (temp / "b.kds").string();
    WriteBytes(a, "x");
    WriteBytes(b, "x");
    TD_QRlist list;
    // b is added first so that a ends up on top and is written first.
    for (const std::string& path : {b, a}) {
        TD_QRobject r = Named(fs::path(path).stem().string(), path);
        // The scan count is saved as field 12 of the text, so b must show 12 there and a 1.
        r.ScanCount = path == b ? 12 : 1;
        list.AddRecord(r);
    }
    list.SaveHistoryFile(temp / "kelvosoft.hst", 25);
    const std::string textA =
        "QR,1,a,,0,40248.000000,40248.010000,user,100,,000000,0,1,1,1,,0,0,,,,,,,0,,,,,,Project_A,";
    const std::string textB =
        "QR,1,b,,0,40248.000000,40248.010000,user,100,,000000,0,12,1,1,,0,0,,,,,,,0,,,,,,"
        "Project_A,";
    EXPECT_EQ(ReadBytes(temp / "kelvosoft.hst"),
              a + "\r\n" + textA + "\r\n" + b + "\r\n" + textB + "\r\n");
    // The second argument limits how many records are written, counted from the top, so only a is
    // left.
    list.SaveHistoryFile(temp / "short.hst", 1);
    EXPECT_EQ(ReadBytes(temp / "short.hst"), a + "\r\n" + textA + "\r\n");

    fs::remove(a);
    TD_QRlist read;
    read.LoadFromFile(temp / "kelvosoft.hst", true, true);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Record(1).Path, b);
    EXPECT_EQ(read.Record(1).ScanCount, 12);
    // Records read from a file are already stored and must not count as pending.
    EXPECT_EQ(read.PendingCount, 0);

    WriteBytes(a, "x");
    // Record texts hold counts of 0 to 65535, so 70000 must be refused rather than written cut
    // off.
    list.Record(1).ScanCount = 70000;
    EXPECT_THROW(list.SaveHistoryFile(temp / "kelvosoft.hst", 25), platform::RangeError);
    EXPECT_EQ(ReadBytes(temp / "short.hst"), a + "\r\n" + textA + "\r\n");
}

// Each line is read in its own encoding: a path of Windows-1252 bytes on disk, or an old
// program's Windows-1252 line, must leave the UTF-8 lines beside it as they stand.
TEST(QRlist, ReadsEachLineInItsOwnEncoding) {
    TempDir temp;
    const std::string utf8 = (temp / "M\xC3\xBCller.kdf").string();
    // The literal is split after the byte because "f" is a hexadecimal digit and would otherwise
    // be read as part of the escape.
    const std::string rawBytes = (temp /
                                  "Pr\xFC"
                                  "fung.kdf")
                                     .string();
    const std::string oldLine = (temp /
                                 "Z\xFC"
                                 "rich.kdf")
                                    .string();
    // Only this UTF-8 spelling exists on disk, so the Windows-1252 line `oldLine` can be found
    // only after conversion.
    const std::string oldLineOnDisk = (temp / "Z\xC3\xBCrich.kdf").string();
    for (const std::string& file : {utf8, rawBytes, oldLineOnDisk}) WriteBytes(file, "x");
    // The file starts with a byte order mark, which must not become part of the first path, and
    // has no version line before it.
    WriteBytes(temp / "files.idx", "\xEF\xBB\xBF" + utf8 + "\r\nQR,Messung Z\xC3\xBCrich\r\n" +
                                       rawBytes +
                                       "\r\nQR,Pr\xFC"
                                       "fung\r\n" +
                                       oldLine + "\r\nQR,K\xF6ln\r\n");
    TD_QRlist index;
    index.LoadFromFile(temp / "files.idx", true, false);
    ASSERT_EQ(index.Count(), 3);
    EXPECT_EQ(index.Record(1).Path, utf8);
    EXPECT_EQ(index.Record(1).QRText, "QR,Messung Z\xC3\xBCrich");
    // A file with exactly these bytes exists, so the path stays unconverted; converting it would
    // point to a file that is not there. Its record text is still turned into UTF-8.
    EXPECT_EQ(index.Record(2).Path, rawBytes);
    EXPECT_EQ(index.Record(2).QRText,
              "QR,Pr\xC3\xBC"
              "fung");
    EXPECT_EQ(index.Record(3).Path, oldLineOnDisk);
    EXPECT_EQ(index.Record(3).QRText, "QR,K\xC3\xB6ln");
}

TEST(QRlist, FlushPutsPendingRecordsOnTopOfTheIndexOldestFirst) {
    TempDir temp;
    const fs::path project = temp / "data" / "primary" / "p1";
    fs::create_directories(project);
    const std::string old = (project / "old.kdf").string();
    WriteBytes(old, "x");
    // The "1" is the version line, and "/gone.kdf" does not exist, so its record must be missing
    // after the flush.
    WriteBytes(project / "files.idx", "1\r\n" + old + "\r\nQR,old\r\n/gone.kdf\r\nQR,gone\r\n");

    TD_QRlist history;
    // C is added first and is therefore the oldest, at the bottom of the history.
    for (const char* id : {"C", "B", "A"}) {
        const std::string path = (project / (std::string(id) + ".kdf")).string();
        WriteBytes(path, "x");
        TD_QRobject r = Named(id, path);
        history.AddRecord(r);
    }
    history.FlushToIndex(project);
    EXPECT_EQ(history.PendingCount, 0);

    TD_QRlist index;
    index.LoadFromFile(project / "files.idx", true, false);
    EXPECT_EQ(index.FileVersion, "1");
    ASSERT_EQ(index.Count(), 4);
    // Pending records are written oldest first, the reverse of their order in the history, and the
    // records already in the index follow.
    EXPECT_THAT(index.Record(1).QRText, testing::StartsWith("QR,1,C,"));
    EXPECT_THAT(index.Record(2).QRText, testing::StartsWith("QR,1,B,"));
    EXPECT_THAT(index.Record(3).QRText, testing::StartsWith("QR,1,A,"));
    EXPECT_EQ(index.Record(4).QRText, "QR,old");

    history.FlushToIndex(project);  // nothing pending: the index stays
    index.LoadFromFile(project / "files.idx", true, false);
    EXPECT_EQ(index.Count(), 4);

    // A project folder that does not exist yet is made.
    TD_QRobject r = Named("D", old);
    history.AddRecord(r);
    history.FlushToIndex(temp / "data" / "primary" / "new");
    EXPECT_TRUE(fs::exists(temp / "data" / "primary" / "new" / "files.idx"));

    // A file where the project folder should be: the records stay pending.
    WriteBytes(temp / "data" / "primary" / "blocked", "x");
    history.AddRecord(r);
    EXPECT_THAT([&] { history.FlushToIndex(temp / "data" / "primary" / "blocked"); },
                testing::ThrowsMessage<platform::FileError>(testing::StrEq(
                    "cannot create '" + (temp / "data" / "primary" / "blocked").string() +
                    "': Not a directory")));
    // The count falls to zero only when the index was written, so a later flush can try this
    // record again.
    EXPECT_EQ(history.PendingCount, 1);
}

TEST(QRlist, LoadSkipsRecordsOfVanishedFilesAndReportsBadText) {
    TempDir temp;
    const std::string a = (temp / "a.kdf").string();
    WriteBytes(a, "x");
    // The record text "QR,1,b" could not be parsed, as "b" would be repeated into the sequence
    // number, but it does no harm because its file is missing and the text is passed over. The
    // first line has no record text of its own.
    WriteBytes(temp / "list.bmk", "relative.kdf\r\n/nowhere/b.kdf\r\nQR,1,b\r\n" + a +
                                      "\r\nQR,1,a,,5\r\n" + a + "\r\nQR,1,bad,,x\r\n");
    TD_QRlist list;
    TD_QRobject keep = Named("keep");
    list.AddRecord(keep);
    EXPECT_THAT([&] { list.LoadFromFile(temp / "list.bmk", false, true); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::StrEq("cannot read '" + (temp / "list.bmk").string() +
                                   "': line 7: 'x' is not a valid integer value")));
    EXPECT_THAT(ListIdentifiers(list), ElementsAre("keep", "a"));
    EXPECT_EQ(list.Record(2).SequenceNumber, 5);

    list.Clear();
    // Without parsing, the text that failed above loads as it stands.
    list.LoadFromFile(temp / "list.bmk", true, false);
    EXPECT_THAT(Texts(list), ElementsAre("QR,1,a,,5", "QR,1,bad,,x"));
    EXPECT_THROW(list.LoadFromFile(temp / "missing.bmk", true, false), platform::FileError);

    fs::remove(a);
    // Both records name the same file, and the result counts records, not files.
    EXPECT_EQ(list.RemoveMissingFiles(), 2);
    EXPECT_EQ(list.Count(), 0);
}

// An index longer than the object list's 10,000 items is read, kept and written whole.
TEST(QRlist, IndexBeyondTenThousandRecordsStaysWhole) {
    TempDir temp;
    constexpr std::int32_t kRecords = 10'001;
    std::string indexText = "1\r\n";
    // Counts down so that the highest number is on top, as if it had been added last.
    for (std::int32_t i = kRecords; i >= 1; --i) {
        const std::string file = (temp / ("s" + platform::IntToStr(i) + ".kdf")).string();
        WriteBytes(file, "x");
        TD_QRobject r = Named("id" + platform::IntToStr(i), file);
        indexText += file + "\r\n" + r.GetQRText() + "\r\n";
    }
    WriteBytes(temp / "files.idx", indexText);

    TD_QRlist read;
    read.LoadFromFile(temp / "files.idx", true, true);
    ASSERT_EQ(read.Count(), kRecords);
    EXPECT_EQ(read.Record(1).Text(QRField::Identifier), "id10001");
    EXPECT_EQ(read.Record(kRecords).Text(QRField::Identifier), "id1");
    read.SaveIndexFile(temp / "again.idx");
    // Loading and saving must give back the same bytes, the version line included.
    EXPECT_EQ(ReadBytes(temp / "again.idx"), indexText);

    // Flushing all of them into the index that holds them lists each file once, the pending
    // ones oldest first.
    read.PendingCount = kRecords;
    read.FlushToIndex(temp.Path());
    TD_QRlist flushed;
    flushed.LoadFromFile(temp / "files.idx", true, true);
    ASSERT_EQ(flushed.Count(), kRecords);
    // The list had id10001 on top, so writing the oldest first turns the order round. The entries
    // already in the index name the same files and are not listed a second time.
    EXPECT_EQ(flushed.Record(1).Text(QRField::Identifier), "id1");
    EXPECT_EQ(flushed.Record(kRecords).Text(QRField::Identifier), "id10001");

    TD_QRlist twice;
    twice.LoadFromFile(temp / "files.idx", true, true);
    twice.LoadFromFile(temp / "files.idx", false, true);
    // The second load does not empty the list, so its records follow the first ones and each
    // identifier stands twice.
    ASSERT_EQ(twice.Count(), 2 * kRecords);
    EXPECT_EQ(twice.Record(2 * kRecords).Text(QRField::Identifier), "id10001");

    // The argument refers to a record inside the list that is itself being replaced, so its
    // contents must outlast the removal. Both copies go and one is put on top: 20002 - 2 + 1 =
    // 20001.
    twice.AddRecord(twice.Record(2 * kRecords));  // "id10001" moves to the top, once
    EXPECT_EQ(twice.Count(), 2 * kRecords - 1);
    EXPECT_EQ(twice.Record(1).Text(QRField::Identifier), "id10001");
    EXPECT_EQ(twice.Record(2).Text(QRField::Identifier), "id1");
}

// A file saved again, or listed by the explorer before the history's record of it is flushed,
// must not show twice in the explorer; records other programs wrote into the index stay.
TEST(QRlist, FlushListsEachFileOnce) {
    TempDir temp;
    const auto file = [&](const char* name) {
        const std::string path = (temp / name).string();
        WriteBytes(path, "x");
        return path;
    };
    const std::string x = file("x.kds"), y = file("y.kdf"), z = file("z.kdf"), w = file("w.kdf");
    TD_QRlist history;
    // z is added under two identifiers, so the history keeps both records and only the flush can
    // see that they share a file.
    for (auto [id, path] : {std::pair{"x-new", x}, {"z-first", z}, {"z-again", z}}) {
        TD_QRobject r = Named(id, path);
        history.AddRecord(r);
    }
    // Written meanwhile: the explorer's record of x, y listed twice by an earlier version (once
    // through a "//" path), and w from another program on the folder.
    const std::string ySlashed = temp.Path().string() + "//y.kdf";
    WriteBytes(temp / "files.idx", "1\r\n" + x + "\r\nQR,x-scan\r\n" + y + "\r\nQR,y\r\n" +
                                       ySlashed + "\r\nQR,y-again\r\n" + w + "\r\nQR,w\r\n");

    history.FlushToIndex(temp.Path());
    TD_QRlist index;
    index.LoadFromFile(temp / "files.idx", true, false);
    std::vector<std::string> paths;
    for (std::int32_t i = 1; i <= index.Count(); ++i) paths.push_back(index.Record(i).Path);
    // x and z come from the history, oldest first, and x replaces the explorer's record. Of the
    // two y entries the first stays, since "//y.kdf" names the same file, and w is left as it was.
    EXPECT_THAT(paths, ElementsAre(x, z, y, w));
    EXPECT_THAT(index.Record(1).QRText, testing::StartsWith("QR,1,x-new,"));
    // When a file is pending twice, the record added last wins.
    EXPECT_THAT(index.Record(2).QRText, testing::StartsWith("QR,1,z-again,"));
    EXPECT_EQ(index.Record(3).QRText, "QR,y");
    EXPECT_EQ(history.PendingCount, 0);
}

}  // namespace
