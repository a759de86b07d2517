// The main window's controls wired to their rules: the device box, the slot dialog, the
// action form's measurement commands and the direct page's method level.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/action_form.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/slot_assign_dialog.h"
#include "app/ui/technique_tree_widget.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Every attached instrument answers like a real one, on a 1 kOhm cell.
class GuiFormWiringTest : public gui_form_test::GuiFormTest {
protected:
    // Taken down in the reverse order of use: the form talks to the instruments, the answers refer
    // to the run models, and the models refer to an instrument and the clock of the base fixture,
    // which therefore goes last.
    void TearDown() override {
        form.reset();
        answers.clear();
        models.clear();
        GuiFormTest::TearDown();
    }

    // Gives the new instrument a run model first and then the direct answers, which need that
    // model. The n-th call fills index n - 1 of both lists, so tests can reach an instrument's
    // answers by the order of attaching.
    simulator::SimulatedInstrument& AttachAnswering(const std::string& serial) {
        simulator::SimulatedInstrument& instrument = Attach(serial);
        models.push_back(std::make_unique<simulator::RunModel>(
            instrument, clock, simulator::CellModel::Resistor(1000)));
        answers.push_back(
            std::make_unique<simulator::DirectAnswers>(instrument, *models.back(), clock));
        return instrument;
    }

    std::vector<std::string> DeviceBoxItems() {
        std::vector<std::string> items;
        for (int i = 0; i < form->ConnectionComboBox()->count(); ++i)
            items.push_back(form->ConnectionComboBox()->itemText(i).toStdString());
        return items;
    }

    // Held by pointer because the answers keep a reference to their model: the vector may move its
    // pointers as it grows, but the models stay where they are.
    std::vector<std::unique_ptr<simulator::RunModel>> models;
    std::vector<std::unique_ptr<simulator::DirectAnswers>> answers;
};

// Runs once for each entry with a fresh form, so a form that always took the first instrument
// would fail in the second round.
TEST_F(GuiFormWiringTest, ConnectOpensTheInstrumentChosenInTheDeviceBox) {
    AttachAnswering("KXA90001");
    AttachAnswering("KXA90002");
    for (int chosen = 0; chosen < 2; ++chosen) {
        SCOPED_TRACE(chosen);
        // The first round leaves frames at the first instrument, which the second round expects to
        // be silent. Clearing before Make() also counts anything sent while the form is being
        // built.
        for (auto& instrument : instruments) instrument->ClearFrames();
        Make();
        ASSERT_THAT(DeviceBoxItems(), ElementsAre("A90001", "A90002"));
        form->ConnectionComboBox()->setCurrentIndex(chosen);
        // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test
        // sends it itself.
        Q_EMIT form->ConnectionComboBox()->activated(chosen);

        form->ConnectSpeedButton()->click();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
        EXPECT_THAT(messages.Messages(), IsEmpty());
        const int other = 1 - chosen;
        EXPECT_FALSE(instruments[static_cast<std::size_t>(chosen)]->Frames().empty());
        EXPECT_THAT(instruments[static_cast<std::size_t>(other)]->Frames(), IsEmpty());

        // The form goes first so that it no longer uses the channels when they are reset; the next
        // round then connects from an unconnected state.
        form.reset();
        ProgramChannels().Reset();
    }
}

TEST_F(GuiFormWiringTest, CtrlF2InTheDeviceBoxRefillsTheTechniqueTree) {
    Make();
    TechniqueTreeWidget* tree = form->MethodTreeView();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    // Emptied by hand, so that any entry found later must come from the refill.
    tree->clear();
    QAction* channelCount = nullptr;
    auto* bar = qobject_cast<QToolBar*>(form->ChannelCountComboBox()->parentWidget());
    ASSERT_NE(bar, nullptr);
    // A widget placed on a QToolBar is shown and hidden through the action that wraps it, so the
    // test looks for that action instead of hiding the combo box directly.
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == form->ChannelCountComboBox()) channelCount = action;
    ASSERT_NE(channelCount, nullptr);
    channelCount->setVisible(false);
    // The box is editable: its keys arrive at its edit.
    QWidget* box = form->ConnectionComboBox()->lineEdit();
    // F2 without Ctrl goes first and must change nothing, which shows that the modifier matters.
    // sendEvent() delivers at once, so the checks can follow without running the event loop.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(box, &plain);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(channelCount->isVisible());

    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier);
    QApplication::sendEvent(box, &ctrl);
    EXPECT_GT(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(channelCount->isVisible());
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The numbers written in the dialog name the device box's entries once it has closed.
TEST_F(GuiFormWiringTest, DefineChannelsWritesTheSlotsAndRenamesTheDeviceBox) {
    AttachAnswering("KXA90001");
    AttachAnswering("KXA90002");
    Make();
    form->UpdateActions();
    ASSERT_TRUE(form->DefineSlotsAction()->isEnabled());

    int shown = 0;
    // Stands in for the dialog's modal run: it does the user's work and returns, which the form
    // takes as the dialog having closed. It has to be set before the action is triggered.
    form->RunModal = [&](QDialog& dialog) {
        ++shown;
        auto& slots = dynamic_cast<TslotassignForm&>(dialog);
        // A failed ASSERT here leaves only the lambda, not the test; the checks after the trigger
        // still run.
        ASSERT_EQ(slots.Rows().size(), 2u);
        EXPECT_EQ(slots.Rows()[0]->FirmwareLabel()->text(), "454");
        // The numbers are crossed, 2 for the first row and 1 for the second, so a dialog that
        // merely numbered the rows in order would not pass.
        slots.Rows()[0]->ChannelNumber()->setValue(2);
        slots.Rows()[1]->ChannelNumber()->setValue(1);
        slots.WriteButton()->click();
        slots.CloseButton()->click();
    };
    form->DefineSlotsAction()->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_THAT(messages.Messages(), IsEmpty());
    // Read back from the simulated instruments, so this checks what arrived there and not just
    // what the dialog shows.
    EXPECT_EQ(answers[0]->Settings().channelNumber, 2);
    EXPECT_EQ(answers[1]->Settings().channelNumber, 1);
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / kSlotSettingsFileName));
    EXPECT_THAT(DeviceBoxItems(), testing::UnorderedElementsAre("Chan 1", "Chan 2"));

    // Only an unconnected channel may have its port borrowed.
    form->ConnectSpeedButton()->click();
    ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    form->UpdateActions();
    EXPECT_FALSE(form->DefineSlotsAction()->isEnabled());
}

TEST_F(GuiFormWiringTest, TheMeasurementBarShowsTheActionFormsRules) {
    AttachAnswering("KXA90001");
    Make();
    TActionForm* actions = form->Actions();
    ASSERT_NE(actions, nullptr);
    // The window's commands are the form's, on the bar once each.
    QToolBar* bar = form->findChild<QToolBar*>("MeasurementToolBar");
    ASSERT_NE(bar, nullptr);
    // ElementsAre compares the action pointers in order, so an extra, missing, repeated or moved
    // command fails, and so does a copy of an action.
    EXPECT_THAT(bar->actions(),
                ElementsAre(actions->StartMethod(), actions->AbortMethod(), actions->SendMethod(),
                            actions->Togpause(), actions->VertexNOW(), actions->skipstageAction(),
                            actions->SetE()));
    EXPECT_EQ(form->StartAction(), actions->StartMethod());

    form->ConnectSpeedButton()->click();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    // No UpdateActions() here: the event loop has to bring the commands up to the new state, as it
    // does for a user.
    QApplication::processEvents();
    EXPECT_TRUE(form->StartAction()->isEnabled());
    EXPECT_FALSE(form->AbortAction()->isEnabled());
    EXPECT_FALSE(form->ContinueAction()->isVisible());
    EXPECT_TRUE(form->DirectControlSheet()->isEnabled());

    // Fills the channel's own method, which the start command then runs, so it has to come before
    // the trigger.
    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    form->StartAction()->trigger();
    ASSERT_EQ(channel.State(), ChannelState::Measuring);
    QApplication::processEvents();
    EXPECT_FALSE(form->StartAction()->isEnabled());
    EXPECT_TRUE(form->AbortAction()->isEnabled());
    EXPECT_TRUE(form->PauseAction()->isEnabled());
    EXPECT_TRUE(form->ContinueAction()->isVisible());  // no point yet
    EXPECT_FALSE(form->DirectControlSheet()->isEnabled());

    form->PauseAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->PauseAction()->text(), "Resume");
    // The same command resumes the run, so the abort below meets a running measurement and not a
    // paused one.
    form->PauseAction()->trigger();
    form->AbortAction()->trigger();
    // The abort takes effect only as the channel timer runs. Each round moves the simulated clock
    // by 100 and lets the channels work; the limit of 600 rounds, 60000 on that clock, makes a run
    // that never ends fail at the next check instead of hanging.
    for (int tick = 0; tick < 600 && channel.State() == ChannelState::Measuring; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    QApplication::processEvents();
    EXPECT_TRUE(form->StartAction()->isEnabled());
    EXPECT_EQ(form->PauseAction()->text(), "Pause");
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The tool bar's buttons take no focus: the method page's buttons start, skip and end a run
// from the keyboard, Tab going from the technique tree to them.
TEST_F(GuiFormWiringTest, TheMethodPageRunsAMethodFromTheKeyboard) {
    AttachAnswering("KXA90001");
    Make();
    form->show();
    form->ConnectSpeedButton()->click();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    // The offscreen platform leaves no window active once the connect window closed.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    auto* pages = form->findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    // Presses Tab until the named widget has the focus, 100 times at most, then Space. With no
    // focus widget the key goes to the form. A failed ASSERT leaves only this lambda, so callers
    // check the channel's state afterwards.
    const auto press = [&](const char* name) {
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; i < 100 && (focus == nullptr || focus->objectName() != name); ++i) {
            QTest::keyClick(focus != nullptr ? focus : form.get(), Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->objectName().toStdString(), name);
        QTest::keyClick(focus, Qt::Key_Space);
        QApplication::processEvents();
    };
    // The walk starts at the technique tree, so reaching the button proves the tab order from
    // there.
    form->findChild<QWidget*>("MethodSheet")->findChild<TechniqueTreeWidget*>()->setFocus();
    press("Button1");
    ASSERT_EQ(channel.State(), ChannelState::Measuring);
    // The start has moved to the result page, where isVisible() would be false for any button of
    // the method page. isHidden() tells only whether the button itself was hidden.
    EXPECT_FALSE(form->findChild<QWidget*>("SkipButton")->isHidden());  // no point yet
    // The start shows the result page; Tab to the pages' tabs and Left go back to the method's.
    for (int i = 0; i < 100 && QApplication::focusWidget() != pages->tabBar(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pages->tabBar());
    // Left moves one tab at a time; the limit of 6 ends the loop if the method page, index 1, is
    // never reached.
    for (int i = 0; i < 6 && pages->currentIndex() != 1; ++i)
        QTest::keyClick(pages->tabBar(), Qt::Key_Left);
    ASSERT_EQ(pages->currentIndex(), 1);
    press("Button2");
    // As with the tool bar's abort, the button's request is carried out only while the clock and
    // the channel timer advance.
    for (int tick = 0; tick < 600 && channel.State() == ChannelState::Measuring; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// A Mirlo shows its Extern sheet only for a method that carries the Service level.
TEST_F(GuiFormWiringTest, MirloExternSheetFollowsTheMethodsLevel) {
    Make();
    DerivedFlags& flags = form->GetChannel(0).Record().Flags();
    // The flags are set directly in the record in place of a connected device, so the capabilities
    // must be applied again before the sheets follow them.
    flags.IsBrisane = flags.IsMirlo = true;
    form->ApplyInstrumentCapabilities();
    EXPECT_FALSE(form->Direct().Visibility().externSheet);

    // Ctrl+End in the technique tree raises the access level to Service; the check of the box's
    // text makes sure of that before the sheet is judged.
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(form->MethodTreeView(), &ctrlEnd);
    ASSERT_EQ(form->AccessComboBox()->currentText(), "Service");
    EXPECT_TRUE(form->Direct().Visibility().externSheet);

    // Sends the user's choice of entry 1, a level below Service, and expects the sheet to be
    // withdrawn again, so the rule works in both directions.
    Q_EMIT form->AccessComboBox()->activated(1);
    EXPECT_FALSE(form->Direct().Visibility().externSheet);
}

}  // namespace
