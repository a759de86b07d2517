/*
 * Checks how index records are made and corrected from the files they point to. An imported result
 * gets a record built from its parameters and file name, a folder scan adds records for files the
 * list lacks, and a history list has its records brought up to date. SaveScan writes real data
 * files for this, and the tests patch bytes in their headers to turn them into data sets or
 * damaged files. The scan functions share one list, so what is already in it decides what they
 * add.
 */
#include "data/kxresultfiles_classify.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultfiles_result.h"
#include "platform/byte_order.h"
#include "platform/text_encoding.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::ProgramStateTest;
using testing::ElementsAre;
using testing::HasSubstr;

using ClassifyTest = ProgramStateTest;

// A data file whose record names the scan `identifier`.
void SaveScan(const fs::path& path, const std::string& identifier) {
    TD_result result;
    result.IndexRecord.SetDefaults();
    result.IndexRecord.SetText(QRField::Identifier, identifier);
    result.IndexRecord.SetText(QRField::Project, "p1");
    Tkdatarecord().SaveToFile(path, result);
}

std::vector<std::string> Identifiers(const TD_QRlist& list) {
    std::vector<std::string> ids;
    // Records are counted from 1.
    for (std::int32_t i = 1; i <= list.Count(); ++i)
        ids.push_back(list.Record(i).Text(QRField::Identifier));
    return ids;
}

TEST_F(ClassifyTest, ImportedRecordDescribesTheFile) {
    TempDir temp;
    TD_result result;
    // The index is rebuilt before parameters are looked up by name.
    result.MethodSet.RebuildIndex();
    result.MethodSet.ParamByName("Title").Working.Text = "old scan";
    result.MethodSet.Param(1).Working.Index = 4;
    result.MethodSet.Param(2).Working.Index = 1;
    result.OperationalSet.ParamByName("serialnumber").Working.Text = "SN9";
    result.OperationalSet.ParamByName("config1").Working.IntValue = 513;
    WriteBytes(temp / "old.kdf", "x");
    ImportedRecord(result, temp / "old.kdf");

    const TD_QRobject& r = result.IndexRecord;
    // The identifier is a fixed prefix plus at most 60 characters of the full path, so it never
    // exceeds 64.
    EXPECT_EQ(r.Text(QRField::Identifier), "9999" + (temp / "old.kdf").string().substr(0, 60));
    EXPECT_EQ(r.Text(QRField::FileTag), "old.kdf");
    EXPECT_EQ(r.Text(QRField::Project), "Imported");
    EXPECT_EQ(r.Text(QRField::Operator), "Unknown");
    EXPECT_EQ(r.Text(QRField::Serial), "SN9");
    EXPECT_EQ(r.Text(QRField::HardwareConfig), "513");
    EXPECT_EQ(r.Text(QRField::Description), "old scan");
    EXPECT_EQ(r.GetFieldText(104), "EIS Istat");
    EXPECT_EQ(r.Channel, 0);
    EXPECT_EQ(r.ScanNumber, 0);
    // The start time depends on the moment the test runs, so only a lower bound can be checked.
    EXPECT_GT(r.StartTime, 40000.0);
    EXPECT_EQ(result.OptionSet.ParamByName("QR").Working.Text, r.QRText);
}

TEST_F(ClassifyTest, FolderScanAddsOnlyNewFilesAndSkipsDamagedOnes) {
    TempDir temp;
    SaveScan(temp / "a.kdf", "scan-a");
    SaveScan(temp / "b.kdf", "scan-b");
    // The longer extension would slip in if names were matched by a leading .kdf.
    SaveScan(temp / "b.kdfx", "not a data file");
    // A complete 16-byte header with a single byte after it, so reading stops inside the size of
    // the first segment.
    WriteBytes(temp / "broken.kdf", std::string(16, '\0') + "\x10");
    {
        // A data set of three results: its header's fourth word gives the scan count.
        TD_result summary;
        summary.IndexRecord.SetDefaults();
        summary.IndexRecord.SetText(QRField::Identifier, "set-1");
        std::string bytes;
        Tkdatarecord().SaveToStream(bytes, summary);
        bytes[0] = 1;
        // The fourth 32-bit word starts at byte 12 with its lowest byte first; the other three
        // bytes are zero, so it reads as 3.
        bytes[12] = 3;
        WriteBytes(temp / "s.kds", bytes);
    }
    WriteBytes(temp / "m.kmf", "Method=CV\r\nTechnique=Galv\r\nMode=x\r\nTitle=my method\r\n");

    TD_QRlist list;
    TD_QRobject known;
    known.SetDefaults();
    known.SetText(QRField::Identifier, "from files.idx");
    // The path is that of a.kdf but the identifier differs. The scan must recognise the file by
    // its path and leave this record as it is.
    known.Path = (temp / "a.kdf").string();
    list.AddRecord(known);

    // A file that cannot be read becomes an entry in the returned list and does not stop the scan,
    // so b.kdf is still added.
    const std::vector<std::string> problems = ScanFolderDataFiles(list, temp.Path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("broken.kdf"));
    ScanFolderDataSets(list, temp.Path());
    ScanFolderMethodFiles(list, temp.Path());
    EXPECT_THAT(Identifiers(list),
                ElementsAre("from files.idx", "scan-b", "set-1", (temp / "m.kmf").string()));
    // A data file counts as one scan, a set takes the count from its header, and a method file has
    // none.
    EXPECT_EQ(list.Record(2).ScanCount, 1);
    EXPECT_EQ(list.Record(3).ScanCount, 3);
    EXPECT_EQ(list.Record(4).ScanCount, 0);
    EXPECT_EQ(list.Record(4).Text(QRField::Project), "Method");
    EXPECT_EQ(list.Record(4).Text(QRField::Description), "my method");

    // Scanning again adds nothing.
    ScanFolderDataFiles(list, temp.Path());
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(ClassifyTest, HistoryItemsGetTheirScanCountByExtension) {
    TempDir temp;
    SaveScan(temp / "s.kds", "set-2");
    TD_QRlist list;
    // Only s.kds exists on disk. The counts for the .kdf and .kmf names come from the extension
    // alone, while the set is opened and its stored identifier replaces the file name.
    for (const char* name : {"a.kdf", "b.kmf", "s.kds", "c.KDF"}) {
        TD_QRobject r;
        r.SetDefaults();
        r.SetText(QRField::Identifier, name);
        // A count that no rule here produces, so a record left untouched can be told from one that
        // was set.
        r.ScanCount = 7;
        r.Path = (temp / name).string();
        list.AddRecord(r);
    }
    ClassifyHistoryFiles(list);
    EXPECT_THAT(Identifiers(list), ElementsAre("c.KDF", "set-2", "b.kmf", "a.kdf"));
    EXPECT_EQ(list.Record(1).ScanCount, 7);  // not an exact extension
    EXPECT_EQ(list.Record(2).ScanCount, 1);  // a header count of 0 reads as 1
    EXPECT_EQ(list.Record(3).ScanCount, 0);
    EXPECT_EQ(list.Record(4).ScanCount, 1);
}

// A set whose header counts more results than a record holds keeps the lists savable.
TEST_F(ClassifyTest, ADamagedSetCountIsKeptWithinWhatARecordHolds) {
    TempDir temp;
    SaveScan(temp / "s.kds", "set-2");
    std::string bytes = platform::ReadFileBytes(temp / "s.kds");
    // The two values lie just outside what a record holds: 65536 is brought down to 65535 and -1
    // up to 0, and neither is reported as a problem.
    for (const std::int32_t count : {65536, -1}) {
        SCOPED_TRACE(count);
        platform::WriteI32Le(reinterpret_cast<std::uint8_t*>(bytes.data()) + 12, count);
        platform::WriteFileAtomically(temp / "s.kds", bytes);
        TD_QRlist list;
        TD_QRobject r;
        r.SetDefaults();
        r.Path = (temp / "s.kds").string();
        list.AddRecord(r);
        EXPECT_TRUE(ClassifyHistoryFiles(list).empty());
        EXPECT_EQ(list.Record(1).ScanCount, count < 0 ? 0 : 65535);
        EXPECT_NO_THROW(list.SaveHistoryFile(temp / "list.hst", 100));
    }
}

}  // namespace
