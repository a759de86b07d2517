#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "data/measurement_changes.h"
#include "data/run_journal.h"
#include "data/run_recovery.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/link_host.h"
#include "instrument/memory_replies.h"
#include "instrument/point_record.h"
#include "instrument/reply_parser.h"
#include "instrument/tdevice_conf.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/real48.h"
#include "platform/text_encoding.h"
#include "tests/data/data_test_support.h"
#include "tests/data/impedance_reference_table.h"
#include "tests/data/kxresultlist_test_support.h"
#include "tests/data/tmeasdata_man_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace layout = envoption_layout;

// Word w of the current input reads (w - 32768) / 1024 A in range 1 (1 A full scale); word w
// of the potential input (w - 32768) / 1024 V.
constexpr std::uint16_t CurrentWord(double amperes) {
    return static_cast<std::uint16_t>(32768 + amperes * 1024);
}

// A disk too full for the bytes of a save.
struct DiskFull : platform::IWriteFaults {
    int FaultAt(platform::WriteStep step, const fs::path&) override {
        return step == platform::WriteStep::Write ? ENOSPC : 0;
    }
};

class IntakeTest : public data_test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        ASSERT_TRUE(ProgramDataHandlingOptions().Load(temp_.Path()).empty());
        ProgramDataHandlingOptions().SetProjectName("tempfiles");
        for (const layout::InputChannelLayout* s :
             {&layout::kInputChannelX, &layout::kInputChannelY}) {
            record_.Set(s->adcOffset, 32768);
            record_.Set(s->adcGain, 1.0L / 1024);
        }
        record_.Set(layout::kElGain, 1);
        record_.Set(layout::kElOffset, 0);
        deviceConf_.SetRecord(record_);
        calc_.SetCalibration(record_, deviceConf_);
        NewListAndManager();
    }
    void TearDown() override {
        DropListAndManager();
        InstrumentRecords().Reset();
        ProgramStateTest::TearDown();
    }
    // A result list with its container and a manager wired to it, its method in range 1.
    void NewListAndManager() {
        list_ = std::make_unique<TkxResultlist>(0, clock_);
        list_->SetResultContainer(&results_);
        man_ = std::make_unique<Tmeasdata_man>(0, clock_);
        man_->Wire({.resultList = *list_,
                    .record = record_,
                    .deviceConf = deviceConf_,
                    .dataCalc = &calc_,
                    .channel = &channel_});
        Method().RebuildIndex();
        P("Repeat interval").Working.InUse = false;
        P("Current Range").Working.Index = 1;
        Method().RebuildIndex();
    }
    void DropListAndManager() {
        man_.reset();
        list_->SetResultContainer(nullptr);
        list_.reset();
    }

    Tmethodparameters& Method() { return list_->CurrentMethod; }
    Tmethodparameter& P(const std::string& path) { return Method().ParamByName(path); }
    // The main window's poll: the bar and the window show what the manager recorded.
    void Pull() { data_test::PullChanges(*man_, statusBar_, window_); }
    void Group(std::int32_t method, std::int32_t technique) {
        Method().Param(1).Working.Index = method;
        Method().Param(2).Working.Index = technique;
    }
    // A time-based run of `count` levels and cycles, a point a second, with its results split
    // as `split` ("Levels separate", "Cycles separate") says.
    void SplitRun(const char* split, int count) {
        Group(2, 0);
        P("Interval time").SetValueText("1");
        P("Levels").SetValueText(std::to_string(count));
        P("Cycles").SetValueText(std::to_string(count));
        Method().RebuildIndex();
        P(split).Working.Flag = true;
        Method().RebuildIndex();
    }
    // The points of every journal in the run's folder; journals counts the journals.
    std::vector<JournalPoint> JournalledPoints(std::size_t* journals = nullptr) {
        std::vector<JournalPoint> points;
        for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder())) {
            if (entry.path().extension() != kRunJournalExtension) continue;
            if (journals != nullptr) ++*journals;
            for (const std::vector<JournalPoint>& scan : ReadRunJournal(entry.path()).scans)
                points.insert(points.end(), scan.begin(), scan.end());
        }
        return points;
    }
    // A cyclic voltammogram of a few points per cycle: 0 V, 0.25 V, -0.25 V in 125 mV steps.
    void CyclicSweep(std::int32_t scans) {
        Group(1, 0);
        P("E start").Working.Value = 0;
        P("Vertex 1").Working.Value = 0.25;
        P("Vertex 2").Working.Value = -0.25;
        P("E step").Working.Value = 0.125;
        P("N scans").Working.IntValue = scans;
    }

    // One 'D' 16 style record: two words, range 1, flags, cycle number.
    void Feed(std::uint16_t current, std::uint16_t potential, std::uint8_t flags = 0,
              std::uint16_t cycle = 0, bool live = false) {
        PointRecord record = man_->LatestRecord();
        record.firstWord = current;
        record.secondWord = potential;
        record.SetCycleNumber(cycle);
        record.currentRange = 1;
        record.flags = flags;
        man_->AddRecordPoint(record, live);
    }

    // The replies of one poll through a reply parser of their own, as a scan streams them, the
    // point held at their end stored too; returns the counted bytes.
    std::uint32_t ParseReplies(std::span<const std::uint8_t> bytes) {
        MemoryReplies replies(bytes);
        NullLinkHost host;
        ReplyState state;
        ReplyParser parser(replies, host, state);
        parser.SetScanOpen(true);
        std::uint32_t counted = 0;
        while (const std::optional<std::uint32_t> n =
                   parser.ParseRecord(ReplyParser::Form::Poll, *man_))
            counted += *n;
        return counted + parser.ReleaseHeld(*man_);
    }

    // An open-circuit record of the monitoring kind: 1 uA at -0.25 V.
    void OpenCircuitRecord() {
        std::array<std::uint8_t, 16> ocp{};
        const auto current = platform::EncodeReal48(1e-6L);
        const auto potential = platform::EncodeReal48(-0.25L);
        std::copy(current.begin(), current.end(), ocp.begin());
        std::copy(potential.begin(), potential.end(), ocp.begin() + 6);
        ocp[15] = 1;
        man_->OcpRecord(DecodeOpenCircuitRecord(ocp));
    }

    // Runs measure in a child process, which is killed with SIGKILL once it has; true when it
    // measured and the kill ended it.
    static bool KilledAfter(const std::function<void()>& measure) {
        int status = 0;
        return test_support::KillAfterItTold(
            [&](int toParent) {
                measure();
                const char done = 'k';
                if (::write(toParent, &done, 1) != 1) ::_exit(2);
            },
            [](int fromChild) {
                char done = 0;
                return ::read(fromChild, &done, 1) == 1;
            },
            &status);
    }

    std::vector<long double> Column(const TZtLine& line, std::int32_t column) {
        std::vector<long double> values;
        for (std::int32_t i = 1; i <= line.Count(); ++i) values.push_back(line.Get(column, i));
        return values;
    }

    TempDir temp_;
    platform::VirtualClock clock_{0, 45000.5};
    TZtdata results_;
    std::unique_ptr<TkxResultlist> list_;
    TEnvoptionfile record_;
    Tdevice_conf deviceConf_;
    Tdatacalc calc_{1};
    data_test::FakeMeasurementChannel channel_;
    data_test::RecordingStatusBar statusBar_;
    data_test::RecordingWindow window_;
    std::unique_ptr<Tmeasdata_man> man_;
};

TEST_F(IntakeTest, PotentialSweepReducesByTheCurrentThreshold) {
    Group(0, 0);
    P("E start").Working.Value = 0;
    P("E end").Working.Value = 2;
    P("E step").Working.Value = 0.125;
    P("Data reduction").Working.Flag = true;
    P("Data reduction.min E delta").Working.Value = 0;  // a potential threshold of 0 ...
    P("Data reduction.min I delta").Working.Value = 1;  // ... must not keep every point
    man_->StartMeasurement();
    ASSERT_EQ(list_->ScanType, 0);
    const double currents[] = {0, 0, 0, 0, 0, 0, 0.5, 1.5, 1.625, 3, 3, 3};
    for (const double i : currents) Feed(CurrentWord(i), 32768);
    Feed(CurrentWord(3), 32768, 0x40);  // a flagged point is always kept
    // The first five points always; then the current moved by 1 A at points 6, 8 and 10.
    EXPECT_THAT(Column(*man_->CurrentLine(), 2),
                testing::ElementsAre(0, 0, 0, 0, 0, 0, 1.5L, 3, 3));
    EXPECT_THAT(Column(*man_->CurrentLine(), 1),
                testing::ElementsAre(0, 0.125L, 0.25L, 0.375L, 0.5L, 0.625L, 0.875L, 1.125L, 1.5L));
    EXPECT_EQ(man_->PointCounter(), 13);
}

TEST_F(IntakeTest, CurrentSweepReducesByThePotentialThreshold) {
    Group(0, 3);
    P("Dconfig").Working.IntValue = 1;  // current control
    P("I start").Working.Value = 0;
    P("I end").Working.Value = 0.001;
    // Under current control y is the potential at the gain of the potential range.
    const auto gain = static_cast<std::uint8_t>(P("Potential range").Working.Index);
    const auto shown = [&](long double e) {
        return deviceConf_.ScaleByGain(gain, e) / deviceConf_.PotentialScale();
    };
    const long double unit = shown(0.5L) - shown(0);
    P("Data reduction").Working.Flag = true;
    P("Data reduction.min E delta").Working.Value = static_cast<double>(0.75L * unit);
    P("Data reduction.min I delta").Working.Value = 0;
    man_->StartMeasurement();
    ASSERT_EQ(list_->ScanType, 1);
    const double potentials[] = {0, 0, 0, 0, 0, 0, 0.25, 0.5, 0.625, 1.25};
    for (const double e : potentials) Feed(32768, CurrentWord(e));
    // Kept at points 6, 8 and 10, where the potential moved by at least the threshold.
    EXPECT_THAT(Column(*man_->CurrentLine(), 2),
                testing::ElementsAre(shown(0), shown(0), shown(0), shown(0), shown(0), shown(0),
                                     shown(0.5L), shown(1.25L)));
}

TEST_F(IntakeTest, TimeBasedReductionKeepsAPointPerInterval) {
    Group(2, 0);
    P("Interval time").Working.Value = 10;
    P("Eoc interval").Working.Value = 10;
    P("Data reduction").Working.Flag = true;
    P("Data reduction.average every").Working.IntValue = 1;
    P("Data reduction.min I delta").Working.Value = 1;
    P("Data reduction.max interval").Working.Value = 60;
    man_->StartMeasurement();
    ASSERT_EQ(list_->ScanType, 2);
    ASSERT_EQ(list_->SampleInterval, 10);
    for (int k = 0; k < 20; ++k) Feed(CurrentWord(0.25), 32768);
    // Five points always; the sixth is the first tested and kept, then one each time more
    // than a minute passed since the last kept point.
    EXPECT_THAT(Column(*man_->CurrentLine(), 1),
                testing::ElementsAre(10, 20, 30, 40, 50, 60, 130, 200));
}

TEST_F(IntakeTest, CyclicRecordsSplitIntoNamedResults) {
    Group(1, 0);
    P("E start").Working.Value = 0;
    P("Vertex 1").Working.Value = 0.25;
    P("Vertex 2").Working.Value = -0.25;
    P("E step").Working.Value = 0.125;
    P("N scans").Working.IntValue = 3;
    ProgramDataHandlingOptions().SetMultiScanInSet(false);
    man_->StartMeasurement();
    for (std::uint16_t cycle = 1; cycle <= 3; ++cycle)
        for (int k = 0; k < 4; ++k) Feed(CurrentWord(cycle), 32768, 0, cycle);
    ASSERT_EQ(list_->Count(), 3);
    for (std::int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // A saved result is named after its file.
        if (i == 3) {
            EXPECT_EQ(list_->GetResult(i).Name, "cycle 3");
        }
        EXPECT_EQ(list_->GetResult(i).Count(), 4);
        EXPECT_EQ(list_->GetResult(i).Get(2, 1), i);
    }
    EXPECT_EQ(man_->CurrentLine(), &list_->GetResult(3));
    Pull();
    EXPECT_EQ(statusBar_.panels[3], "cycle 3");
    // Cycles 1 and 2 were closed and saved as they ended.
    EXPECT_EQ(list_->GetResult(1).IndexRecord.Completion, 100);
    EXPECT_TRUE(fs::exists(list_->GetResult(2).IndexRecord.Path));
    EXPECT_FALSE(list_->GetResult(3).IndexRecord.Path.size() > 0 &&
                 fs::exists(list_->GetResult(3).IndexRecord.Path));
}

// Sweeps of more than 65,535 points at one converter count a step: each point's set value
// follows from its number, however large.
TEST_F(IntakeTest, SetValuesOfSweepsPastPoint65535) {
    const long double count = 1.0L / 3000;  // one count of this model's potential converter
    Group(0, 0);
    P("E start").Working.Value = -10.92267;
    P("E end").Working.Value = 10.92267;
    P("E step").Working.Value = static_cast<double>(count);
    man_->StartMeasurement();
    PointRecord record = man_->LatestRecord();
    record.currentRange = 1;
    record.firstWord = CurrentWord(0.001);
    std::vector<PointRecord> records(65536, record);
    std::size_t taken = 0;
    man_->AddRecordPoints(records, taken);
    ASSERT_EQ(man_->CurrentLine()->Count(), 65536);
    EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(1, 65536)),
                static_cast<double>(-10.92267L + 65535 * count), 1e-9);

    Group(1, 0);
    P("E start").Working.Value = 0;
    P("Vertex 1").Working.Value = 6;
    P("Vertex 2").Working.Value = -6;
    P("N scans").Working.IntValue = 1;
    man_->StartMeasurement();
    ASSERT_EQ(man_->PointsPerCycle(), 72001);
    // Up to vertex 1 (18,001 points), down to vertex 2, up again to the start.
    for (int k = 1; k <= 72001; ++k)
        Feed(CurrentWord(0.001), 32768, k <= 18001 || k > 54001 ? 0x80 : 0, 1);
    const TZtLine& cycle = *man_->CurrentLine();
    ASSERT_EQ(cycle.Count(), 72001);
    EXPECT_NEAR(static_cast<double>(cycle.Get(1, 65537)),
                static_cast<double>(-6 + (65537 - 54001) * count), 1e-9);
    EXPECT_NEAR(static_cast<double>(cycle.Get(1, 72001)), 0.0, 1e-9);
}

TEST(PointNumbers, ARunNumbersUpToTheLargest32BitNumberAndRaisesPastIt) {
    EXPECT_EQ(NextPointNumber(0), 1);
    EXPECT_EQ(NextPointNumber(2'147'483'646), 2'147'483'647);
    EXPECT_THAT([] { NextPointNumber(2'147'483'647); },
                testing::ThrowsMessage<platform::OverflowError>(testing::HasSubstr(
                    "the run has numbered 2,147,483,647 points, the most one run can number")));
}

TEST_F(IntakeTest, BadChecksumCountsAPointWithoutStoringIt) {
    Group(0, 0);
    man_->StartMeasurement();
    Feed(CurrentWord(0.5), 32768);
    man_->DropBadPoint(man_->LatestRecord());
    Feed(CurrentWord(0.5), 32768);
    EXPECT_EQ(man_->PointCounter(), 3);
    EXPECT_EQ(man_->CurrentLine()->Count(), 2);
}

TEST_F(IntakeTest, RepliesThroughTheParserStoreTheirExactValues) {
    Group(0, 0);
    P("E start").Working.Value = 0;
    P("E end").Working.Value = 2;
    P("E step").Working.Value = 0.125;
    man_->StartMeasurement();
    const auto lo = [](double v) { return static_cast<std::uint8_t>(CurrentWord(v)); };
    const auto hi = [](double v) { return static_cast<std::uint8_t>(CurrentWord(v) >> 8); };
    // Each point kind the instrument streams in a scan, in range 1: a short record, a pair on
    // it, a 'G' pair, a whole record (its analog inputs at 0) and ten pairs in one record.
    std::vector<std::uint8_t> bytes = {
        'D', 10,      lo(0.5),   hi(0.5),   lo(0.25), hi(0.25), 0, 0, 1, 0, 0, 0,  //
        'D', 1,       lo(-0.25), hi(-0.25), lo(-0.5), hi(-0.5),                    //
        'G', lo(1.5), hi(1.5),   lo(0.75),  hi(0.75), 0,                           //
        'D', 16,      lo(0.125), hi(0.125), lo(1),    hi(1),    0, 0, 1, 0, 0, 0,  //
        0,   0,       0,         0,         0,        0,                           //
        'D', 91};
    for (int k = 0; k < 10; ++k) {
        const double current = k - 4.5;
        const double potential = 0.0625 * k;
        for (const std::uint8_t b : {lo(current), hi(current), lo(potential), hi(potential)})
            bytes.push_back(b);
    }
    EXPECT_EQ(ParseReplies(bytes), 12u + 6 + 6 + 18 + 42);
    const TZtLine& line = *man_->CurrentLine();
    EXPECT_THAT(Column(line, 1),
                testing::ElementsAre(0, 0.125L, 0.25L, 0.375L, 0.5L, 0.625L, 0.75L, 0.875L, 1,
                                     1.125L, 1.25L, 1.375L, 1.5L, 1.625L));
    EXPECT_THAT(Column(line, 2),
                testing::ElementsAre(0.5L, -0.25L, 1.5L, 0.125L, -4.5L, -3.5L, -2.5L, -1.5L, -0.5L,
                                     0.5L, 1.5L, 2.5L, 3.5L, 4.5L));
    EXPECT_THAT(Column(line, 3),
                testing::ElementsAre(0.25L, -0.5L, 0.75L, 1, 0, 0.0625L, 0.125L, 0.1875L, 0.25L,
                                     0.3125L, 0.375L, 0.4375L, 0.5L, 0.5625L));
    EXPECT_EQ(man_->PointCounter(), 14);
}

// Short records stream back to back and are stored a block at a time: each lands in its own
// row with its own values, and a calibration changed between two polls holds for every point
// of the second.
TEST_F(IntakeTest, StreamedShortRecordsAreStoredEachWithItsValues) {
    Group(0, 0);
    P("E start").Working.Value = 0;
    P("E end").Working.Value = 20;
    P("E step").Working.Value = 0.125;
    man_->StartMeasurement();
    const auto current = [](int k) { return (k - 40) / 16.0; };
    const auto potential = [](int k) { return (k % 8) / 8.0; };
    const auto poll = [&](int from, int to) {
        std::vector<std::uint8_t> bytes;
        for (int k = from; k < to; ++k) {
            const std::uint16_t c = CurrentWord(current(k));
            const std::uint16_t e = CurrentWord(potential(k));
            bytes.insert(bytes.end(),
                         {'D', 10, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e >> 8), 0, 0, 1,
                          0, 0, 0});
        }
        EXPECT_EQ(ParseReplies(bytes), 12u * static_cast<std::uint32_t>(to - from));
    };
    poll(0, 75);
    record_.Set(layout::kInputChannelX.adcGain, 1.0L / 512);
    poll(75, 115);

    std::vector<long double> x, i, e;
    for (int k = 0; k < 115; ++k) {
        x.push_back(0.125L * k);
        i.push_back(current(k) * (k < 75 ? 1 : 2));
        e.push_back(potential(k));
    }
    const TZtLine& line = *man_->CurrentLine();
    EXPECT_EQ(Column(line, 1), x);
    EXPECT_EQ(Column(line, 2), i);
    EXPECT_EQ(Column(line, 3), e);
    EXPECT_EQ(man_->PointCounter(), 115);
}

TEST_F(IntakeTest, TwoValueElectrodeRecordsUseWord32PlusI) {
    Group(3, 1);
    P("Tessel32_allchannels").Working.Flag = true;
    P("Tessel32_allchannels.Nchannels").Working.IntValue = 4;
    man_->StartMeasurement();
    ASSERT_EQ(man_->ChannelCount(), 4);
    auto block = man_->AcBlock();
    for (std::size_t i = 0; i < 96; ++i)
        platform::WriteU16Le(block.data() + 2 * i, CurrentWord(i < 32 ? 0.125 * i : -1));
    for (std::size_t i = 0; i < 4; ++i)
        platform::WriteU16Le(block.data() + 2 * (32 + i), CurrentWord(0.5 + i));
    PointRecord record = man_->LatestRecord();
    record.currentRange = 1;
    record.flags = 0;
    man_->AddAcRecord(record, 1, false);
    // Technique 1: value i := second - first.
    ASSERT_EQ(results_.LineCount(), 4);
    for (std::int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results_.GetLine(i)->Get(2, 1), (0.5L + (i - 1)) - 0.125L * (i - 1));
        EXPECT_EQ(results_.GetLine(i)->Get(3, 1), 0.5L + (i - 1));
    }

    P("Tessel32_allchannels.Nchannels").Working.IntValue = 40;
    man_->StartMeasurement();
    man_->AddAcRecord(record, 1, false);
    Pull();
    EXPECT_EQ(statusBar_.panels[5], "record of 40 electrodes with two values refused (at most 32)");
    EXPECT_EQ(results_.GetLine(1)->Count(), 0);
}

// One-value blocks reach past word 32: every electrode converts its own word in the
// record's current range.
TEST_F(IntakeTest, OneValueElectrodeRecordsConvertEveryWordOfTheBlock) {
    Group(3, 1);
    P("Tessel32_allchannels").Working.Flag = true;
    P("Tessel32_allchannels.Nchannels").Working.IntValue = 40;
    man_->StartMeasurement();
    ASSERT_EQ(man_->ChannelCount(), 40);
    auto block = man_->AcBlock();
    for (std::size_t i = 0; i < 96; ++i)
        platform::WriteU16Le(block.data() + 2 * i, CurrentWord(i < 40 ? 0.125 * i - 2 : 7));
    PointRecord record = man_->LatestRecord();
    record.currentRange = 1;
    record.flags = 0;
    man_->AddAcRecord(record, 0, false);
    ASSERT_EQ(results_.LineCount(), 40);
    for (std::int32_t i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results_.GetLine(i)->Get(2, 1), 0.125L * (i - 1) - 2);
    }
}

// What a run's records leave behind in the manager and what it shows of them.
struct IntakeOutcome {
    std::size_t taken = 0;
    std::vector<std::vector<long double>> columns;
    std::vector<JournalPoint> journal;
    std::size_t journalBytes = 0;
    std::int32_t pointCounter = 0;
    std::int32_t trims = 0;
    // Rewrites of the line's rows the run made: the graphs scan a rewritten curve again.
    std::uint64_t rewrites = 0;
    PointRecord latest;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> statuses;
    std::map<std::int32_t, std::string> panels;
    std::vector<std::string> windowCalls;
    long double latestCurrent = 0;
    long double latestPotential = 0;
};

struct StreamedIntakeCase {
    const char* name;
    std::function<void()> method;
    std::uint8_t flags = 0;
    std::int32_t maxScanPoints = 200'000;
    bool refusedSaves = false;
    // The journal keeps the blocks' currents as their words, in fewer bytes than their values.
    bool words = false;
};

class StreamedIntake : public IntakeTest {
protected:
    // Records of current and potential words over a span of range 1, the first point
    // in a range beyond the last one, a level's start at point 40.
    static std::vector<PointRecord> Records(std::uint8_t flags) {
        std::vector<PointRecord> records(75);
        for (std::size_t k = 0; k < records.size(); ++k) {
            PointRecord& r = records[k];
            r.firstWord = static_cast<std::uint16_t>(CurrentWord((k - 35.0) / 16) + k % 3);
            r.secondWord = static_cast<std::uint16_t>(30000 + 97 * k);
            r.thirdWord = static_cast<std::uint16_t>(1000 * k);
            r.fourthWord = static_cast<std::uint16_t>(65535 - 777 * k);
            r.currentRange = k == 0 ? 20 : 1;
            r.status = static_cast<std::uint8_t>(k);
            r.flags = static_cast<std::uint8_t>(flags | (k == 40 ? PointRecord::kLevelStart : 0));
        }
        return records;
    }

    // A new list and manager for the case's run, started.
    void Start(const StreamedIntakeCase& c) {
        DropListAndManager();
        NewListAndManager();
        c.method();
        Method().RebuildIndex();
        ProgramDataHandlingOptions().SetMaxScanPoints(c.maxScanPoints);
        statusBar_.panels.clear();
        window_.calls.clear();
        man_->StartMeasurement();
        Pull();
        statusBar_.panels.clear();
        window_.calls.clear();
    }

    // The records as the parser hands a stream over, in blocks of 32, or one at a time as
    // whole records come; up to the first that fails to be stored.
    IntakeOutcome Run(const StreamedIntakeCase& c, bool inBlocks) {
        Start(c);
        IntakeOutcome out;
        man_->WatchStatus([&out](std::uint8_t status, std::uint8_t range) {
            out.statuses.emplace_back(status, range);
        });
        struct RefusedSaves : platform::IWriteFaults {
            int FaultAt(platform::WriteStep step, const fs::path&) override {
                return step == platform::WriteStep::Append ? 0 : EACCES;
            }
        } refused;
        if (c.refusedSaves) platform::SetWriteFaults(&refused);
        const std::vector<PointRecord> records = Records(c.flags);
        const std::uint64_t rewritesBefore = man_->CurrentLine()->RewriteCount();
        try {
            if (inBlocks) {
                for (std::size_t at = 0; at < records.size(); at += 32) {
                    const std::size_t n = std::min<std::size_t>(32, records.size() - at);
                    man_->AddRecordPoints(std::span(records).subspan(at, n), out.taken);
                }
            } else {
                for (const PointRecord& record : records) {
                    ++out.taken;
                    man_->AddRecordPoint(record, false);
                }
            }
        } catch (const platform::FileError&) {
        }
        platform::SetWriteFaults(nullptr);
        man_->RefreshGraphs(0);
        Pull();
        const TZtLine& line = *man_->CurrentLine();
        for (std::int32_t column = 1; column <= 3; ++column)
            out.columns.push_back(Column(line, column));
        for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder()))
            if (entry.path().extension() == kRunJournalExtension) {
                for (const std::vector<JournalPoint>& scan : ReadRunJournal(entry.path()).scans)
                    out.journal.insert(out.journal.end(), scan.begin(), scan.end());
                // Up to the zeros laid ahead of the records.
                out.journalBytes +=
                    platform::ReadFileBytes(entry.path()).find_last_not_of('\0') + 1;
            }
        out.pointCounter = man_->PointCounter();
        out.trims = man_->TrimCount();
        out.rewrites = line.RewriteCount() - rewritesBefore;
        out.latest = man_->LatestRecord();
        out.panels = statusBar_.panels;
        out.windowCalls = window_.calls;
        out.latestCurrent = deviceConf_.LatestCurrent();
        out.latestPotential = deviceConf_.LatestPotential();
        man_->WatchStatus(nullptr);
        man_->MeasurementEnded();
        return out;
    }
};

// A stream's records are handed over a block at a time and take a shorter road to their rows
// than a whole record does: each kind of run must end as if its records had come one by one.
TEST_F(StreamedIntake, BlocksEndAsRecordsOneByOne) {
    const auto timeBased = [this] { Group(2, 0); };
    const auto sweep = [this] {
        Group(0, 0);
        P("E start").Working.Value = -0.5;
        P("E end").Working.Value = 2;
        P("E step").Working.Value = 0.0625;
    };
    const StreamedIntakeCase cases[] = {
        {"time-based", timeBased, 0, 200'000, false, true},
        {"linear sweep", sweep},
        {"fixed-point records", timeBased, PointRecord::kFixedPoint},
        {"current control",
         [this] {
             Group(2, 0);
             P("Dconfig").Working.IntValue = 1;
         }},
        {"streamed to the copy within blocks", timeBased, 0, 20, false, true},
        // Words too, but the run ends too soon for them to make up for their scale.
        {"a copy the disk refuses", timeBased, 0, 20, true},
    };
    for (const StreamedIntakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IntakeOutcome blocks = Run(c, true);
        const IntakeOutcome single = Run(c, false);
        EXPECT_EQ(blocks.taken, single.taken);
        EXPECT_EQ(blocks.columns, single.columns);
        EXPECT_EQ(blocks.journal, single.journal);
        EXPECT_EQ(blocks.journalBytes < single.journalBytes, c.words);
        EXPECT_EQ(blocks.pointCounter, single.pointCounter);
        EXPECT_EQ(blocks.trims, single.trims);
        EXPECT_EQ(blocks.rewrites, single.rewrites);
        EXPECT_EQ(blocks.latest, single.latest);
        EXPECT_EQ(blocks.statuses, single.statuses);
        EXPECT_EQ(blocks.panels, single.panels);
        EXPECT_EQ(blocks.windowCalls, single.windowCalls);
        EXPECT_EQ(blocks.latestCurrent, single.latestCurrent);
        EXPECT_EQ(blocks.latestPotential, single.latestPotential);
        // Every record taken is stored, but the one whose copy was refused.
        EXPECT_EQ(blocks.columns[0].size() + 10 * static_cast<std::size_t>(blocks.trims) +
                      (c.refusedSaves ? 1 : 0),
                  blocks.taken);
    }
}

TEST_F(IntakeTest, StatusPanelsAreWrittenOncePerPass) {
    Group(0, 0);
    P("E start").Working.Value = 0.5;
    P("E end").Working.Value = 1;
    P("E step").Working.Value = 0.125;
    man_->StartMeasurement();
    Pull();
    statusBar_.panels.clear();
    Feed(CurrentWord(0.5), 32768, 0, 0, /*live=*/true);
    Feed(CurrentWord(0.25), 32768, 0, 0, /*live=*/true);
    Pull();
    EXPECT_TRUE(statusBar_.panels.empty());
    clock_.Advance(2500);
    man_->RefreshGraphs(32);
    Pull();
    EXPECT_EQ(statusBar_.panels[0], "E = 625.00 mV");
    EXPECT_EQ(statusBar_.panels[1], "I = 250.000 mA");
    EXPECT_EQ(statusBar_.panels[2], "2 pnts");
    EXPECT_EQ(statusBar_.panels[4], "scantime 0 s");
    EXPECT_EQ(deviceConf_.LatestCurrent(), 0.25L);
}

TEST_F(IntakeTest, LongLinesStreamToTheirCsvCopyAndKeepTheNewerHalf) {
    ProgramDataHandlingOptions().SetMaxScanPoints(20);
    Group(2, 0);
    man_->StartMeasurement();
    for (int k = 1; k <= 45; ++k) Feed(CurrentWord(k / 64.0), 32768);
    // A line of 21 rows loses its first 10 before the next point: at points 22, 32 and 42.
    EXPECT_EQ(man_->TrimCount(), 3);
    EXPECT_EQ(man_->CurrentLine()->Count(), 15);
    EXPECT_EQ(man_->CurrentLine()->Get(2, 1), 31 / 64.0L);
    man_->MeasurementEnded();
    // The final streamed save brings every point back from the CSV copy.
    EXPECT_EQ(man_->CurrentLine()->Count(), 45);
    EXPECT_EQ(man_->CurrentLine()->Get(2, 1), 1 / 64.0L);
}

// Before, the blocks of a multi-electrode run went to no journal: a program killed in the run
// lost it back to its last autosave. A child process measures, its polls a second apart, and is
// killed with SIGKILL; the next start keeps each electrode's points.
TEST_F(IntakeTest, AMultiElectrodeRunKilledInMidRunKeepsEachElectrodesPoints) {
    Group(3, 1);
    P("Tessel32_allchannels").Working.Flag = true;
    P("Tessel32_allchannels.Nchannels").Working.IntValue = 3;
    constexpr int kBlocks = 5;
    const auto current = [](int block, int electrode) { return 0.125 * block + electrode; };
    ASSERT_TRUE(KilledAfter([&] {
        man_->StartMeasurement();
        PointRecord record = man_->LatestRecord();
        record.currentRange = 1;
        record.flags = 0;
        for (int b = 1; b <= kBlocks; ++b) {
            for (int e = 1; e <= 3; ++e)
                platform::WriteU16Le(man_->AcBlock().data() + 2 * (e - 1),
                                     CurrentWord(current(b, e)));
            man_->AddAcRecord(record, 0, false);
            clock_.Advance(1000);
            man_->RefreshGraphs(1);
        }
    }));

    platform::RecordingMessageSink messages;
    const RecoveredRuns runs =
        RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), nullptr, messages);
    EXPECT_THAT(runs.failures, testing::IsEmpty());
    ASSERT_THAT(runs.dataFiles, testing::SizeIs(3));
    std::map<int, std::vector<long double>> currents;  // by electrode
    for (const fs::path& file : runs.dataFiles) {
        TD_result kept;
        Tkdatarecord().LoadFromFile(file, kept);
        ASSERT_EQ(kept.Count(), kBlocks) << file;
        for (std::int32_t r = 1; r <= kBlocks; ++r)
            currents[static_cast<int>(kept.Get(3, 1))].push_back(kept.Get(2, r));
    }
    for (int e = 1; e <= 3; ++e) {
        SCOPED_TRACE(e);
        std::vector<long double> expected;
        for (int b = 1; b <= kBlocks; ++b) expected.push_back(current(b, e));
        EXPECT_EQ(currents[e], expected);
    }
}

// A final save the disk refuses must not take the run's journal with it: the journal is then
// the only copy of the points on disk, and the next start makes it a data file.
TEST_F(IntakeTest, AFinalSaveThatFailsKeepsTheRunsJournal) {
    DiskFull diskFull;
    Group(2, 0);
    man_->StartMeasurement();
    for (int k = 1; k <= 3; ++k) Feed(CurrentWord(k / 64.0), 32768);
    platform::SetWriteFaults(&diskFull);
    man_->MeasurementEnded();
    platform::SetWriteFaults(nullptr);

    ASSERT_EQ(channel_.faults.size(), 1u);
    EXPECT_THAT(channel_.faults[0],
                testing::StartsWith("The result of channel 0 could not be saved: cannot write '"));
    std::vector<fs::path> journals;
    for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder()))
        if (entry.path().extension() == kRunJournalExtension) journals.push_back(entry.path());
    ASSERT_EQ(journals.size(), 1u);
    const RunJournalContents kept = ReadRunJournal(journals[0]);
    const TZtLine& line = *man_->CurrentLine();
    ASSERT_EQ(line.Count(), 3);
    std::vector<JournalPoint> inMemory;
    for (std::int32_t r = 1; r <= line.Count(); ++r)
        inMemory.push_back({line.Get(1, r), line.Get(2, r), line.Get(3, r)});
    // The journal keeps 15 significant digits of the points the run holds.
    ASSERT_EQ(kept.scans.size(), 1u);
    ASSERT_EQ(kept.scans[0].size(), inMemory.size());
    for (std::size_t i = 0; i < inMemory.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_LE(std::fabs(kept.scans[0][i][c] - inMemory[i][c]),
                      5e-15L * std::fabs(inMemory[i][c]))
                << "point " << i << " column " << c;
}

// Runs of several scans saved as one data set, their last scan longer than a result keeps:
// the set of every run reads back whole (before, the second run's streamed save wrote its
// last scan over the set).
TEST_F(IntakeTest, EachRunsDataSetKeepsItsScansWhenTheLastScanStreamed) {
    ProgramDataHandlingOptions().SetMaxScanPoints(20);
    ProgramDataHandlingOptions().SetMultiScanInSet(true);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        CyclicSweep(3);
        man_->StartMeasurement();
        for (std::uint16_t cycle = 1; cycle <= 3; ++cycle)
            for (int k = 0; k < 30; ++k) Feed(CurrentWord(cycle + k / 64.0), 32768, 0, cycle);
        man_->MeasurementEnded();
        EXPECT_TRUE(channel_.faults.empty());
        TkxResultlist set(0, clock_);
        ASSERT_NO_THROW(set.LoadDataSet(list_->Summary.IndexRecord.Path, true));
        ASSERT_EQ(set.Count(), 3);
        // The last scan whole, its points back from the CSV copy.
        EXPECT_EQ(set.GetResult(3).Count(), 30);
    }
}

// A split whose save the disk refuses still opens the next result: the next level's or
// cycle's points must not go on into the result before it.
TEST_F(IntakeTest, ASplitWhoseSaveFailsStillOpensTheNextResult) {
    DiskFull diskFull;
    const std::pair<const char*, std::uint8_t> splits[] = {{"Levels separate", 0x40},
                                                           {"Cycles separate", 0x80}};
    for (const auto& [option, mark] : splits) {
        SCOPED_TRACE(option);
        DropListAndManager();
        NewListAndManager();
        channel_.faults.clear();
        ProgramDataHandlingOptions().SetMultiScanInSet(false);
        SplitRun(option, 3);
        man_->StartMeasurement();
        ASSERT_TRUE(man_->SplitResults());
        for (int k = 0; k < 3; ++k) Feed(CurrentWord(1 / 64.0), 32768);
        platform::SetWriteFaults(&diskFull);
        EXPECT_NO_THROW(Feed(CurrentWord(2 / 64.0), 32768, mark));
        platform::SetWriteFaults(nullptr);
        for (int k = 0; k < 2; ++k) Feed(CurrentWord(2 / 64.0), 32768);
        Feed(CurrentWord(3 / 64.0), 32768, mark);
        man_->MeasurementEnded();

        ASSERT_EQ(channel_.faults.size(), 1u);
        EXPECT_THAT(channel_.faults[0], testing::HasSubstr("could not be saved: cannot write '"));
        ASSERT_EQ(list_->Count(), 3);
        for (std::int32_t r = 1; r <= 3; ++r) {
            const TD_result& result = list_->GetResult(r);
            EXPECT_EQ(result.Count(), r < 3 ? 3 : 1) << "result " << r;
            for (std::int32_t row = 1; row <= result.Count(); ++row)
                EXPECT_EQ(result.Get(2, row), r / 64.0L) << "result " << r << " row " << row;
        }
    }
}

// A level whose save failed at its split has the journal and the memory as its only copies:
// later splits that save do not end the journal, the memory limit keeps the level, and the
// run's end keeps the journal.
TEST_F(IntakeTest, ALevelThatCouldNotBeSavedKeepsItsJournalAndItsPlaceInMemory) {
    DiskFull diskFull;
    ProgramDataHandlingOptions().SetMultiScanInSet(false);
    ProgramDataHandlingOptions().SetMaxMemCycles(2);
    SplitRun("Levels separate", 4);
    man_->StartMeasurement();
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(1 / 64.0), 32768);
    platform::SetWriteFaults(&diskFull);
    Feed(CurrentWord(2 / 64.0), 32768, 0x40);
    platform::SetWriteFaults(nullptr);
    for (std::uint16_t level = 3; level <= 4; ++level) Feed(CurrentWord(level / 64.0), 32768, 0x40);
    man_->MeasurementEnded();

    ASSERT_EQ(channel_.faults.size(), 1u);
    EXPECT_EQ(list_->GetResult(1).Count(), 3);
    EXPECT_EQ(list_->GetResult(1).Get(2, 1), 1 / 64.0L);
    std::size_t levelOnePoints = 0;
    for (const JournalPoint& point : JournalledPoints()) levelOnePoints += point[1] == 1 / 64.0L;
    EXPECT_EQ(levelOnePoints, 3u);
}

// A level saved in its own data file at the split leaves the run's journal: after a crash it
// would come back as a second data file of the same points.
TEST_F(IntakeTest, ALevelSavedAtItsSplitLeavesTheJournal) {
    ProgramDataHandlingOptions().SetMultiScanInSet(false);
    SplitRun("Levels separate", 3);
    man_->StartMeasurement();
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(1 / 64.0), 32768);
    Feed(CurrentWord(2 / 64.0), 32768, 0x40);
    Feed(CurrentWord(2 / 64.0), 32768);
    man_->RefreshGraphs(0);  // the poll's end writes the journal

    std::size_t journals = 0;
    const std::vector<JournalPoint> journalled = JournalledPoints(&journals);
    EXPECT_EQ(journals, 1u);
    ASSERT_EQ(journalled.size(), 2u);
    for (const JournalPoint& point : journalled) EXPECT_EQ(point[1], 2 / 64.0L);
    man_->MeasurementEnded();
}

// Before, the journal given up was let go and left on disk after the run was saved, so the
// next start made a second copy of the run's first points, as if the program had died.
TEST_F(IntakeTest, AJournalGivenUpMidRunGoesOnceTheRunIsSaved) {
    struct FullDiskForJournals : platform::IWriteFaults {
        int FaultAt(platform::WriteStep step, const fs::path&) override {
            return step == platform::WriteStep::Append ? ENOSPC : 0;
        }
    } full;
    platform::RecordingMessageSink messages;
    list_->Messages = &messages;
    const auto journals = [&] {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder()))
            if (entry.path().extension() == kRunJournalExtension) found.push_back(entry.path());
        return found;
    };
    Group(2, 0);
    man_->StartMeasurement();
    Feed(CurrentWord(1 / 64.0), 32768);
    man_->RefreshGraphs(0);
    platform::SetWriteFaults(&full);
    // The polls of the next seconds.
    Feed(CurrentWord(2 / 64.0), 32768);
    clock_.Advance(kRunJournalHoldMs);
    man_->RefreshGraphs(0);
    Feed(CurrentWord(3 / 64.0), 32768);
    clock_.Advance(kRunJournalHoldMs);
    man_->RefreshGraphs(0);
    platform::SetWriteFaults(nullptr);
    ASSERT_THAT(messages.Messages(), testing::SizeIs(1));
    EXPECT_THAT(messages.Messages()[0].text,
                testing::StartsWith("The run on channel 0 goes on without its journal: cannot "
                                    "write '"));
    // Held while the run goes on: no other program recovers it meanwhile.
    ASSERT_THAT(journals(), testing::SizeIs(1));
    EXPECT_EQ(TakeAbandonedJournal(journals()[0]), nullptr);
    Feed(CurrentWord(4 / 64.0), 32768);
    man_->MeasurementEnded();

    EXPECT_EQ(man_->CurrentLine()->Count(), 4);
    EXPECT_THAT(journals(), testing::IsEmpty());
    EXPECT_THAT(messages.Messages(), testing::SizeIs(1));
    list_->Messages = nullptr;
}

TEST_F(IntakeTest, OpenCircuitRecordsFeedTheirCurves) {
    Group(2, 0);
    man_->StartMeasurement();
    OpenCircuitRecord();
    EXPECT_EQ(man_->OpenCircuitPotential(), -0.25);
    Pull();
    EXPECT_EQ(statusBar_.panels[4], "OCP = -0.2500 V");
    const TZtLine& line = *list_->GetResult(list_->Count()).OcpLines.GetLine(1);
    ASSERT_EQ(line.Count(), 1);
    EXPECT_EQ(line.Get(2, 1), -0.25L);
    EXPECT_THAT(window_.calls, testing::Contains("extra plot 2"));

    man_->ProgressRecord(8);
    Pull();
    EXPECT_EQ(statusBar_.panels[5], "progress = 25 %");
}

TEST_F(IntakeTest, AutosaveComesOnTheFirstPassFromTheIntervalOn) {
    ProgramDataHandlingOptions().SetSavetiming(10);
    Group(2, 0);
    // Start times at many fractions of a day: the interval must never end a millisecond early
    // or late through the rounding of day counts.
    for (std::uint32_t offset = 0; offset < 40; ++offset) {
        SCOPED_TRACE(offset);
        clock_.Advance(offset * 7919 + 13);
        man_->StartMeasurement();
        Feed(CurrentWord(0.5), 32768);
        TD_result& result = *man_->CurrentLine();
        for (int round = 0; round < 2; ++round) {
            const std::int32_t saves = result.IndexRecord.SaveCount;
            clock_.Advance(599'999);
            man_->AutoSaveTick();
            EXPECT_EQ(result.IndexRecord.SaveCount, saves);
            clock_.Advance(1);
            man_->AutoSaveTick();
            EXPECT_EQ(result.IndexRecord.SaveCount, saves + 1);
        }
    }
    ProgramDataHandlingOptions().SetSavetiming(0);
    man_->StartMeasurement();
    clock_.Advance(3'600'000);
    man_->AutoSaveTick();
    EXPECT_EQ(man_->CurrentLine()->IndexRecord.SaveCount, 0);
}

TEST_F(IntakeTest, EndOfRunWritesTheReportIntoTheSavedFile) {
    Group(2, 0);
    record_.Set(layout::kAutoDisconnect, 0x0004);  // report current overloads
    channel_.shutoffCause = 0x0F;                  // overload plus causes only a booster has
    data_test::RecordingHost host;
    list_->Host = &host;
    man_->StartMeasurement();
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(0.5), 32768);
    clock_.Advance(5000);
    man_->MeasurementEnded();
    Pull();
    const TD_result& result = *man_->CurrentLine();
    EXPECT_EQ(statusBar_.panels[5], "Auto shutoff activated by:  Iovl ");
    EXPECT_EQ(result.IndexRecord.Completion, 100);
    EXPECT_DOUBLE_EQ(result.IndexRecord.EndTime, clock_.Now());
    EXPECT_FALSE(result.Recording);
    const std::string file = platform::ReadFileBytes(result.IndexRecord.Path);
    EXPECT_NE(file.find("Auto shutoff activated by:  Iovl "), std::string::npos);
    EXPECT_THAT(host.history, testing::ElementsAre(result.IndexRecord.Path));
    list_->Host = nullptr;
    EXPECT_THAT(window_.calls,
                testing::IsSupersetOf({"cell after run", "remote idle", "peripheral after run"}));
}

TEST_F(IntakeTest, ShutoffCausesAreReportedByWhatTheInstrumentHas) {
    struct Case {
        bool booster;
        bool brisane;
        std::uint16_t enabled;  // record word 196
        std::uint8_t cause;
        const char* text;  // empty: "normal"
    };
    const Case cases[] = {
        {true, false, 0, 0x19, "Auto shutoff activated by:  Emax  Ebut  Temp "},
        {true, false, 0, 0x00, ""},
        {false, false, 0x34, 0x0B, ""},
        {false, false, 0x34, 0x74, "Auto shutoff activated by:  Iovl  An1ovl  Eovl  Temp "},
        {false, false, 0x00, 0x34, ""},
        {false, true, 0x00, 0x40, ""},
        {false, false, 0x00, 0x40, "Auto shutoff activated by:  Temp "},
    };
    Group(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.booster << c.brisane << " " << c.enabled << " " << int(c.cause));
        record_.Set(layout::kOptionWord, c.booster ? 0x0080 : 0);
        record_.Flags().IsBrisane = c.brisane;
        record_.Set(layout::kAutoDisconnect, c.enabled);
        channel_.shutoffCause = c.cause;
        statusBar_.panels[5] = "Scan completed";
        man_->StartMeasurement();
        Feed(CurrentWord(0.5), 32768);
        man_->MeasurementEnded();
        Pull();
        EXPECT_EQ(statusBar_.panels[5], *c.text != 0 ? c.text : "Scan completed");
    }
}

TEST_F(IntakeTest, SplitRunsKeepTheMemoryLimitAndSaveOneSet) {
    ProgramDataHandlingOptions().SetMaxMemCycles(2);
    ProgramDataHandlingOptions().SetMultiScanInSet(true);
    CyclicSweep(4);
    man_->StartMeasurement();
    for (std::uint16_t cycle = 1; cycle <= 4; ++cycle)
        for (int k = 0; k < 3; ++k) Feed(CurrentWord(cycle), 32768, 0, cycle);
    // Cycle 4 is recording; of the closed ones only the newest two are kept.
    EXPECT_EQ(list_->Count(), 3);
    EXPECT_EQ(list_->GetResult(1).Name, "cycle 2");
    man_->MeasurementEnded();
    // No data file per cycle, one data set at the end that holds the last cycle finished.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(temp_.Path()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::int32_t sets = 0;
    std::int32_t dataFiles = 0;
    for (const fs::path& f : files) {
        sets += f.extension() == ".kds";
        dataFiles += f.extension() == ".kdf";
    }
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(dataFiles, 0);
    EXPECT_EQ(man_->CurrentLine(), &list_->GetResult(2));
    EXPECT_EQ(man_->CurrentLine()->IndexRecord.Completion, 100);
}

// Each scan of a data set carries its own process times: a cycle split closes its scan with
// the scan's end time and report, and no scan keeps the report the run before left in the
// method.
TEST_F(IntakeTest, EachScanOfASetCarriesItsOwnProcessTimes) {
    ProgramDataHandlingOptions().SetMultiScanInSet(true);
    data_test::RecordingHost host;
    list_->Host = &host;
    CyclicSweep(2);
    // An earlier run, 12:00:00 to 12:00:01, leaves its report in the method.
    man_->StartMeasurement();
    Feed(CurrentWord(1), 32768, 0, 1);
    clock_.Advance(1000);
    man_->MeasurementEnded();
    ASSERT_NE(data_test::ProcessReport(Method()), "");

    // Cycle 1 runs from 12:00:05 to 12:00:15, cycle 2 from then to 12:00:40.
    clock_.Advance(4000);
    man_->StartMeasurement();
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(1), 32768, 0, 1);
    clock_.Advance(10000);
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(2), 32768, 0, 2);
    clock_.Advance(25000);
    man_->MeasurementEnded();
    list_->Host = nullptr;

    ASSERT_FALSE(host.history.empty());
    const fs::path set = host.history.back();
    ASSERT_EQ(set.extension(), ".kds");
    TkxResultlist saved(0, clock_);
    saved.LoadDataSet(set, true);
    ASSERT_EQ(saved.Count(), 2);
    struct Scan {
        const char* start;
        const char* end;
    };
    const Scan scans[] = {{"2023/03/15 12:00:05", "2023/03/15 12:00:15"},
                          {"2023/03/15 12:00:15", "2023/03/15 12:00:40"}};
    for (std::int32_t i = 1; i <= 2; ++i) {
        const Scan& scan = scans[i - 1];
        SCOPED_TRACE(i);
        TD_result& result = saved.GetResult(i);
        result.OperationalSet.RebuildIndex();
        EXPECT_EQ(result.OperationalSet.ParamByName("starttime").Working.Text, scan.start);
        EXPECT_EQ(result.OperationalSet.ParamByName("endtime").Working.Text, scan.end);
        const std::string report = data_test::ProcessReport(result.MethodSet);
        EXPECT_NE(report.find(std::string("start time  : ") + scan.start), std::string::npos)
            << report;
        EXPECT_NE(report.find(std::string("end time    : ") + scan.end), std::string::npos)
            << report;
        EXPECT_NE(report.find("endcondition: normal"), std::string::npos) << report;
    }
}

// A level started by the instrument's potential record closes the level before it with that
// level's own end time and report.
TEST_F(IntakeTest, APotentialRecordClosesTheLevelBeforeItWithItsOwnTimes) {
    man_->StartMeasurement();
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(1), 32768, 0, 1);
    clock_.Advance(10000);
    man_->PotentialRecord(40000);
    for (int k = 0; k < 3; ++k) Feed(CurrentWord(2), 32768, 0, 1);
    clock_.Advance(5000);
    man_->MeasurementEnded();

    ASSERT_EQ(list_->Count(), 2);
    const char* ends[] = {"2023/03/15 12:00:10", "2023/03/15 12:00:15"};
    for (std::int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        TD_result& result = list_->GetResult(i);
        result.OperationalSet.RebuildIndex();
        EXPECT_EQ(result.OperationalSet.ParamByName("endtime").Working.Text, ends[i - 1]);
        const std::string report = data_test::ProcessReport(result.MethodSet);
        EXPECT_NE(report.find(std::string("end time    : ") + ends[i - 1]), std::string::npos)
            << report;
    }
}

// The potential record of a run's first level takes the run's still empty result, after
// earlier runs too, so that every level's result holds points.
TEST_F(IntakeTest, TheFirstLevelOfARunTakesItsEmptyResult) {
    for (int run = 1; run <= 2; ++run) {
        man_->StartMeasurement();
        for (const std::uint16_t level : {40000, 41000}) {
            man_->PotentialRecord(level);
            for (int k = 0; k < 3; ++k) Feed(CurrentWord(1), 32768, 0, 1);
        }
        man_->MeasurementEnded();
    }
    ASSERT_EQ(list_->Count(), 4);
    for (std::int32_t i = 1; i <= list_->Count(); ++i)
        EXPECT_EQ(list_->GetResult(i).Count(), 3) << i;
}

TEST_F(IntakeTest, BoosterRecordsAdaptTheWindowOnlyWhenTheKindChanges) {
    PointRecord record;
    record.flags = 2;
    man_->BoosterTypeRecord(record);
    Pull();
    EXPECT_EQ(record_.Flags().BoosterKind, 2);
    EXPECT_THAT(window_.calls, testing::ElementsAre("potential limits", "capabilities",
                                                    "caption Kelvo HC10", "direct readings"));
    window_.calls.clear();
    window_.active = 3;
    window_.allChannelSheet = true;
    man_->BoosterTypeRecord(record);
    Pull();
    EXPECT_THAT(window_.calls, testing::ElementsAre("status line 0"));
}

// What the manager records for the window, event by event: the window shows exactly these
// changes, so a field left out leaves the window stale and a field too many redraws for nothing.
TEST_F(IntakeTest, EachEventRecordsWhatTheWindowMustShow) {
    struct Case {
        const char* name;
        std::function<void()> before;  // not recorded
        std::function<void()> event;
        MeasurementChanges expected;
    };
    const auto sweep = [this](bool chargeIntegration) {
        record_.SetAutoChargeCalc(chargeIntegration);
        Group(0, 0);
        P("E start").Working.Value = 0.5;
        P("E end").Working.Value = 1;
        P("E step").Working.Value = 0.125;
        man_->StartMeasurement();
    };
    const auto booster = [this](std::uint8_t kind) {
        PointRecord record;
        record.flags = kind;
        man_->BoosterTypeRecord(record);
    };
    const Case cases[] = {
        {"status text of the channel shown",
         nullptr,
         [this] { man_->SetStatusText(4, "scantime 3 s"); },
         {.statusTexts = {{4, "scantime 3 s"}}}},
        {"status text of a channel in the background",
         [this] { channel_.current = false; },
         [this] { man_->SetStatusText(4, "scantime 3 s"); },
         {}},
        {"progress of any channel",
         [this] { channel_.current = false; },
         [this] { man_->ProgressRecord(16); },
         {.statusTexts = {{5, "progress = 50 %"}}}},
        {"start of an impedance scan",
         [this] { Group(4, 0); },
         [this] { man_->StartMeasurement(); },
         {.runStarted = true, .statusTexts = {{2, ""}, {3, ""}}, .signalACMode = true}},
        {"live point",
         [&] { sweep(false); },
         [this] { Feed(CurrentWord(0.5), 32768, 0, 0, /*live=*/true); },
         {.graphsDue = true, .channelStatusLineDue = true}},
        {"live point of a charge-integrating sweep",
         [&] { sweep(true); },
         [this] { Feed(CurrentWord(0.5), 32768, 0, 0, /*live=*/true); },
         {.graphsDue = true,
          .chargePlotDue = true,
          .chargePlotBuildDue = true,
          .channelStatusLineDue = true}},
        {"poll after a charge-integrating point",
         [&] {
             sweep(true);
             Feed(CurrentWord(0.5), 32768);
         },
         [this] { man_->RefreshGraphs(32); },
         {.statusTexts =
              {{0, "E = 500.00 mV"}, {1, "I = 500.000 mA"}, {2, "1 pnts"}, {4, "scantime 0 s"}},
          .peripheralGraphDue = true}},
        {"new cycle", nullptr, [this] { man_->NewCycle(2); }, {.graphsDue = true}},
        {"open-circuit record",
         [this] {
             Group(2, 0);
             man_->StartMeasurement();
         },
         [this] { OpenCircuitRecord(); },
         {.statusTexts = {{0, ""}, {1, ""}, {4, "OCP = -0.2500 V"}}, .extraPlot = 2}},
        {"booster of another kind",
         nullptr,
         [&] { booster(1); },
         {.boosterChanged = true,
          .caption = "Kelvo HV100",
          .directReadingsDue = true,
          .channelStatusLineDue = true}},
        {"booster of the same kind",
         [&] { booster(1); },
         [&] { booster(1); },
         {.directReadingsDue = true, .channelStatusLineDue = true}},
        {"end of a run",
         [&] { sweep(false); },
         [this] { man_->MeasurementEnded(); },
         {.graphsDue = true, .runEnded = true, .statusTexts = {{0, ""}, {1, ""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channel_.current = true;
        if (c.before) c.before();
        (void)man_->TakeChanges();
        c.event();
        EXPECT_EQ(man_->TakeChanges(), c.expected);
        EXPECT_FALSE(man_->HasChanges());  // taken: the next poll shows nothing again
    }
}

TEST_F(IntakeTest, IntervalEndAddsARatePointFromTheIntervalsSlope) {
    Method().RebuildIndex();
    Group(5, 6);
    P("Data Options.Area").Working.Value = 1;
    man_->StartMeasurement();
    ASSERT_TRUE(man_->CorrosionMonitor());
    TZtLine& interval = *list_->GetResult(list_->Count()).AnalogLines.GetLine(1);
    for (int k = 1; k <= 5; ++k) interval.Append(k * 0.01L, 2e-6L * k, 0);
    man_->WaveformEndRecord();  // five rows: not yet
    EXPECT_EQ(man_->CurrentLine()->Count(), 0);
    interval.Append(0.06L, 12e-6L, 0);
    clock_.Advance(30000);
    man_->WaveformEndRecord();
    ASSERT_EQ(man_->CurrentLine()->Count(), 1);
    // A straight line of slope 2e-4 A/V: polarisation resistance 5000 ohm.
    EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(1, 1)), 30, 1e-6);
    EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(2, 1)), 5000, 1e-6);
    EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(3, 1)),
                static_cast<double>(man_->CorrosionFactor() * 2e-4L), 1e-9);
    EXPECT_EQ(man_->CorrosionLineIndex(), 2);
    // The rate point is in the run's journal too: a crash keeps it.
    man_->RefreshGraphs(0);
    EXPECT_EQ(JournalledPoints().size(), 1u);
}

// A corrosion monitor's result as its data file holds it: the rate points and the sweep of
// each.
struct MonitorResult {
    std::vector<JournalPoint> rates;
    std::vector<std::vector<JournalPoint>> sweeps;
    bool operator==(const MonitorResult&) const = default;
};

std::vector<JournalPoint> Rows(const TZtLine& line) {
    std::vector<JournalPoint> rows;
    for (std::int32_t r = 1; r <= line.Count(); ++r)
        rows.push_back({line.Get(1, r), line.Get(2, r), line.Get(3, r)});
    return rows;
}

MonitorResult LoadMonitorResult(const fs::path& path) {
    TD_result loaded;
    Tkdatarecord().LoadFromFile(path, loaded);
    MonitorResult result{Rows(loaded), {}};
    for (std::int32_t i = 1; i <= loaded.AnalogLines.Count(); ++i)
        result.sweeps.push_back(Rows(*loaded.AnalogLines.GetLine(i)));
    return result;
}

std::ostream& operator<<(std::ostream& out, const MonitorResult& result) {
    return out << result.rates.size() << " rate points, " << result.sweeps.size() << " sweeps";
}

class MonitorTest : public IntakeTest {
protected:
    void SetUp() override {
        IntakeTest::SetUp();
        Method().RebuildIndex();
        Group(5, 6);
        P("Data Options.Area").Working.Value = 1;
    }
    // Sweep n of a corrosion monitor, as the instrument measures it, a second apart each
    // point: eight points on a line whose slope grows with n; ended when end is set.
    void Sweep(int n, bool end = true) {
        for (int k = 0; k < 8; ++k) {
            Feed(CurrentWord((k - 4) * n / 256.0), static_cast<std::uint16_t>(32768 + 8 * k));
            clock_.Advance(1000);
            man_->RefreshGraphs(0);
        }
        if (end) man_->WaveformEndRecord();
    }
    // The data files a next start made of the journals in the run's folder, copied into a
    // folder of their own as they stood.
    std::vector<fs::path> RecoverCopiedJournals() {
        const fs::path project = recovered_ / "primary" / "Project_1";
        fs::create_directories(project);
        for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder()))
            if (entry.path().extension() == kRunJournalExtension)
                fs::copy_file(entry.path(), project / entry.path().filename());
        platform::RecordingMessageSink messages;
        const RecoveredRuns runs = RecoverInterruptedRuns(recovered_.Path(), nullptr, messages);
        EXPECT_THAT(runs.failures, testing::IsEmpty());
        return runs.dataFiles;
    }
    std::vector<fs::path> SavedFiles() const {
        std::vector<fs::path> saved;
        for (const fs::directory_entry& entry : fs::directory_iterator(list_->SaveFolder()))
            if (entry.path().extension() == ".kdf") saved.push_back(entry.path());
        return saved;
    }

    TempDir recovered_;
};

// Before, the sweeps of a corrosion monitor went to no journal: the result recovered from one
// held its rate points without the sweep each was computed from.
TEST_F(MonitorTest, AJournalGivesBackTheResultAFinishedRunSaves) {
    man_->StartMeasurement();
    ASSERT_TRUE(man_->CorrosionMonitor());
    for (int n = 1; n <= 3; ++n) Sweep(n);
    man_->RefreshGraphs(0);
    const std::vector<fs::path> recovered = RecoverCopiedJournals();
    man_->MeasurementEnded();

    const std::vector<fs::path> saved = SavedFiles();
    ASSERT_THAT(saved, testing::SizeIs(1));
    const MonitorResult finished = LoadMonitorResult(saved[0]);
    ASSERT_EQ(finished.rates.size(), 3u);
    ASSERT_EQ(finished.sweeps.size(), 3u);
    EXPECT_THAT(finished.sweeps[2], testing::SizeIs(8));
    ASSERT_THAT(recovered, testing::SizeIs(1));
    EXPECT_EQ(LoadMonitorResult(recovered[0]), finished);
}

// A sweep of a corrosion monitor that runs into the current limit reads one current at every
// point: its slope is nought, which made a rate point of 1E18 ohm and no corrosion without a
// word. A rate point whose slope takes an overloaded point is named in the status bar as it
// comes and in the end condition of the saved report; overloads at a sweep's ends, outside the
// five points of its slope, spoil nothing.
TEST_F(MonitorTest, RatePointsOfOverloadedSweepsAreMarkedInTheStatusAndTheSavedReport) {
    struct Case {
        const char* name;
        // Per sweep and point: '.' no overload, 'I' the current's, 'E' the potential's.
        std::vector<std::string> sweeps;
        const char* live;  // status panel 5 after the sweeps; empty: not written
        const char* end;   // the end condition
    };
    const Case cases[] = {
        {"every point of sweep 2 at the current limit",
         {"........", "IIIIIIII", "........"},
         "rate point 2 overloaded ( Iovl ): its Rp and rate are not valid",
         "normal; rate point 2 overloaded ( Iovl ): its Rp and rate are not valid"},
        {"overloads at the sweeps' ends only", {"I......I", "I.....EE"}, "", "normal"},
        {"current and potential overloads in three sweeps of five",
         {"IIIIIIII", "..EEE...", "........", ".....III", "........"},
         "rate point 4 overloaded ( Iovl ): its Rp and rate are not valid",
         "normal; rate points 1-2, 4 overloaded ( Iovl  Eovl ): their Rp and rate are not "
         "valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusBar_.panels.clear();
        man_->StartMeasurement();
        ASSERT_TRUE(man_->CorrosionMonitor());
        for (std::size_t n = 0; n < c.sweeps.size(); ++n) {
            for (int k = 0; k < 8; ++k) {
                PointRecord record = man_->LatestRecord();
                record.firstWord = CurrentWord((k - 4) * (n + 1) / 256.0);
                record.secondWord = static_cast<std::uint16_t>(32768 + 8 * k);
                record.currentRange = 1;
                record.flags = 0;
                const char mark = c.sweeps[n][static_cast<std::size_t>(k)];
                record.status = mark == 'I'   ? PointRecord::kCurrentOverload
                                : mark == 'E' ? PointRecord::kPotentialOverload
                                              : 0;
                man_->AddRecordPoint(record, false);
                clock_.Advance(1000);
            }
            man_->WaveformEndRecord();
        }
        Pull();
        ASSERT_EQ(man_->CurrentLine()->Count(), static_cast<std::int32_t>(c.sweeps.size()));
        if (*c.live == '\0')
            EXPECT_EQ(statusBar_.panels.count(5), 0u);
        else
            EXPECT_EQ(statusBar_.panels[5], c.live);

        man_->MeasurementEnded();
        Pull();
        if (std::string_view(c.end) == Tmeasdata_man::kNormalEnd)
            EXPECT_EQ(statusBar_.panels.count(5), 0u);
        else
            EXPECT_EQ(statusBar_.panels[5], c.end);
        const std::string file = platform::ReadFileBytes(man_->CurrentLine()->IndexRecord.Path);
        EXPECT_NE(file.find(std::string("endcondition: ") + c.end + "\x1c"), std::string::npos);
    }
}

// A monitor killed with SIGKILL in its fourth sweep: the next start keeps the three rate
// points before it, each with its sweep.
TEST_F(MonitorTest, AMonitorKilledInMidRunKeepsEachRatePointsSweep) {
    ASSERT_EQ(ProgramDataHandlingOptions().Savetiming(), 600);  // nothing saved by autosave
    ASSERT_TRUE(KilledAfter([this] {
        man_->StartMeasurement();
        for (int n = 1; n <= 4; ++n) Sweep(n, n < 4);
    }));
    ASSERT_THAT(SavedFiles(), testing::IsEmpty());

    platform::RecordingMessageSink messages;
    const RecoveredRuns runs =
        RecoverInterruptedRuns(ProgramDataHandlingOptions().DataFolder(), nullptr, messages);
    EXPECT_THAT(runs.failures, testing::IsEmpty());
    ASSERT_THAT(runs.dataFiles, testing::SizeIs(1));
    const MonitorResult kept = LoadMonitorResult(runs.dataFiles[0]);
    ASSERT_THAT(kept.rates, testing::SizeIs(3));
    ASSERT_THAT(kept.sweeps, testing::SizeIs(3));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const std::vector<JournalPoint>& sweep = kept.sweeps[static_cast<std::size_t>(n - 1)];
        ASSERT_THAT(sweep, testing::SizeIs(8));
        // The data file's fields keep 6 digits.
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(static_cast<double>(sweep[static_cast<std::size_t>(k)][0]), 8 * k / 1024.0,
                        1e-7);
            EXPECT_NEAR(static_cast<double>(sweep[static_cast<std::size_t>(k)][1]),
                        (k - 4) * n / 256.0, 1e-7);
        }
        // The rate point of a steeper sweep: a smaller polarisation resistance.
        EXPECT_NEAR(static_cast<double>(kept.rates[static_cast<std::size_t>(n - 1)][1]), 2.0 / n,
                    1e-4);
    }
}

// --- Rows reserved for the announced points ---

// A method's values as the method file writes them, by path; a list count comes before its
// rows.
using MethodValues = std::vector<std::pair<std::string, std::string>>;

struct ReservationCase {
    const char* name;
    std::int32_t group;
    std::int32_t technique;
    MethodValues values;
    std::int32_t maxScanPoints;  // of the data-handling options
    std::int32_t rows;           // reserved on the run's first line; 0: none (a new line's)
};

void PrintTo(const ReservationCase& c, std::ostream* os) { *os << c.name; }

class ReservationTest : public IntakeTest {
protected:
    void SetUp() override {
        IntakeTest::SetUp();
        // Timed techniques other than the open-circuit monitor take "Interval time".
        P("Eoc interval").Working.InUse = false;
        Method().RebuildIndex();
    }
    void Apply(std::int32_t group, std::int32_t technique, const MethodValues& values) {
        Group(group, technique);
        for (const auto& [path, text] : values) {
            ASSERT_TRUE(P(path).SetValueText(text)) << path;
            Method().RebuildIndex();
        }
    }
};

const MethodValues kTwoLevels = {{"Interval time", "0.25"},
                                 {"Levels", "2"},
                                 {"Levels.time[1]", "10"},
                                 {"Levels.time[2]", "15"},
                                 {"Cycles", "2"}};
const MethodValues kNoise = {{"Interval time", "0.25"}, {"Run time", "100"}};

MethodValues With(MethodValues values, const MethodValues& more) {
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

const MethodValues kAveraging = {{"Data reduction", "true"},
                                 {"Data reduction.average every", "4"},
                                 {"Data reduction.min E delta", "0"},
                                 {"Data reduction.min I delta", "0"}};

const ReservationCase kReservationCases[] = {
    // 0 to 5 V in steps of 0.125 V, both ends included.
    {"LinearSweep", 0, 0, {{"E start", "0"}, {"E end", "5"}, {"E step", "0.125"}}, 400000, 41},
    // Every cycle its own result: 0 to 1 V, to -1 V and back to 0 V in steps of 0.125 V.
    {"CyclicSweep",
     1,
     0,
     {{"E start", "0"},
      {"Vertex 1", "1"},
      {"Vertex 2", "-1"},
      {"E step", "0.125"},
      {"N scans", "3"}},
     400000,
     33},
    // 0 to 2.5 V and back to 0 V.
    {"CyclicPolarization",
     5,
     4,
     {{"E start", "0"}, {"Vertex 1", "2.5"}, {"E step", "0.125"}},
     400000,
     41},
    // 10 s and 15 s at 0.25 s a point, twice.
    {"LevelsOfTwoCycles", 2, 0, kTwoLevels, 400000, 200},
    {"CyclesSeparate", 2, 0, With(kTwoLevels, {{"Cycles separate", "true"}}), 400000, 100},
    {"LevelsSeparate", 2, 0, With(kTwoLevels, {{"Levels separate", "true"}}), 400000, 40},
    {"LogarithmicTiming", 2, 0, With(kTwoLevels, {{"Logarithmic timing", "true"}}), 400000, 0},
    // 100 s at 0.25 s a point.
    {"RunTime", 2, 3, kNoise, 400000, 400},
    // The instrument sends one point for every four samples.
    {"Averaged", 2, 3, With(kNoise, kAveraging), 400000, 100},
    {"ThresholdsKeepAnUnknownShare", 2, 3,
     With(kNoise, With(kAveraging, {{"Data reduction.min I delta", "0.001"}})), 400000, 0},
    // Streamed beyond 1000 points and trimmed: 1000 points and the one that trims.
    {"CappedAtTheScanLength", 2, 3, {{"Interval time", "1"}, {"Run time", "1000000"}}, 1000, 1001},
    {"FastScanKeepsEveryPoint",
     2,
     3,
     {{"Dconfig", "4"}, {"Interval time", "1"}, {"Run time", "5000"}},
     1000,
     5000},
    // 4E16 points, more than the instrument can count.
    {"AbsurdCount", 2, 3, {{"Interval time", "5E-8"}, {"Run time", "2000000000"}}, 400000, 0},
    // 1E9 points that a FastScan line would keep, more than a line's block can hold.
    {"BeyondALinesBlock",
     2,
     3,
     {{"Dconfig", "4"}, {"Interval time", "1"}, {"Run time", "1000000000"}},
     400000,
     0},
};

class FirstLineReservation : public ReservationTest,
                             public testing::WithParamInterface<ReservationCase> {};

TEST_P(FirstLineReservation, HoldsWhatTheLineWillHold) {
    const ReservationCase& c = GetParam();
    Apply(c.group, c.technique, c.values);
    ProgramDataHandlingOptions().SetMaxScanPoints(c.maxScanPoints);
    man_->StartMeasurement();
    EXPECT_EQ(man_->CurrentLine()->Capacity(), c.rows != 0 ? c.rows : TD_result().Capacity());
    EXPECT_EQ(man_->CurrentLine()->Count(), 0);
    // Whatever was reserved, the run takes its points.
    Feed(CurrentWord(0.25), 32768);
    EXPECT_EQ(man_->CurrentLine()->Count(), 1);
    EXPECT_EQ(man_->CurrentLine()->Get(2, 1), 0.25L);
}

INSTANTIATE_TEST_SUITE_P(Methods, FirstLineReservation, testing::ValuesIn(kReservationCases),
                         [](const testing::TestParamInfo<ReservationCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ReservationTest, SplitResultsReserveWhatEachWillHold) {
    Apply(2, 0, With(kTwoLevels, {{"Levels separate", "true"}}));
    man_->StartMeasurement();
    Feed(CurrentWord(0.25), 32768);
    // Level 2, then level 1 of the second cycle.
    for (const std::int32_t rows : {60, 40}) {
        Feed(CurrentWord(0.25), 32768, 0x40);
        SCOPED_TRACE(man_->CurrentLine()->Name);
        EXPECT_EQ(man_->CurrentLine()->Capacity(), rows);
        EXPECT_EQ(man_->CurrentLine()->Count(), 1);
    }
    ASSERT_EQ(list_->Count(), 3);
    EXPECT_EQ(list_->GetResult(1).Capacity(), 40);
}

// --- Impedance points ---

void ExpectRelative(long double actual, long double expected) {
    EXPECT_LE(std::fabs(actual - expected), std::fabs(expected) * 1e-12L)
        << static_cast<double>(actual) << " vs " << static_cast<double>(expected);
}

class ImpedanceTest : public IntakeTest {
protected:
    void SetUp() override {
        IntakeTest::SetUp();
        // Samples in counts of 2^-20 V; range 3 (10 mA) at gain 1: a current sample of c
        // counts is c x 2^-20 x 0.01 A.
        for (const layout::InputChannelLayout* s :
             {&layout::kInputChannelX, &layout::kInputChannelY}) {
            record_.Set(s->adcOffset, 0);
            record_.Set(s->adcGain, std::ldexp(1.0L, -20));
        }
        Group(4, 0);
        P("Calibration mode").Working.IntValue = 0xFFFF;  // no corrections
        deviceConf_.SetFrequency(1, 1000);
        deviceConf_.SetFrequency(2, 500);
        man_->StartMeasurement();
    }

    // N samples of a potential sine of amplitude ae counts and a current of ai counts that
    // leads it by phase radians, as the instrument sums them over d acquisitions.
    void FillBlock(std::int32_t n, double ae, double ai, double phase, std::uint16_t d = 1,
                   double third = 0) {
        Record7Area& block = man_->Record7();
        block = Record7Area{};
        block.pairCount = static_cast<std::uint16_t>(n);
        block.word2 = d;
        block.periodS = 1e-3L / n;
        for (std::int32_t k = 0; k < n; ++k) {
            const double theta = 2 * std::numbers::pi * k / n;
            block.pairs[k][0] = static_cast<std::int32_t>(
                std::lround(d * (ai * std::sin(theta + phase) + third * std::sin(3 * theta))));
            block.pairs[k][1] = static_cast<std::int32_t>(std::lround(d * ae * std::sin(theta)));
        }
        blockRecord_ = man_->LatestRecord();
        blockRecord_.currentGain = blockRecord_.secondGain = 0;
        blockRecord_.currentRange = 3;
        blockRecord_.secondRange = 0;
        blockRecord_.filter = 0;
    }

    // The record that comes with the block: gains, range, detector and filter.
    PointRecord blockRecord_;
};

TEST_F(ImpedanceTest, SineBlocksGiveTheirImpedance) {
    struct Case {
        std::int32_t n;
        double phase;
    };
    // E = 2e6 counts, I = 1e6 counts x 0.01: |Z| = 2 / 0.01 = 200 ohm at the current's lead.
    const Case cases[] = {{32, 0.0}, {32, 0.5}, {32, -1.2}, {20, 0.7}, {24, 2.0}};
    std::int32_t point = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.phase);
        FillBlock(c.n, 2e6, 1e6, c.phase, 3);
        man_->AddImpedancePoint(blockRecord_);
        ++point;
        ASSERT_EQ(man_->CurrentLine()->Count(), point);
        EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(1, point)),
                    200 * std::cos(c.phase), 200e-6);
        EXPECT_NEAR(static_cast<double>(man_->CurrentLine()->Get(2, point)),
                    -200 * std::sin(c.phase), 200e-6);
        // Impedance runs take the frequency from the method's list, point by point.
        EXPECT_EQ(man_->CurrentLine()->Get(3, point), point == 1 ? 1000 : (point == 2 ? 500 : 0));
        const TZtLine& record = *man_->CurrentLine()->OscLines.GetLine(point);
        // Amplitudes: 2 |phasor| / N is the sine's amplitude, within the samples' rounding.
        EXPECT_NEAR(static_cast<double>(record.Get(1, 15)), 1e6 * std::ldexp(1.0, -20) * 0.01,
                    1e-8);
        EXPECT_NEAR(static_cast<double>(record.Get(1, 16)), 2e6 * std::ldexp(1.0, -20), 2e-6);
        // Rows past the block's samples stay 0.
        for (std::int32_t row = c.n + 1; row <= 32; ++row) EXPECT_EQ(record.Get(2, row), 0) << row;
        // The shown potential starts at its upward zero crossing.
        EXPECT_GE(record.Get(3, 1), 0);
        EXPECT_LE(record.Get(3, c.n), 0);
        if (point == 2) deviceConf_.SetFrequency(3, 0);
    }
}

TEST_F(ImpedanceTest, IntegerBlocksMatchTheirIndependentEvaluation) {
    std::int32_t point = 0;
    for (const impedance_reference::Block& block : impedance_reference::kBlocks) {
        SCOPED_TRACE(testing::Message() << block.n << " " << block.d);
        Record7Area& area = man_->Record7();
        area.pairCount = block.n;
        area.word2 = block.d;
        area.periodS = 1e-4L;
        for (std::size_t k = 0; k < 32; ++k) area.pairs[k] = block.pairs[k];
        PointRecord record = man_->LatestRecord();
        record.currentGain = record.secondGain = 0;
        record.currentRange = 3;
        deviceConf_.SetFrequency(point + 1, 100);
        man_->AddImpedancePoint(record);
        ++point;
        ASSERT_EQ(man_->CurrentLine()->Count(), point);
        // The reference is exact to 60 digits; the sums of at most 32 extended products stay
        // within a few units of 1e-18 of it.
        ExpectRelative(man_->CurrentLine()->Get(1, point), block.zRe);
        ExpectRelative(man_->CurrentLine()->Get(2, point), block.zIm);
    }
}

// Each impedance point keeps the time it was measured at in the result's "timing" list; a
// count without its rows saved no times, and reading the file back made up times of 0.1 s.
TEST_F(ImpedanceTest, PointTimesAreSavedAndReadBack) {
    for (const std::uint32_t ms : {1500u, 2000u}) {
        clock_.Advance(ms);
        FillBlock(32, 2e6, 1e6, 0.0);
        man_->AddImpedancePoint(blockRecord_);
    }
    ASSERT_EQ(man_->CurrentLine()->Count(), 2);
    const std::filesystem::path file = temp_.Path() / "impedance.kdf";
    list_->SaveCurrentToFile(file);
    const std::string text = ReadBytes(file);
    EXPECT_THAT(text, testing::HasSubstr("timing=2\r\n"));
    // The times come from the clock's day fractions, good to about 1e-6 s.
    EXPECT_THAT(text, testing::HasSubstr("\r\ntiming.time[1]=1.500000"));
    EXPECT_THAT(text, testing::HasSubstr("\r\ntiming.time[2]=3.499999"));

    list_->Clear();
    list_->LoadDataFile(file);
    Toperationalparameters& operational = list_->GetCurrentResult().OperationalSet;
    operational.RebuildIndex();
    EXPECT_EQ(operational.ParamByName("timing").Working.Rows, 2);
    EXPECT_NEAR(operational.ParamByName("timing.time[1]").Working.Value, 1.5, 1e-5);
    EXPECT_NEAR(operational.ParamByName("timing.time[2]").Working.Value, 3.5, 1e-5);
}

TEST_F(ImpedanceTest, CleanSineHasNoDistortion) {
    FillBlock(32, 2e6, 1e6, 0.3);
    long double content = 0;
    long double third = 0;
    man_->ComputeSpectrum(0, content, third);
    EXPECT_NEAR(static_cast<double>(content), 1, 1e-6);
    EXPECT_NEAR(static_cast<double>(third), 0, 1e-6);
    FillBlock(32, 2e6, 1e6, 0.0, 1, 2.5e5);
    man_->ComputeSpectrum(0, content, third);
    EXPECT_NEAR(static_cast<double>(third), 0.25, 1e-6);
}

TEST_F(ImpedanceTest, UnusableBlocksAreSkippedWithAStatusText) {
    struct Case {
        const char* name;
        void (*spoil)(Tmeasdata_man&, PointRecord&);
        const char* text;
    };
    const Case cases[] = {
        {"no samples", [](Tmeasdata_man& m, PointRecord&) { m.Record7().pairCount = 0; },
         "impedance block with 0 samples skipped"},
        {"no period", [](Tmeasdata_man& m, PointRecord&) { m.Record7().periodS = 0; },
         "impedance block without a sample period skipped"},
        {"gain 16", [](Tmeasdata_man&, PointRecord& r) { r.secondGain = 16; },
         "impedance block with gain exponent 16 skipped"},
        {"no current",
         [](Tmeasdata_man& m, PointRecord&) {
             for (auto& pair : m.Record7().pairs) pair[0] = 0;
         },
         "impedance block without current skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillBlock(32, 2e6, 1e6, 0.0);
        c.spoil(*man_, blockRecord_);
        man_->AddImpedancePoint(blockRecord_);
        Pull();
        EXPECT_EQ(statusBar_.panels[5], c.text);
        EXPECT_EQ(man_->CurrentLine()->Count(), 0);
    }
    FillBlock(32, 2e6, 1e6, 0.0);
    for (int k = 0; k < 255; ++k) man_->CurrentLine()->Append(1, 1, 1);
    man_->AddImpedancePoint(blockRecord_);
    Pull();
    EXPECT_EQ(statusBar_.panels[5],
              "impedance point 256 has no frequency (at most 255) and was skipped");
}

TEST_F(ImpedanceTest, StoredRecordsGiveAmplitudesAndRecalculatedImpedances) {
    FillBlock(32, 2e6, 1e6, 0.5);
    man_->AddImpedancePoint(blockRecord_);
    TD_result& result = *man_->CurrentLine();
    const long double zRe = result.Get(1, 1);
    const long double zIm = result.Get(2, 1);
    man_->ShowFreqOrAmplitude(true);
    EXPECT_NEAR(static_cast<double>(result.Get(1, 1)), 1e6 * std::ldexp(1.0, -20) * 0.01, 1e-8);
    man_->RestoreImpedanceValues();
    EXPECT_EQ(result.Get(1, 1), zRe);
    EXPECT_EQ(result.Get(2, 1), zIm);
    man_->RecalculateImpedance(0xFFFF, false, false);
    EXPECT_NEAR(static_cast<double>(result.Get(1, 1)), static_cast<double>(zRe), 1e-9);
    // With the electrometer capacitance switched on the impedance changes.
    record_.Set(layout::kCel, 1e-9L);
    man_->RecalculateImpedance(static_cast<std::uint16_t>(0xFFFF & ~0x0200), false, false);
    EXPECT_GT(std::fabs(static_cast<double>(result.Get(2, 1) - zIm)), 1e-3);
}

TEST(HarmonicRatios, DirectSumsAgreeWithTheTransformForAnyRowCount) {
    for (const std::int32_t m : {32, 40, 64, 100, 1000, 1024}) {
        SCOPED_TRACE(m);
        TZtLine record;
        for (std::int32_t j = 0; j < m; ++j) {
            const double theta = 2 * std::numbers::pi * j / m;
            record.Append(0, std::sin(theta) + 0.25 * std::sin(3 * theta) + 0.1,
                          2 * std::cos(theta) + 0.02 * std::sin(2 * theta));
        }
        long double current = -1;
        long double potential = -1;
        Tmeasdata_man::ComputeHarmonicRatios(record, 3, current, potential);
        EXPECT_NEAR(static_cast<double>(current), 0.25, 1e-12);
        EXPECT_NEAR(static_cast<double>(potential), 0, 1e-12);
        Tmeasdata_man::ComputeHarmonicRatios(record, 2, current, potential);
        EXPECT_NEAR(static_cast<double>(potential), 0.01, 1e-12);
    }
    TZtLine shortRecord;
    for (int j = 0; j < 31; ++j) shortRecord.Append(0, j, j);
    long double current = -1;
    long double potential = -1;
    Tmeasdata_man::ComputeHarmonicRatios(shortRecord, 3, current, potential);
    EXPECT_EQ(current, -1);
    // A potential that stayed at 0 has no fundamental: its ratio is 0, not NaN.
    for (const std::int32_t m : {32, 40}) {
        TZtLine flat;
        for (std::int32_t j = 0; j < m; ++j)
            flat.Append(0, std::sin(2 * std::numbers::pi * j / m), 0);
        Tmeasdata_man::ComputeHarmonicRatios(flat, 3, current, potential);
        EXPECT_EQ(potential, 0) << m;
    }
}

}  // namespace
