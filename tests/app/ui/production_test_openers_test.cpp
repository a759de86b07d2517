#include "app/ui/production_test_openers.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <vector>

#include "app/method_page.h"
#include "service/service_values.h"
#include "service/ui/manual_test_form.h"
#include "service/ui/performance_test_form.h"
#include "service/ui/producttestform.h"
#include "service/ui/sticktestform.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

using ProductionTestOpeners = gui_form_test::GuiFormTest;

// At the Service level the Tools menu opens both test windows on the active channel; each is
// shown modally and closes with its Close button.
TEST_F(ProductionTestOpeners, ToolsMenuOpensBothWindowsAtTheServiceLevel) {
    Make();
    // Ctrl+End in the technique tree offers and chooses the Service level.
    ASSERT_TRUE(form->Method().TreeKeyDown(true, true));
    form->UpdateActions();
    QString opened;
    form->RunModal = [&opened](QDialog& dialog) {
        opened = dialog.windowTitle();
        if (auto* frame = dynamic_cast<TTestFrameForm*>(&dialog)) {
            EXPECT_EQ(frame->CurrentGroup(), 1);
            frame->CloseButton()->click();
        }
    };
    QAction* production = form->ToolAction("Productiontest");
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->isEnabled());
    production->trigger();
    EXPECT_EQ(opened, QStringLiteral("Production testing"));
    QAction* verification = form->ToolAction("Verificationtest");
    ASSERT_NE(verification, nullptr);
    ASSERT_TRUE(verification->isEnabled());
    verification->trigger();
    EXPECT_EQ(opened, QStringLiteral("Verification test"));
}

// Tools > "Production test" at the Service level, then the production window's "QuickTest"
// and "ManualTest" clicked in its menu bar: the performance window opens in quick-test mode,
// which ends with it, and then the manual test window.
TEST_F(ProductionTestOpeners, QuickTestAndManualTestOpenTheirWindows) {
    Attach("KXA90001");
    Make();
    form->ConnectSpeedButton()->click();
    messages.Clear();  // the connection's firmware notice
    // Ctrl+End in the technique tree offers and chooses the Service level.
    ASSERT_TRUE(form->Method().TreeKeyDown(true, true));
    form->UpdateActions();
    form->show();

    std::vector<QString> opened;
    bool quickTestModeWhileShown = false;
    form->RunModal = [&](QDialog& dialog) {
        opened.push_back(dialog.windowTitle());
        if (dynamic_cast<TPerformancetestform*>(&dialog) != nullptr)
            quickTestModeWhileShown = ProgramServiceValues().ItestMode;
        auto* production = dynamic_cast<Tproducttestform*>(&dialog);
        if (production == nullptr) return;
        production->show();
        QApplication::processEvents();
        auto* bar = production->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        gui_form_test::Click(bar, bar->actionGeometry(production->QuickTestAction()).center());
        gui_form_test::Click(bar, bar->actionGeometry(production->ManualTestAction()).center());
        production->CloseButton()->click();
    };
    ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Production test"));
    EXPECT_THAT(opened, testing::ElementsAre("Production testing", "Quick Test", "Manual Test"));
    EXPECT_TRUE(quickTestModeWhileShown);
    EXPECT_FALSE(ProgramServiceValues().ItestMode);
    std::vector<std::string> texts;
    for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
    EXPECT_THAT(texts, testing::IsEmpty());
}

}  // namespace
