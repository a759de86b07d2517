#include "app/ui/maintenance_opener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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

}  // namespace
