#include "app/ui/periphery_windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/tool_windows.h"
#include "app/ui/calibration_page_widget.h"
#include "app/ui/gui_form.h"
#include "app/ui/options_form.h"
#include "tests/app/options_fakes.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

class PeripheryWindowsTest : public gui_form_test::GuiFormTest {
protected:
    // Whether the options dialog that the Options command opens offers "Calibrate FastScan".
    bool OptionsOfferFastScanCalibration() {
        bool offered = false;
        form->RunModal = [&](QDialog& dialog) {
            auto* options = dynamic_cast<TOptionsForm*>(&dialog);
            ASSERT_NE(options, nullptr);
            offered = options->CalibrateFastScanButton()->isEnabled();
        };
        form->ToolWindows().Open(ToolWindow::Options);
        return offered;
    }
    bool PageOffersAccal() {
        auto* page = form->findChild<CalibrationPageWidget*>();
        for (QAction* action : page->RoutineBar()->actions())
            if (action->text() == "accal") return action->isEnabled();
        ADD_FAILURE() << "no accal";
        return false;
    }
};

// The service subsystem's calibration sequences reach the calibration page and every options
// dialog opened afterwards; taken away, their buttons are disabled again.
TEST_F(PeripheryWindowsTest, CalibrationSequencesReachThePageAndTheOptionsDialog) {
    Attach("KXA90001");
    Make();
    form->ConnectSpeedButton()->click();
    ASSERT_NE(form->findChild<CalibrationPageWidget*>(), nullptr);
    EXPECT_FALSE(PageOffersAccal());
    EXPECT_FALSE(OptionsOfferFastScanCalibration());
    app_test::RecordingSequences sequences;
    SetCalibrationSequences(*form, &sequences);
    EXPECT_TRUE(PageOffersAccal());
    EXPECT_TRUE(OptionsOfferFastScanCalibration());
    SetCalibrationSequences(*form, nullptr);
    EXPECT_FALSE(PageOffersAccal());
    EXPECT_FALSE(OptionsOfferFastScanCalibration());
}

}  // namespace
