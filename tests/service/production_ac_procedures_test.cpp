#include <gmock/gmock.h>

#include <algorithm>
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
}

TEST_F(AcCalibrationTest, AnErrorPutsTheCalibrationBlockBack) {
    const std::vector<std::uint8_t> before = Block();
    RunsChangeTheBlock(true);
    ProductionRun run = Run();
    EXPECT_THROW(RunAcCalibrationTest(run), std::runtime_error);
    EXPECT_EQ(Block(), before);
}

// A build without the stored methods runs none, stores nothing, keeps no scan and still reads
// the instrument's calibration block back at the end.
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
}

}  // namespace
