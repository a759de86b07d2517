#include "app/gui_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/method_page.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_index.h"
#include "data/kxresultfiles_reflist.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_com1.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "tests/app/app_test_support.h"
#include "tests/support/german_locale.h"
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
        Run(GuiSettingsTest& t, const fs::path& folder)
            : settings(folder, ProgramDataHandlingOptions(), ProgramDataLibraryState(),
                       ConversionSettings::Program(), t.sink_, t.clock_),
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

TEST_F(GuiSettingsTest, UnreadableFilesAreReportedAndNotWrittenAtExit) {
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
        EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr("the file is kept as it is"));

        sink_.Clear();
        run.settings.Save(run.targets, window_);
        // Writing over it would have failed with a message of its own.
        EXPECT_TRUE(sink_.Messages().empty());
        EXPECT_TRUE(fs::is_directory(dir / name));
        EXPECT_EQ(run.settings.SlotFileWritable(), std::string(name) != "kelvosoftchannels.ini");
    }
}

TEST_F(GuiSettingsTest, DamagedHistoryGivesAnEmptyListAndSurvivesTheExit) {
    WriteText(dir_ / "data.kdf", "x");
    const std::string damaged = (dir_ / "data.kdf").string() + "\r\nnot a record\r\n";
    WriteText(dir_ / "kelvosoft.hst", damaged);
    Run run(*this);
    run.settings.Load(run.targets, window_);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_THAT(sink_.Messages()[0].text, testing::HasSubstr("kelvosoft.hst"));
    EXPECT_EQ(run.history.Count(), 0);

    run.settings.Save(run.targets, window_);
    EXPECT_EQ(ReadText(dir_ / "kelvosoft.hst"), damaged);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "kelvosoft.bmk"));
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
