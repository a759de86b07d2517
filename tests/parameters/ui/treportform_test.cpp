#include "parameters/ui/treportform.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <string>

#include "tests/parameters/ui/channel_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

class ReportDialog : public grid_test::ChannelDialogTest<TReportForm, 2> {
protected:
    Tmethodparameter& Report() { return method_->ParamByName("Report"); }
    std::string& Stored(const char* name) {
        Report().ChildSet->RebuildIndex();
        return Report().ChildSet->ParamByName(name).Working.Text;
    }
    // Opens the dialog from a grid click, types into the remarks (empty: nothing) and closes it
    // as close says. Returns the remarks shown on opening.
    std::string OpenAndClose(const QString& typed, bool byButton = true) {
        std::string shown;
        RegisterReportDialog(ProgramParameterDialogs());
        ModalAnswerer answerer([&](QWidget* dialog) {
            auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("remarkMemo"));
            shown = memo->toPlainText().toStdString();
            if (!typed.isEmpty()) memo->setPlainText(typed);
            if (byButton)
                dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            else
                dialog->close();
        });
        grid_test::ClickMethodRow(*method_, "Report");
        return shown;
    }
};

TEST_F(ReportDialog, TwoLinesRoundTripThroughTheEscapedForm) {
    EXPECT_EQ(OpenAndClose(QStringLiteral("a\nb")), "");
    EXPECT_EQ(Stored("Remarks"),
              "a\x1C\x1E"
              "b");
    // Opening again shows the two lines; closing by the title bar stores them again.
    EXPECT_EQ(OpenAndClose(QString(), false), "a\nb");
    EXPECT_EQ(Stored("Remarks"),
              "a\x1C\x1E"
              "b");
}

TEST_F(ReportDialog, LoneLineBreaksComeBackAsPairs) {
    Stored("Remarks") = "x\x1Ey\x1Cz";
    EXPECT_EQ(OpenAndClose(QString()), "x\ny\nz");
    EXPECT_EQ(Stored("Remarks"), "x\x1C\x1Ey\x1C\x1Ez");
}

// Opened and closed untouched, a remark keeps every character, also those that the memo's
// plain-text form would change.
TEST_F(ReportDialog, AnUntouchedRemarkKeepsEveryCharacter) {
    for (const char* remark : {"a\u00A0b", "a\u2028b", "a\tb"}) {
        SCOPED_TRACE(remark);
        Stored("Remarks") = remark;
        OpenAndClose(QString());
        EXPECT_EQ(Stored("Remarks"), remark);
    }
}

TEST_F(ReportDialog, PagesShowTheStoredTextsAndTheProcessReportIsKept) {
    Stored("Remarks") = "note";
    Stored("Process data") =
        "channel 1\x1C\x1E"
        "end";
    dialog_->LoadFromParameter(Report());
    EXPECT_EQ(dialog_->windowTitle(), "Scan Report");
    EXPECT_EQ(dialog_->Pages()->tabText(dialog_->Pages()->currentIndex()), "Process report");
    EXPECT_EQ(dialog_->ProcessReportMemo()->toPlainText(), "channel 1\nend");
    EXPECT_TRUE(dialog_->ProcessReportMemo()->isReadOnly());
    dialog_->ProcessReportMemo()->setPlainText(QStringLiteral("changed"));
    dialog_->StoreRemarks();
    EXPECT_EQ(Stored("Process data"),
              "channel 1\x1C\x1E"
              "end");

    // An empty process report shows an empty page.
    Stored("Process data") = "";
    dialog_->LoadFromParameter(Report());
    EXPECT_EQ(dialog_->ProcessReportMemo()->toPlainText(), "");
}

// The remarks of another method (a batch step) also reach the scan on display.
TEST_F(ReportDialog, RemarksAlsoReachTheActiveChannelsCurrentResult) {
    channel().current = 2;
    OpenAndClose(QStringLiteral("batch step"));
    EXPECT_EQ(Stored("Remarks"), "batch step");
    EXPECT_EQ(channel().Param(2, "Report.Remarks").Working.Text, "batch step");
    EXPECT_EQ(channel().Param(1, "Report.Remarks").Working.Text, "");
}

}  // namespace
