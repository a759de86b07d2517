/*
 * Checks that the setters of the direct instrument control leave as 'B' frames, a command code and
 * four parameter bytes, by way of the despatcher. The fixture joins the control, a configuration
 * and the despatcher to a simulated instrument, whose recorded frames are compared with bytes
 * written out by hand. Further tests cover settings remembered on the host, values refused with
 * RangeError before anything is sent, and calls made without a despatcher or during a scan.
 */
#include "instrument/qvb_bdirect.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "instrument/tdevice_conf.h"
#include "platform/errors.h"
#include "tests/instrument/link_fakes.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

class InstrumentControl : public LinkTest {
protected:
    InstrumentControl() {
        conf.SetRecord(record);
        despatch->SetDeviceConf(&conf);
        control.SetDespatcher(despatch.get());
    }

    Tdevice_conf conf;
    Tinstrumentcontrol control;
};

TEST_F(InstrumentControl, EachSettingLeavesAsOneBFrame) {
    // The output voltage becomes a 16-bit code that is cut, not rounded: 1 V of 4.096 V full scale
    // is 65535 / 4.096 = 15999.76, sent as 15999 (0x3E7F), low byte first. The bistat scale runs
    // backwards, from 0 at +2.048 V to 0xFFFF at -2.048 V, which puts 0 V at 32767 (0x7FFF).
    struct Case {
        const char* name;
        std::function<void(Tinstrumentcontrol&)> send;
        Bytes body;
    };
    // In this order each frame would show a byte left over from the one before it.
    const Case cases[] = {
        {"trim DAC", [](auto& c) { c.SetTrimDac(3, 0x1234); }, {151, 3, 0, 0x34, 0x12}},
        {"byte", [](auto& c) { c.SetStability(2); }, {23, 2, 0, 0, 0}},
        {"alarm actions",
         [](auto& c) { c.SetBoosterAlarmActions(true, false, true); },
         {130, 1, 0, 1, 0}},
        {"flag", [](auto& c) { c.SetFloating(true); }, {83, 1, 0, 0, 0}},
        {"none", [](auto& c) { c.ResetIcal(); }, {90, 0, 0, 0, 0}},
        {"word", [](auto& c) { c.SetMuxChannel(300); }, {135, 0x2C, 0x01, 0, 0}},
        {"led", [](auto& c) { c.SetLed(2, true); }, {150, 2, 1, 0, 0}},
        {"load", [](auto& c) { c.SetIcalLoad(7, 6); }, {92, 7, 6, 0, 0}},
        {"connection above 15", [](auto& c) { c.SetCellConnection(17, true); }, {16, 5, 1, 0, 0}},
        {"connection", [](auto& c) { c.SetCellConnection(9, false); }, {16, 9, 0, 0, 0}},
        {"firmware test", [](auto& c) { c.RunFirmwareTest(20, 5); }, {95, 5, 0, 20, 0}},
        {"bistat 0 V", [](auto& c) { c.SetBistatPotential(0.0L); }, {58, 0xFF, 0x7F, 0, 0}},
        {"bistat -2.048 V", [](auto& c) { c.SetBistatPotential(-2.048L); }, {58, 0xFF, 0xFF, 0, 0}},
        {"bistat +2.048 V", [](auto& c) { c.SetBistatPotential(2.048L); }, {58, 0, 0, 0, 0}},
        {"output 1 V", [](auto& c) { c.SetAnalogOutput1(1.0L); }, {55, 0x7F, 0x3E, 0, 0}},
        {"output full", [](auto& c) { c.SetAnalogOutput2(4.096L); }, {56, 0xFF, 0xFF, 0, 0}},
        {"alarm level", [](auto& c) { c.SetEmaxAlarmLevel(1234.9L); }, {67, 0xD2, 0x04, 0, 0}},
        {"potential 0 V", [](auto& c) { c.SetPotential(0.0L); }, {48, 0x00, 0x80, 0, 0}},
        {"module offset", [](auto& c) { c.SetTessel32Offset(0, 1000); }, {133, 0, 0, 0xE8, 0x03}},
        {"config", [](auto& c) { c.SetCellConfig(129); }, {0, 129, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(control);
        EXPECT_EQ(instrument->Frames().back(), (HostFrame{'B', c.body}));
    }
    EXPECT_EQ(control.CellConfig(), 129);
    // Channel 0 stands for no single module: the offset sent there is remembered at both ends of
    // the range, 1 and 32.
    EXPECT_EQ(control.ModuleOffset(1), 1000.0);
    EXPECT_EQ(control.ModuleOffset(32), 1000.0);
}

TEST_F(InstrumentControl, ModuleOffsetOfOneChannelIsRemembered) {
    control.SetTessel32Offset(5, 77);
    EXPECT_EQ(control.ModuleOffset(5), 77.0);
    // The neighbour stays at 0, so an index off by one would show.
    EXPECT_EQ(control.ModuleOffset(4), 0.0);
    EXPECT_THROW(control.SetTessel32Offset(33, 1), platform::RangeError);
    // Channel 0 is accepted when an offset is sent, but it has no offset of its own to read back.
    EXPECT_THROW((void)control.ModuleOffset(0), platform::RangeError);
}

TEST_F(InstrumentControl, ValuesWithoutACodeSendNothing) {
    // These lie outside what their parameters can hold: -2.1 V is beyond the bistat's -2.048 V,
    // 70000 beyond the 65535 of a word, 256 beyond the 255 of a byte.
    EXPECT_THROW(control.SetBistatPotential(-2.1L), platform::RangeError);
    EXPECT_THROW(control.SetAnalogOutput1(-0.5L), platform::RangeError);
    EXPECT_THROW(control.SetTestSignal(4.2L), platform::RangeError);
    EXPECT_THROW(control.SetEminAlarmLevel(70000.0L), platform::RangeError);
    EXPECT_THROW(control.SetCurrent(256, 1e-3L), platform::RangeError);
    EXPECT_TRUE(instrument->Frames().empty());
}

TEST_F(InstrumentControl, NothingIsSentWithoutDespatcherAndABusyLinkIsReported) {
    control.SetDespatcher(nullptr);
    control.SetStability(1);
    control.SetPotential(0.1L);
    EXPECT_TRUE(instrument->Frames().empty());

    control.SetDespatcher(despatch.get());
    despatch->StartScan(0, 0);
    // Starting the scan may leave frames and host lines of its own; they are cleared so that what
    // follows comes from the refused command alone.
    instrument->ClearFrames();
    host.lines.clear();
    control.SetStability(1);
    EXPECT_TRUE(instrument->Frames().empty());
    // The refusal during a scan does not throw; it shows as this status line.
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 Cmd unavailable"));
}

}  // namespace
