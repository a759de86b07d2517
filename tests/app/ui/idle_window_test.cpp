#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QToolButton>
#include <cstdint>

#include "app/main_window_rules.h"
#include "app/ui/action_form.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

using gui_form_test::GuiFormTest;

// Counts the paints and layout requests the application delivers while it lives.
class RepaintCounter : public QObject {
public:
    RepaintCounter() { QApplication::instance()->installEventFilter(this); }
    ~RepaintCounter() override { QApplication::instance()->removeEventFilter(this); }

    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        if (event->type() == QEvent::LayoutRequest) ++layouts;
        return false;
    }
};

constexpr int kTicksPerMinute = 60'000 / static_cast<int>(kPollIntervalMs);

class IdleWindowTest : public GuiFormTest {
protected:
    // The window shown at the size of a small screen, on its method page, its start settled.
    void Show() {
        form->resize(1366, 740);
        form->show();
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    // The poll's tick as its timer gives it, in the clock's time, and then what the event
    // loop has to do. The timer itself is stopped, so that real time adds no tick.
    void Tick() {
        clock.Advance(kPollIntervalMs);
        if (polling) QMetaObject::invokeMethod(form->PollTimer(), "timeout");
        QApplication::processEvents();
    }
    // A minute of the program at rest; what it cost.
    struct Cost {
        std::int64_t passes = 0;
        int paints = 0;
        int layouts = 0;
    };
    Cost IdleMinute() {
        RepaintCounter counter;
        const std::int64_t before = form->Actions()->RulePasses();
        for (int tick = 0; tick < kTicksPerMinute; ++tick) Tick();
        return {form->Actions()->RulePasses() - before, counter.paints, counter.layouts};
    }
    void Connect() {
        form->ConnectSpeedButton()->click();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
        ASSERT_TRUE(form->PollTimer()->isActive());
        form->PollTimer()->stop();
        polling = true;
        // The first idle reports bring the first readings: a change the window shows.
        for (int tick = 0; tick < 5; ++tick) Tick();
    }

    bool polling = false;
};

// The program at rest does nothing: no rule pass, no paint, no layout in an idle minute, with
// no instrument and with one connected and idle, on either page the user looks at.
TEST_F(IdleWindowTest, AnIdleMinuteRunsNoRulePassAndPaintsNothing) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Make();
    Show();
    struct Step {
        const char* what;
        bool connect;
        QWidget* page;
    };
    const Step steps[] = {
        {"no instrument, method page", false, form->MethodSheet()},
        {"no instrument, result page", false, form->ResultSheet()},
        {"connected, result page", true, form->ResultSheet()},
        {"connected, direct page", false, form->DirectControlSheet()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.connect) Connect();
        form->PageControl1()->setCurrentWidget(step.page);
        Settle();
        const Cost cost = IdleMinute();
        EXPECT_EQ(cost.passes, 0);
        EXPECT_EQ(cost.paints, 0);
        EXPECT_EQ(cost.layouts, 0);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// What the rules read still reaches the commands: a run that starts or ends outside the
// window's own commands (a remote client, the batch) shows at the next tick, with one pass.
TEST_F(IdleWindowTest, AChangeOfStateShowsAtTheNextTick) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Make();
    Show();
    Connect();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_TRUE(form->StartAction()->isEnabled());
    ASSERT_FALSE(form->AbortAction()->isEnabled());

    const std::int64_t before = form->Actions()->RulePasses();
    channel.SetState(ChannelState::Measuring);
    Tick();
    EXPECT_FALSE(form->StartAction()->isEnabled());
    EXPECT_TRUE(form->AbortAction()->isEnabled());
    EXPECT_EQ(form->Actions()->RulePasses() - before, 1);

    channel.SetState(ChannelState::Idle);
    Tick();
    EXPECT_TRUE(form->StartAction()->isEnabled());
    EXPECT_FALSE(form->AbortAction()->isEnabled());
    EXPECT_EQ(form->Actions()->RulePasses() - before, 2);
    EXPECT_EQ(IdleMinute().passes, 0);
}

}  // namespace
