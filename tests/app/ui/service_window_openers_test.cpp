// The service windows as the main window's commands open them on the active channel.

#include "app/ui/service_window_openers.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <string>
#include <vector>

#include "app/tool_windows.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form.h"
#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "parameters/g_database.h"
#include "service/service_host.h"
#include "service/ui/performance_test_form.h"
#include "service/ui/testmethod_form.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

class ServiceWindowOpenersTest : public gui_form_test::GuiFormTest {
protected:
    std::string MethodText() {
        std::string text;
        form->GetChannel(0).GetMethodParameters().SaveToStream(text);
        return text;
    }
};

// An instrument with a power edition is refused with its message and no window shows; an
// accepted one shows the performance window.
TEST_F(ServiceWindowOpenersTest, PerformanceTestShowsOnlyForAnAcceptedInstrument) {
    Make();
    ASSERT_NE(ServiceHostOf(*form), nullptr);
    std::vector<QString> shown;
    form->RunModal = [&](QDialog& dialog) { shown.push_back(dialog.windowTitle()); };
    ASSERT_TRUE(form->ToolWindows().Available(ToolWindow::PerformanceTest));
    form->GetChannel(0).Record().Flags().PowerEdition = 3;
    form->ToolWindows().Open(ToolWindow::PerformanceTest);
    EXPECT_TRUE(shown.empty());
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back().text,
              "Cannot run performance test with present activated options.");

    form->GetChannel(0).Record().Flags().PowerEdition = 0;
    form->ToolWindows().Open(ToolWindow::PerformanceTest);
    EXPECT_THAT(shown, testing::ElementsAre("Test performance: connect Testcell 1 to cellcable"));
}

// "Load Testmethod": closing the chooser loads nothing; a choice this build does not carry is
// told and the method stays.
TEST_F(ServiceWindowOpenersTest, ChooserClosedOrMissingEntryLeavesTheMethod) {
    Make();
    const std::string before = MethodText();
    form->RunModal = [](QDialog& dialog) { dialog.reject(); };
    form->LoadtestmethodExecute();
    EXPECT_EQ(MethodText(), before);
    EXPECT_TRUE(messages.Messages().empty());

    form->RunModal = [](QDialog& dialog) {
        auto& chooser = dynamic_cast<TtestmethodForm&>(dialog);
        chooser.ListBox1()->setCurrentRow(80);
        chooser.ListBox1DblClick();
    };
    form->LoadtestmethodExecute();
    EXPECT_EQ(MethodText(), before);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, iresourcebase::MissingEntryText(451));
}

// The service code's view of the main window shows a connection in the direct page's list
// without sending it, and reaches the active channel.
TEST_F(ServiceWindowOpenersTest, HostShowsTheConnectionAndReachesTheActiveChannel) {
    Make();
    IServiceHost& host = *ServiceHostOf(*form);
    EXPECT_EQ(&host.GetChannel(0), &form->GetChannel(0));
    auto* page = form->findChild<DirectPageWidget*>();
    ASSERT_NE(page, nullptr);
    QComboBox* box = page->ConnectionBox();
    host.ShowCellConnection(2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(form->Direct().Controls().connectionItem, 2);
}

}  // namespace
