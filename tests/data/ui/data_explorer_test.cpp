/*
 * Drives the data explorer window over real files in a temporary data root, with a fake for the
 * main window's lists and a recording sink for messages. SetUp writes the files first and Open
 * then builds the window, which lists the current project as it opens; extra files, index entries
 * and bookmarks are therefore put in place before Open. The tests call the window's click handlers
 * or select rows, then compare the shown columns, the bookmark list, the messages and the files on
 * disk.
 */
#include "data/ui/data_explorer.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/file_clipboard.h"
#include "data/kxresultlist.h"
#include "data/main_window_links.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "tests/data/data_test_support.h"
#include "tests/data/explorer_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::RecordIdentifiers;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Holds the bookmark and history lists that the explorer gets by reference and changes in place,
// and counts the calls that would otherwise leave no trace a test could check.
class FakeLinks : public IMainWindowLinks {
public:
    TkxResultlist* list = nullptr;
    TD_QRlist bookmarks;
    TD_QRlist history;
    std::int32_t marked = 0;
    std::int32_t attached = 0;

    TD_QRlist& BookmarkList() override { return bookmarks; }
    TD_QRlist& HistoryList() override { return history; }
    // Comparing addresses makes sure the explorer passes the history itself and not a copy, whose
    // marks would be lost. The fake only counts the call and sets no marks.
    void MarkBookmarkedFiles(TD_QRlist& list) override {
        EXPECT_EQ(&list, &history);
        ++marked;
    }
    TkxResultlist* ActiveResultList() override { return list; }
    void AttachConfiguratorHandlers(Tmethodparameters&) override { ++attached; }
};

// A data root with the library "primary": Project_1 holds two scans, a data set of three
// results and a method file; the library folder holds one scan of its own.
class DataExplorerTest : public data_test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        list_ = std::make_unique<TkxResultlist>(1, clock_);
        links_.list = list_.get();
        options_.Load(temp_.Path());
        project_ = options_.LibraryFolder() / "Project_1";
        fs::create_directories(project_);
        // A folder whose name starts with a dot must not become a library node, while "second"
        // must: the tree is expected to hold just Bookmarks, primary and second.
        fs::create_directories(options_.DataFolder() / ".hidden" / "x");
        fs::create_directories(options_.DataFolder() / "second" / "p");
        // The last argument is the number of points, which the preview test finds again as the
        // length of the curve: 3 for a.kdf and 2 for b.kdf.
        data_test::SaveExplorerScan(project_ / "a.kdf", "scan-a", 0, 0, 3);
        data_test::SaveExplorerScan(project_ / "b.kdf", "scan-b", 4, 1, 2);
        data_test::SaveExplorerSet(project_ / "s.kds", 3);
        data_test::SaveExplorerMethod(project_ / "m.kmf", "preview me");
        data_test::SaveExplorerScan(options_.LibraryFolder() / "lib.kdf", "in-library");
    }

    // Releases the result list before the base class undoes its own set-up, the reverse of the
    // order in SetUp.
    void TearDown() override {
        list_.reset();
        ProgramStateTest::TearDown();
    }

    // Builds a new window over the fixture's shared links, options and state, so a test may open
    // several in turn. The window is not shown; a test that sends real mouse events has to call
    // show() itself.
    std::unique_ptr<TDatamanagerfrm> Open() {
        auto window = std::make_unique<TDatamanagerfrm>(links_, options_, state_, clock_);
        window->Messages = &messages_;
        window->resize(1000, 700);
        return window;
    }

    // Returns one column's texts from top to bottom as the rows stand now, so a comparison checks
    // the order as well as the content.
    static std::vector<std::string> Column(const TDatamanagerfrm& w, int column) {
        std::vector<std::string> texts;
        for (int i = 0; i < w.fileListView()->topLevelItemCount(); ++i)
            texts.push_back(w.fileListView()->topLevelItem(i)->text(column).toStdString());
        return texts;
    }

    // Walks down the tree with one text per level, starting at the top-level nodes: {"primary",
    // "Project_1"} finds primary first and then looks among its children only. The result is null
    // as soon as a level has no match, and also for an empty path; among nodes of equal text the
    // first one wins.
    static QTreeWidgetItem* Node(const TDatamanagerfrm& w, const std::vector<QString>& texts) {
        QTreeWidgetItem* node = nullptr;
        for (const QString& text : texts) {
            const int count = node ? node->childCount() : w.TreeView1()->topLevelItemCount();
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < count && found == nullptr; ++i) {
                QTreeWidgetItem* child = node ? node->child(i) : w.TreeView1()->topLevelItem(i);
                if (child->text(0) == text) found = child;
            }
            if (found == nullptr) return nullptr;
            node = found;
        }
        return node;
    }

    // Selects the rows whose files have one of the names.
    static void SelectRowsOf(TDatamanagerfrm& w, const std::vector<std::string>& names) {
        w.fileListView()->clearSelection();
        for (int i = 0; i < w.fileListView()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = w.fileListView()->topLevelItem(i);
            // The record number is stored in the row itself and moves with it when the list is
            // sorted, so the row's position must not be used in its place.
            const std::int32_t number = row->data(0, Qt::UserRole).toInt();
            const std::string file = fs::path(w.Files().Record(number).Path).filename().string();
            for (const std::string& name : names)
                if (file == name) row->setSelected(true);
        }
    }

    // Every record made here points to a.kdf, so rows differ only by identifier and scan count.
    // The identifier doubles as the description, which lets tests recognise a bookmark in column
    // 4.
    TD_QRobject Bookmark(const std::string& identifier, std::uint16_t scans) {
        TD_QRobject r;
        r.SetDefaults();
        r.SetText(QRField::Identifier, identifier);
        r.SetText(QRField::Description, identifier);
        r.ScanCountText = scans;
        r.Path = (project_ / "a.kdf").string();
        return r;
    }

    // Members are destroyed in reverse order, so the folder outlives everything declared below it.
    TempDir temp_;
    fs::path project_;
    DataHandlingOptions options_;
    DataLibraryState state_;
    platform::VirtualClock clock_;
    std::unique_ptr<TkxResultlist> list_;
    FakeLinks links_;
    platform::RecordingMessageSink messages_;
};

TEST_F(DataExplorerTest, OpensOnTheCurrentProjectWithTheTreeBookmarksFirst) {
    auto w = Open();
    // The four files are those of Project_1; lib.kdf lies in the library folder above it and is
    // not counted.
    EXPECT_EQ(w->windowTitle().toStdString(), "Exploring project Project_1 : 4 files");
    EXPECT_EQ(w->ExplorerResult(), -1);
    EXPECT_FALSE(w->previewpanel()->isVisibleTo(w.get()));
    ASSERT_EQ(w->TreeView1()->topLevelItemCount(), 3);
    EXPECT_EQ(w->TreeView1()->topLevelItem(0)->text(0), "Bookmarks");
    EXPECT_EQ(w->TreeView1()->topLevelItem(1)->text(0), "primary");
    EXPECT_EQ(w->TreeView1()->topLevelItem(2)->text(0), "second");
    EXPECT_NE(Node(*w, {"primary", "Project_1"}), nullptr);
    EXPECT_TRUE(Node(*w, {"primary"})->isExpanded());

    // Column 1 is the scan count: one for each of the two scans, three for the data set and zero
    // for the method file.
    EXPECT_THAT(Column(*w, 1), ElementsAre("1", "1", "3", "0"));
    EXPECT_EQ(Column(*w, 4)[0], "scan scan-a");
    // Opening a project also leaves its index file in the folder.
    EXPECT_TRUE(fs::exists(project_ / "files.idx"));
    EXPECT_THAT(messages_.Messages(), IsEmpty());
    EXPECT_GE(links_.attached, 1);
}

// Every column but "File", which shortens its paths, shows its texts whole: a view cuts a
// text that with its margins is wider than its column.
TEST_F(DataExplorerTest, ColumnsShowTheirTextsWhole) {
    data_test::SaveExplorerScan(project_ / "long.kdf", "long",
                                /*group=*/2, /*technique=*/1);
    auto w = Open();
    QTreeWidget& list = *w->fileListView();
    ASSERT_EQ(list.topLevelItemCount(), 5);
    // Qt's item views keep the style's focus frame margin plus one pixel free on either side of a
    // text, hence the doubling.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int column = 0; column < list.columnCount() - 1; ++column) {
        // The header text starts the maximum, so a column with short contents must still be wide
        // enough for its title.
        int widest = list.fontMetrics().horizontalAdvance(list.headerItem()->text(column));
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            widest = std::max(
                widest, list.fontMetrics().horizontalAdvance(list.topLevelItem(row)->text(column)));
        SCOPED_TRACE(list.headerItem()->text(column).toStdString());
        EXPECT_LE(widest + margins, list.columnWidth(column));
    }
}

TEST_F(DataExplorerTest, LibraryNodeListsTheFilesOfTheLibraryFolder) {
    auto w = Open();
    w->TreeView1Click(Node(*w, {"primary"}));
    // Only lib.kdf appears: the files of the projects below the library folder are not gathered
    // into its list.
    EXPECT_THAT(Column(*w, 4), ElementsAre("scan in-library"));
    EXPECT_EQ(w->ShownFolder(), options_.LibraryFolder());
    EXPECT_EQ(w->windowTitle().toStdString(), "Exploring project primary : 1 files");
}

// A folder named in Windows-1252 (copied from an old share) shows with a replacement mark;
// before, a click looked for the folder of that shown name, found none and listed nothing.
TEST_F(DataExplorerTest, AFolderNamedInAnotherEncodingListsItsFiles) {
    // The single byte E4 is not valid UTF-8, so converting it to a QString replaces it, and the
    // shown name can no longer be turned back into the name on disk.
    const std::string name = "Ordner\xE4";
    fs::create_directories(options_.LibraryFolder() / name);
    data_test::SaveExplorerScan(options_.LibraryFolder() / name / "z.kdf", "in-1252-folder");
    auto w = Open();
    // The click below goes through the viewport at the node's rectangle, which needs a window that
    // is shown and laid out.
    w->show();
    // The lookup converts the name in the same lossy way as the expected tree text, so both sides
    // carry the replacement mark.
    QTreeWidgetItem* node = Node(*w, {"primary", QString::fromStdString(name)});
    ASSERT_NE(node, nullptr);
    QTreeWidget& tree = *w->TreeView1();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    EXPECT_THAT(Column(*w, 4), ElementsAre("scan in-1252-folder"));
    EXPECT_EQ(w->ShownFolder(), options_.LibraryFolder() / name);
}

TEST_F(DataExplorerTest, BookmarkViewListsTheBookmarksReversedAlsoForAFolderNamedBookmarks) {
    fs::create_directories(options_.LibraryFolder() / "Bookmarks");
    data_test::SaveExplorerScan(options_.LibraryFolder() / "Bookmarks" / "x.kdf", "not shown");
    // AddRecord puts each record on top, so the list ends up as first, second, third, and the
    // reversed view shows third at the top.
    for (const char* id : {"third", "second", "first"}) {
        TD_QRobject r = Bookmark(id, 1);
        links_.bookmarks.AddRecord(r);
    }
    auto w = Open();
    for (const std::vector<QString>& node :
         {std::vector<QString>{"Bookmarks"}, std::vector<QString>{"primary", "Bookmarks"}}) {
        SCOPED_TRACE(node.back().toStdString() + std::to_string(node.size()));
        w->TreeView1Click(Node(*w, node));
        EXPECT_THAT(Column(*w, 4), ElementsAre("third", "second", "first"));
        // Bookmarks come from a list and not from a folder, so no folder is reported even when the
        // clicked node is a real folder of that name.
        EXPECT_FALSE(w->ShownFolder().has_value());
    }
}

TEST_F(DataExplorerTest, SortingComparesTextsAndClickingAgainReverses) {
    // The counts are chosen so that text order and number order disagree: as text "10" sorts
    // before "9".
    for (const auto& [id, scans] : std::vector<std::pair<std::string, std::uint16_t>>{
             {"nine", 9}, {"ten", 10}, {"one", 1}, {"method", 0}}) {
        TD_QRobject r = Bookmark(id, scans);
        links_.bookmarks.AddRecord(r);
    }
    auto w = Open();
    w->TreeView1Click(Node(*w, {"Bookmarks"}));
    w->fileListViewColumnClick(1);
    EXPECT_THAT(Column(*w, 1), ElementsAre("0", "1", "10", "9"));
    w->fileListViewColumnClick(1);
    EXPECT_THAT(Column(*w, 1), ElementsAre("9", "10", "1", "0"));
    // Another column starts in ascending order again, although the last click left column 1
    // descending.
    w->fileListViewColumnClick(4);
    EXPECT_THAT(Column(*w, 4), ElementsAre("method", "nine", "one", "ten"));

    // Data sets yellow, method files green, single scans in the window colour.
    for (int i = 0; i < w->fileListView()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w->fileListView()->topLevelItem(i);
        const std::string n = row->text(1).toStdString();
        SCOPED_TRACE(n);
        // The bookmarks share the path of a.kdf, so the colour can only follow the scan count and
        // not the file's ending.
        const QBrush brush = row->background(3);
        if (n == "0")
            EXPECT_EQ(brush.color(), QColor(0, 255, 0));
        else if (n == "1")
            EXPECT_EQ(brush.style(), Qt::NoBrush);
        else
            EXPECT_EQ(brush.color(), QColor(255, 255, 0));
    }
}

TEST_F(DataExplorerTest, BookmarkCommandsActOnTheRecordsOfTheSelectedRowsAfterASort) {
    auto w = Open();
    w->fileListViewColumnClick(4);
    w->fileListViewColumnClick(4);  // by description, descending: "scan scan-b" first
    const QTreeWidgetItem* top = w->fileListView()->topLevelItem(0);
    ASSERT_EQ(fs::path(w->Files().Record(top->data(0, Qt::UserRole).toInt()).Path).filename(),
              "b.kdf");
    w->fileListView()->topLevelItem(0)->setSelected(true);
    w->SetBookmarkClick();
    ASSERT_EQ(links_.bookmarks.Count(), 1);
    // Unsorted, a.kdf is the first row. Getting scan-b shows that the command follows the record
    // number kept in the row and not the row's position.
    EXPECT_EQ(links_.bookmarks.Record(1).Text(QRField::Identifier), "scan-b");

    SelectRowsOf(*w, {"a.kdf", "b.kdf"});
    // b.kdf is already bookmarked from the step above, and adding it again must not leave it in
    // the list twice.
    w->SetBookmarkClick();
    // The rows in list order: b, then a, which therefore ends on top.
    EXPECT_THAT(RecordIdentifiers(links_.bookmarks), ElementsAre("scan-a", "scan-b"));
    SelectRowsOf(*w, {"b.kdf"});
    w->RemoveBookmarkClick();
    EXPECT_THAT(RecordIdentifiers(links_.bookmarks), ElementsAre("scan-a"));
    // Two additions and one removal have led to a single refresh of the history's marks.
    EXPECT_EQ(links_.marked, 1);

    // Nothing selected: nothing happens.
    w->fileListView()->clearSelection();
    w->RemoveBookmarkClick();
    EXPECT_EQ(links_.marked, 1);
}

TEST_F(DataExplorerTest, DeleteMovesOnlyFilesOfTheShownFolderAndKeepsWhatCannotMove) {
    // An index that also lists a file of another folder.
    const fs::path elsewhere = options_.DataFolder() / "second" / "p" / "far.kdf";
    data_test::SaveExplorerScan(elsewhere, "far");
    TD_QRobject far;
    far.SetDefaults();
    far.SetText(QRField::Identifier, "far");
    far.Path = elsewhere.string();
    TD_QRlist index;
    index.AddRecord(far);
    // Saved before the window opens, since the index is read then. The window adds the four files
    // found in the folder to this one entry, which gives the five rows expected below.
    index.SaveIndexFile(project_ / "files.idx");

    auto w = Open();
    std::vector<fs::path> moved;
    bool fail = false;
    // Replaces the real move. The lambda holds fail by reference, so the test can switch between
    // failure and success without opening another window, and it removes the file so that the
    // folder really changes.
    w->MoveToTemporaryFolder = [&](const fs::path& file) {
        if (fail) throw std::runtime_error("cannot rename '" + file.string() + "': busy");
        moved.push_back(file);
        fs::remove(file);
    };
    ASSERT_EQ(w->fileListView()->topLevelItemCount(), 5);

    SelectRowsOf(*w, {"far.kdf"});
    w->DeleteFileClick();
    // A file outside the shown folder is refused before the move function is reached, and the user
    // is told so.
    EXPECT_THAT(moved, IsEmpty());
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_THAT(messages_.Messages()[0].text, HasSubstr("was not moved"));

    fail = true;
    SelectRowsOf(*w, {"a.kdf"});
    w->DeleteFileClick();
    ASSERT_EQ(messages_.Messages().size(), 2u);
    // The text of the exception reaches the message sink and the row stays, because the file is
    // still in its place.
    EXPECT_THAT(messages_.Messages()[1].text, HasSubstr("busy"));
    EXPECT_EQ(w->fileListView()->topLevelItemCount(), 5);

    fail = false;
    SelectRowsOf(*w, {"a.kdf"});
    w->DeleteFileClick();
    EXPECT_THAT(moved, ElementsAre(project_ / "a.kdf"));
    // Only a.kdf has gone; the refused entry for far.kdf is still listed.
    EXPECT_EQ(w->fileListView()->topLevelItemCount(), 4);
}

TEST_F(DataExplorerTest, DeleteAndCopyUseTheTemporaryFolderAndTheClipboardOfTheDataSide) {
    // A name already taken in the temporary folder: the pair moves on under the next free one.
    WriteBytes(project_ / "a.csv", "t;v");
    fs::create_directories(options_.TempFolder());
    WriteBytes(options_.TempFolder() / "a.kdf", "older");
    // The move and copy functions are left as the window sets them, so this test runs the real
    // ones against the disk and the clipboard.
    auto w = Open();

    SelectRowsOf(*w, {"b.kdf"});
    QApplication::clipboard()->clear();
    w->CopyFileClick();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Lines in a text/uri-list end with a carriage return and a line feed, even when there is only
    // one.
    EXPECT_EQ(copied->data("text/uri-list").toStdString(),
              FileUrl((project_ / "b.kdf").string()) + "\r\n");

    SelectRowsOf(*w, {"a.kdf"});
    w->DeleteFileClick();
    EXPECT_THAT(messages_.Messages(), IsEmpty());
    EXPECT_FALSE(fs::exists(project_ / "a.kdf"));
    EXPECT_FALSE(fs::exists(project_ / "a.csv"));
    EXPECT_TRUE(fs::exists(options_.TempFolder() / "a_1.kdf"));
    // The name a.csv was free in the temporary folder, but the companion file takes the number of
    // its scan so that the two stay a pair.
    EXPECT_TRUE(fs::exists(options_.TempFolder() / "a_1.csv"));
    EXPECT_EQ(ReadBytes(options_.TempFolder() / "a.kdf"), "older");
}

TEST_F(DataExplorerTest, CopyHandsTheFirstSelectedExistingFileToTheClipboard) {
    auto w = Open();
    std::vector<std::vector<std::string>> copied;
    w->CopyFilesToClipboard = [&](const std::vector<std::string>& paths) {
        copied.push_back(paths);
    };
    w->CopyFileClick();
    EXPECT_THAT(copied, IsEmpty());
    SelectRowsOf(*w, {"b.kdf", "s.kds"});
    w->CopyFileClick();
    ASSERT_EQ(copied.size(), 1u);
    // Two files are selected, yet only the one in the upper row is handed over.
    EXPECT_THAT(copied[0], ElementsAre((project_ / "b.kdf").string()));
}

TEST_F(DataExplorerTest, PreviewShowsCurvesAndMethodOfTheSelectedFile) {
    auto w = Open();
    // Selecting the row is enough to fill the preview; no handler is called here.
    SelectRowsOf(*w, {"a.kdf"});
    EXPECT_TRUE(w->previewpanel()->isVisibleTo(w.get()));
    ASSERT_GE(w->Ztdata1().LineCount(), 1);
    EXPECT_EQ(w->Ztdata1().GetLine(1)->Count(), 3);
    EXPECT_EQ(w->ZtGraph1()->Graphattributes().mlegends.XaxisLabel, "Potential ");
    // The grid shows the window's own preview method, and noedit keeps the user from changing it
    // there.
    EXPECT_EQ(w->PreviewGrid()->parametersource(), &w->PreviewMethod());
    EXPECT_TRUE(w->PreviewGrid()->noedit);
    EXPECT_GT(w->PreviewGrid()->rowCount(), 3);

    SelectRowsOf(*w, {"b.kdf"});
    EXPECT_EQ(w->ZtGraph1()->Graphattributes().mlegends.Graphstyle1, 3);
    EXPECT_EQ(w->Ztdata1().GetLine(1)->Count(), 2);

    SelectRowsOf(*w, {"s.kds"});
    // A data set gives one curve for each of its three scans.
    EXPECT_EQ(w->Ztdata1().LineCount(), 3);

    SelectRowsOf(*w, {"m.kmf"});
    // A method file has no curve. The first line still exists but must be emptied, or the curve of
    // the file selected before would remain on show.
    EXPECT_EQ(w->Ztdata1().GetLine(1)->Count(), 0);
    w->PreviewMethod().RebuildIndex();
    EXPECT_EQ(w->PreviewMethod().ParamByName("Title").Working.Text, "preview me");
    EXPECT_THAT(messages_.Messages(), IsEmpty());
}

TEST_F(DataExplorerTest, ButtonsSetTheResultAndTheSelectionListsMissingFiles) {
    struct Case {
        void (TDatamanagerfrm::*click)();
        std::int32_t result;
    };
    const Case cases[] = {{&TDatamanagerfrm::ButtonloadfileClick, 1},
                          {&TDatamanagerfrm::addfileButtonClick, 2},
                          {&TDatamanagerfrm::cancelButtonClick, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // A new window for each case starts with the result -1, so no case can pass on the value
        // left by the one before.
        auto w = Open();
        SelectRowsOf(*w, {"a.kdf", "s.kds"});
        // The file vanishes after it was selected, so the split into existing and missing files
        // has to look at the disk when the selection is asked for.
        fs::remove(project_ / "s.kds");
        (w.get()->*c.click)();
        EXPECT_EQ(w->ExplorerResult(), c.result);
        const ExplorerSelection chosen = w->SelectedFiles();
        EXPECT_THAT(chosen.Existing, ElementsAre((project_ / "a.kdf").string()));
        EXPECT_THAT(chosen.Missing, ElementsAre((project_ / "s.kds").string()));
        // Puts the data set back, because the next case selects it again in a new window.
        data_test::SaveExplorerSet(project_ / "s.kds", 3);
    }
}

}  // namespace
