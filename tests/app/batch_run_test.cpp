/*
 * Runs whole batches against a fake channel in virtual time and checks what the run did and when.
 * A test lays out lines, sets their properties, then calls Run(), which walks the lines and asks
 * the host for the channel's state, sends it commands and reports progress to it. FakeHost stands
 * on both sides of the run, as channel and as display, and keeps commands, memo lines, line marks
 * and start times for comparison. Timing comes from the shared virtual clock alone, so hours of
 * waiting cost no real time. Lines() must come before the properties are set, because it resets
 * them.
 */
#include "app/batch_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batch_set.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/parameter_tree_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;

// The active channel as a batch sees it: measurements last `measurementSeconds` of virtual
// time, commands are recorded, digital input 1 reads what `digitalIn` says at the time.
class FakeHost : public IBatchChannel, public IBatchProgress {
public:
    // Keeps references only; the clock and the method must outlive the host.
    FakeHost(platform::VirtualClock& clock, Tmethodparameters& method)
        : clock_(clock), method_(method) {}

    ::ChannelState ChannelState() override {
        // No timer ends a measurement. It turns Idle when somebody asks for the state at or after
        // its end, so a run has to keep polling while virtual time moves on.
        if (state == ::ChannelState::Measuring && !stuck &&
            Seconds() >= startedAt_ + measurementSeconds)
            state = ::ChannelState::Idle;
        return state;
    }
    bool PortOpen() override { return portOpen; }
    Tmethodparameters& ActiveMethod() override { return method_; }
    void ShowDefinedMethod() override { commands.push_back("show method"); }
    void ClearResults() override { commands.push_back("clear"); }
    void PressStart() override {
        // Asks through ChannelState() and not the field, so a measurement whose time is up is
        // first turned Idle and does not block the new start. A press during a running measurement
        // does nothing.
        if (ChannelState() != ::ChannelState::Idle) return;
        state = ::ChannelState::Measuring;
        startedAt_ = Seconds();
        starts.push_back(startedAt_);
        commands.push_back("start");
        // Comes last, when the state is already Measuring, so a callback can read the method as it
        // was started or end the measurement at once.
        if (onStart) onStart();
    }
    bool MeaOption() override { return mea; }
    void SetMuxChannelAcknowledged(std::int32_t channel) override {
        // The acknowledged command takes channels up to 255; this is the limit that validation
        // checks before a run. The module command below takes the full 16 bits.
        if (channel > 255) throw platform::RangeError();
        commands.push_back("mux " + platform::IntToStr(channel));
    }
    void SetMuxChannel(std::uint16_t channel) override {
        commands.push_back("module " + platform::IntToStr(channel));
    }
    void SetAnalogOutput1(long double volts) override {
        commands.push_back("dac1 " + platform::FloatToStr(volts));
    }
    void SetAnalogOutput2(long double volts) override {
        commands.push_back("dac2 " + platform::FloatToStr(volts));
    }
    void SetDigitalOutput(std::uint8_t line, bool on) override {
        commands.push_back("digout " + platform::IntToStr(line) + (on ? " on" : " off"));
    }
    // Without a script the input reads 0.
    std::uint8_t ReadDigitalIn1() override { return digitalIn ? digitalIn(Seconds()) : 0; }
    void RaiseAbortLine() override { commands.push_back("abort line"); }
    // The memo can be emptied by the run itself. Commands, marks and starts pile up over several
    // runs, so a test that runs twice clears those it compares.
    void ClearMemo() override { memo.clear(); }
    void AddMemo(std::string_view line) override { memo.emplace_back(line); }
    // Receives the line now being run, and -1 when the run is over.
    void MarkLine(std::int32_t n) override { marks.push_back(n); }

    // Seconds of virtual time since the fixture began.
    double Seconds() { return (clock_.Now() - platform::VirtualClock::kDefaultNow) * 86400; }

    ::ChannelState state = ::ChannelState::Idle;
    bool stuck = false;  // a measurement that never ends by itself
    bool portOpen = true;
    bool mea = false;
    double measurementSeconds = 1;
    // Called at each accepted start, while the measurement counts as running.
    std::function<void()> onStart;
    // Gets the seconds since the fixture began, not since the run; a test that runs several times
    // subtracts its own beginning.
    std::function<std::uint8_t(double seconds)> digitalIn;
    std::vector<double> starts;
    std::vector<std::string> commands;
    std::vector<std::string> memo;
    std::vector<std::int32_t> marks;

private:
    platform::VirtualClock& clock_;
    Tmethodparameters& method_;
    double startedAt_ = 0;
};

class BatchRunTest : public app_test::ChannelFixture {
protected:
    // One line per kind given; the batch has exactly these lines.
    void Lines(std::initializer_list<BatchLineKind> kinds) {
        // Existing lines are reused and not built anew, which is why each one is reset below: in
        // tests that call this in a loop, values of the case before would otherwise leak into the
        // next.
        batch_.Lines().SetCount(static_cast<std::int32_t>(kinds.size()));
        // The row count of parameter 1 is kept apart from the number of line records and has to
        // follow it.
        batch_.Param(1).Working.Rows = batch_.LineCount();
        std::int32_t n = 0;
        for (BatchLineKind kind : kinds) {
            batch_.SetLineKind(++n, kind);
            ResetProperties(n);
        }
    }
    // Restores the properties and one level of children below them; sets that lie deeper are not
    // reached. Properties without a child set give a null pointer here and are passed over.
    void ResetProperties(std::int32_t n) {
        Tmethodparameters& properties = batch_.LineProperties(n);
        for (std::int32_t i = 1; i <= properties.Count(); ++i) {
            properties.Param(i).ResetToDefault();
            if (Tmethodparameters* child = properties.Param(i).ChildSet.get())
                for (std::int32_t j = 1; j <= child->Count(); ++j) child->Param(j).ResetToDefault();
        }
    }
    // Returns the working record itself, so assigning to a field of the result edits the batch. An
    // unknown name records a failure and yields property 1.
    p_parrecord& Property(std::int32_t line, std::string_view name) {
        Tmethodparameters& properties = batch_.LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == name) return properties.Param(i).Working;
        ADD_FAILURE() << "no property " << name;
        return properties.Param(1).Working;
    }
    // child is a position counted from 1 inside the named property's own set. The property must
    // have such a set, since the pointer is followed unchecked.
    p_parrecord& Child(std::int32_t line, std::string_view name, std::int32_t child) {
        Tmethodparameters& properties = batch_.LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == name)
                return properties.Param(i).ChildSet->Param(child).Working;
        ADD_FAILURE() << "no property " << name;
        return properties.Param(1).Working;
    }
    bool Run() { return run_.Run(); }
    // Calls what at the first moment of virtual time at or after seconds.
    void At(double seconds, std::function<void()> what) {
        // The clock may copy its actors: the flag lives outside.
        auto done = std::make_shared<bool>(false);
        clock_.AddActor([this, seconds, what, done] {
            if (!*done && host_.Seconds() >= seconds) {
                *done = true;
                // The flag is already set at this point, so a callback that moves the clock itself
                // is not entered a second time.
                what();
            }
        });
    }

    Tbatchset batch_{"/nowhere"};
    // Method() can be used here because the base class has built the result list before these
    // members are initialised.
    FakeHost host_{clock_, Method()};
    // Must be declared after batch_ and host_, which it is given at construction. The host is
    // passed twice, as the channel and as the progress display.
    TbatchRun run_{batch_, host_, host_, clock_, sink_};
};

// Start times within the few milliseconds the waits take per pass.
MATCHER_P(Near, seconds, "") { return arg > seconds - 0.05 && arg < seconds + 0.05; }

TEST_F(BatchRunTest, LoopSetsTheMultiplexerAndRunsItsLinesEachPass) {
    Lines({BatchLineKind::Loop, BatchLineKind::ExecuteMethod, BatchLineKind::LoopEnd});
    Property(1, "LoopCycles").IntValue = 3;
    Property(1, "SetMuxToIndex").Flag = true;
    EXPECT_TRUE(Run());
    // The pass number goes to the multiplexer at the start of each pass, ahead of the lines inside
    // the loop.
    EXPECT_THAT(host_.commands, ElementsAre("mux 1", "start", "mux 2", "start", "mux 3", "start"));
    EXPECT_THAT(host_.memo, ElementsAre("Line : 1 Loop : ", "Line : 2 Loop :  [1 of 3]",
                                        "Line : 3 Loop :  [1 of 3]", "Line : 2 Loop :  [2 of 3]",
                                        "Line : 3 Loop :  [2 of 3]", "Line : 2 Loop :  [3 of 3]",
                                        "Line : 3 Loop :  [3 of 3]"));
    EXPECT_THAT(host_.marks, ElementsAre(1, 2, 3, 2, 3, 2, 3, -1));

    // With the "MEA" option the module command sets it.
    host_.commands.clear();
    host_.mea = true;
    Property(1, "LoopCycles").IntValue = 1;
    // SetMuxToIndex is still on from the first part. Both switches now end in the module command,
    // which explains two equal entries for the single pass.
    Property(1, "SetTessel32ToIndex").Flag = true;
    EXPECT_TRUE(Run());
    EXPECT_THAT(host_.commands, ElementsAre("module 1", "module 1", "start"));
}

TEST_F(BatchRunTest, NestedLoopsShowBothCountersOutermostFirst) {
    Lines(
        {BatchLineKind::Loop, BatchLineKind::Loop, BatchLineKind::LoopEnd, BatchLineKind::LoopEnd});
    Property(1, "LoopCycles").IntValue = 2;
    Property(2, "LoopCycles").IntValue = 2;
    EXPECT_TRUE(Run());
    EXPECT_THAT(host_.memo,
                ElementsAre("Line : 1 Loop : ", "Line : 2 Loop :  [1 of 2]",
                            "Line : 3 Loop :  [1 of 2] [1 of 2]",
                            "Line : 3 Loop :  [1 of 2] [2 of 2]", "Line : 4 Loop :  [1 of 2]",
                            "Line : 2 Loop :  [2 of 2]", "Line : 3 Loop :  [2 of 2] [1 of 2]",
                            "Line : 3 Loop :  [2 of 2] [2 of 2]", "Line : 4 Loop :  [2 of 2]"));
}

TEST_F(BatchRunTest, ValidationNamesWhatIsWrong) {
    TempDir dir;
    // The one method file in the folder. A LoadMethod line left at its default name looks for
    // default.kmf, which does not exist, so it fails without further set-up.
    WriteBytes(dir / "cv3.kmf", "Method=CyclicVoltammetry\r\n");
    batch_.SetMethodFolder(dir.Path().string());
    const std::string folder = batch_.MethodFolder();
    struct Case {
        std::vector<BatchLineKind> kinds;
        std::function<void()> setUp;
        bool mea;
        std::vector<std::string> messages;
    };
    using K = BatchLineKind;
    const Case cases[] = {
        {{K::Loop, K::ExecuteMethod, K::LoopEnd}, [] {}, false, {}},
        {{K::ExecuteMethod, K::LoopEnd, K::Loop},
         [] {},
         false,
         {"Error. Unmatched LoopEnd in line[2]"}},
        {{K::Loop, K::ExecuteMethod}, [] {}, false, {"Error. Unmatched Loop"}},
        // The message names the path that was looked for.
        {{K::Empty, K::LoadMethod},
         [] {},
         false,
         {"Error. Method file not found: [" + folder + "default.kmf] in line[2]"}},
        // The scan stopped at the file: the loop's end was not looked for.
        {{K::Loop, K::LoadMethod, K::LoopEnd},
         [] {},
         false,
         {"Error. Method file not found: [" + folder + "default.kmf] in line[2]"}},
        {{K::LoadMethod}, [this] { Property(1, "Methodfile").Text = "cv3"; }, false, {}},
        // A name typed with its extension gets no second one.
        {{K::LoadMethod}, [this] { Property(1, "Methodfile").Text = "cv3.kmf"; }, false, {}},
        {{K::LoadMethod},
         [this] { Property(1, "Methodfile").Text = "cv4.kmf"; },
         false,
         {"Error. Method file not found: [" + folder + "cv4.kmf] in line[1]"}},
        // Only the extension itself counts: "cv3kmf" is another name.
        {{K::LoadMethod},
         [this] { Property(1, "Methodfile").Text = "cv3kmf"; },
         false,
         {"Error. Method file not found: [" + folder + "cv3kmf.kmf] in line[1]"}},
        {{K::Loop, K::LoopEnd},
         [this] {
             // One more than the acknowledged multiplexer command can take, with the module option
             // off. The next case has the same values and passes because the option is on.
             Property(1, "LoopCycles").IntValue = 256;
             Property(1, "SetMuxToIndex").Flag = true;
         },
         false,
         {"Error. LoopCycles above 255 in line[1]"}},
        {{K::Loop, K::LoopEnd},
         [this] {
             Property(1, "LoopCycles").IntValue = 256;
             Property(1, "SetMuxToIndex").Flag = true;
         },
         true,
         {}},
        // Passes beyond 65535 would wrap as 16-bit multiplexer channels: 65535, 0, 1.
        {{K::Loop, K::LoopEnd},
         [this] {
             Property(1, "LoopCycles").IntValue = 65537;
             Property(1, "SetMuxToIndex").Flag = true;
         },
         true,
         {"Error. LoopCycles outside 1..65535 in line[1]"}},
        {{K::Loop, K::LoopEnd},
         [this] { Property(1, "LoopCycles").IntValue = 0; },
         true,
         {"Error. LoopCycles outside 1..65535 in line[1]"}},
        {{K::Loop, K::LoopEnd},
         [this] {
             // The highest count allowed, with a multiplexer channel for each pass still within 16
             // bits.
             Property(1, "LoopCycles").IntValue = 65535;
             Property(1, "SetMuxToIndex").Flag = true;
         },
         true,
         {}},
        {{}, [] {}, false, {"Error. The batch has no lines"}},
        {{K::Empty, K::Empty, K::Empty}, [] {}, false, {"Error. The batch has only Empty lines"}},
        {{K::Empty, K::Empty, K::ExecuteMethod}, [] {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.messages));
        batch_.Lines().SetCount(static_cast<std::int32_t>(c.kinds.size()));
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            batch_.SetLineKind(static_cast<std::int32_t>(i + 1), c.kinds[i]);
            ResetProperties(static_cast<std::int32_t>(i + 1));
        }
        // Runs after the reset, which would otherwise wipe out the values the case sets.
        c.setUp();
        // An empty list of messages means the batch may run.
        EXPECT_EQ(ValidateBatch(batch_, c.mea), c.messages);
    }

    std::vector<K> deep(33, K::Loop);
    deep.insert(deep.end(), 33, K::LoopEnd);
    batch_.Lines().SetCount(66);
    for (std::int32_t n = 1; n <= 66; ++n) batch_.SetLineKind(n, deep[n - 1]);
    EXPECT_THAT(ValidateBatch(batch_, false),
                ElementsAre("Error. Loops nested deeper than 32 in line[33]"));
}

TEST_F(BatchRunTest, SchedulerStartsFromTheRunsStartAndCatchesUpMissedPeriods) {
    // Starts are due 60 s apart, counted from the run's start, so the first is at 60 and not at 0.
    // A 30 s measurement is over before the next due time: 60, 120, 180. One of 90 s runs from 60
    // to 150 and misses 120, so the next starts at once at 150, and the third likewise at 240.
    const std::pair<double, std::vector<double>> cases[] = {
        {30, {60, 120, 180}},
        {90, {60, 150, 240}},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        Lines({BatchLineKind::Loop, BatchLineKind::DirectCommand, BatchLineKind::ExecuteMethod,
               BatchLineKind::LoopEnd});
        Property(1, "LoopCycles").IntValue = 3;
        Property(2, "Scheduler").Flag = true;
        // Takes away the default wait of 5 s, which would shift the starts.
        Property(2, "Wait").IntValue = 0;
        host_.measurementSeconds = seconds;
        host_.starts.clear();
        // The clock runs on from one case to the next, so start times are compared relative to
        // this moment.
        const double begin = host_.Seconds();
        EXPECT_TRUE(Run());
        ASSERT_EQ(host_.starts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_THAT(host_.starts[i] - begin, Near(expected[i])) << i;
    }
}

TEST_F(BatchRunTest, AbortLineEndsTheLineAndAbortBatchTheRun) {
    const std::pair<std::int32_t, std::vector<std::int32_t>> cases[] = {
        {TbatchRun::kAbortLine, {1, 2, -1}},
        {TbatchRun::kAbortBatch, {1, -1}},
    };
    for (const auto& [request, marks] : cases) {
        SCOPED_TRACE(request);
        Lines({BatchLineKind::ExecuteMethod, BatchLineKind::ExecuteMethod});
        host_.measurementSeconds = 100;
        host_.marks.clear();
        host_.starts.clear();
        // The abort line ends the measurement as the instrument does.
        host_.onStart = [this, request = request] {
            host_.onStart = nullptr;
            run_.RequestAbort(request);
            host_.state = ChannelState::Idle;
        };
        // Run() returns true in both cases: an abort by request does not count as a failed run.
        EXPECT_TRUE(Run());
        EXPECT_EQ(host_.marks, marks);
        // Each mark except the closing -1 belongs to a line that started one measurement.
        EXPECT_EQ(host_.starts.size(), marks.size() - 1);
    }
}

TEST_F(BatchRunTest, AbortLineEndsATimedWaitAndTheNextLineRunsWhole) {
    Lines({BatchLineKind::DirectCommand, BatchLineKind::DirectCommand});
    Property(1, "Wait").IntValue = 100;
    At(10, [this] { run_.RequestAbort(TbatchRun::kAbortLine); });
    const double begin = host_.Seconds();
    EXPECT_TRUE(Run());
    EXPECT_THAT(host_.Seconds() - begin, Near(15.0));
    // Two entries for each line, the line heading and the note of execution; the aborted line has
    // both as well.
    EXPECT_EQ(host_.memo.size(), 4u);
}

TEST_F(BatchRunTest, DirectCommandWithNothingSwitchedOnWritesItsLineAndWaits) {
    Lines({BatchLineKind::DirectCommand});
    EXPECT_TRUE(Run());
    // The note carries the time before the wait: the clock still stands at its starting date,
    // although the line ends 5 s later.
    EXPECT_THAT(host_.memo,
                ElementsAre("Line : 1 Loop : ", "DirectCommand executed 2020/01/01 00:00:00"));
    EXPECT_TRUE(host_.commands.empty());
    EXPECT_THAT(host_.Seconds(), Near(5.0));
}

TEST_F(BatchRunTest, DirectCommandSendsItsSwitchesInOrder) {
    Lines({BatchLineKind::DirectCommand});
    Property(1, "Wait").IntValue = 0;
    Property(1, "SetMuxChannel").Flag = true;
    Child(1, "SetMuxChannel", 1).IntValue = 7;
    Property(1, "SetTessel32Channel").Flag = true;
    Child(1, "SetTessel32Channel", 1).IntValue = 9;
    Property(1, "SetDAC").Flag = true;
    Child(1, "SetDAC", 1).Value = 1.5;
    Child(1, "SetDAC", 2).Value = 4.095;
    Property(1, "SetDigOut").Flag = true;
    // One output is switched on, but commands go out for all three: outputs left unset are driven
    // off, not left as they were.
    Child(1, "SetDigOut", 2).Flag = true;
    EXPECT_TRUE(Run());
    // Compared as an ordered list, so a change in the sequence of the switches fails the test even
    // if each command is still sent.
    EXPECT_THAT(host_.commands, ElementsAre("mux 7", "module 9", "dac1 1.5", "dac2 4.095",
                                            "digout 1 off", "digout 2 on", "digout 3 off"));
}

TEST_F(BatchRunTest, DigitalInputWaitEndsOnItsLevelOrSilentlyAtTheTimeOut) {
    struct Case {
        bool waitForHigh;
        std::function<std::uint8_t(double)> input;
        double endsAt;
    };
    const Case cases[] = {
        // "WaitForHi" inverts the reading: the wait ends when the input reads 0.
        {true, [](double s) -> std::uint8_t { return s < 5 ? 1 : 0; }, 5},
        {false, [](double s) -> std::uint8_t { return s < 7 ? 0 : 1; }, 7},
        {true, [](double) -> std::uint8_t { return 1; }, 60},
    };
    // In the last case the input reads 1 for good while the wait looks for 0, so the default
    // time-out ends it after 60 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endsAt);
        Lines({BatchLineKind::DirectCommand});
        Property(1, "Wait").IntValue = 0;
        Property(1, "WaitForDigin1").Flag = true;
        Child(1, "WaitForDigin1", 1).Flag = c.waitForHigh;
        const double begin = host_.Seconds();
        // Shifts the host's clock to the start of this run, so that the case's script can count
        // from 0.
        host_.digitalIn = [&c, begin](double s) { return c.input(s - begin); };
        EXPECT_TRUE(Run());
        EXPECT_THAT(host_.Seconds() - begin, Near(c.endsAt));
    }
    // Checked after all cases, the timed-out one among them: a time-out counts as a normal end of
    // the wait and shows no message.
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(BatchRunTest, IncrementalEditRaisesTheScanRateEachPass) {
    Choose(1, 0);
    Lines({BatchLineKind::Loop, BatchLineKind::EditMethod, BatchLineKind::ExecuteMethod,
           BatchLineKind::LoopEnd});
    Property(1, "LoopCycles").IntValue = 3;
    Property(2, "Incremental").Flag = true;
    // The starting point of the series, set after Choose so that it applies to the method chosen.
    Param("Scanrate").Working.Value = 0.05;
    std::vector<double> rates;
    // The edit works on the active method in place, so the rate has to be noted at each start,
    // before the next pass overwrites it.
    host_.onStart = [&] { rates.push_back(Param("Scanrate").Working.Value); };
    EXPECT_TRUE(Run());
    ASSERT_EQ(rates.size(), 3u);
    // Written in base units (V/s), so each pass adds 100 mV/s.
    EXPECT_NEAR(rates[0], 0.15, 1e-12);
    EXPECT_NEAR(rates[1], 0.25, 1e-12);
    EXPECT_NEAR(rates[2], 0.35, 1e-12);
}

TEST_F(BatchRunTest, AnEditOutsideTheLimitsEndsTheRunWithTheParametersMessage) {
    Choose(1, 0);
    Lines({BatchLineKind::EditMethod, BatchLineKind::ExecuteMethod});
    Property(1, "ValueText").Text = "-1";
    Param("Scanrate").Working.Value = 0.05;
    EXPECT_FALSE(Run());
    // The refused value did not reach the parameter, and the next check shows that the run stopped
    // before its second line.
    EXPECT_EQ(Param("Scanrate").Working.Value, 0.05);
    EXPECT_TRUE(host_.starts.empty());
    ASSERT_EQ(sink_.Messages().size(), 1u);
    // The run puts the line number in front of the parameter's own message, and the same text goes
    // to the memo.
    EXPECT_EQ(sink_.Messages()[0].text, "Line 1: Scanrate must be higher than 0.001mV/s");
    EXPECT_EQ(host_.memo.back(), sink_.Messages()[0].text);
    // The display gets its closing mark after a failure too.
    EXPECT_EQ(host_.marks.back(), -1);

    // A path the method does not have is passed over.
    Property(1, "Parameter").Text = "No such parameter";
    // ValueText is still "-1"; with no parameter to apply it to, it is not checked against limits
    // and the run goes on to measure.
    EXPECT_TRUE(Run());
    EXPECT_EQ(host_.starts.size(), 1u);
}

TEST_F(BatchRunTest, MethodsAreDefinedAndLoadedIntoTheChannel) {
    TempDir dir;
    WriteBytes(dir / "ca.kmf", "Method=Transients\r\nTechnique=ChronoAmperometry\r\n");
    batch_.SetMethodFolder(dir.Path().string());
    Lines({BatchLineKind::DefineMethod, BatchLineKind::ExecuteMethod, BatchLineKind::LoadMethod,
           BatchLineKind::LoadMethod});
    // The twentieth property carries the line's own method as its child set.
    Tmethodparameters& lineMethod = *batch_.LineProperties(1).Param(20).ChildSet;
    lineMethod.Param(1).Working.Index = 1;
    Property(2, "ClearGraph").Flag = true;
    host_.onStart = [&] { EXPECT_EQ(Param("Method").Working.Index, 1); };
    Property(3, "Methodfile").Text = "ca";
    Property(4, "Methodfile").Text = "missing";
    EXPECT_FALSE(Run());
    EXPECT_THAT(host_.commands, ElementsAre("show method", "clear", "start"));
    EXPECT_EQ(Param("Method").Working.Index, 2);
    // The copy keeps the channel's configurator on its method.
    EXPECT_TRUE(Method().OnChange);
    EXPECT_EQ(host_.memo[1], "DefineMethod");
    // The note gives the name as entered, without the extension that is added to find the file.
    EXPECT_EQ(host_.memo[4], "Load methodfile : " + batch_.MethodFolder() + "ca");
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_THAT(sink_.Messages()[0].text, testing::StartsWith("Line 4: cannot"));
}

// A name typed with its extension loads the same file as the one the file button stores.
TEST_F(BatchRunTest, AMethodFileNamedWithItsExtensionIsLoaded) {
    TempDir dir;
    WriteBytes(dir / "ca.kmf", "Method=Transients\r\nTechnique=ChronoAmperometry\r\n");
    batch_.SetMethodFolder(dir.Path().string());
    Lines({BatchLineKind::LoadMethod});
    Property(1, "Methodfile").Text = "ca.kmf";
    EXPECT_TRUE(Run());
    // The streamed text is evaluated only when the check fails, so reading entry 0 of an empty
    // list does not happen on success.
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Messages()[0].text;
    EXPECT_EQ(Param("Method").Working.Index, 2);
}

// A method file the configuration refuses left the channel's method half-loaded when the run
// stopped on it: it could not be saved, and a later Start ran a method that was neither.
TEST_F(BatchRunTest, AMethodLoadThatFailsLeavesTheChannelsMethodAsItWas) {
    TempDir dir;
    // Making this text leaves the channel on the method it describes, so it must be written before
    // the Choose below sets up the method that has to survive.
    WriteBytes(dir / "refused.kmf", RefusedMethodText());
    batch_.SetMethodFolder(dir.Path().string());
    Choose(0, 0, 0);
    // Taken before the run, as the state that the failed load has to leave unchanged in every
    // parameter.
    const std::vector<std::string> every = parameter_tree_text::EveryParameter(Method());
    Lines({BatchLineKind::LoadMethod});
    Property(1, "Methodfile").Text = "refused";
    EXPECT_FALSE(Run());
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, Method()), "");
    std::string text;
    // Saving is tried as well, since equal values alone would not show that the method can still
    // be written.
    EXPECT_NO_THROW(Method().SaveToStream(text));
}

TEST_F(BatchRunTest, MeasurementWaitEndsWhenThePortClosesOnAnAbort) {
    Lines({BatchLineKind::ExecuteMethod, BatchLineKind::Empty});
    // The measurement would go on for ever, so the wait can end only through what happens at 5 s.
    host_.stuck = true;
    At(5, [this] {
        host_.portOpen = false;
        // The port is already closed when the abort is requested, so the wait must not hold out
        // for an Idle state that would not come.
        run_.RequestAbort(TbatchRun::kAbortLine);
    });
    const double begin = host_.Seconds();
    EXPECT_TRUE(Run());
    EXPECT_THAT(host_.Seconds() - begin, Near(5.0));
    EXPECT_THAT(host_.marks, ElementsAre(1, 2, -1));
}

}  // namespace
