// The main window fits a laptop screen of 1366 x 768 pixels on every page, with the status bar
// in view, while an instrument is connected (the direct page then lists its current ranges),
// and the method grid shows its parameter names whole for every technique.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <utility>

#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "parameters/ui/g_grid.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

class GuiFormLayoutTest : public gui_form_test::ConnectedGuiFormTest {
protected:
    void SetUp() override {
        ConnectedGuiFormTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeConnected(kScreenWidth, kScreenHeight));
    }

    // Every name and unit of the method grid is whole in its column.
    void ExpectWholeNames() {
        Tmulticolparametergrid& grid = *form->MethodGrid();
        const QFontMetrics metrics(grid.font());
        ASSERT_EQ(grid.rowCount(), grid.ParameterRowCount());
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int col : {0, 2})
                if (const QTableWidgetItem* cell = grid.item(row, col)) {
                    SCOPED_TRACE(cell->text().toStdString());
                    // The cell draws its text 2 pixels in from either side.
                    EXPECT_LE(metrics.horizontalAdvance(cell->text()) + 4, grid.columnWidth(col));
                }
    }
};

TEST_F(GuiFormLayoutTest, EveryPageFitsALaptopScreenWithTheStatusBar) {
    for (QWidget* page : {form->DirectControlSheet(), form->MethodSheet(), form->ResultSheet()}) {
        SCOPED_TRACE(page->objectName().toStdString());
        form->PageControl1()->setCurrentWidget(page);
        QApplication::processEvents();
        const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
        EXPECT_LE(least.width(), kScreenWidth);
        EXPECT_LE(least.height(), kScreenHeight);

        form->resize(kScreenWidth, kScreenHeight);
        QApplication::processEvents();
        EXPECT_EQ(form->size(), QSize(kScreenWidth, kScreenHeight));
        const QStatusBar* bar = form->statusBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->height(), 0);
        EXPECT_TRUE(form->rect().contains(bar->geometry())) << bar->geometry().y();
    }
}

// The extra plots under the result graph ("Ain", "ocp", "pre", "Q", "Rs", "Cs") open in the
// window's own height: opening one grew the window 88 pixels past the screen's foot, and it
// stayed grown when the plot was closed. Shown one after another, on the monitor whose "Ain"
// shows two graphs and on a chronoamperometry, each leaves the window and its status bar on
// a 1366 x 768 screen with room for the title bar.
TEST_F(GuiFormLayoutTest, EveryExtraPlotKeepsTheWindowOnTheScreen) {
    const QSize room(kScreenWidth - 16, kScreenHeight - 40);
    for (const auto& [group, technique] : {std::pair{"Corrosion", "Corrosion Rate Monitor"},
                                           std::pair{"Transients", "ChronoAmperometry"}}) {
        ChooseTechnique(group, technique);
        form->resize(room);
        QTabWidget& pages = *form->PageControl1();
        gui_form_test::Click(pages.tabBar(),
                             pages.tabBar()->tabRect(pages.indexOf(form->ResultSheet())).center());
        QApplication::processEvents();
        ASSERT_EQ(pages.currentWidget(), form->ResultSheet());
        ResultSheetBars& bars = *form->ResultBars();
        for (const std::int32_t choice : {1, 2, 3, 4, 5, 6, 0}) {
            QToolButton* button = bars.ExtraPlotButton(choice);
            SCOPED_TRACE(std::string(technique) + ", " + button->text().toStdString());
            if (!button->isVisible() || !button->isEnabled()) continue;
            gui_form_test::Click(button);
            QApplication::processEvents();
            EXPECT_EQ(form->size(), room);
            const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
            EXPECT_LE(least.height(), room.height());
            EXPECT_LE(least.width(), room.width());
            const QStatusBar* bar = form->statusBar();
            EXPECT_TRUE(form->rect().contains(bar->geometry())) << bar->geometry().y();
        }
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A technique of few parameters after one of many leaves no empty rows, and long names such as
// "Equilibration time" stay whole.
TEST_F(GuiFormLayoutTest, MethodGridShowsWholeNamesForEveryTechnique) {
    form->PageControl1()->setCurrentWidget(form->MethodSheet());
    form->resize(kScreenWidth, kScreenHeight);
    QApplication::processEvents();
    TechniqueTreeWidget& tree = *form->MethodTreeView();
    tree.expandAll();
    int techniques = 0;
    for (int g = 0; g < tree.topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree.topLevelItem(g);
        for (int t = 0; t < group->childCount(); ++t) {
            QTreeWidgetItem* technique = group->child(t);
            SCOPED_TRACE(group->text(0).toStdString() + " / " + technique->text(0).toStdString());
            tree.scrollToItem(technique);
            grid_test::MouseClick(tree.viewport(), tree.visualItemRect(technique).center());
            QApplication::processEvents();
            ExpectWholeNames();
            ++techniques;
        }
    }
    EXPECT_GT(techniques, 5);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
