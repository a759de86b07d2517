// Faults of the instrument, the stream and the disk during a run, through the channel list's
// poll on the virtual clock: whatever goes wrong, the points so far are saved or kept, the
// channel is idle, the user is told, and the channel then measures a whole run again.

#include <gmock/gmock.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channel/run_watch.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "instrument/comarraytranslator.h"
#include "instrument/crc16.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/atomic_file_writer.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using simulator::SimulatedInstrument;

// A point record ('D' 16) whose first word is word.
Bytes Point(std::uint8_t word) {
    Bytes record(18, 0);
    record[0] = 'D';
    record[1] = 16;
    record[2] = word;
    return record;
}

// A checked point pair: 'y' and 'z' records whose checksums are right unless zGood is false.
Bytes CheckedPair(std::uint8_t word, bool zGood) {
    const auto checked = [](std::uint8_t lead, const Bytes& ten, bool good) {
        std::uint16_t crc = 0;
        Crc16Array(ten, ten.size(), crc);
        Bytes record{lead, static_cast<std::uint8_t>((crc & 0xFF) ^ (good ? 0 : 0x5A))};
        record.insert(record.end(), ten.begin(), ten.end());
        return record;
    };
    Bytes ten(10, 0);
    ten[0] = word;
    Bytes pair = checked('y', ten, true);
    const Bytes z = checked('z', ten, zGood);
    pair.insert(pair.end(), z.begin(), z.end());
    return pair;
}

const Bytes kEndOfScan{'D', 0};

// An impedance record ('D' 7): 32 samples of a potential sine and of a current leading it, at
// 1 ms a sample, on range 3; filter is the record's filter byte (stage in bits 0..2).
Bytes ImpedanceBlock(std::uint8_t filter) {
    Bytes record{'D', 7, 32, 0, 1, 0, 8, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0};
    Bytes raw(16, 0);
    raw[6] = 3;
    raw[11] = filter;
    record.insert(record.end(), raw.begin(), raw.end());
    for (int k = 0; k < 32; ++k) {
        const double theta = 2 * 3.14159265358979 * k / 32;
        for (const double value : {1e6 * std::sin(theta + 0.3), 2e6 * std::sin(theta)}) {
            const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
            for (int b = 0; b < 4; ++b)
                record.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return record;
}

class RunFaultsTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        Connect(1);
        run_model_test::Chronoamperometry(Channel().GetMethodParameters());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(ProgramDataHandlingOptions().ProjectFolder(), ignored);
        ProgramDataHandlingOptions().SetSavetiming(0);
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }
    SimulatedInstrument& Instrument() { return *instruments[0]; }

    // Three good points 100 ms apart; then what follows leaves from 400 ms on.
    static std::vector<SimulatedInstrument::TimedRecord> ThreePointsThen(
        std::vector<Bytes> rest, std::uint32_t gapMs = 100) {
        std::vector<SimulatedInstrument::TimedRecord> script;
        for (std::uint8_t i = 1; i <= 3; ++i) script.push_back({100u * i, Point(i)});
        std::uint32_t at = 300;
        for (Bytes& bytes : rest) script.push_back({at += gapMs, std::move(bytes)});
        return script;
    }

    // Starts the channel's method and polls as the program's timer does until the channel is
    // no longer measuring or limitMs passed.
    void Run(std::uint32_t limitMs = 60'000) {
        ASSERT_TRUE(Channel().Start());
        PollWhileMeasuring(limitMs);
    }
    void PollWhileMeasuring(std::uint32_t limitMs) {
        for (std::uint32_t t = 0; t < limitMs && Channel().State() == ChannelState::Measuring;
             t += 100)
            Poll(100);
    }

    std::int32_t PointsOfResult() { return Channel().ResultList().GetCurrentResult().Count(); }
    // The time and current of each point of the current result.
    std::vector<std::pair<long double, long double>> PointsStored() {
        const TD_result& result = Channel().ResultList().GetCurrentResult();
        std::vector<std::pair<long double, long double>> points;
        for (std::int32_t row = 1; row <= result.Count(); ++row)
            points.emplace_back(result.Get(1, row), result.Get(2, row));
        return points;
    }
    bool ResultSaved() {
        const std::string& path = Channel().ResultList().GetCurrentResult().IndexRecord.Path;
        return !path.empty() && fs::exists(path);
    }
    std::vector<std::string> Dialogs() const { return host.With("dialog"); }

    // The project folder cannot be made: a file holds its name.
    void BlockSaveFolder() {
        const fs::path folder = ProgramDataHandlingOptions().ProjectFolder();
        fs::remove_all(folder);
        fs::create_directories(folder.parent_path());
        std::ofstream(folder) << "in the way";
    }
    void FreeSaveFolder() { fs::remove(ProgramDataHandlingOptions().ProjectFolder()); }

    double& LevelTime() {
        return translator_test::ParamAt(Channel().GetMethodParameters(), "Levels.time[1]")
            .Working.Value;
    }

    // Every write fails at one step with one reason, as the disk would make it fail.
    class FailingWrites : public platform::IWriteFaults {
    public:
        ~FailingWrites() override { Stop(); }
        void Fail(platform::WriteStep step, int error) {
            step_ = step;
            error_ = error;
            platform::SetWriteFaults(this);
        }
        void Stop() { platform::SetWriteFaults(nullptr); }
        int FaultAt(platform::WriteStep step, const fs::path&) override {
            return step == step_ ? error_ : 0;
        }

    private:
        platform::WriteStep step_ = platform::WriteStep::Create;
        int error_ = 0;
    };
    FailingWrites failing_;
};

TEST_F(RunFaultsTest, EveryFaultEndsOrSparesTheRunAndTheNextRunIsWhole) {
    struct Row {
        const char* name;
        std::vector<SimulatedInstrument::TimedRecord> script;
        // Before the run starts, and once the run ended.
        std::function<void()> before;
        std::function<void()> after;
        std::int32_t pointsKept;
        bool saved;
        // The first dialog the user saw starts so.
        std::string told;
        // The instrument refuses the run before it starts.
        bool startRefused = false;
    };
    const std::string notResponding = "dialog Instrument not responding: channel 1 sent nothing";
    const std::string lost = "dialog The run on channel 1 received faulty data: ";
    const Row rows[] = {
        // An impedance run whose low-pass correction meets a filter stage outside 0..4.
        {"record that cannot be converted",
         {{100, ImpedanceBlock(1)},
          {200, ImpedanceBlock(7)},
          {300, ImpedanceBlock(2)},
          {400, kEndOfScan}},
         [this] {
             Tmethodparameters& method = Channel().GetMethodParameters();
             run_model_test::ImpedanceScan(method, {1000, 500, 100});
             Channel().Configurator().SetAccessLevel(2, method);
             // Every correction off but the low-pass one, which reads the stage.
             translator_test::ParamAt(method, "Calibration mode").Working.IntValue =
                 run_model_test::kNoCorrections & ~0x4;
             Channel().Record().Set(envoption_layout::kInputChannelX.lpf100k, 100000.0L);
         },
         [this] {
             Tmethodparameters& method = Channel().GetMethodParameters();
             Channel().Configurator().SetAccessLevel(0, method);
             run_model_test::Chronoamperometry(method);
             Channel().Record().Set(envoption_layout::kInputChannelX.lpf100k, 0.0L);
         },
         2,
         true,
         "dialog A record from the instrument on channel 1 could not be converted"},
        {"silence", ThreePointsThen({}), nullptr, nullptr, 3, true, notResponding},
        {"reset in mid-run", ThreePointsThen({{'\r', '\n', 'b', 'o', 'o', 't', '>'}}), nullptr,
         nullptr, 3, true, notResponding},
        {"bad checksum", ThreePointsThen({CheckedPair(4, false), CheckedPair(5, true), kEndOfScan}),
         nullptr, nullptr, 4, true, lost + "1 point(s) with a bad checksum"},
        {"truncated record",
         ThreePointsThen({Bytes{'D', 16, 4, 0, 0, 0}, Point(5), kEndOfScan}, 2'000), nullptr,
         nullptr, 4, true, lost + "1 record(s) cut short"},
        {"error record", ThreePointsThen({Bytes{'E', 7}, Point(4), kEndOfScan}), nullptr, nullptr,
         4, true, lost + "1 error report(s) of the instrument, the last with code 7"},
        {"garbage bytes", ThreePointsThen({Bytes{0xA5, 0x01, 0xFE}, Point(4), kEndOfScan}), nullptr,
         nullptr, 4, true, lost + "3 unknown byte(s)"},
        {"failing save: disk full", ThreePointsThen({kEndOfScan}),
         [this] { failing_.Fail(platform::WriteStep::Write, ENOSPC); }, [this] { failing_.Stop(); },
         3, false, "dialog The result of channel 1 could not be saved: cannot write '"},
        {"failing save: folder removed", ThreePointsThen({kEndOfScan}),
         [this] { failing_.Fail(platform::WriteStep::Create, ENOENT); },
         [this] { failing_.Stop(); }, 3, false,
         "dialog The result of channel 1 could not be saved: cannot create '"},
        {"failing save: read-only folder", ThreePointsThen({kEndOfScan}),
         [this] { failing_.Fail(platform::WriteStep::Create, EROFS); }, [this] { failing_.Stop(); },
         3, false, "dialog The result of channel 1 could not be saved: cannot create '"},
        {"refused upload", ThreePointsThen({kEndOfScan}),
         [this] {
             // A changed method, so that it is uploaded.
             LevelTime() *= 2;
             Instrument().SetWrongStatus(3);
         },
         [this] {
             Instrument().SetWrongStatus(0);
             LevelTime() /= 2;
         },
         0, false, "dialog Channel 1 did not take the method", true},
        {"failing save at the end", ThreePointsThen({kEndOfScan}), [this] { BlockSaveFolder(); },
         [this] { FreeSaveFolder(); }, 3, false,
         "dialog The result of channel 1 could not be saved: cannot create '"},
        {"failing autosave",
         [] {
             std::vector<SimulatedInstrument::TimedRecord> script = ThreePointsThen({});
             for (std::uint32_t s = 1; s <= 70; ++s) script.push_back({300 + 1000 * s, Point(4)});
             script.push_back({72'000, kEndOfScan});
             return script;
         }(),
         [this] {
             ProgramDataHandlingOptions().SetSavetiming(1);
             BlockSaveFolder();
         },
         [this] {
             ProgramDataHandlingOptions().SetSavetiming(0);
             FreeSaveFolder();
         },
         63, false, "dialog The run on channel 1 was ended: cannot create '"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.lines.clear();
        Channel().ResultList().Clear();
        Instrument().SetScanScript(row.script);
        if (row.before) row.before();
        if (row.startRefused)
            EXPECT_FALSE(Channel().Start());
        else
            Run(100'000);
        EXPECT_EQ(Channel().State(), ChannelState::Idle);
        EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
        EXPECT_FALSE(channels->PollPaused());
        EXPECT_EQ(PointsOfResult(), row.pointsKept);
        EXPECT_EQ(ResultSaved(), row.saved);
        ASSERT_FALSE(Dialogs().empty());
        EXPECT_THAT(Dialogs().front(), testing::StartsWith(row.told));
        EXPECT_EQ(Dialogs().size(), 1u) << testing::PrintToString(Dialogs());
        if (row.after) row.after();

        // The next run, a moment later, stores every point and nothing of the run before,
        // without a word to the user. The wait lets what was left of the old scan's records
        // fall due during the new run had the instrument not stopped them.
        Poll(700);
        host.lines.clear();
        Channel().ResultList().Clear();
        Instrument().SetScanScript(ThreePointsThen({Point(4), kEndOfScan}));
        Run();
        EXPECT_EQ(Channel().State(), ChannelState::Idle);
        EXPECT_EQ(PointsOfResult(), 4);
        EXPECT_TRUE(ResultSaved());
        EXPECT_THAT(Dialogs(), testing::IsEmpty());
    }
}

// Unplugged during a run and plugged in again: the old scan's last point comes while the new
// run's method is uploaded, after the results were cleared. It belongs to no scan of this
// connection and must reach no result.
TEST_F(RunFaultsTest, APointOfTheScanBeforeAnUnplugReachesNoResult) {
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "results cleared" : "results kept");
        Instrument().SetScanScript(ThreePointsThen({Point(4), Point(5)}));
        ASSERT_TRUE(Channel().Start());
        Poll(200);
        Poll(100);
        Instrument().Unplug();
        // What the program's device-change handler does under a running channel.
        Ttorvane0& channel = Channel();
        channel.Despatcher().SetMode(LinkMode::Closed);
        channel.EndRunOnHost("Instrument removed", "removed");
        channel.SetState(ChannelState::NotConnected);
        EXPECT_GE(PointsOfResult(), 2);
        EXPECT_TRUE(ResultSaved());

        Instrument().Replug();
        channel.Despatcher().SetMode(LinkMode::Ready);
        Connect(1);
        const std::int32_t resultsBefore = channel.ResultList().Count();
        if (clear) channel.ResultList().Clear();
        Instrument().SendBeforeNextAnswer(Point(9));
        Instrument().SetScanScript(ThreePointsThen({Point(4), kEndOfScan}));
        host.lines.clear();
        Run();
        EXPECT_EQ(channel.State(), ChannelState::Idle);
        EXPECT_EQ(PointsOfResult(), 4);
        EXPECT_EQ(channel.ResultList().Count(), clear ? 1 : resultsBefore + 1);
        EXPECT_THAT(host.With("service record D 16 outside a scan dropped"), testing::SizeIs(1));
    }
}

// An instrument that never confirms an abort: the host ends the run after the grace time.
TEST_F(RunFaultsTest, AbortEndsTheRunEvenWhenTheInstrumentNeverConfirms) {
    Instrument().SetScanScript(ThreePointsThen({Point(4), Point(5), kEndOfScan}, 5'000));
    ASSERT_TRUE(Channel().Start());
    Poll(200);
    Poll(200);
    Instrument().SetSilent(true);
    channels->AbortAll();
    EXPECT_EQ(Channel().State(), ChannelState::Measuring);
    PollWhileMeasuring(kAbortGraceMs + 500);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(PointsOfResult(), 3);
    EXPECT_TRUE(ResultSaved());
    EXPECT_THAT(host.With("dialog"),
                testing::ElementsAre("dialog Instrument not responding: channel 1 did not "
                                     "confirm the abort; the run was ended and its points saved."));
}

// A paused instrument sends nothing: a pause longer than the silence bound (10 s here) is not
// a silent instrument, and the silence counts again from the resume.
TEST_F(RunFaultsTest, APauseLongerThanTheSilenceBoundKeepsTheRun) {
    Instrument().SetScanScript(ThreePointsThen({kEndOfScan}, 20'000));  // the end at 20.3 s
    ASSERT_TRUE(Channel().Start());
    Poll(200);
    Poll(200);
    Channel().DeviceConf().SetPaused(true);
    for (int i = 0; i < 73; ++i) Poll(200);  // paused until 15 s
    EXPECT_EQ(Channel().State(), ChannelState::Measuring);
    Channel().DeviceConf().SetPaused(false);
    PollWhileMeasuring(10'000);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_THAT(host.With("dialog"), testing::IsEmpty());
    EXPECT_EQ(PointsOfResult(), 3);
}

TEST_F(RunFaultsTest, TheSilenceBoundFollowsTheMethodsLongestWait) {
    // Three times the longest wait, at least 10 s.
    Tmethodparameters& method = Channel().GetMethodParameters();
    EXPECT_EQ(SilenceBoundMs(method), kMinSilenceMs);  // 1 s levels, 10 ms points
    translator_test::ParamAt(method, "Levels.time[1]").Working.Value = 20.0;
    EXPECT_EQ(SilenceBoundMs(method), 60'000u);
    run_model_test::LinearSweep(method);
    translator_test::ParamAt(method, "Scanrate").Working.Value = 0.0001;
    EXPECT_EQ(SilenceBoundMs(method), 300'000u);  // 10 mV at 0.1 mV/s: 100 s a point
    // The open-circuit monitor before the sweep sends a reading a monitor interval at most.
    translator_test::ParamAt(method, "Scanrate").Working.Value = 0.1;
    Tmethodparameter& vsEoc = translator_test::ParamAt(method, "vs Eoc");
    vsEoc.Working.InUse = true;  // as in a corrosion technique
    vsEoc.Working.Flag = true;
    translator_test::ParamAt(method, "vs Eoc.Monitor time").Working.IntValue = 120;
    EXPECT_EQ(SilenceBoundMs(method), 360'000u);
    vsEoc.Working.Flag = false;
    EXPECT_EQ(SilenceBoundMs(method), kMinSilenceMs);
    // A galvanostatic sweep's point takes its current step over its current scan rate.
    for (const char* name : {"I step", "Iscanrate"})
        translator_test::ParamAt(method, name).Working.InUse = true;
    translator_test::ParamAt(method, "I step").Working.Value = 1e-5;
    translator_test::ParamAt(method, "Iscanrate").Working.Value = 5e-7;
    EXPECT_EQ(SilenceBoundMs(method), 60'000u);  // 20 s a point
}

// The highest counts of scans and of level cycles a method takes are measured: the simulated
// instrument plans them all and its points come.
TEST_F(RunFaultsTest, TheHighestCountsOfScansAndCyclesRun) {
    simulator::RunModel model(Instrument(), clock, simulator::CellModel::Resistor(1000));
    struct Case {
        const char* name;
        void (*method)(Tmethodparameters&);
        const char* count;
    };
    const Case cases[] = {{"N scans", run_model_test::CyclicVoltammogram, "N scans"},
                          {"Cycles", run_model_test::Chronoamperometry, "Cycles"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tmethodparameters& method = Channel().GetMethodParameters();
        c.method(method);
        Tmethodparameter& count = translator_test::ParamAt(method, c.count);
        count.Working.InUse = true;
        count.Working.IntValue = 65535;
        ASSERT_TRUE(Channel().Start());
        for (int i = 0; i < 5; ++i) Poll(100);
        EXPECT_EQ(Channel().State(), ChannelState::Measuring);
        EXPECT_GT(Channel().ResultList().GetCurrentResult().Count(), 0);
        Channel().Abort();
        for (int i = 0; i < 100 && Channel().State() == ChannelState::Measuring; ++i) Poll(100);
        ASSERT_EQ(Channel().State(), ChannelState::Idle);
    }
}

// A point record without a checksum cut short, and the next record right behind it in the same
// read: the cut record's body takes the start of the next record. The stream is read again from
// that start, so the run stores exactly what a run without the cut record stores, and the user
// is told of the one record cut short.
TEST_F(RunFaultsTest, ACutRecordFollowedAtOnceByAnotherLosesOnlyItself) {
    Instrument().SetScanScript(ThreePointsThen({Point(5), Point(6), kEndOfScan}));
    Run();
    const std::vector<std::pair<long double, long double>> withoutTheCut = PointsStored();
    ASSERT_EQ(withoutTheCut.size(), 5u);
    host.lines.clear();
    Channel().ResultList().Clear();

    Bytes cutThenNext{'D', 16, 4, 0, 0, 0};
    const Bytes next = Point(5);
    cutThenNext.insert(cutThenNext.end(), next.begin(), next.end());
    Instrument().SetScanScript(ThreePointsThen({cutThenNext, Point(6), kEndOfScan}));
    Run();
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
    EXPECT_TRUE(ResultSaved());
    EXPECT_EQ(PointsStored(), withoutTheCut);
    EXPECT_THAT(Dialogs(), testing::ElementsAre(
                               "dialog The run on channel 1 received faulty data: 1 record(s) cut "
                               "short. What they carried is missing from the result; check the "
                               "cable."));

    host.lines.clear();
    Channel().ResultList().Clear();
    Instrument().SetScanScript(ThreePointsThen({Point(4), kEndOfScan}));
    Run();
    EXPECT_EQ(PointsOfResult(), 4);
    EXPECT_TRUE(ResultSaved());
    EXPECT_THAT(Dialogs(), testing::IsEmpty());
}

}  // namespace
