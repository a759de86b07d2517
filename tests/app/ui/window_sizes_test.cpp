// Every window and dialog the main window's menus open fits a laptop screen of 1366 x 768
// pixels with its title bar, and no tool bar of the main window hides buttons behind its
// extension chevron at the default size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "app/gui_settings.h"
#include "app/ui/result_sheet_bars.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// What a desktop takes around a window: its title bar and frame.
constexpr int kDecorationHeight = 40;
constexpr int kDecorationWidth = 16;

// Commands that end the program or the connection, or wait for a run; they open no window.
const QSet<QString> kNotOpened = {"Exit", "Disconnect", "Connect", "Start", "Start All"};

struct Opened {
    std::string title;
    QSize size;
    QSize least;
};

class WindowSizesTest : public gui_form_test::ConnectedGuiFormTest {
protected:
    void SetUp() override {
        ConnectedGuiFormTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeConnected(kScreenWidth, kScreenHeight));
        // A measured result, for the windows that analyse one.
        run_model_test::LinearSweep(form->GetChannel(0).GetMethodParameters());
        ASSERT_NO_FATAL_FAILURE(RunToEnd());
        // The service level shows every menu item.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(form->MethodTreeView(), &key);
        form->RunModal = [this](QDialog& dialog) { Record(dialog); };
        // A window that runs its own modal loop (a question box) is measured and closed too.
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) Record(*modal);
        });
        watchdog.start();
    }
    void TearDown() override {
        if (form) form->RunModal = nullptr;
        ConnectedGuiFormTest::TearDown();
    }

    void Record(QWidget& window) {
        window.show();
        QApplication::processEvents();
        opened.push_back({window.windowTitle().toStdString(), window.size(),
                          window.minimumSizeHint().expandedTo(window.minimumSize())});
        window.close();
        QApplication::processEvents();
    }

    // Chooses every enabled item of every menu, its sub-menus included.
    void ChooseAll(QMenu& menu, const std::string& path) {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
            const std::string here = path + " > " + action->text().toStdString();
            if (QMenu* sub = action->menu()) {
                ChooseAll(*sub, here);
                continue;
            }
            if (kNotOpened.contains(action->text())) continue;
            const QList<QWidget*> before = QApplication::topLevelWidgets();
            const std::size_t modals = opened.size();
            action->trigger();
            QApplication::processEvents();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (!before.contains(window) || (window != form.get() && window->isVisible()))
                    if (window->isVisible() && qobject_cast<QMenu*>(window) == nullptr)
                        Record(*window);
            for (std::size_t k = modals; k < opened.size(); ++k)
                opened[k].title += " (" + here + ")";
        }
    }

    std::vector<Opened> opened;
    QTimer watchdog;
};

TEST_F(WindowSizesTest, EveryWindowTheMenusOpenFitsALaptopScreen) {
    for (QAction* top : form->menuBar()->actions())
        if (QMenu* menu = top->menu()) ChooseAll(*menu, top->text().toStdString());
    // Every tool and analysis window, also those no menu item reaches.
    for (std::size_t k = 0; k < static_cast<std::size_t>(ToolWindow::Count); ++k) {
        const std::size_t modals = opened.size();
        form->ToolWindows().Open(static_cast<ToolWindow>(k));
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != form.get() && window->isVisible() &&
                qobject_cast<QMenu*>(window) == nullptr)
                Record(*window);
        for (std::size_t i = modals; i < opened.size(); ++i)
            opened[i].title += " (tool window " + std::to_string(k) + ")";
    }
    EXPECT_GT(opened.size(), 20U);
    for (const Opened& window : opened) {
        SCOPED_TRACE(window.title);
        EXPECT_LE(window.size.width() + kDecorationWidth, kScreenWidth);
        EXPECT_LE(window.size.height() + kDecorationHeight, kScreenHeight);
        EXPECT_LE(window.least.width() + kDecorationWidth, kScreenWidth);
        EXPECT_LE(window.least.height() + kDecorationHeight, kScreenHeight);
    }
}

TEST_F(WindowSizesTest, NoToolBarHidesButtonsOnAnyPage) {
    for (QWidget* page : {form->DirectControlSheet(), form->MethodSheet(), form->ResultSheet()}) {
        form->PageControl1()->setCurrentWidget(page);
        QApplication::processEvents();
        for (QToolBar* bar : form->findChildren<QToolBar*>()) {
            if (!bar->isVisible()) continue;
            SCOPED_TRACE(bar->objectName().toStdString());
            for (QToolButton* button : bar->findChildren<QToolButton*>()) {
                if (button->objectName() == "qt_toolbar_ext_button") {
                    EXPECT_FALSE(button->isVisible()) << "buttons hidden behind the chevron";
                }
            }
        }
    }
}

// An impedance result shows the most buttons: the impedance views with "Cole" and the axis
// bar with "2nd". At the window's default size every one a bar offers is on screen.
TEST_F(WindowSizesTest, EveryButtonOfTheResultBarsShowsForAnImpedanceResult) {
    run_model_test::ImpedanceScan(form->GetChannel(0).GetMethodParameters(), {1000, 100});
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    const WindowPlacement placement;
    form->resize(placement.width, placement.height);
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    ResultSheetBars& bars = *form->ResultBars();
    ASSERT_TRUE(bars.FRAToolBar1()->isVisible());
    ASSERT_TRUE(bars.LeftrightToolBar()->isVisible());
    int offered = 0;
    for (QToolBar* bar : bars.findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (!action->isVisible() || button == nullptr) continue;
            const auto* tool = qobject_cast<QToolButton*>(button);
            SCOPED_TRACE(bar->objectName().toStdString() + " " +
                         (tool != nullptr ? tool->text() : button->objectName()).toStdString());
            ++offered;
            EXPECT_TRUE(button->isVisible()) << "hidden behind the chevron";
            EXPECT_TRUE(
                bars.rect().contains(QRect(button->mapTo(&bars, QPoint(0, 0)), button->size())));
        }
    }
    EXPECT_GT(offered, 20);
}

}  // namespace
