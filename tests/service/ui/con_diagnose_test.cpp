// The device maintenance window driven by clicks on a channel of the simulated instrument.

#include "service/ui/con_diagnose.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/tmethodconfigurator.h"
#include "instrument/ui/upload_form1.h"
#include "platform/message_sink.h"
#include "service/maintenance_texts.h"
#include "tests/service/service_test_support.h"
#include "tests/service/ui/screenshot.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using testing::IsEmpty;

class ConDiagnoseTest : public service_test::ConnectedServiceTest {
protected:
    platform::RecordingMessageSink messages;
};

TEST_F(ConDiagnoseTest, CheckDeviceShowsIdentityStateAndDesignation) {
    Channel().Record().Flags().IsPellix = true;
    Channel().Record().Flags().PowerEdition = 2;
    Channel().Record().Flags().HasBiStat = true;
    Channel().Record().Flags().HasFRA = true;
    TCondiagnoseform window(Channel(), clock, messages);
    QTest::mouseClick(window.Button("Check device"), Qt::LeftButton);
    EXPECT_EQ(window.Label("SN")->text(), "SN : A04001");
    EXPECT_EQ(window.Label("Powermode")->text(), "Powermode : self powered");
    EXPECT_EQ(window.Label("config")->text(), "Torvane.Pellix.Ostrel20+BiStat+FRA");
    EXPECT_FALSE(window.Button("Method 2")->isVisibleTo(&window));
    SaveShot(window, "maintenance_checked");
}

// A designation of many options stands whole in the shown window.
TEST_F(ConDiagnoseTest, ALongDesignationIsShownWhole) {
    Channel().Record().Flags().HasBiStat = true;
    Channel().Record().Flags().HasFRA = true;
    Channel().Record().Flags().HasLinScan = true;
    Channel().Record().Flags().HasHiSens = true;
    Channel().Record().Flags().HasCoul = true;
    Channel().Record().Flags().Has20V = true;
    TCondiagnoseform window(Channel(), clock, messages);
    window.show();
    QTest::mouseClick(window.Button("Check device"), Qt::LeftButton);
    // Each nested layout takes its turn of the event loop.
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    const QLabel* config = window.Label("config");
    ASSERT_GT(config->text().size(), 30);
    EXPECT_LE(config->fontMetrics().horizontalAdvance(config->text()),
              config->contentsRect().width())
        << config->text().toStdString();
    EXPECT_TRUE(window.rect().contains(
        config->geometry().translated(config->parentWidget()->mapTo(&window, QPoint()))));
}

// "Firmware upgrade" opens the upload window with the link silent; after it closes, whatever
// the transfer did, the link is Ready and idle sampling is on again.
TEST_F(ConDiagnoseTest, AFailedFirmwareUploadGivesTheLinkBack) {
    TCondiagnoseform window(Channel(), clock, messages);
    LinkMode during = LinkMode::Closed;
    QString status;
    window.OnUploadWindow = [&](QDialog& upload) {
        during = Channel().Despatcher().Mode();
        auto& form = static_cast<Tuploadform1&>(upload);
        // The build carries no firmware image: "Start" says so and sends nothing.
        form.GetEntry = [](std::int32_t, std::vector<std::uint8_t>&) { return false; };
        QTimer::singleShot(0, &form, [&form, &status] {
            QTest::mouseClick(form.StartButton(), Qt::LeftButton);
            status = form.StatusLabel()->text();
            if (const char* folder = std::getenv("KELVO_SHOT_DIR"))
                form.grab().save(QString(folder) + "/maintenance_upload.png");
            form.reject();
        });
    };
    SaveShot(window, "maintenance_before_upload");
    QTest::mouseClick(window.Button("Firmware upgrade"), Qt::LeftButton);
    EXPECT_EQ(during, LinkMode::Silent);
    EXPECT_EQ(status, "this build carries no stored entry 1");
    EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
    EXPECT_THAT(Instrument().Frames(),
                ElementsAre(HostFrame{'C', {52, 0, 0, 0, 0}}, HostFrame{'C', {52, 1, 0, 0, 0}}));
    SaveShot(window, "maintenance_after_upload");
}

TEST_F(ConDiagnoseTest, MethodTwoIsOfferedAtTheServiceLevel) {
    Channel().Configurator().SetAccessLevel(2, Channel().GetMethodParameters());
    TCondiagnoseform window(Channel(), clock, messages);
    EXPECT_TRUE(window.Button("Method 2")->isVisibleTo(&window));
}

TEST_F(ConDiagnoseTest, TheFraCalibrationWithoutItsStepsSendsNothing) {
    TCondiagnoseform window(Channel(), clock, messages);
    QTest::mouseClick(window.Button("Calibrate Frequency Response Analyser"), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{platform::MessageKind::Error,
                                              std::string(kFraCalibrationMissing)}));
    EXPECT_THAT(Instrument().Frames(), IsEmpty());

    // With the steps, No to the question sends nothing either.
    messages.Clear();
    int runs = 0;
    window.Controller().FraCalibration = [&runs] {
        ++runs;
        return true;
    };
    messages.QueueAnswer(false);
    QTest::mouseClick(window.Button("Calibrate Frequency Response Analyser"), Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    EXPECT_THAT(Instrument().Frames(), IsEmpty());
    EXPECT_TRUE(window.Panel()->isEnabled());
}

// Return in the window runs none of its commands: the first one, "Check device", used to be the
// default button, so Return queried the instrument.
TEST_F(ConDiagnoseTest, ReturnRunsNoCommand) {
    TCondiagnoseform window(Channel(), clock, messages);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    Instrument().ClearFrames();
    const std::string serial = window.Label("SN")->text().toStdString();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window.Label("SN")->text().toStdString(), serial);
    EXPECT_THAT(Instrument().Frames(), IsEmpty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

}  // namespace
