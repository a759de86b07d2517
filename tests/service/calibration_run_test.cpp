// The short impedance-path calibration end to end: stored methods run on the simulated
// instrument of the active channel, the fits write that channel's record, and the block goes
// to the instrument.

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/calibration_fits.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/real48.h"
#include "service/tbatchprocess.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/service/service_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using simulator::CellModel;
namespace offset = calibration_offset;

std::vector<std::uint8_t> Block(const TEnvoptionfile& record) {
    const auto block = record.CalibrationBlock();
    return {block.begin(), block.end()};
}

class CalibrationRunTest : public service_test::ServiceChannelTest {
protected:
    void TearDown() override {
        answers.clear();
        models.clear();
        ServiceChannelTest::TearDown();
    }

    // Every stored method is an impedance scan at 10 mV, corrections off, titled by its number.
    std::string MethodText(std::int32_t id) override {
        Ttorvane0& channel = channels->GetChannel(1);
        Tmethodparameters& method = channel.GetMethodParameters();
        run_model_test::ImpedanceScan(method, {100000, 30000, 10000, 3000, 1000, 300, 100});
        channel.Configurator().SetAccessLevel(2, method);
        return ServiceChannelTest::MethodText(id);
    }

    // Two connected instruments on Randles cells; Start presses start the active channel and
    // the channel list polls every 200 ms as the program's timer does.
    void BuildTwoInstruments() {
        BuildWithMethods(2, {101, 102, 103, 104, 105, 106});
        for (int i = 0; i < 2; ++i) {
            models.push_back(std::make_unique<simulator::RunModel>(
                *instruments[i], clock, CellModel::Randles(100, 1000, 1e-6)));
            answers.push_back(
                std::make_unique<simulator::DirectAnswers>(*instruments[i], *models[i], clock));
        }
        Connect(1);
        Connect(2);
        for (int n = 1; n <= 2; ++n) {
            Ttorvane0& channel = channels->GetChannel(n);
            channel.Configurator().SetAccessLevel(2, channel.GetMethodParameters());
        }
        StartRealRuns();
    }

    std::vector<std::unique_ptr<simulator::RunModel>> models;
    std::vector<std::unique_ptr<simulator::DirectAnswers>> answers;
};

TEST_F(CalibrationRunTest, ShortFRACalibrationWritesTheActiveInstrumentOnly) {
    BuildTwoInstruments();
    ProgramChannels().CurrentChannel = 2;
    Ttorvane0& idle = channels->GetChannel(1);
    Ttorvane0& active = channels->GetChannel(2);
    const std::vector<std::uint8_t> idleBefore = Block(idle.Record());
    const std::vector<std::uint8_t> activeBefore = Block(active.Record());
    instruments[0]->ClearFrames();
    instruments[1]->ClearFrames();

    Tbatchprocess batch(*host);
    ASSERT_TRUE(batch.CalibrateFRAShort());

    std::vector<std::string> expected;
    for (const int id : {101, 102, 103, 104, 105, 106})
        expected.push_back(std::to_string(id) + " test run");
    EXPECT_EQ(host->Starts(), expected);
    EXPECT_FALSE(active.DeviceConf().TestRun());
    EXPECT_EQ(active.State(), ChannelState::Idle);
    // Every run measured all seven frequencies on the active instrument.
    EXPECT_EQ(active.ResultList().GetCurrentResult().Count(), 7);
    EXPECT_EQ(service_test::MethodTitle(active.GetMethodParameters()), "106");
    const auto starts = [](const simulator::SimulatedInstrument& instrument) {
        return std::count_if(instrument.Frames().begin(), instrument.Frames().end(),
                             [](const simulator::HostFrame& f) { return f.lead == 'R'; });
    };
    EXPECT_EQ(starts(*instruments[1]), 6);
    EXPECT_EQ(starts(*instruments[0]), 0);

    // Only the fields the six fits name changed, and only in the active channel's record.
    EXPECT_EQ(Block(idle.Record()), idleBefore);
    std::vector<std::uint8_t> expectedBlock = activeBefore;
    const std::vector<std::uint8_t> after = Block(active.Record());
    for (const std::size_t at :
         {offset::kXGain, offset::kYGain, offset::kXLowPass, offset::kYLowPass, offset::kFeedbackC,
          offset::kElectrometerC, offset::kMultiplierC})
        std::copy_n(after.begin() + at, platform::kReal48Bytes, expectedBlock.begin() + at);
    EXPECT_EQ(after, expectedBlock);
    EXPECT_NE(after, activeBefore);

    // The maintenance window's synchronisation sends that block to that instrument.
    active.DirectControl().Synchronize(2);
    EXPECT_EQ(Block(models[1]->Record()), after);
    EXPECT_NE(Block(models[0]->Record()), after);
}

}  // namespace
