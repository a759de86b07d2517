/*
 * Checks the file-menu logic that can run without a window: proposed save names, dialog filter
 * entries, generated method names, loading a family of channel files, and moving a data file into
 * a project. Loading all channels drives an IAllChannelsWindow, replaced here by one that writes
 * down each call, so the tests compare the whole sequence and not just the outcome. The loading
 * and moving tests use real files in a temporary folder of their own.
 */
#include "app/file_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Records what "Load all channels" asks of the window; loading runs the given reader.
class RecordingWindow : public IAllChannelsWindow {
public:
    void ClearAllResults() override { calls.push_back("clear"); }
    void SelectChannelGrowing(std::int32_t n) override {
        calls.push_back("select " + std::to_string(n));
    }
    void LoadDataSet(const fs::path& file) override {
        // Only the file name is kept, since the temporary folder's path is not part of what the
        // tests compare.
        calls.push_back("load " + file.filename().string());
    }
    void ShowLoadedSet() override { calls.push_back("show"); }
    void AddMethodHistory(const fs::path& file) override {
        calls.push_back("history " + file.filename().string());
    }
    std::vector<std::string> calls;
};

TEST(FileCommands, SaveDialogsProposeDefaultAfterANamedUse) {
    // An empty name stays empty and a pattern stays a pattern; only a real file name is replaced
    // by "default" in the given folder.
    EXPECT_EQ(ProposedSaveName("", "datafiles"), fs::path(""));
    EXPECT_EQ(ProposedSaveName("/m/cv1.kmf", "/m"), fs::path("/m/default"));
    EXPECT_EQ(ProposedSaveName("*.kmf", "/m"), fs::path("*.kmf"));
}

TEST(FileCommands, FilterWordsAndPatternsBecomeTypeEntries) {
    EXPECT_THAT(FilterEntries("Torvane Data File|*.kdf|Autolab Data File|*.ocw|General "
                              "Textfile|*.*|Torvane Data Set|*.kds"),
                testing::ElementsAre("Torvane Data File (*.kdf)", "Autolab Data File (*.ocw)",
                                     "General Textfile (*.*)", "Torvane Data Set (*.kds)"));
    // An entry needs both words and a pattern, so text without a separator yields none.
    EXPECT_THAT(FilterEntries(""), testing::IsEmpty());
    EXPECT_THAT(FilterEntries("Words without a pattern"), testing::IsEmpty());
}

TEST(FileCommands, ProjectMethodNamesCarryGroupAndTime) {
    // The name is the group's prefix, then year, month, day, hour, minute and second in two digits
    // each. tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become 26 and 12, and the
    // day 5 is padded to 05.
    std::tm time{};
    time.tm_year = 126;  // 2026
    time.tm_mon = 11;    // December
    time.tm_mday = 5;
    time.tm_hour = 9;
    time.tm_min = 7;
    time.tm_sec = 3;
    const char* expected[] = {"LSV261205090703.kmf", "CV261205090703.kmf",  "TR261205090703.kmf",
                              "EA261205090703.kmf",  "EIS261205090703.kmf", "COR261205090703.kmf"};
    for (std::int32_t group = 0; group < 6; ++group)
        EXPECT_EQ(ProjectMethodFileName(group, time), expected[group]);
    // Groups run from 0 to 5, so 6 is the first value refused.
    EXPECT_THROW(ProjectMethodFileName(6, time), platform::RangeError);
}

TEST(FileCommands, ChannelFamiliesAreNamedByTheirFirstMark) {
    EXPECT_EQ(ChannelDataSetName("/d/run.kds", 4), fs::path("/d/run_ch4.kds"));
    struct Case {
        const char* name;
        std::optional<std::string> base;
    };
    // The first "_ch" decides, and one or two digits and a lower-case ".kds" must follow it. In
    // "my_chem_ch1.kds" that first mark is the start of "_chem", so the name has no family
    // although a well-formed mark comes later.
    const Case cases[] = {
        {"run_ch3.kds", "run"},          {"run_ch12.kds", "run"},
        {"run_ch.kds", std::nullopt},    {"my_chem_ch1.kds", std::nullopt},
        {"run_ch123.kds", std::nullopt}, {"run_ch1.KDS", std::nullopt},
        {"run_chx.kds", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChannelFamilyBase(c.name), c.base);
    }
}

TEST(FileCommands, LoadAllChannelsGoesDownSoTheFirstChannelEndsActive) {
    TempDir dir;
    for (int n : {1, 2, 3, 4}) WriteBytes(ChannelDataSetName(dir / "run.kds", n), "x");
    RecordingWindow window;
    // Any member's name stands for the whole family: channel 3 is given, and all four files are
    // loaded and counted.
    EXPECT_EQ(LoadAllChannels(dir / "run_ch3.kds", window), 4);
    std::vector<std::string> expected = {"clear"};
    for (int n : {4, 3, 2, 1}) {
        const std::string file = "run_ch" + std::to_string(n) + ".kds";
        // Each channel must be selected before its file is loaded, because LoadDataSet is told no
        // channel. The explicit std::string around "show" gives all list elements one type,
        // without which the loop would not compile.
        for (const std::string& call : {"select " + std::to_string(n), "load " + file,
                                        std::string("show"), "history " + file})
            expected.push_back(call);
    }
    EXPECT_EQ(window.calls, expected);
}

TEST(FileCommands, LoadAllChannelsReachesChannelTwelveAndIgnoresOtherNames) {
    TempDir dir;
    WriteBytes(dir / "run_ch12.kds", "x");
    WriteBytes(dir / "run_ch17.kds", "x");
    WriteBytes(dir / "my_chem_ch1.kds", "x");
    RecordingWindow window;
    // Channel 17 has a well-formed name and the same base, yet lies beyond the channels that are
    // tried, so only channel 12 counts.
    EXPECT_EQ(LoadAllChannels(dir / "run_ch12.kds", window), 1);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"clear", "select 12", "load run_ch12.kds",
                                                      "show", "history run_ch12.kds"}));
    for (const char* name : {"run_ch.kds", "my_chem_ch1.kds"}) {
        SCOPED_TRACE(name);
        RecordingWindow untouched;
        // A name without a family returns 0 before "clear" is called, so the results already in
        // the window are kept.
        EXPECT_EQ(LoadAllChannels(dir / name, untouched), 0);
        EXPECT_TRUE(untouched.calls.empty());
    }
}

TEST(FileCommands, MoveToProjectTakesTheCompanionAndNeverReplaces) {
    TempDir dir;
    WriteBytes(dir / "a.kdf", "data");
    WriteBytes(dir / "a.csv", "csv");
    // The test never creates the project folder, so the move has to. The companion is the file of
    // the same name with the extension .csv, and the new path of the data file is returned.
    EXPECT_EQ(MoveToProject(dir / "a.kdf", dir / "project"), dir / "project" / "a.kdf");
    EXPECT_EQ(ReadBytes(dir / "project" / "a.kdf"), "data");
    EXPECT_EQ(ReadBytes(dir / "project" / "a.csv"), "csv");
    EXPECT_FALSE(fs::exists(dir / "a.kdf"));

    // A taken name, of the file or of its companion, moves nothing.
    for (const char* taken : {"b.kdf", "b.csv"}) {
        SCOPED_TRACE(taken);
        WriteBytes(dir / "b.kdf", "new");
        WriteBytes(dir / "b.csv", "new csv");
        // Both target names are freed so that only the one written below is in the way; fs::remove
        // does not throw when the file is missing, as in the first round.
        fs::remove(dir / "project" / "b.kdf");
        fs::remove(dir / "project" / "b.csv");
        WriteBytes(dir / "project" / taken, "old");
        EXPECT_THAT([&] { MoveToProject(dir / "b.kdf", dir / "project"); },
                    testing::ThrowsMessage<platform::FileError>(
                        testing::HasSubstr("exists already; it is not replaced")));
        // With only b.csv taken, b.kdf could have been moved on its own. Both names must therefore
        // be checked before the first move, or the pair would be split between two folders.
        EXPECT_EQ(ReadBytes(dir / "b.kdf"), "new");
        EXPECT_EQ(ReadBytes(dir / "b.csv"), "new csv");
        EXPECT_EQ(ReadBytes(dir / "project" / taken), "old");
    }
}

}  // namespace
