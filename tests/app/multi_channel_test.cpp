/*
 * Checks the rules that keep a list of measuring channels, their tabs, tiles, count box and the
 * one shared direct page in step. The free functions for counts, tile layout and tile graphs are
 * checked with tables of cases. The rest runs a MultiChannel on a real channel list and
 * DirectPage, with a fake window that logs each request as text, so a test can compare the order
 * of steps as well as the final state. Make has to run before a test touches the window or the
 * rules, and TearDown takes the parts down in the reverse order of their use.
 */
#include "app/multi_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/direct_page.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/channel/channel_test_support.h"

namespace {

using channel_test::ChannelTest;

// The main window as the multi-channel rules see it: binds the direct page to the active
// channel as the window does, keeps the two check lists, connects the active channel to the
// simulated instrument of the same number and records what it was asked to do.
class FakeWindow : public IMultiChannelWindow {
public:
    // The page is held by reference and must outlive the window. The connect callback is given a
    // channel number and decides itself whether an instrument answers.
    FakeWindow(DirectPage& page, std::function<void(std::int32_t)> connect)
        : page_(page), connect_(std::move(connect)) {}

    // The page is set to no channel here, before the next bind replaces the parts it was pointing
    // at. The old parts stay alive in parts_ until then.
    void UnbindActiveChannel(Ttorvane0& channel) override {
        calls.push_back("unbind " + std::to_string(channel.ChannelIndex()));
        page_.BindChannel(nullptr);
    }
    // The log entry gains " multi" when the multi view is on, so an expected "bind 3" also states
    // that the switch took place in the single view.
    void BindActiveChannel(Ttorvane0& channel, bool multiView) override {
        calls.push_back("bind " + std::to_string(channel.ChannelIndex()) +
                        (multiView ? " multi" : ""));
        // This assignment destroys the previous channel's parts before the page gets the new
        // pointer, which is why a switch unbinds first. The page receives a plain pointer, so
        // parts_ has to keep the object alive while it is bound.
        parts_ = std::make_unique<DirectChannel>(
            DirectChannel{channel.Record(), channel.InstrumentControl(), channel.DirectControl(),
                          channel.Despatcher(), channel.DataCalc(), channel.DeviceConf()});
        page_.BindChannel(parts_.get());
        // A channel's scan list shows as many items as it has results.
        scanChecks.assign(static_cast<std::size_t>(channel.ResultList().Count()), true);
    }
    void ShowActiveChannel(Ttorvane0& channel) override {
        calls.push_back("show " + std::to_string(channel.ChannelIndex()));
    }
    void BindChannelScanList(Ttorvane0& channel) override {
        calls.push_back("channel scans " + std::to_string(channel.ChannelIndex()));
    }
    std::vector<bool> ScanListChecks() override { return scanChecks; }
    void SetScanListChecks(const std::vector<bool>& checks) override { scanChecks = checks; }
    std::vector<bool> ChannelScanListChecks() override { return channelChecks; }
    void SetChannelScanListChecks(const std::vector<bool>& checks) override {
        channelChecks = checks;
    }
    // Items count from 0 while results count from 1: "select scan 1" stands for result 2.
    void SelectScanListItem(std::int32_t item) override {
        calls.push_back("select scan " + std::to_string(item));
    }
    std::int32_t DeviceCount() override { return devices; }
    // The request is logged before the attempt, so a connect that no instrument answers still
    // counts in the log.
    void ConnectActiveChannel(bool firmwareCheck) override {
        calls.push_back(std::string("connect") + (firmwareCheck ? " checked" : ""));
        // The channel number is asked for at the moment of the call, so the connect goes to
        // whichever channel the switch just made active. activeIndex must have been set by then,
        // as calling an empty std::function throws.
        connect_(activeIndex());
    }
    void BuildTiles() override { calls.push_back("tiles"); }
    void SetActiveTileHighlight(bool on) override {
        calls.push_back(on ? "highlight" : "lowlight");
    }
    void RedrawActiveTile() override { calls.push_back("redraw tile"); }
    TZtAattributes& AllChannelGraphSettings() override { return allGraph; }
    TZtdata& AllChannelData() override { return allData; }
    const TZtAattributes& ResultGraphSettings() override { return resultGraph; }
    void RedrawAllChannelGraph() override { calls.push_back("redraw all"); }
    // Leaves no trace in the log, so the exact call lists expected by the tests do not depend on
    // how often the view is announced as changed.
    void MultiChannelViewChanged() override {}
    void ShowRefusal(const std::string& text) override { refusals.push_back(text); }
    // Texts shown to the user when a request is turned down, kept apart from calls so that a
    // refusal does not disturb the expected order of steps.
    std::vector<std::string> refusals;

    std::function<std::int32_t()> activeIndex;
    // Requests in the order they arrived. Tests compare the whole list, so any new entry written
    // by a method above changes their expected values.
    std::vector<std::string> calls;
    // Check marks of the active channel's scan list, one per result. Each bind sets them all to
    // true again, so marks kept for a channel have to be restored after the bind.
    std::vector<bool> scanChecks;
    std::vector<bool> channelChecks;
    // Number of devices reported to the rules. It is separate from the simulated instruments, so a
    // test can report none while they still exist.
    std::int32_t devices = 0;
    TZtAattributes allGraph;
    TZtAattributes resultGraph;
    TZtdata allData;

private:
    DirectPage& page_;
    std::function<void(std::int32_t)> connect_;
    // Owns what the page points at, so the page must be unbound before the window is destroyed.
    std::unique_ptr<DirectChannel> parts_;
};

// Fixture that joins the simulated instruments and channel list of ChannelTest with a page, a fake
// window and the rules under test. Tests choose the number of instruments through Make, and 0 is
// enough where nothing has to be connected.
class MultiChannelTest : public ChannelTest {
protected:
    // n instruments, the channel list, the page and the rules with channel 1 shown.
    void Make(int instruments) {
        // Comes first because the channel list used below has to exist. The parameter hides the
        // inherited container of the same name, whose size TryConnect reads.
        Build(instruments);
        window = std::make_unique<FakeWindow>(page, [this](std::int32_t n) { TryConnect(n); });
        // Reads the list on every call instead of storing a number, so it follows each channel
        // switch.
        window->activeIndex = [this] { return channels->ActiveIndex(); };
        window->devices = instruments;
        multi = std::make_unique<MultiChannel>(*channels, page, *window);
        // Channel 1 is bound by hand, not through a selection, so no panel state has been kept for
        // any channel when a test begins. The log is cleared afterwards so that this bind does not
        // appear in the expected calls.
        window->BindActiveChannel(channels->GetChannel(1), false);
        window->calls.clear();
    }
    void TearDown() override {
        // The page lets go of the channel parts first, because the window owns them. The rules go
        // next as they were built on the window, and the base class clears its channels last.
        page.BindChannel(nullptr);
        multi.reset();
        window.reset();
        ChannelTest::TearDown();
    }

    // The window's connect procedure: only an instrument of that number answers.
    void TryConnect(std::int32_t n) {
        // With two instruments, 3 <= 2 fails for channel 3: nothing happens, no error is raised
        // and the channel stays not connected.
        if (n <= static_cast<std::int32_t>(instruments.size())) Connect(n);
    }

    // Declared before the page because members are initialised in this order and the page takes
    // the sink in its constructor.
    platform::RecordingMessageSink sink;
    DirectPage page{clock, sink};
    std::unique_ptr<FakeWindow> window;
    std::unique_ptr<MultiChannel> multi;
};

// Entry numbers, texts and channel counts have to agree in both directions, since the box works
// with entries and the channel list with counts.
TEST(ChannelCountBox, EntriesGiveTheirCounts) {
    struct Case {
        std::int32_t entry;
        const char* text;
        std::int32_t count;
    };
    const Case cases[] = {
        {0, "1 channel", 1},    {1, "2 channels", 2},   {2, "4 channels", 4},
        {3, "8 channels", 8},   {4, "12 channels", 12}, {5, "16 channels", 16},
        {6, "24 channels", 24},
    };
    ASSERT_EQ(ChannelCountEntries().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChannelCountEntries()[static_cast<std::size_t>(c.entry)], c.text);
        EXPECT_EQ(ChannelCountOfEntry(c.entry), c.count);
        EXPECT_EQ(EntryOfChannelCount(c.count), c.entry);
    }
    EXPECT_EQ(FirstChannelCountEntries(), std::vector<std::string>{"1 channel"});
    // A count without an entry of its own gives no value and is not rounded to a neighbour: 3 lies
    // between the entries for 2 and 4, and 25 is past the last one.
    for (std::int32_t count : {0, 3, 20, 25}) EXPECT_EQ(EntryOfChannelCount(count), std::nullopt);
    // The last entry is 6, so 7 is the first number past the end.
    EXPECT_THROW(ChannelCountOfEntry(7), platform::RangeError);
    EXPECT_THROW(ChannelCountOfEntry(-1), platform::RangeError);
}

// The count stays as it is when channel n is already in the list, even if it is not a count of the
// box: 3 channels and n = 3 stay at 3. Otherwise it steps up, so 9, 10 and 11 give 12, while 12
// itself gives 16. The result may be smaller than n, as 20 and 24 also give 16.
TEST(ChannelCountBox, GrowingRuleRoundsUpToTheNextCountOfTheBox) {
    struct Case {
        std::int32_t count;
        std::int32_t n;
        std::int32_t grown;
    };
    const Case cases[] = {
        {1, 1, 1},  {1, 2, 2},   {1, 3, 4},   {1, 4, 4},   {2, 5, 8},   {1, 8, 8},
        {2, 9, 12}, {2, 10, 12}, {2, 11, 12}, {2, 12, 16}, {2, 20, 16}, {4, 24, 16},
        {8, 8, 8},  {12, 9, 12}, {16, 3, 16}, {3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " channels, select " + std::to_string(c.n));
        EXPECT_EQ(GrowingChannelCount(c.count, c.n), c.grown);
    }
}

// A grid is columns, rows, tile width and tile height. The tile count picks a pair of numbers, and
// a panel wider than 1.6 times its height takes the larger one as its columns. Tile sizes are
// whole numbers rounded down: five tiles in 1000 x 300 get 3 columns of 1000 / 3 = 333. No tiles
// at all are laid out like one.
TEST(Tiles, ArrangementFollowsTheTileTableAndThePanelShape) {
    struct Case {
        std::int32_t n;
        std::int32_t width;
        std::int32_t height;
        TileGrid grid;
    };
    const Case cases[] = {
        {0, 500, 500, {1, 1, 500, 500}},
        {1, 500, 500, {1, 1, 500, 500}},
        {2, 1000, 300, {2, 1, 500, 300}},
        {2, 400, 600, {1, 2, 400, 300}},
        {3, 900, 300, {3, 1, 300, 300}},
        {4, 1000, 300, {2, 2, 500, 150}},
        {5, 1000, 300, {3, 2, 333, 150}},  // five tiles use the pair (2, 3)
        {6, 300, 900, {2, 3, 150, 300}},
        {8, 1000, 300, {4, 2, 250, 150}},  // wide panel
        {8, 400, 600, {2, 4, 200, 150}},   // tall panel
        {9, 900, 900, {3, 3, 300, 300}},
        {12, 1200, 600, {4, 3, 300, 200}},
        {16, 800, 800, {4, 4, 200, 200}},
        {20, 1000, 400, {5, 4, 200, 100}},
        {24, 1000, 500, {5, 5, 200, 100}},  // 24 tiles use (5, 5)
        {64, 800, 800, {8, 8, 100, 100}},
        // height * 1.6 equal to the width counts as tall
        {2, 800, 500, {1, 2, 800, 250}},
        {2, 801, 500, {2, 1, 400, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " tiles in " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        EXPECT_EQ(ArrangeTiles(c.n, c.width, c.height), c.grid);
    }
}

// Tiles count from 1 and a rectangle is left, top, width and height. In this 4 x 2 grid of 250 x
// 150 tiles, tile 5 has column (5 - 1) % 4 = 0 and row (5 - 1) / 4 = 1, which puts it at 0, 150.
TEST(Tiles, TilesFillTheGridRowByRow) {
    const TileGrid grid = ArrangeTiles(8, 1000, 300);
    EXPECT_EQ(PlaceTile(grid, 1), (TileRect{0, 0, 250, 150}));
    EXPECT_EQ(PlaceTile(grid, 4), (TileRect{750, 0, 250, 150}));
    EXPECT_EQ(PlaceTile(grid, 5), (TileRect{0, 150, 250, 150}));
    EXPECT_EQ(PlaceTile(grid, 8), (TileRect{750, 150, 250, 150}));
}

// The pair g and t selects the technique and with it the axis labels, graph style and z mode. In
// this table z mode 1 goes with the z label "index" and style 0, and the returned flag is true for
// cyclic galvanostatic alone. Labels are compared exactly, including the trailing space of
// "Potential ".
TEST(Tiles, GraphSetUpByTechnique) {
    struct Case {
        const char* name;
        std::int32_t g;
        std::int32_t t;
        bool inches;
        const char* x;
        const char* y;
        const char* z;
        const char* zUnit;
        std::int32_t style;
        std::int32_t zMode;
        bool cv;
    };
    const Case cases[] = {
        {"linear sweep", 0, 0, false, "Potential ", "Current", "index", "", 0, 1, false},
        {"cyclic galvanostatic", 1, 3, false, "Current", "Potential ", "index", "", 0, 1, true},
        {"chronoamperometry", 2, 0, false, "time", "Current", "index", "", 0, 1, false},
        {"chronopotentiometry", 2, 1, false, "time", "Potential ", "index", "", 0, 1, false},
        {"mixed mode", 2, 2, false, "time", "Current", "index", "", 0, 1, false},
        {"potentiometric stripping", 3, 4, false, "Potential ", "dt/dE", "", "", 0, 0, false},
        {"AC detection", 3, 5, false, "time", "Rs", "Cs", "F", 3, 0, false},
        // The pulse builder plots as the result view does: potential against current.
        {"pulse builder", 3, 7, false, "Potential ", "Current", "index", "", 0, 1, false},
        {"impedance", 4, 1, false, "10log(frequency) /Hz", "10log|Z| /ohm", "-phase /degrees", "",
         3, 0, false},
        // Galvanic corrosion keeps the tile's own kind 3, current-controlled.
        {"galvanic corrosion", 5, 5, false, "time", "Potential ", "index", "", 0, 1, false},
        {"Eoc monitor", 5, 0, false, "time", "Potential ", "index", "", 0, 1, false},
        {"rate monitor in mm", 5, 6, false, "time", "Rp", "Corrosion Rate", "mm/year", 3, 0, false},
        {"rate monitor in inches", 5, 6, true, "time", "Rp", "Corrosion Rate", "mpy", 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtAattributes graph;
        TZtdata container;
        // Starts from 0 so that an expected z mode of 1 can come only from the call below.
        container.ZMode = 0;
        const bool cv = SetupTileGraph(graph, container, c.g, c.t, c.inches);
        EXPECT_EQ(graph.mlegends.XaxisLabel, c.x);
        EXPECT_EQ(graph.mlegends.YaxisLabel, c.y);
        // An empty z in the table means that the label is not compared, which concerns the
        // potentiometric stripping row.
        if (*c.z != '\0') {
            EXPECT_EQ(graph.mlegends.ZaxisLabel, c.z);
        }
        EXPECT_EQ(graph.maxisoutlook.Zaxis.UnitText, c.zUnit);
        EXPECT_EQ(graph.mlegends.Graphstyle1, c.style);
        EXPECT_EQ(container.ZMode, c.zMode);
        EXPECT_EQ(cv, c.cv);
    }
}

// The same graph object is set up twice, because a tile can change its technique: each set-up has
// to write the transforms anew instead of relying on their defaults.
TEST(Tiles, ImpedanceTilesUseTheLogarithmicTransforms) {
    TZtAattributes graph;
    TZtdata container;
    SetupTileGraph(graph, container, 4, 0, false);
    EXPECT_EQ(graph.maxisoutlook.Xaxis.transform, ttransform::_logfreq);
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_logZ);
    EXPECT_EQ(graph.maxisoutlook.Zaxis.transform, ttransform::_degrees);
    // A later sweep tile starts again from linear axes.
    SetupTileGraph(graph, container, 0, 0, false);
    EXPECT_EQ(graph.maxisoutlook.Xaxis.transform, ttransform::_linear);
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_linear);
}

// Without Ctrl the box offers a single entry, so several channels can be chosen only after the
// full list has been asked for. Choosing an entry then has to bring the channel list, tabs, rows
// and bar into line with the new count.
TEST_F(MultiChannelTest, CtrlKeyPressOffersEveryCountAndAnEntrySetsIt) {
    Make(0);
    multi->channelcountboxKeyDown(false);
    EXPECT_EQ(multi->View().countItems, FirstChannelCountEntries());
    multi->channelcountboxKeyDown(true);
    EXPECT_EQ(multi->View().countItems, ChannelCountEntries());
    EXPECT_EQ(multi->View().countItem, 0);

    // The argument is the entry, not the count: entry 2 is "4 channels".
    multi->channelcountboxChange(2);
    const MultiChannelView& view = multi->View();
    EXPECT_EQ(channels->Count(), 4);
    EXPECT_TRUE(view.barVisible);
    EXPECT_FALSE(view.batchButtonEnabled);
    EXPECT_EQ(view.tabs, (std::vector<std::string>{"Ch 1", "Ch 2", "Ch 3", "Ch 4"}));
    ASSERT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.rows[3].caption, "ch 4");
    EXPECT_TRUE(view.rows[3].checked);
    // 17 for each row plus a fixed 24, which is 92 for four channels.
    EXPECT_EQ(view.channelViewHeight, 17 * 4 + 24);

    // Going back to one channel has to undo what the larger count changed, hiding the bar and
    // enabling the batch button again.
    multi->channelcountboxChange(0);
    EXPECT_EQ(channels->Count(), 1);
    EXPECT_FALSE(multi->View().barVisible);
    EXPECT_TRUE(multi->View().batchButtonEnabled);
    EXPECT_EQ(multi->View().tabs, std::vector<std::string>{"Ch 1"});
}

// A channel left out of the count is no longer polled: while it measures, the count stays.
TEST_F(MultiChannelTest, TheCountDoesNotGoBelowAMeasuringChannel) {
    Make(0);
    multi->channelcountboxKeyDown(true);
    multi->channelcountboxChange(2);
    ASSERT_EQ(channels->Count(), 4);
    // The state is set directly, so no instrument is needed to make channel 3 count as measuring.
    channels->GetChannel(3).SetState(ChannelState::Measuring);
    multi->channelcountboxChange(1);  // two channels
    EXPECT_EQ(channels->Count(), 4);
    // The box goes back to entry 2, "4 channels", so that it keeps matching the list after the
    // refusal.
    EXPECT_EQ(multi->View().countItem, 2);
    EXPECT_THAT(window->refusals, ElementsAre(testing::StartsWith("Channel 3 is measuring")));
    // Once the channel is idle the very same request goes through, so the refusal left nothing
    // locked.
    channels->GetChannel(3).SetState(ChannelState::Idle);
    multi->channelcountboxChange(1);
    EXPECT_EQ(channels->Count(), 2);
}

// Zero and negative counts leave the list at 2, whereas 30 is not refused but lowered to the
// largest count.
TEST_F(MultiChannelTest, CountsBelowOneAreIgnoredAndAboveTheBoxAreCut) {
    Make(0);
    multi->SetChannelCount(2);
    multi->SetChannelCount(0);
    multi->SetChannelCount(-3);
    EXPECT_EQ(channels->Count(), 2);
    multi->SetChannelCount(30);
    EXPECT_EQ(channels->Count(), kMaxChannelCount);
    EXPECT_EQ(multi->View().tabs.size(), 24u);
}

// The serials are set before the count is raised, since the new channels take them over from
// channel 1. Slots 1 and 32 lie far apart, so copying just the first few slots would fail here.
TEST_F(MultiChannelTest, NewChannelsTakeTheFirstChannelsSlotSerials) {
    Make(0);
    Tkxs_slotlist& first = channels->GetChannel(1).Despatcher().Port().SlotList();
    first.SetSlot(1, "KXA04001");
    first.SetSlot(32, "KXA04009");
    multi->SetChannelCount(4);
    for (std::int32_t c = 2; c <= 4; ++c) {
        SCOPED_TRACE(c);
        const Tkxs_slotlist& slots = channels->GetChannel(c).Despatcher().Port().SlotList();
        EXPECT_EQ(slots.Slot(1), "KXA04001");
        EXPECT_EQ(slots.Slot(32), "KXA04009");
    }
}

// The active channel is kept only if its number is below the new count. With channel 2 active, a
// count of 3 keeps it, but a count of 2 already goes back to channel 1 although channel 2 is still
// in the list.
TEST_F(MultiChannelTest, LoweringTheCountBelowTheActiveChannelSelectsChannelOne) {
    struct Case {
        std::int32_t active;
        std::int32_t lowered;
        std::int32_t after;
    };
    const Case cases[] = {{3, 2, 1}, {2, 2, 1}, {1, 2, 1}, {4, 3, 1}, {2, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.active) + " active, count " +
                     std::to_string(c.lowered));
        Make(0);
        multi->SetChannelCount(4);
        multi->SelectChannel(c.active);
        multi->SetChannelCount(c.lowered);
        EXPECT_EQ(multi->GetActiveChannelIndex(), c.after);
        EXPECT_EQ(channels->Count(), c.lowered);
        EXPECT_EQ(multi->View().tabIndex, c.after - 1);
        // Each case needs a new channel list, so the fixture is taken down and set up by hand. The
        // loop ends with a set-up fixture because the framework calls TearDown once more after the
        // body, and resetting the empty pointers again does nothing.
        TearDown();
        SetUp();
    }
}

// Channel 10 with a list of 2 grows the list to 12, the next count of the box, and the box moves
// to that entry. Tab indexes count from 0, so channel 10 is tab 9.
TEST_F(MultiChannelTest, SelectingBeyondTheListGrowsItByTheBoxsCounts) {
    Make(0);
    multi->SetChannelCount(2);
    multi->SelectChannelGrowing(10);
    EXPECT_EQ(channels->Count(), 12);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 10);
    EXPECT_EQ(multi->View().countItems[static_cast<std::size_t>(multi->View().countItem)],
              "12 channels");
    EXPECT_EQ(multi->View().tabIndex, 9);

    const std::int32_t entry = multi->View().countItem;
    // 20 is beyond what the growing rule gives, yet the list ends with exactly 20 channels so that
    // the selected one exists. The tabs stop at 16 and the box still shows "12 channels".
    multi->SelectChannelGrowing(20);
    EXPECT_EQ(channels->Count(), 20);
    EXPECT_EQ(multi->View().tabs.size(), 16u);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 20);
    EXPECT_EQ(multi->View().countItem, entry);  // 20 has no entry of its own

    // A channel the list already has is selected without a count change.
    multi->SelectChannelGrowing(3);
    EXPECT_EQ(channels->Count(), 20);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 3);
}

// The direct page's settings travel with their channel; a negative DAC output is kept with
// its sign, rounded to whole volts, and does not stop the switch.
TEST_F(MultiChannelTest, SwitchingChannelsCarriesTheDirectPageSettings) {
    Make(2);
    multi->SetChannelCount(2);
    Connect(1);
    Connect(2);
    // Connecting exchanges frames of its own. They are dropped here so that the check at the end
    // sees only what the channel switches sent.
    frames.clear();
    // Asking for result 3 brings the list to three results, so binding channel 1 again gives a
    // scan list of three items for the kept marks.
    channels->GetChannel(1).ResultList().GetResult(3);
    page.ApplyInstrumentCapabilities();
    DirectControls& controls = page.Controls();
    controls.potentialV = 0.125;
    controls.filter = 4;
    controls.stability = 2;
    controls.analogOut1V = -3.4;
    controls.analogOut2V = 2.6;
    controls.digitalOut = {true, false, true};
    controls.muxChannel = 17;
    window->scanChecks = {true, false, true};
    window->channelChecks = {false, true};

    multi->SelectChannel(2);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 2);
    const ChannelPanelState kept = multi->PanelState(1);
    EXPECT_TRUE(kept.valid);
    // -3.4 is kept as -3 and 2.6 as 3: rounded to the nearest whole volt with the sign preserved.
    EXPECT_EQ(kept.dac1V, -3);
    EXPECT_EQ(kept.dac2V, 3);
    // Item i of a check list is bit i of its mask: checked, unchecked, checked gives 101 in
    // binary, and the channel list with just its second item checked gives 10.
    EXPECT_EQ(kept.scanMask, 0b101u);
    EXPECT_EQ(kept.channelMask, 0b10u);
    // A state becomes valid when its channel is left, not when it is entered, so channel 2 has
    // nothing to restore yet.
    EXPECT_FALSE(multi->PanelState(2).valid);

    // Channel 2 has never been left: the page keeps what it shows until it is changed.
    controls.potentialV = -0.5;
    controls.filter = 0;
    controls.stability = 0;
    controls.analogOut1V = 1;
    controls.digitalOut = {false, false, false};
    window->scanChecks = {false, false, false};
    window->channelChecks = {true, true};

    multi->SelectChannel(1);
    EXPECT_EQ(controls.potentialV, 0.125);
    EXPECT_EQ(controls.filter, 4);
    EXPECT_EQ(controls.stability, 2);
    // The restore brings back the rounded value, not the -3.4 that was entered.
    EXPECT_EQ(controls.analogOut1V, -3);
    EXPECT_EQ(controls.analogOut2V, 3);
    EXPECT_EQ(controls.digitalOut, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(controls.muxChannel, 17);
    // Binding channel 1 has just set all three marks to true, so this result shows that the kept
    // marks are put back after the bind.
    EXPECT_EQ(window->scanChecks, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(window->channelChecks, (std::vector<bool>{false, true}));
    // The updating flag must be down again after a restore, or the page would go on treating
    // changes as its own.
    EXPECT_FALSE(page.ControlsUpdating);

    // The second visit to channel 2 does restore, because leaving it above kept the values entered
    // there.
    multi->SelectChannel(2);
    EXPECT_EQ(controls.potentialV, -0.5);
    EXPECT_EQ(controls.filter, 0);
    // The restores sent nothing to either instrument.
    EXPECT_TRUE(frames.empty());
}

// The range is checked before anything else happens. A refused selection makes no window call,
// keeps no panel state for the channel being left and does not grow the list. 25 is refused even
// by the growing selection, as the window ends at 24.
TEST_F(MultiChannelTest, ChannelsOutsideTheWindowsAreRefusedWithNothingChanged) {
    Make(0);
    multi->SetChannelCount(2);
    for (std::int32_t i : {0, -1, 25}) {
        SCOPED_TRACE(i);
        EXPECT_THAT(
            [&] { multi->SelectChannel(i); },
            testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                "channel " + std::to_string(i) + " is outside the window's channels 1 to 24")));
        EXPECT_THROW(multi->SelectChannelGrowing(i), platform::RangeError);
    }
    EXPECT_EQ(channels->Count(), 2);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 1);
    EXPECT_TRUE(window->calls.empty());
    EXPECT_FALSE(multi->PanelState(1).valid);
}

// Selecting the channel that is already active stores its page settings but asks nothing of the
// window. A real switch unbinds the old channel before it binds and then shows the new one.
TEST_F(MultiChannelTest, SelectingTheActiveChannelOnlyKeepsItsSettings) {
    Make(0);
    multi->SetChannelCount(2);
    page.Controls().potentialV = 0.25;
    multi->SelectChannel(1);
    EXPECT_TRUE(window->calls.empty());
    EXPECT_EQ(multi->PanelState(1).potentialV, 0.25);

    multi->SelectChannel(2);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"unbind 1", "bind 2", "show 2"}));
}

// The caption names the mode that a click leads to, not the present one: it reads "Multiview"
// while the single view is shown.
TEST_F(MultiChannelTest, ViewModeSwitchesPagesAndCaption) {
    Make(0);
    multi->SetChannelCount(4);
    EXPECT_EQ(multi->View().viewModeCaption, "Multiview");
    EXPECT_FALSE(multi->View().allChannelPageShown);

    multi->SpeedButtonsingleviewClick();
    MultiChannelView view = multi->View();
    EXPECT_TRUE(multi->MultiView());
    EXPECT_EQ(view.viewModeCaption, "Singleview");
    EXPECT_TRUE(view.allChannelPageShown);
    // While the all-channel page is up, none of the ordinary tabs may be left showing.
    EXPECT_FALSE(view.resultTab || view.dataTab || view.escanTab || view.allChannelTab);
    EXPECT_TRUE(view.tilesVisible);
    // The tiles have to be built before one of them can be highlighted.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"tiles", "highlight", "channel scans 1"}));

    // A count change in the multi view keeps it and rebuilds the tiles.
    window->calls.clear();
    multi->channelcountboxKeyDown(true);
    multi->channelcountboxChange(3);
    EXPECT_TRUE(multi->View().allChannelPageShown);
    EXPECT_EQ(window->calls, std::vector<std::string>{"tiles"});

    multi->SpeedButtonsingleviewClick();
    view = multi->View();
    EXPECT_FALSE(multi->MultiView());
    EXPECT_EQ(view.viewModeCaption, "Multiview");
    EXPECT_FALSE(view.allChannelPageShown);
    EXPECT_TRUE(view.resultTab && view.dataTab);
    // The return to the single view does not simply show every tab: these two stay hidden.
    EXPECT_FALSE(view.escanTab || view.allChannelTab);

    multi->SpeedButtonmaximizeClick();
    EXPECT_EQ(multi->View().maximizeCaption, "Restore");
    EXPECT_FALSE(multi->View().leftPagesVisible);
    multi->SpeedButtonmaximizeClick();
    EXPECT_EQ(multi->View().maximizeCaption, "Maximize");
    EXPECT_TRUE(multi->View().leftPagesVisible);
}

// The highlight calls carry no channel number and act on the active tile. The old highlight
// therefore has to go off before the switch and the new one on after it, or the wrong tile would
// change. A click with false as its second argument selects nothing.
TEST_F(MultiChannelTest, TileClickSelectsItsChannelWithTheHighlightMoved) {
    Make(0);
    multi->SetChannelCount(4);
    multi->TileClicked(3, false);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 1);
    multi->TileClicked(3, true);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 3);
    EXPECT_EQ(multi->View().tabIndex, 2);
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"lowlight", "unbind 1", "bind 3", "show 3", "highlight"}));
}

TEST_F(MultiChannelTest, AllInOneShowsEveryChannelsLastResultAsChecked) {
    Make(0);
    multi->SetChannelCount(3);
    for (std::int32_t c = 1; c <= 3; ++c) {
        TkxResultlist& results = channels->GetChannel(c).ResultList();
        // The point goes into result 2, the last one, so a graph built from the first result would
        // have no point to show.
        results.GetResult(2).Append(c, 10.0L * c, 0);
    }
    // Brings the graph to five lines, two more than there are channels. The expected three show
    // that lines left from an earlier, larger set are removed.
    window->allData.GetLine(5);
    window->resultGraph.mlegends.XaxisLabel = "time";
    window->resultGraph.maxisoutlook.Xaxis.SetUnit("s");
    window->resultGraph.mlegends.YaxisLabel = "Current";
    window->resultGraph.maxisoutlook.Yaxis.SetUnit("A");

    // List items count from 0, so this unchecks channel 2. Its data are still copied into the
    // graph, only its line is made invisible.
    multi->allchanListViewClick(1, false);
    multi->chandisplayComboBoxChange(1);

    TZtdata& data = window->allData;
    ASSERT_EQ(data.LineCount(), 3);
    for (std::int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(data.GetLine(c)->Count(), 1);
        // Reads value 2 of point 1, both counted from 1: the y value 10 * c appended above.
        EXPECT_EQ(data.GetLine(c)->Get(2, 1), 10.0L * c);
        EXPECT_EQ(data.GetLine(c)->Visible, c != 2);
    }
    EXPECT_EQ(window->allGraph.mlegends.XaxisLabel, "time");
    EXPECT_EQ(window->allGraph.maxisoutlook.Yaxis.UnitText, "A");
    EXPECT_TRUE(multi->View().allChannelGraphVisible);
    EXPECT_FALSE(multi->View().tilesVisible);
    EXPECT_EQ(window->calls.back(), "redraw all");

    // New data refresh the graph only while it is on top.
    window->calls.clear();
    multi->ChannelsChanged(false);
    EXPECT_TRUE(window->calls.empty());
    multi->ChannelsChanged(true);
    EXPECT_EQ(window->calls, std::vector<std::string>{"redraw all"});
}

// The range code picks the text, each step from 0 to 3 being ten times smaller, from 10A down to
// 10mA. Overload marks follow in a fixed order: 0x20 gives Eovl, 0x04 with 0x10 gives Iovl and
// Aovl, and 0xFF gives all three. Rows count from 0, so channel 2 is row 1.
TEST_F(MultiChannelTest, StatusLineTellsValuesRangeOverloadsAndLinkState) {
    Make(1);
    multi->SetChannelCount(2);
    struct Case {
        std::uint8_t status;
        std::uint8_t range;
        const char* rangeColumn;
    };
    const Case cases[] = {
        {0x00, 2, "CR=100mA"},
        {0x20, 3, "CR=10mA Eovl"},
        {0x04 | 0x10, 0, "CR=10A Iovl Aovl"},
        {0xFF, 1, "CR=1A Eovl Iovl Aovl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeColumn);
        PointRecord record;
        record.currentRange = c.range;
        record.status = c.status;
        channels->GetChannel(2).DataManager().AddRawPoint(record);
        multi->UpdateChannelStatusLine(2);
        const std::array<std::string, 4>& columns = multi->View().rows[1].columns;
        EXPECT_THAT(columns[0], testing::StartsWith("E = "));
        EXPECT_THAT(columns[1], testing::StartsWith("I = "));
        EXPECT_EQ(columns[2], c.rangeColumn);
        EXPECT_EQ(columns[3], "not connected");
    }
    // A cyclic scan's records carry the cycle in the bytes of an idle reading's gains: the
    // line converts the measured values alone, from the first cycle to the last, also once the
    // run ended in the poll that brought the record (before, it then took the cycle for gains).
    Ttorvane0& second = channels->GetChannel(2);
    std::array<std::string, 4> firstCycle;
    PointRecord record;
    record.firstWord = 40000;
    record.secondWord = 20000;
    record.currentRange = 5;
    // 300 does not fit in one byte, so the run also covers cycles that fill both bytes of the
    // number.
    for (const std::uint16_t cycle : {0, 3, 16, 300}) {
        SCOPED_TRACE(cycle);
        record.SetCycleNumber(cycle);
        second.SetState(ChannelState::Measuring);
        second.DataManager().AddRawPoint(record);
        // The second pass changes the state without adding a record, as when a run ends with the
        // poll that delivered its last point.
        for (const ChannelState state : {ChannelState::Measuring, ChannelState::Idle}) {
            second.SetState(state);
            ASSERT_NO_THROW(multi->UpdateChannelStatusLine(2));
            const std::array<std::string, 4>& columns = multi->View().rows[1].columns;
            // Cycle 0 supplies the reference texts. The later cycles carry the same raw values and
            // must give the same potential and current.
            if (cycle == 0) firstCycle = columns;
            EXPECT_EQ(columns[0], firstCycle[0]);
            EXPECT_EQ(columns[1], firstCycle[1]);
        }
    }
    // The idle reading's bytes are its gains.
    record.SetCycleNumber(0x0101);
    second.DataManager().BoosterTypeRecord(record);
    multi->UpdateChannelStatusLine(2);
    EXPECT_NE(multi->View().rows[1].columns[1], firstCycle[1]);
    Connect(1);
    multi->UpdateChannelStatusLine(1);
    EXPECT_EQ(multi->View().rows[0].columns[3], "Direct mode");
    // Rows the list does not show are left alone.
    multi->UpdateChannelStatusLine(3);
    EXPECT_EQ(channels->Count(), 2);
}

// List item 1 becomes result 2, as the current index counts from 1. The highlight is taken off
// before the selection and put back after it.
TEST_F(MultiChannelTest, ChannelScanListPicksAndShowsResults) {
    Make(0);
    multi->SetChannelCount(2);
    TkxResultlist& results = channels->GetChannel(1).ResultList();
    results.GetResult(3);
    multi->channelCheckListBoxClick(1);
    EXPECT_EQ(results.CurrentIndex, 2);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"lowlight", "select scan 1", "highlight"}));

    // Five marks for three results: the surplus must be ignored. Asking for result 4 or 5 would
    // create it, which the count check below would notice.
    multi->channelCheckListBoxClickCheck({true, false, true, false, false});
    EXPECT_TRUE(results.GetResult(1).Visible);
    EXPECT_FALSE(results.GetResult(2).Visible);
    EXPECT_TRUE(results.GetResult(3).Visible);
    EXPECT_EQ(results.Count(), 3);

    // A measuring channel keeps its current result.
    channels->GetChannel(1).SetState(ChannelState::Measuring);
    // Item 0 would make result 1 current, so an index still at 2 shows that the click was ignored.
    multi->channelCheckListBoxClick(0);
    EXPECT_EQ(results.CurrentIndex, 2);
}

// Each channel is made active before its connect, because the window connects whichever channel is
// active. Channel 1 is active already, so its turn has no unbind or bind. A plain "connect" in the
// log means that no firmware check was requested, and the last channel connected stays selected.
TEST_F(MultiChannelTest, ConnectAllConnectsEveryChannelInOrderWithoutFirmwareCheck) {
    Make(3);
    multi->SetChannelCount(3);
    multi->SpeedButtonconnectallClick();
    for (std::int32_t c = 1; c <= 3; ++c)
        EXPECT_EQ(channels->GetChannel(c).State(), ChannelState::Idle) << c;
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{
                  "lowlight", "highlight", "connect",                                  //
                  "lowlight", "unbind 1", "bind 2", "show 2", "highlight", "connect",  //
                  "lowlight", "unbind 2", "bind 3", "show 3", "highlight", "connect"}));
    EXPECT_EQ(multi->GetActiveChannelIndex(), 3);
    EXPECT_EQ(multi->View().tabIndex, 2);
    EXPECT_FALSE(multi->View().connectAllDown);
}

TEST_F(MultiChannelTest, ConnectAllStopsAtAFailedConnectOrWithoutDevices) {
    // Two instruments for three channels: the third connect fails and ends the loop.
    Make(2);
    multi->SetChannelCount(3);
    channels->GetChannel(1).SetState(ChannelState::Idle);  // already connected: skipped
    multi->SpeedButtonconnectallClick();
    EXPECT_EQ(channels->GetChannel(2).State(), ChannelState::Idle);
    EXPECT_EQ(channels->GetChannel(3).State(), ChannelState::NotConnected);
    // Channel 1 is skipped and channels 2 and 3 are each tried once. The failed try counts too,
    // since the window logs the request before the outcome is known.
    EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "connect"), 2);

    window->calls.clear();
    // Channel 3 is still not connected, so it is the missing devices that keep the loop from
    // trying it.
    window->devices = 0;
    multi->SpeedButtonconnectallClick();
    EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "connect"), 0);
}

// The box merely sets the flag on the channel list. The start itself sends one R frame to each
// instrument, in channel order, and leaves both channels measuring.
TEST_F(MultiChannelTest, SyncBoxArmsTheSynchronisedStartOfBothInstruments) {
    Make(2);
    multi->SetChannelCount(2);
    Connect(1);
    Connect(2);
    multi->CheckBoxsyncchannelsClick(true);
    EXPECT_TRUE(channels->SynchronisedStart);
    frames.clear();
    multi->StartSynchronised();
    EXPECT_EQ(FramesWith('R'), (std::vector<std::string>{"1 R", "2 R"}));
    EXPECT_EQ(channels->GetChannel(1).State(), ChannelState::Measuring);
    EXPECT_EQ(channels->GetChannel(2).State(), ChannelState::Measuring);

    multi->CheckBoxsyncchannelsClick(false);
    EXPECT_FALSE(channels->SynchronisedStart);
    multi->CheckBoxsyncchannelsClick(true);
    // A synchronised start needs more than one channel, so asking for a single one clears both the
    // flag on the list and the mark in the view.
    multi->SetChannelCount(1);
    EXPECT_FALSE(channels->SynchronisedStart);
    EXPECT_FALSE(multi->View().syncChecked);
}

}  // namespace
