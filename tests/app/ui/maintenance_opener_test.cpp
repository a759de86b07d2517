#include "app/ui/maintenance_opener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "app/multi_channel.h"
#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
#include "service/ui/con_diagnose.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

using MaintenanceOpenerTest = gui_form_test::GuiFormTest;

// With channel 2 active, Tools' "Device maintenance" shows channel 2's instrument.
TEST_F(MaintenanceOpenerTest, OpensOnTheActiveChannel) {
    Make();
    form->Multi().SetChannelCount(2);
    form->Multi().SelectChannel(2);
    form->GetChannel(1).Record().SetIdentity("KXA11111");
    form->GetChannel(2).Record().SetIdentity("KXB22222");

    QString serial;
    QTimer::singleShot(0, [&serial] {
        auto* window = qobject_cast<TCondiagnoseform*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->Button("Check device")->click();
        serial = window->Label("SN")->text();
        window->Button("Close")->click();
    });
    ASSERT_TRUE(form->ToolWindows().Available(ToolWindow::DeviceMaintenance));
    form->ToolWindows().Open(ToolWindow::DeviceMaintenance);
    EXPECT_EQ(serial, "SN : B22222");
}

// "Calibrate Frequency Response Analyser" runs the calibration step library's short FRA
// calibration after a Yes; the shipped container lacks its stored methods, so it names the
// first one and sends nothing, not even the calibration block.
TEST_F(MaintenanceOpenerTest, FraCalibrationRunsTheShortFraOfTheStepLibrary) {
    Attach("KXA90001");
    Make();
    form->ConnectSpeedButton()->click();
    messages.Clear();  // the connection's firmware notice
    messages.QueueAnswer(true);
    std::vector<simulator::HostFrame> sent;
    QTimer::singleShot(0, [this, &sent] {
        auto* window = qobject_cast<TCondiagnoseform*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        instruments[0]->ClearFrames();
        window->Button("Calibrate Frequency Response Analyser")->click();
        sent = instruments[0]->Frames();
        window->Button("Close")->click();
    });
    form->ToolWindows().Open(ToolWindow::DeviceMaintenance);
    std::vector<std::string> texts;
    for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
    ASSERT_EQ(texts.size(), 2u) << testing::PrintToString(texts);
    EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Confirmation);
    EXPECT_EQ(texts[1], "this build carries no stored entry 101");
    EXPECT_TRUE(sent.empty());
}

}  // namespace
