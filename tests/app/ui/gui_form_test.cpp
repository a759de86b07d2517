/*
 * Checks the application's main window from outside: each test builds the form through a shared
 * fixture, drives it with clicks, key events and direct calls, then reads back its widgets,
 * channels and messages. Attached instruments are simulated, time moves when the test advances its
 * clock, and dialogs go to a message recorder whose answers are queued beforehand. A test
 * therefore has to attach devices, queue answers or install write faults before the call that
 * meets them. Destroying the form is part of what is tested, since settings are written and
 * instruments released then.
 */
#include "app/ui/gui_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/about_box.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "graph/z_strans.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/device_change.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_bytes.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

using gui_form_test::GuiFormTest;

TEST_F(GuiFormTest, CreationRunsItsStepsInOrderAndLeavesTheWindowReady) {
    Make();
    // The match is exact: an extra, missing or swapped step fails it. A step added to the window's
    // creation has to be entered here at its own position, because later steps may build on
    // earlier ones.
    EXPECT_THAT(
        form->StepLog(),
        ElementsAre(LifecycleStep::CreateHistoryLists, LifecycleStep::CreateStatusMap,
                    LifecycleStep::ForceDecimalPoint, LifecycleStep::SetHelpFile,
                    LifecycleStep::HideOptionalPages, LifecycleStep::CreateChargeData,
                    LifecycleStep::CreateChannels, LifecycleStep::CreatePollTimer,
                    LifecycleStep::MakeChannelOneActive,
                    LifecycleStep::GiveTranslatorFastScanDevice, LifecycleStep::CreateMethodGrid,
                    LifecycleStep::BindResultContainers, LifecycleStep::BindDataManager,
                    LifecycleStep::SelectConnectionMode, LifecycleStep::FillTechniqueTree,
                    LifecycleStep::GiveGraphsOptionMenu, LifecycleStep::LoadSettings,
                    LifecycleStep::PrepareGraphs, LifecycleStep::CreateBatchManager,
                    LifecycleStep::RefreshDevices, LifecycleStep::CreateTilePanel,
                    LifecycleStep::SelectDefaults, LifecycleStep::OpenCommandLineFile));
    EXPECT_TRUE(messages.Messages().empty());
    // The poll timer is created with its interval set but stands still until an instrument is
    // connected; the connect test below sees it running.
    EXPECT_FALSE(form->PollTimer()->isActive());
    EXPECT_EQ(form->PollTimer()->interval(), 200);
    EXPECT_EQ(form->Channels().Count(), 1);
    // Addresses are compared, not values: index 0 stands for the active channel, which creation
    // has just set to channel 1, so both calls must return the same object.
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->MethodSheet());
    EXPECT_EQ(form->MethodGrid()->parametersource(), &form->GetChannel(1).GetMethodParameters());
    EXPECT_GT(form->MethodTreeView()->topLevelItemCount(), 0);
    EXPECT_EQ(form->AccessComboBox()->currentText(), "Basic");
    EXPECT_EQ(form->Direct().Controls().stability, 2);
    EXPECT_EQ(form->Direct().Controls().filter, 3);
    // Impedance techniques are offered before any instrument is connected.
    EXPECT_TRUE(form->GetChannel(1).Record().Flags().HasFRA);
    for (int panel = 0; panel < 5; ++panel)
        EXPECT_EQ(form->StatusPanel(panel)->width(), 100) << panel;
    // The last panel takes the rest of the bar: its texts are read whole.
    QLabel* last = form->StatusPanel(5);
    // The minimum of 50 is less than the 100 of the other panels, so the width found below has to
    // come from stretching with the window.
    EXPECT_EQ(last->minimumWidth(), 50);
    form->resize(800, 600);
    form->show();
    form->SetPanelText(5, "Scan completed");
    // The new text and size take effect in the layout when pending events are processed; widths
    // read before this could still be the old ones.
    QApplication::processEvents();
    // The size hint is the width the label needs for its text, so a panel at least that wide shows
    // the message uncut.
    EXPECT_GE(last->width(), last->sizeHint().width());
    EXPECT_GT(last->width(), 50);
    const QTabWidget* pages = form->PageControl1();
    EXPECT_FALSE(
        pages->isTabVisible(pages->indexOf(pages->findChild<QWidget*>("calibrationTabSheet"))));
}

TEST_F(GuiFormTest, DeviceBoxListsWhatIsAttached) {
    Make();
    EXPECT_EQ(form->ConnectionComboBox()->currentText(), "no devices");
    // "no devices" is a text shown in an empty box, not an entry. Code that wants to know whether
    // something is attached has to look at the count, not at the text.
    EXPECT_EQ(form->ConnectionComboBox()->count(), 0);
    // The device arrives after the window was made, so the box can list it only if activation
    // refills it.
    Attach("KXA90001");
    form->AppActivate();
    EXPECT_EQ(form->ConnectionComboBox()->count(), 1);
    // The entry drops the leading "KX": a device attached as KXA90001 is listed as A90001.
    EXPECT_EQ(form->ConnectionComboBox()->currentText(), "A90001");
    form->AppDeactivate();
    EXPECT_FALSE(form->ConnectSpeedButton()->isEnabled());
    form->AppActivate();
    EXPECT_TRUE(form->ConnectSpeedButton()->isEnabled());
}

TEST_F(GuiFormTest, UnplugReleasesConnectAndRefillsTheDeviceBox) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    Make();
    ConnectWindowChannel(1);
    // setChecked changes the button's state without emitting clicked, so no connect handler bound
    // to a click runs; the channel was already connected on the line above.
    form->ConnectSpeedButton()->setChecked(true);
    // First a device notice with the instrument still attached: such a notice may concern some
    // other device and must not release the connection.
    form->WMDeviceChange();
    EXPECT_TRUE(form->ConnectSpeedButton()->isChecked());
    instrument.Device().Unplug();
    form->WMDeviceChange();
    EXPECT_FALSE(form->ConnectSpeedButton()->isChecked());
    EXPECT_EQ(form->ConnectionComboBox()->currentText(), "no devices");
    EXPECT_EQ(form->GetChannel(1).State(),
              ChannelState::NotConnected);  // the instrument is gone: not connected
}

// What a new user does first: Connect, run a method, find the points and the file, Disconnect.
TEST_F(GuiFormTest, ConnectMeasureAndDisconnectThroughTheWindow) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    // The run model and the direct answers take the same clock as the window, so advancing it in
    // the loop below moves the measurement on both sides together.
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Make();
    EXPECT_FALSE(form->StartAction()->isEnabled());

    form->ConnectSpeedButton()->click();
    // Index 0 gives the active channel, the one the Connect button acts on.
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connected");
    EXPECT_TRUE(form->PollTimer()->isActive());
    EXPECT_TRUE(form->StartAction()->isEnabled());

    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    form->StartAction()->trigger();
    ASSERT_EQ(channel.State(), ChannelState::Measuring);
    EXPECT_FALSE(form->StartAction()->isEnabled());
    EXPECT_TRUE(form->AbortAction()->isEnabled());
    // The channel poll is called by hand because nothing in this loop processes Qt timer events.
    // Each pass advances the clock by 100, and the bound of 600 passes (60000 in total) makes a
    // run that does not finish fail the next expectation instead of hanging.
    for (int tick = 0; tick < 600 && channel.State() == ChannelState::Measuring; ++tick) {
        clock.Advance(100);
        form->Channels().ChannelTimer();
    }
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(channel.ResultList().GetResult(1).Count(), 150);
    EXPECT_EQ(form->StatusPanel(5)->text(), "Scan completed");

    // The same button disconnects when clicked while connected, and its text goes back from
    // "Connected" to "Connect".
    form->ConnectSpeedButton()->click();
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connect");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(GuiFormTest, GetChannelGrowsTheListUpToTwentyFour) {
    Make();
    // Asking for channel 3 when the list holds one creates channel 2 on the way, so the count goes
    // from 1 to 3. Channel indexes start at 1, with 0 kept for the active channel.
    Ttorvane0& third = form->GetChannel(3);
    EXPECT_EQ(form->Channels().Count(), 3);
    EXPECT_EQ(third.ChannelIndex(), 3);
    EXPECT_EQ(&form->GetChannel(0), &form->GetChannel(1));
    // 25 is the first index above the limit and -1 the first below the valid 0. A refused index
    // must leave the list as it was, which the count after these calls confirms.
    EXPECT_THROW(form->GetChannel(25), platform::RangeError);
    EXPECT_THROW(form->GetChannel(-1), platform::RangeError);
    EXPECT_EQ(form->Channels().Count(), 3);
}

TEST_F(GuiFormTest, ClosingAsksOnlyWhileAChannelMeasures) {
    Attach("KXA90001");
    Attach("KXA90002");
    Make();
    form->show();
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(messages.Messages().empty());

    ConnectWindowChannel(1);
    ConnectWindowChannel(2);
    // Channel 1 is active and idle, so the question appears only if the close looks through the
    // whole list of channels rather than at the active one.
    form->GetChannel(2).SetState(ChannelState::Measuring);  // not the active channel
    // The answer is queued before the close that asks. False means the user declines, so close()
    // returns false and the window stays open.
    messages.QueueAnswer(false);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_THAT(messages.Messages(), ElementsAre(platform::Message{
                                         platform::MessageKind::Confirmation, kCloseQuestion}));
    messages.QueueAnswer(true);
    EXPECT_TRUE(form->close());

    // Destruction tells both connected instruments to let go.
    for (auto& instrument : instruments) instrument->ClearFrames();
    // The frames recorded so far were cleared just before, so what each instrument holds
    // afterwards was sent by the destruction alone.
    form.reset();
    const simulator::HostFrame disconnect{'B', {3, 0, 0, 0, 0}};
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        SCOPED_TRACE(i);
        // Exactly one frame is expected per instrument, also for the one whose channel is still
        // marked as measuring.
        EXPECT_THAT(instruments[i]->Frames(), ElementsAre(disconnect));
    }
}

TEST_F(GuiFormTest, CloseWithoutQuestionNeverAsks) {
    Attach("KXA90001");
    Make();
    form->show();
    ConnectWindowChannel(1);
    form->GetChannel(1).SetState(ChannelState::Measuring);
    // No answer is queued here, since this way of closing must end the window without asking even
    // though a channel measures.
    form->CloseWithoutQuestion();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.Messages().empty());
}

// The scan panel (description, bookmark) acts on the current result, which while a run goes on
// is the scan being measured and has no file yet: the panel is hidden during a run.
TEST_F(GuiFormTest, TheScanPanelIsHiddenWhileTheChannelMeasures) {
    Attach("KXA90001");
    Make();
    form->show();
    ConnectWindowChannel(1);
    auto* panel = form->findChild<QWidget*>(QStringLiteral("defineScanPanel"));
    ASSERT_NE(panel, nullptr);
    // isVisibleTo also takes the widgets between panel and form into account. The window opens on
    // the method page, so the result page is shown by hand; otherwise its being hidden could pass
    // for the panel being hidden.
    form->ResultSheet()->show();
    // The panel follows the channel's state through UpdateActions, so this is called after each
    // state change before the panel is looked at.
    form->UpdateActions();
    EXPECT_TRUE(panel->isVisibleTo(form.get()));
    form->GetChannel(1).SetState(ChannelState::Measuring);
    form->UpdateActions();
    EXPECT_FALSE(panel->isVisibleTo(form.get()));
    form->GetChannel(1).SetState(ChannelState::Idle);
    form->UpdateActions();
    EXPECT_TRUE(panel->isVisibleTo(form.get()));
}

// Asked to end from outside (SIGTERM) while the user's own close asks its question: the program
// ends whatever the question's answer, and no later close goes without its question.
TEST_F(GuiFormTest, CloseWithoutQuestionWhileTheQuestionIsOpenEnds) {
    Attach("KXA90001");
    Make();
    form->show();
    ConnectWindowChannel(1);
    form->GetChannel(1).SetState(ChannelState::Measuring);
    messages.QueueAnswer(false);
    // The hook runs while the question is up, so the second request arrives nested inside the
    // first close. The queued "no" would keep the window open, but the request to end has to win.
    messages.WhileAsked = [&] { form->CloseWithoutQuestion(); };
    form->close();
    // Cleared so that a later message, for instance one told while the form is destroyed, does not
    // call the close again.
    messages.WhileAsked = nullptr;
    EXPECT_FALSE(form->isVisible());
    // One question in total: the nested close must not add a second.
    EXPECT_THAT(messages.Messages(), ElementsAre(platform::Message{
                                         platform::MessageKind::Confirmation, kCloseQuestion}));
}

// Fails each file's write step with ENOSPC, whatever the path, and lets the other steps through; 0
// means no fault.
struct FullDisk : platform::IWriteFaults {
    int FaultAt(platform::WriteStep step, const std::filesystem::path&) override {
        return step == platform::WriteStep::Write ? ENOSPC : 0;
    }
};

// On a full disk each file written at exit had a box of its own, one after another.
TEST_F(GuiFormTest, ClosingOnAFullDiskNamesEveryFileNotWrittenInOneMessage) {
    FullDisk full;
    Make();
    form->show();
    ASSERT_TRUE(messages.Messages().empty());
    // Installed after the window is up, so the faults hit the files written at exit and not those
    // of the start. The pointer refers to a local object and has to be taken back before the test
    // returns.
    platform::SetWriteFaults(&full);
    form.reset();
    platform::SetWriteFaults(nullptr);

    // Seven files fail, yet one message is expected; the loop below looks for each name in that
    // same text.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const platform::Message& told = messages.Messages()[0];
    EXPECT_EQ(told.kind, platform::MessageKind::Error);
    EXPECT_THAT(told.text, testing::StartsWith(kClosingProblems));
    for (const char* name : {"kelvosoft.ini", "kelvosoft.opt", "kelvosoft.kcf", "kelvosoft.kmf",
                             "kelvosoft.hst", "kelvosoft.bmk", "torvane.kos"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(told.text, testing::HasSubstr("cannot write '" + (temp / name).string() +
                                                  "': No space left on device"));
    }
}

// Asked to end from outside (SIGTERM), what the exit had to tell came in a box that held the
// program until someone clicked it. No one is there: it goes to stderr.
TEST_F(GuiFormTest, ClosingWhenAskedToEndTellsItsProblemsOnStderrWithoutABox) {
    FullDisk full;
    Make();
    form->show();
    platform::SetWriteFaults(&full);
    // The capture spans both the close and the destruction, as the files are written while the
    // form is destroyed.
    testing::internal::CaptureStderr();
    form->CloseWithoutQuestion();
    form.reset();
    const std::string told = testing::internal::GetCapturedStderr();
    platform::SetWriteFaults(nullptr);

    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_THAT(told, testing::HasSubstr(std::string("KelvoSoft: ") + kClosingProblems));
    EXPECT_THAT(told, testing::HasSubstr("cannot write '" + (temp / "kelvosoft.kmf").string() +
                                         "': No space left on device"));
}

// Asked to end while the window is being made, the program closed the box that was up, and
// the window's next message at start (a settings file that did not read) waited on its own box.
TEST_F(GuiFormTest, AskedToEndWhileTheWindowIsMadeShowsNoBox) {
    // "abc" is not a number, so reading the settings during creation has a problem to tell.
    WriteBytes(temp / "kelvosoft.ini", "[Datafiles]\r\nSequencecount=abc\r\n");
    const bool askedToEnd = true;
    // The form is built here rather than through Make because the services must carry the end
    // request, which is already true before the constructor starts.
    GuiFormServices services{clock, PortLibraries{d2xx}, temp.Path(), {}, &messages, &monitor};
    services.shippedFolder = temp / "bin";
    services.askedToEnd = &askedToEnd;
    testing::internal::CaptureStderr();
    form = std::make_unique<TGUIForm>(services);
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_THAT(told, testing::HasSubstr("KelvoSoft: the scan counter \"Sequencecount\""));
}

// A box that is up when the program is asked to end (a message shown before) held the close
// until someone clicked it.
TEST_F(GuiFormTest, AskedToEndWhileABoxIsUpClosesTheBox) {
    Make();
    form->show();
    bool stillUp = false;
    QObject watch;
    // information() below blocks in its own event loop. This timer is queued first and so fires
    // inside that loop, while the box is up. Using watch as context drops pending callbacks when
    // it goes out of scope, before the locals they refer to.
    QTimer::singleShot(0, &watch, [&] {
        form->CloseWithoutQuestion();
        // Only runs while a box still holds its loop: nothing else processes events here.
        QTimer::singleShot(0, &watch, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                stillUp = true;
                // Closing the leftover box lets information() return, so a failure shows up as a
                // failed expectation and not as a test that hangs.
                box->close();
            }
        });
    });
    QMessageBox::information(form.get(), "KelvoSoft", "shown before");
    EXPECT_FALSE(stillUp);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GuiFormTest, CtrlEndInTheTechniqueTreeReachesServiceOnce) {
    Make();
    QWidget* tree = form->MethodTreeView();
    // The "EIamp" plot button is a service control; its tool bar shows it through its action.
    QToolButton* amplitudes = form->ResultBars()->ImpedanceButton(9);
    auto* bar = qobject_cast<QToolBar*>(amplitudes->parentWidget());
    ASSERT_NE(bar, nullptr);
    // Looks up the tool bar action that holds the button and reads the action's own visible flag,
    // which does not depend on the window being on screen.
    const auto amplitudesOffered = [&] {
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == amplitudes) return action->isVisible();
        return false;
    };
    EXPECT_FALSE(amplitudesOffered());
    // The second press starts from the Service level already reached: it must neither add another
    // entry to the box nor leave that level.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(tree, &key);
        ASSERT_EQ(form->AccessComboBox()->count(), 3);
        EXPECT_EQ(form->AccessComboBox()->currentText(), "Service");
        // Levels count from 0 in the order of the box's entries, so Service, the third of three,
        // is 2.
        EXPECT_EQ(ProgramParameterFramework().AccessLevel, 2);
        EXPECT_TRUE(amplitudesOffered());
    }
    // End alone moves in the tree and changes no level.
    Q_EMIT form->AccessComboBox()->activated(0);
    // The level was set back to Basic just before, so a plain End that raised it would be noticed.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(tree, &end);
    EXPECT_EQ(form->AccessComboBox()->currentText(), "Basic");
    EXPECT_FALSE(amplitudesOffered());
}

TEST_F(GuiFormTest, AboutBoxShowsTheRecordsRelease) {
    Make();
    Taboutform box(InstrumentRecords().CurrentInstrumentRecord(), form.get());
    EXPECT_EQ(box.windowTitle(), "About KelvoSoft");
    EXPECT_EQ(box.ReleaseLabel()->text(), "Release 2.236 [3]");
    EXPECT_EQ(box.CloseButton()->text(), "Close");
}

TEST_F(GuiFormTest, FirstArgumentOpensOnlyAnExactDataFileExtension) {
    {
        TkxResultlist source(1, clock);
        // Stores the points (1, 10), (2, 20) and (3, 30). Reading back column 2 of point 3 at the
        // end must therefore give 30.
        for (int i = 1; i <= 3; ++i) source.GetResult(1).Append(i, 10 * i, 0);
        source.SaveCurrentToFile(temp.Path() / "run.kdf");
    }
    // The copy has the same content and differs in the case of its name alone, so the extension is
    // the one reason left for not opening it. The folder's file system has to tell upper from
    // lower case.
    std::filesystem::copy_file(temp.Path() / "run.kdf", temp.Path() / "RUN.KDF");

    Make({(temp.Path() / "RUN.KDF").string()});
    EXPECT_EQ(form->HistoryList().Count(), 0);
    EXPECT_EQ(form->GetChannel(0).ResultList().GetResult(1).Count(), 0);

    // The first window goes before the program-wide channels are reset, and the second is made
    // after that, so that its points and history can come only from the file opened now.
    form.reset();
    ProgramChannels().Reset();
    Make({(temp.Path() / "run.kdf").string()});
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(form->HistoryList().Count(), 1);
    EXPECT_EQ(form->HistoryList().Record(1).Path, (temp.Path() / "run.kdf").string());
    EXPECT_EQ(form->GetChannel(0).ResultList().GetResult(1).Count(), 3);
    EXPECT_EQ(form->GetChannel(0).ResultList().GetResult(1).Get(2, 3), 30);
}

TEST_F(GuiFormTest, RestartBringsBackMethodPlacementAndHistory) {
    Make();
    form->PlaceWindow(WindowPlacement{40, 900, 30, 700});
    {
        TkxResultlist source(1, clock);
        source.GetResult(1).Append(1, 2, 3);
        source.SaveCurrentToFile(temp.Path() / "kept.kdf");
        form->OpenDataFile(temp.Path() / "kept.kdf");
    }
    ASSERT_EQ(form->HistoryList().Count(), 1);
    // After the file: its method became the channel's.
    form->Method().TechniqueChosen(256);  // cyclic voltammetry
    // Confirms that the chosen technique took effect before the restart; without this, the same
    // check afterwards would not show that the method was kept.
    ASSERT_EQ(MethodGroup(), 1);
    // Only the path goes into the history, no such method file is written. The box later shows it
    // without its extension, as "kept".
    form->Method().History().Add((temp.Path() / "kept.kmf").string());
    Restart();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "kelvosoft.ini"));
    EXPECT_EQ(form->CurrentPlacement(), (WindowPlacement{40, 900, 30, 700}));
    EXPECT_EQ(MethodGroup(), 1);
    ASSERT_EQ(form->HistoryList().Count(), 1);
    EXPECT_EQ(form->HistoryList().Record(1).Path, (temp.Path() / "kept.kdf").string());
    // The method history box shows its newest entry, not a blank.
    EXPECT_EQ(form->MethodHistoryBox()->currentText().toStdString(),
              (temp.Path() / "kept").string());
}

}  // namespace
