#include "app/ui/periphery_windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/tool_windows.h"
#include "app/ui/calibration_page_widget.h"
#include "app/ui/gui_form.h"
#include "app/ui/options_form.h"
#include "app/ui/signal_form.h"
#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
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

// The desktop opened the signal monitor with its foot 15 pixels below the screen's, and the
// frequency view made it 760 pixels high. Opened by "SigView" from that place and switched
// to either view, it lies inside the screen with room for a title bar and frame.
TEST_F(PeripheryWindowsTest, TheSignalMonitorStaysInsideTheScreenInEitherView) {
    Make();
    form->show();
    auto* monitor = form->findChild<TSignalForm*>();
    ASSERT_NE(monitor, nullptr);
    const QRect area = monitor->screen()->availableGeometry();
    monitor->move(area.right() + 1 - monitor->width(), area.bottom() + 1 - 323);
    auto* bar = form->findChild<QToolBar*>("ConnectToolBar");
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    const auto sigView = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
        return action->objectName() == "sigviewToolButton";
    });
    ASSERT_NE(sigView, actions.end());
    gui_form_test::Click(bar->widgetForAction(*sigView));
    QApplication::processEvents();
    ASSERT_TRUE(monitor->isVisible());
    const auto expectInside = [&](const char* view) {
        SCOPED_TRACE(view);
        // Room for a desktop's title bar and frame, which this platform does not draw.
        const QRect frame(monitor->pos(), monitor->size() + QSize(16, 40));
        EXPECT_TRUE(area.contains(frame))
            << "screen " << area.width() << "x" << area.height() << ", frame at " << frame.x()
            << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    };
    expectInside("time view");
    QWidget* freq = nullptr;
    for (QToolBar* tools : monitor->findChildren<QToolBar*>())
        if (QWidget* button = tools->widgetForAction(monitor->FreqAction())) freq = button;
    ASSERT_NE(freq, nullptr);
    for (const bool frequency : {true, false}) {
        gui_form_test::Click(freq);
        QApplication::processEvents();
        ASSERT_EQ(monitor->FreqAction()->isChecked(), frequency);
        expectInside(frequency ? "frequency view" : "time view again");
        EXPECT_EQ(monitor->HarmonicsPanel()->isVisible(), frequency);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// The program gives the calibration page and the options dialog the service subsystem's
// calibration sequences; other sequences reach every options dialog opened afterwards; taken
// away, their buttons are disabled again.
TEST_F(PeripheryWindowsTest, CalibrationSequencesReachThePageAndTheOptionsDialog) {
    Attach("KXA90001");
    Make();
    form->ConnectSpeedButton()->click();
    ASSERT_NE(form->findChild<CalibrationPageWidget*>(), nullptr);
    EXPECT_TRUE(PageOffersAccal());
    EXPECT_TRUE(OptionsOfferFastScanCalibration());
    form->Periphery().SetCalibrationSequences(nullptr);
    EXPECT_FALSE(PageOffersAccal());
    EXPECT_FALSE(OptionsOfferFastScanCalibration());
    app_test::RecordingSequences sequences;
    form->Periphery().SetCalibrationSequences(&sequences);
    EXPECT_TRUE(PageOffersAccal());
    EXPECT_TRUE(OptionsOfferFastScanCalibration());
    form->Periphery().SetCalibrationSequences(nullptr);
    EXPECT_FALSE(PageOffersAccal());
    EXPECT_FALSE(OptionsOfferFastScanCalibration());
}

// The shipped container holds no stored methods: each sequence of the page names the first
// entry it lacks and leaves the record and the instrument as they were; the grids show the
// record again afterwards.
TEST_F(PeripheryWindowsTest, SequencesOfTheEmptyContainerSayWhatIsMissingAndChangeNothing) {
    Attach("KXA90001");
    Make();
    form->ConnectSpeedButton()->click();
    auto* page = form->findChild<CalibrationPageWidget*>();
    ASSERT_NE(page, nullptr);
    Ttorvane0& channel = form->GetChannel(0);
    channel.Record().FactoryOptionBlock()[0] ^= 0xFF;  // away from the factory defaults
    const std::vector<std::uint8_t> before(channel.Record().Image().begin(),
                                           channel.Record().Image().end());
    page->ShowClick();
    QTableWidgetItem* cell = page->GridTable(0)->item(1, 1);
    ASSERT_NE(cell, nullptr);
    const QString shown = cell->text();
    ASSERT_FALSE(shown.isEmpty());
    instruments[0]->ClearFrames();
    messages.Clear();

    const struct {
        const char* caption;
        const char* message;
    } cases[] = {{"ACresid", "this build carries no stored entry 121"},
                 {"ACfrontend", "this build carries no stored entry 133"},
                 {"accal", "this build carries no stored entry 101"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        cell->setText(QString());
        QAction* action = nullptr;
        for (QAction* a : page->RoutineBar()->actions())
            if (a->text() == c.caption) action = a;
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        messages.Clear();
        EXPECT_TRUE(instruments[0]->Frames().empty());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), channel.Record().Image().begin()));
        EXPECT_EQ(page->GridTable(0)->item(1, 1)->text(), shown);
    }
}

}  // namespace
