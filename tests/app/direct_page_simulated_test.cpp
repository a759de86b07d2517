// The direct page on a channel connected to the simulated instrument, as a new user meets it:
// the connect exchanges, then the cell switched on at a potential and sampled.

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/direct_page.h"
#include "app/direct_readout.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/i_config.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"

namespace {

namespace layout = envoption_layout;
using simulator::CellModel;
using testing::IsEmpty;

constexpr long double kRs = 100, kRct = 1000, kCdl = 1e-6;
constexpr std::uint8_t kRange1mA = 4;

class DirectPageSimulatedTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        model = std::make_unique<simulator::RunModel>(*instruments[0], clock,
                                                      CellModel::Randles(kRs, kRct, kCdl));
        answers = std::make_unique<simulator::DirectAnswers>(*instruments[0], *model, clock);
        Ttorvane0& channel = Channel();
        bound = std::make_unique<DirectChannel>(
            DirectChannel{channel.Record(), channel.InstrumentControl(), channel.DirectControl(),
                          channel.Despatcher(), channel.DataCalc(), channel.DeviceConf()});
    }
    void TearDown() override {
        page.BindChannel(nullptr);
        answers.reset();
        model.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }

    // The main window's connect: the procedure of the connect window, then the options, the
    // first sample, the adaptation of the page and the idle link.
    void ConnectAndBind() {
        Ttorvane0& channel = Channel();
        Tdespatch& link = channel.Despatcher();
        TQVBdirectcontrol& direct = channel.DirectControl();
        Tkxs_usbport& port = link.Port();
        std::vector<SlotListEntry> names;
        port.EnumerateDevices(names);
        port.SetSelectedEntry(0);
        port.SetOpen(true);
        ASSERT_TRUE(link.IsPortOpen());

        link.FlushInput();
        bool cts = false;
        bool dsr = false;
        link.GetModemLines(cts, dsr);
        EXPECT_TRUE(cts);  // the firmware runs: no start from the boot shell, no CTS wait
        ASSERT_TRUE(link.TestConnection());
        // A record of another instrument: the instrument's options first.
        if (channel.Record().GetText(layout::kStoredSerial) != "KXA04001") {
            EXPECT_TRUE(direct.ReadFactoryOptions());
            EXPECT_TRUE(direct.ReadPublicOptions());
        }
        ASSERT_TRUE(direct.SetIdleSampling(false));
        if (!link.CheckSynchronized()) direct.Synchronize(0);
        ASSERT_TRUE(direct.SetIdleSampling(true));
        channel.SetState(ChannelState::Idle);
        link.UpdateHardwareOptions();

        page.BindChannel(bound.get());
        page.Button8Click();
        page.ApplyInstrumentCapabilities();
        channel.Translator().ForceUpload();
        link.SetMode(LinkMode::Ready);
        if (channel.Record().HasBooster()) {
            direct.Synchronize(3);
            channel.InstrumentControl().SetBoosterDefault();
        }
        page.ApplyCellMode();
    }

    // "Cell Estat4" on the 1 mA range, 0.1 V applied, the cell switched on.
    void CellOnAt100mV() {
        DirectControls& controls = page.Controls();
        controls.connectionItem = 1;
        page.connectlistComboBoxChange();
        page.SelectRangeItem(kRange1mA - page.RangeOffset());
        controls.potentialV = 0.1;
        page.Button9Click();
        controls.cellOn = true;
        page.ConnectcheckClick();
    }

    // Host lines that report a failed or refused exchange.
    std::vector<std::string> Failures() const {
        std::vector<std::string> found;
        for (const std::string& line : host.lines)
            for (const char* sign : {"time", "error", "failed", "unavailable", "errchar"})
                if (line.find(sign) != std::string::npos) found.push_back(line);
        return found;
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    platform::RecordingMessageSink messages;
    DirectPage page{clock, messages};
    std::unique_ptr<DirectChannel> bound;  // the channel's parts, once the list exists
};

// Connect, choose the cell, switch it on at 0.1 V on the 1 mA range and sample: the page
// reads 0.1 V over Rs + Rct within one count of the current ADC, the range it set and no
// overload; then the cell off reads no current and the open-circuit potential. No exchange
// on the way timed out or failed.
TEST_F(DirectPageSimulatedTest, CellOnAtAPotentialReadsTheCellsCurrent) {
    constexpr long double kOcp = -0.125L;
    answers->SetOpenCircuitPotential(kOcp);
    ConnectAndBind();
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
    EXPECT_TRUE(Channel().Despatcher().CheckSynchronized());
    ASSERT_FALSE(page.Controls().connectionItems.empty());
    EXPECT_EQ(page.Controls().connectionItems[1], "Cell Estat4");

    DirectControls& controls = page.Controls();
    CellOnAt100mV();
    EXPECT_TRUE(answers->Settings().cellOn);
    EXPECT_EQ(answers->Settings().currentRange, kRange1mA);

    const Tdevice_conf& conf = Channel().DeviceConf();
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.1L));
    const long double count = conf.CurrentPerCount(kRange1mA);
    double current = -1;
    double second = -1;
    double potential = -1;
    page.ReadDirectValues(current, second, potential);
    EXPECT_NEAR(current, static_cast<double>((appliedV - kOcp) / (kRs + kRct)),
                static_cast<double>(count));
    EXPECT_NEAR(potential, 0.1, 1e-3);
    EXPECT_EQ(second, 0);

    page.Button8Click();
    EXPECT_EQ(page.Display().rangeLabel, I_config::CurrentRangeName(kRange1mA));
    EXPECT_EQ(page.Display().indicators, StatusIndicators{});
    EXPECT_EQ(page.LastCurrentRange, kRange1mA);
    EXPECT_EQ(page.Display().readings.e.rfind("E = ", 0), 0u);

    // 0.2 mA on the 10 uA range overloads the current input.
    constexpr std::uint8_t kRange10uA = 6;
    page.SelectRangeItem(kRange10uA - page.RangeOffset());
    page.Button8Click();
    EXPECT_EQ(page.Display().rangeLabel, I_config::CurrentRangeName(kRange10uA));
    EXPECT_TRUE(page.Display().indicators.currentOverload);
    EXPECT_FALSE(page.Display().indicators.potentialOverload);
    page.SelectRangeItem(kRange1mA - page.RangeOffset());

    controls.cellOn = false;
    page.ConnectcheckClick();
    page.ReadDirectValues(current, second, potential);
    EXPECT_NEAR(current, 0.0, static_cast<double>(count));
    EXPECT_NEAR(potential, static_cast<double>(kOcp), 1e-3);

    // Idle reports stream while the link is idle; the poll takes them without a stray byte.
    for (int i = 0; i < 5; ++i) Poll(200);
    EXPECT_GT(answers->IdleReports(), 0u);
    EXPECT_THAT(Failures(), IsEmpty());
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The idle reports the instrument streams refresh the page from the data manager's latest record:
// the same range and, within one count, the same current as the "sample" query, with nothing
// sent for it.
TEST_F(DirectPageSimulatedTest, IdleReportsReadAsTheSampleQuery) {
    ConnectAndBind();
    CellOnAt100mV();
    double sampledCurrent = 0;
    double second = 0;
    double potential = 0;
    page.ReadDirectValues(sampledCurrent, second, potential);

    const std::uint64_t before = answers->IdleReports();
    for (int i = 0; i < 3; ++i) Poll(200);
    ASSERT_GT(answers->IdleReports(), before);
    instruments[0]->ClearFrames();
    const DirectSample idle = IdleSampleOf(Channel().DataManager().LatestRecord());
    EXPECT_EQ(idle.currentRange, kRange1mA);
    EXPECT_EQ(idle.status, 0);
    page.UpdateDirectReadings(idle);

    const long double count = Channel().DeviceConf().CurrentPerCount(kRange1mA);
    const long double idleCurrent =
        Channel().DataCalc().RawToCurrent(idle.currentWord, idle.currentRange, idle.currentGain);
    EXPECT_NEAR(static_cast<double>(idleCurrent), sampledCurrent, static_cast<double>(count));
    EXPECT_NEAR(
        static_cast<double>(Channel().DataCalc().RawToPotential(idle.secondWord, idle.secondGain)),
        potential, 1e-3);
    EXPECT_EQ(page.LastCurrentRange, kRange1mA);
    EXPECT_EQ(page.Display().rangeLabel, I_config::CurrentRangeName(kRange1mA));
    EXPECT_EQ(page.Display().readings.i.rfind("I = ", 0), 0u);
    EXPECT_THAT(instruments[0]->Frames(), IsEmpty());
}

// A second connect finds the instrument in step and needs no synchronisation.
TEST_F(DirectPageSimulatedTest, ReconnectFindsTheInstrumentInStep) {
    ConnectAndBind();
    Channel().InstrumentControl().Disconnect();
    Channel().SetState(ChannelState::NotConnected);
    Channel().Despatcher().SetPortOpen(false);
    instruments[0]->ClearFrames();
    ConnectAndBind();
    for (const simulator::HostFrame& frame : instruments[0]->Frames())
        EXPECT_NE(frame.lead, 'P') << "a parameter block was written again";
    EXPECT_THAT(Failures(), IsEmpty());
}

}  // namespace
