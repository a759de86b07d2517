/*
 * Exercises the checks a configurator makes when text is typed into a measurement parameter: point
 * rates, frequencies, pulse times, IR compensation and HiSpeed point budgets. The table-driven
 * tests pass their cases to a shared runner, which selects an instrument model, sets up a method,
 * writes the other settings straight into it and compares the resulting message with the expected
 * one. The remaining tests call the method or configurator directly to pin down what a failed
 * check leaves behind, which arithmetic errors escape, and whether the check reads current values
 * or those of the last change event.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/instrument/configurator_test_support.h"

namespace {

using namespace configurator_test;

// The tests compare these messages in full, so wording, punctuation and spacing must match what
// the check writes into LastError character for character.
const std::string kStandardTransients =
    "Interval time too short. Choose HiSpeed mode, or increase interval time.";
const std::string kStandardSweeps =
    "Scanrate/E step too large for standard mode, must be <500. Choose HiSpeed mode. or decrease "
    "Scanrate, or increase Estep";
const std::string kAutoRangeTransients =
    "Interval time too short for automatic range selection. Disable Autorange, or increase "
    "interval time.";
const std::string kAutoRangeSweeps =
    "Scanrate/E step too large for automatic range selection <100. Disable Autorange, or "
    "decrease Scanrate, or increase Estep";
// Expected for FastScan transients as well as HiSpeed ones; only the sweeps have a FastScan text
// of their own.
const std::string kHiSpeedTransients = "Interval time too short. Increase interval time.";
const std::string kHiSpeedSweeps =
    "Scanrate/E step must be <100,000. Decrease Scanrate, or increase Estep";
const std::string kFastScanSweeps =
    "Scanrate/E step must be <20Ms/sec. Decrease Scanrate, or increase Estep";
const std::string kMirloTransients = "Interval time too short. Increase interval time >0.2 ms.";
const std::string kMirloSweeps =
    "Scanrate/E step must be <5,000. Decrease Scanrate, or increase Estep";
const std::string kAcVoltammetry =
    "Scanrate/E step must be <5. Decrease scanrate or increase E step.";
const std::string kAcDetection = "Interval time must be >0.2 s.";
const std::string kSquareWaveStandard =
    "Frequency too high for standard mode, must be <1000. Choose HiSpeed mode, or decrease "
    "frequency.";
const std::string kSquareWaveAutoRange =
    "Frequency too high for automatic range selection. Disable Autorange, or decrease frequency "
    "<50 Hz";
const std::string kCompensation =
    "Compensation too high, must be below 2V/Current range. Decrease compensation, or decrease "
    "current range.";
const std::string kPulseTime =
    "Pulsetime to large, must be less than 0.5*Estep/scanrate. Decrease pulsetime, or increase "
    "Estep, or decrease scanrate.";
// Concerns the points of a single scan. The product of scans and points has its own limit and its
// own message, kDataPoints, so a case has to stay within one budget to show the other.
const std::string kScanPoints =
    "Too many points in scan, must be <8193. Increase E step, or decrease scanrange.";
const std::string kScans =
    "Too many scans for HiSpeed mode, must be <101. Decrease N scans, or use Standard mode.";
const std::string kDataPoints =
    "Too many datapoints for HiSpeed mode, (Nscans*scanpoints) must be <32768. Use Standard mode, "
    "or decrease N scans, or reduce number of points per scan: increase E_step, or decrease "
    "scanrange";

// Values in base units, by name; see LimitChecks::Check.
using Settings = std::vector<std::pair<std::string, double>>;

// One row of a table. Rows are filled by position, so adding or reordering a field means changing
// every row. An empty model, {}, stands for a value-initialized Model.
struct CheckCase {
    const char* name;
    Model model;
    int group;
    int technique;
    // In these tables 0 is Standard, 1 is HiSpeed and 2 is FastScan.
    int mode;
    // Unlike the typed text, these are not in display units: an E step of 0.001 here is 1 mV,
    // while the text "0.1" typed into E step means 0.1 mV.
    Settings settings;
    const char* edited;
    const char* text;  // as typed, in the parameter's display unit
    // Empty when the check has to pass.
    std::string expected;
};

class LimitChecks : public ConfiguratorTest {
protected:
    // Chooses the technique and mode at the service level, applies the settings (a name
    // "AutoCR" or "Data reduction" switches, "average every" and "N scans" are integers,
    // "Current Range" is the range index, "Compensation" is the IR compensation in Ohm), then
    // checks text typed into `edited`. Returns the message of a failed check, "" when it
    // passes.
    std::string Check(int g, int t, int mode, const Settings& settings, const std::string& edited,
                      const std::string& text) {
        // Run comes through here many times on one fixture object, so each call begins with a new
        // method instead of the settings of the case before.
        NewMethod();
        Choose(g, t, mode);
        // Each kind of parameter keeps its value in a different field of Working. A name without a
        // branch here falls through to Value, so a new switch, integer or index setting needs its
        // own branch, or it is written to the wrong field.
        for (const auto& [name, value] : settings) {
            if (name == "AutoCR" || name == "Data reduction")
                Param(name).Working.Flag = value != 0;
            else if (name == "average every")
                Child("Data reduction", name).Working.IntValue = static_cast<int>(value);
            else if (name == "Compensation")
                Child("IR feedback", name).Working.Value = value;
            else if (name == "N scans")
                Param(name).Working.IntValue = static_cast<int>(value);
            else if (name == "Current Range")
                Param(name).Working.Index = static_cast<int>(value);
            else
                Param(name).Working.Value = value;
        }
        // The loop writes to Working directly, so Settle has to come after the last setting and
        // before the check.
        Settle();
        Tmethodparameter& parameter = Param(edited);
        // A marker that is none of the expected messages, so that a check which writes nothing can
        // be told from one which writes a message.
        parameter.LastError = "untouched";
        const bool passed = configurator_->CheckParameter(*method_, parameter, text);
        // Holds in both directions: a passing check must leave LastError alone, and a failing one
        // must replace it.
        EXPECT_EQ(passed, parameter.LastError == "untouched");
        // A check that fails without writing a message returns "untouched" here, so it cannot be
        // mistaken for a pass.
        return passed ? "" : parameter.LastError;
    }

    // The model is set for each row, also when it is the default one, so a FastScan or Mirlo row
    // does not affect the rows after it. Mismatches are not fatal: the remaining rows still run,
    // and the trace names the row that failed.
    void Run(const std::vector<CheckCase>& cases) {
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(c.name);
            UseModel(c.model);
            EXPECT_EQ(Check(c.group, c.technique, c.mode, c.settings, c.edited, c.text),
                      c.expected);
        }
    }

    // Finds a child by name in the parent's own set, which must exist. Parameters are numbered
    // from 1, hence the inclusive upper bound. An unknown name is recorded with ADD_FAILURE,
    // because the fatal assertions return void and cannot be used in a function that returns a
    // reference; the first child is then returned so that the caller can go on.
    Tmethodparameter& Child(const std::string& parent, const std::string& name) {
        Tmethodparameters& children = *Param(parent).ChildSet;
        for (std::int32_t i = 1; i <= children.Count(); ++i)
            if (children.Param(i).Working.Name == name) return children.Param(i);
        ADD_FAILURE() << "no child " << name;
        return children.Param(1);
    }
};

// The rate is 1 / interval for transients and scan rate / step for sweeps. An interval of 0.001 s
// gives 1000 points per second and passes, while 0.0009 s gives 1111 and fails. The small excess
// in limits such as 1000.01 keeps a rate exactly on the round number acceptable despite rounding
// in the division.
TEST_F(LimitChecks, RateRulesWithTheirMessages) {
    const Model fastScan = {'A', kTorvaneReport, kOptFastScan};
    // The Mirlo limit comes first even in HiSpeed mode: 0.000005 s is 200000 points per second,
    // over both limits, and must give the Mirlo text. Exactly 0.2 ms is 5000 per second and still
    // passes under 5010.
    const Model mirlo = {'A', kTorvaneReport | kReportsMirlo, 0};
    // For data reduction, averaging 8 gives 500.01 x 4 = 2000.04, capped at 2000, so 1667 passes
    // and 2500 fails. Averaging 3 gives 500.01 x 1.5 = 750.015, so 714 passes and 769 fails;
    // halving in whole numbers would give 500.01 and reject 714. Averaging 1 is not halved and
    // stays at 500.01, which rejects 526. For sweeps, a typed 600 mV/s over a 1 mV step is 600
    // points per second.
    const std::vector<CheckCase> cases = {
        // Chronoamperometry in Standard mode: 1000.01 points per second.
        {"interval at the standard limit", {}, 2, 0, 0, {}, "Interval time", "0.001", ""},
        {"interval below it", {}, 2, 0, 0, {}, "Interval time", "0.0009", kStandardTransients},
        {"autoranging at 1000/s",
         {},
         2,
         0,
         0,
         {{"AutoCR", 1}},
         "Interval time",
         "0.001",
         kAutoRangeTransients},
        {"autoranging at 100/s", {}, 2, 0, 0, {{"AutoCR", 1}}, "Interval time", "0.01", ""},
        // Data reduction: 500.01 times the points averaged, halved above one, at most 2000.
        {"averaging 8 at 1667/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 1}, {"average every", 8}},
         "Interval time",
         "0.0006",
         ""},
        {"averaging 8 at 2500/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 1}, {"average every", 8}},
         "Interval time",
         "0.0004",
         kStandardTransients},
        {"averaging 1 at 526/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 1}, {"average every", 1}},
         "Interval time",
         "0.0019",
         kStandardTransients},
        {"averaging 3 at 714/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 1}, {"average every", 3}},
         "Interval time",
         "0.0014",
         ""},
        {"averaging 3 at 769/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 1}, {"average every", 3}},
         "Interval time",
         "0.0013",
         kStandardTransients},
        {"switched-off reduction keeps 1000/s",
         {},
         2,
         0,
         0,
         {{"Data reduction", 0}, {"average every", 8}},
         "Interval time",
         "0.0009",
         kStandardTransients},
        // Linear sweep with a quantized E step of 1 mV: 500.01 points per second.
        {"scan rate at the limit", {}, 0, 0, 0, {{"E step", 0.001}}, "Scanrate", "500", ""},
        {"scan rate above it",
         {},
         0,
         0,
         0,
         {{"E step", 0.001}},
         "Scanrate",
         "600",
         kStandardSweeps},
        {"autoranging sweep",
         {},
         0,
         0,
         0,
         {{"E step", 0.001}, {"AutoCR", 1}},
         "Scanrate",
         "200",
         kAutoRangeSweeps},
        {"E step at the limit", {}, 0, 0, 0, {{"Scanrate", 0.05}}, "E step", "0.1", ""},
        {"E step too small", {}, 0, 0, 0, {{"Scanrate", 0.05}}, "E step", "0.05", kStandardSweeps},
        // Galvanostatic sweep: the current step and rate.
        {"I step at 100/s", {}, 0, 3, 0, {{"Iscanrate", 0.0001}}, "I step", "0.001", ""},
        {"I step at 1000/s",
         {},
         0,
         3,
         0,
         {{"Iscanrate", 0.0001}},
         "I step",
         "0.0001",
         kStandardSweeps},
        {"current scan rate at 500/s",
         {},
         0,
         3,
         0,
         {{"I step", 1e-5}, {"Current Range", 4}},
         "Iscanrate",
         "0.005",
         ""},
        {"current scan rate at 600/s",
         {},
         0,
         3,
         0,
         {{"I step", 1e-5}, {"Current Range", 4}},
         "Iscanrate",
         "0.006",
         kStandardSweeps},
        // AC techniques of group 3.
        {"AC voltammetry at 5/s", {}, 3, 3, 0, {{"E step", 0.01}}, "Scanrate", "50", ""},
        {"AC voltammetry at 6/s",
         {},
         3,
         3,
         0,
         {{"E step", 0.01}},
         "Scanrate",
         "60",
         kAcVoltammetry},
        {"AC detection at 0.2 s", {}, 3, 5, 0, {}, "Interval time", "0.2", ""},
        {"AC detection at 0.19 s", {}, 3, 5, 0, {}, "Interval time", "0.19", kAcDetection},
        // Fast modes.
        {"HiSpeed sweep at 100000/s", {}, 1, 0, 1, {{"E step", 0.001}}, "Scanrate", "100000", ""},
        {"HiSpeed sweep at 200000/s",
         {},
         1,
         0,
         1,
         {{"E step", 0.001}},
         "Scanrate",
         "200000",
         kHiSpeedSweeps},
        {"HiSpeed transient at 200000/s",
         {},
         2,
         0,
         1,
         {},
         "Interval time",
         "0.000005",
         kHiSpeedTransients},
        {"FastScan at 15 M/s", fastScan, 1, 0, 2, {{"E step", 0.001}}, "Scanrate", "15000000", ""},
        {"FastScan at 30 M/s",
         fastScan,
         1,
         0,
         2,
         {{"E step", 0.001}},
         "Scanrate",
         "30000000",
         kFastScanSweeps},
        {"FastScan transient at 100 M/s",
         fastScan,
         2,
         0,
         2,
         {},
         "Interval time",
         "0.00000001",
         kHiSpeedTransients},
        // A Mirlo is limited to 5010 points per second, before the HiSpeed limit is looked at.
        {"Mirlo at 5000/s", mirlo, 2, 0, 1, {}, "Interval time", "0.0002", ""},
        {"Mirlo at 6667/s", mirlo, 2, 0, 1, {}, "Interval time", "0.00015", kMirloTransients},
        {"Mirlo at 200000/s", mirlo, 2, 0, 1, {}, "Interval time", "0.000005", kMirloTransients},
        {"Mirlo sweep at 6000/s",
         mirlo,
         0,
         0,
         1,
         {{"E step", 0.001}},
         "Scanrate",
         "6000",
         kMirloSweeps},
    };
    Run(cases);
}

// Both frequency limits include their round number: 1000 Hz and 50 Hz pass, 1001 Hz and 51 Hz
// fail. The autorange limit holds in HiSpeed mode too, and at 2000 Hz in Standard mode, where both
// rules are broken, the Standard message is the one reported.
TEST_F(LimitChecks, FrequencyCompensationAndPulseRules) {
    // A higher current range index means a smaller range: 3000 Ohm at index 4 (1 mA) is 3 V and
    // too high, but at index 5 (100 uA) only 0.3 V. Pulse times are typed in milliseconds: with
    // 0.01 V steps at 0.01 V/s the bound is 0.5 x 1 s = 500 ms, so 490 passes and 600 fails, and
    // the same 600 passes in group 0.
    const std::vector<CheckCase> cases = {
        {"square wave at 1000 Hz", {}, 3, 2, 0, {}, "SQRWV frequency", "1000", ""},
        {"square wave at 1001 Hz", {}, 3, 2, 0, {}, "SQRWV frequency", "1001", kSquareWaveStandard},
        {"HiSpeed square wave at 5000 Hz", {}, 3, 2, 1, {}, "SQRWV frequency", "5000", ""},
        {"autoranging square wave at 51 Hz",
         {},
         3,
         2,
         1,
         {{"AutoCR", 1}},
         "SQRWV frequency",
         "51",
         kSquareWaveAutoRange},
        {"autoranging square wave at 50 Hz",
         {},
         3,
         2,
         0,
         {{"AutoCR", 1}},
         "SQRWV frequency",
         "50",
         ""},
        {"standard mode is named before autoranging",
         {},
         3,
         2,
         0,
         {{"AutoCR", 1}},
         "SQRWV frequency",
         "2000",
         kSquareWaveStandard},
        // 3 kOhm in the 1 mA range is 3 V; the typed state of the switch decides.
        {"feedback switched on with 3 V",
         {},
         1,
         0,
         0,
         {{"Compensation", 3000}, {"Current Range", 4}},
         "IR feedback",
         "true",
         kCompensation},
        {"feedback switched off with 3 V",
         {},
         1,
         0,
         0,
         {{"Compensation", 3000}, {"Current Range", 4}},
         "IR feedback",
         "false",
         ""},
        {"feedback switched on with 1 V",
         {},
         1,
         0,
         0,
         {{"Compensation", 1000}, {"Current Range", 4}},
         "IR feedback",
         "true",
         ""},
        {"feedback on with 3 V in the 100 uA range",
         {},
         1,
         0,
         0,
         {{"Compensation", 3000}, {"Current Range", 5}},
         "IR feedback",
         "true",
         ""},
        // Differential pulse: E step / scan rate = 1 s, so pulses up to 0.5 s.
        {"pulse just under half the step time",
         {},
         3,
         1,
         0,
         {{"E step", 0.01}, {"Scanrate", 0.01}},
         "Pulse time",
         "490",
         ""},
        {"pulse longer than that",
         {},
         3,
         1,
         0,
         {{"E step", 0.01}, {"Scanrate", 0.01}},
         "Pulse time",
         "600",
         kPulseTime},
        {"pulse time outside group 3",
         {},
         0,
         0,
         0,
         {{"E step", 0.01}, {"Scanrate", 0.01}},
         "Pulse time",
         "600",
         ""},
    };
    Run(cases);
}

// These budgets apply in HiSpeed mode only; the same settings pass in Standard mode. With 4001
// points per scan, 8 scans make 32008 points and pass, while 9 make 36009 and exceed the limit of
// 32768.
TEST_F(LimitChecks, HiSpeedPointBudgets) {
    // Vertices 1 V and -1 V with a 1 mV step: 2 x 2000 + 1 = 4001 points per scan.
    const Settings cv = {{"Vertex 1", 1}, {"Vertex 2", -1}, {"E step", 0.001}};
    // A single sweep counts its range once, plus one: 0 to 8 V in 1 mV steps is 8001 points and
    // passes, 0 to 9 V is 9001 and fails. Moving the start to -8.2 V makes the range 9.2 V, or
    // 9201 points.
    const Settings lsv = {{"E start", 0}, {"E end", 1}, {"E step", 0.001}};
    // A cyclic scan counts the distance between its vertices twice. Vertex 1 at 3 V is 4 V from -1
    // V, giving 2 x 4000 + 1 = 8001 points; at 4 V it is 10001, too many. A 0.1 mV step over the
    // original 2 V gives 40001. The coarse 0.1 V step in the 101-scan row keeps the points per
    // scan few, so that the number of scans is what fails.
    const std::vector<CheckCase> cases = {
        {"8 scans of 4001 points", {}, 1, 0, 1, cv, "N scans", "8", ""},
        {"9 scans of 4001 points", {}, 1, 0, 1, cv, "N scans", "9", kDataPoints},
        {"9 scans in Standard mode", {}, 1, 0, 0, cv, "N scans", "9", ""},
        {"101 scans", {}, 1, 0, 1, {{"E step", 0.1}}, "N scans", "101", kScans},
        {"second vertex 11 V away", {}, 1, 0, 1, cv, "Vertex 2", "-10", kScanPoints},
        {"first vertex 4 V away", {}, 1, 0, 1, cv, "Vertex 1", "3", ""},
        {"first vertex 5 V away", {}, 1, 0, 1, cv, "Vertex 1", "4", kScanPoints},
        {"a 0.1 mV step", {}, 1, 0, 1, cv, "E step", "0.1", kScanPoints},
        {"a step past the vertices", {}, 1, 0, 1, cv, "E step", "3000", ""},
        {"sweep of 8001 points", {}, 0, 0, 1, lsv, "E end", "8", ""},
        {"sweep of 9001 points", {}, 0, 0, 1, lsv, "E end", "9", kScanPoints},
        {"sweep start 9.2 V away", {}, 0, 0, 1, lsv, "E start", "-8.2", kScanPoints},
        {"sweep of 8193 points by its step", {}, 0, 0, 1, lsv, "E step", "0.122", kScanPoints},
        {"sweep in Standard mode", {}, 0, 0, 0, lsv, "E end", "9", ""},
    };
    Run(cases);
}

// Goes through techniques 0 to 3 of group 4 with inputs that break the rate, frequency and
// autorange rules in other groups, in HiSpeed as well as Standard mode.
TEST_F(LimitChecks, ImpedanceTechniquesNeverFail) {
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Check(4, t, 1, {}, "Interval time", "0.0000001"), "");
        // In group 0 the same text raises DivisionByZeroError, so an empty message here shows that
        // the group is ruled out before anything is divided.
        EXPECT_EQ(Check(4, t, 1, {}, "E step", "0"), "") << "no rate is computed";
        EXPECT_EQ(Check(4, t, 0, {{"AutoCR", 1}}, "SQRWV frequency", "40000"), "");
        EXPECT_EQ(Check(4, t, 0, {{"Compensation", 1e6}}, "IR feedback", "true"), "");
    }
}

// The limits advise and do not block. Nine scans of 4001 points break the HiSpeed budget, yet
// ValidateText returns true and the value is stored.
TEST_F(LimitChecks, ValidationShowsTheMessageAndTakesTheValueAllTheSame) {
    Choose(1, 0, 1);
    Param("Vertex 1").Working.Value = 1;
    Param("Vertex 2").Working.Value = -1;
    Param("E step").Working.Value = 0.001;
    Settle();
    Tmethodparameter& scans = Param("N scans");
    ASSERT_TRUE(method_->ValidateText(scans, "9"));
    ASSERT_TRUE(scans.SetDisplayText("9"));
    EXPECT_EQ(scans.Working.IntValue, 9);
    EXPECT_EQ(scans.LastError, kDataPoints);

    // A passing check shows nothing and keeps the last message.
    EXPECT_TRUE(method_->ValidateText(scans, "2"));
    // LastError is therefore no sign that the present value is bad: 2 x 4001 = 8002 points is well
    // within the budget, and the old text is still there.
    EXPECT_EQ(scans.LastError, kDataPoints);
    // Exactly one message for the whole sequence: neither storing the 9 nor validating the 2 adds
    // another.
    EXPECT_THAT(sink_.Messages(), testing::ElementsAre(platform::Message{
                                      platform::MessageKind::Information, kDataPoints}));
}

// Covers input for which no rate or point count can be worked out. The exception reaches the
// caller in place of a limit message.
TEST_F(LimitChecks, ArithmeticThatCannotBeDoneRaisesAndSetsNothing) {
    Choose(0, 0);
    Tmethodparameter& step = Param("E step");
    step.LastError = "before";
    // The step is the divisor of the sweep rate, and below the interval is the divisor of the
    // transient rate, so a typed 0 leaves neither with a result.
    EXPECT_THROW(configurator_->ValidateParameter(*method_, step, "0"), DivisionByZeroError);
    EXPECT_THROW(configurator_->ValidateParameter(*method_, Param("Interval time"), "0"),
                 DivisionByZeroError);
    EXPECT_EQ(step.LastError, "before");
    // The typed 0 was not stored: the step still has the value it had after Choose.
    EXPECT_DOUBLE_EQ(step.Working.Value, 0.01);
    EXPECT_TRUE(sink_.Messages().empty());

    // A HiSpeed cyclic scan whose step is typed as 0 and whose vertices coincide.
    Choose(1, 0, 1);
    // Equal vertices make the range 0, so a typed step of 0 would leave the point count as 0 / 0.
    // Here the test asks for EMathError, not the DivisionByZeroError named above.
    Param("Vertex 1").Working.Value = 0.5;
    Param("Vertex 2").Working.Value = 0.5;
    Settle();
    EXPECT_THROW(configurator_->CheckParameter(*method_, Param("E step"), "0"), EMathError);

    // A point count beyond 32 bits.
    Param("Vertex 2").Working.Value = -10;
    // A step of 1 V keeps the quotient finite, near 1E300, so what fails is fitting the count into
    // an integer. It has to raise an overflow instead of wrapping to a small number that would
    // pass the limit.
    Param("E step").Working.Value = 1;
    Settle();
    EXPECT_THROW(configurator_->CheckParameter(*method_, Param("Vertex 1"), "1E300"),
                 platform::OverflowError);
}

// Writes to Working without calling Settle, to separate what the check reads afresh from what it
// keeps from the last change event. The mode is read afresh, the group is not.
TEST_F(LimitChecks, TheCheckFollowsTheLastChangeAndRefreshesFastScan) {
    UseModel({'A', kTorvaneReport, kOptFastScan});
    Choose(1, 0, 0);
    Param("E step").Working.Value = 0.001;
    Param("Mode").Working.Index = 2;  // not yet seen by a change event
    // Must be asked before the check below, which is what brings the FastScan state up to date.
    EXPECT_FALSE(configurator_->FastScan());
    // 15000000 mV/s over a 1 mV step is 15 million points per second. That passes only under the
    // FastScan limit; the Standard limit for sweeps is about 500.
    EXPECT_TRUE(configurator_->CheckParameter(*method_, Param("Scanrate"), "15000000"));
    EXPECT_TRUE(configurator_->FastScan());

    // The group comes from the last change event, not from the set.
    Param("Method").Working.Index = 4;
    // Group 4 passes everything, so a failure here shows that the check still works with group 1,
    // chosen before the index was changed.
    EXPECT_FALSE(configurator_->CheckParameter(*method_, Param("Scanrate"), "30000000"));
}

// A child parameter's id counts within its own set: the mixed-mode stage switch "Define Eac"
// has the number the main table gives "Interval time", and must not be checked as that.
TEST_F(LimitChecks, ChildParametersAreNotTakenForMainTableParameters) {
    Choose(2, 2);
    // Built by hand and not part of the method's main set; only its name, kind and number are
    // filled in. Its number alone must not be enough for the check to treat it as an interval.
    Tmethodparameter defineEac;
    defineEac.Working.Name = "Define Eac";
    defineEac.Working.Kind = ParameterKind::Boolean;
    defineEac.Working.Id = 31;
    EXPECT_TRUE(configurator_->CheckParameter(*method_, defineEac, "true"));
    // Both states of the switch are tried, since neither text may be read as an interval time.
    EXPECT_TRUE(configurator_->CheckParameter(*method_, defineEac, "false"));
}

}  // namespace
