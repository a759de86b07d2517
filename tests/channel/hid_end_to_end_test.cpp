// A measurement through a channel whose instrument sits behind the HID library: the port
// manager lists it after the FTDI bridges, opens it through the HID port, and the run's points
// come through the library's worker threads; pulling the cable mid-run closes the port.

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "hidlib/hid_backend_simulated.h"
#include "hidlib/kx_library.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_atmel.h"
#include "instrument/usb_com1.h"
#include "simulator/cell_models.h"
#include "simulator/hid_instrument_adapter.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using namespace run_model_test;
using platform::FtStatus;
using simulator::CellModel;

const KxhidBinding kKxhid = LinkedKxhid();

// One FTDI instrument (KXA04001) and one HID instrument (KXH04002) carrying a run model. The
// library's workers are real threads; its clock is the simulated one, moved on by the
// channel's virtual clock, so every wait of the channel lets the workers carry what the
// instrument sent by then, and the tests stay in virtual time.
class HidEndToEndTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        kxhid::ConfigureLibrary(
            kxhid::LibrarySetup{&backend, &hidClock, tableFolder.Path(), std::nullopt});
        kxhid::SimulatedHidDevice& device = backend.AddInstrument("/dev/hidraw0", "KXH04002");
        adapter = std::make_unique<simulator::HidInstrumentAdapter>(device, hidClock);
        adapter->AddRunModel(CellModel::Randles(200, 1500, 200e-6));
        lastTick = clock.TickCount();
        follower = clock.AddActor([this] {
            const std::uint32_t now = clock.TickCount();
            hidClock.Sleep(platform::TicksSince(lastTick, now));
            lastTick = now;
        });
        platform::SimulatedFtdiInfo bridge;
        bridge.serialNumber = "KXA04001";
        d2xx.AddDevice(bridge);
        channels = std::make_unique<Tchannels>(ChannelServices{clock, PortLibraries{d2xx, &kKxhid},
                                                               host, ProgramParameterFramework(),
                                                               ProgramChoiceLists(), temp.Path()});
    }
    void TearDown() override {
        channels.reset();
        clock.RemoveActor(follower);
        // The workers stop before the model behind their reports goes.
        kxhid::ResetLibrary();
        adapter.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }
    Tkxs_usbport& Port() { return Channel().Despatcher().Port(); }

    // Opens the HID entry and runs the main window's connect steps.
    void ConnectHid() {
        std::vector<SlotListEntry> names;
        Port().EnumerateDevices(names);
        ASSERT_EQ(Port().SlotList().Entries(),
                  (std::vector<SlotListEntry>{{"A04001", 0}, {"H04002", 256}}));
        Port().SetSelectedEntry(1);
        Port().SetOpen(true);
        ASSERT_TRUE(Port().IsOpen());
        ASSERT_EQ(Port().TransportKind(), Tkxs_usbport::kTransportHid);
        Ttorvane0& channel = Channel();
        ASSERT_TRUE(channel.Despatcher().TestConnection());
        ASSERT_TRUE(channel.DirectControl().SetIdleSampling(false));
        if (!channel.Despatcher().CheckSynchronized()) channel.DirectControl().Synchronize(0);
        ASSERT_TRUE(channel.DirectControl().SetIdleSampling(true));
        channel.Despatcher().UpdateHardwareOptions();
        channel.Translator().ForceUpload();
        channel.SetState(ChannelState::Idle);
    }

    // The linear sweep's points so far: potential and current of each row of the first result.
    std::vector<std::pair<long double, long double>> SweepPoints() {
        std::vector<std::pair<long double, long double>> points;
        if (Channel().ResultList().Count() < 1) return points;
        const TZtLine& line = Channel().ResultList().GetResult(1);
        for (std::int32_t row = 1; row <= line.Count(); ++row)
            points.emplace_back(line.Get(1, row), line.Get(2, row));
        return points;
    }

    // Each point is the staircase's level and the cell's closed-form current within one count
    // of the 1 mA range.
    void ExpectClosedForm(const std::vector<std::pair<long double, long double>>& points) {
        const Tdevice_conf& conf = Channel().DeviceConf();
        const std::vector<long double> levels = LinearSweepLevels(conf);
        ASSERT_EQ(levels.size(), 101u);
        ASSERT_LE(points.size(), levels.size());
        const CellModel cell =
            adapter->WithRunModel([](simulator::RunModel& m) { return m.Cell(); });
        const std::vector<long double> xs = LinearSweepXs(conf, levels.size());
        const std::vector<long double> currents = StaircaseCurrents(cell, levels, 0.1L);
        const long double count = conf.CurrentPerCount(kRange1mA);
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i + 1));
            EXPECT_NEAR(static_cast<double>(points[i].first), static_cast<double>(xs[i]), 1e-12);
            EXPECT_NEAR(static_cast<double>(points[i].second), static_cast<double>(currents[i]),
                        static_cast<double>(count));
        }
    }

    TempDir tableFolder;
    kxhid::SimulatedHidBackend backend;
    kxhid::SimulatedHidClock hidClock{backend};
    std::unique_ptr<simulator::HidInstrumentAdapter> adapter;
    std::size_t follower = 0;
    std::uint32_t lastTick = 0;
};

TEST_F(HidEndToEndTest, ALinearSweepOverTheHidLibraryGivesTheCellsAnswer) {
    ConnectHid();
    LinearSweep(Channel().GetMethodParameters());
    ASSERT_TRUE(Channel().Start());
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    for (std::uint32_t t = 0; t < 600'000 && Channel().State() == ChannelState::Measuring; t += 100)
        Poll(100);

    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_FALSE(adapter->WithRunModel([](simulator::RunModel& m) { return m.Running(); }));
    EXPECT_EQ(adapter->WithRunModel([](simulator::RunModel& m) { return m.Refusal(); }), "");
    ASSERT_EQ(Channel().ResultList().Count(), 1);
    const auto points = SweepPoints();
    EXPECT_EQ(points.size(), 101u);
    ExpectClosedForm(points);
    EXPECT_TRUE(Port().IsOpen());
}

TEST_F(HidEndToEndTest, PullingTheCableMidRunAnswersDeviceNotFoundAndClosesThePort) {
    ConnectHid();
    LinearSweep(Channel().GetMethodParameters());
    ASSERT_TRUE(Channel().Start());
    for (int i = 0; i < 30; ++i) Poll(100);  // about a third of the sweep
    const std::size_t before = SweepPoints().size();
    ASSERT_GT(before, 10u);
    ASSERT_LT(before, 101u);

    adapter->Unplug();
    EXPECT_EQ(Port().Transport().GetModemStatus(), FtStatus::DeviceNotFound);
    EXPECT_FALSE(Port().CheckLink());
    EXPECT_FALSE(Port().IsOpen());
    // The poll passes the closed port by; what came before the cable was pulled stays right.
    for (int i = 0; i < 10; ++i) Poll(100);
    const auto points = SweepPoints();
    EXPECT_EQ(points.size(), before);
    ExpectClosedForm(points);
    // The instrument is gone from the listing, and the FTDI one is still there.
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    EXPECT_EQ(Port().SlotList().Entries(), (std::vector<SlotListEntry>{{"A04001", 0}}));
}

}  // namespace
