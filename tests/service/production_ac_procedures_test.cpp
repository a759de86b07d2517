#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "data/kxresultlist.h"
#include "parameters/service_test_sets.h"
#include "service/production_procedures.h"
#include "tests/service/service_test_support.h"
#include "tests/service/test_procedures_fixture.h"

namespace {

using service_test::RecordingWindow;
using StoredMethodGroups = service_test::ProcedureTest;

// The AC calibration test on stored methods whose runs change the record's calibration
// constants as the fits do.
class AcCalibrationTest : public service_test::ServiceChannelTest {
protected:
    void SetUp() override {
        ServiceChannelTest::SetUp();
        BuildWithMethods(1, {101, 102, 103, 104, 105, 106, 107, 121});
        production = std::make_unique<Ttestparameters>();
    }
    void TearDown() override {
        production.reset();
        ServiceChannelTest::TearDown();
    }

    ProductionRun Run() {
        return ProductionRun{
            channels->GetChannel(1), clock, *production, window, TestModel{}, *host};
    }
    std::vector<std::uint8_t> Block() {
        auto block = channels->GetChannel(1).Record().CalibrationBlock();
        return {block.begin(), block.end()};
    }
    // Each run overwrites the X gain constant, as a half-done fit leaves it.
    void RunsChangeTheBlock(bool raise) {
        ScriptRuns(100, nullptr);
        auto scripted = host->OnStart;
        host->OnStart = [scripted, raise](Ttorvane0& channel) {
            std::fill_n(channel.Record().CalibrationBlock().begin() + 168, 6, 0xAA);
            if (raise) throw std::runtime_error("the instrument stopped answering");
            scripted(channel);
        };
    }

    std::unique_ptr<Ttestparameters> production;
    RecordingWindow window;
};

// Mend: an aborted AC calibration leaves no partly fitted constants in the record.
TEST_F(AcCalibrationTest, AbortPutsTheCalibrationBlockBack) {
    const std::vector<std::uint8_t> before = Block();
    RunsChangeTheBlock(false);
    window.aborted = true;
    ProductionRun run = Run();
    RunAcCalibrationTest(run);
    EXPECT_EQ(Block(), before);
    EXPECT_THAT(host->Starts(), testing::ElementsAre("101 test run"));
    EXPECT_TRUE(window.stored.empty());
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_TRUE(window.backupsBefore.empty());  // stopped before any fit replaced a constant
}

TEST_F(AcCalibrationTest, AnErrorPutsTheCalibrationBlockBack) {
    const std::vector<std::uint8_t> before = Block();
    RunsChangeTheBlock(true);
    ProductionRun run = Run();
    EXPECT_THROW(RunAcCalibrationTest(run), std::runtime_error);
    EXPECT_EQ(Block(), before);
}

// A build without the stored methods runs none, stores nothing, keeps no scan and still reads
// the instrument's calibration block back at the end, keeping the record before that.
TEST_F(StoredMethodGroups, WithoutTheirMethodsStoreNothing) {
    Ttestparameters production;
    ProductionRun run{Channel(), clock, production, window, TestModel{}, *host};
    RunAcCalibrationTest(run);
    RunAcTest(run);
    RunTraceTest(run);
    RunScanTest(run);
    EXPECT_TRUE(window.stored.empty());
    EXPECT_TRUE(window.scans.empty());
    EXPECT_EQ(window.refreshes, 4);
    EXPECT_FALSE(window.backupsBefore.empty());
}

}  // namespace

namespace {

// Step responses recorded as data: from point 10 on, column 2 rises (or decays) with a time
// constant of 2 us and column 3 with 5 us, sampled every 0.1 us.
class TraceTest : public AcCalibrationTest {
protected:
    void SetUp() override {
        ServiceChannelTest::SetUp();
        std::vector<std::int32_t> ids;
        for (std::int32_t id = 201; id <= 219; ++id) ids.push_back(id);
        ids.push_back(421);
        ids.push_back(422);
        BuildWithMethods(1, ids);
        production = std::make_unique<Ttestparameters>();
    }
    static void Step(TZtLine& line, bool rise) {
        constexpr long double kDt = 1e-7L;
        for (int i = 0; i < 400; ++i) {
            const long double t = kDt * i;
            const long double since = i < 10 ? 0 : t - kDt * 10;
            const auto level = [&](long double tau) {
                const long double e = std::exp(-since / tau);
                return rise ? (i < 10 ? 0 : 1 - e) : (i < 10 ? 1 : e);
            };
            line.Append(t, level(2e-6L), level(5e-6L));
        }
    }
};

TEST_F(TraceTest, TimeConstantsOfScriptedStepResponses) {
    int runs = 0;
    // Runs 201 to 214 rise (14 of them on a plain instrument), 218 and 219 decay.
    ScriptRuns(100, [&runs](TZtLine& line) { Step(line, ++runs <= 14); });
    ProductionRun run = Run();
    RunTraceTest(run);
    Tmethodparameters& set = TestGroupSet(*production, 11);
    const auto value = [&set](const char* name) { return FindTestItem(set, name)->Working.Value; };
    // Sampled at a twentieth of the shorter constant: within 5 %.
    EXPECT_NEAR(value("pulse CA HiSpeed"), 5e-6, 2.5e-7);
    EXPECT_NEAR(value("pulse LPF X 1MHz"), 2e-6, 1e-7);
    EXPECT_NEAR(value("pulse LPF Y 1MHz"), 5e-6, 2.5e-7);
    EXPECT_NEAR(value("pulse CF 0"), 2e-6, 1e-7);
    EXPECT_NEAR(value("pulse Decoupler X 5Hz"), 2e-6, 1e-7);
    EXPECT_NEAR(value("pulse Decoupler Y 5Hz"), 5e-6, 2.5e-7);
    EXPECT_EQ(value("pulse CF 1"), 0);  // only a Brisane or a Mirlo measures it
    EXPECT_EQ(runs, 16);
    // A pair keeps its scan under the X item's name.
    EXPECT_THAT(window.scans, testing::Contains("pulse LPF X 1MHz"));
    EXPECT_THAT(window.scans, testing::Not(testing::Contains("pulse LPF Y 1MHz")));
}

// The noise items are the mean absolute deviation of the recorded column: 3 for the potential,
// 2 for the currents. Points alternating ±a about a mean deviate by a.
TEST_F(TraceTest, NoiseItemsAreTheMeanAbsoluteDeviation) {
    ScriptRuns(100, [](TZtLine& line) {
        for (int i = 0; i < 100; ++i)
            line.Append(i, 1e-9L + (i % 2 == 0 ? 3e-12L : -3e-12L),
                        0.5L + (i % 2 ? 2e-4L : -2e-4L));
    });
    ProductionRun run = Run();
    RunScanTest(run);
    Tmethodparameters& set = TestGroupSet(*production, 12);
    EXPECT_NEAR(FindTestItem(set, "Noise_E")->Working.Value, 2e-4, 1e-12);
    EXPECT_NEAR(FindTestItem(set, "Noise_1nA")->Working.Value, 3e-12, 1e-18);
    EXPECT_NEAR(FindTestItem(set, "Noise_10mA")->Working.Value, 3e-12, 1e-18);
    EXPECT_EQ(FindTestItem(set, "TestCV")->Working.Value, 0);  // 401 is not carried
}

}  // namespace
