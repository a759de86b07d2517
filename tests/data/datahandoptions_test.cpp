/*
 * Runs the data-handling options through their settings file, kelvosoft.opt, in a temporary folder
 * and compares values, folders and file bytes. Load takes the folder, reads the file if there is
 * one and returns a message for each text it refused; Save writes back to the same folder, so it
 * needs a Load first. Setters refuse bad names by throwing, while Load replaces them with defaults
 * and goes on; a bad integer, however, stops Load with an exception. Most tests share the
 * program-wide options object, which the fixture resets after each test.
 */
#include "data/datahandoptions.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::ProgramStateTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StrEq;
using testing::ThrowsMessage;

using DataHandOptionsTest = ProgramStateTest;

// The options have two sets of defaults: those of a new or reset object, such as "project_1" and
// "user 1", and those Load applies when a key is missing, such as "Project_1" and "user1". Tests
// that check a default must know whether Load has run.
TEST_F(DataHandOptionsTest, FirstStartGivesDefaultsAndExitWritesEveryKeyInOrder) {
    TempDir temp;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    EXPECT_EQ(options.ProjectName(), "project_1");
    EXPECT_EQ(options.Operator(), "user 1");
    EXPECT_EQ(options.ExternalFilename(), "file_1");
    // Until Load supplies a base folder the paths are relative, and the temporary folder lies
    // inside the library. After Load it lies beside the library, under data.
    EXPECT_EQ(options.LibraryFolder(), fs::path("data/primary"));
    EXPECT_EQ(options.TempFolder(), fs::path("data/primary/tempfiles"));

    // A missing settings file is the normal first start, not an error, and gives no messages.
    EXPECT_TRUE(options.Load(temp.Path()).empty());
    EXPECT_EQ(options.Libraryname(), "primary");
    EXPECT_EQ(options.ProjectName(), "Project_1");
    EXPECT_EQ(options.Operator(), "user1");
    EXPECT_EQ(options.ExternalFilename(), "file_0");
    EXPECT_EQ(options.LibraryFolder(), temp / "data" / "primary");
    EXPECT_EQ(options.TempFolder(), temp / "data" / "tempfiles");
    EXPECT_EQ(options.ProjectFolder(), temp / "data" / "primary" / "Project_1");
    EXPECT_TRUE(options.MultiScanInSet());
    EXPECT_FALSE(options.Exporttimestamp());

    options.Save();
    // The comparison is byte for byte, so it fixes the key order, the CR LF line ends, switches
    // written as 0 or 1, and an empty folder written as a key without a value.
    EXPECT_EQ(ReadBytes(temp / "kelvosoft.opt"),
              "[Datafiles]\r\n"
              "Libraryname=primary\r\n"
              "Operator=user1\r\n"
              "ProjectName=Project_1\r\n"
              "MaxScanPoints=400000\r\n"
              "MaxVisCycles=32\r\n"
              "MaxMemCycles=1000\r\n"
              "Savetiming=600\r\n"
              "Deletetiming=90\r\n"
              "ExternalFolder=\r\n"
              "ExternalFilename=file_0\r\n"
              "ForceCSVsaving=0\r\n"
              "ExternSaving=0\r\n"
              "Forcefilename=0\r\n"
              "MultiScanInSet=1\r\n"
              "Neverdelete=0\r\n"
              "[Exportfiles]\r\n"
              "Exporttimestamp=0\r\n");
}

TEST_F(DataHandOptionsTest, StoredValuesAndOddValuesLoad) {
    TempDir temp;
    WriteBytes(temp / "kelvosoft.opt",
               "[Datafiles]\r\n"
               "Libraryname=\r\n"
               "Operator=Dr. Ünal, lab 2\r\n"
               "ProjectName=Project 1\r\n"
               "MaxScanPoints= $10 \r\n"
               "MaxVisCycles=-5\r\n"
               "MaxMemCycles=7\r\n"
               "Savetiming=1\r\n"
               "Deletetiming=3\r\n"
               "ExternalFolder=/mnt/copies\r\n"
               "ForceCSVsaving=2\r\n"
               "ExternSaving=yes\r\n"
               "Forcefilename=1\r\n"
               "MultiScanInSet=0\r\n"
               "Neverdelete=-1\r\n"
               "[exportfiles]\r\n"
               "exporttimestamp=1\r\n");
    // Odd values are tolerated here, so no message is expected: a number outside the dialog's
    // limits, a switch that is not an integer and an empty library name are not refusals.
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    EXPECT_TRUE(options.Load(temp.Path()).empty());

    EXPECT_EQ(options.Libraryname(), "primary");  // present but empty
    EXPECT_EQ(options.Operator(), "Dr. Ünal, lab 2");
    EXPECT_EQ(options.ProjectName(), "Project 1");  // the blank stays
    // The file has no such key, so this is the default that Load applies.
    EXPECT_EQ(options.ExternalFilename(), "file_0");
    EXPECT_EQ(options.ExternalFolder(), "/mnt/copies");
    // The blanks around the value are dropped and the dollar sign marks hexadecimal: $10 is 16.
    EXPECT_EQ(options.MaxScanPoints(), 16);
    EXPECT_EQ(options.MaxVisCycles(), -5);  // outside the dialog's limits, kept as stored
    EXPECT_EQ(options.MaxMemCycles(), 7);
    EXPECT_EQ(options.Savetiming(), 1);
    EXPECT_EQ(options.Deletetiming(), 3);
    EXPECT_TRUE(options.ForceCSVsaving());  // "2" is nonzero
    EXPECT_FALSE(options.ExternSaving());   // not an integer: the default
    EXPECT_TRUE(options.Forcefilename());
    EXPECT_FALSE(options.MultiScanInSet());
    // Any nonzero integer switches on, negative ones included.
    EXPECT_TRUE(options.Neverdelete());
    // Section and key stand in lower case in the file; names are matched without regard to case.
    EXPECT_TRUE(options.Exporttimestamp());
    EXPECT_EQ(options.ProjectFolder(), temp / "data" / "primary" / "Project 1");
}

// Settings files of the Windows program name the copy folder by a drive path, which on this
// system would be a folder name relative to wherever the program was started.
TEST_F(DataHandOptionsTest, CopyFolderThatIsNoFullPathReadsAsNone) {
    // A null message means that Load is expected to return no message for the case.
    struct Case {
        const char* folder;
        const char* externSaving;
        const char* expected;
        const char* message;
    };
    const std::string said =
        "' in \"kelvosoft.opt\" is not a full folder path on this system; no data copies are "
        "saved until you choose a folder in the data-handling options";
    // The path is dropped whether or not copies are switched on, but the user is told only when
    // they are on, since otherwise nothing would have been saved there. An empty folder is no
    // mistake and gives no message even with copies on.
    const Case cases[] = {
        {"C:\\", "0", "", nullptr},
        {"C:\\", "1", "", "C:\\"},
        {"D:\\copies\\run", "1", "", "D:\\copies\\run"},
        {"copies", "1", "", "copies"},
        {"", "1", "", nullptr},
        {"/mnt/copies", "1", "/mnt/copies", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + std::string(" ") + c.externSaving);
        TempDir temp;
        WriteBytes(temp / "kelvosoft.opt", std::string("[Datafiles]\r\nExternalFolder=") +
                                               c.folder + "\r\nExternSaving=" + c.externSaving +
                                               "\r\n");
        DataHandlingOptions& options = ProgramDataHandlingOptions();
        const std::vector<std::string> refused = options.Load(temp.Path());
        EXPECT_EQ(options.ExternalFolder(), c.expected);
        if (c.message == nullptr)
            EXPECT_TRUE(refused.empty());
        else
            EXPECT_THAT(refused, ElementsAre("external folder '" + std::string(c.message) + said));
        // Save writes the value in use, so a refused path is also gone from the file and the next
        // Load has nothing to complain about.
        options.Save();
        EXPECT_THAT(ReadBytes(temp / "kelvosoft.opt"),
                    testing::HasSubstr("ExternalFolder=" + std::string(c.expected) + "\r\n"));
    }
}

TEST_F(DataHandOptionsTest, IntegerThatIsNoNumberStopsTheLoadWhereItStands) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // 2147483648 is one more than the largest 32-bit signed integer, so it fails although it
    // consists of digits alone.
    const Case cases[] = {
        {"MaxScanPoints", "12.5", "'12.5' is not a valid integer value"},
        {"Deletetiming", "ninety", "'ninety' is not a valid integer value"},
        {"Savetiming", "2147483648", "'2147483648' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TempDir temp;
        // MaxMemCycles and Neverdelete stand above the bad line and yet are expected unchanged:
        // what counts is the order in which Load asks for the keys, not their order in the file.
        WriteBytes(temp / "kelvosoft.opt", std::string("[Datafiles]\r\nOperator=ann\r\n") +
                                               "MaxMemCycles=77\r\nNeverdelete=1\r\n" + c.key +
                                               "=" + c.value + "\r\n");
        DataHandlingOptions& options = ProgramDataHandlingOptions();
        // The object is shared by the cases. Without the reset, "ann" from the previous case would
        // satisfy the check below even if this Load had read nothing.
        options.Reset();
        EXPECT_THAT([&] { options.Load(temp.Path()); },
                    ThrowsMessage<platform::ConvertError>(StrEq(c.message)));
        EXPECT_EQ(options.Operator(), "ann");     // read before the fault
        EXPECT_EQ(options.MaxMemCycles(), 1000);  // read after it: unchanged
        EXPECT_FALSE(options.Neverdelete());
    }
}

TEST_F(DataHandOptionsTest, NamesThatCouldLeaveTheirFolderAreRefused) {
    struct Case {
        std::string name;
        bool refused;
    };
    // Only "." and ".." are special among names made of dots, so "..." passes, and so does an
    // empty name. The NUL case gives its length, because a plain literal would end at the NUL and
    // test just "a".
    const Case cases[] = {
        {"Project 1", false},
        {"a.b", false},
        {"...", false},
        {"", false},
        {"..", true},
        {".", true},
        {"a/b", true},
        {"a\\b", true},
        {"/etc", true},
        {std::string("a\0b", 3), true},
        // The settings file gives them back without their blanks: "data " would be "data".
        {"data ", true},
        {"\tdata", true},
    };
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // The check returns a message when the name is refused and nothing when it is allowed. The
        // setters below are held to the same verdict.
        EXPECT_EQ(CheckStoreName("project name", c.name).has_value(), c.refused);
        // Puts back the values of a new object, so that the checks after a refused setter compare
        // with "project_1", "primary" and "file_1" and not with a name from an earlier case.
        options.Reset();
        if (c.refused) {
            EXPECT_THROW(options.SetProjectName(c.name), StoreNameError);
            EXPECT_THROW(options.SetLibraryname(c.name), StoreNameError);
            EXPECT_THROW(options.SetExternalFilename(c.name), StoreNameError);
            EXPECT_EQ(options.ProjectName(), "project_1");
            EXPECT_EQ(options.Libraryname(), "primary");
            EXPECT_EQ(options.ExternalFilename(), "file_1");
        } else {
            options.SetProjectName(c.name);
            EXPECT_EQ(options.ProjectName(), c.name);
        }
    }
    EXPECT_THAT([&] { options.SetLibraryname("../x"); },
                ThrowsMessage<StoreNameError>(
                    StrEq("library name '../x' is not allowed: a name must not contain '/', '\\' "
                          "or NUL characters nor be '.' or '..'; choose another name")));
}

// The settings file keeps each setting on one line, and gives it back without the blanks at its
// ends: a pasted line break or such a blank is refused where it is typed, so that the options
// can still be saved at exit and read back as typed.
TEST_F(DataHandOptionsTest, TextsWithALineBreakAreRefusedAndTheOptionsStillSave) {
    TempDir temp;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    // Gives the options their folder; without it the Save further down would throw.
    options.Load(temp.Path());
    // Wraps the five text setters alike, so that each one meets the same texts. The operator and
    // the external folder are not store names but follow these two rules too.
    const std::function<void(std::string_view)> setters[] = {
        [&](std::string_view t) { options.SetOperator(t); },
        [&](std::string_view t) { options.SetExternalFolder(t); },
        [&](std::string_view t) { options.SetLibraryname(t); },
        [&](std::string_view t) { options.SetProjectName(t); },
        [&](std::string_view t) { options.SetExternalFilename(t); },
    };
    for (const auto& set : setters) {
        // "Anna\r" ends in a line break, and the line-break message is the one expected for it,
        // not the one about blanks at the ends.
        for (const std::string_view text : {"Anna\nMueller", "Anna\r\nMueller", "Anna\r"})
            EXPECT_THAT([&] { set(text); },
                        ThrowsMessage<StoreNameError>(HasSubstr("must not contain a line break")));
        for (const std::string_view text : {"Anna ", " Anna", "Anna\t"})
            EXPECT_THAT([&] { set(text); },
                        ThrowsMessage<StoreNameError>(
                            HasSubstr("must not start or end with a blank or tab, since the "
                                      "settings file does not keep them; type it without")));
    }
    options.SetOperator("Anna Mueller");
    options.SetNeverdelete(true);
    EXPECT_NO_THROW(options.Save());
    // A separate object starts without the values just set, so what it returns must have come from
    // the file.
    DataHandlingOptions next;
    next.Load(temp.Path());
    EXPECT_EQ(next.Operator(), "Anna Mueller");
    EXPECT_TRUE(next.Neverdelete());
}

TEST_F(DataHandOptionsTest, RefusedNamesInTheFileKeepTheirDefaults) {
    TempDir temp;
    WriteBytes(temp / "kelvosoft.opt",
               "[Datafiles]\r\nLibraryname=..\r\nProjectName=../../etc\r\n"
               "ExternalFilename=x\\y\r\nOperator=bob\r\n");
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    // A refused name does not end the load: the operator, which stands after the three bad lines,
    // is still taken.
    const std::vector<std::string> refused = options.Load(temp.Path());
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_THAT(refused[0], testing::StartsWith("library name '..' is not allowed"));
    EXPECT_THAT(refused[1], testing::StartsWith("project name '../../etc' is not allowed"));
    EXPECT_THAT(refused[2], testing::StartsWith("external file name 'x\\y' is not allowed"));
    EXPECT_EQ(options.Libraryname(), "primary");
    EXPECT_EQ(options.ProjectName(), "Project_1");
    EXPECT_EQ(options.ExternalFilename(), "file_0");
    EXPECT_EQ(options.Operator(), "bob");
    // With the name ".." taken as it stands, this would be data/.., the folder that holds the
    // settings file itself.
    EXPECT_EQ(options.LibraryFolder(), temp / "data" / "primary");
}

// A stray CR inside a value's line: the value is refused on reading with its message, so the
// next save writes every setting instead of failing on that value.
TEST_F(DataHandOptionsTest, AValueHoldingALineBreakIsRefusedAndSavingStillWorks) {
    TempDir temp;
    // The lone CR does not end a line when the file is read; it stays inside the value, and the
    // key on the next line is still found.
    WriteBytes(temp / "kelvosoft.opt",
               "[Datafiles]\r\nOperator=Dr. A\rB\r\nProjectName=P\r1\r\n"
               "ExternalFolder=/mnt\rx\r\nSavetiming=5\r\n");
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    const std::vector<std::string> refused = options.Load(temp.Path());
    // The messages come in the order Load reads the keys, project name, external folder, operator,
    // although the operator stands first in the file.
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0],
              "project name in \"kelvosoft.opt\" holds a line break and is not taken; "
              "'Project_1' is used until you set it again");
    EXPECT_THAT(refused[1], testing::StartsWith("external folder in \"kelvosoft.opt\""));
    EXPECT_THAT(refused[2], testing::StartsWith("operator in \"kelvosoft.opt\""));
    EXPECT_EQ(options.Operator(), "user1");
    EXPECT_EQ(options.ProjectName(), "Project_1");
    EXPECT_EQ(options.ExternalFolder(), "");
    EXPECT_EQ(options.Savetiming(), 5);

    // Only the operator is set again. The project name and external folder are saved with the
    // defaults in use, which replaces their damaged lines, so the second Load has no messages.
    options.SetOperator("Dr. A B");
    options.Save();
    EXPECT_TRUE(options.Load(temp.Path()).empty());
    EXPECT_EQ(options.Operator(), "Dr. A B");
}

TEST_F(DataHandOptionsTest, LibraryChangeMovesTheLibraryFolderOnly) {
    TempDir temp;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.Load(temp.Path());
    options.SetLibraryname("second");
    EXPECT_EQ(options.LibraryFolder(), temp / "data" / "second");
    // The temporary folder belongs to the data folder, not to a library, so changing the library
    // leaves it where it was.
    EXPECT_EQ(options.TempFolder(), temp / "data" / "tempfiles");
    // This project name is a special case: it leads to the shared temporary folder and not to
    // data/second/tempfiles, as any ordinary name would.
    options.SetProjectName("tempfiles");
    EXPECT_EQ(options.ProjectFolder(), temp / "data" / "tempfiles");
}

TEST_F(DataHandOptionsTest, SaveKeepsOtherLinesAndRereadsTheSameSettings) {
    TempDir temp;
    WriteBytes(temp / "kelvosoft.opt", "; kept\r\n[Datafiles]\r\nNeverdelete=1\r\nOther=x\r\n");
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.Load(temp.Path());
    options.SetOperator("carol");
    options.SetMaxScanPoints(5'000'000);
    options.SetNeverdelete(false);
    options.Save();
    // A key already in the file is changed in its place, a comment and an unknown key stay, and
    // missing keys follow after the section's existing lines. That is why Neverdelete comes before
    // Libraryname here, unlike in a newly written file.
    const std::string text = ReadBytes(temp / "kelvosoft.opt");
    EXPECT_THAT(text, testing::StartsWith("; kept\r\n[Datafiles]\r\nNeverdelete=0\r\nOther=x\r\n"
                                          "Libraryname=primary\r\nOperator=carol\r\n"));

    // Clears the values set above, so that the checks below can pass only with what the file gives
    // back.
    options.Reset();
    options.Load(temp.Path());
    EXPECT_EQ(options.Operator(), "carol");
    EXPECT_EQ(options.MaxScanPoints(), 5'000'000);
    EXPECT_FALSE(options.Neverdelete());
}

// Save has no folder to write to before a Load. The case relies on the fixture's reset, which
// takes the options back to that state after an earlier test has loaded them.
TEST_F(DataHandOptionsTest, SaveBeforeLoadIsRefused) {
    EXPECT_THROW(ProgramDataHandlingOptions().Save(), std::logic_error);
}

// Needs no fixture, as it touches no program-wide settings. The folders are created out of order
// to show that the result is sorted; tempfiles is listed like any other folder, while trash is
// left out.
TEST(ListSubfolders, ListsFoldersButNotTrashOrFiles) {
    TempDir temp;
    for (const char* name : {"zeta", "trash", "tempfiles", "Alpha"})
        fs::create_directory(temp / name);
    WriteBytes(temp / "notes.txt", "x");
    EXPECT_THAT(ListSubfolders(temp.Path()), ElementsAre("Alpha", "tempfiles", "zeta"));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(ListSubfolders(temp / "missing").empty());
}

}  // namespace
