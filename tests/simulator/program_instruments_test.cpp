#include "simulator/program_instruments.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/channel/channel_test_support.h"
#include "tests/instrument/translator_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using platform::FtHandle;
using platform::FtStatus;

std::vector<std::string> ListedSerials(platform::ID2xx& d2xx) {
    std::uint32_t count = 0;
    EXPECT_EQ(d2xx.FT_ListDevices(&count, nullptr, platform::kFtListNumberOnly), FtStatus::Ok);
    std::vector<std::string> serials;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<char, 65> text{};
        EXPECT_EQ(d2xx.FT_ListDevices(i, text,
                                      platform::kFtListByIndex | platform::kFtOpenBySerialNumber),
                  FtStatus::Ok);
        serials.emplace_back(text.data());
    }
    return serials;
}

TEST(ProgramInstrumentsTest, SerialsCountUpInTheRealForm) {
    EXPECT_EQ(ProgramInstruments::SerialNumber(0), "KXA90001");
    EXPECT_EQ(ProgramInstruments::SerialNumber(11), "KXA90012");
    platform::VirtualClock clock;
    EXPECT_THROW(ProgramInstruments(0, clock), std::invalid_argument);
    EXPECT_THROW(ProgramInstruments(ProgramInstruments::kMaxInstruments + 1, clock),
                 std::invalid_argument);
    ProgramInstruments two(2, clock);
    EXPECT_EQ(two.Count(), 2u);
    EXPECT_THROW(two.Model(2), std::out_of_range);
}

// The real back end's devices come first and keep their own handles; the simulated ones follow
// and are opened by index or serial through the same layer.
TEST(ProgramInstrumentsTest, CellOptionChoosesTheCellAndLeavesTheOtherArguments) {
    std::vector<std::string> arguments = {"a.kdf", "--simulated-cell=solar",
                                          "--simulated-instruments=2"};
    EXPECT_EQ(TakeSimulatedCellOption(arguments).GetKind(), CellModel::Kind::Solar);
    EXPECT_EQ(arguments, (std::vector<std::string>{"a.kdf", "--simulated-instruments=2"}));
    // Without the option a first cyclic voltammetry meets a redox couple.
    EXPECT_EQ(TakeSimulatedCellOption(arguments).GetKind(), CellModel::Kind::Redox);
    platform::VirtualClock clock;
    EXPECT_EQ(ProgramInstruments(1, clock).Model(0).Cell().GetKind(), CellModel::Kind::Redox);
    std::vector<std::string> unknown = {"--simulated-cell=lemon"};
    EXPECT_THAT([&] { TakeSimulatedCellOption(unknown); },
                testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(
                    "'lemon' is not a simulated cell (use redox, randles, warburg, resistor, rc, "
                    "corrosion, solar)")));
    for (const ProgramCell& cell : ProgramCells()) {
        SCOPED_TRACE(std::string(cell.name));
        EXPECT_NO_THROW(ProgramCellNamed(cell.name));
    }
}

TEST(ProgramInstrumentsTest, RealDevicesAreListedFirst) {
    platform::VirtualClock clock;
    platform::SimulatedD2xx real(clock);  // stands for the hardware back end
    platform::SimulatedFtdiInfo info;
    info.serialNumber = "KXA04001";
    platform::SimulatedFtdiDevice& hardware = real.AddDevice(info);
    ProgramInstruments instruments(2, clock, &real);
    platform::ID2xx& d2xx = instruments.D2xx();
    EXPECT_THAT(ListedSerials(d2xx), testing::ElementsAre("KXA04001", "KXA90001", "KXA90002"));

    FtHandle first = platform::kFtNoHandle;
    ASSERT_EQ(d2xx.FT_Open(0, &first), FtStatus::Ok);
    EXPECT_TRUE(hardware.IsOpen());
    FtHandle second = platform::kFtNoHandle;
    ASSERT_EQ(d2xx.FT_OpenEx("KXA90002", platform::kFtOpenBySerialNumber, &second), FtStatus::Ok);
    std::array<char, platform::kFtSerialFieldBytes> serial{};
    std::array<char, platform::kFtDescriptionFieldBytes> description{};
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    ASSERT_EQ(d2xx.FT_GetDeviceInfo(second, &type, &id, serial, description), FtStatus::Ok);
    EXPECT_EQ(std::string(serial.data(), 8), "KXA90002");
    const std::array<std::uint8_t, 1> test{'A'};
    std::uint32_t written = 0;
    ASSERT_EQ(d2xx.FT_Write(first, test, 1, &written), FtStatus::Ok);
    EXPECT_EQ(hardware.Received(), std::vector<std::uint8_t>{'A'});
    EXPECT_EQ(d2xx.FT_Close(first), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_Close(second), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_Close(second), FtStatus::InvalidHandle);
}

// Without a real back end a handle that is not a simulated device's is refused.
TEST(ProgramInstrumentsTest, ForeignHandleIsInvalid) {
    platform::VirtualClock clock;
    ProgramInstruments instruments(1, clock);
    EXPECT_EQ(instruments.D2xx().FT_Close(1), FtStatus::InvalidHandle);
    EXPECT_EQ(instruments.D2xx().FT_Purge(7, platform::kFtPurgeRx), FtStatus::InvalidHandle);
}

// The program's clock, counting the sleeps of the waits run on it.
class SleepCountingClock : public platform::VirtualClock {
public:
    void Sleep(std::uint32_t ms) override {
        ++sleeps;
        VirtualClock::Sleep(ms);
    }
    int sleeps = 0;
};

// A read with a time-out waits on the program's clock while the instruments' world follows
// it: a test frame sent now is acknowledged within the read. The read ends when the bridge's
// transfer closes or its time-out runs out, as on the bus, and waits for that in a sleep or two
// instead of stepping the simulation every millisecond.
TEST(ProgramInstrumentsTest, ReadWaitsOnTheProgramsClock) {
    struct Case {
        const char* name;
        std::uint32_t bytesToRead;
        std::uint32_t elapsedMs;
        int mostSleeps;
    };
    const Case cases[] = {
        {"the reply's transfer closes at the latency timer", 1, 4, 1},
        {"only 'a' comes: the read waits out its time-out", 2, 50, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SleepCountingClock clock;
        ProgramInstruments instruments(1, clock);
        platform::ID2xx& d2xx = instruments.D2xx();
        FtHandle handle = platform::kFtNoHandle;
        ASSERT_EQ(d2xx.FT_Open(0, &handle), FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetDataCharacteristics(handle, 8, platform::kFtStopBits2, 0),
                  FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetBaudRate(handle, 115200), FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetFlowControl(handle, platform::kFtFlowRtsCts, 0x11, 0x13),
                  FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetRts(handle), FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetLatencyTimer(handle, 4), FtStatus::Ok);
        ASSERT_EQ(d2xx.FT_SetTimeouts(handle, 50, 50), FtStatus::Ok);
        const std::array<std::uint8_t, 1> frame{'A'};
        std::uint32_t moved = 0;
        ASSERT_EQ(d2xx.FT_Write(handle, frame, 1, &moved), FtStatus::Ok);
        std::array<std::uint8_t, 2> answer{};
        const std::uint32_t start = clock.TickCount();
        clock.sleeps = 0;
        ASSERT_EQ(d2xx.FT_Read(handle, answer, c.bytesToRead, &moved), FtStatus::Ok);
        EXPECT_EQ(moved, 1u);
        EXPECT_EQ(answer[0], 'a');
        EXPECT_EQ(platform::TicksSince(start, clock.TickCount()), c.elapsedMs);
        EXPECT_LE(clock.sleeps, c.mostSleeps);
        EXPECT_EQ(d2xx.FT_Close(handle), FtStatus::Ok);
    }
}

// The program's case: a channel on the real clock connects to a simulated instrument and runs
// a chronoamperometry of 0.3 s on the Randles cell; the points are the cell's answer.
class ProgramInstrumentsChannelTest : public channel_test::ChannelTest {
protected:
    void TearDown() override {
        channels.reset();
        instruments.reset();
        ChannelTest::TearDown();
    }

    // Channel 1 on the list of instruments' first one, connected on the real clock, with its
    // idle sampling off.
    Ttorvane0& ConnectChannel() {
        channels = std::make_unique<Tchannels>(
            ChannelServices{steady, PortLibraries{instruments->D2xx()}, host,
                            ProgramParameterFramework(), ProgramChoiceLists(), temp.Path()});
        Ttorvane0& channel = channels->GetChannel(1);
        Tkxs_usbport& port = channel.Despatcher().Port();
        std::vector<SlotListEntry> names;
        port.EnumerateDevices(names);
        EXPECT_EQ(names.size(), 1u);
        port.SetSelectedEntry(0);
        port.SetOpen(true);
        EXPECT_TRUE(channel.Despatcher().TestConnection());
        EXPECT_TRUE(channel.DirectControl().SetIdleSampling(false));
        return channel;
    }

    platform::SteadyClock steady;
    std::unique_ptr<ProgramInstruments> instruments;
};

TEST_F(ProgramInstrumentsChannelTest, ChannelRunsChronoamperometryInRealTime) {
    instruments =
        std::make_unique<ProgramInstruments>(1, steady, nullptr, ProgramCellNamed("randles"));
    Ttorvane0& channel = ConnectChannel();
    ASSERT_FALSE(HasFailure());
    if (!channel.Despatcher().CheckSynchronized()) channel.DirectControl().Synchronize(0);
    ASSERT_TRUE(channel.DirectControl().SetIdleSampling(true));
    EXPECT_EQ(channel.Record().GetText(envoption_layout::kStoredSerial), "KXA90001");
    channel.SetState(ChannelState::Idle);

    // The chronoamperometry of the run model's tests, cut to its first level for 0.3 s.
    Tmethodparameters& m = channel.GetMethodParameters();
    run_model_test::Chronoamperometry(m);
    translator_test::SetRowCount(m, "Levels", 1);
    translator_test::ParamAt(m, "Levels.time[1]").Working.Value = 0.3;
    const std::uint32_t start = steady.TickCount();  // the scan starts inside Start
    ASSERT_TRUE(channel.Start());
    while (channel.State() == ChannelState::Measuring &&
           platform::TicksSince(start, steady.TickCount()) < 10'000) {
        steady.Sleep(20);
        channels->ChannelTimer();
    }
    ASSERT_EQ(channel.State(), ChannelState::Idle) << "the run did not end";
    EXPECT_TRUE(instruments->Instrument(0).Frames().empty()) << "a week's run would keep them";
    // Records leave as their instants come: the run took its 0.3 s.
    EXPECT_GE(platform::TicksSince(start, steady.TickCount()), 300u);

    const TZtLine& line = channel.ResultList().GetResult(1);
    ASSERT_EQ(line.Count(), 30);
    const Tdevice_conf& conf = channel.DeviceConf();
    const CellModel& cell = instruments->Model(0).Cell();
    const std::vector<long double> levels(30, conf.DacToPotential(conf.PotentialToDac(0.2)));
    const std::vector<long double> currents =
        run_model_test::StaircaseCurrents(cell, levels, 0.01L);
    const long double count = conf.CurrentPerCount(run_model_test::kRange1mA);
    for (std::int32_t row = 1; row <= line.Count(); ++row) {
        SCOPED_TRACE("point " + std::to_string(row));
        EXPECT_NEAR(static_cast<double>(line.Get(2, row)),
                    static_cast<double>(currents[static_cast<std::size_t>(row - 1)]),
                    static_cast<double>(count));
    }
}

// Calibration written to a simulated instrument is in its memory at the next start of the
// program, as on an instrument; without a memory folder each start takes the defaults.
TEST_F(ProgramInstrumentsChannelTest, WrittenCalibrationIsThereAtTheNextStart) {
    const std::filesystem::path memory = temp.Path() / "memory";
    const auto start = [&](bool keepMemory) {
        channels.reset();
        instruments =
            std::make_unique<ProgramInstruments>(1, steady, nullptr, ProgramCellNamed("randles"));
        if (keepMemory) instruments->KeepMemoryIn(memory);
    };
    start(true);
    const std::uint16_t before = instruments->Model(0).Record().Get(envoption_layout::kPdacOffsetCode);
    const std::uint16_t written = before == 12345 ? 23456 : 12345;
    Ttorvane0& channel = ConnectChannel();
    ASSERT_FALSE(HasFailure());
    channel.Record().Set(envoption_layout::kPdacOffsetCode, written);
    ASSERT_TRUE(channel.DirectControl().WriteCalibration());
    EXPECT_EQ(instruments->Model(0).Record().Get(envoption_layout::kPdacOffsetCode), written);

    start(true);
    EXPECT_EQ(instruments->Model(0).Record().Get(envoption_layout::kPdacOffsetCode), written);
    start(false);
    EXPECT_EQ(instruments->Model(0).Record().Get(envoption_layout::kPdacOffsetCode), before);
}

}  // namespace
}  // namespace simulator
