// The help a user opens: Help > "Contents", "Topic Search" and "Help on Help" and F1 in the
// method grid show the shipped guide in the help window; every menu item the guide names
// exists in the program.

#include "app/ui/help_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <string>
#include <vector>

#include "parameters/ui/g_grid.h"
#include "tests/app/help_pages_support.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

using testing::IsEmpty;

QString Plain(QString text) { return text.remove('&'); }

class HelpWindowTest : public gui_form_test::GuiFormTest {
protected:
    // The window with the guide of the source tree as its shipped help.
    void MakeWithHelp() {
        GuiFormServices services{clock, PortLibraries{d2xx}, temp.Path(), {}, &messages, &monitor};
        services.shippedFolder = help_pages::ShippedHelpFolder().parent_path();
        form = std::make_unique<TGUIForm>(services);
        form->resize(1200, 700);
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }

    bool Choose(const QString& itemText) {
        return gui_form_test::ChooseMenuItem(*form, "&Help", itemText);
    }

    // The page the help window shows, as "page.html#anchor".
    std::string Shown() const {
        const QUrl source = form->HelpViewer()->Browser()->source();
        std::string shown = source.fileName().toStdString();
        if (source.hasFragment()) shown += "#" + source.fragment().toStdString();
        return shown;
    }

    // The item that path names: a menu of the menu bar or a tool bar button's menu, then an
    // item of it, and so on; null when any part is missing.
    QAction* MenuItem(const std::vector<std::string>& path) const {
        QList<QAction*> level = form->menuBar()->actions();
        for (QAction* action : form->findChildren<QAction*>())
            if (action->menu() != nullptr && !level.contains(action)) level.append(action);
        QAction* found = nullptr;
        for (const std::string& item : path) {
            found = nullptr;
            for (QAction* action : level)
                if (Plain(action->text()).simplified() == QString::fromStdString(item))
                    found = action;
            if (found == nullptr) return nullptr;
            level = found->menu() != nullptr ? found->menu()->actions() : QList<QAction*>{};
        }
        return found;
    }
};

// A guide that names a menu item the program lacks sends the user looking for nothing.
TEST_F(HelpWindowTest, EveryMenuItemTheGuideNamesExists) {
    MakeWithHelp();
    std::vector<std::string> missing;
    std::size_t named = 0;
    for (const auto& [page, text] : help_pages::ReadPages(help_pages::ShippedHelpFolder())) {
        for (const std::string& path : help_pages::MenuPaths(text)) {
            ++named;
            if (MenuItem(help_pages::MenuPathItems(path)) == nullptr)
                missing.push_back(page + ": " + path);
        }
    }
    EXPECT_GT(named, 50u);
    EXPECT_THAT(missing, IsEmpty());
    // The check itself finds an item that is not there.
    EXPECT_EQ(MenuItem({"File", "Load nothing"}), nullptr);
    EXPECT_EQ(MenuItem({"Nomenu", "Exit"}), nullptr);
    EXPECT_NE(MenuItem({"Analysis", "Corrosion rate"}), nullptr);
}

TEST_F(HelpWindowTest, HelpMenuOpensContentsTopicSearchAndHelpOnHelp) {
    MakeWithHelp();
    ASSERT_TRUE(Choose("&Contents"));
    ASSERT_NE(form->HelpViewer(), nullptr);
    EXPECT_TRUE(form->HelpViewer()->isVisible());
    EXPECT_EQ(Shown(), "index.html");
    EXPECT_TRUE(form->HelpViewer()->Browser()->toPlainText().contains("First start"));

    ASSERT_TRUE(Choose("&Help on Help"));
    EXPECT_EQ(Shown(), "using_help.html");

    ASSERT_TRUE(Choose("&Topic Search"));
    QLineEdit* search = form->HelpViewer()->SearchEdit();
    QTest::keyClicks(search, "tafel");
    QListWidget* topics = form->HelpViewer()->TopicList();
    ASSERT_EQ(topics->count(), 1);
    EXPECT_EQ(topics->item(0)->text(), "Tafel Plot");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(Shown(), "method_corrosion.html#tafel-plot");

    search->clear();
    QTest::keyClicks(search, "remote");
    ASSERT_GE(topics->count(), 1);
    QTest::mouseClick(topics->viewport(), Qt::LeftButton, {},
                      topics->visualItemRect(topics->item(0)).center());
    EXPECT_EQ(Shown(), "remote_control.html");
    // One window however often the help is opened.
    ASSERT_TRUE(Choose("&Contents"));
    EXPECT_EQ(form->findChildren<HelpWindow*>().size(), 1);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// "Scanrate" is no entry of the index, but the method pages name it: the search lists those
// pages by their titles, and Return shows the first at the word.
TEST_F(HelpWindowTest, TopicSearchFindsWordsInThePagesText) {
    MakeWithHelp();
    ASSERT_TRUE(Choose("&Topic Search"));
    QLineEdit* search = form->HelpViewer()->SearchEdit();
    QTest::keyClicks(search, "scanrate");
    QListWidget* topics = form->HelpViewer()->TopicList();
    std::vector<std::string> titles;
    for (int k = 0; k < topics->count(); ++k)
        titles.push_back(topics->item(k)->text().toStdString());
    EXPECT_THAT(titles, testing::Contains("CyclicVoltammetry methods"));
    ASSERT_FALSE(titles.empty());
    QTest::keyClick(search, Qt::Key_Return);
    QTextBrowser* browser = form->HelpViewer()->Browser();
    EXPECT_EQ(browser->documentTitle().toStdString(), titles.front());
    EXPECT_EQ(browser->textCursor().selectedText().toLower(), "scanrate");

    // A word on no page and in no entry finds nothing.
    search->clear();
    QTest::keyClicks(search, "xylophone");
    EXPECT_EQ(topics->count(), 0);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// On a screen of 1366 x 768 the window opened 15 pixels below the screen's foot: it opens
// inside the screen, title bar and frame included, however it is opened.
TEST_F(HelpWindowTest, TheHelpWindowOpensInsideTheScreen) {
    MakeWithHelp();
    ASSERT_TRUE(Choose("&Contents"));
    HelpWindow* help = form->HelpViewer();
    ASSERT_NE(help, nullptr);
    const QRect area = help->screen()->availableGeometry();
    const QRect frame = help->frameGeometry();
    SCOPED_TRACE(testing::Message()
                 << "screen " << area.width() << "x" << area.height() << ", window frame at "
                 << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height());
    EXPECT_TRUE(area.contains(frame));
    // Room for a desktop's title bar and frame, which this platform does not draw.
    EXPECT_LE(help->width() + 16, area.width());
    EXPECT_LE(help->height() + 40, area.height());
    EXPECT_GE(help->width(), 600);
    EXPECT_GE(help->height(), 400);
}

// The result page's charge bar, "Scale" menu, point-label box and side pages and the method
// page's run buttons came after the guide and were missing from it: each caption stands on a
// page, in quotes, in bold or as a menu item.
TEST_F(HelpWindowTest, TheGuideNamesTheControlsOfTheResultAndMethodPages) {
    MakeWithHelp();
    QStringList captions;
    for (QToolButton* button :
         form->findChild<QToolBar*>("ToolBarextraplot")->findChildren<QToolButton*>())
        captions << button->text();
    for (QAction* item : form->findChild<QMenu*>("scalePopupMenu")->actions())
        if (!item->isSeparator()) captions << item->text();
    captions << form->findChild<QToolButton*>("scaleToolButton")->text();
    const QComboBox* labels = form->findChild<QComboBox*>("labelComboBox");
    for (int k = 0; k < labels->count(); ++k) captions << labels->itemText(k);
    const QTabWidget* sidePages = form->findChild<QTabWidget*>("PageControl5");
    for (int k = 0; k < sidePages->count(); ++k) captions << sidePages->tabText(k);
    for (const char* name : {"Button1", "Button2", "SkipButton"})
        captions << form->findChild<QToolButton*>(name)->text();
    captions << form->ToolAction("ManualPeakfind")->text();
    ASSERT_GE(captions.size(), 25);

    std::string guide;
    for (const auto& [page, text] : help_pages::ReadPages(help_pages::ShippedHelpFolder()))
        guide += text;
    std::vector<std::string> missing;
    for (const QString& caption : captions) {
        const std::string text = Plain(caption).toStdString();
        if (guide.find('"' + text + '"') == std::string::npos &&
            guide.find("<b>" + text + "</b>") == std::string::npos &&
            guide.find("&gt; " + text + "</span>") == std::string::npos)
            missing.push_back(text);
    }
    EXPECT_THAT(missing, IsEmpty());
}

// F1 in the grid opens the page of the technique the grid's method has.
TEST_F(HelpWindowTest, F1InTheMethodGridOpensThePageOfTheMethodsTechnique) {
    MakeWithHelp();
    struct Case {
        const char* group;
        const char* technique;
        const char* page;
    };
    const Case cases[] = {
        {"CyclicVoltammetry", "Standard", "method_cyclic_voltammetry.html#standard"},
        {"Transients", "Mixed Mode", "method_transients.html#mixed-mode"},
        {"Impedance", "PotentialScan", "method_impedance.html#potentialscan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        // Back from the help window to the main window, as the user's click there does.
        form->activateWindow();
        QApplication::processEvents();
        ChooseTechnique(c.group, c.technique);
        Tmulticolparametergrid* grid = form->MethodGrid();
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(0, 0)).center());
        QTest::keyClick(grid, Qt::Key_F1);
        ASSERT_NE(form->HelpViewer(), nullptr);
        EXPECT_EQ(Shown(), c.page);
    }
}

}  // namespace
