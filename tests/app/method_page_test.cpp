/*
 * Checks how the method page keeps the channel's method, the program-wide access level and the
 * view in step. The first tests call the small rule classes and functions directly. The later ones
 * drive a real page through a fixture whose view records what it is told, then compare the record
 * with the method. Most of them call Choose first so that the method starts from known indices,
 * act on the page, and read back the method, the page's boxes and the message sink.
 */
#include "app/method_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instrument/technique_tree.h"
#include "parameters/range_choice.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/parameter_tree_text.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(AccessLevelBox, ServiceIsAppendedOnceAndOnlySelectableThen) {
    AccessLevelBox box;
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"Basic", "Advanced"}));
    // Items are selected by position and the position is the level, so 2 is out of range until
    // Service has been appended. The refused call leaves the selection at 0.
    EXPECT_THROW(box.Select(2), platform::RangeError);
    EXPECT_EQ(box.Selected(), 0);
    box.EnsureService();
    box.EnsureService();
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"Basic", "Advanced", "Service"}));
    box.Select(2);
    EXPECT_EQ(box.Selected(), 2);
}

TEST(AccessLevel, OnlyServiceShowsTheServiceControls) {
    EXPECT_FALSE(ServiceControlsShown(0));
    EXPECT_FALSE(ServiceControlsShown(1));
    EXPECT_TRUE(ServiceControlsShown(2));
}

TEST(MethodHistory, AddKeepsEightDistinctPathsWithoutExtensionNewestFirst) {
    MethodHistory history;
    history.Add("/m/A.kmf");
    history.Add("/m/B.kmf");
    // A path already in the list moves to the front instead of being added again: B, A becomes A,
    // B.
    history.Add("/m/A.kmf");
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/m/A", "/m/B"}));
    EXPECT_EQ(history.Selected(), 0);
    // A data file of the same base name is the same entry.
    history.Add("/m/B.kdf");
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/m/B", "/m/A"}));
    // Without a "." nothing is cut.
    history.Add("/m/plain");
    EXPECT_EQ(history.Entries()[0], "/m/plain");

    // Before the loop the list is plain, B, A. Five more names fill it to exactly eight: G, F, E,
    // D, C, plain, B, A.
    for (const char* name : {"C", "D", "E", "F", "G"})
        history.Add(std::string("/m/") + name + ".kmf");
    EXPECT_EQ(history.Entries().size(), 8u);
    EXPECT_EQ(history.Entries().back(), "/m/A");
    // The ninth distinct path pushes out the oldest, A, which leaves B at the end.
    history.Add("/m/I.kmf");
    EXPECT_EQ(history.Entries().size(), 8u);
    EXPECT_EQ(history.Entries().front(), "/m/I");
    EXPECT_EQ(history.Entries().back(), "/m/B");

    // The settings file cannot keep a line break: such a file stays out of the history.
    history.Add("/m/two\nlines.kmf");
    EXPECT_EQ(history.Entries().front(), "/m/I");
    // Nor blanks at an entry's ends: "run .kmf" would come back as "/m/run".
    history.Add("/m/run .kmf");
    history.Add(" /m/lead.kmf");
    EXPECT_EQ(history.Entries().front(), "/m/I");
}

TEST(MethodHistory, ChosenEntrySwapsPlacesWithTheTopOne) {
    MethodHistory history;
    history.Assign({"/m/A", "/m/B", "/m/C"});
    // Assign fills the list without choosing an entry, and -1 stands for no selection.
    EXPECT_EQ(history.Selected(), -1);
    // The two entries trade places and the ones between stay put: A, B, C becomes C, B, A.
    // Shifting the others down would have given C, A, B.
    history.MoveToTop(2);
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/m/C", "/m/B", "/m/A"}));
    EXPECT_EQ(history.Selected(), 0);
    EXPECT_THROW(history.MoveToTop(3), platform::RangeError);
}

TEST(MethodHistory, LongPathsAreDrawnSoThatTheirEndStaysVisible) {
    struct Case {
        int rectLeft;
        int rectWidth;
        int textWidth;
        int left;
    };
    // Text wider than the rectangle starts at left + width - 4 - text width: 10 + 200 - 4 - 201 =
    // 5, and 0 + 100 - 4 - 400 = -304. The 4 pixels do not count towards the fit, so a text of
    // exactly 200 still starts at 10.
    const Case cases[] = {
        {10, 200, 150, 10},  // fits: at the left edge
        {10, 200, 200, 10},  // exactly as wide still starts at the edge
        {10, 200, 201, 5},   // one pixel wider: ends 4 pixels before the right edge
        {0, 100, 400, -304},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryEntryTextLeft(c.rectLeft, c.rectWidth, c.textWidth), c.left)
            << c.rectWidth << " " << c.textWidth;
}

// The expected values follow -((range + 1) / 3) in integer division, held at -6. Range 4 gives 5 /
// 3 = 1, so -1, and range 5 gives 6 / 3 = 2, so -2. The first step therefore has two ranges, 0 and
// 1, and everything from 17 up to 255 shares -6.
TEST(MethodChoiceRules, CurrentRangeGivesThePrefixOfItsDecade) {
    // The rule the grid's current parameters follow (shared with the level and mixed-mode
    // lists).
    struct Case {
        int range;
        int prefix;
    };
    // Ranges 0 = 10 A, 1 = 1 A, then 100 mA ... : three ranges per prefix step.
    const Case cases[] = {{0, 0},   {1, 0},   {2, -1},  {4, -1},  {5, -2},  {6, -2},
                          {7, -2},  {8, -3},  {9, -3},  {10, -3}, {11, -4}, {13, -4},
                          {14, -5}, {16, -5}, {17, -6}, {40, -6}, {255, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        EXPECT_EQ(CurrentRangePrefix(c.range), c.prefix);
    }
}

// Bit 0x0004 takes precedence over 0x0002, as 0x0006 gives -2. Bit 0x0001 leaves the prefix at 0,
// and 0x8000 beside 0x0004 changes nothing.
TEST(MethodChoiceRules, IntervalPrefixFollowsTheSpeedBits) {
    EXPECT_EQ(IntervalTimePrefix(0x0000), 0);
    EXPECT_EQ(IntervalTimePrefix(0x0001), 0);
    EXPECT_EQ(IntervalTimePrefix(0x0002), -1);
    EXPECT_EQ(IntervalTimePrefix(0x0006), -2);
    EXPECT_EQ(IntervalTimePrefix(0x8004), -2);
}

// Hands out node numbers in the order of the AddNode calls. Clear restarts the numbering at 0 but
// keeps the recorded selections, so a test still sees them after the tree has been rebuilt.
class RecordingTree : public ITechniqueTree {
public:
    std::vector<Node> selections;
    Node next = 0;
    void Clear() override { next = 0; }
    Node AddNode(Node, std::string_view, std::uint16_t) override { return next++; }
    void Select(Node node) override { selections.push_back(node); }
};

class RecordingPageView : public IMethodPageView {
public:
    RecordingTree tree;
    int gridRefills = 0;
    std::vector<bool> serviceShown;
    std::vector<int> batchLevels;
    int historyChanges = 0;

    void RefillGrid() override { ++gridRefills; }
    ITechniqueTree& TechniqueTree() override { return tree; }
    void ShowServiceControls(bool shown) override { serviceShown.push_back(shown); }
    void ApplyLevelToBatchEditor(std::int32_t level) override { batchLevels.push_back(level); }
    void AccessBoxChanged() override {}
    void HistoryChanged() override { ++historyChanges; }
    // False tells the page that the typed value was refused. Tests set editRefused to put the page
    // in that state.
    bool CommitGridEdit() override { return !editRefused; }

    bool editRefused = false;  // the grid holds a value it refuses
};

// The base fixture supplies the results, configurator, sink and the channel's method. view_ must
// stay declared before page_: members are built in that order, and the page is constructed with
// the view.
class MethodPageTest : public app_test::ChannelFixture {
protected:
    MethodPageTest() : page_(view_, *results_, *configurator_, ProgramParameterFramework(), sink_) {
        // The three numbers are the method, the technique and the access level, as the reload test
        // at the end reads them back.
        Choose(0, 0, 0);
    }
    // Reads the level from the channel's method, not from the page's box, so that a test notices
    // when the two differ.
    std::int32_t StoredLevel() { return StoredAccessLevel(Method()); }

    RecordingPageView view_;
    MethodPage page_;
};

TEST_F(MethodPageTest, CtrlEndReachesServiceOnceEndAloneDoesNothing) {
    EXPECT_FALSE(page_.TreeKeyDown(true, false));
    EXPECT_FALSE(page_.TreeKeyDown(false, true));
    EXPECT_EQ(page_.AccessBox().Items().size(), 2u);
    EXPECT_TRUE(view_.serviceShown.empty());

    // The second press must give the same result as the first: still three items, with level 2 in
    // the box, the method, the program parameters and the batch editor.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        EXPECT_TRUE(page_.TreeKeyDown(true, true));
        EXPECT_EQ(page_.AccessBox().Items().size(), 3u);
        EXPECT_EQ(page_.AccessBox().Selected(), 2);
        EXPECT_EQ(StoredLevel(), 2);
        EXPECT_EQ(ProgramParameterFramework().AccessLevel, 2);
        EXPECT_EQ(view_.serviceShown.back(), true);
        EXPECT_EQ(view_.batchLevels.back(), 2);
    }
}

TEST_F(MethodPageTest, LevelChoiceIsStoredInTheMethodAndShowsOrHidesServiceControls) {
    // Puts Service in the list and selects it, so that the next choice is a real step down from 2
    // to 1 and the view has something to hide.
    page_.TreeKeyDown(true, true);
    page_.AccessLevelChosen(1);
    EXPECT_EQ(StoredLevel(), 1);
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 1);
    EXPECT_EQ(view_.serviceShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(view_.batchLevels, (std::vector<int>{2, 1}));
    // One refill for each of the two level changes is the least expected; extra refills are
    // allowed.
    EXPECT_GE(view_.gridRefills, 2);
    // Each page has its own box. A new one starts with two items although page_ already holds
    // three, so level 2 is refused there.
    EXPECT_THROW(MethodPage(view_, *results_, *configurator_, ProgramParameterFramework(), sink_)
                     .AccessLevelChosen(2),
                 platform::RangeError);
}

TEST_F(MethodPageTest, MethodSavedAtServiceLevelBringsServiceBackWhenLoaded) {
    TempDir dir;
    page_.TreeKeyDown(true, true);
    Method().SaveToFile(dir / "service.kmf");

    // Lowers the program-wide level, and Choose below resets the method as well, so that the level
    // 2 checked at the end has to come from the loaded file.
    ProgramParameterFramework().AccessLevel = 0;
    RecordingPageView freshView;
    MethodPage fresh(freshView, *results_, *configurator_, ProgramParameterFramework(), sink_);
    Choose(0, 0, 0);
    // Add cuts off ".kmf", so choosing the entry has to find the file again from the bare path.
    fresh.History().Add((dir / "service.kmf").string());
    fresh.HistoryEntryChosen(0);

    EXPECT_EQ(StoredLevel(), 2);
    EXPECT_EQ(fresh.AccessBox().Items().size(), 3u);
    EXPECT_EQ(fresh.AccessBox().Selected(), 2);
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 2);
    EXPECT_EQ(freshView.serviceShown.back(), true);
    EXPECT_FALSE(freshView.tree.selections.empty());
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(MethodPageTest, HistoryEntryFallsBackToTheDataFileAndReportsMissingFiles) {
    TempDir dir;
    Choose(2, 1, 0);
    Param("Title").Working.Text = "from data";
    // SaveCurrentToFile writes the result, which has its own method set. Without this copy the
    // data file would not carry the title and technique chosen above.
    results_->GetCurrentResult().MethodSet.Assign(Method());
    results_->SaveCurrentToFile(dir / "run.kdf");
    Choose(0, 0, 0);
    Param("Title").Working.Text = "before";

    // Neither entry has a method file: "run" exists as .kdf alone, and "gone" has no file at all.
    page_.History().Assign({(dir / "gone").string(), (dir / "run").string()});
    page_.HistoryEntryChosen(1);
    EXPECT_EQ(Param("Title").Working.Text, "from data");
    EXPECT_EQ(Param("Method").Working.Index, 2);
    EXPECT_EQ(page_.History().Entries(),
              (std::vector<std::string>{(dir / "run").string(), (dir / "gone").string()}));
    EXPECT_TRUE(sink_.Messages().empty());

    // The swap has put "gone" at index 1. A missing file is reported as information, without an
    // exception, and the order of the entries stays as it was.
    page_.HistoryEntryChosen(1);
    EXPECT_EQ(sink_.Messages(), (std::vector<platform::Message>{
                                    {platform::MessageKind::Information, "file not available"}}));
    EXPECT_EQ(page_.History().Entries(),
              (std::vector<std::string>{(dir / "run").string(), (dir / "gone").string()}));
}

// A method file whose "Dconfig" the instrument's configuration refuses (a hand-edited file):
// before, the refused load had already put the file's values into the channel's method, while
// the grid kept the one shown before, saving failed and Start ran the file's method. Putting
// the method's text back then still left the lists out of use as the file had them (the level
// list's 5 rows cut to 2), so every parameter is compared.
TEST_F(MethodPageTest, AMethodFileThatFailsToLoadLeavesTheMethodAsItWas) {
    TempDir dir;
    WriteBytes(dir / "bad.kmf", RefusedMethodText());
    Choose(0, 0, 0);
    Param("Title").Working.Text = "shown";
    std::string before;
    Method().SaveToStream(before);
    // Keeps every parameter beside the saved text, since equal text alone does not prove that the
    // lists are unchanged.
    const std::vector<std::string> every = parameter_tree_text::EveryParameter(Method());

    page_.History().Assign({(dir / "bad").string()});
    // The history entry, the direct load and the reload are three ways into loading, and each must
    // undo its own failure. The comparison follows each call so that a failure points to the one
    // that caused it.
    EXPECT_THROW(page_.HistoryEntryChosen(0), platform::RangeError);
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, Method()), "");
    EXPECT_THROW(page_.LoadMethodFile(dir / "bad.kmf"), platform::RangeError);
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, Method()), "");
    EXPECT_THROW(page_.ReloadStoredMethod(dir / "bad.kmf"), platform::RangeError);
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, Method()), "");
    std::string after;
    ASSERT_NO_THROW(Method().SaveToStream(after));
    EXPECT_EQ(after, before);
}

// A value the grid refuses keeps the method as it is: no technique, level or file replaces
// it, and the tree and boxes show the method's own choices again.
TEST_F(MethodPageTest, ARefusedTypedValueKeepsTheMethod) {
    TempDir dir;
    Choose(2, 1, 0);
    Method().SaveToFile(dir / "tr.kmf");
    Choose(0, 0, 0);
    page_.History().Assign({(dir / "tr").string()});
    const std::int32_t level = StoredLevel();
    view_.editRefused = true;

    // The technique code carries the method index above the low byte: 1 * 256 + 0 selects method
    // 1, as the accepted call further down shows.
    page_.TechniqueChosen(1 * 256 + 0);
    EXPECT_EQ(Param("Method").Working.Index, 0);
    EXPECT_EQ(view_.tree.selections.size(), 1u);  // back to the method's technique
    page_.AccessLevelChosen(1);
    EXPECT_EQ(StoredLevel(), level);
    EXPECT_TRUE(view_.serviceShown.empty());
    page_.HistoryEntryChosen(0);
    EXPECT_EQ(Param("Method").Working.Index, 0);
    // The view is told to refresh its history even though no file was loaded.
    EXPECT_EQ(view_.historyChanges, 1);

    // The same choices now go through, which shows that the refused edit alone had held them back.
    // The history entry then brings method 2 from the file.
    view_.editRefused = false;
    page_.TechniqueChosen(1 * 256 + 0);
    EXPECT_EQ(Param("Method").Working.Index, 1);
    page_.HistoryEntryChosen(0);
    EXPECT_EQ(Param("Method").Working.Index, 2);
}

TEST_F(MethodPageTest, ChoiceRulesSetCurrentPrefixesAndAnalogRows) {
    Choose(0, 3, 2);  // galvanostatic sweep: the current parameters are in use
    Param("Current Range").Working.Index = 6;
    // Setting the index does not touch the prefixes; this call applies the rule. Range 6 gives -2
    // and range 9 gives -3, for both the start and the end current.
    page_.MethodChoiceChanged();
    EXPECT_EQ(Method().ParamByName("I start").Working.Prefix, -2);
    Param("Current Range").Working.Index = 9;
    page_.MethodChoiceChanged();
    EXPECT_EQ(Method().ParamByName("I start").Working.Prefix, -3);
    EXPECT_EQ(Method().ParamByName("I end").Working.Prefix, -3);

    // The nearest values on either side of 0 to 255. Cut down to a byte, 256 would pass as range 0
    // and -1 as 255. The prefix staying at -3 shows that the check comes before any change.
    for (int outside : {256, -1}) {
        SCOPED_TRACE(outside);
        Param("Current Range").Working.Index = outside;
        EXPECT_THROW(page_.MethodChoiceChanged(), platform::RangeError);
        EXPECT_EQ(Method().ParamByName("I start").Working.Prefix, -3);
    }
}

TEST_F(MethodPageTest, AnalogInputChoiceSizesTheChannelList) {
    Choose(2, 0, 2);
    // Asserted, because the steps below look both parameters up by name.
    ASSERT_TRUE(Method().Exists("Analog inputs"));
    ASSERT_TRUE(Method().Exists("Data Options"));
    struct Case {
        int choice;
        int channels;
    };
    // From choice 3 on, the count is (choice - 2) * 8, so 10 gives 64. Choices 0 and 11 both give
    // no channels.
    const Case cases[] = {{0, 0},  {1, 2},  {2, 4},  {3, 8},  {4, 16},  {5, 24},
                          {6, 32}, {7, 40}, {8, 48}, {9, 56}, {10, 64}, {11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Param("Analog inputs").Working.Index = c.choice;
        EXPECT_EQ(AnalogInputCount(Method()), c.channels);
    }

    // The list starts with 8 rows; going through 4 shows the rows being made and named.
    Param("Analog inputs").Working.Index = 2;
    page_.MethodChoiceChanged();
    // Four channels cut the list, so row 5 is gone. Rows are numbered from 1.
    EXPECT_FALSE(Method().Exists("Data Options.AnalogInputData.Id[5]"));
    Param("Analog inputs").Working.Index = 3;
    page_.MethodChoiceChanged();
    for (int k = 1; k <= 8; ++k) {
        const std::string path = "Data Options.AnalogInputData.Id[" + std::to_string(k) + "]";
        ASSERT_TRUE(Method().Exists(path)) << path;
        EXPECT_EQ(Method().ParamByName(path).Working.Text, "channel " + std::to_string(k));
    }
    EXPECT_FALSE(Method().Exists("Data Options.AnalogInputData.Id[9]"));
}

}  // namespace

namespace {

TEST_F(MethodPageTest, StoredMethodIsReloadedWithItsLevel) {
    TempDir dir;
    const fs::path stored = dir / "kelvosoft.kmf";
    // A missing file is no error here: nothing is thrown and the grid is not refilled.
    page_.ReloadStoredMethod(stored);  // no file: nothing happens
    EXPECT_EQ(view_.gridRefills, 0);

    Choose(2, 1, 2);
    Param("Title").Working.Text = "stored";
    Method().SaveToFile(stored);
    Choose(0, 0, 0);
    Param("Title").Working.Text = "edited";

    page_.ReloadStoredMethod(stored);
    EXPECT_EQ(Param("Title").Working.Text, "stored");
    EXPECT_EQ(Param("Technique").Working.Index, 1);
    // Loading a method of level 2 adds Service to the box by itself; no key was pressed in this
    // test.
    EXPECT_EQ(page_.AccessBox().Selected(), 2);
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 2);
    ASSERT_FALSE(view_.tree.selections.empty());
}

}  // namespace
