/*
 * Drives a tile panel, a multi-channel bar, a channel count box and an all-channel page with
 * synthetic events over real channel rules and simulated ports. The fixture builds a channel list,
 * lays the rules over it and binds the panel to both. A press on a tile goes through the panel's
 * callback into the rules, and the rules reach the panel again through a stub window that forwards
 * rebuilds and highlights. Tiles, channels and results count from 1 here, while list rows, tabs
 * and combo box items count from 0. The panel keeps plain pointers to the channels and rules, so
 * it has to be unbound before they go.
 */
#include "app/ui/tile_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/direct_page.h"
#include "app/multi_channel.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/scan_list_widget.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/link_host.h"
#include "instrument/usb_com1.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/message_sink.h"
#include "tests/support/channel_program_state.h"
#include "tests/support/temp_dir.h"

namespace {

// The main window as far as the tiles and the bar need it: the tile highlight and rebuild go
// to the panel, everything else is left out.
class TileWindow : public IMultiChannelWindow {
public:
    // Keeps the panel's address without owning it; the panel must outlive the window or be
    // replaced through UsePanel first.
    explicit TileWindow(Ttilepanel& panel) : panel_(&panel) {}

    void UnbindActiveChannel(Ttorvane0&) override {}
    void BindActiveChannel(Ttorvane0&, bool) override {}
    void ShowActiveChannel(Ttorvane0&) override {}
    void BindChannelScanList(Ttorvane0&) override {}
    std::vector<bool> ScanListChecks() override { return {}; }
    void SetScanListChecks(const std::vector<bool>&) override {}
    std::vector<bool> ChannelScanListChecks() override { return {}; }
    void SetChannelScanListChecks(const std::vector<bool>&) override {}
    void SelectScanListItem(std::int32_t) override {}
    std::int32_t DeviceCount() override { return 0; }
    void ConnectActiveChannel(bool) override {}
    void BuildTiles() override { panel_->BuildTiles(); }
    void SetActiveTileHighlight(bool on) override { panel_->SetActiveLolited(on); }
    void RedrawActiveTile() override { panel_->RedrawActiveTile(); }
    // Redirects the later rebuild and highlight calls to another panel, for a test whose page
    // brings its own. The caller has to point back to a living panel before that page is
    // destroyed.
    void UsePanel(Ttilepanel& panel) { panel_ = &panel; }
    TZtAattributes& AllChannelGraphSettings() override { return graph_; }
    TZtdata& AllChannelData() override { return data_; }
    const TZtAattributes& ResultGraphSettings() override { return graph_; }
    void RedrawAllChannelGraph() override {}
    void MultiChannelViewChanged() override {}
    void ShowRefusal(const std::string&) override {}

private:
    Ttilepanel* panel_;
    // One settings object serves both the all-channel graph and the result graph, so a change made
    // through the first getter shows in the second.
    TZtAattributes graph_;
    TZtdata data_;
};

// A channel list without instruments, the multi-channel rules over it and the tile panel
// bound to both, in a temporary program folder.
class TilePanelTest : public ::testing::Test {
protected:
    // The order matters: the rules take a reference to the channel list, and the panel takes
    // pointers to both, so each is made before what uses it. The options are loaded from the
    // temporary folder, so no user's settings enter the test.
    TilePanelTest() {
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
        EXPECT_TRUE(ProgramDataHandlingOptions().Load(temp.Path()).empty());
        channels = std::make_unique<Tchannels>(ChannelServices{clock, PortLibraries{d2xx}, host,
                                                               ProgramParameterFramework(),
                                                               ProgramChoiceLists(), temp.Path()});
        multi = std::make_unique<MultiChannel>(*channels, page, window);
        panel.Bind(channels.get(), multi.get());
        // Only the left button passes true to the rules. The other buttons are reported as well,
        // and it is left to the rules to ignore them.
        panel.OnTile = [this](std::int32_t n, Qt::MouseButton button) {
            multi->TileClicked(n, button == Qt::LeftButton);
        };
    }
    // Takes things down in reverse. The panel drops its pointers while their targets still live,
    // then the rules go before the channel list they refer to, and the program-wide state is reset
    // once no channel is left.
    ~TilePanelTest() override {
        panel.Bind(nullptr, nullptr);
        multi.reset();
        channels.reset();
        ResetChannelProgramState();
    }

    // n channels, each with a cyclic sweep of its own height in its first result.
    void ChannelsWithData(std::int32_t n) {
        multi->SetChannelCount(n);
        for (std::int32_t c = 1; c <= n; ++c) {
            TD_result& result = channels->GetChannel(c).ResultList().GetResult(1);
            for (int k = 0; k <= 200; ++k) {
                // Up from -0.5 at k = 0 to 0.5 at k = 100, then back: k = 101 gives 0.49 and k =
                // 200 gives -0.5 again.
                const double e = k <= 100 ? -0.5 + k * 0.01 : 1.5 - k * 0.01;
                // The offset changes sign with the sweep direction, which opens the curve into a
                // loop. At e = 0 channel 1 has 0.3e-6 on the way up and -0.3e-6 on the way back;
                // channel 4 has four times that, so the tiles can be told apart.
                const double i = 1e-6 * c * (std::sinh(4 * e) + (k <= 100 ? 0.3 : -0.3));
                result.Append(e, i, k);
            }
        }
    }

    void Press(QWidget* tile, Qt::MouseButton button) {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, tile->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(tile, &press);
        // The held buttons are empty here because Qt reports the state after the event, when the
        // button is already up.
        QMouseEvent release(QEvent::MouseButtonRelease, at, tile->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &release);
        QApplication::processEvents();
    }

    // For looking at the picture by hand: KELVO_SCREENSHOT_DIR names the folder to write to.
    static void Save(QWidget& widget, const char* name) {
        // The grab renders the widget even when it was never shown, and runs on every call, so
        // painting is exercised also when no folder is named.
        const QPixmap shot = widget.grab();
        EXPECT_FALSE(shot.isNull());
        if (const char* folder = std::getenv("KELVO_SCREENSHOT_DIR"))
            shot.save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    }

    // Declaration order is construction order: the simulated driver and the page need the clock,
    // and the window needs the panel. The channels and rules stand last and so would be destroyed
    // first.
    TempDir temp;
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    NullLinkHost host;
    platform::RecordingMessageSink sink;
    DirectPage page{clock, sink};
    Ttilepanel panel;
    TileWindow window{panel};
    std::unique_ptr<Tchannels> channels;
    std::unique_ptr<MultiChannel> multi;
};

TEST_F(TilePanelTest, UncheckedChannelsGetNoTileAndAClickSelectsTheTilesChannel) {
    ChannelsWithData(4);
    panel.resize(800, 600);
    // The row index counts from 0, so this unticks channel 2. Tiles 1, 2 and 3 then show channels
    // 1, 3 and 4.
    multi->allchanListViewClick(1, false);

    ASSERT_EQ(panel.TileCount(), 3);
    EXPECT_EQ(panel.TileChannel(1), 1);
    EXPECT_EQ(panel.TileChannel(2), 3);
    EXPECT_EQ(panel.TileChannel(3), 4);
    EXPECT_EQ(panel.Tile(2)->Graphattributes().mlegends.TitleLabel, "Ch 3");
    // The tile draws from the container held by its channel's result list; a channel without a
    // tile has none.
    EXPECT_EQ(panel.Tile(2)->DataContainer(), channels->GetChannel(3).ResultList().TileContainer());
    EXPECT_EQ(channels->GetChannel(2).ResultList().TileContainer(), nullptr);
    EXPECT_EQ(panel.IndexOfTile(panel.Tile(3)), 3);
    EXPECT_EQ(panel.IndexOfTile(nullptr), -1);

    Press(panel.Tile(2), Qt::RightButton);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 1);
    Press(panel.Tile(2), Qt::LeftButton);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 3);
    EXPECT_TRUE(panel.Tile(2)->Graphattributes().mcoloretc.lolited());
    EXPECT_FALSE(panel.Tile(1)->Graphattributes().mcoloretc.lolited());

    // The click's handler may rebuild the tiles, freeing the tile that was clicked.
    panel.OnTile = [this](std::int32_t n, Qt::MouseButton) {
        panel.BuildTiles();
        // The number was passed by value, so it still holds after the rebuild. The third tile
        // belongs to channel 4, as channel 2 is still unticked.
        multi->TileClicked(n, true);
    };
    Press(panel.Tile(3), Qt::LeftButton);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 4);
}

TEST_F(TilePanelTest, TilesFollowThePanelsShape) {
    ChannelsWithData(8);
    panel.resize(1000, 300);
    // Qt holds back resize events while a widget is hidden, so the panel must be visible for the
    // second resize below to lay out the tiles without another BuildTiles.
    panel.show();
    panel.BuildTiles();
    ASSERT_EQ(panel.TileCount(), 8);
    EXPECT_EQ(panel.Grid(), (TileGrid{4, 2, 250, 150}));
    // The last tile is in column 4, row 2: x = 3 * 250 and y = 1 * 150.
    EXPECT_EQ(panel.Tile(8)->geometry(), QRect(750, 150, 250, 150));

    panel.resize(400, 600);
    EXPECT_EQ(panel.Grid(), (TileGrid{2, 4, 200, 150}));
    EXPECT_EQ(panel.Tile(8)->geometry(), QRect(200, 450, 200, 150));
}

// A tile redraws its whole picture at every poll of a run on a time axis; folding the
// extremes of a long noisy line row by row took a core with four tiles.
TEST_F(TilePanelTest, TilesDrawLongLinesThin) {
    ChannelsWithData(2);
    panel.BuildTiles();
    ASSERT_EQ(panel.TileCount(), 2);
    // Adds a third tile by the direct way, so the loop covers tiles from BuildTiles and from
    // AddTile alike.
    panel.AddTile(channels->GetChannel(1).ResultList(), 1);
    for (std::int32_t k = 1; k <= panel.TileCount(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(panel.Tile(k)->ThinLongLines);
    }
}

TEST_F(TilePanelTest, ClearingFreesTheChannelsTileContainersAndTwentyFourIsTheLimit) {
    ChannelsWithData(2);
    panel.BuildTiles();
    EXPECT_NE(channels->GetChannel(1).ResultList().TileContainer(), nullptr);
    panel.ClearTiles();
    EXPECT_EQ(panel.TileCount(), 0);
    EXPECT_EQ(channels->GetChannel(1).ResultList().TileContainer(), nullptr);
    EXPECT_EQ(channels->GetChannel(2).ResultList().TileContainer(), nullptr);

    TkxResultlist& results = channels->GetChannel(1).ResultList();
    // The same result list is added each time, so the limit counts tiles and not distinct
    // channels; calls beyond it add nothing.
    for (int k = 0; k < 30; ++k) panel.AddTile(results, 1);
    EXPECT_EQ(panel.TileCount(), Ttilepanel::kMaxTiles);
}

// Mostly a picture test: it checks that both grabs succeed and that eight tiles stand at the end.
TEST_F(TilePanelTest, FourAndEightTilesWithData) {
    ChannelsWithData(4);
    panel.resize(900, 600);
    panel.BuildTiles();
    multi->chanTabControlChange(1);
    Save(panel, "tiles4.png");

    ChannelsWithData(8);
    panel.resize(1200, 500);
    panel.BuildTiles();
    panel.SetActiveLolited(true);
    Save(panel, "tiles8.png");
    EXPECT_EQ(panel.TileCount(), 8);
}

TEST_F(TilePanelTest, BarRunsTheRulesOnlyForUserActions) {
    multi->SetChannelCount(4);
    MultiChannelBar bar(*multi, sink);
    bar.Tabs()->PortOpen = [](std::int32_t channel) { return channel == 2; };
    bar.Refresh();
    ASSERT_EQ(bar.Tabs()->count(), 4);
    EXPECT_EQ(bar.Tabs()->tabText(3), "Ch 4");
    EXPECT_FALSE(bar.isHidden());

    // Emitting the signal stands for the user's click. Tab index 2 is channel 3.
    Q_EMIT bar.Tabs()->tabBarClicked(2);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 3);
    EXPECT_EQ(bar.Tabs()->currentIndex(), 2);

    bar.SyncBox()->click();
    EXPECT_TRUE(channels->SynchronisedStart);
    bar.ViewButton()->click();
    EXPECT_EQ(bar.ViewButton()->text(), "Singleview");
    bar.MaximizeButton()->click();
    EXPECT_EQ(bar.MaximizeButton()->text(), "Restore");
    bar.resize(700, bar.sizeHint().height());
    Save(bar, "multi_channel_bar.png");

    // Showing the view again runs nothing.
    multi->SelectChannel(1);
    // The refresh moves the tab from index 2 to 0 by program; that move must not come back to the
    // rules as a user's choice.
    bar.Refresh();
    EXPECT_EQ(bar.Tabs()->currentIndex(), 0);
    EXPECT_EQ(multi->GetActiveChannelIndex(), 1);

    multi->SetChannelCount(1);
    bar.Refresh();
    EXPECT_TRUE(bar.isHidden());
    // The box was ticked above, so going back to one channel has to clear it too.
    EXPECT_FALSE(bar.SyncBox()->isChecked());
}

TEST_F(TilePanelTest, CountBoxOffersEveryCountOnCtrlAndSetsTheChosenOne) {
    ChannelCountBox box(*multi, sink);
    int changes = 0;
    box.OnChanged = [&] { ++changes; };
    box.show();
    EXPECT_EQ(box.count(), 1);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&box, &plain);
    EXPECT_EQ(box.count(), 1);
    // Ctrl alone, and a key with Ctrl held.
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Press& p :
         {Press{Qt::Key_Control, Qt::NoModifier}, Press{Qt::Key_D, Qt::ControlModifier}}) {
        QKeyEvent ctrl(QEvent::KeyPress, p.key, p.modifiers);
        // Emptied before each key, so the seven entries must come from this key press and not from
        // the pass before.
        box.clear();
        multi->SetChannelCount(1);
        QApplication::sendEvent(&box, &ctrl);
        ASSERT_EQ(box.count(), 7);
        EXPECT_EQ(box.itemText(6), "24 channels");
        EXPECT_EQ(box.currentIndex(), 0);
    }

    // Entry 3 stands for 8 channels: the index is a place in the list, not the count itself.
    Q_EMIT box.activated(3);
    EXPECT_EQ(channels->Count(), 8);
    EXPECT_EQ(box.currentIndex(), 3);
    // The counter runs from the top of the test, so it takes in the key loop as well as this
    // choice.
    EXPECT_EQ(changes, 3);
}

TEST_F(TilePanelTest, AllChannelPageShowsTheRowsAndRunsTheRulesForUserChanges) {
    ChannelsWithData(4);
    // This local page hides the fixture's member of the same name, which the rules were built
    // with.
    AllChannelPage page(*multi, sink);
    page.TilePanel()->Bind(channels.get(), multi.get());
    // Without this the rules would go on rebuilding the fixture's panel, and the page's own tiles
    // would not follow the unticked row below.
    window.UsePanel(*page.TilePanel());
    page.resize(900, 700);
    page.show();
    multi->SpeedButtonsingleviewClick();
    for (std::int32_t n = 1; n <= 4; ++n) multi->UpdateChannelStatusLine(n);
    page.Refresh();

    QTreeWidget* list = page.ListView();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(2)->text(0), "ch 3");
    EXPECT_EQ(list->topLevelItem(2)->text(4), "not connected");
    // The list's height follows its rows: 17 for each of four, plus 24, makes 92.
    EXPECT_EQ(list->height(), 17 * 4 + 24);
    EXPECT_TRUE(page.TilePanel()->isVisible());
    EXPECT_EQ(page.TilePanel()->TileCount(), 4);
    Save(page, "all_channel_page.png");

    // The user unticks channel 2: three tiles remain.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // The rules count rows from 1, so item 1 of the list is row 2 here.
    EXPECT_FALSE(multi->RowChecked(2));
    EXPECT_EQ(page.TilePanel()->TileCount(), 3);

    // QComboBox emits activated for user choices and not for setCurrentIndex, so the test emits it
    // itself.
    Q_EMIT page.DisplayBox()->activated(1);
    EXPECT_FALSE(page.TilePanel()->isVisible());
    EXPECT_TRUE(page.AllChannelGraph()->isVisible());
    EXPECT_EQ(multi->View().display, 1);

    // The active channel's results fill the scan list; its checks become the shown flags.
    channels->GetChannel(1).ResultList().SetChannelScanListBox(page.ScanList());
    // The returned result is not used; the call is there for the second row that the list needs
    // below.
    channels->GetChannel(1).ResultList().GetResult(2);
    channels->GetChannel(1).ResultList().RefreshScanList();
    ASSERT_GE(page.ScanList()->count(), 2);
    page.ScanList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(channels->GetChannel(1).ResultList().GetResult(1).Visible);
    // The page dies at the end of this test, before the fixture's channels, rules and window. The
    // result list must let go of the page's scan list, the page's panel must drop its pointers,
    // and the window must point to the fixture's panel again.
    channels->GetChannel(1).ResultList().SetChannelScanListBox(nullptr);
    page.TilePanel()->Bind(nullptr, nullptr);
    window.UsePanel(panel);
}

}  // namespace
