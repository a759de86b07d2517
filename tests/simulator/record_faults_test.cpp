// Faults of the simulated instrument's records during a real run, on demand, through the
// channel list's poll: each gives the behaviour the channel has for it.

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using Fault = SimulatedInstrument::RecordFault;

// One channel on a simulated instrument that runs a chronoamperometry (0.2 V for 1 s, -0.3 V
// for 0.5 s, a point every 10 ms) on 1 kOhm, with the instrument's calibration read.
class RecordFaultsTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        model = std::make_unique<RunModel>(*instruments[0], clock, CellModel::Resistor(1000));
        Connect(1);
        ASSERT_TRUE(Channel().DirectControl().ReadCalibration());
        run_model_test::Chronoamperometry(Channel().GetMethodParameters());
        Channel().DataManager().WatchStatus(
            [this](std::uint8_t status, std::uint8_t) { statuses.push_back(status); });
    }
    void TearDown() override {
        channels.reset();
        model.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }
    // Runs the method from a cleared result list; polls until the channel is idle.
    void Run() {
        host.lines.clear();
        statuses.clear();
        Channel().ResultList().Clear();
        ASSERT_TRUE(Channel().Start());
        for (std::uint32_t t = 0; t < 100'000 && Channel().State() == ChannelState::Measuring;
             t += 100)
            Poll(100);
    }
    const TZtLine& Result() { return Channel().ResultList().GetCurrentResult(); }
    std::size_t StatusesWith(std::uint8_t bit) const {
        std::size_t n = 0;
        for (std::uint8_t status : statuses) n += (status & bit) != 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<RunModel> model;
    std::vector<std::uint8_t> statuses;
};

TEST_F(RecordFaultsTest, EachFaultGivesTheChannelsBehaviourAndTheNextRunIsWhole) {
    Run();
    const std::int32_t whole = Result().Count();
    ASSERT_EQ(whole, 150);
    constexpr std::uint64_t kFaulty = 3;
    const std::string notResponding = "dialog Instrument not responding: channel 1 sent nothing";
    const struct {
        const char* name;
        Fault fault;
        std::int32_t points;
        std::uint8_t statusBit;  // seen once; 0 none
        std::string told;        // the one dialog; empty: none
    } rows[] = {
        // A point record carries no sequence number: the host cannot tell.
        {"dropped record", Fault::Drop, whole - 1, 0, ""},
        {"repeated record", Fault::Repeat, whole + 1, 0, ""},
        {"current overload", Fault::CurrentOverload, whole, 0x04, ""},
        {"potential out of range", Fault::PotentialOutOfRange, whole, 0x20, ""},
        {"reset in mid-run", Fault::Reset, kFaulty - 1, 0, notResponding},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        instruments[0]->SetRecordFault(kFaulty, row.fault);
        Run();
        EXPECT_EQ(Channel().State(), ChannelState::Idle);
        EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
        ASSERT_EQ(Result().Count(), row.points);
        if (row.told.empty()) {
            EXPECT_THAT(host.With("dialog"), testing::IsEmpty());
        } else {
            EXPECT_THAT(host.With("dialog"), testing::ElementsAre(testing::StartsWith(row.told)));
        }
        if (row.fault == Fault::CurrentOverload) {
            // The top of the 1 mA range's span, where 0.2 mA flows.
            EXPECT_GT(Result().Get(2, kFaulty), 1e-3L);
            EXPECT_NEAR(static_cast<double>(Result().Get(2, kFaulty + 1)), 0.2e-3, 1e-6);
        }
        for (const std::uint8_t bit : {0x04, 0x20})
            EXPECT_EQ(StatusesWith(bit), bit == row.statusBit ? 1u : 0u) << "bit " << int{bit};

        instruments[0]->ClearRecordFaults();
        Run();
        EXPECT_EQ(Channel().State(), ChannelState::Idle);
        EXPECT_EQ(Result().Count(), whole);
        EXPECT_THAT(host.With("dialog"), testing::IsEmpty());
    }
}

}  // namespace
}  // namespace simulator
