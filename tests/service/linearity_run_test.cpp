// A current range's linearity run end to end: the stored method runs on the simulated
// instrument, and the range's "CRlin_" item holds the resistance of the cell it swept.

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "parameters/service_test_sets.h"
#include "service/production_procedures.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/service/service_test_support.h"
#include "tests/service/test_procedures_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

constexpr std::uint8_t kRange100mA = 2;
constexpr long double kOhms = 10;

class LinearityRunTest : public service_test::ServiceChannelTest {
protected:
    void TearDown() override {
        answers.reset();
        model.reset();
        production.reset();
        ServiceChannelTest::TearDown();
    }

    // Every stored method is a linear sweep from -0.5 V to 0.5 V on the 100 mA range.
    std::string MethodText(std::int32_t id) override {
        Tmethodparameters& method = channels->GetChannel(1).GetMethodParameters();
        run_model_test::LinearSweep(method);
        translator_test::ParamAt(method, "Current Range").Working.Index = kRange100mA;
        return ServiceChannelTest::MethodText(id);
    }

    // The instrument carries a resistor of kOhms; Start starts the channel, which the channel
    // list polls every 200 ms as the program's timer does.
    void BuildOnResistor(const std::vector<std::int32_t>& ids) {
        BuildWithMethods(1, ids);
        model = std::make_unique<simulator::RunModel>(*instruments[0], clock,
                                                      simulator::CellModel::Resistor(kOhms));
        answers = std::make_unique<simulator::DirectAnswers>(*instruments[0], *model, clock);
        Connect(1);
        // The calibration the instrument converts with, as a connect reads it.
        Ttorvane0& channel = channels->GetChannel(1);
        ASSERT_TRUE(channel.DirectControl().ReadCalibration());
        channel.DataCalc().SetCalibration(channel.Record(), channel.DeviceConf());
        production = std::make_unique<Ttestparameters>();
        StartRealRuns();
    }

    ProductionRun Run() {
        return ProductionRun{
            channels->GetChannel(1), clock, *production, window, TestModel{}, *host};
    }
    Tmethodparameter& Item(const char* name) {
        return *FindTestItem(TestGroupSet(*production, 5), name);
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    std::unique_ptr<Ttestparameters> production;
    service_test::RecordingWindow window;
};

// The CR high test with only the 100 mA range's stored method: one run, titled by its item, on
// a 10 ohm resistor. The inverse of the current's slope against the potential is the resistance
// (within 0.5 %: the DAC's step and a count of the range), its deviation from a line nil, and
// the run's scan is kept under the item's name.
TEST_F(LinearityRunTest, HundredMilliampereRangeSweepsTheResistor) {
    BuildOnResistor({414});
    ProductionRun run = Run();
    RunCrHighTest(run);

    EXPECT_THAT(host->Starts(), testing::ElementsAre("CRlin_100mA test run"));
    Ttorvane0& channel = channels->GetChannel(1);
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(channel.ResultList().GetCurrentResult().Count(), 101);
    EXPECT_NEAR(Item("CRlin_100mA").Working.Value, static_cast<double>(kOhms), 0.05);
    EXPECT_TRUE(ItemPasses(Item("CRlin_100mA")));
    EXPECT_TRUE(ItemPasses(Item("CRlin_100mAdev")));
    EXPECT_THAT(window.scans, testing::ElementsAre("CRlin_100mA"));
    // The methods 412 and 413 are not carried: their items keep their defaults.
    EXPECT_EQ(Item("CRlin_10A").Working.Value, -1);
    EXPECT_EQ(Item("CRlin_1A").Working.Value, -1);
    // The procedure ends with the cell off at 0 V in range 3.
    EXPECT_FALSE(answers->Settings().cellOn);
    EXPECT_EQ(answers->Settings().currentRange, 3);
}

}  // namespace
