/*
 * Exercises the measurement manager from the start of a run to what the user sees. A test fills in
 * method parameters by name, picks a method group and technique, calls StartMeasurement and checks
 * the derived sweep, counters, flags and result lines. Other tests hand the manager a picked point
 * and check the readout or the interval title. Status texts and window calls reach the recording
 * bar and window through Pull, so a test pulls before it looks at either. Manager, result list,
 * record, device configuration and fake channel belong to one fixture and share its virtual clock,
 * so a change to any of them shows in the next run.
 */
#include "data/tmeasdata_man.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/data/data_test_support.h"
#include "tests/data/tmeasdata_man_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using data_test::FakeMeasurementChannel;
using data_test::RecordingStatusBar;
using data_test::RecordingWindow;

// A channel's manager over a result list whose method uses every parameter except "Repeat
// interval" (which marks a corrosion monitor), on a plain instrument (3000 DAC counts per
// volt, so a 0.125 V step is applied exactly).
class ManagerTest : public data_test::ProgramStateTest {
protected:
    // The base class prepares the program state first, because the options, the list and the
    // manager are set up on top of it.
    void SetUp() override {
        ProgramStateTest::SetUp();
        // Options come from the fixture's temporary directory; an ASSERT ends the setup here if
        // loading reports anything.
        ASSERT_TRUE(ProgramDataHandlingOptions().Load(temp_.Path()).empty());
        list_ = std::make_unique<TkxResultlist>(0, clock_);
        deviceConf_.SetRecord(record_);
        man_ = std::make_unique<Tmeasdata_man>(0, clock_);
        // The manager gets the fixture's own objects, so tests can change the list, the record or
        // the channel after wiring and the manager works on the same ones.
        man_->Wire({.resultList = *list_,
                    .record = record_,
                    .deviceConf = deviceConf_,
                    .channel = &channel_});
        // P looks names up in the index, so the index must exist before "Repeat interval" can be
        // found. Taking the parameter out of use does not update the index by itself, hence the
        // second rebuild below.
        Method().RebuildIndex();
        P("Repeat interval").Working.InUse = false;
        Method().RebuildIndex();
    }
    // The reverse of the setup: the manager works on the list, so it goes first, and the base
    // class cleans up last.
    void TearDown() override {
        man_.reset();
        list_.reset();
        InstrumentRecords().Reset();
        ProgramStateTest::TearDown();
    }

    Tmethodparameters& Method() { return list_->CurrentMethod; }
    // Takes a dotted path for a nested parameter, such as "Data Options.Area". A path missing from
    // the index is reported as a test failure, but the test runs on: ASSERT cannot be used in a
    // function that returns a reference.
    Tmethodparameter& P(const std::string& path) {
        Tmethodparameter& p = Method().ParamByName(path);
        EXPECT_TRUE(Method().IndexOfName(path) > 0) << path;
        return p;
    }
    // A top-level parameter, found also while it is out of use (and so out of the index).
    Tmethodparameter& TopLevel(const std::string& name) {
        // Parameters count from 1 up to and including Count. Walking them avoids the index, which
        // P depends on.
        for (std::int32_t i = 1; i <= Method().Count(); ++i)
            if (Method().Param(i).Working.Name == name) return Method().Param(i);
        // A missing name fails the test; the first parameter is returned only because the function
        // has to return some reference.
        ADD_FAILURE() << name;
        return Method().Param(1);
    }
    // Parameter 1 selects the method group and parameter 2 the technique within it, both counted
    // from 0. The pair decides which sweep StartMeasurement prepares.
    void Group(std::int32_t method, std::int32_t technique) {
        Method().Param(1).Working.Index = method;
        Method().Param(2).Working.Index = technique;
    }
    // The main window's poll: the bar and the window show what the manager recorded.
    void Pull() { data_test::PullChanges(*man_, statusBar_, window_); }

    TempDir temp_;
    // The clock moves only when a test advances it, so start times can be checked exactly. It is
    // declared before the list and the manager, which are both built with it.
    platform::VirtualClock clock_{0, 45000.25};
    std::unique_ptr<TkxResultlist> list_;
    TEnvoptionfile record_;
    Tdevice_conf deviceConf_;
    FakeMeasurementChannel channel_;
    RecordingStatusBar statusBar_;
    RecordingWindow window_;
    // Declared last, so that it would also be destroyed before the objects it was wired to.
    std::unique_ptr<Tmeasdata_man> man_;
};

// Comparing addresses shows that the manager is bound to the list's own first result and not to a
// copy. Before a run the analytical technique is -1, meaning none.
TEST_F(ManagerTest, CreationBindsTheFirstResult) {
    EXPECT_EQ(man_->CurrentLine(), &list_->GetResult(1));
    EXPECT_EQ(man_->ResultNumber(), 1);
    EXPECT_EQ(man_->AnalyticalTechnique(), -1);
    EXPECT_FALSE(man_->HasChanges());
}

// The channel test happens when the text is set, not when it is pulled: at the pull the channel is
// no longer current, yet the earlier text still arrives and the later one is gone.
TEST_F(ManagerTest, StatusTextsReachTheBarOnlyForTheCurrentChannel) {
    man_->SetStatusText(4, "scantime 3 s");
    channel_.current = false;
    man_->SetStatusText(4, "scantime 4 s");
    Pull();
    EXPECT_EQ(statusBar_.panels[4], "scantime 3 s");
}

// The step is entered without a sign, and the sign comes from start and end: 0.5 to -0.5 gives
// -0.125, the reverse gives 0.125, and equal ends count as upward.
TEST_F(ManagerTest, LinearSweepStepTakesTheDirectionOfTheSweep) {
    struct Case {
        long double start;
        long double end;
        long double step;
    };
    const Case cases[] = {{0.5L, -0.5L, -0.125L}, {-0.5L, 0.5L, 0.125L}, {0.2L, 0.2L, 0.125L}};
    Group(0, 0);
    // 0.125 V at 3000 counts per volt is 375 whole counts, so the expected steps need no rounding.
    P("E step").Working.Value = 0.125;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.start));
        P("E start").Working.Value = static_cast<double>(c.start);
        P("E end").Working.Value = static_cast<double>(c.end);
        man_->StartMeasurement();
        EXPECT_EQ(man_->RecordingKind(), 1);
        // The parameter stores a double, so the expected value is narrowed the same way; 0.2 as a
        // long double would not compare equal.
        EXPECT_EQ(man_->SweepStart(), static_cast<double>(c.start));
        EXPECT_EQ(man_->SweepStep(), c.step);
    }
    // Under current control the "I" values and the current DAC's step.
    P("Dconfig").Working.IntValue = 1;
    P("I start").Working.Value = 0.001;
    P("I end").Working.Value = -0.001;
    P("I step").Working.Value = 1e-5;
    man_->StartMeasurement();
    EXPECT_TRUE(man_->CurrentControl());
    EXPECT_EQ(man_->SweepStart(), 0.001);
    // The current step may be rounded to what the DAC can set, so the expected value goes through
    // the same quantizing. It is negative because the sweep runs from 0.001 down to -0.001.
    EXPECT_EQ(man_->SweepStep(), -deviceConf_.QuantizeCurrent(3, 1e-5));
}

TEST_F(ManagerTest, CyclicSweepCountsItsVertexPoints) {
    Group(1, 0);
    P("E start").Working.Value = 0;
    P("Vertex 1").Working.Value = 1;
    P("Vertex 2").Working.Value = -1;
    P("E step").Working.Value = 0.125;
    P("N scans").Working.IntValue = 300;
    // Asking for result 3 makes the list grow, so the later count of 1 proves that the run cleared
    // it.
    list_->GetResult(3);  // a cyclic run starts a new list
    man_->StartMeasurement();
    EXPECT_EQ(man_->RecordingKind(), 2);
    // From 0 to 1 in steps of 0.125 takes 8 steps, plus the start point makes 9. Vertex 2 is 16
    // steps further, at 25, and the 8 steps back to the start give 33.
    EXPECT_EQ(man_->PointsToFirstVertex(), 9);
    EXPECT_EQ(man_->PointsToSecondVertex(), 25);
    EXPECT_EQ(man_->PointsPerCycle(), 33);
    // The direction compares the vertices: vertex 2 at -1 lies below vertex 1 at 1, so the sweep
    // between them goes down. The second half of the test swaps this order.
    EXPECT_TRUE(man_->DescendingFirst());
    EXPECT_TRUE(man_->LatestRecord().Has(PointRecord::kDirection));
    EXPECT_TRUE(man_->SplitResults());
    EXPECT_EQ(man_->RunningSetValue(), 0);
    EXPECT_EQ(list_->Count(), 1);
    EXPECT_EQ(man_->CurrentLine(), &list_->GetResult(1));
    EXPECT_EQ(man_->CurrentLine()->Name, "cycle 1");
    Pull();
    EXPECT_EQ(statusBar_.panels[3], "cycle 1");
    EXPECT_FALSE(man_->VertexByCount());

    // "Mode" counts the vertices and sends the scan count in the cycle bytes; an ascending
    // sweep clears the direction flag; a FastScan run takes the board's cycle length.
    P("Mode").Working.Index = 1;
    P("Vertex 1").Working.Value = -0.5;
    P("Vertex 2").Working.Value = 0.5;
    P("Dconfig").Working.IntValue = 4;
    man_->StartMeasurement();
    EXPECT_TRUE(man_->VertexByCount());
    // 300 does not fit one byte: it is 1 x 256 + 44, so it takes two.
    EXPECT_EQ(man_->LatestRecord().CycleNumber(), 300);  // bytes 44 and 1
    EXPECT_FALSE(man_->DescendingFirst());
    EXPECT_FALSE(man_->LatestRecord().Has(PointRecord::kDirection));
    // -0.5 V in steps of 0.125 V: 4 steps plus the start point; then (-1 / 0.125 + 0.001)
    // truncates to 7 steps on to the second vertex.
    EXPECT_EQ(man_->PointsToFirstVertex(), 5);
    EXPECT_EQ(man_->PointsToSecondVertex(), 12);
    // The vertex points are still computed from the parameters, but the cycle length comes from
    // the board and does not follow from them.
    EXPECT_EQ(man_->PointsPerCycle(), 1234);
}

// When levels are separate, only the number of levels counts; otherwise separate cycles decide.
// Either way a split needs more than one: 3 separate cycles with 1 separate level do not split,
// while 1 cycle with 2 separate levels does.
TEST_F(ManagerTest, SplitRulesLetLevelsWinOverCycles) {
    struct Case {
        bool cyclesSeparate;
        std::int32_t cycles;
        bool levelsSeparate;
        std::int32_t levels;
        bool split;
    };
    const Case cases[] = {
        {false, 5, false, 5, false}, {true, 1, false, 5, false}, {true, 3, false, 5, true},
        {true, 3, true, 1, false},   {false, 1, true, 2, true},  {true, 1, true, 4, true},
    };
    Group(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cyclesSeparate << c.cycles << c.levelsSeparate << c.levels);
        P("Cycles separate").Working.Flag = c.cyclesSeparate;
        P("Cycles").Working.IntValue = c.cycles;
        P("Levels separate").Working.Flag = c.levelsSeparate;
        P("Levels").Working.Rows = c.levels;
        // None of these runs records a point, so the same manager can be started again for each
        // row.
        man_->StartMeasurement();
        EXPECT_EQ(man_->SplitResults(), c.split);
        EXPECT_EQ(man_->CyclesSeparate(), c.cyclesSeparate);
        EXPECT_EQ(man_->LevelsSeparate(), c.levelsSeparate);
    }
}

TEST_F(ManagerTest, DataReductionNeedsADeltaAndStartsFromFarValues) {
    struct Case {
        bool on;
        double minE;
        double minI;
        bool reduction;
    };
    const Case cases[] = {{true, 0, 0, false},
                          {true, -0.002, 0, true},
                          {true, 0, 1e-9, true},
                          {false, 0.1, 0, false}};
    Group(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.minE << " " << c.minI);
        P("Data reduction").Working.Flag = c.on;
        P("Data reduction.min E delta").Working.Value = c.minE;
        P("Data reduction.min I delta").Working.Value = c.minI;
        P("Data reduction.max interval").Working.Value = -30;
        // A point kept by the run before moved the reduction's reference values.
        man_->SetPendingPoint(5, 5, 5);
        man_->IsRedundantPoint();
        man_->StartMeasurement();
        EXPECT_EQ(man_->DataReduction(), c.reduction);
        // With the switch off only the outcome is checked, not the thresholds.
        if (!c.on) continue;
        EXPECT_EQ(man_->PotentialThreshold(), std::fabs(c.minE));
        EXPECT_EQ(man_->CurrentThreshold(), std::fabs(c.minI));
        EXPECT_EQ(man_->IntervalThreshold(), 30);
        // A reference of 1e20 is far from any real reading, so the first point of a new run
        // differs from it by more than the threshold. Without this reset the run would be compared
        // with the 5 left by the point above.
        EXPECT_EQ(man_->LastKept1(), 1e20L);
        EXPECT_EQ(man_->LastKept3(), 0);
    }
}

// "Apply wrt OCP" is taken first and "vs Eoc" second, so when both are on the second one's start
// and real E flags replace the first one's. The sub-flags of a setting that is off have no effect,
// as the first row shows.
TEST_F(ManagerTest, OpenCircuitFlagsTakeTheLastSettingThatIsOn) {
    struct Case {
        const char* name;
        bool applyOn;
        bool applyStart;
        bool applyReal;
        bool vsEocOn;
        bool vsStart;
        bool vsReal;
        bool repeat;
        bool start;
        bool real;
        bool relative;
    };
    const Case cases[] = {
        {"none", false, true, true, false, true, true, false, false, false, false},
        {"apply, real E", true, true, true, false, false, false, false, true, true, true},
        {"apply, set E", true, true, false, false, false, false, false, true, false, false},
        {"apply, absolute start", true, false, false, false, false, false, false, false, false,
         true},
        {"vs Eoc wins", true, true, true, true, false, true, false, false, true, false},
        {"vs Eoc alone", false, false, false, true, true, false, false, true, false, false},
        {"repeat interval flips", true, true, true, false, false, false, true, false, true, true},
    };
    Group(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P("Apply wrt OCP").Working.Flag = c.applyOn;
        P("Apply wrt OCP.Estart wrt OCP").Working.Flag = c.applyStart;
        P("Apply wrt OCP.Record real E").Working.Flag = c.applyReal;
        P("vs Eoc").Working.Flag = c.vsEocOn;
        P("vs Eoc.Estart wrt OCP").Working.Flag = c.vsStart;
        P("vs Eoc.Record real E").Working.Flag = c.vsReal;
        // The parameter may be out of the index at this point, so it is found by walking the list.
        TopLevel("Repeat interval").Working.InUse = c.repeat;
        man_->StartMeasurement();
        EXPECT_EQ(man_->StartRelativeToOcp(), c.start);
        EXPECT_EQ(man_->RecordRealE(), c.real);
        EXPECT_EQ(man_->PotentialRelativeToOcp(), c.relative);
        Method().RebuildIndex();
    }
}

// Two runs in a row: the first leaves counters, flags and a point behind, the second must start
// from fresh values and open its own result.
TEST_F(ManagerTest, EachRunOpensAResultAndResetsTheCounters) {
    Group(0, 0);
    P("Data Options.Area").Working.Value = 2.5;
    P("Current Range").Working.Index = 6;
    // 6 is binary 110, so one value sets both configuration flags checked below.
    P("Mconfig").Working.IntValue = 6;
    P("Calibration mode").Working.IntValue = 7;
    man_->StartMeasurement();
    EXPECT_EQ(list_->Count(), 1);  // the empty first result is reused
    // The first run ends on a record that starts level 4 of cycle 4, going down.
    PointRecord last;
    last.flags = 0xC3;
    for (int k = 0; k < 3; ++k) man_->AddRawPoint(last);
    man_->NewCycle(4);
    // These two checks make sure there is something to reset; otherwise the zero counter and the
    // flags 0x03 after the second start would prove nothing.
    ASSERT_GT(man_->PointCounter(), 0);
    ASSERT_NE(man_->LatestRecord().flags, 0x03);
    // A stored point makes the first result non-empty, which is why the next run opens result 2
    // instead of reusing it.
    man_->CurrentLine()->Append(1, 2, 3);
    // 60000 ms is one minute. Start times are in days, so the expected start moves on by 1/(24 x
    // 60).
    clock_.Advance(60000);
    man_->StartMeasurement();
    EXPECT_EQ(list_->Count(), 2);
    EXPECT_EQ(man_->ResultNumber(), 2);
    EXPECT_EQ(man_->CurrentLine(), &list_->GetResult(2));
    EXPECT_DOUBLE_EQ(man_->StartTime(), 45000.25 + 1.0 / 24 / 60);
    EXPECT_EQ(man_->CurrentLine()->IndexRecord.StartTime, man_->StartTime());
    // The autosave interval counts from the start of the run, not from a save in the run before.
    EXPECT_EQ(man_->LastAutosaveTime(), man_->StartTime());
    EXPECT_EQ(man_->CurrentLine()->DataOptions[2], 2.5L);
    EXPECT_EQ(man_->PointCounter(), 0);
    EXPECT_EQ(man_->CycleNumber(), 1);
    EXPECT_EQ(man_->LevelNumber(), 1);
    EXPECT_EQ(man_->LatestRecord().flags, 0x03);
    EXPECT_EQ(man_->LatestRecord().currentRange, 6);
    EXPECT_TRUE(man_->HarmonicsOn());
    EXPECT_TRUE(man_->ConfigBit2());
    EXPECT_EQ(man_->CalibrationMode(), 7);
    EXPECT_EQ(man_->ChannelCount(), 32);
    Pull();
    EXPECT_EQ(statusBar_.panels[2], "");
    EXPECT_THAT(window_.calls, testing::Contains("thin on"));
}

TEST_F(ManagerTest, FieldsThatDoNotFitStopThePreparation) {
    Group(0, 0);
    // 70000 is above 65535, the most that 16 bits can hold, and the range index 300 below is above
    // 255, the most for one byte. The start must throw instead of cutting the value down.
    P("Calibration mode").Working.IntValue = 70000;
    EXPECT_THROW(man_->StartMeasurement(), platform::RangeError);
    // Back to a value that fits, so that the next throw can only come from the current range.
    P("Calibration mode").Working.IntValue = 0;
    P("Current Range").Working.Index = 300;
    EXPECT_THROW(man_->StartMeasurement(), platform::RangeError);

    // A current step so small that each vertex count fits 32 bits but their sum does not.
    P("Current Range").Working.Index = 3;
    Group(1, 0);
    P("Dconfig").Working.IntValue = 1;
    const long double step = deviceConf_.QuantizeCurrent(3, 1e-5);
    P("I start").Working.Value = 0;
    P("I step").Working.Value = static_cast<double>(step);
    // 1.2e9 steps up and 1.2e9 back each stay below 2147483647, but together they make 2.4e9. The
    // step is quantized first, so that dividing by it gives these counts back.
    P("Ivertex 1").Working.Value = static_cast<double>(step * 1.2e9L);
    P("Ivertex 2").Working.Value = 0;
    EXPECT_THROW(man_->StartMeasurement(), platform::RangeError);
}

// One row per kind of preparation. In these rows the recording kind is 1 for a single sweep, 2 for
// a cyclic one, 3 for a timed run, 4 for mixed mode and 0 where none of these is prepared. The
// analytical technique is reported for group 3 alone; the other groups, the unknown one included,
// give -1.
TEST_F(ManagerTest, MethodGroupsPrepareTheirSweeps) {
    struct Case {
        const char* name;
        std::int32_t method;
        std::int32_t technique;
        std::uint8_t sweepKind;
        bool recordBoth;
        bool acMode;
        bool split;
        std::int32_t analytical;
    };
    const Case cases[] = {
        {"transient", 2, 0, 3, false, false, false, -1},
        {"mixed mode", 2, 2, 4, true, true, false, -1},
        {"transient 3", 2, 3, 3, true, false, false, -1},
        {"analytical sweep", 3, 1, 1, false, false, false, 1},
        {"analytical AC", 3, 3, 1, false, true, false, 3},
        {"analytical timed AC", 3, 5, 3, false, true, false, 5},
        {"stripping", 3, 4, 0, false, false, false, 4},
        {"impedance", 4, 0, 0, false, true, false, -1},
        {"impedance sweep", 4, 2, 0, false, true, true, -1},
        {"corrosion timed", 5, 0, 3, false, false, false, -1},
        {"corrosion sweep", 5, 2, 1, false, false, false, -1},
        {"corrosion cyclic", 5, 4, 2, false, false, false, -1},
        {"corrosion noise", 5, 5, 3, true, false, false, -1},
        {"unknown group", 9, 0, 0, false, false, false, -1},
    };
    P("E start").Working.Value = 0.5;
    P("E end").Working.Value = -0.3;
    P("E step").Working.Value = 0.125;
    P("Vertex 1").Working.Value = 1;
    P("Amplitude").Working.Value = 0.02;
    P("2nd harmonic").Working.Flag = true;
    P("Cycles").Working.IntValue = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Group(c.method, c.technique);
        // Cleared for each row, so that the last call belongs to this run and not to the one
        // before.
        window_.calls.clear();
        // Set again for each row, so that no row depends on what the previous run left in the
        // parameters.
        P("BiStat").Working.Flag = true;
        P("BiStat.Current Range").Working.Index = 9;
        man_->StartMeasurement();
        Pull();
        EXPECT_EQ(man_->RecordingKind(), c.sweepKind);
        EXPECT_EQ(man_->RecordBoth(), c.recordBoth);
        // The AC state is judged by the last window call, so Pull has to come first.
        EXPECT_EQ(window_.calls.back() == "AC on", c.acMode);
        EXPECT_EQ(man_->SplitResults(), c.split);
        EXPECT_EQ(man_->AnalyticalTechnique(), c.analytical);
        EXPECT_EQ(man_->ImpedanceRun(), c.method == 4);
        EXPECT_EQ(man_->TimingRecord(), c.method == 4);
        // An impedance run sends 0 as the second range even though BiStat is on; the other groups
        // send the chosen 9.
        EXPECT_EQ(man_->LatestRecord().secondRange, c.method == 4 ? 0 : 9);
    }

    Group(3, 4);
    man_->StartMeasurement();
    // 0.8 is the width of the sweep, from 0.5 down to -0.3.
    EXPECT_DOUBLE_EQ(man_->StrippingFactor(), 0.08192 / 0.8);
    Group(3, 3);
    man_->StartMeasurement();
    EXPECT_EQ(man_->AcAmplitude(), 0.02);
    EXPECT_TRUE(man_->SecondHarmonic());
    Group(4, 2);
    man_->StartMeasurement();
    EXPECT_EQ(man_->SweepStart(), 0.5L);
    // The end at -0.3 lies below the start at 0.5, so this sweep takes its sign by the same rule
    // as the linear one.
    EXPECT_EQ(man_->SweepStep(), -0.125L);
    // No run here stored a point, so each of them reused the empty first result.
    EXPECT_EQ(list_->Count(), 1);
    // The corrosion cyclic sweep runs from the start to vertex 1 and back to the start.
    Group(5, 4);
    // Read before the start, because this sweep must leave the cycle length as it finds it.
    const std::int32_t pointsPerCycle = man_->PointsPerCycle();
    man_->StartMeasurement();
    // From 0.5 to 1 in steps of 0.125 is 4 steps plus the start point, so 5; the 4 steps back give
    // 9.
    EXPECT_EQ(man_->PointsToFirstVertex(), 5);
    EXPECT_EQ(man_->PointsToSecondVertex(), 9);
    EXPECT_TRUE(man_->DescendingFirst());  // the start, as second vertex, lies below vertex 1
    EXPECT_EQ(man_->PointsPerCycle(), pointsPerCycle);
    EXPECT_NE(man_->CurrentLine()->Name, "cycle 1");
}

// The factor is computed at the start of a run and can be recomputed alone after an option
// changes. A zero in either denominator gives a factor of 0 and a status text that names the
// cause, instead of a division by zero.
TEST_F(ManagerTest, CorrosionFactorFromTheDataOptions) {
    Group(5, 6);
    // 3272 x 27.9 x (0.1 x 0.1 / (ln 10 x 0.2)) / (7.86 x 1), worked out separately.
    P("Data Options.Area").Working.Value = 1;
    P("Data Options.Equivalent Weight").Working.Value = 27.9;
    P("Data Options.Density").Working.Value = 7.86;
    P("Data Options.Ba").Working.Value = 0.1;
    P("Data Options.Bc").Working.Value = 0.1;
    man_->StartMeasurement();
    EXPECT_TRUE(man_->CorrosionMonitor());
    EXPECT_EQ(man_->RecordingKind(), 1);
    EXPECT_NEAR(static_cast<double>(man_->CorrosionFactor()), 252.20243065883952, 1e-9);
    ProgramDataLibraryState().SetInches(true);
    man_->ComputeCorrosionFactor();
    // With inches on, the same factor is divided by 0.0254, which gives about 9929. The tolerance
    // is wider because the value is about 40 times larger.
    EXPECT_NEAR(static_cast<double>(man_->CorrosionFactor()), 252.20243065883952 / 0.0254, 1e-7);

    // 0.1 + -0.1 is exactly 0, which makes the denominator of the slope term vanish.
    P("Data Options.Bc").Working.Value = -0.1;
    man_->ComputeCorrosionFactor();
    EXPECT_EQ(man_->CorrosionFactor(), 0);
    Pull();
    EXPECT_EQ(statusBar_.panels[5], "no corrosion rate: Ba + Bc is 0 (set the Tafel slopes)");
    // The slopes are made valid again first, so that the second text can only come from the
    // density.
    P("Data Options.Bc").Working.Value = 0.1;
    P("Data Options.Density").Working.Value = 0;
    man_->ComputeCorrosionFactor();
    EXPECT_EQ(man_->CorrosionFactor(), 0);
    Pull();
    EXPECT_EQ(statusBar_.panels[5], "no corrosion rate: density x area is 0 (set both)");
}

// A picked point reaches the window only with a signal monitor attached, the channel current and a
// waveform stored for that point. Each condition is missing once before or after the pick that
// succeeds.
TEST_F(ManagerTest, HoverShowsTheWaveformOfAnImpedancePoint) {
    TD_result& result = list_->GetResult(1);
    result.Append(1000, 50, -20);
    result.Append(100, 60, -30);
    TZtLine& wave = *result.OscLines.GetLine(2);
    for (int k = 1; k <= 32; ++k) wave.Append(0, k, 0);

    man_->PointPicked(1, 2);  // signal monitor closed: nothing
    Pull();
    EXPECT_TRUE(window_.calls.empty());

    TZtdata signal;
    man_->AttachSignalMonitor(&signal);
    channel_.current = false;  // another channel is active
    man_->PointPicked(1, 2);
    Pull();
    EXPECT_TRUE(window_.calls.empty());
    channel_.current = true;
    man_->PointPicked(1, 2);
    Pull();
    ASSERT_EQ(signal.LineCount(), 1);
    EXPECT_EQ(signal.GetLine(1)->Count(), 32);
    // The record stays in column 1 for the readout, which lays the curve over one period.
    EXPECT_EQ(signal.GetLine(1)->Get(1, 8), 0);
    EXPECT_EQ(signal.GetLine(1)->Get(2, 8), 8);
    EXPECT_THAT(window_.calls, testing::ElementsAre("readout 1,2 100 60", "view mode"));

    window_.calls.clear();
    man_->PointPicked(1, 7);  // a point without a waveform, or outside the results
    man_->PointPicked(5, 1);
    Pull();
    EXPECT_TRUE(window_.calls.empty());
    // Asking the list for result 5 would make it grow, so the pick has to check the range before
    // it looks the result up.
    EXPECT_EQ(list_->Count(), 1);
    // The signal is local to this test while the manager lives until TearDown, so it is detached
    // before it goes out of scope.
    man_->AttachSignalMonitor(nullptr);
}

// With "Repeat interval" in use, a pick shows the curve of that interval alone and puts the
// point's time and resistance in the title: 240 and 3500 become "240s  3.50E+3ohm".
TEST_F(ManagerTest, HoverInACorrosionMonitorShowsTheIntervalOfThePoint) {
    TopLevel("Repeat interval").Working.InUse = true;
    Method().RebuildIndex();
    TD_result& result = list_->GetResult(1);
    result.Append(120, 2500, 0.1L);
    result.Append(240, 3500, 0.1L);
    // Three lines for two points, so that lines on both sides of the picked one must be hidden.
    for (int i = 1; i <= 3; ++i) result.AnalogLines.GetLine(i);
    man_->PointPicked(1, 2);
    // Visibility changes during the pick itself, before any pull; only the title waits for Pull.
    EXPECT_FALSE(result.AnalogLines.GetLine(1)->Visible);
    EXPECT_TRUE(result.AnalogLines.GetLine(2)->Visible);
    EXPECT_FALSE(result.AnalogLines.GetLine(3)->Visible);
    Pull();
    EXPECT_THAT(window_.calls, testing::ElementsAre("title 240s  3.50E+3ohm"));
    man_->PointPicked(1, 3);  // beyond the rate points
    Pull();
    EXPECT_EQ(window_.calls.size(), 1U);
}

}  // namespace
