#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/equifit_model.h"
#include "analysis/smooth_editor.h"
#include "analysis/ui/equifitform.h"
#include "analysis/ui/smooth_form.h"
#include "app/connect_control.h"
#include "app/data_sheet.h"
#include "app/data_sheet_grid.h"
#include "app/gui_settings.h"
#include "app/tool_windows.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/tile_panel.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "graph/ui/graph_hooks.h"
#include "graph/ui/z_man.h"
#include "graph/win2d.h"
#include "instrument/comarraytranslator.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/graph_menu_test_support.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using testing::ElementsAre;

// The window over several simulated instruments, each answering as a 1 kOhm cell with the
// given firmware; the count box, the bar and the tabs are used as a user uses them.
class GuiFormMultiTest : public gui_form_test::GuiFormTest {
protected:
    struct Cell {
        Cell(simulator::SimulatedInstrument& instrument, platform::VirtualClock& clock,
             std::uint16_t firmware)
            : model(instrument, clock, simulator::CellModel::Resistor(1000)),
              answers(instrument, model, clock) {
            answers.SetFirmwareVersion(firmware);
        }
        simulator::RunModel model;
        simulator::DirectAnswers answers;
    };

    void TearDown() override {
        form.reset();
        cells.clear();
        GuiFormTest::TearDown();
    }

    void AttachCells(int count, std::uint16_t firmware = kMatchedFirmware) {
        for (int i = 1; i <= count; ++i) {
            simulator::SimulatedInstrument& instrument = Attach("KXA9000" + std::to_string(i));
            cells.push_back(std::make_unique<Cell>(instrument, clock, firmware));
        }
    }

    // Ctrl in the count box offers every count; entry 1 is "2 channels", 2 is "4 channels".
    void ChooseCount(int entry) {
        ChannelCountBox* box = form->ChannelCountComboBox();
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(box, &ctrl);
        ASSERT_EQ(box->count(), 7);
        Q_EMIT box->activated(entry);
    }

    MultiChannelBar& Bar() { return *form->MultiChannelSelectPanel(); }
    QString ScanLabel() {
        return form->FileviewPanel()->findChild<QLabel*>("defscanLabel")->text();
    }
    void ClickTab(int index) { Q_EMIT Bar().Tabs()->tabBarClicked(index); }
    void ClickTabWithMouse(int index) {
        gui_form_test::Click(Bar().Tabs(), Bar().Tabs()->tabRect(index).center());
        QApplication::processEvents();
    }

    // Two instruments, the window shown with two channels, both connected by "Connectall".
    void ShowTwoConnectedChannels() {
        AttachCells(2);
        Make();
        form->resize(1200, 800);
        form->show();
        ChooseCount(1);
        gui_form_test::Click(Bar().ConnectAllButton());
    }

    // Four instruments on four channels, all connected by "Connectall", each set to a
    // chronoamperometry; "sync.channels" ticked when synchronised.
    void ConnectFourChannels(bool synchronised) {
        AttachCells(4);
        Make();
        form->resize(1366, 768);
        form->show();
        form->PollTimer()->stop();  // polled here, in virtual time
        ChooseCount(2);
        gui_form_test::Click(Bar().ConnectAllButton());
        for (std::int32_t c = 1; c <= 4; ++c) {
            ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Idle) << c;
            run_model_test::Chronoamperometry(form->GetChannel(c).GetMethodParameters());
        }
        if (synchronised) gui_form_test::Click(Bar().SyncBox());
        form->UpdateActions();
    }
    // A click on the Start button of the measurement bar.
    void ClickStart() {
        auto* bar = form->findChild<QToolBar*>("MeasurementToolBar");
        ASSERT_NE(bar, nullptr);
        auto* start = qobject_cast<QAbstractButton*>(bar->widgetForAction(form->StartAction()));
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->isEnabled());
        gui_form_test::Click(start);
        QApplication::processEvents();
    }

    // Runs the poll until no channel measures (at most a minute of virtual time).
    void RunToEnd() {
        for (int tick = 0; tick < 600; ++tick) {
            bool measuring = false;
            for (std::int32_t c = 1; c <= form->Channels().Count(); ++c)
                measuring = measuring || form->GetChannel(c).State() == ChannelState::Measuring;
            if (!measuring) return;
            clock.Advance(100);
            form->Channels().ChannelTimer();
        }
    }

    std::vector<std::unique_ptr<Cell>> cells;
};

TEST_F(GuiFormMultiTest, CountBoxShowsTheBarAndOneTabPerChannel) {
    Make();
    form->show();
    EXPECT_TRUE(Bar().isHidden());
    ChooseCount(2);
    EXPECT_EQ(form->Channels().Count(), 4);
    EXPECT_FALSE(Bar().isHidden());
    ASSERT_EQ(Bar().Tabs()->count(), 4);
    EXPECT_EQ(Bar().Tabs()->tabText(3), "Ch 4");
    EXPECT_EQ(form->AllChannelView()->ListView()->topLevelItemCount(), 4);
    EXPECT_EQ(form->AllChannelView()->ListView()->height(), 17 * 4 + 24);

    ClickTab(2);
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(3));
    EXPECT_EQ(form->MethodGrid()->parametersource(), &form->GetChannel(3).GetMethodParameters());
    EXPECT_EQ(form->ActiveResultList(), &form->GetChannel(3).ResultList());

    // Back to one channel: channel 1 is shown again and the bar goes.
    Q_EMIT form->ChannelCountComboBox()->activated(0);
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_TRUE(messages.Messages().empty());
}

// Connect all takes every instrument in turn, without the firmware warning of each.
TEST_F(GuiFormMultiTest, ConnectAllConnectsEveryChannelOnItsOwnInstrument) {
    AttachCells(2, 455);
    Make();
    form->show();
    ChooseCount(1);
    Bar().ConnectAllButton()->click();
    EXPECT_TRUE(messages.Messages().empty());
    for (std::int32_t c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(form->GetChannel(c).State(), ChannelState::Idle);
        EXPECT_TRUE(form->GetChannel(c).Despatcher().IsPortOpen());
    }
    EXPECT_NE(form->GetChannel(1).Record().GetSerialNumber(),
              form->GetChannel(2).Record().GetSerialNumber());
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    EXPECT_EQ(Bar().Tabs()->currentIndex(), 1);
    EXPECT_FALSE(Bar().ConnectAllButton()->isChecked());
    EXPECT_TRUE(form->ConnectSpeedButton()->isChecked());
    EXPECT_FALSE(form->ConnectionComboBox()->isEnabled());
    // The Connect button checks the firmware again afterwards.
    EXPECT_TRUE(form->Connection().FirmwareCheck);

    // Each tab shows its own channel's connection.
    ClickTab(0);
    EXPECT_TRUE(form->ConnectSpeedButton()->isChecked());
    EXPECT_EQ(form->ConnectSpeedButton()->text(), kConnectedCaption);

    // The all-channel list tells the channels' link state.
    form->UpdateChannelStatusLine(1);
    const QTreeWidgetItem* row = form->AllChannelView()->ListView()->topLevelItem(0);
    EXPECT_EQ(row->text(4), "Direct mode");
    EXPECT_TRUE(row->text(1).startsWith("E = ")) << row->text(1).toStdString();
}

// The two instruments in the slot table's positions (none: no table). The device box names an
// assigned instrument "Chan 3" or "Chan12", a channel holding it says "Chan 12".
class GuiFormSlotTest : public GuiFormMultiTest,
                        public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void AttachAssignedCells() {
        AttachCells(2);
        const auto [first, second] = GetParam();
        if (first == 0) return;
        std::ofstream ini(temp.Path() / kSlotSettingsFileName);
        ini << "[Slotpositions]\r\n";
        for (int p = 1; p <= 32; ++p)
            ini << "slot[" << p << "]="
                << (p == first    ? "A90001"
                    : p == second ? "A90002"
                                  : "S00000")
                << "\r\n";
    }
};

// The device box of an unconnected channel offers an instrument no other channel holds.
TEST_P(GuiFormSlotTest, ConnectOnAnotherTabTakesTheFreeInstrument) {
    AttachAssignedCells();
    Make();
    ChooseCount(1);
    form->ConnectSpeedButton()->click();
    ASSERT_EQ(form->GetChannel(1).State(), ChannelState::Idle);
    const std::string first = form->ConnectionComboBox()->currentText().toStdString();
    ClickTab(1);
    EXPECT_TRUE(form->ConnectionComboBox()->isEnabled());
    EXPECT_NE(form->ConnectionComboBox()->currentText().toStdString(), first);
    form->ConnectSpeedButton()->click();
    EXPECT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    EXPECT_TRUE(form->GetChannel(1).Despatcher().IsPortOpen());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_P(GuiFormSlotTest, ConnectAllConnectsBothChannels) {
    AttachAssignedCells();
    Make();
    ChooseCount(1);
    Bar().ConnectAllButton()->click();
    EXPECT_EQ(form->GetChannel(1).State(), ChannelState::Idle);
    EXPECT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    EXPECT_TRUE(messages.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Positions, GuiFormSlotTest,
                         testing::Values(std::pair{0, 0}, std::pair{2, 3}, std::pair{10, 11}));

TEST_F(GuiFormMultiTest, ConnectAllStopsWhenTheInstrumentsRunOut) {
    AttachCells(1);
    Make();
    ChooseCount(2);  // four channels, one instrument
    Bar().ConnectAllButton()->click();
    EXPECT_EQ(form->GetChannel(1).State(), ChannelState::Idle);
    EXPECT_EQ(form->GetChannel(2).State(), ChannelState::NotConnected);
    EXPECT_EQ(form->GetChannel(3).State(), ChannelState::NotConnected);
    EXPECT_THAT(messages.Messages(), ElementsAre(platform::Message{
                                         platform::MessageKind::Information, kNoDeviceAvailable}));
}

constexpr std::uint8_t kQueryConfigByte = 126;
constexpr std::uint8_t kOptionByte = 12;
constexpr std::uint8_t kBiStatBit = 0x02;

struct FirmwareCase {
    std::uint16_t firmware;
    bool warned;
};

class GuiFormFirmwareTest : public GuiFormMultiTest,
                            public testing::WithParamInterface<FirmwareCase> {};

// Connect through the window: a warning only for another firmware than the matched one, and an
// instrument without BiStat keeps the first ten connection entries.
TEST_P(GuiFormFirmwareTest, ConnectWarnsOnlyForAnotherFirmware) {
    AttachCells(1, GetParam().firmware);
    // The instrument's option byte 12 without the BiStat bit.
    simulator::SimulatedInstrument& instrument = *instruments.back();
    instrument.OnQuery = [answer = instrument.OnQuery](std::uint8_t code,
                                                       std::span<const std::uint8_t> parameters,
                                                       std::span<std::uint8_t, 8> result) {
        const std::uint8_t status = answer(code, parameters, result);
        if (code == kQueryConfigByte && !parameters.empty() && parameters[0] == kOptionByte)
            result[0] = static_cast<std::uint8_t>(result[0] & ~kBiStatBit);
        return status;
    };
    Make();
    ASSERT_GT(form->Direct().Controls().connectionItems.size(), kEntriesWithoutBiStat);
    form->ConnectSpeedButton()->click();
    ASSERT_EQ(form->GetChannel(1).State(), ChannelState::Idle);
    if (GetParam().warned)
        EXPECT_THAT(messages.Messages(),
                    ElementsAre(platform::Message{platform::MessageKind::Warning,
                                                  ConnectControl::FirmwareWarning(455)}));
    else
        EXPECT_TRUE(messages.Messages().empty());
    EXPECT_FALSE(form->GetChannel(1).Record().Flags().HasBiStat);
    EXPECT_EQ(form->Direct().Controls().connectionItems.size(), kEntriesWithoutBiStat);
    EXPECT_EQ(form->Direct().Controls().connectionItems.back(), "dummy Istat");
}

INSTANTIATE_TEST_SUITE_P(Versions, GuiFormFirmwareTest,
                         testing::Values(FirmwareCase{454, false}, FirmwareCase{455, true}));

TEST_F(GuiFormMultiTest, SynchronisedStartRunsBothChannelsTogether) {
    AttachCells(2);
    Make();
    form->show();
    ChooseCount(1);
    Bar().ConnectAllButton()->click();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    for (std::int32_t c = 1; c <= 2; ++c)
        run_model_test::Chronoamperometry(form->GetChannel(c).GetMethodParameters());

    Bar().SyncBox()->click();
    EXPECT_TRUE(form->Channels().SynchronisedStart);
    form->UpdateActions();
    ASSERT_TRUE(form->StartAction()->isEnabled());
    form->StartAction()->trigger();
    EXPECT_EQ(form->GetChannel(1).State(), ChannelState::Measuring);
    EXPECT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    RunToEnd();
    for (std::int32_t c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(form->GetChannel(c).State(), ChannelState::Idle);
        EXPECT_EQ(form->GetChannel(c).ResultList().GetResult(1).Count(), 150);
    }
    EXPECT_TRUE(messages.Messages().empty());

    // Back to one channel: the synchronised start is off and Start acts on channel 1 alone.
    Q_EMIT form->ChannelCountComboBox()->activated(0);
    EXPECT_FALSE(form->Channels().SynchronisedStart);
    EXPECT_FALSE(Bar().SyncBox()->isChecked());
}

// Four instruments measuring together are all unplugged: every channel, not only the one shown,
// ends its run at once with its points saved and is no longer connected; none waits for its
// silence bound and none is left idle on a dead port.
TEST_F(GuiFormMultiTest, UnpluggingEveryInstrumentEndsEveryRunAtOnce) {
    AttachCells(4);
    Make();
    form->resize(1200, 800);
    form->show();
    ChooseCount(2);
    gui_form_test::Click(Bar().ConnectAllButton());
    for (std::int32_t c = 1; c <= 4; ++c) {
        ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Idle) << c;
        run_model_test::Chronoamperometry(form->GetChannel(c).GetMethodParameters());
    }
    gui_form_test::Click(Bar().SyncBox());
    form->UpdateActions();
    ASSERT_TRUE(form->StartAction()->isEnabled());
    form->StartAction()->trigger();
    for (int tick = 0; tick < 5; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    std::vector<std::int32_t> points;
    for (std::int32_t c = 1; c <= 4; ++c) {
        ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Measuring) << c;
        points.push_back(form->GetChannel(c).ResultList().GetResult(1).Count());
        ASSERT_GT(points.back(), 10) << c;
    }

    for (auto& instrument : instruments) instrument->Unplug();
    form->WMDeviceChange();
    std::vector<std::string> told;
    for (const platform::Message& message : messages.Messages()) told.push_back(message.text);
    std::vector<std::string> expected;
    for (std::int32_t c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        Ttorvane0& channel = form->GetChannel(c);
        EXPECT_EQ(channel.State(), ChannelState::NotConnected);
        EXPECT_FALSE(channel.Despatcher().IsPortOpen());
        form->UpdateChannelStatusLine(c);
        EXPECT_EQ(form->AllChannelView()->ListView()->topLevelItem(c - 1)->text(4),
                  "not connected");
        TkxResultlist& results = channel.ResultList();
        ASSERT_EQ(results.Count(), 1);
        EXPECT_FALSE(results.GetResult(1).Recording);
        EXPECT_EQ(results.GetResult(1).Count(), points[static_cast<std::size_t>(c - 1)]);
        const std::filesystem::path saved = results.GetResult(1).IndexRecord.Path;
        ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
        expected.push_back("The instrument of channel " + std::to_string(c) +
                           " was removed during the run; the run was ended and its points "
                           "saved. Plug it in and connect again.");
    }
    EXPECT_EQ(told, expected);
    form->UpdateActions();
    EXPECT_FALSE(form->StartAction()->isEnabled());
    EXPECT_FALSE(form->ConnectSpeedButton()->isChecked());

    // The silence bound of the runs passes without a word: nothing measures any more.
    for (int tick = 0; tick < 700; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    EXPECT_EQ(messages.Messages().size(), expected.size());
}

// Each channel keeps its direct-page settings while another is shown; a negative DAC output
// goes with its channel, rounded to whole volts.
TEST_F(GuiFormMultiTest, SwitchingChannelsKeepsEachChannelsDirectSettings) {
    AttachCells(2);
    Make();
    ChooseCount(1);
    Bar().ConnectAllButton()->click();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    ClickTab(0);
    DirectControls& controls = form->Direct().Controls();
    controls.potentialV = 0.25;
    controls.stability = 0;
    controls.filter = 1;
    controls.analogOut1V = -5.4;
    controls.analogOut2V = 2.6;

    ClickTab(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    controls.potentialV = -0.1;
    controls.filter = 4;
    controls.analogOut1V = 0;

    ClickTab(0);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    EXPECT_DOUBLE_EQ(controls.potentialV, 0.25);
    EXPECT_EQ(controls.stability, 0);
    EXPECT_EQ(controls.filter, 1);
    EXPECT_DOUBLE_EQ(controls.analogOut1V, -5);
    EXPECT_DOUBLE_EQ(controls.analogOut2V, 3);

    ClickTab(1);
    EXPECT_DOUBLE_EQ(controls.potentialV, -0.1);
    EXPECT_EQ(controls.filter, 4);
    EXPECT_TRUE(messages.Messages().empty());
}

// A value typed into the method grid and not yet taken goes into the method of the channel it
// was typed for when the user clicks another channel's tab, and into no other.
TEST_F(GuiFormMultiTest, AValueTypedInTheGridReachesItsChannelWhenTheTabChanges) {
    ShowTwoConnectedChannels();
    form->activateWindow();
    ClickTabWithMouse(0);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    ChooseTechnique("CyclicVoltammetry", "Standard");
    const auto scanrate = [this](std::int32_t channel) {
        Tmethodparameters& method = form->GetChannel(channel).GetMethodParameters();
        for (std::int32_t i = 1; i <= method.Count(); ++i)
            if (method.Param(i).Working.Name == "Scanrate") return method.Param(i).Working.Value;
        return -1.0;
    };
    const double second = scanrate(2);
    Tmulticolparametergrid& grid = *form->MethodGrid();
    grid_test::ClickCell(grid, 1, grid_test::RowOf(grid, "Scanrate"));
    ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor());
    grid.NumberEditor()->setFocus();
    grid.NumberEditor()->selectAll();
    grid_test::KeyClicks(grid.NumberEditor(), "200");  // mV/s, without Return

    ClickTabWithMouse(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    EXPECT_NEAR(scanrate(1), 0.2, 1e-12);
    EXPECT_EQ(scanrate(2), second);
    EXPECT_TRUE(messages.Messages().empty());
}

// The multi view shows one tile per checked channel; a tile click selects its channel.
TEST_F(GuiFormMultiTest, MultiViewShowsTilesAndATileSelectsItsChannel) {
    Make();
    form->resize(1200, 800);
    form->show();
    ChooseCount(2);
    Bar().ViewButton()->click();
    EXPECT_EQ(Bar().ViewButton()->text(), "Singleview");
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->AllChannelSheet());
    const QTabWidget* pages = form->PageControl1();
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->ResultSheet())));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->DataSheet())));
    Ttilepanel& tiles = *form->AllChannelView()->TilePanel();
    ASSERT_EQ(tiles.TileCount(), 4);

    // Channel 2's row unchecked: three tiles for channels 1, 3 and 4.
    form->AllChannelView()->ListView()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(tiles.TileCount(), 3);
    EXPECT_EQ(tiles.TileChannel(2), 3);
    tiles.OnTile(3, Qt::LeftButton);
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(3));
    EXPECT_EQ(Bar().Tabs()->currentIndex(), 2);

    // "All in 1": one graph with the last result of every channel, its lines hidden for
    // unchecked rows.
    Q_EMIT form->AllChannelView()->DisplayBox()->activated(1);
    EXPECT_TRUE(tiles.isHidden());
    EXPECT_FALSE(form->AllChannelView()->AllChannelGraph()->isHidden());
    TZtdata& all = form->Containers().allchandata;
    ASSERT_EQ(all.LineCount(), 4);
    EXPECT_FALSE(all.GetLine(2)->Visible);
    EXPECT_TRUE(all.GetLine(3)->Visible);
    Q_EMIT form->AllChannelView()->DisplayBox()->activated(0);
    EXPECT_EQ(tiles.TileCount(), 3);

    // Maximize hides the direct and method pages; Restore brings them back.
    Bar().MaximizeButton()->click();
    EXPECT_EQ(Bar().MaximizeButton()->text(), "Restore");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->MethodSheet())));
    Bar().MaximizeButton()->click();
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(form->MethodSheet())));

    Bar().ViewButton()->click();
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->ResultSheet());
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->AllChannelSheet())));
    EXPECT_TRUE(messages.Messages().empty());
}

// With "Multiview" on, Start leaves the all-channel page in front, its tab current, while the
// points arrive, whether the channels start together or the active one alone. Before, the
// result page of the active channel replaced it although its tab was hidden.
class GuiFormMultiViewStartTest : public GuiFormMultiTest,
                                  public testing::WithParamInterface<bool> {};

TEST_P(GuiFormMultiViewStartTest, StartKeepsTheAllChannelPage) {
    ConnectFourChannels(GetParam());
    gui_form_test::Click(Bar().ViewButton());
    ASSERT_EQ(Bar().ViewButton()->text(), "Singleview");
    QTabWidget& pages = *form->PageControl1();
    ASSERT_EQ(pages.currentWidget(), form->AllChannelSheet());

    ClickStart();
    EXPECT_EQ(form->GetChannel(0).State(), ChannelState::Measuring);
    for (int poll = 0; poll < 5; ++poll) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
        QApplication::processEvents();
    }
    EXPECT_GT(form->GetChannel(0).DataManager().PointCounter(), 0);
    EXPECT_EQ(pages.currentWidget(), form->AllChannelSheet());
    EXPECT_TRUE(pages.isTabVisible(pages.currentIndex()));
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(form->ResultSheet())));
    RunToEnd();
    EXPECT_EQ(pages.currentWidget(), form->AllChannelSheet());
    EXPECT_TRUE(messages.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, GuiFormMultiViewStartTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Synchronised" : "ActiveChannelAlone";
                         });

// A channel whose current stays constant (both levels at 0.2 V on 1 kOhm: 200 uA, read as
// 199.94 uA) shows in its tile over 0.1 % of its value either side, as every plot shows a
// flat curve: ticks 0.1 uA apart. Recalc's millionth alone made ticks 0.0002 uA apart that
// read alike to six digits.
TEST_F(GuiFormMultiTest, AFlatChannelsTileOpensItsRange) {
    ConnectFourChannels(true);
    for (std::int32_t c = 1; c <= 4; ++c)
        translator_test::ParamAt(form->GetChannel(c).GetMethodParameters(), "Levels.E[2]")
            .Working.Value = 0.2;
    gui_form_test::Click(Bar().ViewButton());
    ClickStart();
    RunToEnd();
    QApplication::processEvents();
    Ttilepanel& tiles = *form->AllChannelView()->TilePanel();
    ASSERT_EQ(tiles.TileCount(), 4);
    for (std::int32_t k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        tiles.Tile(k)->repaint();
        const axis& current = tiles.Tile(k)->PlotWindow().YAxis;
        // 199.94 uA * (1 -+ 0.001), to the nanoampere (the reading is rounded).
        EXPECT_NEAR(static_cast<double>(current.Minimum), 199.74e-6, 1e-9);
        EXPECT_NEAR(static_cast<double>(current.Maximum), 200.14e-6, 1e-9);
        EXPECT_THAT(std::vector<std::string>(current.TickLabels.begin() + 1,
                                             current.TickLabels.begin() + 1 + current.TickCount),
                    ElementsAre("199.8", "199.9", "200.0", "200.1"));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// After synchronised starts every channel's scans are titled and their files named as a single
// run's: "scan n" in the record and in the file name after the group. Before, a channel not
// shown titled only the scan its list had titled before the run; the second run's files of
// channels 1-3 were "..TRA9000n.kdf", without title.
TEST_F(GuiFormMultiTest, SynchronisedRunsAreTitledAndNamedOnEveryChannel) {
    ConnectFourChannels(true);
    for (std::int32_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ClickStart();
        RunToEnd();
        QApplication::processEvents();
        for (std::int32_t c = 1; c <= 4; ++c) {
            SCOPED_TRACE(c);
            TkxResultlist& results = form->GetChannel(c).ResultList();
            ASSERT_EQ(results.Count(), run);
            const std::string title = "scan " + std::to_string(run);
            const TD_QRobject& record = results.GetResult(run).IndexRecord;
            EXPECT_EQ(results.GetResult(run).Title, title);
            EXPECT_EQ(record.Text(QRField::Description), title);
            const std::filesystem::path saved = record.Path;
            ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
            const std::string channel = c > 1 ? std::to_string(c) : "";
            EXPECT_THAT(saved.filename().string(),
                        testing::EndsWith("TRscan" + std::to_string(run) + "A9000" +
                                          std::to_string(c) + channel + ".kdf"));
        }
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// Counts the paint events (or the events of another type) a widget receives while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget, QEvent::Type type = QEvent::Paint) : type_(type) {
        widget.installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++paints;
        return false;
    }

private:
    QEvent::Type type_;
};

// Points arrive on four channels between two polls; the window shows them with at most one
// repaint of each graph per poll, not one per point, per channel or per kind of change.
TEST_F(GuiFormMultiTest, EachGraphRepaintsAtMostOncePerPollWhilePointsArrive) {
    constexpr int kChannels = 4;
    constexpr int kPolls = 20;
    AttachCells(kChannels);
    Make();
    form->resize(1200, 800);
    form->show();
    form->PollTimer()->stop();  // polled here, in virtual time
    ChooseCount(2);
    Bar().ConnectAllButton()->click();
    for (std::int32_t c = 1; c <= kChannels; ++c) {
        ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Idle) << c;
        Tmethodparameters& method = form->GetChannel(c).GetMethodParameters();
        run_model_test::Chronoamperometry(method);
        // Long enough to measure through every poll below, at 10 points a poll.
        translator_test::ParamAt(method, "Levels.time[1]").Working.Value = 30.0;
    }
    Bar().SyncBox()->click();
    form->UpdateActions();
    form->StartAction()->trigger();
    for (std::int32_t c = 1; c <= kChannels; ++c)
        ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Measuring) << c;

    // The paints of each graph over kPolls polls of 100 ms, the events handled after each.
    const auto paintsPerGraph = [&](const std::vector<QWidget*>& graphs) {
        QApplication::processEvents();
        std::vector<std::unique_ptr<PaintCounter>> counters;
        for (QWidget* graph : graphs) counters.push_back(std::make_unique<PaintCounter>(*graph));
        const std::int32_t before = form->GetChannel(1).DataManager().PointCounter();
        for (int poll = 0; poll < kPolls; ++poll) {
            clock.Advance(100);
            form->Channels().ChannelTimer();
            QApplication::processEvents();
        }
        EXPECT_GT(form->GetChannel(1).DataManager().PointCounter() - before, kPolls);
        std::vector<int> paints;
        for (const auto& counter : counters) paints.push_back(counter->paints);
        return paints;
    };

    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    const std::vector<int> result = paintsPerGraph({form->ResultGraph()});
    EXPECT_GT(result[0], 0);
    EXPECT_LE(result[0], kPolls);

    Bar().ViewButton()->click();
    Ttilepanel& tiles = *form->AllChannelView()->TilePanel();
    ASSERT_EQ(tiles.TileCount(), kChannels);
    std::vector<QWidget*> tileGraphs;
    for (std::int32_t k = 1; k <= kChannels; ++k) tileGraphs.push_back(tiles.Tile(k));
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();  // the view shown
    // The points repaint the graphs and the readouts, not what holds them: the page control
    // is not repainted at every poll, the channel tabs not at all, nor is the status bar laid
    // out again.
    PaintCounter pageControl(*form->PageControl1());
    PaintCounter channelTabs(*Bar().Tabs());
    PaintCounter statusBarLayouts(*form->findChild<QStatusBar*>("StatusBar1"),
                                  QEvent::LayoutRequest);
    const std::vector<int> perTile = paintsPerGraph(tileGraphs);
    for (std::size_t k = 0; k < perTile.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_GT(perTile[k], 0);
        EXPECT_LE(perTile[k], kPolls);
    }
    EXPECT_LT(pageControl.paints, kPolls / 2);
    EXPECT_EQ(channelTabs.paints, 0);
    EXPECT_EQ(statusBarLayouts.paints, 0);
    for (std::int32_t c = 1; c <= kChannels; ++c)
        EXPECT_EQ(form->GetChannel(c).State(), ChannelState::Measuring) << c;
    EXPECT_TRUE(messages.Messages().empty());
}

// A point hovered on the result graph is looked up in the results of the channel whose tab the
// user clicked last, and what it shows comes at once, not with the next poll: the rate point
// of a corrosion monitor names its time and resistance over the second peripheral graph. Both
// channels are set to the monitor, each with a rate point of its own.
TEST_F(GuiFormMultiTest, ResultGraphHoverShowsThePointOfTheActiveChannel) {
    ShowTwoConnectedChannels();
    for (int tab = 0; tab < 2; ++tab) {
        ClickTabWithMouse(tab);
        ChooseTechnique("Corrosion", "Corrosion Rate Monitor");
        TkxResultlist& results = form->GetChannel(tab + 1).ResultList();
        ASSERT_TRUE(results.CurrentMethod.Exists("Repeat interval"));
        TD_result& result = results.GetCurrentResult();
        result.Append(120 * (tab + 1), 2500 * (tab + 1), 0.1L);
        result.AnalogLines.GetLine(1);
    }
    const std::string& title = form->PeripheralGraph(2)->Graphattributes().mlegends.TitleLabel;
    struct Case {
        int tab;
        const char* title;
    };
    for (const Case& c :
         {Case{1, "240s  5.00E+3ohm"}, Case{0, "120s  2.50E+3ohm"}, Case{1, "240s  5.00E+3ohm"}}) {
        SCOPED_TRACE(c.tab);
        ClickTabWithMouse(c.tab);
        ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(c.tab + 1));
        form->ResultGraph()->OnPointHover(1, 1);
        EXPECT_EQ(title, c.title);
        EXPECT_FALSE(form->GetChannel(c.tab + 1).DataManager().HasChanges());
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(GuiFormMultiTest, InvertXAxisTogglesTheResultGraphsDirection) {
    Make();
    for (const bool inverted : {true, false}) {
        form->Result().InvertXaxis1Click();
        EXPECT_EQ(form->Result().InvertXAxisAction()->isChecked(), inverted);
        EXPECT_EQ(form->ResultGraph()->PlotWindow().XAxis.Reversed, inverted);
    }
}

// Grabs the window in the multi view with a cyclic sweep of its own height in every channel;
// KELVO_SCREENSHOT_DIR keeps the pictures.
TEST_F(GuiFormMultiTest, MultiViewWithDataDraws) {
    Make();
    form->resize(1280, 860);
    form->show();
    for (const int entry : {1, 2}) {
        SCOPED_TRACE(entry);
        ChooseCount(entry);
        const std::int32_t n = form->Channels().Count();
        for (std::int32_t c = 1; c <= n; ++c) {
            TkxResultlist& results = form->GetChannel(c).ResultList();
            TD_result& result = results.GetResult(1);
            result.Clear();
            for (int k = 0; k <= 200; ++k) {
                const double e = k <= 100 ? -0.5 + k * 0.01 : 1.5 - k * 0.01;
                const double i = 1e-6 * c * (std::sinh(4 * e) + (k <= 100 ? 0.3 : -0.3));
                result.Append(e, i, k);
            }
            results.NotifyContainers();
        }
        if (!form->Multi().MultiView()) Bar().ViewButton()->click();
        form->Multi().RefreshMultiView();
        QApplication::processEvents();
        ASSERT_EQ(form->AllChannelView()->TilePanel()->TileCount(), n);
        const QPixmap shot = form->grab();
        EXPECT_FALSE(shot.isNull());
        if (const char* folder = std::getenv("KELVO_SCREENSHOT_DIR"))
            shot.save(QString::fromUtf8(folder) + QString("/window_%1_channels.png").arg(n));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// With channel 2 active, the openers get channel 2's results and instrument record and
// "Show Codes" lists channel 2's command array.
TEST_F(GuiFormMultiTest, ToolsAndCodesActOnTheActiveChannelTwo) {
    AttachCells(2);
    Make();
    ChooseCount(1);
    ClickTab(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));

    const TEnvoptionfile* record = nullptr;
    TkxResultlist* results = nullptr;
    form->ToolWindows().SetOpener(ToolWindow::EquivalentCircuit, [&] {
        record = InstrumentRecords().CurrentInstrumentRecord();
        results = form->ActiveResultList();
    });
    form->UpdateActions();
    form->ToolAction("EquivalentCircuit")->trigger();
    EXPECT_EQ(record, &form->GetChannel(2).Record());
    EXPECT_EQ(results, &form->GetChannel(2).ResultList());

    Ttorvane0& second = form->GetChannel(2);
    second.Translator().Translate(second.GetMethodParameters());
    const std::span<const std::uint8_t> codes = second.Translator().Data();
    ASSERT_GE(codes.size(), 8u);
    form->DataSheet()->codeButtonClick();
    const DataSheetGrid& grid = form->DataSheet()->Sheet().Grid();
    // Row 1 lists entry 1 (bytes 4..7): its index, command and argument.
    EXPECT_EQ(grid.CellText(0, 1), "1");
    EXPECT_EQ(grid.CellText(1, 1), std::to_string(codes[4]));
    EXPECT_EQ(grid.CellText(2, 1), std::to_string(codes[5]));
    EXPECT_TRUE(form->GetChannel(1).Translator().Data().empty());
    EXPECT_TRUE(messages.Messages().empty());
}

// Two channels measure cyclic voltammograms of their own on their own instruments; after the
// user clicks channel 2's tab, the result tools, "Show Codes" and the windows' openers work on
// channel 2's results, command array and instrument record, and channel 1's stay untouched.
TEST_F(GuiFormMultiTest, AfterAClickOnTabTwoEverythingActsOnChannelTwo) {
    ShowTwoConnectedChannels();
    ASSERT_EQ(form->GetChannel(1).State(), ChannelState::Idle);
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    // Channel 1 sweeps 1 V once, channel 2 0.4 V twice: other points, scans and codes.
    struct Run {
        long double vertex;
        std::int32_t scans;
    };
    const Run runs[] = {{0.5L, 1}, {0.2L, 2}};
    for (int c = 0; c < 2; ++c) {
        ClickTabWithMouse(c);
        ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(c + 1));
        ChooseTechnique("CyclicVoltammetry", "Standard");
        Param("Vertex 1").Working.Value = runs[c].vertex;
        Param("Vertex 2").Working.Value = -runs[c].vertex;
        Param("N scans").Working.IntValue = runs[c].scans;
        form->StartAction()->trigger();
        ASSERT_EQ(form->GetChannel(c + 1).State(), ChannelState::Measuring);
        RunToEnd();
    }
    TkxResultlist& first = form->GetChannel(1).ResultList();
    TkxResultlist& second = form->GetChannel(2).ResultList();
    ASSERT_EQ(first.Count(), 1);
    ASSERT_EQ(second.Count(), 2);
    const std::int32_t firstPoints = first.GetResult(1).Count();
    const std::int32_t secondPoints = second.GetResult(2).Count();
    ASSERT_GT(secondPoints, 2);
    ASSERT_NE(firstPoints, secondPoints);
    const std::vector<std::uint8_t> firstCodes(form->GetChannel(1).Translator().Data().begin(),
                                               form->GetChannel(1).Translator().Data().end());
    const std::vector<std::uint8_t> codes(form->GetChannel(2).Translator().Data().begin(),
                                          form->GetChannel(2).Translator().Data().end());
    ASSERT_NE(codes, firstCodes);

    ClickTabWithMouse(0);
    ClickTabWithMouse(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    EXPECT_EQ(form->ActiveResultList(), &second);

    // The charge plot: the chosen extra plot of channel 2's current scan, as long as it.
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    gui_form_test::Click(form->ResultBars()->ExtraPlotButton(4));
    TZtdata& charges = form->Containers().ChargeData;
    ASSERT_EQ(charges.LineCount(), 1);
    EXPECT_EQ(charges.GetLine(1)->Count(), second.GetCurrentResult().Count());
    EXPECT_NE(second.GetCurrentResult().Count(), firstPoints);

    // "Show Codes" lists channel 2's array, one row an entry of 4 bytes after the header.
    form->PageControl1()->setCurrentWidget(form->DataSheet());
    QApplication::processEvents();
    gui_form_test::Click(form->DataSheet()->CodeButton());
    const DataSheetGrid& grid = form->DataSheet()->Sheet().Grid();
    ASSERT_GE(codes.size(), 8u);
    for (std::size_t entry = 1; entry < codes.size() / 4; ++entry) {
        SCOPED_TRACE(entry);
        const auto row = static_cast<std::int32_t>(entry);
        EXPECT_EQ(grid.CellText(1, row), std::to_string(codes[4 * entry]));
        EXPECT_EQ(grid.CellText(2, row), std::to_string(codes[4 * entry + 1]));
    }

    // The openers: "Edit data" edits channel 2's current scan; the equivalent circuit takes it
    // with channel 2's instrument record.
    std::int32_t editedPoints = 0;
    TD_result* fitted = nullptr;
    const TEnvoptionfile* record = nullptr;
    form->RunModal = [&](QDialog& dialog) {
        if (auto* edit = dynamic_cast<TSmoothForm*>(&dialog))
            editedPoints = edit->Editor().WorkingCopy().Count();
        if (auto* fit = dynamic_cast<TImpfittingform*>(&dialog)) {
            fitted = fit->Model().Result();
            record = InstrumentRecords().CurrentInstrumentRecord();
        }
    };
    form->UpdateActions();
    ASSERT_TRUE(form->ToolAction("Editdata")->isEnabled());
    form->ToolAction("Editdata")->trigger();
    EXPECT_EQ(editedPoints, second.GetCurrentResult().Count());
    // The fit window reads only impedance results: the scan is taken as one while it opens.
    std::int32_t& group =
        second.GetCurrentResult().MethodSet.Param(method_set_values::kMethodPosition).Working.Index;
    const std::int32_t measured = group;
    group = technique_catalogue::kImpedance;
    form->ToolWindows().Open(ToolWindow::EquivalentCircuit);
    group = measured;
    EXPECT_EQ(fitted, &second.GetCurrentResult());
    EXPECT_EQ(record, &form->GetChannel(2).Record());

    // "Average scans" takes channel 2's two scans into one and leaves channel 1's scan as it
    // was.
    const long double firstY = first.GetResult(1).Get(2, 2);
    form->UpdateActions();
    form->ToolAction("Averagescans")->trigger();
    EXPECT_EQ(second.Count(), 1);
    ASSERT_EQ(first.Count(), 1);
    EXPECT_EQ(first.GetResult(1).Count(), firstPoints);
    EXPECT_EQ(first.GetResult(1).Get(2, 2), firstY);
    EXPECT_TRUE(messages.Messages().empty());
}

// The "Data" page stays in front while the user clicks between the channel tabs; it lists
// the results of the channel shown. It used to keep channel 1's impedance columns and rows on
// tab 2, filled with channel 2's points where they fitted. The scan panel under the result
// page likewise kept channel 1's scan while its "Apply" renamed channel 2's.
TEST_F(GuiFormMultiTest, DataPageAndScanPanelFollowTheChannelTabs) {
    ShowTwoConnectedChannels();
    ClickTabWithMouse(0);
    ChooseTechnique("Impedance", "Constant E");
    ResizeListParameter(Param("Frequencies"), 2);
    form->StartAction()->trigger();
    RunToEnd();
    ClickTabWithMouse(1);
    ChooseTechnique("CyclicVoltammetry", "Standard");
    Param("Vertex 1").Working.Value = 0.2L;
    Param("Vertex 2").Working.Value = -0.2L;
    Param("N scans").Working.IntValue = 1;
    form->StartAction()->trigger();
    RunToEnd();
    ASSERT_EQ(form->GetChannel(1).ResultList().GetCurrentResult().Count(), 2);
    const std::int32_t sweep = form->GetChannel(2).ResultList().GetCurrentResult().Count();
    ASSERT_GT(sweep, 3);

    ClickTabWithMouse(0);
    form->PageControl1()->setCurrentWidget(form->DataSheet());
    QApplication::processEvents();
    const DataSheetGrid& grid = form->DataSheet()->Sheet().Grid();
    ASSERT_EQ(grid.CellText(0, 0), "freq. /Hz");
    ASSERT_NE(grid.CellText(0, 2), "");
    ASSERT_EQ(grid.CellText(0, 3), "");
    std::vector<std::string> first;
    for (std::int32_t row = 0; row <= 2; ++row)
        for (std::int32_t column = 0; column <= 2; ++column)
            first.push_back(grid.CellText(column, row));

    const QString firstLabel = ScanLabel();

    ClickTabWithMouse(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->DataSheet());
    EXPECT_EQ(grid.CellText(0, 0), "E /V");
    EXPECT_EQ(grid.CellText(1, 0), "I /mA");
    EXPECT_NE(grid.CellText(0, sweep), "");
    EXPECT_NE(grid.CellText(1, sweep), "");
    EXPECT_EQ(grid.CellText(0, sweep + 1), "");

    // The scan panel shows channel 2's scan, and "Apply" renames that scan only.
    const QString secondLabel = ScanLabel();
    ASSERT_TRUE(secondLabel.startsWith('['));
    EXPECT_NE(secondLabel, firstLabel);
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    auto* description = form->FileviewPanel()->findChild<QLineEdit*>("defscanEdit");
    description->setText("second");
    gui_form_test::Click(form->FileviewPanel()->findChild<QPushButton*>("scaninfoapplyButton"));
    EXPECT_EQ(form->GetChannel(2).ResultList().GetCurrentResult().Title, "second");
    EXPECT_NE(form->GetChannel(1).ResultList().GetCurrentResult().Title, "second");
    form->PageControl1()->setCurrentWidget(form->DataSheet());
    QApplication::processEvents();

    ClickTabWithMouse(0);
    EXPECT_NE(ScanLabel(), secondLabel);
    EXPECT_NE(form->FileviewPanel()->findChild<QLineEdit*>("defscanEdit")->text(), "second");
    std::vector<std::string> again;
    for (std::int32_t row = 0; row <= 2; ++row)
        for (std::int32_t column = 0; column <= 2; ++column)
            again.push_back(grid.CellText(column, row));
    EXPECT_EQ(again, first);
    EXPECT_EQ(grid.CellText(0, 3), "");
    EXPECT_TRUE(messages.Messages().empty());
}

// A right click on a tile of the multi view opens the graphs' menu, whose commands then act on
// that tile.
TEST_F(GuiFormMultiTest, RightClickOnATileOpensTheGraphMenuForThatTile) {
    Make();
    form->resize(1200, 800);
    form->show();
    ChooseCount(1);
    gui_form_test::Click(Bar().ViewButton());
    Ttilepanel& tiles = *form->AllChannelView()->TilePanel();
    ASSERT_EQ(tiles.TileCount(), 2);
    for (std::int32_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        graph_menu_test::ExpectRightClickOpensMenu(*tiles.Tile(k), *form->GraphOptionpopup());
    }
    GraphHooks& hooks = TZtGraph::Hooks();
    const GraphHooks saved = hooks;
    std::vector<TZtGraph*> opened;
    hooks.ShowClientOptions = [&](TZtGraph& graph) { opened.push_back(&graph); };
    graph_menu_test::ChooseFromGraphMenu(*tiles.Tile(2), "Graphoptions1");
    hooks = saved;
    EXPECT_THAT(opened, ElementsAre(tiles.Tile(2)));
    // A right click selects no channel.
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    EXPECT_TRUE(messages.Messages().empty());
}

// The all-channel graph opens the same graph options menu as the result graph.
TEST_F(GuiFormMultiTest, AllChannelGraphHasTheGraphMenu) {
    Make();
    EXPECT_EQ(form->AllChannelView()->AllChannelGraph()->PopupMenu(),
              static_cast<QMenu*>(form->GraphOptionpopup()));
}

// Panels 2 to 4 of the status bar (points, cycle, scan time) belong to the channel shown: a
// click on another channel's tab shows that channel's figures, also while the one left still
// measures.
TEST_F(GuiFormMultiTest, StatusBarShowsTheRunFiguresOfTheChannelShown) {
    ShowTwoConnectedChannels();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    const auto runFigures = [&] {
        std::vector<std::string> texts;
        for (int panel = 2; panel <= 4; ++panel)
            texts.push_back(form->StatusPanel(panel)->text().toStdString());
        return texts;
    };
    const auto start = [&](int c, void (*method)(Tmethodparameters&)) {
        ClickTabWithMouse(c - 1);
        method(form->GetChannel(c).GetMethodParameters());
        form->StartAction()->trigger();
        ASSERT_EQ(form->GetChannel(c).State(), ChannelState::Measuring);
    };

    start(2, run_model_test::LinearSweep);
    RunToEnd();
    const std::vector<std::string> second = runFigures();
    EXPECT_EQ(second[0], "101 pnts");
    EXPECT_THAT(second[2], testing::StartsWith("scantime "));
    ClickTabWithMouse(0);  // channel 1 has not measured yet
    EXPECT_THAT(runFigures(), ElementsAre("", "", ""));

    start(1, run_model_test::Chronoamperometry);
    RunToEnd();
    const std::vector<std::string> first = runFigures();
    EXPECT_EQ(first[0], "150 pnts");
    ClickTabWithMouse(1);
    EXPECT_EQ(runFigures(), second);
    ClickTabWithMouse(0);
    EXPECT_EQ(runFigures(), first);

    // Channel 2 measures again while channel 1 is shown; its tab then shows its new count.
    start(2, run_model_test::LinearSweep);
    ClickTabWithMouse(0);
    for (int tick = 0; tick < 20; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    EXPECT_EQ(runFigures(), first);
    ClickTabWithMouse(1);
    const std::string running = runFigures()[0];
    EXPECT_NE(running, second[0]);
    EXPECT_THAT(running, testing::EndsWith(" pnts"));
    RunToEnd();
    EXPECT_TRUE(messages.Messages().empty());
}

// The measuring frequency (panel 3) and the measurement state (panel 5) belong to the channel
// shown too: a click on an idle channel's tab shows its own state, not "Measurement in progress"
// of the channel left, and the frequency of a finished impedance scan comes back with its channel.
TEST_F(GuiFormMultiTest, StatusBarShowsTheFrequencyAndStateOfTheChannelShown) {
    ShowTwoConnectedChannels();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    const auto panel = [&](int n) { return form->StatusPanel(n)->text().toStdString(); };
    const auto advance = [&](int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            clock.Advance(100);
            form->Channels().ChannelTimer();
        }
    };

    ClickTabWithMouse(1);
    run_model_test::ImpedanceScan(form->GetChannel(2).GetMethodParameters(), {1000});
    form->StartAction()->trigger();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    EXPECT_EQ(panel(5), "Measurement in progress");
    RunToEnd();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Idle);
    EXPECT_EQ(panel(3), "f = 1000 Hz");
    EXPECT_EQ(panel(5), "Scan completed");

    // Channel 1 has not measured yet; its last state is that of its connect.
    ClickTabWithMouse(0);
    EXPECT_EQ(panel(3), "");
    EXPECT_EQ(panel(5), "Synchronized");
    ClickTabWithMouse(1);
    EXPECT_EQ(panel(3), "f = 1000 Hz");
    EXPECT_EQ(panel(5), "Scan completed");

    // Channel 2 measures again; channel 1, shown meanwhile, stays idle in the bar.
    run_model_test::LinearSweep(form->GetChannel(2).GetMethodParameters());
    form->StartAction()->trigger();
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    ClickTabWithMouse(0);
    advance(5);
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    EXPECT_EQ(panel(5), "Synchronized");
    ClickTabWithMouse(1);
    EXPECT_EQ(panel(5), "Measurement in progress");
    RunToEnd();
    EXPECT_EQ(panel(5), "Scan completed");
    ClickTabWithMouse(0);
    EXPECT_EQ(panel(5), "Synchronized");

    // The readouts (panels 0 and 1) are the shown channel's alone. An impedance scan writes
    // none, so its tab shows none of the chronoamperometry shown before it.
    ClickTabWithMouse(1);
    run_model_test::ImpedanceScan(form->GetChannel(2).GetMethodParameters(), {1, 0.5, 0.2});
    form->StartAction()->trigger();
    ClickTabWithMouse(0);
    run_model_test::Chronoamperometry(form->GetChannel(1).GetMethodParameters());
    form->StartAction()->trigger();
    advance(5);
    ASSERT_THAT(panel(0), testing::StartsWith("t = "));
    ClickTabWithMouse(1);
    advance(5);
    ASSERT_EQ(form->GetChannel(2).State(), ChannelState::Measuring);
    EXPECT_EQ(panel(0), "");
    EXPECT_EQ(panel(1), "");
    RunToEnd();
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
