#include "app/ui/service_form_opener.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "app/ui/gui_form_status_bar.h"
#include "app/ui/multi_channel_bar.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_direct.h"
#include "service/ui/mainunit.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

class ServiceFormOpenerTest : public gui_form_test::GuiFormTest {};

// The program makes the window hidden at start; Tools > "Service form" at the Service level
// shows it, and the link's reports reach it.
TEST_F(ServiceFormOpenerTest, ToolsMenuShowsTheWindowMadeAtStart) {
    Make();
    TForm1* window = form->findChild<TForm1*>();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());

    form->show();
    form->activateWindow();
    QApplication::processEvents();
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(form->MethodTreeView(), &ctrlEnd);
    ASSERT_EQ(form->AccessComboBox()->currentText(), "Service");
    form->UpdateActions();
    ASSERT_TRUE(form->ToolAction("ServiceForm")->isVisible());
    ASSERT_TRUE(form->ToolAction("ServiceForm")->isEnabled());
    ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Service form"));
    EXPECT_TRUE(window->isVisible());

    form->Reports().LinkMessage("Cmd timeout");
    form->Reports().InstrumentError(9);
    form->Reports().ServiceLine("errchar: 41");
    form->Reports().ReceivedText("\x1b");
    form->Reports().ShowLinkStatus(1, "Cmd executed");
    EXPECT_EQ(window->MessageMemo()->toPlainText(),
              "message : Cmd timeout\nremote error : 9\nerrchar: 41");
    EXPECT_EQ(window->Terminal()->toPlainText(), "ESC");
    EXPECT_EQ(window->StatusPanel(1)->text(), "Cmd executed");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// Two channels on their instruments: what each channel's link reports reaches the service
// window as its hooks are set. Received text and status texts follow the channel chosen in the
// main window; messages and instrument errors stay with channel 1, active at start; the
// link's own lines come from every channel.
TEST_F(ServiceFormOpenerTest, ReportsOfTwoChannelsFollowTheActiveChannelOrTheFirst) {
    Attach("KXA90001");
    Attach("KXA90002");
    Make();
    TForm1* window = form->findChild<TForm1*>();
    ASSERT_NE(window, nullptr);
    ChannelCountBox* box = form->ChannelCountComboBox();
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(box, &ctrl);
    Q_EMIT box->activated(1);  // "2 channels"
    ConnectWindowChannel(1);
    ConnectWindowChannel(2);
    window->Terminal()->clear();
    window->MessageMemo()->clear();

    // Each instrument sends a byte in text mode and reports an error in ready mode; each
    // channel's link reports a refused command and a query's status.
    const std::array<std::uint8_t, 5> setIdle = {144, 0, 0, 0, 0};
    const auto report = [&](std::int32_t active, std::uint8_t text, std::uint8_t error) {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        for (std::int32_t n = 1; n <= 2; ++n) {
            Ttorvane0& channel = form->GetChannel(n);
            channel.Despatcher().SetMode(LinkMode::Text);
            instruments[n - 1]->Device().Send(
                std::vector<std::uint8_t>{static_cast<std::uint8_t>(text + n)});
            clock.Advance(200);
            form->Channels().ChannelTimer();
            channel.Despatcher().SetMode(LinkMode::Ready);
            instruments[n - 1]->Device().Send(
                std::vector<std::uint8_t>{'E', static_cast<std::uint8_t>(error + n)});
            clock.Advance(200);
            form->Channels().ChannelTimer();
            channel.Despatcher().SetMode(LinkMode::Exchange);
            EXPECT_FALSE(channel.Despatcher().SendCommandNoAck(setIdle));
            channel.Despatcher().SetMode(LinkMode::Ready);
            window->StatusPanel(1)->clear();
            EXPECT_TRUE(channel.DirectControl().ReadAdc(x, y));
            EXPECT_EQ(window->StatusPanel(1)->text(), n == active ? "Qry executed" : "") << n;
        }
    };
    report(1, '0', 10);
    EXPECT_EQ(window->Terminal()->toPlainText(), "1");
    EXPECT_EQ(window->MessageMemo()->toPlainText(),
              "remote error : 11\nmessage : busy, cmd 144 not sent");

    Q_EMIT form->MultiChannelSelectPanel()->Tabs()->tabBarClicked(1);
    ASSERT_EQ(&form->GetChannel(0), &form->GetChannel(2));
    report(2, 'A', 20);
    EXPECT_EQ(window->Terminal()->toPlainText(), "1C");
    EXPECT_EQ(window->MessageMemo()->toPlainText(),
              "remote error : 11\nmessage : busy, cmd 144 not sent\n"
              "remote error : 21\nmessage : busy, cmd 144 not sent");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
