/*
 * Checks the index record of a result file: how its fields become one comma-separated line and
 * come back, how single fields are shown, and how file names are built from them. A record gets
 * its defaults first, then its own values; `GetQRText` turns them into the line and `ParseQRText`
 * reads such a line into another record. The name tests also depend on the sequence counter in
 * `ProgramDataLibraryState()`, which they set beforehand because building a name can raise it.
 * Name cleaning and the technique tables, which supply parts of names and field texts, are checked
 * at the end.
 */
#include "data/kxresultfiles_index.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/kxresultfiles_techniques.h"
#include "platform/errors.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using data_test::ProgramStateTest;
using testing::StrEq;
using testing::ThrowsMessage;

// The default record's text form, worked out field by field: 1, identifier, reserved 3,
// sequence 0, the two times, operator, completion, reserved 9, serial, reserved 11, scan count
// 0, channel 1, scan 1, hardware, group 0, technique 0, description, five summaries, reserved
// 24, five reserved texts, project, file tag.
constexpr char kDefaultText[] =
    "QR,1,,,0,40248.000000,40248.010000,user,100,,000000,0,0,1,1,,0,0,,,,,,,0,,,,,,Project_A,";

// A record as a run fills it (2 March 2024 13:05:09, CV on channel 1).
TD_QRobject MeasuredRecord() {
    // The defaults must come first, as they fill the fields not set below: operator "user",
    // completion 100 and channel 1 in the expected texts come from them.
    TD_QRobject r;
    r.SetDefaults();
    r.SetText(QRField::Identifier, "240302130509_001");
    r.SetText(QRField::Description, "Test run 1");
    r.SetText(QRField::Serial, "A1B2C3");
    r.SetText(QRField::Project, "Project 1");
    r.SetText(QRField::Summary5, "00:10:00");
    r.SetText(QRField::FileTag, "0017240302130509_001");
    r.SequenceNumber = 17;
    // The whole part counts days and the fraction is the time of day: 13:05:09 is 47109 seconds,
    // and 47109 / 86400 = 0.54524306.
    r.StartTime = 45353.5452430556;  // 2024-03-02 13:05:09
    r.EndTime = 45353.75;
    r.Group = 1;
    r.Technique = 3;
    r.ScanCountText = 1;
    return r;
}

TEST(QRobject, DefaultRecordTextFormByteForByte) {
    TD_QRobject record;
    record.SetDefaults();
    EXPECT_EQ(record.GetQRText(), kDefaultText);
    EXPECT_EQ(record.QRText, kDefaultText);
}

TEST(QRobject, TextFormReadsBackTheSameFields) {
    TD_QRobject written = MeasuredRecord();
    // The version is not written out: the text still starts with "QR,1", and the record read from
    // it gets version 1.
    written.Version = 7;
    const std::string text = written.GetQRText();
    EXPECT_EQ(text,
              "QR,1,240302130509_001,,17,45353.545243,45353.750000,user,100,,A1B2C3,0,1,1,1,,1,"
              "3,Test run 1,,,,,00:10:00,0,,,,,,Project 1,0017240302130509_001");

    TD_QRobject read;
    read.ParseQRText(text);
    EXPECT_EQ(read.GetQRText(), text);
    EXPECT_EQ(read.Version, 1);
    EXPECT_EQ(read.SequenceNumber, 17);
    EXPECT_EQ(read.Technique, 3);
    EXPECT_EQ(read.Text(QRField::Description), "Test run 1");
    EXPECT_EQ(read.QRText, text);
}

TEST(QRobject, ShortOrBadTextsAndFieldsUnchangedOnError) {
    struct Case {
        const char* text;
        const char* message;  // empty: parses
    };
    // Tokens go to the fields in order and the last one fills whatever remains. In "QR,1,id" the
    // token "id" is repeated into reserved field 3, which takes text, and then into the sequence
    // number, which fails. Numbers such as completion, field 8, must fit 16 unsigned bits. Day
    // -700000 lies about 1916 years before the end of 1899, so before year 1.
    const Case cases[] = {
        // The last token repeats: "7" fills every later field, text or number.
        {"QR,1,id,x,7", ""},
        // After a text token the repeated text cannot be a number.
        {"QR,1,id", "'id' is not a valid integer value"},
        {"QR,1,id,,12x", "'12x' is not a valid integer value"},
        {"QR,1,id,,1,40248,40248,op,65536", "index record value 65536 lies outside 0..65535"},
        {"QR,1,id,,1,40248,40248,op,-1", "index record value -1 lies outside 0..65535"},
        {"QR,1,id,,1,day,40248", "'day' is not a valid floating point value"},
        // Dates a display could not show: beyond a double, outside the calendar.
        {"QR,1,id,,1,1E20,40248", "index record date 1E20 lies outside the years 1 to 9999"},
        {"QR,1,id,,1,40248,1E400", "index record date 1E400 lies outside the years 1 to 9999"},
        {"QR,1,id,,1,-700000,40248", "index record date -700000 lies outside the years 1 to 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TD_QRobject record = MeasuredRecord();
        // Each case starts from a filled record, so a field overwritten by a failing parse would
        // show up against this text.
        const std::string before = record.GetQRText();
        if (*c.message == '\0') {
            record.ParseQRText(c.text);
            EXPECT_EQ(record.Text(QRField::Identifier), "id");
            EXPECT_EQ(record.SequenceNumber, 7);
            EXPECT_EQ(record.Text(QRField::FileTag), "7");
            EXPECT_EQ(record.Group, 7);
            continue;
        }
        EXPECT_THAT([&] { record.ParseQRText(c.text); },
                    ThrowsMessage<std::runtime_error>(StrEq(c.message)));
        // The parse must take over either the whole line or none of it. In the 65536 case the
        // identifier and sequence number before the bad field are valid, yet the record must keep
        // its old ones.
        EXPECT_EQ(record.GetQRText(), before);
    }
}

TEST(QRobject, SetTextReplacesSeparatorsAndCutsCharacters) {
    TD_QRobject record;
    // The comma separates fields and a line break separates records in the files, so neither may
    // stay inside a field. The comma becomes a semicolon, and CR and LF become one blank each,
    // hence the two blanks before "next".
    record.SetText(QRField::Description, "Cell 1, run 2\r\nnext");
    EXPECT_EQ(record.Text(QRField::Description), "Cell 1; run 2  next");

    const std::string longText(70, 'a');
    record.SetText(QRField::Operator, std::string(63, 'x') + "ÄÖÜ");
    // The limit counts characters, not bytes: 63 letters plus "Ä" are 64 characters but 65 bytes
    // in UTF-8, and the cut does not split the umlaut.
    EXPECT_EQ(record.Text(QRField::Operator), std::string(63, 'x') + "Ä");  // 64 characters
    record.SetText(QRField::Summary1, longText);
    EXPECT_EQ(record.Text(QRField::Summary1), std::string(32, 'a'));

    // A title with a comma no longer shifts the fields after it.
    record.SetDefaults();
    record.SetText(QRField::Description, "a,b");
    TD_QRobject read;
    read.ParseQRText(record.GetQRText());
    EXPECT_EQ(read.Text(QRField::Description), "a;b");
    // Project is field 30 and Description field 18, so an extra comma in the description would
    // push the project one field on.
    EXPECT_EQ(read.Text(QRField::Project), "Project_A");
}

TEST(QRobject, FieldTexts) {
    TD_QRobject record = MeasuredRecord();
    record.Path = "/data/primary/p/x.kdf";
    // Differs from the `ScanCountText` of 1 on purpose: id 106 must show this count.
    record.ScanCount = 3;
    struct Case {
        int id;
        const char* text;
    };
    // Ids up to 31 follow the order of the text form, while 101 to 106 are derived: the sequence
    // number padded to four digits, the path, the technique names and the scan count. Ids outside
    // both ranges give an empty text instead of an error.
    const Case cases[] = {
        {1, "0"},
        {2, "240302130509_001"},
        {4, "17"},
        {5, "2024/03/02 13:05:09"},
        {6, "2024/03/02 18:00:00"},
        {8, "100%"},
        {13, "1"},
        {16, "CV"},
        {17, "3"},
        {18, "Test run 1"},
        {23, "00:10:00"},
        {30, "Project 1"},
        {101, "0017"},
        {102, "/data/primary/p/x.kdf"},
        {103, "0017"},
        {104, "CV Galv"},
        {105, "Galv"},
        {106, "3"},
        {0, ""},
        {32, ""},
        {107, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(record.GetFieldText(c.id), c.text);
    }
    TD_QRobject defaults;
    defaults.SetDefaults();
    EXPECT_EQ(defaults.GetFieldText(8), "100%");
    // The default end time 40248.01 is 0.01 day, or 864 seconds, after midnight: 00:14:24.
    EXPECT_EQ(defaults.GetFieldText(6), "2010/03/11 00:14:24");
    defaults.Group = 6;  // from a damaged file
    EXPECT_THROW(defaults.GetFieldText(16), platform::RangeError);
}

TEST(QRobject, AssignKeepsTheFileFields) {
    TD_QRobject source = MeasuredRecord();
    source.Path = "/a.kdf";
    TD_QRobject target;
    target.Path = "/b.kdf";
    target.ScanCount = 4;
    target.Bookmarked = true;
    // Path, scan count and bookmark belong to the target's own file, so copying another record's
    // contents must leave them alone.
    target.Assign(source);
    EXPECT_EQ(target.Text(QRField::Identifier), "240302130509_001");
    EXPECT_EQ(target.Path, "/b.kdf");
    EXPECT_EQ(target.ScanCount, 4);
    EXPECT_TRUE(target.Bookmarked);
}

using MakeFileNameTest = ProgramStateTest;

TEST_F(MakeFileNameTest, BuildsTheNameFromTheRecord) {
    struct Case {
        const char* identifier;
        const char* description;
        const char* serial;
        std::uint16_t channel;
        const char* name;
    };
    // A name joins the four-digit sequence number, the start of the identifier, the group name,
    // the description, the serial and, for channel 3, the channel number; channel 1 adds nothing.
    // The description is cleaned before it is cut to 8 characters: "Long description" gives
    // "Longdesc", whereas cutting first would give "Longdes". Dots and slashes are dropped, so
    // "../../etc" cannot lead out of the folder.
    const Case cases[] = {
        {"240302130509_001", "Test run 1", "A1B2C3", 1, "00172403CVTestrun1A1B2C3.kdf"},
        {"240302130509_001", "Long description", "A1B2C3", 3, "00172403CVLongdescA1B2C33.kdf"},
        {"24", "Ä.b/c\\d e\tf", "S/N 1.2", 1,
         "0017"
         "24CVÄbcdefSN12.kdf"},
        {"../x", "", "../../etc", 1, "0017xCVetc.kdf"},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_QRobject record = MeasuredRecord();
        record.SetText(QRField::Identifier, c.identifier);
        record.SetText(QRField::Description, c.description);
        record.SetText(QRField::Serial, c.serial);
        record.Channel = c.channel;
        EXPECT_EQ(record.MakeFileName(temp.Path()), c.name);
        // `FileName` holds the name without its four leading digits.
        EXPECT_EQ(record.FileName, std::string(c.name).substr(4));
    }
}

TEST_F(MakeFileNameTest, ProbesPastExistingSequenceNumbers) {
    TempDir temp;
    WriteBytes(temp / "00172403CVTestrun1A1B2C3.kdf", "x");
    WriteBytes(temp / "00182403CVTestrun1A1B2C3.kdf", "x");
    WriteBytes(temp / "00202403CVTestrun1A1B2C3.kdf", "x");
    ProgramDataLibraryState().SetSequencecount(17);
    TD_QRobject record = MeasuredRecord();
    // Numbers 17 and 18 are taken and 19 is the first gap; the file at 20 does not matter. The
    // name is only returned and no file is created, which is why the second call below finds 0019
    // free again.
    EXPECT_EQ(record.MakeFileName(temp.Path()), "00192403CVTestrun1A1B2C3.kdf");
    EXPECT_EQ(record.SequenceNumber, 19);
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 19);

    // The number shown wraps at 10000; the probing goes on with the full number.
    record.SequenceNumber = 10017;
    // 10017 is shown as 0017 and 10018 as 0018, both taken, so the search ends at 10019.
    EXPECT_EQ(record.MakeFileName(temp.Path()), "00192403CVTestrun1A1B2C3.kdf");
    EXPECT_EQ(record.SequenceNumber, 10019);
}

// A project whose name has all its numbers taken (a run of more than 10000 cycles saved apart)
// refuses the name instead of probing on for ever.
TEST_F(MakeFileNameTest, RefusesTheNameWhenEveryNumberIsTaken) {
    TempDir temp;
    for (int n = 0; n < 10000; ++n) {
        std::string number = std::to_string(n);
        // Pads to four digits, so 7 becomes "0007" and the loop covers each number a name can
        // start with.
        number.insert(0, 4 - number.size(), '0');
        WriteBytes(temp / (number + "2403CVTestrun1A1B2C3.kdf"), "");
    }
    ProgramDataLibraryState().SetSequencecount(17);
    TD_QRobject record = MeasuredRecord();
    EXPECT_THAT([&] { record.ClaimFileName(temp.Path()); },
                ThrowsMessage<platform::FileError>(testing::HasSubstr(
                    "2403CVTestrun1A1B2C3.kdf': every one of the 10000 numbers in front of this "
                    "name is taken")));
    // A search that fails must not leave the counter a full round of 10000 higher.
    EXPECT_LT(ProgramDataLibraryState().Sequencecount(), 17 + 10000);
}

TEST_F(MakeFileNameTest, DataSetNameRaisesTheCounter) {
    ProgramDataLibraryState().SetSequencecount(12344);
    TD_QRobject record = MeasuredRecord();
    // A data set takes the next number of the counter, not the record's own 17: 12344 + 1 = 12345,
    // shown as 2345. The identifier gives its twelve digits without "_001".
    EXPECT_EQ(record.DataSetFileName(), "2345240302130509.kds");
    EXPECT_EQ(record.SequenceNumber, 12345);
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 12345);
}

// Numbers another program took meanwhile are skipped: the counter moves on from the highest
// kept, at a data set and at every name already taken.
TEST_F(MakeFileNameTest, RaisesGoThroughTheSharedCounter) {
    data_test::SharedCounter counter;
    ProgramDataLibraryState().SetSequenceStore(&counter);
    ProgramDataLibraryState().SetSequencecount(12);
    counter.kept = 40;
    TD_QRobject set = MeasuredRecord();
    // The shared counter stands at 40, ahead of the 12 known here, so the next number is 41 and
    // not 13.
    EXPECT_EQ(set.DataSetFileName(), "0041240302130509.kds");
    EXPECT_EQ(set.SequenceNumber, 41);

    TempDir temp;
    WriteBytes(temp / "00172403CVTestrun1A1B2C3.kdf", "x");
    counter.kept = 90;
    TD_QRobject record = MeasuredRecord();
    // The record's own 17 is taken, so it moves to 18, while the counter is raised separately to
    // 91, one past the 90 kept.
    EXPECT_EQ(record.MakeFileName(temp.Path()), "00182403CVTestrun1A1B2C3.kdf");
    // Each raise hands over the count known here at that moment: 12 for the data set, then 41 for
    // the taken name.
    EXPECT_EQ(counter.asked, (std::vector<std::int32_t>{12, 41}));
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 91);
}

TEST(CleanName, DropsFolderCharactersAndCuts) {
    EXPECT_EQ(CleanName(8, "Test run 1"), "Testrun1");
    // The length 9 is given because the text holds a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(CleanName(3, std::string("a\0b.c/d\\e", 9)), "abc");
    EXPECT_EQ(CleanName(2, "ÄÖÜ"), "ÄÖ");
    // A negative length means no cut; the blanks are still dropped.
    EXPECT_EQ(CleanName(-1, "a b c d e f g h i j"), "abcdefghij");
}

TEST(Techniques, TablesAndTheirBounds) {
    EXPECT_EQ(TechniqueGroupName(0), "LSV");
    EXPECT_EQ(TechniqueGroupName(5), "COR");
    EXPECT_EQ(TechniqueName(5, 0), "CR Eoc");
    EXPECT_EQ(TechniqueName(3, 7), "EA VPB");
    // An unused slot inside the table gives an empty name; only an index outside it, such as group
    // 6 or technique 8, throws.
    EXPECT_EQ(TechniqueName(0, 4), "");
    EXPECT_EQ(TechniqueShortName(3, 7), "VPBuilder");
    EXPECT_EQ(TechniqueShortName(5, 6), "Cor Mon");
    EXPECT_THROW(TechniqueGroupName(6), platform::RangeError);
    EXPECT_THROW(TechniqueName(0, 8), platform::RangeError);
    EXPECT_THROW(TechniqueShortName(-1, 0), platform::RangeError);
}

}  // namespace
