#include "app/ui/production_test_openers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "app/method_page.h"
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

}  // namespace
