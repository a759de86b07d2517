#include "app/ui/service_form_opener.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/multi_channel_bar.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "parameters/ui/tkedit.h"
#include "platform/number_text.h"
#include "service/ui/mainunit.h"
#include "simulator/direct_answers.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

class ServiceFormOpenerTest : public gui_form_test::GuiFormTest {};

// The service window over the simulated Randles cell, opened as a service engineer does, and
// the direct page beside it.
class ServiceFormCellTest : public gui_form_test::ConnectedGuiFormTest {
protected:
    TForm1& OpenServiceForm() {
        QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(form->MethodTreeView(), &ctrlEnd);
        form->UpdateActions();
        EXPECT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Service form"));
        form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
        return *form->findChild<TForm1*>();
    }
    DirectPageWidget& Direct() {
        return *form->DirectControlSheet()->findChild<DirectPageWidget*>();
    }
    // A click on the indicator of a check box or a choice's item, as a mouse does.
    static void ClickIndicator(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(button->height() / 2, button->height() / 2));
    }
    static QRadioButton* Item(TForm1& service, ServiceTab tab, const char* choice,
                              const char* item) {
        for (auto* radio : service.ControlWidget(tab, "", choice)->findChildren<QRadioButton*>())
            if (radio->text() == item) return radio;
        return nullptr;
    }
    static void ShowTab(TForm1& service, const char* caption) {
        for (int i = 0; i < service.Pages()->count(); ++i)
            if (service.Pages()->tabText(i) == caption) service.Pages()->setCurrentIndex(i);
    }
    // The direct page's current readout in amperes ("I = 499.88 uA").
    double ShownAmperes() {
        const QStringList parts = Direct().CurrentLabel()->text().split(u' ');
        if (parts.size() != 4) return -1;
        const double prefix = parts[3].startsWith(u'm')   ? 1e-3
                              : parts[3].startsWith(u'u') ? 1e-6
                              : parts[3].startsWith(u'n') ? 1e-9
                                                          : 1;
        return static_cast<double>(platform::StrToFloat(parts[2].toStdString())) * prefix;
    }
};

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

// The service window is not modal and drives the instrument behind the main window: each of its
// controls that moves the cell shows on the direct page at once, and what it changed last still
// shows after it has closed. On the simulated Randles cell, by clicks: the 1 kOhm internal dummy
// switched in, the 1 mA range, the relay on and the pDAC at 0.5 V give "1kOhm Estat", cell on,
// 1mA, 0.500 V and 0.5 mA read; the relay off and the window closed give the cell off.
TEST_F(ServiceFormCellTest, TheDirectPageFollowsTheCellTheServiceFormMoves) {
    MakeConnected(1366, 768);
    TForm1& service = OpenServiceForm();
    ASSERT_TRUE(service.isVisible());
    DirectPageWidget& direct = Direct();
    ASSERT_FALSE(direct.CellBox()->isChecked());

    ShowTab(service, "IBS");
    ClickIndicator(Item(service, ServiceTab::Ibs, "internal dummy", "1 kOhm"));
    ClickIndicator(
        qobject_cast<QCheckBox*>(service.ControlWidget(ServiceTab::Ibs, "switches", "dummy cell")));
    EXPECT_EQ(direct.ConnectionBox()->currentText(), "1kOhm Estat");
    ClickIndicator(Item(service, ServiceTab::Ibs, "current range", "1mA"));
    ClickIndicator(qobject_cast<QCheckBox*>(
        service.ControlWidget(ServiceTab::Ibs, "cell relais", "REL cell")));
    ASSERT_TRUE(answers->Settings().cellOn);
    EXPECT_TRUE(direct.CellBox()->isChecked());
    EXPECT_EQ(direct.ConnectionBox()->currentText(), "1kOhm Estat");
    QString checkedRange;
    for (QRadioButton* range : direct.RangeGroup()->findChildren<QRadioButton*>())
        if (range->isChecked()) checkedRange = range->text();
    EXPECT_EQ(checkedRange, "1mA");

    ShowTab(service, "signals");
    const Tdevice_conf& conf = *form->GetChannel(0).Despatcher().DeviceConf();
    QLineEdit* pdac = service.ControlEdit(ServiceTab::Signals, "pDAC", "Set", 0);
    ASSERT_NE(pdac, nullptr);
    pdac->selectAll();
    QTest::keyClicks(pdac, QString::number(conf.PotentialToDac(0.5L)));
    QTest::mouseClick(service.ControlWidget(ServiceTab::Signals, "pDAC", "Set"), Qt::LeftButton);
    EXPECT_EQ(direct.PotentialEdit()->text(), "0.500");
    // 0.5 V over 1 kOhm, within 1 % for the DAC's and ADC's counts.
    EXPECT_NEAR(ShownAmperes(), 0.5e-3, 5e-6);

    ShowTab(service, "IBS");
    ClickIndicator(qobject_cast<QCheckBox*>(
        service.ControlWidget(ServiceTab::Ibs, "cell relais", "REL cell")));
    service.close();
    EXPECT_FALSE(service.isVisible());
    EXPECT_FALSE(answers->Settings().cellOn);
    EXPECT_FALSE(direct.CellBox()->isChecked());
    EXPECT_NEAR(ShownAmperes(), 0.0, 1e-6);
    EXPECT_EQ(direct.NotAppliedLabel()->text(), "");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
