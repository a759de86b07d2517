#include "data/kxresultfiles_result.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/data_object_fields.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/output_buffer.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using data_test::ProgramStateTest;
using testing::StrEq;
using testing::ThrowsMessage;

using ResultTest = ProgramStateTest;

constexpr char kSectionHead[] = "Data Objects    \r\n";

// Rows of a data line as the format gives them: values padded to 12, one blank between.
std::vector<std::vector<long double>> Rows(const TZtLine& line) {
    std::vector<std::vector<long double>> rows;
    for (std::int32_t r = 1; r <= line.Count(); ++r)
        rows.push_back({line.Get(1, r), line.Get(2, r), line.Get(3, r)});
    return rows;
}

TEST_F(ResultTest, FreshResultWritesOnlyItsOwnEmptyCurve) {
    TD_result result;
    std::string section;
    result.WriteDataObjects(section);
    EXPECT_EQ(section, "1         \r\n" + std::string(kSectionHead) + "0         \r\n" +
                           "primary_data    \r\n" + "3         \r\n" + "0         \r\n");
    EXPECT_TRUE(result.Saved);
    EXPECT_EQ(result.DataObjects.Items(1)->Current.StreamPosition,
              static_cast<std::int32_t>(section.size()));
    EXPECT_EQ(result.DataObjects.Items(4)->Current.StreamPosition, -1);
}

TEST_F(ResultTest, TwoPointSectionAndCsvByteForByte) {
    TD_result result;
    result.Append(1, 0.5L, -2.5e-4L);
    result.Append(2, 1234.5678L, 0);
    std::string section;
    result.WriteDataObjects(section);
    const std::string rows =
        "1.00000E+00  5.00000E-01  -2.50000E-04\r\n"
        "2.00000E+00  1.23457E+03  0.00000E+00 \r\n";
    EXPECT_EQ(rows.size(), 2u * 40u);
    EXPECT_EQ(section, "1         \r\n" + std::string(kSectionHead) +
                           "0         \r\nprimary_data    \r\n3         \r\n2         \r\n" + rows);

    std::string csv;
    result.WriteCsv(csv);
    EXPECT_EQ(csv,
              "1.00000E+00,5.00000E-01,-2.50000E-04\r\n"
              "2.00000E+00,1.23457E+03,0.00000E+00\r\n");

    TD_result read;
    read.ReadDataObjects(section);
    EXPECT_EQ(Rows(read),
              (std::vector<std::vector<long double>>{{1, 0.5L, -2.5e-4L}, {2, 1234.57L, 0}}));
}

TEST_F(ResultTest, AuxiliaryCurvesAndListsTravelWithTheResult) {
    TD_result result;
    result.Append(1, 2, 3);
    result.OcpLines.GetLine(1)->Append(0, -0.25L, 0);
    result.OscLines.GetLine(2)->Append(5, 6, 7);  // curve 1 stays empty: not written
    result.AnalogLines.GetLine(1)->Append(1, 1, 1);
    result.AnalogLines.GetLine(2)->Append(2, 2, 2);
    std::string section;
    result.WriteDataObjects(section);
    EXPECT_TRUE(result.DataObjects.Items(2)->Current.Present);
    EXPECT_TRUE(result.DataObjects.Items(4)->Current.Present);
    EXPECT_FALSE(result.DataObjects.Items(8)->Current.Present);
    EXPECT_THAT(section, testing::StartsWith("3         \r\n"));

    TD_result read;
    read.OscLines.GetLine(4);  // replaced only when the file holds the list
    read.ReadDataObjects(section);
    EXPECT_EQ(read.OcpLines.GetLine(1)->Get(2, 1), -0.25L);
    EXPECT_EQ(read.AnalogLines.Count(), 2);
    EXPECT_EQ(read.AnalogLines.GetLine(2)->Get(3, 1), 2.0L);
    EXPECT_EQ(read.OscLines.Count(), 4);
    EXPECT_TRUE(read.DataObjects.Items(4)->Current.Present);
    EXPECT_FALSE(read.DataObjects.Items(8)->Current.Present);
}

TEST_F(ResultTest, FileItemsOfEveryKindAreRead) {
    // Items in an unusual order: the ocp value, the unbound list (consumed), the oscilloscope
    // traces (two curves), then the primary curve.
    const std::string section = "4         \r\n" + std::string(kSectionHead) +
                                "4         \r\nocp             \r\n-1.50000E-01\r\n"
                                "5         \r\nprimary_datalist\r\n1         \r\n"
                                "3         \r\n1         \r\n1.00000E+00  2.00000E+00  "
                                "3.00000E+00 \r\n"
                                "7         \r\nosc_data        \r\n2         \r\n"
                                "3         \r\n0         \r\n3         \r\n0         \r\n"
                                "0         \r\nprimary_data    \r\n3         \r\n0         \r\n";
    TD_result result;
    result.Append(9, 9, 9);
    result.OscLines.GetLine(5);
    result.ReadDataObjects(section);
    EXPECT_EQ(result.DataObjects.Items(5)->Current.ExtendedValue, -0.15L);
    EXPECT_TRUE(result.DataObjects.Items(6)->Current.Present);
    EXPECT_EQ(result.OscLines.Count(), 2);
    EXPECT_EQ(result.Count(), 0);
}

TEST(FixedWidthNumber, LongExponentsAreClampedToTheFieldWidth) {
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {1.5L, "1.50000E+00"},
        {-9.99999e99L, "-9.99999E+99"},
        {-9.999996e99L, "-9.99999E+99"},  // rounds to -1.00000E+100
        {1e100L, "1.00000E+100"},         // 12 characters: fits
        {-1e100L, "-9.99999E+99"},
        {1e-100L, "1.00000E-100"},
        {-1e-100L, "0.00000E+00"},
        {1e1000L, "9.99999E+99"},
        {-1e1000L, "-9.99999E+99"},
        {1e-1000L, "0.00000E+00"},
        {inf, "0.00000E+00"},
        {-inf, "0.00000E+00"},
        {std::numeric_limits<long double>::quiet_NaN(), "0.00000E+00"},
        // A data line writes values of about 1E-36 to 1E38 straight from their stored images;
        // both sides of either edge.
        {0, "0.00000E+00"},
        {-0.0L, "0.00000E+00"},
        {-2.5e-4L, "-2.50000E-04"},
        {-1.234565e-30L, "-1.23457E-30"},
        {1e-36L, "1.00000E-36"},
        {1e-37L, "1.00000E-37"},
        {-1.5e38L, "-1.50000E+38"},
        {-3e38L, "-3.00000E+38"},
    };
    TZtLine line;
    std::string rows;  // what the data line must hold, the value in column 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixedWidthNumber(c.value), c.text);
        line.Append(c.value, 0, 0);
        rows += c.text + std::string(12 - std::string_view(c.text).size(), ' ') +
                " 0.00000E+00  0.00000E+00 \r\n";
    }
    std::string out;
    platform::OutputBuffer buffer(out);
    AppendDataLine(buffer, line);
    EXPECT_EQ(out.size(), 24u + std::size(cases) * 40u);
    EXPECT_EQ(out.substr(24), rows);
    DataObjectReader reader(out);
    TZtLine read;
    reader.DataLine(read);
    EXPECT_EQ(read.Count(), static_cast<std::int32_t>(std::size(cases)));
    EXPECT_EQ(read.Get(1, 3), -9.99999e99L);
}

// A number field is read without its blanks and without other bytes at or below the blank
// wherever they stand; the value is that of the number alone.
TEST(DataObjectReader, NumberFieldsSkipBlanksAndControlBytes) {
    struct Case {
        std::string field;  // 12 bytes
        long double value;
    };
    const Case cases[] = {
        {"1.50000E+00 ", 1.5L},
        {"  -2.5E-04  ", -2.5e-4L},
        {"3.5 0000E+00", 3.5L},
        {"4.5E+00\t\t\t\t\t", 4.5L},
        {std::string("5.5E+00\0\0\0\0\0", 12), 5.5L},
        {"0.1\r0000E+01", 1.0L},
    };
    std::string section = "1         \r\n" + std::string(10, ' ');
    section.replace(12, 1, std::to_string(std::size(cases)));
    section += "\r\n";
    for (const Case& c : cases) section += c.field + "\r\n";
    DataObjectReader reader(section);
    TZtLine line;
    reader.DataLine(line);
    ASSERT_EQ(line.Count(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t r = 1; r <= line.Count(); ++r) {
        SCOPED_TRACE(cases[r - 1].field);
        EXPECT_EQ(line.Get(1, r), cases[r - 1].value);
    }
    EXPECT_EQ(reader.BytesLeft(), 0u);
}

TEST_F(ResultTest, DamagedSectionsGiveClearErrors) {
    const std::string head =
        "1         \r\n" + std::string(kSectionHead) + "0         \r\nprimary_data    \r\n";
    struct Case {
        const char* name;
        std::string section;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "the data objects end inside an integer field at byte 0"},
        {"huge item count", "999999999 \r\n", ""},
        {"huge point count", head + "3         \r\n2000000000\r\n",
         "the data objects give 2000000000 points at byte 84, more than the 0 bytes left hold"},
        {"negative point count", head + "3         \r\n-5        \r\n",
         "the data objects give -5 points at byte 84, more than the 0 bytes left hold"},
        {"no columns", head + "0         \r\n1         \r\n",
         "a data line of 1 points has 0 columns"},
        {"ends in a row", head + "3         \r\n1         \r\n1.00000E+00  2.0",
         "the data objects give 1 points at byte 84, more than the 16 bytes left hold"},
        {"ends in a list",
         "2         \r\n" + std::string(kSectionHead) + "0         \r\nprimary_data    \r\n" +
             "3         \r\n0         \r\n7         \r\nosc_data        \r\n5         \r\n",
         "the data objects give 5 curves at byte 126, more than the 0 bytes left hold"},
        {"letters in a value",
         head + "3         \r\n1         \r\n1.00000E+00  abc          3.00000E+00 \r\n",
         "'abc' is not a valid floating point value"},
        {"letters in a count", head + "3         \r\nten       \r\n",
         "'ten' is not a valid integer value"},
        {"unknown type",
         "1         \r\n" + std::string(kSectionHead) + "9         \r\nx               \r\n",
         "unknown dataresult type while reading file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result result;
        result.Append(7, 8, 9);
        EXPECT_THROW(
            {
                try {
                    result.ReadDataObjects(c.section);
                } catch (const std::exception& e) {
                    if (*c.message) {
                        EXPECT_STREQ(e.what(), c.message);
                    }
                    throw;
                }
            },
            std::exception);
    }
    TD_result result;
    EXPECT_THROW(result.ReadDataObjects("1         \r\n" + std::string(kSectionHead) +
                                        "9         \r\nx               \r\n"),
                 ETD_dataerror);
}

TEST_F(ResultTest, IntegralsByHand) {
    TD_result one;
    one.Append(5, 2.5L, 1);
    one.IntegrateCharge();
    EXPECT_EQ(one.Charge, 2.5);  // dt = 1 for a single point
    EXPECT_EQ(one.AnodicEnergy, 2.5);

    // x: 0, 1, 3; y: 2, -1, 4; z: 1, 1, 0.5. Step of point 1 is x2 - x1 = 1.
    // Charge = 2*1 - 1*1 + 4*2 = 9; anodic 2 + 8 = 10, cathodic -1;
    // anodic energy 2*1*1 + 4*0.5*2 = 6, cathodic energy -1*1*1 = -1.
    TD_result result;
    result.Append(0, 2, 1);
    result.Append(1, -1, 1);
    result.IntegrateCharge();
    result.Append(3, 4, 0.5L);
    result.IntegrateCharge();
    result.IntegrateCharge();  // nothing new: nothing changes
    EXPECT_EQ(result.Charge, 9.0);
    EXPECT_EQ(result.AnodicCharge, 10.0);
    EXPECT_EQ(result.CathodicCharge, -1.0);
    EXPECT_EQ(result.AnodicEnergy, 6.0);
    EXPECT_EQ(result.CathodicEnergy, -1.0);
    EXPECT_EQ(result.IntegratedRows, 3);

    result.Clear();
    EXPECT_EQ(result.Count(), 0);
    EXPECT_EQ(result.Charge, 0.0);
    EXPECT_EQ(result.IntegratedRows, 0);
}

TEST_F(ResultTest, CsvCopyGoesOnAfterDeleteFirst) {
    TD_result result;
    for (int i = 1; i <= 4; ++i) result.Append(i, 0, 0);
    std::string csv;
    result.AppendCsv(csv);
    EXPECT_EQ(result.CsvRowsWritten, 4);
    result.DeleteFirst(3);
    EXPECT_EQ(result.CsvRowsWritten, 1);
    result.Append(5, 0, 0);
    result.Clear();  // keeps CsvRowsWritten
    EXPECT_EQ(result.CsvRowsWritten, 1);
    result.Append(4, 0, 0);
    result.Append(5, 0, 0);
    csv.clear();
    result.AppendCsv(csv);
    EXPECT_EQ(csv, "5.00000E+00,0.00000E+00,0.00000E+00\r\n");
}

// After point 2 of 3 is deleted, the curves recorded for it alone go too: an impedance
// point's waveform, and a corrosion monitor's sweep. The analog-input curves of other runs are
// one per input and stay, as does a waveform list too short to hold the point's.
TEST_F(ResultTest, DeletePointCurvesTakesOnlyTheDeletedPointsOwnCurves) {
    struct Case {
        const char* name;
        bool monitor;                         // "Repeat interval" in use
        std::int32_t waveforms;               // curves of OscLines
        std::vector<long double> analogLeft;  // first x of each analog curve after the delete
        std::vector<long double> waveformsLeft;
    };
    const Case cases[] = {
        {"corrosion monitor", true, 0, {1, 3}, {}},
        {"impedance", false, 3, {1, 2, 3}, {1, 3}},
        {"waveforms of the first point only", false, 1, {1, 2, 3}, {1}},
    };
    const auto firstX = [](Tztlinelist& curves) {
        std::vector<long double> values;
        for (std::int32_t i = 1; i <= curves.Count(); ++i)
            values.push_back(curves.GetLine(i)->Get(1, 1));
        return values;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result result;
        for (std::int32_t i = 1; i <= result.MethodSet.Count(); ++i)
            if (result.MethodSet.Param(i).Working.Name == "Repeat interval")
                result.MethodSet.Param(i).Working.InUse = c.monitor;
        for (int k = 1; k <= 3; ++k) {
            result.Append(k, 0, 0);
            result.AnalogLines.GetLine(k)->Append(k, 0, 0);
            if (k <= c.waveforms) result.OscLines.GetLine(k)->Append(k, 0, 0);
        }
        result.DeleteRow(2);
        result.DeletePointCurves(2);
        EXPECT_EQ(firstX(result.AnalogLines), c.analogLeft);
        EXPECT_EQ(firstX(result.OscLines), c.waveformsLeft);
    }
}

TEST_F(ResultTest, TextTableWithTimeColumn) {
    TD_result result;
    result.IndexRecord.StartTime = 45353.5452430556;
    for (int i = 1; i <= 3; ++i) result.Append(i * 0.1L, -1e-3L * i, 0.5L);
    result.TimeColumn = true;
    result.TimeStep = 0.01L;
    result.ColumnNames = {"E/V", "I/A", "Emeas/V"};
    std::string table;
    result.WriteTextTable(table, true);
    // Each name starts where its column does.
    EXPECT_EQ(table,
              "2024/03/02 13:05:09\r\n"
              "time/s      E/V          I/A          Emeas/V\r\n"
              "0.00000E+00 1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"
              "1.00000E-02 2.00000E-01  -2.00000E-03 5.00000E-01 \r\n"
              "2.00000E-02 3.00000E-01  -3.00000E-03 5.00000E-01 \r\n");
    // Each row's own time where the rows are not evenly spaced; a note line before the header.
    result.RowTimes = {0, 0.3L, 0.35L};
    result.TableNote = "a note";
    result.WriteTextTable(table, false);
    EXPECT_EQ(table,
              "a note\r\n"
              "time/s      E/V          I/A          Emeas/V\r\n"
              "0.00000E+00 1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"
              "3.00000E-01 2.00000E-01  -2.00000E-03 5.00000E-01 \r\n"
              "3.50000E-01 3.00000E-01  -3.00000E-03 5.00000E-01 \r\n");
    result.TableNote.clear();
    result.TimeColumn = false;
    result.ColumnNames = {"Z'/ohm", "a-name-longer-than-its-column", "f/Hz"};
    result.WriteTextTable(table, false);
    EXPECT_THAT(table, testing::StartsWith("Z'/ohm       a-name-longer-than-its-column f/Hz\r\n"
                                           "1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"));
    result.ColumnNames.clear();
    result.WriteTextTable(table, false);
    EXPECT_THAT(table, testing::StartsWith("1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"));
}

TEST_F(ResultTest, CsvImportFollowsTheLineRules) {
    TempDir temp;
    WriteBytes(temp / "in.csv",
               "x,current,E\r\n"  // header: replaced by the next line
               "1,2,3\r\n"
               "4,5\r\n"          // two fields: column 3 := column 2
               "\r\n"             // empty: the values of the line before
               "1,,3\r\n"         // A = 1, B = 3
               ",7,8,9,10\r\n"    // leading comma dropped; fields 4 and 5 ignored
               "1,2e1,3\r\n"      // lower-case e: a header line, replaced
               "6,1.2.3,9\r\n");  // bad field: reported, line still used
    TD_result result;
    std::vector<std::string> reports;
    result.ImportCSV(temp / "in.kdf", 0.01L, [&](std::string_view m) { reports.emplace_back(m); });
    EXPECT_EQ(Rows(result), (std::vector<std::vector<long double>>{
                                {1, 2, 3}, {4, 5, 5}, {4, 5, 5}, {1, 3, 3}, {7, 8, 9}, {6, 8, 8}}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "6 9\r\n'1.2.3' is not a valid floating point value");
    EXPECT_THROW(result.ImportCSV(temp / "missing.kdf", 0.01L, {}), platform::FileError);
}

TEST_F(ResultTest, CsvImportThinsLargeFiles) {
    // 25,000 lines of 40 bytes: 1,000,000 bytes, so every third line is kept (2.5 rounds to
    // 2), plus line 5, whose current moved by more than the tolerance.
    std::string text;
    for (int n = 1; n <= 25000; ++n)
        text += n == 5 ? "5.000000E+00,2.000000E+00,0.000000E+00\r\n"
                       : "1.000000E+00,1.000000E+00,0.000000E+00\r\n";
    ASSERT_EQ(text.size(), 1'000'000u);
    TempDir temp;
    WriteBytes(temp / "big.csv", text);
    TD_result result;
    result.ImportCSV(temp / "big.csv", 0.02L, {});
    // Lines 1, 4, 7, ..., 24997, 25000 (8,334) and line 5; line 6 moved back by 50 %.
    EXPECT_EQ(result.Count(), 8334 + 2);
    EXPECT_EQ(result.Get(1, 3), 5.0L);
    EXPECT_EQ(result.Get(2, 4), 1.0L);
}

TEST_F(ResultTest, TextImportSplitsAtBlanksAndTabs) {
    TempDir temp;
    WriteBytes(temp / "in.txt",
               "Potential  Current\n"
               "1.0  2.0\n"          // two blanks: values 1 and 2
               "3.0   4.0\n"         // three blanks: values 1 and 3, value 2 kept
               "\t5e0\t6.5E-1\t7\n"  // tabs, lower-case e
               "   \n"
               "8 x\n");  // a letter: skipped
    TD_result result;
    ImportText(temp / "in.txt", result);
    EXPECT_EQ(Rows(result),
              (std::vector<std::vector<long double>>{{1, 2, 2}, {3, 2, 4}, {5, 0.65L, 7}}));

    WriteBytes(temp / "bad.txt", "1 2 3\n4 5-1 6\n");
    EXPECT_THAT(
        [&] { ImportText(temp / "bad.txt", result); },
        ThrowsMessage<platform::ConvertError>(StrEq("'5-1' is not a valid floating point value")));
    EXPECT_EQ(result.Count(), 1);
}

// A header of the program's own text table says which fields hold the stored columns: behind a
// sweep's time, E and I come back as columns 1 and 2. Another program's header, or none, leaves
// the first three fields as they always were.
TEST_F(ResultTest, TextImportTakesTheColumnsItsHeaderNames) {
    using Table = std::vector<std::vector<long double>>;
    const std::string timed =
        "0.00000E+00 1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"
        "2.00000E-02 2.00000E-01  -2.00000E-03 6.00000E-01 \r\n";
    const std::string untimed =
        "1.00000E-01  -1.00000E-03 5.00000E-01 \r\n"
        "2.00000E-01  -2.00000E-03 6.00000E-01 \r\n";
    const Table stored = {{0.1L, -1e-3L, 0.5L}, {0.2L, -2e-3L, 0.6L}};
    const Table firstFields = {{0, 0.1L, -1e-3L}, {0.02L, 0.2L, -2e-3L}};
    struct Case {
        const char* name;
        std::string text;
        const Table& rows;
    };
    const Case cases[] = {
        {"potential sweep", "time/s      E/V          I/A          Emeas/V\r\n" + timed, stored},
        {"under its timestamp",
         "2024/03/02 13:05:09\r\ntime/s      E/V          I/A          Emeas/V\r\n" + timed,
         stored},
        {"current sweep", "time/s      I/A          E/V          Imeas/A\r\n" + timed, stored},
        {"bipotentiostat sweep", "time/s\tE/V\tI/A\tI2/A\n" + timed, stored},
        {"sweep exported before every column was named", "time/s      E/V        I/A\r\n" + timed,
         stored},
        {"impedance", "Z'/ohm       Z''/ohm      f/Hz\r\n" + untimed, stored},
        {"another program's header", "time/s Potential Current\r\n" + timed, firstFields},
        {"names of another order", "time/s I/A E/V Emeas/V\r\n" + timed, firstFields},
        {"no header", timed, firstFields},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(temp / "in.txt", c.text);
        TD_result result;
        ImportText(temp / "in.txt", result);
        EXPECT_EQ(Rows(result), c.rows);
    }
}

// What the text table writes, the text import reads back into the same columns.
TEST_F(ResultTest, TextTableComesBackThroughTheImport) {
    TD_result result;
    // Six digits each, as the table writes them.
    result.Append(0.1L, -1e-3L, 0.5L);
    result.Append(0.2L, -2.5e-3L, 0.625L);
    result.TimeColumn = true;
    result.TimeStep = 0.01L;
    result.ColumnNames = {"E/V", "I/A", "Emeas/V"};
    std::string table;
    result.WriteTextTable(table, true);
    TempDir temp;
    WriteBytes(temp / "table.txt", table);
    TD_result imported;
    ImportText(temp / "table.txt", imported);
    EXPECT_EQ(Rows(imported), Rows(result));
    // A sweep that cannot be timed goes without the column and says why above its header.
    result.TimeColumn = false;
    result.TableNote = "no time column: its first points are not stored";
    result.WriteTextTable(table, true);
    WriteBytes(temp / "untimed.txt", table);
    TD_result untimed;
    ImportText(temp / "untimed.txt", untimed);
    EXPECT_EQ(Rows(untimed), Rows(result));
}

TEST(FileSizeOf, SizeOrMinusOne) {
    TempDir temp;
    WriteBytes(temp / "f", "12345");
    EXPECT_EQ(FileSizeOf(temp / "f"), 5);
    EXPECT_EQ(FileSizeOf(temp / "none"), -1);
}

}  // namespace
