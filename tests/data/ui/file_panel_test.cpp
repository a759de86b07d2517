/*
 * Tests the panel that lists the history or the bookmarks and acts on the selected rows. The fake
 * links own both lists and note which files the panel asks to open, while the fixture writes small
 * files under a temporary data root. A test usually fills a list, calls RefreshFileList or
 * switches the view so that rows appear, selects rows by position, runs a command and then checks
 * lists, rows, messages or the clipboard. Controls inside the panel are reached by their object
 * names.
 */
#include "data/ui/file_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/datahandoptions.h"
#include "data/file_panel_links.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles.h"
#include "data/kxresultlist.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Pair;

// The main window as the panel sees it: its lists, a result list and the files it was asked
// to open.
class FakePanelLinks : public IFilePanelLinks {
public:
    TD_QRlist history;
    TD_QRlist bookmarks;
    bool measuring = false;
    TkxResultlist* results = nullptr;
    std::vector<std::pair<std::string, std::string>> opened;  // kind, path

    TD_QRlist& HistoryList() override { return history; }
    TD_QRlist& BookmarkList() override { return bookmarks; }
    // The leading :: reaches the free function of the same name; without it the lookup would stop
    // at this member, which takes one argument, and the call would not compile.
    void MarkBookmarkedFiles(TD_QRlist& list) override { ::MarkBookmarkedFiles(list, bookmarks); }
    bool ActiveChannelMeasuring() override { return measuring; }
    TkxResultlist* ActiveResultList() override { return results; }
    void OpenDataFile(const fs::path& fileName) override {
        opened.emplace_back("file", fileName.string());
    }
    // Besides noting the call, touches results 1 to 3 as if a set of three scans had been loaded,
    // so that a test can check which one the panel makes current.
    void OpenDataSet(const fs::path& fileName) override {
        opened.emplace_back("set", fileName.string());
        if (results != nullptr)
            for (std::int32_t i = 1; i <= 3; ++i) results->GetResult(i);
    }
};

class FilePanelTest : public data_test::ProgramStateTest {
protected:
    // The panel is a member and already exists here, so it sees the loaded options only through
    // its reference. It is given a size and shown because several tests check widths and heights
    // that depend on the layout.
    void SetUp() override {
        ProgramStateTest::SetUp();
        options_.Load(temp_.Path());
        panel_.resize(1100, 300);
        panel_.show();
    }

    template <class Widget>
    Widget* Control(const char* name) {
        // Finds a control by type and object name. The check is an EXPECT because the ASSERT
        // macros cannot be used in a function that returns a value.
        auto* widget = panel_.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTreeWidget* View() { return Control<QTreeWidget>("FileListView"); }

    // A record of a file named name in the project folder (written unless missing), with the
    // identifier name and sequence number sequence.
    TD_QRobject Record(const std::string& name, std::int32_t sequence, bool missing = false) {
        const fs::path folder = temp_ / "data" / "primary" / "Project_1";
        fs::create_directories(folder);
        TD_QRobject record;
        record.SetText(QRField::Identifier, name);
        record.SetText(QRField::Description, "about " + name);
        record.SequenceNumber = sequence;
        record.ScanCount = 1;
        record.Path = (folder / name).string();
        if (!missing) WriteBytes(record.Path, "x");
        return record;
    }
    // Adds records to list so that they show in the given order.
    static void Fill(TD_QRlist& list, std::vector<TD_QRobject> records) {
        // AddRecord puts each record on top, so the vector is walked from its end: for {c, b, a}
        // the calls add a, b, c, and c becomes record 1.
        for (auto it = records.rbegin(); it != records.rend(); ++it) list.AddRecord(*it);
    }
    void SelectRows(std::vector<int> rows) {
        // Clearing first makes the selection exactly the given rows. The numbers are positions in
        // the list counted from 0, while records are counted from 1.
        View()->clearSelection();
        for (int row : rows) View()->topLevelItem(row)->setSelected(true);
    }
    std::vector<std::string> Identifiers(const TD_QRlist& list) {
        std::vector<std::string> ids;
        for (std::int32_t i = 1; i <= list.Count(); ++i)
            ids.push_back(list.Record(i).Text(QRField::Identifier));
        return ids;
    }
    void ShowBookmarks() { Control<QToolButton>("bookmarkSpeedButton")->click(); }

    TempDir temp_;
    DataHandlingOptions options_;
    FakePanelLinks links_;
    platform::RecordingMessageSink messages_;
    // Declared last because it takes references to the three members above: they are built before
    // it and destroyed after it.
    FilePanel panel_{links_, options_, messages_};
};

TEST_F(FilePanelTest, ListHeightColumnsAndRows) {
    Fill(links_.history, {Record("c.kdf", 10003), Record("b.kds", 2), Record("a.kdf", 1)});
    // Record 2 is b.kds, so its count must turn up in column 1 of the second row.
    links_.history.Record(2).ScanCount = 4;
    panel_.RefreshFileList();
    QWidget* fileview = Control<QWidget>("FileviewPanel");
    // This is the height for three rows; the thirteen rows further down give 150.
    EXPECT_EQ(fileview->height(), 123);
    QTreeWidget* view = View();
    ASSERT_EQ(view->topLevelItemCount(), 3);
    EXPECT_EQ(view->headerItem()->text(0), "Scan id");
    EXPECT_EQ(view->headerItem()->text(9), "File");
    EXPECT_EQ(view->columnWidth(9), FileColumnWidth(view->width()));
    const QTreeWidgetItem* row = view->topLevelItem(0);
    // Only the last four digits of the sequence number are shown: 10003 becomes 0003.
    EXPECT_EQ(row->text(0), "0003");
    EXPECT_EQ(row->text(3), "about c.kdf");
    // The row carries its record number, counted from 1, and this is what SelectedRecords reports.
    EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(view->topLevelItem(1)->text(1), "4");
    // Nothing was clicked, so the refresh itself has selected the first row.
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(panel_.SelectedRecords(), std::vector<std::int32_t>{1});

    std::vector<TD_QRobject> many;
    for (int i = 0; i < 10; ++i) many.push_back(Record("m" + std::to_string(i) + ".kdf", i));
    Fill(links_.history, many);
    panel_.RefreshFileList();
    EXPECT_EQ(fileview->height(), 150);
    EXPECT_EQ(View()->topLevelItemCount(), 13);
}

TEST_F(FilePanelTest, LongPathsAreElidedInTheMiddle) {
    panel_.resize(600, 300);  // a narrow list: the "File" column is 250 pixels
    TD_QRobject record = Record(std::string(120, 'p') + "_end.kdf", 1);
    Fill(links_.history, {record});
    panel_.RefreshFileList();
    const QString shown = View()->topLevelItem(0)->text(9);
    EXPECT_EQ(View()->columnWidth(9), 250);
    // U+2026 is the ellipsis. The beginning of the path and the end of the file name must both
    // survive around it.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(temp_.Path().string().substr(0, 4))));
    EXPECT_TRUE(shown.endsWith("_end.kdf"));
}

TEST_F(FilePanelTest, DoubleClickOpensByTheExactEnding) {
    platform::VirtualClock clock;
    TkxResultlist results(1, clock);
    links_.results = &results;
    Fill(links_.history, {Record("a.kdf", 1), Record("b.KDF", 2), Record("gone.kdf", 3, true)});
    panel_.RefreshFileList();
    const std::string a = links_.history.Record(1).Path;
    const std::string b = links_.history.Record(2).Path;

    SelectRows({0});
    panel_.OpenSelectedFile();
    // The rows are named in reverse, but the selection counts from the top of the list, so row 0
    // is opened again.
    SelectRows({1, 0});
    panel_.OpenSelectedFile();  // the first selected row counts
    SelectRows({2});
    panel_.OpenSelectedFile();  // a vanished file is skipped silently
    // Three calls leave two entries, both for a.kdf: the missing file was never passed on.
    EXPECT_THAT(links_.opened, ElementsAre(Pair("file", a), Pair("file", a)));

    SelectRows({1});
    panel_.OpenSelectedFile();
    // The ending is compared with its case, so ".KDF" does not count as ".kdf" and the file is
    // opened as a data set.
    EXPECT_THAT(links_.opened.back(), Pair("set", b));
    EXPECT_EQ(results.CurrentIndex, 3);  // the set's last scan

    links_.measuring = true;
    links_.opened.clear();
    SelectRows({0});
    panel_.OpenSelectedFile();
    // While the channel measures, opening is refused without any message.
    EXPECT_TRUE(links_.opened.empty());
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(FilePanelTest, RemovingTheSecondAndThirdBookmarks) {
    Fill(links_.bookmarks,
         {Record("w.kdf", 1), Record("x.kdf", 2), Record("y.kdf", 3), Record("z.kdf", 4)});
    Fill(links_.history, {Record("x.kdf", 2), Record("w.kdf", 1)});
    // Marks both history records first, so that the cleared mark on x.kdf checked below is a real
    // change.
    links_.MarkBookmarkedFiles(links_.history);
    ShowBookmarks();
    ASSERT_EQ(View()->topLevelItemCount(), 4);
    // Neighbouring rows show whether the numbers stay valid during the removal: once record 2 is
    // gone, y.kdf moves up to 2 and z.kdf to 3, so removing number 3 next would take z.kdf by
    // mistake.
    SelectRows({1, 2});
    panel_.RemoveSelectedBookmarks();
    EXPECT_THAT(Identifiers(links_.bookmarks), ElementsAre("w.kdf", "z.kdf"));
    EXPECT_EQ(View()->topLevelItemCount(), 2);
    // Removing bookmarks also updates the marks in the history, though the history is not the list
    // on show.
    EXPECT_FALSE(links_.history.Record(1).Bookmarked);  // x.kdf
    EXPECT_TRUE(links_.history.Record(2).Bookmarked);   // w.kdf
}

TEST_F(FilePanelTest, ARepeatedBookmarkIsKeptOnceAtTheTop) {
    Fill(links_.bookmarks, {Record("x.kdf", 1), Record("y.kdf", 2)});
    Fill(links_.history, {Record("a.kdf", 3), Record("y.kdf", 2)});
    panel_.RefreshFileList();
    SelectRows({1});
    panel_.AddSelectedToBookmarks();
    // The bookmark y.kdf moves from second place to the top instead of appearing twice.
    EXPECT_THAT(Identifiers(links_.bookmarks), ElementsAre("y.kdf", "x.kdf"));
    const QTreeWidgetItem* row = View()->topLevelItem(1);
    // In the history a bookmarked file has both a ticked box and an underlined first column; the
    // other row has neither.
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_TRUE(row->font(0).underline());
    EXPECT_EQ(View()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(View()->topLevelItem(0)->font(0).underline());
}

TEST_F(FilePanelTest, MenuItemsFollowTheShownList) {
    QAction moveToTemp(QStringLiteral("Move to tempfiles"));
    panel_.SetHistoryOnlyActions({&moveToTemp});
    QMenu& menu = panel_.FilePopupMenu();
    auto visible = [&menu](const char* text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action->isVisible();
        // An unknown text fails the test, so a renamed menu item cannot pass for a hidden one.
        ADD_FAILURE() << text;
        return false;
    };
    EXPECT_TRUE(panel_.HistoryShown());
    EXPECT_TRUE(visible("Add to Bookmarks"));
    EXPECT_FALSE(visible("Remove Bookmark"));
    EXPECT_TRUE(visible("Copy Files"));
    // An action handed in from outside follows the history view just as the panel's own items do.
    EXPECT_TRUE(moveToTemp.isVisible());

    ShowBookmarks();
    EXPECT_FALSE(panel_.HistoryShown());
    EXPECT_FALSE(visible("Add to Bookmarks"));
    EXPECT_TRUE(visible("Remove Bookmark"));
    EXPECT_FALSE(moveToTemp.isVisible());

    TD_QRobject record = Record("new.kdf", 9);
    panel_.AddToHistory(record);  // shows the history again
    EXPECT_TRUE(panel_.HistoryShown());
    EXPECT_TRUE(moveToTemp.isVisible());
    EXPECT_EQ(View()->topLevelItemCount(), 1);
}

TEST_F(FilePanelTest, TemporaryProjectAndFilesShowInRed) {
    TD_QRobject temporary = Record("t.kdf", 1);
    const fs::path tempFolder = temp_ / "data" / "tempfiles";
    fs::create_directories(tempFolder);
    // Record wrote the file into the project folder; pointing Path at the copy in tempfiles is
    // what makes the row red.
    temporary.Path = (tempFolder / "t.kdf").string();
    WriteBytes(temporary.Path, "x");
    Fill(links_.history, {temporary, Record("p.kdf", 2)});
    panel_.RefreshFileList();
    EXPECT_EQ(View()->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(View()->topLevelItem(1)->foreground(9).color(), QColor(Qt::black));
    EXPECT_EQ(View()->topLevelItem(1)->background(0).color(), QColor(0xF0, 0xF0, 0xFF));

    QComboBox* box = Control<QComboBox>("projectnameComboBox");
    options_.SetProjectName("tempfiles");
    // Setting the option does not go through the box, so the panel is told to show the project
    // again.
    panel_.ShowProject();
    EXPECT_EQ(box->currentText(), "tempfiles");
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::red));
    // Leaving the box writes the history's new records into the project's index.
    EXPECT_EQ(links_.history.PendingCount, 0);
    // The index is written to the folder of the project that is now current, which is tempfiles.
    EXPECT_TRUE(fs::exists(tempFolder / "files.idx"));

    // Changing the text of the box is enough to switch the project; no key press or button is
    // needed.
    box->setEditText("Project_1");
    EXPECT_EQ(options_.ProjectName(), "Project_1");
    EXPECT_NE(box->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(FilePanelTest, ProjectBoxListsTheLibraryAndRefusesEscapingNames) {
    fs::create_directories(temp_ / "data" / "primary" / "Project_2");
    fs::create_directories(temp_ / "data" / "primary" / "Project_1");
    panel_.FillProjectList();
    QComboBox* box = Control<QComboBox>("projectnameComboBox");
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    // Project_2 was created first but is listed second, and tempfiles follows the projects
    // although it is no folder of the library.
    EXPECT_EQ(items, QStringList({"Project_1", "Project_2", "tempfiles"}));

    options_.SetProjectName("Project_2");
    panel_.ShowProject();
    box->setEditText("../elsewhere");
    // The typed name would lead out of the library folder, so the option keeps its value and the
    // next ShowProject restores the text of the box.
    EXPECT_EQ(options_.ProjectName(), "Project_2");
    panel_.ShowProject();
    EXPECT_EQ(box->currentText(), "Project_2");
}

TEST_F(FilePanelTest, CopyFilesPutsTheExistingOnesLastSelectedFirst) {
    Fill(links_.history, {Record("a.kdf", 1), Record("gone.kdf", 2, true), Record("c.kds", 3)});
    panel_.RefreshFileList();
    QApplication::clipboard()->clear();
    SelectRows({0, 1, 2});
    panel_.CopySelectedFiles();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const std::string c = "file://" + links_.history.Record(3).Path;
    const std::string a = "file://" + links_.history.Record(1).Path;
    // Each line of the URI list ends with CR LF, the last one too. The second format starts with
    // the word copy, separates its lines with a plain line feed and has none at the end.
    EXPECT_EQ(data->data("text/uri-list").toStdString(), c + "\r\n" + a + "\r\n");
    EXPECT_EQ(data->data("x-special/gnome-copied-files").toStdString(), "copy\n" + c + "\n" + a);

    // Only a vanished file selected: what was copied before stays on the clipboard.
    SelectRows({1});
    panel_.CopySelectedFiles();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("text/uri-list").toStdString(),
              c + "\r\n" + a + "\r\n");
}

TEST_F(FilePanelTest, ScanPanelShowsAndAppliesTheCurrentScan) {
    platform::VirtualClock clock;
    TkxResultlist results(1, clock);
    links_.results = &results;
    results.GetResult(1).Append(1, 2, 3);
    TD_QRobject& record = results.GetResult(1).IndexRecord;
    record.SetText(QRField::Identifier, "S1");
    record.SetText(QRField::Description, "first");
    record.SequenceNumber = 77;
    const fs::path file = temp_ / "0077scan.kdf";
    results.SaveCurrentToFile(file);
    // Saving and loading again ties the scan to a file on disk before its record goes into the
    // history.
    results.LoadDataFile(file);
    links_.history.AddRecord(results.GetResult(1).IndexRecord);
    panel_.RefreshFileList();

    panel_.ShowScanInfo();
    // The sequence number is padded to four digits, so 77 shows as 0077.
    EXPECT_EQ(Control<QLabel>("defscanLabel")->text(), "[0077]");
    EXPECT_EQ(Control<QLineEdit>("defscanEdit")->text(), "first");
    EXPECT_FALSE(Control<QCheckBox>("bookmarkscanCheckBox")->isChecked());

    Control<QLineEdit>("defscanEdit")->setText("second");
    Control<QCheckBox>("bookmarkscanCheckBox")->setChecked(true);
    // The edited text and the ticked box take effect with this click, which has to reach the scan,
    // the list row and the bookmarks.
    Control<QPushButton>("scaninfoapplyButton")->click();
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_EQ(View()->topLevelItem(0)->text(3), "second");
    EXPECT_EQ(View()->topLevelItem(0)->checkState(0), Qt::Checked);
    // The bookmark is found by the identifier, which stays S1 although the description has
    // changed.
    EXPECT_THAT(Identifiers(links_.bookmarks), ElementsAre("S1"));
}

}  // namespace
