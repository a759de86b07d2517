#include "app/ui/service_form_opener.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "app/ui/gui_form_status_bar.h"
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

}  // namespace
