#include "app/ui/channel_tabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/direct_page.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/scan_list_widget.h"
#include "channel/tchannels.h"
#include "data/datahandoptions.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "instrument/link_host.h"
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

// The rest of the main window as the channel tabs reach it: what it was asked, in order.
class RecordingHost : public IChannelTabsHost {
public:
    void ReleaseActiveChannel(Ttorvane0&) override { calls.push_back("release"); }
    void BindActiveChannel(Ttorvane0&, bool) override { calls.push_back("bind"); }
    void ShowActiveChannel(Ttorvane0&) override { calls.push_back("show"); }
    void ConnectActiveChannel(bool) override { calls.push_back("connect"); }
    void UpdateActions() override { calls.push_back("actions"); }
    void Guarded(const char* doing, const std::function<void()>& handler) override {
        calls.push_back(doing);
        handler();
    }

    std::vector<std::string> calls;
};

// A channel list without instruments and the window's widgets the tabs work with; the tabs
// placed as the main window places them.
class ChannelTabsTest : public ::testing::Test {
protected:
    ChannelTabsTest() {
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
        EXPECT_TRUE(ProgramDataHandlingOptions().Load(temp.Path()).empty());
        channels = std::make_unique<Tchannels>(ChannelServices{clock, PortLibraries{d2xx}, links,
                                                               ProgramParameterFramework(),
                                                               ProgramChoiceLists(), temp.Path()});
        for (QWidget* sheet : {direct, method, result, data}) pages.addTab(sheet, "");
        tabs.PlaceSheet(pages);
    }
    ~ChannelTabsTest() override {
        tabs.Detach();
        channels.reset();
        ResetChannelProgramState();
    }

    void Attach() {
        tabs.Attach(*channels, page,
                    ChannelTabsViews{*direct, *method, *result, *data, *scanList, *resultGraph,
                                     allChannelData},
                    nullptr);
    }

    TempDir temp;
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    NullLinkHost links;
    platform::RecordingMessageSink sink;
    DirectPage page{clock, sink};
    std::unique_ptr<Tchannels> channels;
    QToolBar bar;
    QComboBox devices;
    QTabWidget pages;
    QWidget* direct = new QWidget(&pages);
    QWidget* method = new QWidget(&pages);
    QWidget* result = new QWidget(&pages);
    QWidget* data = new QWidget(&pages);
    ScanListWidget* scanList = new ScanListWidget(result);
    TZtGraph* resultGraph = new TZtGraph(result);
    TZtdata allChannelData;
    RecordingHost host;
    ChannelTabs tabs{host, sink, bar, devices};
};

// The count box and the sheet exist with the window, the rules only while the channels do:
// outside that time every call is a no-op, and the count box no longer reaches freed rules.
TEST_F(ChannelTabsTest, OutsideTheChannelsLifetimeTheTabsAreInert) {
    const auto checkInert = [&] {
        EXPECT_EQ(tabs.Rules(), nullptr);
        EXPECT_EQ(tabs.Bar(), nullptr);
        EXPECT_EQ(tabs.Page(), nullptr);
        EXPECT_EQ(tabs.ChannelScanList(), nullptr);
        EXPECT_FALSE(tabs.MultiView());
        tabs.UpdateChannelStatusLine(1);
        tabs.ChannelsChanged();
        tabs.ReleaseTiles();
        const std::int32_t count = channels->Count();
        Q_EMIT tabs.CountBox()->activated(0);
        EXPECT_EQ(channels->Count(), count);
        EXPECT_TRUE(host.calls.empty());
    };
    ASSERT_NE(tabs.CountBox(), nullptr);
    EXPECT_EQ(tabs.CountBox()->parentWidget(), &bar);
    EXPECT_EQ(pages.indexOf(tabs.Sheet()), 4);
    EXPECT_EQ(pages.tabText(4).toStdString(), "All channels");
    {
        SCOPED_TRACE("before Attach");
        checkInert();
    }

    Attach();
    ASSERT_NE(tabs.Rules(), nullptr);
    ASSERT_NE(tabs.Page(), nullptr);
    EXPECT_EQ(tabs.ChannelScanList(), tabs.Page()->ScanList());
    tabs.Rules()->SetChannelCount(2);
    EXPECT_EQ(channels->Count(), 2);
    tabs.Detach();
    host.calls.clear();
    {
        SCOPED_TRACE("after Detach");
        checkInert();
    }
}

// The multi view shows the all-channel sheet on top and hides the sheets it does not use; the
// single view brings the result sheet back on top.
TEST_F(ChannelTabsTest, TheViewDecidesWhichSheetsShowAndWhichIsOnTop) {
    Attach();
    tabs.Rules()->SetChannelCount(2);
    tabs.Rules()->SpeedButtonsingleviewClick();
    EXPECT_TRUE(tabs.MultiView());
    EXPECT_TRUE(tabs.AllChannelSheetVisible());
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(tabs.Sheet())));
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(result)));
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(data)));

    tabs.Rules()->SpeedButtonsingleviewClick();
    EXPECT_FALSE(tabs.MultiView());
    EXPECT_FALSE(tabs.AllChannelSheetVisible());
    EXPECT_EQ(pages.currentWidget(), result);
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(tabs.Sheet())));
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(result)));
}

}  // namespace
