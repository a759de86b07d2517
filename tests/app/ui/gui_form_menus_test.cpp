// The main window's menus reach the windows that are built for them: the Data Explorer, the
// data-handling options and the help, chosen with the mouse as a user does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/ui/data_explorer.h"
#include "data/ui/file_panel.h"
#include "data/ui/tdatahandlingoptionsform.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/data/explorer_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

using gui_form_test::Click;

class GuiFormMenusTest : public gui_form_test::GuiFormTest {
protected:
    void Make() {
        GuiFormTest::Make();
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }

    bool Choose(const QString& menuTitle, const QString& itemText) {
        return gui_form_test::ChooseMenuItem(*form, menuTitle, itemText);
    }

    static QPushButton* Button(QWidget& window, const QString& text) {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    static void ClickRow(QTreeWidget* view, QTreeWidgetItem* row,
                         Qt::KeyboardModifiers modifiers = {}) {
        Click(view->viewport(), view->visualItemRect(row).center(), modifiers);
    }

    static QTreeWidgetItem* TopRow(QTreeWidget* view, const QString& text) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(0) == text) return view->topLevelItem(i);
        return nullptr;
    }
};

// "Load File" replaces the results with the first chosen file and appends the others; a
// measuring channel keeps the explorer shut.
TEST_F(GuiFormMenusTest, FileDataExplorerLoadsTheChosenFiles) {
    Make();
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    fs::create_directories(project);
    data_test::SaveExplorerScan(project / "a.kdf", "scan-a", 0, 0, 3);
    data_test::SaveExplorerScan(project / "b.kdf", "scan-b", 0, 0, 4);
    data_test::SaveExplorerSet(project / "s.kds", 3);

    int shown = 0;
    std::vector<std::string> chosen;
    form->RunModal = [&](QDialog& dialog) {
        ++shown;
        auto& explorer = dynamic_cast<TDatamanagerfrm&>(dialog);
        explorer.resize(1000, 700);
        explorer.show();
        QApplication::processEvents();
        // The library's tree: "primary", then its project.
        QTreeWidget* tree = explorer.TreeView1();
        QTreeWidgetItem* library = TopRow(tree, "primary");
        ASSERT_NE(library, nullptr);
        tree->expandAll();
        QTreeWidgetItem* projectNode = nullptr;
        for (int i = 0; i < library->childCount(); ++i)
            if (library->child(i)->text(0) == QString::fromStdString(project.filename().string()))
                projectNode = library->child(i);
        ASSERT_NE(projectNode, nullptr);
        ClickRow(tree, projectNode);
        ASSERT_EQ(explorer.fileListView()->topLevelItemCount(), 3);

        // The rows of the two data files; the data set stays unchosen.
        QTreeWidget* list = explorer.fileListView();
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            const std::int32_t number = row->data(0, Qt::UserRole).toInt();
            if (fs::path(explorer.Files().Record(number).Path).extension() != ".kdf") continue;
            ClickRow(list, row, modifiers);
            modifiers = Qt::ControlModifier;
        }
        chosen = explorer.SelectedFiles().Existing;
        Click(Button(explorer, "Load File"));
    };
    ASSERT_TRUE(Choose("&File", "Data Explorer"));
    EXPECT_EQ(shown, 1);
    EXPECT_THAT(messages.Messages(), IsEmpty());
    ASSERT_EQ(chosen.size(), 2u);
    // The first chosen file replaced the results, the second was appended.
    auto points = [](const std::string& path) { return fs::path(path).stem() == "a" ? 3 : 4; };
    TkxResultlist& results = *form->ActiveResultList();
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results.GetResult(1).Count(), points(chosen[0]));
    EXPECT_EQ(results.GetResult(2).Count(), points(chosen[1]));

    form->GetChannel(0).SetState(ChannelState::Measuring);
    form->UpdateActions();
    EXPECT_FALSE(Choose("&File", "Data Explorer"));
    EXPECT_EQ(shown, 1);
    form->GetChannel(0).SetState(ChannelState::NotConnected);
}

// A bookmark set in the explorer, which is then cancelled, shows in the file panel at once:
// before, the panel's rows kept counting in the old list, so "Remove Bookmark" on the row that
// showed one file removed the next file's bookmark.
TEST_F(GuiFormMenusTest, BookmarksChangedInACancelledExplorerReachTheFilePanel) {
    Make();
    form->show();
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    fs::create_directories(project);
    for (const char* name : {"a", "b", "d"})
        data_test::SaveExplorerScan(project / (std::string(name) + ".kdf"), name, 0, 0, 3);
    for (const char* name : {"a", "b"}) form->OpenDataFile(project / (std::string(name) + ".kdf"));
    for (std::int32_t i = form->HistoryList().Count(); i >= 1; --i)
        form->BookmarkList().AddRecord(form->HistoryList().Record(i));
    FilePanel& panel = *form->FileviewPanel();
    Click(panel.findChild<QToolButton*>("bookmarkSpeedButton"));
    auto* rows = panel.findChild<QTreeWidget*>("FileListView");
    ASSERT_EQ(rows->topLevelItemCount(), 2);

    form->RunModal = [](QDialog& dialog) {
        auto& explorer = dynamic_cast<TDatamanagerfrm&>(dialog);
        QTreeWidget* list = explorer.fileListView();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            list->topLevelItem(r)->setSelected(list->topLevelItem(r)->text(10).contains("d.kdf"));
        explorer.SetBookmarkClick();
        explorer.cancelButtonClick();
    };
    ASSERT_TRUE(Choose("&File", "Data Explorer"));
    ASSERT_EQ(form->BookmarkList().Count(), 3);
    ASSERT_EQ(rows->topLevelItemCount(), 3);

    // The newest bookmark is on top; a.kdf's row is the last.
    ASSERT_TRUE(rows->topLevelItem(2)->text(9).endsWith("a.kdf"));
    QTest::keyClick(rows, Qt::Key_End);
    ASSERT_TRUE(rows->topLevelItem(2)->isSelected());
    ASSERT_EQ(rows->selectedItems().size(), 1);
    for (QAction* action : panel.FilePopupMenu().actions())
        if (action->text() == "Remove Bookmark") action->trigger();
    std::vector<std::string> kept;
    for (std::int32_t i = 1; i <= form->BookmarkList().Count(); ++i)
        kept.push_back(fs::path(form->BookmarkList().Record(i).Path).filename().string());
    EXPECT_THAT(kept, testing::UnorderedElementsAre("b.kdf", "d.kdf"));
}

// "Apply" takes the dialog's fields over and "Cancel" nothing; the file panel's project box
// then shows the current project.
TEST_F(GuiFormMenusTest, OptionsDatahandlingOptionsEditsTheSettings) {
    Make();
    auto* projectBox = form->FileviewPanel()->findChild<QComboBox*>("projectnameComboBox");
    ASSERT_NE(projectBox, nullptr);

    struct Case {
        const char* button;
        const char* expectedOperator;
        const char* expectedProject;
    };
    const Case cases[] = {{"Cancel", "user1", "Project_1"}, {"Apply", "Ada", "Run7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int shown = 0;
        form->RunModal = [&](QDialog& dialog) {
            ++shown;
            auto& options = dynamic_cast<TdatahandlingoptionsForm&>(dialog);
            options.show();
            QApplication::processEvents();
            auto* operatorEdit = options.findChild<QLineEdit*>("operatorEdit");
            auto* projectEdit = options.findChild<QComboBox*>("projComboBox");
            ASSERT_NE(operatorEdit, nullptr);
            ASSERT_NE(projectEdit, nullptr);
            EXPECT_EQ(operatorEdit->text(), "user1");
            operatorEdit->selectAll();
            grid_test::KeyClicks(operatorEdit, "Ada");
            projectEdit->lineEdit()->selectAll();
            grid_test::KeyClicks(projectEdit->lineEdit(), "Run7");
            Click(Button(options, c.button));
        };
        ASSERT_TRUE(Choose("&Options", "Datahandling Options"));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(ProgramDataHandlingOptions().Operator(), c.expectedOperator);
        EXPECT_EQ(ProgramDataHandlingOptions().ProjectName(), c.expectedProject);
        EXPECT_EQ(projectBox->currentText().toStdString(), c.expectedProject);
    }
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The help ships with the program: it is looked for beside the executable, never in the
// program folder with the user's settings.
TEST_F(GuiFormMenusTest, HelpIsLookedForBesideTheExecutable) {
    fs::create_directories(temp / "help");
    WriteBytes(temp / "help/index.html", "<html></html>");
    Make();
    ASSERT_TRUE(Choose("&Help", "&Contents"));
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{platform::MessageKind::Information,
                                              "No help is installed ('" +
                                                  (temp / "bin/help/index.html").string() +
                                                  "' is missing)."}));
}

// The open dialog for data starts in the current project's folder, later in the folder of
// the file opened last, never in the working folder.
TEST_F(GuiFormMenusTest, FileOpenStartsInTheDataFolder) {
    Make();
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(project);
    fs::create_directories(elsewhere);
    data_test::SaveExplorerScan(elsewhere / "c.kdf", "scan-c", 0, 0, 5);

    std::vector<fs::path> startedIn;
    form->RunModal = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        startedIn.push_back(files.directory().absolutePath().toStdString());
        if (startedIn.size() == 1) {
            files.selectFile(QString::fromStdString((elsewhere / "c.kdf").string()));
            // Open, as the dialog's button does with the file named in it.
            dialog.accept();
        } else {
            dialog.reject();
        }
    };
    ASSERT_TRUE(Choose("&File", "Load data"));
    ASSERT_TRUE(Choose("&File", "Load data"));
    EXPECT_THAT(startedIn, ElementsAre(project, elsewhere));
    EXPECT_EQ(form->ActiveResultList()->GetCurrentResult().Count(), 5);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

}  // namespace
