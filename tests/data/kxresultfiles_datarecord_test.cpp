/*
 * Checks reading and writing of data files: a 16-byte header followed by six segments for options,
 * operational data, method, data objects, analysis and curves. Segment and TextSizeSegment build
 * such files by hand, and Fill makes a result with content to save, so the tests can compare exact
 * bytes, round trips and deliberately broken input. Tkdatarecord moves the data between a
 * TD_result and a file or stream. Further tests cover the CSV copies, which remember in the result
 * how many rows are already written, and loading a stored method into one of another technique.
 */
#include "data/kxresultfiles_datarecord.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_result.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "tests/data/data_test_support.h"
#include "tests/instrument/configurator_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::ProgramStateTest;
using testing::HasSubstr;
using testing::StartsWith;

using DataRecordTest = ProgramStateTest;

// A segment as the format lays it out: 32-bit little-endian size, CR LF, payload.
std::string Segment(const std::string& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string out;
    // The lowest byte goes first: a payload of 300 bytes starts with 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((n >> shift) & 0xFF));
    return out + "\r\n" + payload;
}

// The same in the older form, the size as 8 characters of text.
std::string TextSizeSegment(const std::string& size, const std::string& payload) {
    // The size must already be 8 characters wide, as nothing is padded here.
    return size + "\r\n" + payload;
}

std::string MethodText(TD_result& result) {
    std::string text;
    result.MethodSet.SaveToStream(text);
    return text;
}

// A result with something in every stored part.
void Fill(TD_result& result) {
    // Each point has three values, read back with Get(column, row), both counted from 1.
    result.Append(0.1L, 1e-3L, 0.5L);
    result.Append(0.2L, -2e-3L, 0.25L);
    result.OcpLines.GetLine(1)->Append(1, 0.3L, 0);
    result.IndexRecord.SetDefaults();
    result.IndexRecord.SetText(QRField::Identifier, "240302130509_001");
    // The comma matters: commas separate the fields of the QR text, so the description comes back
    // from a file with a semicolon in its place.
    result.IndexRecord.SetText(QRField::Description, "Cell 1, run 2");
    result.OperationalSet.ParamByName("serialnumber").Working.Text = "A1B2C3";
    result.AnalysisSet = std::make_unique<Tcorrosionanalysisparameters>();
}

TEST_F(DataRecordTest, FreshResultFileByteForByte) {
    TempDir temp;
    TD_result result;
    Tkdatarecord record;
    record.SaveToFile(temp / "fresh.kdf", result);
    EXPECT_EQ(result.Name, "fresh.kdf");

    const std::string options =
        "QR=QR,1,,,0,0.000000,0.000000,,0,,,0,0,0,0,,0,0,,,,,,,0,,,,,,,\r\n"
        "Peaks=false\r\nCorrosion=false\r\nLevels=false\r\nECN=false\r\nSolarcell=false\r\n";
    const std::string operational =
        "starttime=\r\nendtime=\r\nserialnumber=\r\nsoftware=0\r\nfirmware=0\r\ntiming=0\r\n"
        "config1=0\r\n";
    // Numbers are padded to 10 characters and names to 16. The last two numbers are the columns
    // and the points, so a fresh result stores 3 and 0.
    const std::string dataObjects =
        "1         \r\nData Objects    \r\n0         \r\nprimary_data    \r\n3         \r\n"
        "0         \r\n";
    // The last two segments are empty: a size of zero and CR LF, 6 bytes each. Their length is
    // given explicitly because the literal would otherwise end at its first zero byte.
    const std::string expected = std::string(16, '\0') + Segment(options) + Segment(operational) +
                                 Segment(MethodText(result)) + Segment(dataObjects) +
                                 std::string("\0\0\0\0\r\n", 6) + std::string("\0\0\0\0\r\n", 6);
    EXPECT_EQ(ReadBytes(temp / "fresh.kdf"), expected);

    std::string again;
    record.SaveToStream(again, result);
    EXPECT_EQ(again, expected);  // the same result writes the same bytes
}

TEST_F(DataRecordTest, SaveAndLoadKeepEveryStoredPart) {
    TempDir temp;
    TD_result result;
    Fill(result);
    Tkdatarecord record;
    record.SaveToFile(temp / "a.kdf", result);

    TD_result read;
    read.OcpLines.GetLine(3);
    platform::RecordingMessageSink sink;
    record.LoadFromFile(temp / "a.kdf", read, &sink);
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_EQ(read.Name, "a.kdf");
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Get(3, 2), 0.25L);
    EXPECT_EQ(read.OcpLines.GetLine(1)->Get(2, 1), 0.3L);
    EXPECT_EQ(read.OperationalSet.ParamByName("serialnumber").Working.Text, "A1B2C3");
    ASSERT_NE(read.AnalysisSet, nullptr);
    EXPECT_EQ(read.AnalysisSet->AnalysisType, "Corrosion");
    EXPECT_EQ(read.OptionSet.ParamByName("QR").Working.Text, result.IndexRecord.QRText);
    // The index record travels as one line of text in the options, so it is parsed into a fresh
    // record to look at a single field.
    TD_QRobject index;
    index.ParseQRText(read.OptionSet.ParamByName("QR").Working.Text);
    EXPECT_EQ(index.Text(QRField::Description), "Cell 1; run 2");

    // Only the method part: points and curves stay.
    TD_result methodOnly;
    methodOnly.Append(9, 9, 9);
    record.LoadMethodOnly(temp / "a.kdf", methodOnly);
    EXPECT_EQ(methodOnly.Count(), 1);
    // The operational data counts as part of the method here and is replaced, while the stored
    // analysis set is not taken over.
    EXPECT_EQ(methodOnly.OperationalSet.ParamByName("serialnumber").Working.Text, "A1B2C3");
    EXPECT_EQ(methodOnly.AnalysisSet, nullptr);
}

// Names in the folder, so that a temporary file left behind shows.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(DataRecordTest, LongResultGoesOutInPiecesAndAFailedSaveKeepsTheOldFile) {
    TempDir temp;
    const fs::path path = temp / "run.kdf";
    TD_result small;
    Fill(small);
    Tkdatarecord record;
    record.SaveToFile(path, small);
    const std::string old = ReadBytes(path);

    // Several times what goes out at once (40 bytes a point), so that the size of the data
    // objects is filled in when most of what it counts is in the file already.
    TD_result result;
    Fill(result);
    // Fill has already added two points, so counting from 3 ends at exactly 20000, the last one at
    // 2000.0. At 40 bytes a point that makes about 800000 bytes.
    for (int i = 3; i <= 20000; ++i) result.Append(i * 0.1L, (i % 7 - 3) * 1e-6L, 1 + i * 1e-4L);
    {
        // The limit is reached after roughly a quarter of the data, when part of the file is
        // already out. It holds only inside this block, so the save that follows can succeed.
        const FileSizeLimit limit(200000);
        ASSERT_TRUE(limit.Applied());
        EXPECT_THAT([&] { record.SaveToFile(path, result); },
                    testing::ThrowsMessage<platform::FileError>(
                        testing::StrEq("cannot write '" + path.string() + "': File too large")));
    }
    // The old file must survive byte for byte, and no half-written file may stay beside it.
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_THAT(Names(temp), testing::ElementsAre("run.kdf"));

    record.SaveToFile(path, result);
    std::string whole;
    // The stream is built whole in memory while the file goes out in pieces. Equal bytes show that
    // the size filled in afterwards is right.
    record.SaveToStream(whole, result);
    const std::string saved = ReadBytes(path);
    EXPECT_EQ(saved.size(), whole.size());
    EXPECT_TRUE(saved == whole);
    TD_result read;
    record.LoadFromFile(path, read);
    ASSERT_EQ(read.Count(), 20000);
    EXPECT_EQ(read.Get(1, 20000), 2000.0L);
    EXPECT_EQ(read.OcpLines.GetLine(1)->Get(2, 1), 0.3L);
    EXPECT_THAT(Names(temp), testing::ElementsAre("run.kdf"));
}

TEST_F(DataRecordTest, DamagedAndTruncatedFilesGiveClearErrors) {
    TempDir temp;
    TD_result source;
    Fill(source);
    Tkdatarecord record;
    std::string bytes;
    record.SaveToStream(bytes, source);
    // The fourth segment is located backwards from this name: the match begins at the CR LF after
    // the 10-character item count, and before that count stand the 4 size bytes with their own CR
    // LF, 6 in all.
    const std::size_t sectionName = bytes.find("\r\nData Objects");
    ASSERT_NE(sectionName, std::string::npos);
    const std::size_t segment4 = sectionName - 10 - 6;  // before the item count and the size
    const std::size_t points = bytes.find("2         \r\n1.0");
    ASSERT_NE(points, std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;
        const char* what;  // the text after "cannot read '<path>': "
        bool methodRead;   // the segments before the fault reached the result
    };
    std::string hugeSize = bytes;
    // This is the highest byte of the size, so the segment claims at least 0x7F000000 = 2130706432
    // bytes. The case below compares only the leading digits, as the low bytes depend on the data.
    hugeSize[segment4 + 3] = '\x7F';
    std::string noSize = bytes;
    // Overwrites the CR LF after the size, so the size can no longer be recognised.
    noSize.replace(segment4 + 4, 2, "xx");
    std::string badPoints = bytes;
    // Ten characters replace ten, so the segment sizes still hold and only the point count is
    // wrong.
    badPoints.replace(points, 10, "99999999  ");
    // The cuts follow the layout: 16 bytes are just the header, 19 leave three of the four size
    // bytes, and 40 end within the options.
    const Case cases[] = {
        {"empty", "", "the data ends inside its 16-byte header (0 bytes)", false},
        {"header only", bytes.substr(0, 16), "the data ends before segment 1 (options) at byte 16",
         false},
        {"inside a size", bytes.substr(0, 19),
         "the data ends inside the size of segment 1 (options) at byte 16", false},
        {"inside options", bytes.substr(0, 40), "segment 1 (options) at byte 16 needs", false},
        {"inside data objects", bytes.substr(0, segment4 + 40), "segment 4 (data objects) at byte ",
         true},
        {"huge size", hugeSize, "needs 2130706", true},
        {"no size", noSize, "segment 4 (data objects) at byte", true},
        {"point count beyond the data", badPoints, "the data objects give 99999999 points", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = temp / "damaged.kdf";
        WriteBytes(path, c.bytes);
        TD_result result;
        result.Append(5, 5, 5);
        try {
            record.LoadFromFile(path, result);
            ADD_FAILURE() << "no error";
        } catch (const DataFileError& e) {
            EXPECT_THAT(e.what(), StartsWith("cannot read '" + path.string() + "': "));
            EXPECT_THAT(e.what(), HasSubstr(c.what));
        }
        // A failed load is not rolled back. Segments are applied as they are read, so a fault in
        // the fourth leaves the serial number from the second in the result, and callers must not
        // take the result as unchanged.
        EXPECT_EQ(result.OperationalSet.ParamByName("serialnumber").Working.Text,
                  c.methodRead ? "A1B2C3" : "");
    }
}

TEST_F(DataRecordTest, OlderTextSizesAreRecognisedPerSegment) {
    TempDir temp;
    TD_result source;
    Fill(source);
    std::string method = MethodText(source);
    std::string operational;
    source.OperationalSet.SaveToStream(operational);
    std::string size = platform::IntToStr(static_cast<std::int64_t>(operational.size()));
    size.insert(0, 8 - size.size(), ' ');  // right-aligned in 8 characters
    // Both size forms are mixed in one file: segments 2 and 4 use text, the others binary. The
    // form therefore has to be decided for each segment and not once for the file.
    const std::string file = std::string(16, '\0') + Segment("") +
                             TextSizeSegment(size, operational) + Segment(method) +
                             TextSizeSegment("       0", "") + Segment("") + Segment("");
    WriteBytes(temp / "old.kdf", file);
    Tkdatarecord record;
    TD_result result;
    record.LoadFromFile(temp / "old.kdf", result);
    EXPECT_EQ(result.OperationalSet.ParamByName("serialnumber").Working.Text, "A1B2C3");

    // Reading the old file leaves nothing behind that breaks the next, binary one.
    record.SaveToFile(temp / "new.kdf", source);
    TD_result next;
    record.LoadFromFile(temp / "new.kdf", next);
    EXPECT_EQ(next.Count(), 2);
}

TEST_F(DataRecordTest, AnalysisSegmentChoosesTheClassByItsType) {
    struct Case {
        const char* payload;
        const char* type;
    };
    // The type line selects the class. An unknown type, or a payload with no type line, ends up as
    // Impedance.
    const Case cases[] = {
        {"AnalysisType=Peakanalysis\r\n", "Peakanalysis"},
        {"AnalysisType=SolarCell\r\n", "SolarCell"},
        {"AnalysisType=Unheard\r\n", "Impedance"},
        {"Equation=R1\r\n", "Impedance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        // The analysis is the fifth segment; the others are empty, so nothing else can influence
        // the chosen class.
        const std::string file = std::string(16, '\0') + Segment("") + Segment("") + Segment("") +
                                 Segment("") + Segment(c.payload) + Segment("");
        Tkdatarecord record;
        TD_result result;
        record.LoadFromStream(file, result);
        ASSERT_NE(result.AnalysisSet, nullptr);
        EXPECT_EQ(result.AnalysisSet->AnalysisType, c.type);
    }

    // An empty analysis segment keeps the set the result has.
    const std::string empty = std::string(16, '\0') + Segment("") + Segment("") + Segment("") +
                              Segment("") + Segment("") + Segment("");
    Tkdatarecord record;
    TD_result result;
    result.AnalysisSet = std::make_unique<Tcorrosionanalysisparameters>();
    record.LoadFromStream(empty, result);
    ASSERT_NE(result.AnalysisSet, nullptr);
    EXPECT_EQ(result.AnalysisSet->AnalysisType, "Corrosion");
}

TEST_F(DataRecordTest, UnreadParameterLinesAreReportedOnceWhenAsked) {
    TempDir temp;
    // Both unknown lines sit in the operational segment and must lead to one message that counts
    // them, not to one message each.
    const std::string file = std::string(16, '\0') + Segment("") +
                             Segment("nonsense=1\r\nmore=2\r\n") + Segment("") + Segment("") +
                             Segment("") + Segment("");
    WriteBytes(temp / "odd.kdf", file);
    Tkdatarecord record;
    TD_result result;
    platform::RecordingMessageSink sink;
    record.LoadFromFile(temp / "odd.kdf", result, &sink);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(sink.Messages()[0].text,
              "'" + (temp / "odd.kdf").string() +
                  "': 2 parameter lines were not recognised and were left out; the file may "
                  "come from another program version");
    EXPECT_EQ(record.LastUnreadLines, 2);

    record.LoadMethodOnly(temp / "odd.kdf", result);  // classifying: never reported
    // Without a sink the load stays silent, so the earlier sink still holds its single message.
    record.LoadFromFile(temp / "odd.kdf", result);
    EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST_F(DataRecordTest, CsvAndTextFiles) {
    TempDir temp;
    TD_result result;
    Fill(result);
    Tkdatarecord record;
    // The target's extension follows from the source's: .kdft is written as .tmp and .kdf as .csv,
    // with the same content.
    record.SaveCsvFile(temp / "a.kdft", result);
    record.SaveCsvFile(temp / "a.kdf", result);
    EXPECT_EQ(ReadBytes(temp / "a.tmp"),
              "1.00000E-01,1.00000E-03,5.00000E-01\r\n"
              "2.00000E-01,-2.00000E-03,2.50000E-01\r\n");
    EXPECT_EQ(ReadBytes(temp / "a.csv"), ReadBytes(temp / "a.tmp"));

    record.AppendCsvFile(temp / "b.kdf", result);
    // Both points are in b.csv by now. Deleting the first must also lower the count of written
    // rows from 2 to 1; otherwise the new point, again the second, would be taken for one already
    // written and left out.
    result.DeleteFirst(1);
    result.Append(0.3L, 0, 0);
    record.AppendCsvFile(temp / "b.kdf", result);
    EXPECT_EQ(ReadBytes(temp / "b.csv"),
              ReadBytes(temp / "a.csv") + "3.00000E-01,0.00000E+00,0.00000E+00\r\n");

    // The setting is shared by the whole program, not held by the record.
    ProgramDataHandlingOptions().SetExporttimestamp(false);
    record.ExportTextTable(temp / "t.txt", result);
    TD_result imported;
    record.ImportTextFile(temp / "t.txt", imported);
    EXPECT_EQ(imported.Count(), 2);
    EXPECT_EQ(imported.Get(1, 2), 0.3L);
}

TEST_F(DataRecordTest, CsvAppendsAddUpToOneWriteAndKeepTheCountOnFailure) {
    TempDir temp;
    TD_result result;
    Tkdatarecord record;
    record.AppendCsvFile(temp / "run.kdf", result);  // nothing to add: the copy still exists
    EXPECT_TRUE(fs::exists(temp / "run.csv"));
    EXPECT_EQ(ReadBytes(temp / "run.csv"), "");

    Fill(result);
    record.AppendCsvFile(temp / "run.kdf", result);
    result.Append(0.3L, 0, 0);
    result.Append(0.4L, 1e-4L, -1);
    record.AppendCsvFile(temp / "run.kdf", result);
    // Two rows from the first append with data and two from the next. Together they must equal
    // what a single save of all four writes.
    EXPECT_EQ(result.CsvRowsWritten, 4);
    record.SaveCsvFile(temp / "all.kdf", result);
    EXPECT_EQ(ReadBytes(temp / "run.csv"), ReadBytes(temp / "all.csv"));

    result.Append(0.5L, 0, 0);
    const fs::path inMissingFolder = temp / "no" / "run.kdf";
    EXPECT_THAT([&] { record.AppendCsvFile(inMissingFolder, result); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::StrEq("cannot write '" + (temp / "no" / "run.csv").string() +
                                   "': No such file or directory")));
    // The fifth row never reached a file, so the count stays at 4 and a later append can still add
    // it.
    EXPECT_EQ(result.CsvRowsWritten, 4);
}

TEST_F(DataRecordTest, OverlayCurveTakesTheDataOptionsOfItsMethod) {
    TempDir temp;
    TD_result source;
    Fill(source);
    source.MethodSet.RebuildIndex();
    // The area is set by its dotted name in the method and must show up as entry 2 of the curve's
    // data options.
    source.MethodSet.ParamByName("Data Options.Area").Working.Value = 2.5;
    Tkdatarecord record;
    record.SaveToFile(temp / "o.kdf", source);

    TZtLine curve;
    Tmainmethodparameters method;
    record.ReadLineFromFile(temp / "o.kdf", curve, &method);
    EXPECT_EQ(curve.Count(), 2);
    EXPECT_EQ(curve.Name, "o.kdf");
    EXPECT_EQ(curve.DataOptions[2], 2.5L);
}

TEST_F(DataRecordTest, SegmentsOfSeveralResultsFollowEachOther) {
    TD_result first;
    Fill(first);
    TD_result second;
    second.Append(42, 43, 44);
    Tkdatarecord record;
    // Sixteen characters take the place of the header. WriteSegments adds only segments, so
    // several results can follow a single header.
    std::string stream = "HEADER..........";
    record.WriteSegments(stream, first);
    record.WriteSegments(stream, second);

    std::size_t position = 16;
    TD_result readFirst;
    TD_result readSecond;
    // ReadSegments moves position past the result it has read, which is how the second call finds
    // the next one. After the last result it must equal the stream's length.
    record.ReadSegments(stream, position, readFirst, "set.kds");
    record.ReadSegments(stream, position, readSecond, "set.kds");
    EXPECT_EQ(position, stream.size());
    EXPECT_EQ(readFirst.Count(), 2);
    ASSERT_EQ(readSecond.Count(), 1);
    EXPECT_EQ(readSecond.Get(3, 1), 44.0L);

    // A third read finds nothing left, and the error names its source.
    TD_result none;
    EXPECT_THAT([&] { record.ReadSegments(stream, position, none, "set.kds"); },
                testing::ThrowsMessage<DataFileError>(testing::StrEq(
                    "cannot read 'set.kds': the data ends before segment 1 (options) at byte " +
                    std::to_string(stream.size()))));
    // A stream has no file name, so the error calls its source 'stream'.
    EXPECT_THAT([&] { record.LoadFromStream("short", none); },
                testing::ThrowsMessage<DataFileError>(testing::StrEq(
                    "cannot read 'stream': the data ends inside its 16-byte header (5 bytes)")));
}

// The method a data file stores, taken back into a channel's method of another technique (the
// recent-methods list does so when no method file of the name exists): the lists that the
// file's technique uses come back with it.
class MethodFromDataFile : public configurator_test::ConfiguratorTest {};

TEST_F(MethodFromDataFile, BringsTheListsOfItsTechniqueBack) {
    struct Case {
        const char* name;
        int group;
        int technique;
        std::vector<std::pair<const char*, const char*>> values;
    };
    const Case cases[] = {
        {"current levels",
         2,
         1,
         {{"I_Levels", "3"}, {"I_Levels.I[1]", "0.0025"}, {"I_Levels.time[2]", "7.5"}}},
        {"stages", 2, 2, {{"Stages", "2"}}},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewMethod();
        Choose(c.group, c.technique);
        for (const auto& [path, text] : c.values) {
            // Setting I_Levels to 3 brings in entries such as I_Levels.I[1], so the index is
            // rebuilt before each lookup. For the same reason the count must stand before its
            // entries in the case table.
            method_->RebuildIndex();
            ASSERT_TRUE(method_->ParamByName(path).SetValueText(text)) << path;
            Settle();
        }
        {
            TD_result result;
            // SaveToFile takes a whole result, so the method is copied into an otherwise empty
            // one.
            result.MethodSet.Assign(*method_);
            Tkdatarecord().SaveToFile(temp / "run.kdf", result);
        }

        NewMethod();
        // Starts from a different technique than the saved one, so the lists checked below have to
        // come from the file.
        Choose(1, 0);
        Tkdatarecord().LoadMethodFromFile(temp / "run.kdf", *method_);
        Settle();
        for (const auto& [path, text] : c.values) {
            ASSERT_TRUE(method_->Exists(path)) << path;
            EXPECT_EQ(method_->ParamByName(path).GetValueText(), text) << path;
        }
    }
}

}  // namespace
