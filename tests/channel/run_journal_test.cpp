// A program killed during a run loses at most the points of the poll it was in: a child
// process measures on the virtual clock and is killed with SIGKILL between polls; a new start
// finds the run's journal and makes it a data file.

#include "data/run_journal.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "data/run_recovery.h"
#include "data/stream_csv.h"
#include "platform/extended.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/killed_child.h"

namespace {

namespace fs = std::filesystem;

class RunJournalTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        model = std::make_unique<simulator::RunModel>(
            *instruments[0], clock, simulator::CellModel::Randles(100, 1000, 1e-4));
        Connect(1);
        // A minute of points every 10 ms: far longer than the child lives.
        run_model_test::Chronoamperometry(Channel().GetMethodParameters());
        translator_test::ParamAt(Channel().GetMethodParameters(), "Levels.time[1]").Working.Value =
            60.0;
    }

    void TearDown() override {
        model.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }

    std::vector<fs::path> FilesWith(const std::string& extension) const {
        std::vector<fs::path> found;
        for (const auto& entry :
             fs::recursive_directory_iterator(ProgramDataHandlingOptions().DataFolder()))
            if (entry.path().extension() == extension) found.push_back(entry.path());
        return found;
    }

    std::unique_ptr<simulator::RunModel> model;
};

bool WriteAll(int fd, const void* data, std::size_t bytes) {
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, at, bytes);
        if (n <= 0) return false;
        at += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t bytes) {
    auto* at = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::read(fd, at, bytes);
        if (n <= 0) return false;
        at += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

// The child: measures for a few seconds of polls, tells the parent how many points it held a
// second before its last poll and every point it holds, then waits to be killed. It never
// returns.
[[noreturn]] void MeasureUntilKilled(Ttorvane0& channel, const std::function<void()>& poll,
                                     int toParent) {
    if (!channel.Start()) ::_exit(1);
    TD_result& result = channel.ResultList().GetCurrentResult();
    std::int32_t aSecondBefore = 0;
    for (int i = 0; i < 60; ++i) {
        poll();
        if (i == 54) aSecondBefore = result.Count();
    }
    const std::int32_t count = result.Count();
    if (channel.State() != ChannelState::Measuring ||
        !WriteAll(toParent, &aSecondBefore, sizeof aSecondBefore) ||
        !WriteAll(toParent, &count, sizeof count))
        ::_exit(2);
    for (std::int32_t r = 1; r <= count; ++r) {
        const JournalPoint p{result.Get(1, r), result.Get(2, r), result.Get(3, r)};
        if (!WriteAll(toParent, p.data(), sizeof p)) ::_exit(3);
    }
    while (true) ::pause();
}

// What a child measuring with poll told before it was killed with SIGKILL.
struct KilledRun {
    bool told = false;
    int status = 0;
    std::int32_t aSecondBefore = 0;
    std::int32_t count = 0;
    std::vector<JournalPoint> held;
};

KilledRun KillInMidRun(Ttorvane0& channel, const std::function<void()>& poll) {
    KilledRun run;
    run.told = test_support::KillAfterItTold(
        [&](int toParent) { MeasureUntilKilled(channel, poll, toParent); },
        [&](int fromChild) {
            if (!ReadAll(fromChild, &run.aSecondBefore, sizeof run.aSecondBefore) ||
                !ReadAll(fromChild, &run.count, sizeof run.count))
                return false;
            run.held.resize(static_cast<std::size_t>(run.count));
            return ReadAll(fromChild, run.held.data(), run.held.size() * sizeof(JournalPoint));
        },
        &run.status);
    return run;
}

TEST_F(RunJournalTest, ARunKilledInMidRunLosesAtMostItsLastSecond) {
    ASSERT_EQ(ProgramDataHandlingOptions().Savetiming(), 600);  // nothing saved by autosave
    const KilledRun run = KillInMidRun(Channel(), [this] { Poll(200); });
    ASSERT_TRUE(run.told) << "the child ended with " << run.status;
    const std::int32_t aSecondBefore = run.aSecondBefore;
    const std::int32_t count = run.count;
    const std::vector<JournalPoint>& held = run.held;
    ASSERT_GT(aSecondBefore, 1000);
    ASSERT_GT(count, aSecondBefore);
    EXPECT_THAT(FilesWith(".kdf"), testing::IsEmpty());

    // The journal holds the points the run held bit for bit, up to its last second's at most.
    const std::vector<fs::path> journals = FilesWith(kRunJournalExtension);
    ASSERT_THAT(journals, testing::SizeIs(1));
    const RunJournalContents journal = ReadRunJournal(journals[0]);
    ASSERT_THAT(journal.scans, testing::SizeIs(1));
    const std::vector<JournalPoint>& journalled = journal.scans[0];
    ASSERT_GE(journalled.size(), static_cast<std::size_t>(aSecondBefore));
    ASSERT_LE(journalled.size(), held.size());
    for (std::size_t r = 0; r < journalled.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(std::memcmp(&journalled[r][c], &held[r][c], platform::kExtendedBytes), 0)
                << "row " << r + 1 << " column " << c + 1;

    // The next start.
    platform::RecordingMessageSink messages;
    const RecoveredRuns runs =
        RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), nullptr, messages);
    ASSERT_THAT(runs.dataFiles, testing::SizeIs(1));
    EXPECT_THAT(FilesWith(kRunJournalExtension), testing::IsEmpty());
    EXPECT_THAT(messages.Messages(), testing::SizeIs(1));
    TD_result loaded;
    Tkdatarecord().LoadFromFile(runs.dataFiles[0], loaded);
    ASSERT_EQ(loaded.Count(), static_cast<std::int32_t>(journalled.size()));
    const std::int32_t kept = loaded.Count();
    // The data file's fields keep 6 digits; the copy beside it keeps the rest.
    const auto rounded = [&] {
        std::int32_t n = 0;
        for (std::int32_t r = 1; r <= kept; ++r)
            for (std::int32_t c = 1; c <= 3; ++c) {
                const long double want = held[static_cast<std::size_t>(r - 1)][c - 1];
                if (std::fabs(loaded.Get(c, r) - want) > 1e-9L * std::fabs(want)) ++n;
            }
        return n;
    };
    EXPECT_GT(rounded(), 0);
    ReadStreamedCsv(runs.dataFiles[0], loaded);
    ASSERT_EQ(loaded.Count(), kept);
    for (std::int32_t r = 1; r <= kept; ++r) {
        for (std::int32_t c = 1; c <= 3; ++c) {
            const long double want = held[static_cast<std::size_t>(r - 1)][c - 1];
            // 15 significant digits: within half a unit of the 15th digit.
            ASSERT_LE(std::fabs(loaded.Get(c, r) - want), 5e-15L * std::fabs(want))
                << "row " << r << " column " << c;
        }
    }
}

// Before, the autosave that a wall clock set forward brings on left the scan in the project
// once, and the journal of the killed run a second time, under the next scan number.
TEST_F(RunJournalTest, ARunKilledAfterAnAutosaveIsKeptOnceUnderTheAutosavesName) {
    ASSERT_EQ(ProgramDataHandlingOptions().Savetiming(), 600);
    int polls = 0;
    const KilledRun run = KillInMidRun(Channel(), [&] {
        // Eleven hours forward: the next pass saves.
        if (++polls == 20) clock.StepWallClock(11.0 / 24);
        Poll(200);
    });
    ASSERT_TRUE(run.told) << "the child ended with " << run.status;
    const std::vector<fs::path> autosaved = FilesWith(".kdf");
    ASSERT_THAT(autosaved, testing::SizeIs(1));
    TD_result saved;
    Tkdatarecord().LoadFromFile(autosaved[0], saved);
    ASSERT_LT(saved.Count(), run.aSecondBefore);

    platform::RecordingMessageSink messages;
    const RecoveredRuns runs =
        RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), nullptr, messages);
    EXPECT_THAT(runs.dataFiles, testing::ElementsAre(autosaved[0]));
    EXPECT_THAT(FilesWith(".kdf"), testing::ElementsAre(autosaved[0]));
    TD_result kept;
    Tkdatarecord().LoadFromFile(autosaved[0], kept);
    EXPECT_GE(kept.Count(), run.aSecondBefore);
    EXPECT_LE(kept.Count(), run.count);
}

// Before, a corrosion monitor's sweeps went to no journal: the monitor killed in mid-run came
// back with its rate points alone.
TEST_F(RunJournalTest, AKilledCorrosionMonitorKeepsTheSweepOfEachRatePoint) {
    using namespace translator_test;
    Tmethodparameters& method = Channel().GetMethodParameters();
    // A sweep of 9 points in 4 s after a rest, every 10 s.
    SetHeader(method, 5, 6, 0);
    UseOnly(method, {"Duration", "Repeat interval", "E start", "E end", "E step", "Scanrate",
                     "Current Range"});
    ParamAt(method, "E start").Working.Value = -0.02;
    ParamAt(method, "E end").Working.Value = 0.02;
    ParamAt(method, "E step").Working.Value = 0.005;
    ParamAt(method, "Scanrate").Working.Value = 0.01;
    ParamAt(method, "Duration").Working.IntValue = 1;
    ParamAt(method, "Repeat interval").Working.IntValue = 10;
    ParamAt(method, "Current Range").Working.Index = run_model_test::kRange1mA;
    const KilledRun run = KillInMidRun(Channel(), [this] { Poll(800); });
    ASSERT_TRUE(run.told) << "the child ended with " << run.status;
    ASSERT_GE(run.aSecondBefore, 2);

    platform::RecordingMessageSink messages;
    const RecoveredRuns runs =
        RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), nullptr, messages);
    ASSERT_THAT(runs.dataFiles, testing::SizeIs(1));
    TD_result kept;
    Tkdatarecord().LoadFromFile(runs.dataFiles[0], kept);
    EXPECT_GE(kept.Count(), run.aSecondBefore);
    EXPECT_LE(kept.Count(), run.count);
    ASSERT_EQ(kept.AnalogLines.Count(), kept.Count());
    for (std::int32_t i = 1; i <= kept.Count(); ++i)
        EXPECT_EQ(kept.AnalogLines.GetLine(i)->Count(), 9) << "sweep " << i;
}

TEST_F(RunJournalTest, ARunThatEndsLeavesNoJournal) {
    translator_test::ParamAt(Channel().GetMethodParameters(), "Levels.time[1]").Working.Value = 1.0;
    ASSERT_TRUE(Channel().Start());
    EXPECT_THAT(FilesWith(kRunJournalExtension), testing::SizeIs(1));
    for (int i = 0; i < 100 && Channel().State() == ChannelState::Measuring; ++i) Poll(200);
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().ResultList().GetCurrentResult().Count(), 150);
    EXPECT_THAT(FilesWith(".kdf"), testing::SizeIs(1));
    EXPECT_THAT(FilesWith(kRunJournalExtension), testing::IsEmpty());
}

// The polls of a paused run read nothing: before, the points held back for the journal stayed
// in memory until the run went on or ended, however long the pause.
TEST_F(RunJournalTest, PointsBeforeAPauseReachTheJournalWithinASecond) {
    ASSERT_TRUE(Channel().Start());
    for (int i = 0; i < 12; ++i) Poll(200);
    Channel().Despatcher().SendPauseToggle();
    for (int i = 0; i < 10; ++i) Poll(200);
    ASSERT_TRUE(model->Paused());
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    const std::vector<fs::path> journals = FilesWith(kRunJournalExtension);
    ASSERT_THAT(journals, testing::SizeIs(1));
    const RunJournalContents journal = ReadRunJournal(journals[0]);
    ASSERT_THAT(journal.scans, testing::SizeIs(1));
    EXPECT_GT(journal.scans[0].size(), 0u);
    EXPECT_EQ(journal.scans[0].size(),
              static_cast<std::size_t>(Channel().ResultList().GetCurrentResult().Count()));
}

// An impedance scan's points come in blocks that are no point records; its polls still write
// the points they stored, so a crash in mid-scan keeps all but the last second's.
TEST_F(RunJournalTest, AnImpedanceScanWritesThePointsOfItsPolls) {
    run_model_test::ImpedanceScan(Channel().GetMethodParameters(),
                                  {1000, 500, 200, 100, 50, 20, 10, 5, 2, 1});
    ASSERT_TRUE(Channel().Start());
    TkxResultlist& list = Channel().ResultList();
    for (int i = 0; i < 400 && list.GetResult(list.Count()).Count() < 4; ++i) Poll(200);
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    const TD_result& result = list.GetResult(list.Count());
    const auto stored = static_cast<std::size_t>(result.Count());
    ASSERT_GE(stored, 4u);
    for (int i = 0; i < 5; ++i) Poll(200);

    const std::vector<fs::path> journals = FilesWith(kRunJournalExtension);
    ASSERT_THAT(journals, testing::SizeIs(1));
    const RunJournalContents journal = ReadRunJournal(journals[0]);
    ASSERT_FALSE(journal.scans.empty());
    const std::vector<JournalPoint>& journalled = journal.scans.back();
    ASSERT_GE(journalled.size(), stored);
    ASSERT_LE(journalled.size(), static_cast<std::size_t>(result.Count()));
    for (std::size_t r = 0; r < journalled.size(); ++r)
        for (std::int32_t c = 1; c <= 3; ++c)
            EXPECT_EQ(journalled[r][c - 1], result.Get(c, static_cast<std::int32_t>(r + 1)))
                << "row " << r + 1 << " column " << c;
}

// Cycles kept in one data set open their results in the journal: a crash in the third brings
// each cycle back under its own index record, as the run numbered and timed it.
TEST_F(RunJournalTest, CyclesOfASetComeBackUnderTheirOwnIndexRecords) {
    ProgramDataHandlingOptions().SetMultiScanInSet(true);
    run_model_test::CyclicVoltammogram(Channel().GetMethodParameters());
    translator_test::ParamAt(Channel().GetMethodParameters(), "N scans").Working.IntValue = 3;
    ASSERT_TRUE(Channel().Start());
    TkxResultlist& list = Channel().ResultList();
    for (int i = 0; i < 400 && !(list.Count() == 3 && list.GetResult(3).Count() > 10); ++i)
        Poll(200);
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    ASSERT_EQ(list.Count(), 3);

    // What a kill now leaves on disk: the running program holds its journal.
    const fs::path dataFolder = ProgramDataHandlingOptions().DataFolder();
    const fs::path killed = dataFolder.parent_path() / "killed";
    fs::copy(dataFolder, killed, fs::copy_options::recursive);
    platform::RecordingMessageSink messages;
    const RecoveredRuns runs = RecoverInterruptedRuns(killed, nullptr, messages);
    ASSERT_THAT(runs.dataFiles, testing::SizeIs(3));
    for (std::int32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const TD_QRobject& measured = list.GetResult(k).IndexRecord;
        TD_result loaded;
        Tkdatarecord().LoadFromFile(runs.dataFiles[static_cast<std::size_t>(k - 1)], loaded);
        loaded.OptionSet.RebuildIndex();
        TD_QRobject recovered;
        recovered.ParseQRText(loaded.OptionSet.ParamByName("QR").Working.Text);
        EXPECT_EQ(recovered.ScanNumber, measured.ScanNumber);
        EXPECT_NEAR(recovered.StartTime, measured.StartTime, 1e-6);  // six decimals of a day
        EXPECT_EQ(recovered.Text(QRField::Identifier), measured.Text(QRField::Identifier));
    }
}

}  // namespace
