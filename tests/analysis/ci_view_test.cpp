/*
 * Checks how a current-interrupt transient becomes a fitted decay and a memo of iR, current,
 * resistance and time constant. A scripted source plays the instrument: Apply turns the period
 * into an interval code, asks the source for 50 samples, fits the decay after the interruption and
 * fills the transient, the decay line and the memo. Errors go to a recording sink. The tests
 * compare the results with reference evaluations, then make the exchange or a division fail to see
 * what remains of the output.
 */
#include "analysis/ci_view.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "tests/analysis/data/current_interrupt_reference.h"

namespace {

using platform::Message;
using platform::MessageKind;

// Hands out a scripted transient and records the interval codes asked for.
class ScriptedSource : public ICurrentInterruptSource {
public:
    // The code is recorded before the outcome is decided, so refused requests are listed too. On
    // refusal `samples` stays as the caller passed it.
    bool ReadTransient(std::uint16_t intervalCode, CurrentInterruptTransient& samples) override {
        codes.push_back(intervalCode);
        if (!succeeds) return false;
        samples = transient;
        return true;
    }
    bool succeeds = true;
    CurrentInterruptTransient transient{};
    std::vector<std::uint16_t> codes;
};

ScriptedSource SourceOf(const current_interrupt_reference::Transient& t) {
    ScriptedSource source;
    // The samples are pairs of current and potential, in that order.
    for (std::size_t k = 0; k < 50; ++k) source.transient[k] = {t.current[k], t.potential[k]};
    return source;
}

std::string Formatted(long double v) { return platform::FormatFloat("0.000E+00", v); }

// The code is twice the period in ms. Halves go to the even neighbour: 0.25 ms gives 0.5 and code
// 0, 0.75 ms gives 1.5 and code 2, 1.25 ms gives 2.5 and again code 2.
TEST(CurrentInterrupt, IntervalCodeRoundsHalvesToEvenAndMustFit16Bits) {
    struct Case {
        long double periodMs;
        std::uint16_t code;
    };
    const Case cases[] = {{1.0L, 2},  {0.5L, 1},  {1000.0L, 2000},  {0.25L, 0},
                          {0.75L, 2}, {1.25L, 2}, {32767.5L, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.periodMs));
        EXPECT_EQ(CurrentInterruptIntervalCode(c.periodMs), c.code);
    }
    // Twice 32768.5 is 65537, above the largest 16-bit value 65535; the negative period would give
    // -2. Both must throw instead of wrapping round.
    EXPECT_THROW(CurrentInterruptIntervalCode(32768.5L), platform::RangeError);
    EXPECT_THROW(CurrentInterruptIntervalCode(-1.0L), platform::RangeError);
}

TEST(CurrentInterrupt, EvaluationsEqualPolyfitOfTheSamePoints) {
    for (const current_interrupt_reference::Transient& t :
         current_interrupt_reference::kTransients) {
        ScriptedSource source = SourceOf(t);
        // The item chooses how many points after the interruption enter the fit; the reference
        // holds one evaluation for each of the four.
        for (std::int32_t item = 0; item < 4; ++item) {
            const current_interrupt_reference::Evaluation& expected = t.evaluations[item];
            SCOPED_TRACE(std::string(t.name) + " points " + std::to_string(expected.points));
            platform::RecordingMessageSink sink;
            CurrentInterruptView view(sink);
            const CurrentInterruptFit fit =
                t.exponential ? CurrentInterruptFit::Exponential : CurrentInterruptFit::Linear;
            view.Apply(t.periodMs, fit, item, source);
            EXPECT_TRUE(sink.Messages().empty());

            // One code unit is 10 microseconds between samples. A period of 1 ms gives code 2 and
            // 20 microseconds, so 50 samples span the period.
            const long double dt = CurrentInterruptIntervalCode(t.periodMs) * 1e-5L;
            const TZtLine& transient = view.Transient();
            ASSERT_EQ(transient.Count(), 50);
            // Get takes column and row, both counted from 1. The interruption is at row 5, which
            // has time 0, so row 1 lies four intervals before it.
            EXPECT_EQ(transient.Get(1, 5), 0.0L);
            EXPECT_NEAR(static_cast<double>(transient.Get(1, 1)), -4 * static_cast<double>(dt),
                        1e-15);
            EXPECT_EQ(transient.Get(3, 7), t.potential[6]);

            // Row 1 at time 0 holds the extrapolated potential, then one row per point; the
            // numbers agree with numpy's double-precision polyfit to about 1e-12.
            const TZtLine& decay = view.FittedDecay();
            ASSERT_EQ(decay.Count(), expected.points + 1);
            EXPECT_EQ(decay.Get(1, 1), 0.0L);
            // The exponential fit is a straight line through the logarithm of the potential, so
            // its intercept has to be raised back with exp.
            const long double e0 =
                t.exponential ? std::exp(expected.intercept) : expected.intercept;
            EXPECT_NEAR(static_cast<double>(decay.Get(3, 1)), static_cast<double>(e0),
                        1e-9 * std::fabs(static_cast<double>(e0)));
            EXPECT_NEAR(static_cast<double>(decay.Get(1, expected.points + 1)),
                        static_cast<double>(expected.points * dt), 1e-15);

            const std::vector<std::string> memo = {
                "iR = " + Formatted(expected.ir) + " V", "i[0] = " + Formatted(t.current[2]) + " A",
                "R = " + Formatted(expected.r) + " Ohm",
                (t.exponential ? "tau = " : "tua = ") + Formatted(expected.timeConstant) + " s"};
            EXPECT_EQ(view.Memo(), memo);
        }
        EXPECT_EQ(source.codes.front(), CurrentInterruptIntervalCode(t.periodMs));
    }
}

TEST(CurrentInterrupt, FailedExchangeClearsEverythingAndSaysSo) {
    const current_interrupt_reference::Transient& t = current_interrupt_reference::kTransients[0];
    ScriptedSource source = SourceOf(t);
    platform::RecordingMessageSink sink;
    CurrentInterruptView view(sink);
    // A successful run comes first, so that the failing one has lines and a memo to clear.
    view.Apply(1.0L, CurrentInterruptFit::Linear, 0, source);
    ASSERT_EQ(view.Memo().size(), 4u);

    source.succeeds = false;
    view.Apply(1.0L, CurrentInterruptFit::Linear, 0, source);
    EXPECT_EQ(view.Transient().Count(), 0);
    EXPECT_EQ(view.FittedDecay().Count(), 0);
    EXPECT_TRUE(view.Memo().empty());
    EXPECT_EQ(sink.Messages(),
              (std::vector<Message>{{MessageKind::Error, kCurrentInterruptReadFailedText}}));
}

// The memo is built line by line and keeps what was finished before a division failed. Zero
// current stops it at R, after iR and i[0]; a flat decay stops it at the time constant, one line
// later.
TEST(CurrentInterrupt, DivisionFailuresEndTheMemoAtTheirLine) {
    struct Case {
        const char* name;
        long double currentBefore;
        long double decaySlope;
        std::size_t lines;
        const char* error;
    };
    const Case cases[] = {
        {"no current before the interruption", 0.0L, -100.0L, 2, "Floating point division by zero"},
        {"flat decay", 1e-3L, 0.0L, 3, "Floating point division by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source;
        for (std::int32_t k = 1; k <= 50; ++k) {
            // The spacing of 2e-5 s matches code 2 for the 1 ms passed to Apply. Sample 5 is time
            // 0; with slope -100 the potential falls from 0.5 there to 0.41 at sample 50.
            const long double t = (k - 5) * 2e-5L;
            source.transient[static_cast<std::size_t>(k - 1)] = {
                k < 5 ? c.currentBefore : 0.0L, k < 5 ? 1.0L : 0.5L + c.decaySlope * t};
        }
        platform::RecordingMessageSink sink;
        CurrentInterruptView view(sink);
        view.Apply(1.0L, CurrentInterruptFit::Linear, 0, source);
        EXPECT_EQ(view.Memo().size(), c.lines);
        EXPECT_EQ(sink.Messages(), (std::vector<Message>{{MessageKind::Error, c.error}}));
    }
}

}  // namespace
