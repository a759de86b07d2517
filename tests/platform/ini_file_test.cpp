/*
 * Checks reading, editing and saving of INI files against exact text and bytes. Loading decodes
 * the file into UTF-8 lines; lookups ignore the case of names, and edits touch only the lines
 * concerned and can be seen through Text(). UpdateFile then writes the lines with CR LF and
 * without a byte order mark. The tests run on real files in temporary folders, so loading, saving
 * and file errors are covered together.
 */
#include "platform/ini_file.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The file does not exist at first, so this also covers loading from a missing path and erasing a
// section that is not there. Sections and keys must come out in the order in which they were first
// written, not sorted.
TEST(IniFile, NewSettingsFileIsWrittenByteForByte) {
    TempDir temp;
    const fs::path path = temp / "kelvosoft.ini";
    {
        IniFile ini(path);
        ini.EraseSection("Methodfiles");
        ini.WriteString("Methodfiles", "0", "/data/A");
        ini.WriteString("Methodfiles", "-1", "/data/B");
        ini.WriteString("Methodfiles", "-2", "/data/C");
        ini.WriteInteger("MainformSettings", "left", 0);
        ini.WriteInteger("MainformSettings", "width", 1000);
        ini.WriteInteger("MainformSettings", "top", -20);
        ini.WriteInteger("Datafiles", "Sequencecount", 12);
        ini.WriteBool("Datafiles", "Inches", true);
        ini.WriteBool("Datafiles", "Metric", false);
        ini.WriteFloat("Hardware modifications", "ACfactor", 1.5L);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(path),
              "[Methodfiles]\r\n0=/data/A\r\n-1=/data/B\r\n-2=/data/C\r\n"
              "[MainformSettings]\r\nleft=0\r\nwidth=1000\r\ntop=-20\r\n"
              "[Datafiles]\r\nSequencecount=12\r\nInches=1\r\nMetric=0\r\n"
              "[Hardware modifications]\r\nACfactor=1.5\r\n");

    // A second object loads from the disk, so the checks below see what was saved and not what the
    // first object still holds.
    const IniFile reread(path);
    EXPECT_THAT(reread.ReadSection("Methodfiles"), testing::ElementsAre("0", "-1", "-2"));
    // Each default from here on differs from the stored value, so a key that is not found cannot
    // pass unnoticed.
    EXPECT_EQ(reread.ReadString("Methodfiles", "-1", "-"), "/data/B");
    EXPECT_EQ(reread.ReadInteger("MainformSettings", "top", 0), -20);
    EXPECT_TRUE(reread.ReadBool("Datafiles", "Inches", false));
    EXPECT_FALSE(reread.ReadBool("Datafiles", "Metric", true));
    EXPECT_EQ(reread.ReadFloat("Hardware modifications", "ACfactor", 1), 1.5L);
    EXPECT_THAT(reread.ReadSections(), testing::ElementsAre("Methodfiles", "MainformSettings",
                                                            "Datafiles", "Hardware modifications"));
}

// Each case loads one text, applies its edit and expects the same result in memory and on disk.
// Everything the edit does not name must survive: comments, blank lines, odd spacing and lines
// that are no entries at all.
TEST(IniFile, EditsKeepOrderAndOtherLines) {
    struct Case {
        const char* name;
        std::string before;
        // Runs on the loaded object and may make several calls, whose combined result is compared.
        std::function<void(IniFile&)> edit;
        std::string after;
    };
    const Case cases[] = {
        {"update a key and add one, LF file written with CR LF",
         "; settings\n[MainformSettings]\nleft=10\nwidth=800\n\n[Datafiles]\nSequencecount=3\n",
         [](IniFile& ini) {
             // Both names are found in spite of their case, and the line keeps the spelling the
             // file had: width, not WIDTH.
             ini.WriteInteger("mainformsettings", "WIDTH", 1024);
             // A new key goes behind the last entry of its section, in front of the blank line
             // that separates it from [Datafiles].
             ini.WriteInteger("MainformSettings", "top", 5);
         },
         "; settings\r\n[MainformSettings]\r\nleft=10\r\nwidth=1024\r\ntop=5\r\n\r\n"
         "[Datafiles]\r\nSequencecount=3\r\n"},
        {"blanks around '=' are dropped only on the line written",
         "[S]\r\n  key  =  value  \r\n  other = line \r\nno equals sign here\r\n",
         [](IniFile& ini) { ini.WriteString("S", "KEY", "new"); },
         "[S]\r\nkey=new\r\n  other = line \r\nno equals sign here\r\n"},
        {"erase section removes every section of that name with its comments",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n; note on B\r\n[C]\r\nc=3\r\n[b]\r\nx=9\r\n",
         [](IniFile& ini) { ini.EraseSection("B"); }, "[A]\r\na=1\r\n[C]\r\nc=3\r\n"},
        {"erased and rewritten section moves to the end",
         "[Methodfiles]\r\n0=old\r\n-1=older\r\n[Other]\r\nk=v\r\n",
         [](IniFile& ini) {
             // Erasing first gives up the section's place in the file, and the old key -1 goes
             // with it. A plain WriteString would have changed 0 in place and kept -1.
             ini.EraseSection("Methodfiles");
             ini.WriteString("Methodfiles", "0", "new");
         },
         "[Other]\r\nk=v\r\n[Methodfiles]\r\n0=new\r\n"},
        {"duplicate key: the first one is changed", "[S]\r\nk=first\r\nk=second\r\n",
         [](IniFile& ini) { ini.WriteString("S", "K", "x"); }, "[S]\r\nk=x\r\nk=second\r\n"},
        {"duplicate section: a new key goes into the first one",
         "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n",
         [](IniFile& ini) { ini.WriteString("S", "b", "3"); },
         "[S]\r\na=1\r\nb=3\r\n[T]\r\n[s]\r\nb=2\r\n"},
        {"delete key removes all its lines, any case", "[S]\r\na=1\r\nb=2\r\nB=3\r\nc=4\r\n",
         [](IniFile& ini) { ini.DeleteKey("s", "b"); }, "[S]\r\na=1\r\nc=4\r\n"},
        {"last line without line end", "[S]\r\na=1",
         [](IniFile& ini) { ini.WriteString("S", "b", "2"); }, "[S]\r\na=1\r\nb=2\r\n"},
        {"new section after trailing blank line", "[A]\r\na=1\r\n\r\n",
         [](IniFile& ini) { ini.WriteString("B", "b", "2"); }, "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"lines before the first section are no keys", "x=1\r\n[S]\r\n",
         [](IniFile& ini) { ini.WriteString("S", "x", "2"); }, "x=1\r\n[S]\r\nx=2\r\n"},
        {"empty value and missing section or key change nothing else", "[S]\r\na=1\r\n",
         [](IniFile& ini) {
             // An empty value leaves "a=" in the file; the key is not deleted.
             ini.WriteString("S", "a", "");
             // Removing what is not there is no error and must not create the section or key
             // named.
             ini.EraseSection("none");
             ini.DeleteKey("S", "none");
             ini.DeleteKey("none", "a");
         },
         "[S]\r\na=\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path path = temp / "edit.ini";
        WriteBytes(path, c.before);
        IniFile ini(path);
        c.edit(ini);
        // Text() already uses CR LF before the save, even for a file loaded with LF, so one
        // expected string serves for memory and disk.
        EXPECT_EQ(ini.Text(), c.after);
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}

// Loads one file of awkward entries afresh for each test: blanks and tabs around names and values,
// signs, hex in two notations, numbers just outside int, a second [main] in other case and a
// header without its closing bracket.
class IniFileReading : public testing::Test {
protected:
    void SetUp() override {
        WriteBytes(temp_ / "read.ini",
                   "; comment=not a key\r\n"
                   "top=before any section\r\n"
                   "[Main]\r\n"
                   "Left = 12 \r\n"
                   "Width=\t-3\t\r\n"
                   "hex1=$1F\r\n"
                   "hex2=0x1f\r\n"
                   "negHex=-$10\r\n"
                   "bad=12abc\r\n"
                   "empty=\r\n"
                   "spaces=   \r\n"
                   "big=2147483648\r\n"
                   "bigHex=$80000000\r\n"
                   "min=-2147483648\r\n"
                   "plus=+7\r\n"
                   "zero=0\r\n"
                   "float=1.5E3\r\n"
                   "comma=1,5\r\n"
                   "text=a=b=c\r\n"
                   "quoted=\"x\"\r\n"
                   " [ Second ] ; trailing note\r\n"
                   "key=second\r\n"
                   "[main]\r\n"
                   "left=99\r\n"
                   "later=only in the duplicate\r\n"
                   "[Third\r\n");
        // The constructor reads the file, so the object can be made only after the file is
        // written. That is why ini_ is a pointer filled here and not a plain member.
        ini_ = std::make_unique<IniFile>(temp_ / "read.ini");
    }

    // Declared before ini_ and so destroyed after it: the folder outlives the object loaded from
    // it.
    TempDir temp_;
    std::unique_ptr<IniFile> ini_;
};

// The search stops at the first section of the name. So left gives 12 and not 99, and later, which
// stands only in the second [main], gives the default. A line is split at its first '=', so text
// gives a=b=c, and quotes stay part of the value. Blanks around the key asked for are ignored too.
TEST_F(IniFileReading, StringsCaseInsensitiveTrimmedFirstWins) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"MAIN", "left", "12"},      {"Main", "Width", "-3"},       {"main", "text", "a=b=c"},
        {"Main", "empty", ""},       {"Main", "spaces", ""},        {"Main", "quoted", "\"x\""},
        {"Main", "missing", "dflt"}, {"Second", "KEY", "second"},   {"Main", "later", "dflt"},
        {"Nowhere", "left", "dflt"}, {"Main", "; comment", "dflt"}, {"Main", "  Left  ", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
        EXPECT_EQ(ini_->ReadString(c.section, c.key, "dflt"), c.expected);
    }
}

// A value counts only if the whole text is a number: 12abc gives the default, not 12. Integers
// must fit int, so 2147483648 and $80000000 are refused and not wrapped to a negative number,
// while -2147483648 just fits. Hex is read for integers only, and 1.5E3 for floats only. A comma
// is no decimal point.
TEST_F(IniFileReading, IntegersBoolsAndFloatsFallBackToDefault) {
    struct Case {
        const char* key;
        int integer;       // with default 5
        // Zero is the one entry that turns the flag off; text that is no integer, such as 12abc,
        // leaves the default in place.
        bool flag;         // with default true
        long double real;  // with default -1
    };
    const Case cases[] = {
        {"Left", 12, true, 12},
        {"Width", -3, true, -3},
        {"hex1", 31, true, -1},
        {"hex2", 31, true, -1},
        {"negHex", -16, true, -1},
        {"bad", 5, true, -1},
        {"empty", 5, true, -1},
        {"spaces", 5, true, -1},
        {"big", 5, true, 2147483648.0L},
        {"bigHex", 5, true, -1},
        {"min", INT_MIN, true, -2147483648.0L},
        {"plus", 7, true, 7},
        {"zero", 0, false, 0},
        {"float", 5, true, 1500},
        {"comma", 5, true, -1},
        {"missing", 5, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // No entry holds 5 or -1, so these defaults clearly mark a value that was not accepted.
        EXPECT_EQ(ini_->ReadInteger("Main", c.key, 5), c.integer);
        EXPECT_EQ(ini_->ReadBool("Main", c.key, true), c.flag);
        EXPECT_EQ(ini_->ReadFloat("Main", c.key, -1), c.real);
    }
}

TEST_F(IniFileReading, ListsSectionsAndKeysOncePerNameInFileOrder) {
    // The second [main] adds no name of its own, and the first spelling is the one listed.
    // "[Third" is not a header, so it is missing here.
    EXPECT_THAT(ini_->ReadSections(), testing::ElementsAre("Main", "Second"));
    EXPECT_THAT(ini_->ReadSection("MAIN"),
                testing::ElementsAre("Left", "Width", "hex1", "hex2", "negHex", "bad", "empty",
                                     "spaces", "big", "bigHex", "min", "plus", "zero", "float",
                                     "comma", "text", "quoted"));
    // A section that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ini_->ReadSection("Third").empty());
    EXPECT_TRUE(ini_->SectionExists("second"));
    EXPECT_FALSE(ini_->SectionExists("Third"));
    // A key with an empty value exists all the same; ReadString with "" as its default could not
    // tell the two apart.
    EXPECT_TRUE(ini_->ValueExists("Main", "EMPTY"));
    // top stands before the first header and so belongs to no section, and later stands only in
    // the repeated one. Existence follows the same rule as ReadString.
    EXPECT_FALSE(ini_->ValueExists("Main", "top"));
    EXPECT_FALSE(ini_->ValueExists("Main", "later"));
}

// A section read in one pass gives each key once, with the value ReadString gives it: the
// first line of that name in the first section of that name.
TEST_F(IniFileReading, SectionValuesAreTheKeysWithTheirValues) {
    TempDir temp;
    // Holds what the two ways of reading could treat differently: blanks around '=', a comment
    // that looks like an entry, a repeated key, an empty value and a repeated section.
    WriteBytes(temp / "history.ini",
               "[Methodfiles]\r\n0 = /a.kmf \r\n; 1=comment\r\nKEY=first\r\nkey=second\r\n"
               "-1=\r\n[other]\r\nx=1\r\n[METHODFILES]\r\n2=hidden\r\n");
    const IniFile history(temp / "history.ini");
    // The cast gives both pointers the same type, which the braced list needs. Each file is also
    // asked for sections it lacks, where both ways must find nothing.
    for (const IniFile* ini : {&history, static_cast<const IniFile*>(ini_.get())}) {
        for (const char* section : {"Methodfiles", "main", "Second", "Third"}) {
            SCOPED_TRACE(section);
            std::vector<std::string> keys;
            for (const IniFile::KeyValue& entry : ini->ReadSectionValues(section)) {
                keys.push_back(entry.key);
                // No value in these files is "-", so a key that ReadString fails to find shows up
                // as a difference.
                EXPECT_EQ(entry.value, ini->ReadString(section, entry.key, "-")) << entry.key;
            }
            EXPECT_EQ(keys, ini->ReadSection(section));
        }
    }
    // The loop shows only that the readers agree with each other. These lines fix the result
    // itself: key=second and 2=hidden are left out.
    EXPECT_THAT(history.ReadSection("methodfiles"), testing::ElementsAre("0", "KEY", "-1"));
    EXPECT_EQ(history.ReadSectionValues("Methodfiles")[1].value, "first");
}

TEST(IniFile, Windows1252FileIsReadAndWrittenBackAsUtf8) {
    TempDir temp;
    const fs::path path = temp / "old.ini";
    // The literal is split because a hex escape takes in every hex digit that follows: \xB5
    // directly before A would be read as one longer escape.
    WriteBytes(path,
               "[Einheit]\r\nname=\xB5"
               "A \x80"
               "20\r\n");
    IniFile ini(path);
    // In Windows-1252 B5 is the micro sign and 80 the euro sign. They become C2 B5 and E2 82 AC,
    // so the text grows by three bytes.
    EXPECT_EQ(ini.ReadString("Einheit", "name", ""),
              "\xC2\xB5"
              "A \xE2\x82\xAC"
              "20");
    // Nothing was edited, yet the save writes the file, so loading and saving is enough to turn it
    // into UTF-8.
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path),
              "[Einheit]\r\nname=\xC2\xB5"
              "A \xE2\x82\xAC"
              "20\r\n");
}

// The file was decoded as one text: one line of Windows-1252 (an old program's entry, a path of
// such bytes) turned every UTF-8 line into mojibake, which the next save wrote back.
TEST(IniFile, EachLineIsDecodedOnItsOwn) {
    TempDir temp;
    const fs::path path = temp / "mixed.ini";
    WriteBytes(path,
               "\xEF\xBB\xBF[Datafiles]\r\n"
               "datafolder=/d/donn\xC3\xA9"
               "es\r\n"
               "old=caf\xE9\r\n"
               "unit=\xC2\xB5"
               "A\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Datafiles", "datafolder", ""),
              "/d/donn\xC3\xA9"
              "es");
    // E9 followed by a line end is not valid UTF-8, so this line alone is taken as Windows-1252
    // and becomes C3 A9. The lines around it are valid and keep their bytes.
    EXPECT_EQ(ini.ReadString("Datafiles", "old", ""), "caf\xC3\xA9");
    EXPECT_EQ(ini.ReadString("Datafiles", "unit", ""),
              "\xC2\xB5"
              "A");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path),
              "[Datafiles]\r\ndatafolder=/d/donn\xC3\xA9"
              "es\r\nold=caf\xC3\xA9\r\nunit=\xC2\xB5"
              "A\r\n");
}

TEST(IniFile, Utf8FileWithByteOrderMarkIsRead) {
    TempDir temp;
    WriteBytes(temp / "bom.ini",
               "\xEF\xBB\xBF[S]\r\nunit=\xC2\xB5"
               "A\r\n");
    const IniFile ini(temp / "bom.ini");
    EXPECT_EQ(ini.ReadString("s", "UNIT", ""),
              "\xC2\xB5"
              "A");
}

TEST(IniFile, FileWithSeveralMarksReadsTheSameBeforeAndAfterSaving) {
    // A second mark once stayed in front of "[S]", hiding the section, and was saved as text,
    // so the next load found the section: one file, two readings.
    TempDir temp;
    const fs::path path = temp / "marks.ini";
    WriteBytes(path, "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=v\r\n");
    // The second round loads what the first one saved and must meet the same expectations.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        IniFile ini(path);
        EXPECT_THAT(ini.ReadSections(), testing::ElementsAre("S"));
        EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(path), "[S]\r\nk=v\r\n") << "no mark is written";
    }
}

// Text that would read back differently, or break the line structure, is refused with
// std::invalid_argument before anything is changed. The checks cover the section name, the key and
// the value.
TEST(IniFile, InvalidNamesAndValuesAreRejectedWithoutChange) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* message;
    };
    // A key is trimmed before it is checked, so " " is reported as ''. A value is not trimmed
    // silently but refused, and the message shows its blanks.
    const Case cases[] = {
        {"", "k", "v",
         "invalid INI section name '': it must not be empty or contain ']' or a line break"},
        {"a]b", "k", "v",
         "invalid INI section name 'a]b': it must not be empty or contain ']' or a line break"},
        {"a\nb", "k", "v",
         "invalid INI section name 'a\nb': it must not be empty or contain ']' or a line break"},
        {"S", " ", "v",
         "invalid INI key name '': it must not be empty, contain '=' or a line break, or start "
         "with '[' or ';'"},
        {"S", "a=b", "v",
         "invalid INI key name 'a=b': it must not be empty, contain '=' or a line break, or start "
         "with '[' or ';'"},
        {"S", ";k", "v",
         "invalid INI key name ';k': it must not be empty, contain '=' or a line break, or start "
         "with '[' or ';'"},
        {"S", "[k]", "v",
         "invalid INI key name '[k]': it must not be empty, contain '=' or a line break, or start "
         "with '[' or ';'"},
        {"S", "k", "two\r\nlines",
         "invalid INI value for key 'k': it must not contain a line break"},
        // Read back without them: a method "run .kmf" came back as "run".
        {"S", "k", "run ",
         "invalid INI value 'run ' for key 'k': it must not start or end with a blank or tab, "
         "which would not be read back"},
        {"S", "k", "\tx",
         "invalid INI value '\tx' for key 'k': it must not start or end with a blank or tab, "
         "which would not be read back"},
        {"S", "k", "   ",
         "invalid INI value '   ' for key 'k': it must not start or end with a blank or tab, "
         "which would not be read back"},
    };
    TempDir temp;
    IniFile ini(temp / "x.ini");
    // Gives the rejected calls something to damage: the refused values are aimed at this very key.
    ini.WriteString("S", "k", "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THAT([&] { ini.WriteString(c.section, c.key, c.value); },
                    testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(c.message)));
        // Compared after every case, so a section or key added before the exception would be
        // noticed at once, with the case named by the trace.
        EXPECT_EQ(ini.Text(), "[S]\r\nk=kept\r\n");
    }
}

TEST(IniFile, UpdateReplacesTheFileAndLeavesNoTemporary) {
    TempDir temp;
    const fs::path path = temp / "s.ini";
    WriteBytes(path, "[S]\r\na=1\r\n");
    IniFile ini(path);
    ini.WriteInteger("S", "a", 2);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=2\r\n");
    // Counts the entries of the folder: only s.ini may be there, so a helper file left over from
    // the save would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(IniFile, FailuresReportTheFileAndKeepWhatIsStored) {
    TempDir temp;
    // A settings path that cannot be read is not taken for an empty file, which a later
    // update would overwrite.
    fs::create_directories(temp / "folder.ini" / "inside");
    EXPECT_THROW(IniFile(temp / "folder.ini"), FileError);
    // The reason is English under any locale, like every other file error.
    const GermanLocale german;
    ASSERT_TRUE(german.Available());
    EXPECT_THAT([&] { IniFile{temp / "folder.ini"}; },
                testing::ThrowsMessage<FileError>(testing::StrEq(
                    "cannot read '" + (temp / "folder.ini").string() + "': Is a directory")));
    // The link points to itself, so following it fails with a loop. It must be reported and not
    // taken for a missing file, which would load as empty.
    fs::create_symlink("loop.ini", temp / "loop.ini");
    EXPECT_THAT([&] { IniFile{temp / "loop.ini"}; },
                testing::ThrowsMessage<FileError>(
                    testing::StrEq("cannot read '" + (temp / "loop.ini").string() +
                                   "': Too many levels of symbolic links")));

    // A missing file is no error on loading, even if its folder is missing too. Only the save
    // fails, and it must not create the folder.
    IniFile nowhere(temp / "missing" / "s.ini");
    nowhere.WriteString("S", "a", "1");
    EXPECT_THROW(nowhere.UpdateFile(), FileError);
    EXPECT_FALSE(fs::exists(temp / "missing"));

    // Something that cannot be replaced appears where the file goes: it stays as it was and
    // no temporary is left beside it.
    const fs::path blocked = temp / "blocked" / "s.ini";
    fs::create_directories(blocked.parent_path());
    // Loaded while the path is still free, so the constructor succeeds and the obstacle met below
    // concerns the save alone.
    IniFile late(blocked);
    late.WriteString("S", "a", "1");
    // Turns the target path into a folder that is not empty. The inner folder also shows
    // afterwards that the failed save removed nothing.
    fs::create_directories(blocked / "content");
    EXPECT_THROW(late.UpdateFile(), FileError);
    EXPECT_TRUE(fs::is_directory(blocked / "content"));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(blocked.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace platform
