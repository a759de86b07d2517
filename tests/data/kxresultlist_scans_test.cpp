#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/stream_csv.h"
#include "data/text_lines.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"
#include "tests/data/data_test_support.h"
#include "tests/data/kxresultlist_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A channel list whose clock starts at 2024-03-05 14:07:09 and whose settings live in a
// temporary program folder.
class ScanBookkeepingTest : public data_test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        ASSERT_TRUE(ProgramDataHandlingOptions().Load(temp_.Path()).empty());
        list_ = std::make_unique<TkxResultlist>(2, clock_);  // needs the set factories
        list_->Host = &host_;
        list_->Channel = &channel_;
    }

    std::vector<std::string> CsvLines(const fs::path& dataFile) {
        fs::path csv = dataFile;
        csv.replace_extension(".csv");
        const std::string text = platform::ReadFileBytes(csv);
        std::vector<std::string> lines;
        TextLineReader reader(text);
        std::string_view line;
        while (reader.Next(line)) lines.emplace_back(line);
        return lines;
    }

    TempDir temp_;
    platform::VirtualClock clock_{0, platform::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)};
    data_test::RecordingHost host_;
    data_test::FakeChannel channel_;
    std::unique_ptr<TkxResultlist> list_;
};

TEST_F(ScanBookkeepingTest, NewScansGetNumberedRecordsAndIdentifiers) {
    ProgramDataLibraryState().SetSequencecount(10041);
    ProgramDataHandlingOptions().SetOperator("ann");
    TZtdata container;
    list_->SetResultContainer(&container);

    struct Step {
        std::uint32_t advanceMs;  // before the scan opens
        std::int32_t result;
        std::int32_t sequence;
        const char* identifier;
    };
    // The second scan opens within the same second as the first.
    const Step steps[] = {
        {0, 1, 10042, "240305140709002SN4711"},
        {300, 2, 10043, "240305140709002SN4711_10043"},
        {1000, 3, 10044, "240305140710002SN4711"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.identifier);
        clock_.Advance(s.advanceMs);
        list_->StartNewResult();
        ASSERT_EQ(list_->CurrentIndex, s.result);
        ASSERT_EQ(list_->Count(), s.result);  // an empty result 1 is reused, later ones append
        TD_result& result = list_->GetCurrentResult();
        const TD_QRobject& record = result.IndexRecord;
        EXPECT_EQ(record.SequenceNumber, s.sequence);
        EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), s.sequence);
        EXPECT_EQ(record.Text(QRField::Identifier), s.identifier);
        EXPECT_EQ(record.Text(QRField::FileTag),
                  platform::IntToStr(s.sequence % 10000 + 10000).substr(1) + s.identifier);
        EXPECT_EQ(record.ScanNumber, s.result);
        EXPECT_EQ(record.Channel, 2);
        EXPECT_EQ(record.Completion, 0);
        EXPECT_EQ(record.Text(QRField::Serial), "SN4711");
        EXPECT_EQ(record.Text(QRField::HardwareConfig), "4660");
        EXPECT_EQ(record.Text(QRField::Operator), "ann");
        EXPECT_EQ(record.Text(QRField::Project), "Project_1");
        EXPECT_EQ(record.SaveCount, 0);
        EXPECT_EQ(record.ScanCount, 1);
        result.OperationalSet.RebuildIndex();
        EXPECT_EQ(result.OperationalSet.ParamByName("software").Working.IntValue, 812);
        EXPECT_EQ(result.OperationalSet.ParamByName("config1").Working.IntValue, 4660);
        EXPECT_EQ(host_.scanInfoShown, s.result * 2);  // from SetCurrent and at the end
        result.Append(1, 2, 3);
    }
    EXPECT_EQ(list_->GetResult(1).OperationalSet.ParamByName("starttime").Working.Text,
              "2024/03/05 14:07:09");
    list_->SetResultContainer(nullptr);
}

// A scan takes the number after the highest any program on the folder handed out.
TEST_F(ScanBookkeepingTest, NewScansTakeTheirNumbersFromTheSharedCounter) {
    data_test::SharedCounter counter;
    ProgramDataLibraryState().SetSequenceStore(&counter);
    ProgramDataLibraryState().SetSequencecount(7);
    counter.kept = 30;
    list_->StartNewResult();
    EXPECT_EQ(list_->GetCurrentResult().IndexRecord.SequenceNumber, 31);
    list_->GetCurrentResult().Append(1, 2, 3);
    list_->StartNewResult();
    EXPECT_EQ(list_->GetCurrentResult().IndexRecord.SequenceNumber, 32);
    EXPECT_EQ(counter.asked, (std::vector<std::int32_t>{7, 31}));
}

TEST_F(ScanBookkeepingTest, NewScansKeepOnlyTheLastOnesVisible) {
    ProgramDataHandlingOptions().SetMaxVisCycles(2);
    for (std::int32_t i = 1; i <= 4; ++i) {
        list_->StartNewResult();
        list_->GetCurrentResult().Append(i, i, i);
    }
    const bool shown[] = {false, false, true, true};
    for (std::int32_t i = 1; i <= 4; ++i) EXPECT_EQ(list_->GetResult(i).Visible, shown[i - 1]);

    list_->LastOnly = true;
    list_->StartNewResult();
    for (std::int32_t i = 1; i <= 5; ++i) EXPECT_EQ(list_->GetResult(i).Visible, i == 5);
}

// A channel no scan list shows (the other channels of a synchronised start) titles its scans
// as the list would, and the title reaches the record that names the data file. Before, such
// scans had no title, so their files were named without it.
TEST_F(ScanBookkeepingTest, ScansAreTitledWithoutAScanList) {
    for (std::int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        list_->StartNewResult();
        TD_result& result = list_->GetCurrentResult();
        const std::string title = i == 1 ? "scan 1" : "scan 2";
        EXPECT_EQ(result.Title, title);
        EXPECT_EQ(result.IndexRecord.Text(QRField::Description), title);
        EXPECT_THAT(result.IndexRecord.MakeFileName(temp_.Path()),
                    testing::HasSubstr(i == 1 ? "scan1SN4711" : "scan2SN4711"));
        result.Append(i, i, i);
    }
}

TEST_F(ScanBookkeepingTest, FinishStoresTheEightLineReport) {
    list_->StartNewResult();
    clock_.Advance(65'000);
    list_->FinishResult("Scan completed");
    TD_result& result = list_->GetCurrentResult();
    EXPECT_EQ(result.IndexRecord.Completion, 100);
    EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", result.IndexRecord.EndTime), "14:08:14");
    // CR and LF are kept as the file and record separators.
    const std::string expected =
        "instrument  : SN4711\x1c\x1e"
        "channel     : 2\x1c\x1e"
        "software vs : 812\x1c\x1e"
        "firmware vs : 307\x1c\x1e"
        "hw config   : Brisane.Ostrel20\x1c\x1e"
        "start time  : 2024/03/05 14:07:09\x1c\x1e"
        "end time    : 2024/03/05 14:08:14\x1c\x1e"
        "endcondition: Scan completed\x1c\x1e";
    EXPECT_EQ(data_test::ProcessReport(result.MethodSet), expected);
    EXPECT_EQ(data_test::ProcessReport(list_->CurrentMethod), expected);
}

// What the instrument ran otherwise than the method reads is kept in the report, so a reader
// of the data file finds the spacing the points really have.
TEST_F(ScanBookkeepingTest, TheReportNotesWhatRanOtherwiseThanTheMethodReads) {
    list_->RunNotices = {"E step 2.5 mV runs as 2.667 mV"};
    list_->StartNewResult();
    list_->FinishResult("Scan completed");
    EXPECT_THAT(data_test::ProcessReport(list_->GetCurrentResult().MethodSet),
                testing::EndsWith("endcondition: Scan completed\x1c\x1e"
                                  "note        : E step 2.5 mV runs as 2.667 mV\x1c\x1e"));
}

TEST_F(ScanBookkeepingTest, SummaryTextsFollowTheTechniqueGroup) {
    struct Case {
        const char* name;
        std::int32_t group, technique;
        const char* field20;
        const char* field21;
    };
    const Case cases[] = {
        {"TR, technique 3", 2, 3, "1", "1.000E+00"},
        {"EIS", 4, 0, "0.000E+00", "0.000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list_->CurrentMethod.Param(1).Working.Index = c.group;
        list_->CurrentMethod.Param(2).Working.Index = c.technique;
        list_->StartNewResult();
        const TD_QRobject& record = list_->GetCurrentResult().IndexRecord;
        EXPECT_EQ(record.Text(QRField::Summary2), c.field20);
        EXPECT_EQ(record.Text(QRField::Summary3), c.field21);
        list_->GetCurrentResult().Append(1, 1, 1);
    }
}

TEST_F(ScanBookkeepingTest, SaveFolderIsTheProjectOrTheTemporaryFolder) {
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.SetProjectName("tempfiles");
    EXPECT_EQ(list_->SaveFolder(), options.TempFolder());
    EXPECT_TRUE(fs::is_directory(options.TempFolder()));
    options.SetProjectName("tempfiles2");
    EXPECT_EQ(list_->SaveFolder(), options.LibraryFolder() / "tempfiles2");
    EXPECT_TRUE(fs::is_directory(options.LibraryFolder() / "tempfiles2"));

    platform::WriteFileAtomically(options.LibraryFolder() / "blocked", "x");
    options.SetProjectName("blocked");
    EXPECT_THAT([&] { list_->SaveFolder(); },
                testing::ThrowsMessage<platform::FileError>(testing::StrEq(
                    "cannot create '" + (options.LibraryFolder() / "blocked").string() +
                    "': Not a directory")));
}

TEST_F(ScanBookkeepingTest, SavesGoToANewNameThenToTheSameFiles) {
    ProgramDataHandlingOptions().SetProjectName("tempfiles");
    ProgramDataHandlingOptions().SetForceCSVsaving(true);
    list_->StartNewResult();
    list_->GetCurrentResult().Append(1, 2, 3);
    list_->SaveCurrent(true, false);
    EXPECT_EQ(CsvLines(list_->GetCurrentResult().IndexRecord.Path),
              std::vector<std::string>{"1.00000E+00,2.00000E+00,3.00000E+00"});
    const TD_QRobject& record = list_->GetCurrentResult().IndexRecord;
    const fs::path path = record.Path;
    EXPECT_EQ(path.parent_path(), ProgramDataHandlingOptions().TempFolder());
    EXPECT_EQ(path.filename().string().substr(0, 8), "00012403");
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(record.SaveCount, 1);
    EXPECT_EQ(host_.history, std::vector<std::string>{path.string()});

    list_->SaveCurrent(false, true);  // the temporary copy
    fs::path tmp = path;
    tmp.replace_extension(".tmp");
    EXPECT_TRUE(fs::exists(tmp));
    EXPECT_EQ(record.SaveCount, 2);
    EXPECT_EQ(record.Path, path.string());
}

TEST_F(ScanBookkeepingTest, ForcedExternalNameProbesForAFreeOne) {
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    const fs::path external = temp_ / "external";
    fs::create_directories(external);
    platform::WriteFileAtomically(external / "file_0.kdf", "old");
    platform::WriteFileAtomically(external / "file_0_1.kdf", "old");
    options.SetExternSaving(true);
    options.SetForcefilename(true);
    options.SetExternalFolder(external.string());
    options.SetExternalFilename("file_0");
    list_->StartNewResult();
    list_->GetCurrentResult().Append(1, 2, 3);
    list_->SaveCurrent(true, false);
    EXPECT_TRUE(fs::exists(external / "file_0_2.kdf"));
    EXPECT_EQ(platform::ReadFileBytes(external / "file_0.kdf"), "old");

    options.SetForcefilename(false);
    list_->ExternalSaveCurrent();
    EXPECT_TRUE(
        fs::exists(external / fs::path(list_->GetCurrentResult().IndexRecord.Path).filename()));

    options.SetExternalFolder((temp_ / "missing").string());
    list_->ExternalSaveCurrent();  // no folder: no copy, no error
    EXPECT_FALSE(fs::exists(temp_ / "missing"));
}

TEST_F(ScanBookkeepingTest, AStreamedRunKeepsEveryPointAtFullResolution) {
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.SetMaxScanPoints(20);
    options.SetForceCSVsaving(true);
    list_->StartNewResult();
    TD_result& result = list_->GetCurrentResult();

    // A stale copy where the new data file's copy will go must not be appended to.
    TD_QRobject probe;
    probe.ParseQRText(result.IndexRecord.GetQRText());
    const fs::path folder = list_->SaveFolder();
    fs::path stale = folder / probe.MakeFileName(folder);
    stale.replace_extension(".csv");
    platform::WriteFileAtomically(stale, "9,9,9\r\n");

    // Three times the points a result keeps, 0.2 s apart from t = 1e5 s.
    for (std::int32_t n = 1; n <= 60; ++n) {
        result.Append(1e5L + 0.2L * n, n, -n);
        if (result.Count() == options.MaxScanPoints()) {
            list_->SaveStreamed(false);
            result.DeleteFirst(result.Count());
        }
    }
    list_->SaveStreamed(true);
    list_->SaveCurrent(true, false);  // the end-of-run save must not replace the streamed copy

    const fs::path path = result.IndexRecord.Path;
    const std::vector<std::string> lines = CsvLines(path);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[0], "100000.2,1,-1");
    EXPECT_EQ(lines[59], "100012,60,-60");

    TkxResultlist reloaded(2, clock_);
    reloaded.LoadDataFile(path);
    const TD_result& back = reloaded.GetResult(1);
    ASSERT_EQ(back.Count(), 60);
    for (std::int32_t n = 1; n <= 60; ++n) EXPECT_EQ(back.Get(2, n), n);
    EXPECT_EQ(stale, fs::path(path).replace_extension(".csv"));
    EXPECT_EQ(host_.history.size(), 5u);  // three streamed saves, the final one, the last save
}

// A streamed copy moved away in mid-run (the history's "Move to tempfiles") is not started
// over at its old place: the run's data file would then hold only the points from the move on.
TEST_F(ScanBookkeepingTest, AStreamedCopyMovedAwayIsAnErrorNotAFreshCopy) {
    ProgramDataHandlingOptions().SetMaxScanPoints(20);
    list_->StartNewResult();
    TD_result& result = list_->GetCurrentResult();
    for (std::int32_t n = 1; n <= 20; ++n) result.Append(n, n, 0);
    list_->SaveStreamed(false);
    result.DeleteFirst(result.Count());
    const fs::path copy = fs::path(result.IndexRecord.Path).replace_extension(".csv");
    fs::rename(copy, temp_.Path() / "moved.csv");
    for (std::int32_t n = 21; n <= 40; ++n) result.Append(n, n, 0);
    EXPECT_THROW(list_->SaveStreamed(false), platform::FileError);
    EXPECT_FALSE(fs::exists(copy));
}

// A result saved before its first streamed save, with the CSV copy written at every save:
// an autosave early in a long run, or the end of a split run's last cycle after an earlier
// cycle streamed. The streamed copy and the data file still hold each point once, in order.
TEST_F(ScanBookkeepingTest, AStreamedCopyAfterAnEarlierSaveHoldsEveryPointOnce) {
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.SetMaxScanPoints(20);
    options.SetForceCSVsaving(true);
    struct Case {
        const char* name;
        std::int32_t points;
        std::int32_t savedAt;  // the point after which the earlier save comes
    };
    const Case cases[] = {{"autosave, then a long run", 60, 5}, {"a short last cycle", 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list_->StartNewResult();
        TD_result& result = list_->GetCurrentResult();
        for (std::int32_t n = 1; n <= c.points; ++n) {
            result.Append(n, n, -n);
            if (n == c.savedAt) list_->SaveCurrent(false, false);
            if (result.Count() == options.MaxScanPoints()) {
                list_->SaveStreamed(false);
                result.DeleteFirst(result.Count());
            }
        }
        list_->SaveStreamed(true);
        list_->SaveCurrent(true, false);

        const std::string path = result.IndexRecord.Path;
        EXPECT_EQ(CsvLines(path).size(), static_cast<std::size_t>(c.points));
        TkxResultlist reloaded(2, clock_);
        reloaded.LoadDataFile(path);
        const TD_result& back = reloaded.GetResult(1);
        ASSERT_EQ(back.Count(), c.points);
        for (std::int32_t n = 1; n <= c.points; ++n) EXPECT_EQ(back.Get(2, n), n);
    }
}

// A copy cut off in mid-line by a full disk: the final save keeps the points before the cut
// and says that the last line was left out.
TEST_F(ScanBookkeepingTest, AStreamedCopyCutInMidLineLosesOnlyThatLine) {
    platform::RecordingMessageSink sink;
    list_->Messages = &sink;
    list_->StartNewResult();
    TD_result& result = list_->GetCurrentResult();
    for (std::int32_t n = 1; n <= 5; ++n) result.Append(n, 0.5L * n, n);
    list_->SaveStreamed(false);
    result.DeleteFirst(result.Count());
    fs::path csv = result.IndexRecord.Path;
    csv.replace_extension(".csv");
    platform::AppendToFile(csv, "5.68,0.");
    list_->SaveStreamed(true);
    list_->Messages = nullptr;

    ASSERT_EQ(result.Count(), 5);
    EXPECT_EQ(result.Get(1, 5), 5);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(sink.Messages()[0].text.find(result.IndexRecord.Path), std::string::npos);
}

using StreamedCsvTest = data_test::ProgramStateTest;

TEST_F(StreamedCsvTest, ThinningKeepsEveryKthAndTheLastLine) {
    TempDir temp;
    struct Case {
        const char* name;
        std::int64_t lines;
        std::int32_t expectedPoints;
        std::int64_t secondValue;  // x of the second point kept
        std::size_t chunkBytes = kFileLineChunkBytes;
        const char* header = "time,E,I\r\n";
        std::int64_t nonPointEvery = 0;  // a line that is no point after every n-th point
    };
    // 400,001 lines: k = 3, lines 1, 4, ..., 400,000 and the last one. 200,002 lines: k = 2,
    // lines 1, 3, ..., 200,001 and the last one. Lines that give no point (a header, others)
    // count for nothing, whether few (each one noted) or many.
    const Case cases[] = {
        {"under the cap: every line", 1000, 1000, 1},
        {"exactly the cap", kStreamedCsvPointCap, kStreamedCsvPointCap, 1},
        {"above the cap, no header", 400'001, 133'334 + 1, 3, kFileLineChunkBytes, ""},
        // k = 2 would keep 199,999 lines and the last one: one point over the cap.
        {"two lines short of twice the cap", 399'998, 133'333 + 1, 3},
        {"above the cap in chunks that end inside lines", 200'002, 100'001 + 1, 2, 4096},
        {"above the cap, a few lines no point", 200'002, 100'001 + 1, 2, kFileLineChunkBytes,
         "time,E,I\r\n", 49'999},
        {"above the cap, many lines no point", 200'002, 100'001 + 1, 2, kFileLineChunkBytes,
         "time,E,I\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.header;
        text.reserve(static_cast<std::size_t>(c.lines) * 32);
        for (std::int64_t i = 0; i < c.lines; ++i) {
            const std::string v = platform::IntToStr(i);
            text.append(v).append(",").append(i == 0 ? "0" : v).append(",").append(v);
            text.append("\r\n");
            if (c.nonPointEvery != 0 && i % c.nonPointEvery == 0)
                text.append("x,").append(v).append("\r\n");
        }
        platform::WriteFileAtomically(temp / "run.csv", text);
        TD_result result;
        ReadStreamedCsv(temp / "run.kdf", result, c.chunkBytes);
        ASSERT_EQ(result.Count(), c.expectedPoints);
        EXPECT_EQ(result.Get(1, 2), c.secondValue);
        for (std::int32_t r = 1; r < result.Count(); ++r)
            ASSERT_EQ(result.Get(1, r), (r - 1) * c.secondValue) << "row " << r;
        EXPECT_EQ(result.Get(1, result.Count()), c.lines - 1);  // the end is never lost
    }
    platform::WriteFileAtomically(temp / "run.csv", "1.00000E+05,2.50000E-01\r\n1e5,1,2\r\n");
    TD_result both;
    EXPECT_FALSE(ReadStreamedCsv(temp / "run.kdf", both));
    ASSERT_EQ(both.Count(), 2);
    EXPECT_EQ(both.Get(3, 1), 0.25L);  // two values: z takes the second
}

// Chunks of every size from one byte to past the copy's end split the header, the lines and
// their CR LF ends at every place.
TEST_F(StreamedCsvTest, ChunksOfAnySizeGiveTheSamePoints) {
    TempDir temp;
    const std::string text = "time/s,E/V,I/A\r\n1.5,2,3\r\n4,5\r\nx,1,2\r\n\r\n6,-7,8\r\n5.68,0.";
    WriteBytes(temp / "run.csv", text);
    struct Point {
        long double x, y, z;
    };
    const Point expected[] = {{1.5L, 2, 3}, {4, 5, 5}, {6, -7, 8}};
    TD_result result;
    for (std::size_t chunk = 1; chunk <= text.size() + 1; ++chunk) {
        SCOPED_TRACE(chunk);
        result.SetCount(0);
        result.Append(9, 9, 9);  // replaced by the copy's points
        // The last line has no line end: cut off while written, it is left out.
        EXPECT_TRUE(ReadStreamedCsv(temp / "run.kdf", result, chunk));
        ASSERT_EQ(result.Count(), 3);
        for (std::int32_t r = 1; r <= 3; ++r) {
            EXPECT_EQ(result.Get(1, r), expected[r - 1].x);
            EXPECT_EQ(result.Get(2, r), expected[r - 1].y);
            EXPECT_EQ(result.Get(3, r), expected[r - 1].z);
        }
    }
}

TEST_F(StreamedCsvTest, ACopyThatCannotBeReadLeavesThePoints) {
    TempDir temp;
    fs::create_directory(temp / "folder.csv");
    struct Case {
        const char* dataFile;
        std::string message;
    };
    const Case cases[] = {
        {"missing.kdf",
         "cannot open '" + (temp / "missing.csv").string() + "': No such file or directory"},
        {"folder.kdf", "cannot read '" + (temp / "folder.csv").string() + "': Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataFile);
        TD_result result;
        result.Append(9, 8, 7);
        EXPECT_THAT([&] { ReadStreamedCsv(temp / c.dataFile, result); },
                    testing::ThrowsMessage<platform::FileError>(testing::StrEq(c.message)));
        ASSERT_EQ(result.Count(), 1);
        EXPECT_EQ(result.Get(2, 1), 8);
    }
}

// A run keeps its last points in memory and the copy has them all. Thirds need more digits
// than the copy writes, so every point read back must be the copy's value, not the one held.
TEST_F(StreamedCsvTest, ReReadReplacesTheHeldPointsByTheCopysValues) {
    TempDir temp;
    const fs::path dataFile = temp / "run.kdf";
    TD_result result;
    StartStreamedCsv(dataFile, result);
    for (std::int32_t n = 1; n <= 900; ++n) {
        result.Append(n / 3.0L, -n / 7.0L, n * 1e-9L / 3);
        if (n == 600) {
            AppendStreamedCsv(dataFile, result);
            result.DeleteFirst(500);
        }
    }
    AppendStreamedCsv(dataFile, result);
    ASSERT_EQ(result.Count(), 400);

    EXPECT_FALSE(ReadStreamedCsv(dataFile, result));

    const std::string copy = platform::ReadFileBytes(temp / "run.csv");
    TextLineReader lines(copy);
    std::string_view line;
    std::int32_t r = 0;
    while (lines.Next(line)) {
        ++r;
        ASSERT_LE(r, result.Count());
        for (std::int32_t c = 1; c <= 3; ++c) {
            const std::size_t comma = line.find(',');
            long double expected = 0;
            ASSERT_TRUE(platform::TryStrToFloat(line.substr(0, comma), expected));
            EXPECT_EQ(result.Get(c, r), expected) << "row " << r << ", column " << c;
            line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
        }
    }
    EXPECT_EQ(r, 900);
    EXPECT_EQ(result.Count(), 900);
    EXPECT_NE(result.Get(1, 1), 1 / 3.0L);  // rounded to the copy's digits
}

// A value that is not finite (a range gain of 0 from the instrument gives one) is written as
// the number writer's NAN, INF or -INF and read back as such: the copy's end check and the
// data file saved at the run's end depend on every line giving its point.
TEST_F(StreamedCsvTest, ValuesThatAreNotFiniteComeBackFromTheCopy) {
    TempDir temp;
    const fs::path dataFile = temp / "run.kdf";
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    TD_result result;
    StartStreamedCsv(dataFile, result);
    result.Append(1, nan, 0.5L);
    result.Append(2, inf, -inf);
    result.Append(3, 4, 5);
    AppendStreamedCsv(dataFile, result);
    ASSERT_EQ(platform::ReadFileBytes(temp / "run.csv"), "1,NAN,0.5\r\n2,INF,-INF\r\n3,4,5\r\n");

    EXPECT_FALSE(ReadStreamedCsv(dataFile, result));
    ASSERT_EQ(result.Count(), 3);
    EXPECT_TRUE(std::isnan(result.Get(2, 1)));
    EXPECT_EQ(result.Get(2, 2), inf);
    EXPECT_EQ(result.Get(3, 2), -inf);
    EXPECT_EQ(result.Get(3, 3), 5);
}

// A line handing over more points than one piece of text holds writes them piece by piece:
// every point once, in order, and the count of written points follows each piece.
TEST_F(StreamedCsvTest, AppendingMorePointsThanAPieceWritesEachOnceInOrder) {
    TempDir temp;
    const fs::path dataFile = temp / "run.kdf";
    TD_result result;
    StartStreamedCsv(dataFile, result);
    const std::int32_t rows = 2 * kStreamedCsvPieceRows + 3;
    for (std::int32_t n = 1; n <= rows; ++n) result.Append(n, -n, 2 * n);
    AppendStreamedCsv(dataFile, result);
    EXPECT_EQ(result.CsvRowsWritten, rows);
    AppendStreamedCsv(dataFile, result);  // nothing new: nothing written

    std::string expected;
    for (std::int32_t n = 1; n <= rows; ++n) {
        const std::string text = platform::IntToStr(n);
        expected += text + ",-" + text + "," + platform::IntToStr(2 * n) + "\r\n";
    }
    const std::string copy = platform::ReadFileBytes(temp / "run.csv");
    EXPECT_EQ(copy.size(), expected.size());
    const auto differs = std::ranges::mismatch(copy, expected).in1;
    EXPECT_EQ(differs, copy.end()) << "differs from byte " << (differs - copy.begin()) << " on";
}

// One append of more rows than the writer sends out at once (about 550 kB of text) must give
// every row once and in order, also across the pieces it goes out in, after what the copy held.
TEST_F(StreamedCsvTest, ALongAppendGivesEveryRowOnceInOrder) {
    TempDir temp;
    const fs::path dataFile = temp / "run.kdf";
    TD_result result;
    StartStreamedCsv(dataFile, result);
    std::string expected;
    for (std::int32_t n = 1; n <= 12'003; ++n) {
        const long double row[] = {n / 3.0L, -n / 7.0L, n * 1e-9L / 3};
        result.Append(row[0], row[1], row[2]);
        for (const long double v : row) expected += platform::FloatToStr(v) + ',';
        expected.back() = '\r';
        expected += '\n';
        if (n == 3) AppendStreamedCsv(dataFile, result);
    }
    AppendStreamedCsv(dataFile, result);

    EXPECT_EQ(result.CsvRowsWritten, 12'003);
    const std::string copy = platform::ReadFileBytes(temp / "run.csv");
    ASSERT_GT(copy.size(), 512'000u);
    EXPECT_TRUE(copy == expected);  // not printed: 550 kB
}

// A copy that does not end with the last point the run wrote to it was cut at a line end,
// damaged or replaced: taking it would swap the run's points for others.
TEST_F(StreamedCsvTest, ACopyNotEndingWithTheLastPointWrittenLeavesThePoints) {
    TempDir temp;
    struct Case {
        const char* name;
        std::string copy;
    };
    const Case cases[] = {
        {"cut at a line end", "1,2,3\r\n4,5,6\r\n"},
        {"cut inside the last line", "1,2,3\r\n4,5,6\r\n7,8,9."},
        {"last point changed", "1,2,3\r\n4,5,6\r\n7,8,9.25\r\n"},
        {"last line no longer a point", "1,2,3\r\n4,5,6\r\n7,8,9.5x\r\n"},
        {"empty", ""},
    };
    const std::string message = "cannot read '" + (temp / "run.csv").string() +
                                "': it does not end with the last point the run wrote to it "
                                "(was it cut or replaced?); the points in memory are kept";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result result;
        result.Append(1, 2, 3);
        result.Append(4, 5, 6);
        result.Append(7, 8, 9.5L);
        result.CsvRowsWritten = 3;
        WriteBytes(temp / "run.csv", c.copy);
        EXPECT_THAT([&] { ReadStreamedCsv(temp / "run.kdf", result); },
                    testing::ThrowsMessage<platform::FileError>(testing::StrEq(message)));
        ASSERT_EQ(result.Count(), 3);
        EXPECT_EQ(result.Get(1, 1), 1);
        EXPECT_EQ(result.Get(2, 2), 5);
        EXPECT_EQ(result.Get(3, 3), 9.5L);
        EXPECT_EQ(result.CsvRowsWritten, 3);
    }
}

// Another program rewriting the copy between the two readings: the points are already being
// replaced when the second reading finds it shorter, so they must come back whole. The copy
// is a pipe that gives two lines to the first reading, then is replaced by one that gives one.
TEST_F(StreamedCsvTest, ACopyChangedWhileReadGivesThePointsBack) {
    TempDir temp;
    const fs::path copy = temp / "run.csv";
    const fs::path second = temp / "second";
    ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
    const auto writeAll = [](int fd, std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    std::thread writer([&] {
        const int first = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);  // the first reading
        writeAll(first, "1,2,3\r\n4,5,6\r\n");
        // Swapped before the first reading can see its end, so the second opens the new pipe.
        fs::rename(second, copy);
        ::close(first);
        const int next = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
        writeAll(next, "1,2,3\r\n");
        ::close(next);
    });
    TD_result result;
    for (std::int32_t n = 1; n <= 3; ++n) result.Append(n / 3.0L, n / 7.0L, -n / 9.0L);
    EXPECT_THAT([&] { ReadStreamedCsv(temp / "run.kdf", result); },
                testing::ThrowsMessage<platform::FileError>(testing::StrEq(
                    "cannot read '" + copy.string() +
                    "': it changed while it was read (does another program write it?); the "
                    "points in memory are kept")));
    // Frees the writer should the second reading never have come.
    const int unblock = ::open(copy.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(unblock);
    ASSERT_EQ(result.Count(), 3);
    for (std::int32_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(result.Get(1, n), n / 3.0L);
        EXPECT_EQ(result.Get(2, n), n / 7.0L);
        EXPECT_EQ(result.Get(3, n), -n / 9.0L);
    }
}

TEST_F(ScanBookkeepingTest, DataSetsTakeConsecutiveFreeNumbers) {
    ProgramDataLibraryState().SetSequencecount(42);
    ProgramDataHandlingOptions().SetProjectName("sets");
    list_->GetResult(1).Append(1, 2, 3);
    list_->GetResult(1).IndexRecord.StartTime = platform::EncodeDateTime(2023, 1, 2, 3, 4, 5, 0);
    const fs::path folder = list_->SaveFolder();
    platform::WriteFileAtomically(folder / "0043230102030405.kds", "taken");

    list_->SaveSet();
    EXPECT_EQ(list_->Summary.IndexRecord.Path, (folder / "0044230102030405.kds").string());
    EXPECT_EQ(list_->GetResult(1).IndexRecord.SequenceNumber, 44);
    list_->SaveSet();
    EXPECT_EQ(list_->Summary.IndexRecord.Path, (folder / "0045230102030405.kds").string());
    EXPECT_EQ(list_->Summary.IndexRecord.SequenceNumber, 45);
    EXPECT_EQ(platform::ReadFileBytes(folder / "0043230102030405.kds"), "taken");
    EXPECT_EQ(host_.history.size(), 2u);
}

}  // namespace
