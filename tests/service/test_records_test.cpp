/*
 * Checks how test records are written to result files, read back and stamped by test runs, down to
 * the exact bytes. A file is a 32-byte header followed by four sections: operational parameters,
 * test items, scans and the copy of the instrument record. Tests build expected or damaged files
 * with the byte helpers and compare whole records through Snapshot. Every test works in its own
 * temporary folder, and the parameter factories have to be installed before a record is created,
 * which the fixture does.
 */
#include "service/test_records.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/service_test_sets.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Appends one char per number, so zero bytes stay in the string; a plain literal would end at the
// first of them.
std::string Bytes(std::initializer_list<unsigned> bytes) {
    std::string s;
    for (const unsigned b : bytes) s += static_cast<char>(b);
    return s;
}

// Lowest byte first, as the file stores its numbers: 1680 is 0x0690 and becomes 90 06 00 00.
std::string U32(std::uint32_t v) {
    return Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller reads it. Binary mode keeps line ends unchanged, and an existing file is
    // replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// What a record holds, for comparing a record before and after an operation.
struct Snapshot {
    std::string operational;
    std::string items;
    std::vector<std::string> scanNames;
    std::vector<std::string> scanData;
    std::array<std::uint8_t, Ttestdata::kRecordBytes> copy;
    std::array<std::uint32_t, 8> header;
    bool started;
    bool loaded;
    std::string serial;

    // Parameters are kept as the text they are saved as, not as numbers, so a gain that is NaN
    // still compares equal to itself. Scans are counted from 1. The defaulted comparison covers
    // each member, so a new field of the record has to be added here to be checked.
    explicit Snapshot(Ttestdata& r) : copy(r.RecordCopy), header(r.Header) {
        r.Operational.SaveToStream(operational);
        r.TestParameters().SaveToStream(items);
        r.TestScans.ListNames(scanNames);
        for (std::int32_t i = 1; i <= r.TestScans.Count(); ++i)
            scanData.push_back(r.TestScans.Items(i)->Data);
        started = r.Started;
        loaded = r.Loaded;
        serial = r.Serial;
    }
    bool operator==(const Snapshot&) const = default;
};

class TestRecords : public testing::Test {
protected:
    // The framework and the choice lists are shared by the whole process. The destructor resets
    // both, so that one test's registrations do not carry over into the next.
    TestRecords() { InstallParameterSetFactories(ProgramParameterFramework()); }
    ~TestRecords() override {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    TempDir dir;
};

// Section 1 of a fresh record: every operational parameter with its empty or zero value.
const std::string kFreshOperational =
    "starttime=\r\nendtime=\r\nserialnumber=\r\nsoftware=0\r\nfirmware=0\r\ntiming=0\r\n"
    "config1=0\r\n";

TEST_F(TestRecords, FreshRecordWritesHeaderSectionsAndRecordCopy) {
    Ttestdata record;
    // Multiplying by 7 gives 256 different bytes before the pattern repeats, so a copy shifted by
    // a few bytes would not match.
    for (std::size_t i = 0; i < record.RecordCopy.size(); ++i)
        record.RecordCopy[i] = static_cast<std::uint8_t>(i * 7);
    const std::filesystem::path name = record.SaveResults(dir.Path());
    EXPECT_EQ(name, dir / "product_test" / "A000000_1.ktf");

    std::string items;
    record.TestParameters().SaveToStream(items);
    ASSERT_TRUE(items.starts_with("PGA test=true\r\nPGA test.biasdac X=0\r\n"));
    // The header is eight 4-byte numbers: its own size 32, the sizes of the four sections and
    // three zeros. Section 1 is the 82 bytes of kFreshOperational, and section 3 is 4 bytes
    // because an empty scan list is just its count of 0. The record size 1680 appears as 0x90,
    // 0x06.
    const std::string expected =
        Bytes({32, 0, 0, 0, 82, 0, 0, 0}) + U32(static_cast<std::uint32_t>(items.size())) +
        Bytes({4, 0, 0, 0, 0x90, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
        kFreshOperational + items + Bytes({0, 0, 0, 0}) +
        std::string(record.RecordCopy.begin(), record.RecordCopy.end());
    EXPECT_EQ(platform::ReadFileBytes(name), expected);
    EXPECT_THAT(record.Header, ElementsAre(32, 82, items.size(), 4, 1680, 0, 0, 0));
}

TEST_F(TestRecords, ScanSectionHoldsCountBlockSizesNamesAndData) {
    Ttestscanlist scans;
    scans.AddScanStream("I_1\xC2\xB5") = "abc";  // the name's length counts UTF-8 bytes
    scans.AddScanStream("E") = "";
    std::string section;
    scans.WriteScans(section);
    // A block size does not count its own 4 bytes. The first block is 4 for the name length, 5 for
    // the name, 4 for the data length and 3 for the data, 16 in all; the second, with no data, is
    // 4 + 1 + 4 + 0 = 9.
    EXPECT_EQ(section, Bytes({2,  0, 0, 0,                                               //
                              16, 0, 0, 0, 5,   0,   0,   0, 'I', '_', '1', 0xC2, 0xB5,  //
                              3,  0, 0, 0, 'a', 'b', 'c',                                //
                              9,  0, 0, 0, 1,   0,   0,   0, 'E', 0,   0,   0,    0}));

    // A name written by a single-byte writer comes back as the same character.
    const std::string cp1252 =
        Bytes({1, 0, 0, 0, 13, 0, 0, 0, 5, 0, 0, 0, 'I', '_', '1', 0xB5, 'A', 0, 0, 0, 0});
    // 0xB5 followed by 'A' is not valid UTF-8, so the name has to be read as single-byte text,
    // where 0xB5 is the micro sign. The 5 bytes read become 6 in the UTF-8 name.
    Ttestscanlist read;
    read.ReadScans({reinterpret_cast<const std::uint8_t*>(cp1252.data()), cp1252.size()});
    ASSERT_EQ(read.Count(), 1);
    // The literal is split because a hex escape takes every hex digit that follows, and 'A' would
    // become part of \xB5.
    EXPECT_EQ(read.Items(1)->Name,
              "I_1\xC2\xB5"
              "A");
}

TEST_F(TestRecords, AddingAnExistingNameMovesItToTheEnd) {
    Ttestscanlist scans;
    scans.AddScanStream("a") = "old a";
    scans.AddScanStream("b") = "b";
    scans.AddScanStream("A") = "capital";  // names compare exactly
    // The old "a" leaves its first place along with its data, so a name occurs once and the order
    // is that of the latest additions.
    scans.AddScanStream("a") = "new a";
    std::vector<std::string> names;
    scans.ListNames(names);
    EXPECT_THAT(names, ElementsAre("b", "A", "a"));
    ASSERT_TRUE(scans.ScanExists("a"));
    EXPECT_EQ(*scans.FindScanStream("a"), "new a");
    EXPECT_EQ(scans.FindScanStream("B"), nullptr);
}

TEST_F(TestRecords, EverySaveTakesTheNextFreeNumberAndReplacesNothing) {
    std::filesystem::create_directory(dir / "product_test");
    // Number 2 is taken by a file the record did not write, so the second save has to skip from 1
    // to 3.
    WriteFile(dir / "product_test" / "A000000_2.ktf", "another program's file");
    Ttestdata record;
    const std::filesystem::path first = record.SaveResults(dir.Path());
    // Without a change between the saves the second one would return the first file again instead
    // of taking a new number.
    record.TestScans.AddScanStream("later") = "data";
    const std::filesystem::path second = record.SaveResults(dir.Path());
    EXPECT_EQ(first.filename(), "A000000_1.ktf");
    EXPECT_EQ(second.filename(), "A000000_3.ktf");
    EXPECT_NE(platform::ReadFileBytes(first), platform::ReadFileBytes(second));
    EXPECT_EQ(platform::ReadFileBytes(dir / "product_test" / "A000000_2.ktf"),
              "another program's file");

    // This record type has its own extension, so the .ktf files already there do not use up its
    // number 1.
    Tsticktestdata verification;
    EXPECT_EQ(verification.SaveResults(dir.Path()).filename(), "A000000_1.ksf");
}

// Unchanged contents are not copied into a second file while the last file still holds them;
// a last file removed or changed by someone else is not trusted.
TEST_F(TestRecords, UnchangedResultsAreWrittenOnce) {
    Ttestdata record;
    // SaveIfStarted returns an empty path for a record that was not started, so the flag is needed
    // for the check below.
    record.Started = true;
    const std::filesystem::path first = record.SaveResults(dir.Path());
    EXPECT_EQ(record.SaveResults(dir.Path()), first);
    EXPECT_EQ(record.SaveIfStarted(dir.Path()), first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "product_test"),
                            std::filesystem::directory_iterator()),
              1);

    const std::string bytes = platform::ReadFileBytes(first);
    // The edited file no longer holds the record's contents but still occupies number 1. The next
    // save therefore writes the same bytes again under number 2.
    WriteFile(first, "edited by hand");
    const std::filesystem::path second = record.SaveResults(dir.Path());
    EXPECT_EQ(second.filename(), "A000000_2.ktf");
    EXPECT_EQ(platform::ReadFileBytes(second), bytes);
    // With the last file gone the contents exist nowhere else, so the save writes them again, and
    // number 2 is free once more.
    std::filesystem::remove(second);
    EXPECT_EQ(record.SaveResults(dir.Path()).filename(), "A000000_2.ktf");
}

TEST_F(TestRecords, SerialsKeepOnlyFileNameCharacters) {
    struct Case {
        const char* serial;
        const char* name;
    };
    const Case cases[] = {
        {"A12345-b_C", "A12345-b_C"},
        {"../x", "___x"},
        {"a b/c\\d", "a_b_c_d"},
        {"\xC3\xA9t\xC3\xA9", "_t_"},  // one "_" per character, not per byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(FileNameSerial(c.serial), c.name);
    }
    Ttestdata record;
    // Dots and slashes each become "_": the six characters of "../../" give six underscores and
    // the slash after "etc" one more. The file thus stays inside product_test whatever the serial
    // contains.
    record.Serial = "../../etc/x";
    EXPECT_EQ(record.SaveResults(dir.Path()), dir / "product_test" / "______etc_x_1.ktf");
}

TEST_F(TestRecords, AFolderThatCannotBeMadeStopsTheSave) {
    // A plain file with the folder's name makes creating the folder fail. The save has to throw
    // and leave that file as it was.
    WriteFile(dir / "product_test", "a file where the folder should be");
    Ttestdata record;
    EXPECT_THAT(
        [&] { record.SaveResults(dir.Path()); },
        ThrowsMessage<TestResultFolderError>(StrEq("Cannot create directory for testresult")));
    EXPECT_EQ(platform::ReadFileBytes(dir / "product_test"), "a file where the folder should be");
}

TEST_F(TestRecords, ASavedRecordReadsBackWhole) {
    Ttestdata record;
    record.Operational.ParamByName("serialnumber").Working.Text = "A90001";
    record.Operational.ParamByName("firmware").Working.IntValue = 1234;
    ASSERT_TRUE(record.TestParameters().ParamByName("PGA test.biasdac X").SetValueText("17"));
    // Gains worked out from readings of 0, as the test windows store them.
    record.TestParameters().ParamByName("Signals.Apply gain").Working.Value =
        -std::numeric_limits<double>::infinity();
    record.TestParameters().ParamByName("Signals.Meas gain").Working.Value =
        std::numeric_limits<double>::quiet_NaN();
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once. Scan data is binary and has to survive the trip unchanged.
    record.TestScans.AddScanStream("second") = std::string("\0\1\2", 3);
    record.TestScans.AddScanStream("first") = "data";
    record.RecordCopy.fill(0xA5);
    record.Started = true;
    const std::filesystem::path name = record.SaveResults(dir.Path());

    Ttestdata loaded;
    loaded.LoadResults(name);
    // Both snapshots are taken after the save and the load, so the headers are compared as well.
    // They are compared field by field because Started and Loaded are meant to differ.
    Snapshot saved(record);
    Snapshot read(loaded);
    EXPECT_EQ(read.operational, saved.operational);
    EXPECT_EQ(read.items, saved.items);
    EXPECT_THAT(read.scanNames, ElementsAre("second", "first"));
    EXPECT_EQ(read.scanData, saved.scanData);
    EXPECT_EQ(read.copy, saved.copy);
    EXPECT_EQ(read.header, saved.header);
    EXPECT_FALSE(loaded.Started);
    EXPECT_TRUE(loaded.Loaded);
    EXPECT_EQ(loaded.Serial, "A000000");  // loading keeps the record's own serial
    EXPECT_EQ(loaded.TestParameters().ParamByName("PGA test.biasdac X").GetValueText(), "17");
    EXPECT_EQ(loaded.TestParameters().ParamByName("Signals.Apply gain").GetValueText(), "-INF");
    EXPECT_EQ(loaded.TestParameters().ParamByName("Signals.Meas gain").GetValueText(), "NAN");
    // Loading sets Loaded but not Started, so the automatic save makes no second file from a
    // record that was only read.
    EXPECT_EQ(loaded.SaveIfStarted(dir.Path()), std::filesystem::path());
}

TEST_F(TestRecords, MalformedFilesAreRefusedAndTheRecordStays) {
    Ttestdata good;
    good.TestScans.AddScanStream("scan") = "data";
    const std::string valid = platform::ReadFileBytes(good.SaveResults(dir.Path()));
    // Overwrites one 4-byte number in a copy of the valid file, so each case has a single fault
    // and the length stays the same. The header's numbers start at offsets 0, 4, 8, 12 and 16.
    const auto with = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = valid;
        bytes.replace(offset, 4, U32(value));
        return bytes;
    };
    const std::uint32_t s1 = 82;
    // Section 2 is what remains after the header, section 1, the 24 bytes of scans and the record.
    // The scans take 4 for the count, 4 for the block size and a block of 4 + 4 + 4 + 4 = 16 for
    // "scan" and "data".
    const std::uint32_t s2 = static_cast<std::uint32_t>(valid.size()) - 32 - s1 - 24 - 1680;
    const std::size_t section3 = 32 + s1 + s2;
    struct Case {
        const char* name;
        std::string bytes;
        std::string what;
    };
    // The bytes left are counted from just after the number being checked. A block size of 17
    // meets the 16 bytes of the block, and a name length of 13 meets 12: the name, the data length
    // and the data.
    const Case cases[] = {
        {"short", valid.substr(0, 20), "it holds 20 bytes, less than its 32-byte header"},
        {"header size", with(0, 16), "header size 16, expected 32"},
        {"record size", with(16, 2000), "instrument record of 2000 bytes, expected 1680"},
        {"cut record", valid.substr(0, valid.size() - 1),
         "section 4 of 1680 bytes runs past the end (1679 bytes left)"},
        {"section 2 too long", with(8, 1'000'000),
         "section 2 of 1000000 bytes runs past the end (" + platform::IntToStr(s2 + 24 + 1680) +
             " bytes left)"},
        {"scan count", with(section3, 3), "section 3, scan count 3 does not fit the section"},
        {"block size", with(section3 + 4, 17),
         "section 3, scan 1 of 17 bytes runs past the end (16 bytes left)"},
        {"name length", with(section3 + 8, 13),
         "section 3, scan 1: name of 13 bytes runs past the end (12 bytes left)"},
    };
    ASSERT_EQ(valid.size(), section3 + 24 + 1680);

    // One record goes through all the cases, filled with values the bad files do not hold. A load
    // that stored some sections before finding the fault would show up in the comparison with the
    // first snapshot.
    Ttestdata record;
    record.TestScans.AddScanStream("kept") = "kept data";
    record.Operational.ParamByName("serialnumber").Working.Text = "kept";
    record.RecordCopy.fill(3);
    record.Started = true;
    const Snapshot before(record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / "bad.ktf";
        WriteFile(path, c.bytes);
        EXPECT_THAT([&] { record.LoadResults(path); },
                    ThrowsMessage<TestResultFileError>(
                        StrEq("'" + path.string() + "' is not a test result file: " + c.what)));
        EXPECT_TRUE(Snapshot(record) == before);
    }
}

TEST_F(TestRecords, TestRunsStampTheRecordAndDecideTheAutomaticSave) {
    TEnvoptionfile instrument;
    instrument.SetIdentity("KXA90001");
    instrument.Set(envoption_layout::kReleaseNumber, 2150);
    instrument.Set(envoption_layout::kInstrumentOptionWord, 0x0102);
    // A marker byte in the instrument's stored bytes, changed before the second run, shows whether
    // RecordCopy follows the instrument.
    instrument.StoredBytes()[100] = 0x5A;
    const double start = platform::EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);

    Ttestdata record;
    EXPECT_EQ(record.SaveIfStarted(dir.Path()), std::filesystem::path());
    // The first run fills in the operational values from the instrument: the serial is the
    // identity without its leading "KX", and the option word 0x0102 reads as 258.
    record.BeginTestRun(instrument, 77, start);
    EXPECT_EQ(record.RecordCopy[100], 0x5A);
    EXPECT_EQ(record.Serial, "A90001");
    EXPECT_EQ(record.Operational.ParamByName("serialnumber").GetValueText(), "A90001");
    EXPECT_EQ(record.Operational.ParamByName("software").GetValueText(), "2150");
    EXPECT_EQ(record.Operational.ParamByName("firmware").GetValueText(), "77");
    EXPECT_EQ(record.Operational.ParamByName("config1").GetValueText(), "258");
    const std::string startText = record.Operational.ParamByName("starttime").GetValueText();
    EXPECT_EQ(startText, LocalDateTimeText(start));
    EXPECT_NE(startText.find("07"), std::string::npos);  // the seconds are part of the time

    // A second group keeps the start time; the end time follows every group.
    instrument.StoredBytes()[100] = 0x66;
    // Firmware 78 and the later time are passed only to show that they are ignored, since the
    // first run's values stand. The copy of the instrument record does follow, and holds the new
    // marker after the run ends.
    record.BeginTestRun(instrument, 78, start + 1);
    record.EndTestRun(instrument, start + 2);
    EXPECT_EQ(record.Operational.ParamByName("starttime").GetValueText(), startText);
    EXPECT_EQ(record.Operational.ParamByName("firmware").GetValueText(), "77");
    EXPECT_EQ(record.Operational.ParamByName("endtime").GetValueText(),
              LocalDateTimeText(start + 2));
    EXPECT_EQ(record.RecordCopy[100], 0x66);

    // The same call returned an empty path before the first run; having begun a run is what makes
    // it write, under the serial taken from the instrument.
    const std::filesystem::path saved = record.SaveIfStarted(dir.Path());
    EXPECT_EQ(saved, dir / "product_test" / "A90001_1.ktf");
    EXPECT_FALSE(record.Loaded);
}

}  // namespace
