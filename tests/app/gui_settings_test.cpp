#include "app/gui_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/method_page.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_index.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/usb_com1.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "tests/app/app_test_support.h"
#include "tests/support/german_locale.h"
#include "tests/support/parameter_tree_text.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MainSettingsFile, MissingKeysGiveTheDefaults) {
    TempDir dir;
    const platform::IniFile ini(dir / "kelvosoft.ini");
    const MainSettings s = ReadMainSettings(ini, dir.Path());
    EXPECT_TRUE(s.methodHistory.empty());
    EXPECT_EQ(s.placement, (WindowPlacement{0, 1000, 0, 740}));
    EXPECT_EQ(s.dataFolder, dir / "datafolder");
    EXPECT_EQ(s.sequencecount, 1);
    EXPECT_EQ(s.lastUpdateDay, 0);
    EXPECT_FALSE(s.inches);
    EXPECT_EQ(s.acFactor, 1.0L);
}

TEST(MainSettingsFile, MalformedNumbersGiveTheirDefaults) {
    TempDir dir;
    WriteText(dir / "kelvosoft.ini",
              "[MainformSettings]\r\nleft=12x\r\nwidth=\r\ntop=-20\r\nheight=1e3\r\n"
              "[Datafiles]\r\nSequencecount=-3\r\nLastupdateday=abc\r\nInches=yes\r\n"
              "[Hardware modifications]\r\nACfactor=1,5\r\n");
    const platform::IniFile ini(dir / "kelvosoft.ini");
    const MainSettings s = ReadMainSettings(ini, dir.Path());
    // A window left of the screen is a placement, not a malformed number.
    EXPECT_EQ(s.placement, (WindowPlacement{0, 1000, -20, 740}));
    EXPECT_EQ(s.sequencecount, 1);
    EXPECT_EQ(s.lastUpdateDay, 0);
    EXPECT_FALSE(s.inches);
    EXPECT_EQ(s.acFactor, 1.0L);
}

// A hand-edited placement that no window can take: the window would be lost off every
// screen, and saved so again at every exit.
TEST(MainSettingsFile, AnUnusablePlacementGivesTheDefaultAndSaysSo) {
    TempDir dir;
    for (const char* placement :
         {"left=2147483647\r\nwidth=1000\r\n", "top=2147483000\r\nheight=740\r\n", "width=0\r\n",
          "height=-5\r\n"}) {
        SCOPED_TRACE(placement);
        WriteText(dir / "kelvosoft.ini", std::string("[MainformSettings]\r\n") + placement);
        const MainSettings s =
            ReadMainSettings(platform::IniFile(dir / "kelvosoft.ini"), dir.Path());
        EXPECT_EQ(s.placement, WindowPlacement{});
        ASSERT_EQ(s.refused.size(), 1u);
        EXPECT_THAT(s.refused[0], testing::HasSubstr("the default placement is used"));
    }
}

TEST(MainSettingsFile, HistoryIsWrittenUnderNegativeKeysAndReadInOrder) {
    TempDir dir;
    WriteText(dir / "kelvosoft.ini",
              "[Methodfiles]\r\n0=old0\r\n-1=old1\r\n-2=old2\r\n-3=old3\r\nbare\r\n");
    platform::IniFile ini(dir / "kelvosoft.ini");
    MainSettings s;
    s.methodHistory = {"/m/A", "/m/B", "/m/C"};
    WriteMainSettings(ini, s);
    EXPECT_THAT(ini.Text(),
                testing::HasSubstr("[Methodfiles]\r\n0=/m/A\r\n-1=/m/B\r\n-2=/m/C\r\n"));
    EXPECT_THAT(ini.Text(), testing::Not(testing::HasSubstr("old3")));
    EXPECT_EQ(ReadMainSettings(ini, dir.Path()).methodHistory,
              (std::vector<std::string>{"/m/A", "/m/B", "/m/C"}));

    // A key without value in a hand-edited file reads as "-".
    WriteText(dir / "hand.ini", "[Methodfiles]\r\n0=\r\n-1=/m/B\r\n");
    EXPECT_EQ(ReadMainSettings(platform::IniFile(dir / "hand.ini"), dir.Path()).methodHistory,
              (std::vector<std::string>{"", "/m/B"}));
}

// A lone CR inside a line stays in its value when the file is read, and no such value can be
// written back: it is refused on reading, so that the file can still be saved.
TEST(MainSettingsFile, TextValuesWithALineBreakAreRefused) {
    TempDir dir;
    WriteText(dir / "kelvosoft.ini",
              "[Methodfiles]\r\n0=/m/A\r\n-1=/m/B\rC\r\n-2=/m/C\r\n"
              "[Datafiles]\r\ndatafolder=/d/x\ry\r\n");
    const MainSettings s = ReadMainSettings(platform::IniFile(dir / "kelvosoft.ini"), dir.Path());
    EXPECT_EQ(s.methodHistory, (std::vector<std::string>{"/m/A", "/m/C"}));
    EXPECT_EQ(s.dataFolder, dir / "datafolder");
    EXPECT_EQ(s.refused,
              (std::vector<std::string>{
                  "the method history entry \"-1\" in \"kelvosoft.ini\" holds a line break and "
                  "is not taken; it is left out of the history",
                  "the data folder in \"kelvosoft.ini\" holds a line break and is not taken; '" +
                      (dir / "datafolder").string() + "' is used instead"}));

    WriteText(dir / "clean.ini", "[Methodfiles]\r\n0=/m/A\r\n[Datafiles]\r\ndatafolder=/d\r\n");
    EXPECT_TRUE(ReadMainSettings(platform::IniFile(dir / "clean.ini"), dir.Path()).refused.empty());
}

TEST(MainSettingsFile, ACfactorUsesThePointInAnyLocale) {
    TempDir dir;
    GermanLocale german;
    ASSERT_TRUE(german.Available());
    platform::IniFile ini(dir / "kelvosoft.ini");
    MainSettings s;
    s.acFactor = 1.5L;
    WriteMainSettings(ini, s);
    EXPECT_THAT(ini.Text(), testing::HasSubstr("[Hardware modifications]\r\nACfactor=1.5\r\n"));
    EXPECT_EQ(ReadMainSettings(ini, dir.Path()).acFactor, 1.5L);
}

TEST(SlotSettingsFile, MissingPositionsReadAsNoInstrument) {
    TempDir dir;
    WriteText(dir / "kelvosoftchannels.ini", "[Slotpositions]\r\nslot[3]=KXA90001\r\n");
    const SlotPositions slots = ReadSlotPositions(platform::IniFile(dir / "kelvosoftchannels.ini"));
    EXPECT_EQ(slots[2], "KXA90001");
    EXPECT_EQ(slots[0], "S00000");
    EXPECT_EQ(slots[31], "S00000");

    platform::IniFile out(dir / "out.ini");
    WriteSlotPositions(out, slots);
    EXPECT_THAT(out.Text(), testing::HasSubstr("slot[3]=KXA90001\r\nslot[4]=S00000\r\n"));
    EXPECT_THAT(out.Text(), testing::HasSubstr("slot[32]=S00000\r\n"));
}

TEST(DataFolder, IsMadeOneLevelDeepOrFallsBack) {
    TempDir dir;
    fs::create_directory(dir / "existing");
    EXPECT_EQ(UsableDataFolder(dir / "existing", dir.Path()), dir / "existing");
    EXPECT_EQ(UsableDataFolder(dir / "fresh", dir.Path()), dir / "fresh");
    EXPECT_TRUE(fs::is_directory(dir / "fresh"));
    EXPECT_EQ(UsableDataFolder(dir / "no" / "such", dir.Path()), dir / "datafolder");
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// The window's side of the passes, recorded.
class RecordingSettingsWindow : public ISettingsWindow {
public:
    std::vector<WindowPlacement> placed;
    WindowPlacement current{5, 800, 6, 600};
    int methodLoaded = 0;
    int bookmarksLoaded = 0;
    int fileListRefills = 0;

    void PlaceWindow(const WindowPlacement& placement) override { placed.push_back(placement); }
    WindowPlacement CurrentPlacement() override { return current; }
    void StoredMethodLoaded() override { ++methodLoaded; }
    void BookmarksLoaded() override { ++bookmarksLoaded; }
    void RefillFileList() override { ++fileListRefills; }
};

class GuiSettingsTest : public app_test::ChannelFixture {
protected:
    // One run of the program: read at start, then whatever the test does, then Save.
    struct Run {
        Run(GuiSettingsTest& t, const fs::path& folder,
            DataLibraryState& library = ProgramDataLibraryState())
            : settings(folder, ProgramDataHandlingOptions(), library, ConversionSettings::Program(),
                       t.sink_, t.clock_),
              targets{options, t.Method(), slots, methodHistory, history, bookmarks} {}
        explicit Run(GuiSettingsTest& t) : Run(t, t.dir_.Path()) {}
        GuiSettings settings;
        Toptionresults options;
        Tkxs_slotlist slots;
        MethodHistory methodHistory;
        TD_QRlist history;
        TD_QRlist bookmarks;
        SettingsTargets targets;
    };

    TempDir dir_;
    RecordingSettingsWindow window_;
};

TEST_F(GuiSettingsTest, FirstRunStartsFromDefaultsAndWritesEveryFile) {
    Run run(*this);
    run.settings.Load(run.targets, window_);
    EXPECT_EQ(window_.placed, (std::vector<WindowPlacement>{{0, 1000, 0, 740}}));
    EXPECT_TRUE(run.methodHistory.Entries().empty());
    EXPECT_EQ(run.slots.Slot(1), "S00000");
    EXPECT_EQ(window_.methodLoaded, 0);
    EXPECT_EQ(window_.fileListRefills, 1);
    EXPECT_TRUE(sink_.Messages().empty());

    run.settings.Save(run.targets, window_);
    for (const char* name : {"kelvosoft.ini", "kelvosoft.opt", "kelvosoft.kcf", "kelvosoft.kmf",
                             "kelvosoft.hst", "kelvosoft.bmk"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(dir_ / name));
    }
    // The slot positions belong to the slot assignment dialog.
    EXPECT_FALSE(fs::exists(dir_ / "kelvosoftchannels.ini"));
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(GuiSettingsTest, WhatOneRunSavesTheNextRunReads) {
    {
        Run run(*this);
        run.settings.Load(run.targets, window_);
        run.methodHistory.Add("/m/B.kmf");
        run.methodHistory.Add("/m/A.kmf");
        ProgramDataLibraryState().SetSequencecount(17);
        ProgramDataLibraryState().SetInches(true);
        ConversionSettings::Program().SetACfactor(1.5L);
        Param("Title").Working.Text = "kept title";
        run.settings.Save(run.targets, window_);
    }
    ProgramDataLibraryState().Reset();
    ConversionSettings::Program().Reset();
    Param("Title").Working.Text = "other";
    WriteText(dir_ / "kelvosoftchannels.ini", "[Slotpositions]\r\nslot[2]=KXA90001\r\n");

    Run run(*this);
    run.settings.Load(run.targets, window_);
    EXPECT_EQ(window_.placed.back(), (WindowPlacement{5, 800, 6, 600}));
    EXPECT_EQ(run.methodHistory.Entries(), (std::vector<std::string>{"/m/A", "/m/B"}));
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 17);
    EXPECT_TRUE(ProgramDataLibraryState().Inches());
    EXPECT_EQ(ConversionSettings::Program().ACfactor(), 1.5L);
    EXPECT_EQ(Param("Title").Working.Text, "kept title");
    EXPECT_EQ(window_.methodLoaded, 1);
    EXPECT_EQ(run.slots.Slot(2), "KXA90001");
    EXPECT_EQ(run.settings.DataFolder(), dir_ / "datafolder");
    EXPECT_TRUE(sink_.Messages().empty());
}

// A program that took no number since another took some writes its older count at exit; the
// counter must not go back, or the next start hands out those numbers again.
TEST_F(GuiSettingsTest, ExitNeverWritesAnOlderCountOverANewerOne) {
    {
        Run older(*this);
        older.settings.Load(older.targets, window_);
        DataLibraryState otherLibrary;
        Run newer(*this, dir_.Path(), otherLibrary);
        newer.settings.Load(newer.targets, window_);
        for (int i = 0; i < 3; ++i) otherLibrary.RaiseSequencecount();
        newer.settings.Save(newer.targets, window_);
        older.settings.Save(older.targets, window_);
    }
    Run next(*this);
    next.settings.Load(next.targets, window_);
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 4);
    EXPECT_EQ(ProgramDataLibraryState().RaiseSequencecount(), 5);
    EXPECT_TRUE(sink_.Messages().empty());
}

// Two programs started on a folder whose "kelvosoft.ini" is damaged: the first to raise the
// counter keeps the damage aside and writes the file afresh; the second takes that file's count
// and leaves it in place.
TEST_F(GuiSettingsTest, ADamagedFileTheOtherProgramRewroteIsNotMovedAside) {
    const std::string damaged = "[MainformSettings]\r\nsequence";
    WriteText(dir_ / "kelvosoft.ini", damaged);
    Run first(*this);
    first.settings.Load(first.targets, window_);
    DataLibraryState otherLibrary;
    Run second(*this, dir_.Path(), otherLibrary);
    second.settings.Load(second.targets, window_);
    ASSERT_EQ(sink_.Messages().size(), 2u);
    sink_.Clear();

    const std::int32_t firstNumber = first.settings.KeepRaised(10);
    EXPECT_GT(second.settings.KeepRaised(3), firstNumber);
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.ini.unreadable"), damaged);
    EXPECT_FALSE(fs::exists(dir_ / "kelvosoft.ini.unreadable.2"));
    EXPECT_TRUE(sink_.Messages().empty());
}

// A counter or history that cannot be written is told once, not at every scan or file; the
// numbers still go on.
TEST_F(GuiSettingsTest, FailedWritesWhileRunningAreToldOnce) {
    Run run(*this);
    run.settings.Load(run.targets, window_);
    // A folder in place of a file's lock makes every write of the file fail.
    for (const char* name : {"kelvosoft.ini.lock", "kelvosoft.hst.lock"})
        fs::create_directory(dir_ / name);
    TD_QRobject record;
    record.SetDefaults();
    record.Path = (dir_ / "a.kdf").string();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ProgramDataLibraryState().RaiseSequencecount(), 2 + i);
        run.history.AddRecord(record);
        run.settings.SaveHistory(run.history);
    }
    ASSERT_EQ(sink_.Messages().size(), 2u);
    EXPECT_THAT(sink_.Messages()[0].text,
                testing::AllOf(testing::HasSubstr("kelvosoft.ini"),
                               testing::HasSubstr("another program on this folder may give the "
                                                  "same numbers")));
    EXPECT_THAT(sink_.Messages()[1].text,
                testing::AllOf(testing::HasSubstr("kelvosoft.hst"),
                               testing::HasSubstr("written again with the next file")));
}

// Before, the refused values were kept and every save of "kelvosoft.ini" failed on them, so
// the placement, the history and the sequence count stopped being saved.
TEST_F(GuiSettingsTest, AValueWithALoneCrIsToldAtStartAndTheFileIsSavedAgain) {
    WriteText(dir_ / "kelvosoft.ini",
              "[Methodfiles]\r\n0=/m/A\rB\r\n[Datafiles]\r\ndatafolder=/d/x\ry\r\n"
              "Sequencecount=4\r\n");
    {
        Run run(*this);
        run.settings.Load(run.targets, window_);
        ASSERT_EQ(sink_.Messages().size(), 2u);
        for (const auto& message : sink_.Messages()) {
            EXPECT_EQ(message.kind, platform::MessageKind::Warning);
            EXPECT_THAT(message.text, testing::HasSubstr("holds a line break and is not taken"));
        }
        EXPECT_TRUE(run.methodHistory.Entries().empty());
        EXPECT_EQ(run.settings.DataFolder(), dir_ / "datafolder");
        run.methodHistory.Add("/m/C.kmf");
        ProgramDataLibraryState().SetSequencecount(9);
        sink_.Clear();
        run.settings.Save(run.targets, window_);
        EXPECT_TRUE(sink_.Messages().empty());
    }
    const std::string saved = ReadText(dir_ / "kelvosoft.ini");
    EXPECT_THAT(saved, testing::Not(testing::HasSubstr("/m/A")));
    EXPECT_THAT(saved, testing::Not(testing::HasSubstr("/d/x")));

    Run run(*this);
    run.settings.Load(run.targets, window_);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(run.methodHistory.Entries(), (std::vector<std::string>{"/m/C"}));
    EXPECT_EQ(ProgramDataLibraryState().Sequencecount(), 9);
    EXPECT_EQ(window_.placed.back(), (WindowPlacement{5, 800, 6, 600}));
}

// A counter that did not read started again from 1 without a word, and the project was given
// scan numbers it held already. The library's highest number counts, whether in a file's name
// (the number mod 10000) or in an index record.
TEST_F(GuiSettingsTest, AnUnreadableScanCounterIsToldAndGoesOnAfterTheLibrary) {
    const fs::path project = dir_ / "data" / "primary" / "project_1";
    fs::create_directories(project);
    fs::create_directories(dir_ / "data" / "tempfiles");
    WriteText(project / "0003251217101010001A90001.kdf", "");
    WriteText(project / "0004251217101011.kds", "");
    WriteText(dir_ / "data" / "tempfiles" / "0002251217101009001A90001.kdf", "");
    struct Case {
        const char* counter;
        std::int32_t indexed;  // the number of an index record, 0 for none
        std::int32_t next;
    };
    const Case cases[] = {{"12a", 0, 5}, {"-3", 0, 5}, {"", 0, 5}, {"x", 10007, 10008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        fs::remove(project / "files.idx");
        if (c.indexed != 0) {
            TD_QRlist index;
            TD_QRobject record;
            record.SetDefaults();
            record.Path = (project / "0003251217101010001A90001.kdf").string();
            record.SequenceNumber = c.indexed;
            index.AddRecord(record);
            index.SaveIndexFile(project / "files.idx");
        }
        WriteText(dir_ / "kelvosoft.ini",
                  std::string("[Datafiles]\r\nSequencecount=") + c.counter + "\r\n");
        sink_.Clear();
        Run run(*this);
        run.settings.Load(run.targets, window_);
        EXPECT_THAT(
            sink_.Messages(),
            testing::ElementsAre(platform::Message{
                platform::MessageKind::Warning,
                std::string("the scan counter \"Sequencecount\" in \"kelvosoft.ini\" "
                            "holds '") +
                    c.counter + "', not a whole number of 0 or more; scan numbers go on after " +
                    std::to_string(c.next - 1) +
                    ", so that none the data library holds is given again"}));
        EXPECT_EQ(ProgramDataLibraryState().RaiseSequencecount(), c.next);
    }
}

// "kelvosoft.ini" was decoded as one text: one line of Windows-1252 (a method history entry of
// such bytes) turned every other value into mojibake at the next start, so that a data folder
// ".../données" was read as ".../donnÃ©es", made anew, and written back so at exit. The
// options and slot files are settings files read the same way.
TEST_F(GuiSettingsTest, OneLineInAnotherEncodingLeavesTheOtherValuesAsWritten) {
    const std::string folder = (dir_ /
                                "donn\xC3\xA9"
                                "es")
                                   .string();
    fs::create_directory(folder);
    WriteText(dir_ / "kelvosoft.ini",
              "[Methodfiles]\r\n0=/m/caf\xE9\r\n-1=/m/\xC3\xA9t\xC3\xA9\r\n"
              "[Datafiles]\r\ndatafolder=" +
                  folder + "\r\n");
    WriteText(dir_ / "kelvosoft.opt",
              "[Datafiles]\r\nOperator=M\xFCller\r\nProjectName=\xC3\xA9t\xC3\xA9\r\n");
    const std::vector<std::string> history{"/m/caf\xC3\xA9", "/m/\xC3\xA9t\xC3\xA9"};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        Run run(*this);
        run.settings.Load(run.targets, window_);
        EXPECT_EQ(run.settings.DataFolder(), folder);
        EXPECT_EQ(run.methodHistory.Entries(), history);
        EXPECT_EQ(ProgramDataHandlingOptions().ProjectName(), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(ProgramDataHandlingOptions().Operator(), "M\xC3\xBCller");
        run.settings.Save(run.targets, window_);
        EXPECT_THAT(ReadText(dir_ / "kelvosoft.ini"),
                    testing::HasSubstr("\r\ndatafolder=" + folder + "\r\n"));
    }
    EXPECT_FALSE(fs::exists(dir_ / "donn\xC3\x83\xC2\xA9"
                                   "es"));
    EXPECT_TRUE(sink_.Messages().empty());
}

// The file reads a value without the blanks at its ends: a method "run .kmf" entered the history
// as "/m/run ", came back as "/m/run" and named no file. A serial with a lone CR was taken and
// then made every write of the slot positions fail.
TEST_F(GuiSettingsTest, ValuesTheFileCannotGiveBackAreNotTaken) {
    WriteText(dir_ / "kelvosoftchannels.ini",
              "[Slotpositions]\r\nslot[1]=KXA90001\r\nslot[2]=KXA\r90002\r\n");
    {
        Run run(*this);
        run.settings.Load(run.targets, window_);
        EXPECT_THAT(sink_.Messages(),
                    testing::ElementsAre(platform::Message{
                        platform::MessageKind::Warning,
                        "the serial of slot position 2 in \"kelvosoftchannels.ini\" holds a line "
                        "break and is not taken; the position reads as without instrument"}));
        EXPECT_EQ(run.slots.Slot(1), "KXA90001");
        EXPECT_EQ(run.slots.Slot(2), "S00000");
        run.methodHistory.Add("/m/kept.kmf");
        run.methodHistory.Add("/m/run .kmf");
        sink_.Clear();
        run.settings.Save(run.targets, window_);
        EXPECT_TRUE(sink_.Messages().empty());
    }
    Run run(*this);
    run.settings.Load(run.targets, window_);
    EXPECT_EQ(run.methodHistory.Entries(), (std::vector<std::string>{"/m/kept"}));
}

// A stored method the configuration refuses was told as not read, "the defaults are used",
// while the channel's method held half of it: it could not be saved at exit (and a SIGTERM's
// close waited on the box saying so), and Start ran a method that was neither.
TEST_F(GuiSettingsTest, AStoredMethodThatFailsToLoadLeavesTheMethodAsItWas) {
    WriteText(dir_ / "kelvosoft.kmf", RefusedMethodText());
    Choose(0, 0, 0);
    const std::vector<std::string> every = parameter_tree_text::EveryParameter(Method());
    Run run(*this);
    run.settings.Load(run.targets, window_);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr("kelvosoft.kmf"));
    EXPECT_EQ(window_.methodLoaded, 0);
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, Method()), "");
    sink_.Clear();
    run.settings.Save(run.targets, window_);
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(GuiSettingsTest, FolderInAFilesPlaceIsReportedAndLeftAlone) {
    for (const char* name : {"kelvosoft.ini", "kelvosoft.opt", "kelvosoft.kcf", "kelvosoft.kmf",
                             "kelvosoft.hst", "kelvosoft.bmk", "kelvosoftchannels.ini"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        sink_.Clear();
        // A folder in the file's place cannot be read as a file.
        fs::create_directory(dir / name);
        Run run(*this, dir.Path());
        run.settings.Load(run.targets, window_);
        ASSERT_EQ(sink_.Messages().size(), 1u);
        EXPECT_EQ(sink_.Messages()[0].kind, platform::MessageKind::Error);
        EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr(name));
        EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr("the defaults are used"));

        sink_.Clear();
        run.settings.Save(run.targets, window_);
        // It holds nothing to keep, and writing over it would fail with a message of its own.
        EXPECT_TRUE(sink_.Messages().empty());
        EXPECT_TRUE(fs::is_directory(dir / name));
        EXPECT_EQ(run.settings.ReadyToReplace(kSlotSettingsFileName),
                  std::string(name) != "kelvosoftchannels.ini");
    }
}

TEST_F(GuiSettingsTest, DamagedHistoryGivesAnEmptyListAndIsKeptAsideAtExit) {
    WriteText(dir_ / "data.kdf", "x");
    const std::string damaged = (dir_ / "data.kdf").string() + "\r\nnot a record\r\n";
    WriteText(dir_ / "kelvosoft.hst", damaged);
    Run run(*this);
    run.settings.Load(run.targets, window_);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr("kelvosoft.hst"));
    EXPECT_EQ(run.history.Count(), 0);

    run.settings.Save(run.targets, window_);
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.hst.unreadable"), damaged);
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.hst"), "");
    EXPECT_TRUE(fs::is_regular_file(dir_ / "kelvosoft.bmk"));
    EXPECT_EQ(sink_.Messages().size(), 1u);
}

TEST_F(GuiSettingsTest, EarlierCopiesOfAnUnreadableFileAreNotReplaced) {
    WriteText(dir_ / "kelvosoft.kmf.unreadable", "first damage");
    WriteText(dir_ / "kelvosoft.kmf", "second damage without line end");
    Run run(*this);
    run.settings.Load(run.targets, window_);
    run.settings.Save(run.targets, window_);
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.kmf.unreadable"), "first damage");
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.kmf.unreadable.2"), "second damage without line end");
}

TEST_F(GuiSettingsTest, CleanUpDeletesOldTemporaryFilesUnlessNeverdelete) {
    const auto oldDate = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    for (const bool neverdelete : {false, true}) {
        SCOPED_TRACE(neverdelete);
        Run run(*this);
        run.settings.Load(run.targets, window_);
        ProgramDataHandlingOptions().SetNeverdelete(neverdelete);
        const fs::path temp = ProgramDataHandlingOptions().TempFolder();
        fs::create_directories(temp);
        WriteText(temp / "old.kdf", "x");
        fs::last_write_time(temp / "old.kdf", oldDate);
        WriteText(temp / "new.kdf", "x");

        EXPECT_EQ(run.settings.CleanTempFiles(), neverdelete ? 0 : 1);
        EXPECT_EQ(fs::exists(temp / "old.kdf"), neverdelete);
        EXPECT_TRUE(fs::exists(temp / "new.kdf"));
        // 2020-01-01, the virtual clock's day.
        EXPECT_EQ(run.settings.Main().lastUpdateDay, neverdelete ? 0 : 43831);
    }
}

}  // namespace

namespace {

std::int32_t RecordsInFile(const fs::path& path) {
    const std::string text = ReadText(path);
    std::int32_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++lines;
    return lines / 2;  // a path line and a text line per record
}

void FillList(TD_QRlist& list, int records, const std::string& prefix) {
    for (int i = 0; i < records; ++i) {
        TD_QRobject r;
        r.SetDefaults();
        r.SetText(QRField::Identifier, prefix + std::to_string(i));
        r.Path = "/data/" + prefix + std::to_string(i) + ".kdf";
        list.AddRecord(r);
    }
}

TEST_F(GuiSettingsTest, HistoryKeepsItsMaximumAndBookmarksTwoHundred) {
    Run run(*this);
    run.settings.Load(run.targets, window_);
    FillList(run.history, 40, "h");
    FillList(run.bookmarks, 300, "b");
    run.settings.Save(run.targets, window_);
    EXPECT_EQ(RecordsInFile(dir_ / "kelvosoft.hst"), 25);
    EXPECT_EQ(RecordsInFile(dir_ / "kelvosoft.bmk"), 200);
    // The newest records are the ones kept.
    EXPECT_THAT(ReadText(dir_ / "kelvosoft.hst"), testing::StartsWith("/data/h39.kdf\r\n"));

    ProgramDataLibraryState().SetHistoryMaximum(5);
    run.settings.Save(run.targets, window_);
    EXPECT_EQ(RecordsInFile(dir_ / "kelvosoft.hst"), 5);
}

}  // namespace

namespace {

enum class Damage { Garbage, Half, Empty };

// 1,680 bytes of a fixed pseudo-random sequence, NUL bytes among them.
std::string Garbage() {
    std::string bytes(1680, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The first half of whole, cut inside a line as a write stopped by a full disk leaves it.
std::string Half(const std::string& whole) {
    std::size_t n = whole.size() / 2;
    while (n > 0 && (whole[n - 1] == '\n' || whole[n - 1] == '\r')) --n;
    return whole.substr(0, n);
}

// What a start file does with damage: the messages it gives at start (none when the damage is
// a valid file after all) and whether the exit writes it (then after keeping a copy).
struct StartFileRow {
    const char* name;
    Damage damage;
    std::size_t messages;
    bool writtenAtExit;
};

const char* DamageName(Damage d) {
    switch (d) {
        case Damage::Garbage:
            return "garbage";
        case Damage::Half:
            return "half";
        case Damage::Empty:
            return "empty";
    }
    return "";
}

TEST_F(GuiSettingsTest, EveryStartFileThatDoesNotReadIsToldOnceAndKeptAside) {
    // Whole files, as a first run writes them (a history and bookmarks with one record each).
    std::map<std::string, std::string> whole;
    {
        TempDir first;
        WriteText(first / "data.kdf", "x");
        Run run(*this, first.Path());
        run.settings.Load(run.targets, window_);
        for (TD_QRlist* list : {&run.history, &run.bookmarks}) {
            TD_QRobject r;
            r.SetDefaults();
            r.Path = (first / "data.kdf").string();
            list->AddRecord(r);
        }
        run.settings.Save(run.targets, window_);
        platform::IniFile slots(first / kSlotSettingsFileName);
        WriteSlotPositions(slots, ReadSlotPositions(slots));
        slots.UpdateFile();
        InstrumentRecords().SetProgramFolder(first.Path());
        TEnvoptionfile record;
        record.UpdateChecksum();
        record.SaveToProgramFolder();
        for (const auto& entry : fs::directory_iterator(first.Path()))
            if (entry.is_regular_file())
                whole[entry.path().filename().string()] = ReadText(entry.path());
        sink_.Clear();
    }
    ASSERT_NE(Garbage().find('\0'), std::string::npos);

    std::vector<StartFileRow> rows;
    for (const char* name : {"kelvosoft.ini", "kelvosoft.opt", "kelvosoft.kcf", "kelvosoft.kmf",
                             "kelvosoft.hst", "kelvosoft.bmk"})
        for (const Damage d : {Damage::Garbage, Damage::Half, Damage::Empty}) {
            // An empty history or bookmark file is the list with no entry.
            const std::string extension = fs::path(name).extension().string();
            const bool valid = d == Damage::Empty && (extension == ".hst" || extension == ".bmk");
            rows.push_back({name, d, valid ? 0u : 1u, true});
        }
    // The slot assignment dialog writes the slot file, not the exit.
    for (const Damage d : {Damage::Garbage, Damage::Half, Damage::Empty})
        rows.push_back({"kelvosoftchannels.ini", d, 1, false});
    // The instrument record is never written over when it did not read, so it needs no copy.
    rows.push_back({"torvane.kos", Damage::Garbage, 1, false});
    rows.push_back({"torvane.kos", Damage::Half, 1, false});
    rows.push_back({"torvane.kos", Damage::Empty, 1, false});

    for (const StartFileRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + DamageName(row.damage));
        ASSERT_EQ(whole.count(row.name), 1u);
        const std::string bytes = row.damage == Damage::Garbage ? Garbage()
                                  : row.damage == Damage::Half  ? Half(whole[row.name])
                                                                : std::string();
        TempDir dir;
        WriteText(dir / "data.kdf", "x");
        WriteText(dir / row.name, bytes);
        sink_.Clear();
        {
            Run run(*this, dir.Path());
            TEnvoptionfile record;
            const RecordLoadResult recordLoad = record.LoadAtStart(dir.Path());
            run.targets.recordLoad = &recordLoad;
            run.settings.Load(run.targets, window_);
            ASSERT_EQ(sink_.Messages().size(), row.messages);
            if (row.messages == 1) {
                EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr(row.name));
            }
            EXPECT_EQ(ReadText(dir / row.name), bytes);

            run.settings.Save(run.targets, window_);
            record.SaveAtExit();
            EXPECT_EQ(sink_.Messages().size(), row.messages);
        }
        const bool copied = row.messages == 1 && row.writtenAtExit;
        EXPECT_EQ(fs::exists(dir / (std::string(row.name) + ".unreadable")), copied);
        if (copied) {
            EXPECT_EQ(ReadText(dir / (std::string(row.name) + ".unreadable")), bytes);
        }
        if (!row.writtenAtExit || row.messages == 0) {
            EXPECT_EQ(ReadText(dir / row.name), bytes);
            continue;
        }
        EXPECT_NE(ReadText(dir / row.name), bytes);
        // What the exit wrote reads without a word at the next start.
        sink_.Clear();
        Run next(*this, dir.Path());
        next.settings.Load(next.targets, window_);
        EXPECT_TRUE(sink_.Messages().empty());
    }
}

}  // namespace

namespace {

// The result list's way into the history, as the main window's file panel takes it.
class HistoryHost : public IResultListHost {
public:
    explicit HistoryHost(TD_QRlist& history) : history_(history) {}
    void AddToHistory(TD_QRobject& record) override { history_.AddRecord(record); }
    void ShowScanInfo() override {}

private:
    TD_QRlist& history_;
};

class SameSerial : public IChannelFacts {
public:
    std::string SerialNumber() const override { return "A90001"; }
    std::uint16_t SoftwareVersion() const override { return 0; }
    std::uint16_t FirmwareVersion() const override { return 0; }
    std::uint16_t HardwareConfig() const override { return 0; }
    std::string Designation() const override { return "Torvane"; }
};

// Blocks until a byte arrives on fd; false when the other end closed.
bool AwaitByte(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// A pipe between the test and the programs it forks; both ends are closed when it goes.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) ends_ = {fds[0], fds[1]};
    }
    ~Pipe() {
        CloseWriteEnd();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool IsOpen() const { return ends_[0] >= 0; }
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    // So that reading ends when the programs writing to it are gone.
    void CloseWriteEnd() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
    }

private:
    std::array<int, 2> ends_{-1, -1};
};

// Reads count numbers that a program wrote to fd; fewer when it closed the pipe early.
std::vector<std::int32_t> ReadNumbers(int fd, int count) {
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
    auto* bytes = reinterpret_cast<char*>(numbers.data());
    const std::size_t wanted = numbers.size() * sizeof(std::int32_t);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, bytes + got, wanted - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    numbers.resize(got / sizeof(std::int32_t));
    return numbers;
}

// The window's way into the history: the record joins the list and the history file is
// written at once.
class SavingHistoryHost : public IResultListHost {
public:
    SavingHistoryHost(TD_QRlist& history, GuiSettings& settings)
        : history_(history), settings_(settings) {}
    void AddToHistory(TD_QRobject& record) override {
        history_.AddRecord(record);
        settings_.SaveHistory(history_);
    }
    void ShowScanInfo() override {}

private:
    TD_QRlist& history_;
    GuiSettings& settings_;
};

class TwoProgramsTest : public GuiSettingsTest {
protected:
    static constexpr int kRuns = 100;

    // One program: reads its settings, tells ready and waits for go (so both have read the
    // history before either writes it), saves kRuns runs of the same instrument, then exits
    // with its settings written. The exit status says whether every save worked.
    int Program(char name, int ready, int go) {
        Run run(*this);
        run.settings.Load(run.targets, window_);
        ProgramDataLibraryState().SetHistoryMaximum(1000);
        if (::write(ready, "r", 1) != 1 || !AwaitByte(go)) return 2;
        HistoryHost host(run.history);
        SameSerial serial;
        results_->Host = &host;
        results_->Channel = &serial;
        for (int i = 0; i < kRuns; ++i) {
            results_->StartNewResult();
            // Names take the identifier's first four characters: the same for both programs.
            results_->GetCurrentResult().IndexRecord.SetText(
                QRField::Identifier, std::string("run-") + name + std::to_string(i));
            results_->GetCurrentResult().Append(1, 2, 3);
            results_->SaveCurrent(true, false);
        }
        run.settings.Save(run.targets, window_);
        results_->Host = nullptr;
        results_->Channel = nullptr;
        return sink_.Messages().empty() ? 0 : 3;
    }

    // Tells ready, waits for go, then opens count scans and writes each scan's number to
    // numbers as it is taken.
    void TakeScanNumbers(int count, int ready, int go, int numbers) {
        if (::write(ready, "r", 1) != 1 || !AwaitByte(go)) return;
        SameSerial serial;
        results_->Channel = &serial;
        for (int i = 0; i < count; ++i) {
            results_->StartNewResult();
            results_->GetCurrentResult().Append(1, 2, 3);
            const std::int32_t number = results_->GetCurrentResult().IndexRecord.SequenceNumber;
            if (::write(numbers, &number, sizeof number) != static_cast<ssize_t>(sizeof number))
                return;
        }
        results_->Channel = nullptr;
    }
};

TEST_F(TwoProgramsTest, SavesOnOneFolderNeverReplaceAFileAndTheHistoryKeepsBoth) {
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const char name : {'A', 'B'}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(Program(name, ready[1], go[0]));
        children.push_back(child);
    }
    EXPECT_TRUE(AwaitByte(ready[0]) && AwaitByte(ready[0]));
    EXPECT_EQ(::write(go[1], "gg", 2), 2);
    for (const pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    // Every run in a file of its own: each file holds the identifier of the run written to it.
    std::set<std::string> runsInFiles;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data")) {
        if (entry.path().extension() != ".kdf") continue;
        ++files;
        const std::string text = ReadText(entry.path());
        const std::size_t at = text.find("run-");
        ASSERT_NE(at, std::string::npos) << entry.path();
        runsInFiles.insert(text.substr(at, text.find_first_of("\r\n ,", at) - at));
    }
    EXPECT_EQ(files, 2u * kRuns);
    EXPECT_EQ(runsInFiles.size(), 2u * kRuns);

    Run after(*this);
    ProgramDataLibraryState().SetHistoryMaximum(1000);
    after.settings.Load(after.targets, window_);
    EXPECT_EQ(after.history.Count(), 2 * kRuns);
}

// Two programs open scans at the same time, a third is killed after some; the numbers they
// gave are all different and the next start goes on after the highest.
TEST_F(TwoProgramsTest, ScanNumbersStayDistinctAcrossProgramsAndAKill) {
    constexpr int kScans = 200;
    constexpr int kBeforeKill = 50;
    struct Program {
        Program(int scanCount, bool killedAfter) : scans(scanCount), killed(killedAfter) {}
        int scans;
        bool killed;
        pid_t pid = -1;
        Pipe numbers;
    };
    const Pipe ready, go, never;
    Program programs[] = {{kScans, false}, {kScans, false}, {kBeforeKill, true}};
    for (Program& program : programs) {
        ASSERT_TRUE(ready.IsOpen() && go.IsOpen() && never.IsOpen() && program.numbers.IsOpen());
        program.pid = ::fork();
        ASSERT_GE(program.pid, 0);
        if (program.pid == 0) {
            Run run(*this);
            run.settings.Load(run.targets, window_);
            TakeScanNumbers(program.scans, ready.WriteEnd(), go.ReadEnd(),
                            program.numbers.WriteEnd());
            if (program.killed) AwaitByte(never.ReadEnd());
            run.settings.Save(run.targets, window_);
            ::_exit(sink_.Messages().empty() ? 0 : 3);
        }
        program.numbers.CloseWriteEnd();
    }
    for (const Program& program : programs) EXPECT_TRUE(AwaitByte(ready.ReadEnd())) << program.pid;
    EXPECT_EQ(::write(go.WriteEnd(), "ggg", 3), 3);

    std::vector<std::int32_t> taken;
    for (const Program& program : programs) {
        const std::vector<std::int32_t> numbers =
            ReadNumbers(program.numbers.ReadEnd(), program.scans);
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(program.scans));
        taken.insert(taken.end(), numbers.begin(), numbers.end());
        if (program.killed) ::kill(program.pid, SIGKILL);
        int status = -1;
        ASSERT_EQ(::waitpid(program.pid, &status, 0), program.pid);
        if (program.killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const std::set<std::int32_t> distinct(taken.begin(), taken.end());
    EXPECT_EQ(distinct.size(), taken.size());
    ASSERT_FALSE(distinct.empty());
    Run next(*this);
    next.settings.Load(next.targets, window_);
    results_->StartNewResult();
    EXPECT_EQ(results_->GetCurrentResult().IndexRecord.SequenceNumber, *distinct.rbegin() + 1);
}

// A program saves a file after another did and is killed before its exit; the history file
// read afresh lists both files, and a later save of the first program keeps the killed one's.
TEST_F(TwoProgramsTest, FileSavedBeforeAKillStaysInTheHistory) {
    const auto saveRun = [&](const std::string& identifier, IResultListHost& host) {
        results_->Host = &host;
        results_->StartNewResult();
        results_->GetCurrentResult().IndexRecord.SetText(QRField::Identifier, identifier);
        results_->GetCurrentResult().Append(1, 2, 3);
        results_->SaveCurrent(true, false);
        results_->Host = nullptr;
        return results_->GetCurrentResult().IndexRecord.Path;
    };
    const Pipe ready, go, never;
    ASSERT_TRUE(ready.IsOpen() && go.IsOpen() && never.IsOpen());
    Run survivor(*this);
    survivor.settings.Load(survivor.targets, window_);
    SavingHistoryHost survivorHost(survivor.history, survivor.settings);

    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        Run run(*this);
        run.settings.Load(run.targets, window_);
        SavingHistoryHost host(run.history, run.settings);
        if (::write(ready.WriteEnd(), "r", 1) != 1 || !AwaitByte(go.ReadEnd())) ::_exit(2);
        saveRun("killed-1", host);
        if (::write(ready.WriteEnd(), "s", 1) != 1) ::_exit(2);
        AwaitByte(never.ReadEnd());
        ::_exit(0);
    }
    ASSERT_TRUE(AwaitByte(ready.ReadEnd()));
    const std::string first = saveRun("survivor-1", survivorHost);
    EXPECT_EQ(::write(go.WriteEnd(), "g", 1), 1);
    EXPECT_TRUE(AwaitByte(ready.ReadEnd()));
    ::kill(killed, SIGKILL);
    int status = -1;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;

    const auto historyPaths = [&] {
        TD_QRlist read;
        read.LoadFromFile(dir_ / "kelvosoft.hst", true, true);
        std::set<std::string> paths;
        for (std::int32_t i = 1; i <= read.Count(); ++i) paths.insert(read.Record(i).Path);
        return paths;
    };
    const std::set<std::string> afterKill = historyPaths();
    ASSERT_EQ(afterKill.size(), 2u);
    EXPECT_EQ(afterKill.count(first), 1u);

    const std::string second = saveRun("survivor-2", survivorHost);
    std::set<std::string> expected = afterKill;
    expected.insert(second);
    EXPECT_EQ(historyPaths(), expected);
    EXPECT_TRUE(sink_.Messages().empty());
}

}  // namespace
