/*
 * Checks that the connect window floats above the others without blocking them and that its panel
 * shows the step text set last, then paints it into a pixmap.
 */
#include "app/ui/connect_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include "app/connect_procedure.h"

namespace {

TEST(ConnectWindowTest, StaysOnTopAndShowsTheStep) {
    TconnectForm form;
    EXPECT_EQ(form.windowTitle(), "Connect device");
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    form.show();
    form.SetStepText(kSynchronizingText);
    EXPECT_EQ(form.Panel()->text(), "Synchronizing with remote device");
    form.SetStepText(kSwitchOnText);
    EXPECT_EQ(form.Panel()->text(), "Please switch on instrument, and retry");

    // Painting goes to memory here, so this check needs no file; a window without area would give
    // a null pixmap.
    const QPixmap shot = form.grab();
    EXPECT_FALSE(shot.isNull());
    // For looking at the window by hand: KELVO_SCREENSHOT_CONNECT names the PNG to write.
    if (const char* path = std::getenv("KELVO_SCREENSHOT_CONNECT"))
        shot.save(QString::fromUtf8(path));
}

}  // namespace
