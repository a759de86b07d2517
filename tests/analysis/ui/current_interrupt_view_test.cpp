/*
 * Runs the current interrupt window against a scripted source instead of a cell. Apply turns the
 * period into an interval code, asks the source for one transient, fits the decay after the
 * interruption and writes the ohmic drop, current, resistance and time constant to the memo. The
 * source records each code it is asked for, so the tests can tell a refused measurement from one
 * that took place. A bad period leaves the earlier view as it was, while a failed exchange clears
 * it.
 */
#include "analysis/ui/current_interrupt_view.h"

#include <gmock/gmock.h>

#include <QComboBox>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graph/ui/radio_group.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "tests/analysis/ui/window_test_support.h"
#include "tests/support/return_in_fields.h"

namespace {

using analysis_ui_test::MemoLines;
using testing::ElementsAre;
using testing::IsEmpty;

// 1 mA through the cell before the interruption at sample 5 and a potential of 0.15 V, of
// which 50 mV is the ohmic drop; afterwards the potential decays from 0.1 V with a 1 ms time
// constant, as a straight line or as an exponential.
class ScriptedSource : public ICurrentInterruptSource {
public:
    bool exponential = false;
    // False makes the exchange fail even though the samples have been filled in, so the view has
    // to go by the return value and not by the data.
    bool answers = true;
    std::vector<std::uint16_t> codes;
    // Runs in the middle of ReadTransient, the one moment at which a test can see the window's
    // state during the exchange.
    std::function<void()> duringExchange;

    bool ReadTransient(std::uint16_t intervalCode, CurrentInterruptTransient& samples) override {
        codes.push_back(intervalCode);
        if (duringExchange) duringExchange();
        // One unit of the code is 10 us, so code 2 gives 20 us between samples.
        const long double dt = intervalCode * 1e-5L;
        for (int k = 1; k <= kCurrentInterruptSamples; ++k) {
            const long double t = (k - kInterruptSample) * dt;
            CurrentInterruptSample& s = samples[static_cast<std::size_t>(k - 1)];
            s.currentA = k < kInterruptSample ? 1e-3L : 0.0L;
            // The current is already zero at the interruption sample while the potential there
            // still has its old 0.15 V. The fit must therefore leave this sample out, or the drop
            // would come out too small.
            if (k <= kInterruptSample)
                s.potentialV = 0.15L;
            else
                s.potentialV = exponential ? 0.1L * std::exp(-t / 1e-3L) : 0.1L - 100.0L * t;
        }
        // The straight line falls by 100 V/s from 0.1 V and so reaches zero after 1 ms, the same
        // time constant as the exponential.
        return answers;
    }
};

class CurrentInterruptViewTest : public analysis_ui_test::WindowTest {
protected:
    // The view is constructed with the source, so the source has to be declared first; it is then
    // also destroyed last.
    ScriptedSource source;
    TCurrIntrView view{source, messages};
};

TEST_F(CurrentInterruptViewTest, ApplyReportsTheDropOfEitherFit) {
    view.Button1Click();
    EXPECT_THAT(source.codes, ElementsAre(2));  // 1.0 ms over 50 samples: 20 us
    // The drop is 0.15 V - 0.1 V = 50 mV, and 50 mV / 1 mA gives 50 ohm.
    EXPECT_THAT(MemoLines(*view.Memo()), ElementsAre("iR = 5.000E-02 V", "i[0] = 1.000E-03 A",
                                                     "R = 5.000E+01 Ohm", "tua = 1.000E-03 s"));
    ASSERT_EQ(view.SignalData().GetLine(1)->Count(), 50);
    EXPECT_EQ(view.SignalData().GetValue(1, 1, 5), 0.0L);  // the interruption at time 0
    // The fitted decay starts at time 0 with the extrapolated potential, then 45 points.
    EXPECT_EQ(view.FitData().GetLine(1)->Count(), 46);
    EXPECT_EQ(view.FitData().GetValue(1, 1, 1), 0.0L);
    // The value at time 0 is the extrapolated 0.1 V, not the 0.15 V measured there; the difference
    // between the two is the drop.
    EXPECT_NEAR(static_cast<double>(view.FitData().GetValue(3, 1, 1)), 0.1, 1e-12);

    source.exponential = true;
    view.Interpolation()->SetItemIndex(1);
    view.DataRange()->setCurrentIndex(3);  // "3"
    view.Button1Click();
    EXPECT_THAT(MemoLines(*view.Memo()), ElementsAre("iR = 5.000E-02 V", "i[0] = 1.000E-03 A",
                                                     "R = 5.000E+01 Ohm", "tau = 1.000E-03 s"));
    // Three decay points were chosen, and the extrapolated start makes four.
    EXPECT_EQ(view.FitData().GetLine(1)->Count(), 4);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

TEST_F(CurrentInterruptViewTest, ApplyAndCloseAreDisabledDuringTheExchange) {
    bool applyEnabled = true;
    bool closeEnabled = true;
    source.duringExchange = [&] {
        applyEnabled = view.ApplyButton()->isEnabled();
        closeEnabled = view.CloseButton()->isEnabled();
    };
    // A click is used here because it goes through the button itself, as the user's does.
    view.ApplyButton()->click();
    EXPECT_FALSE(applyEnabled);
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(view.ApplyButton()->isEnabled());
    EXPECT_TRUE(view.CloseButton()->isEnabled());
}

TEST_F(CurrentInterruptViewTest, PeriodsGiveTheirIntervalCodes) {
    const struct {
        const char* text;
        // The code is the period / 50 samples / 10 us: 0.5 ms gives 10 us and code 1, 2.5 ms gives
        // 50 us and code 5, 1000 ms gives 20 ms and code 2000.
        std::uint16_t code;
    } cases[] = {{"0.5", 1}, {"1000", 2000}, {"2.5", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view.Period()->setText(QString::fromLatin1(c.text));
        view.Button1Click();
        EXPECT_EQ(source.codes.back(), c.code);
    }
}

TEST_F(CurrentInterruptViewTest, ABadPeriodIsNamedAndNothingIsMeasured) {
    // A good measurement comes first, so that there is a memo to keep and the count of one
    // exchange below shows that none was added.
    view.Button1Click();
    const auto memo = MemoLines(*view.Memo());
    // One text is no number and the other two lie just outside the limits of 0.5 and 1000.
    for (const char* text : {"abc", "0.2", "1001"}) {
        SCOPED_TRACE(text);
        messages.Clear();
        view.Period()->setText(QString::fromLatin1(text));
        view.Button1Click();
        EXPECT_THAT(messages.Messages(),
                    ElementsAre(platform::Message{
                        platform::MessageKind::Error,
                        "Period must be a numerical value between 0.5 and 1000.0 (correct the "
                        "field and try again)"}));
    }
    EXPECT_EQ(source.codes.size(), 1u);
    EXPECT_EQ(MemoLines(*view.Memo()), memo);
}

TEST_F(CurrentInterruptViewTest, AFailedExchangeClearsTheViewAndSaysSo) {
    // The first run fills the memo and the signal; without it the empty view below would prove
    // nothing.
    view.Button1Click();
    source.answers = false;
    view.Button1Click();
    EXPECT_THAT(MemoLines(*view.Memo()), IsEmpty());
    EXPECT_EQ(view.SignalData().GetLine(1)->Count(), 0);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{platform::MessageKind::Error,
                                              kCurrentInterruptReadFailedText}));
}

// Return in the period takes it over and measures nothing: "Apply" used to be the window's
// default button, so Return interrupted the cell current.
TEST_F(CurrentInterruptViewTest, ReturnInThePeriodMeasuresNothing) {
    const std::vector<std::string> pressed = return_in_fields::PressReturnInEveryField(view);
    EXPECT_THAT(pressed, ElementsAre("Periodedit"));
    EXPECT_THAT(source.codes, IsEmpty());
    // Return must not have closed the window either.
    EXPECT_TRUE(view.isVisible());
    view.close();
}

}  // namespace
