/*
 * Lets the user pick data files from a folder tree and look at them before opening them. A click
 * in the tree refills files_ from a folder or the bookmarks, and FillFileList turns its records
 * into rows that carry their record numbers. Commands and the preview go back from the selected
 * rows through those numbers to the records, so the rows have to be rebuilt whenever files_
 * changes. One sort object, shared by reference with the rows, keeps the chosen order from one
 * list to the next. Exceptions caught from loading, parsing and moving files end in Report.
 */
#include "data/ui/data_explorer.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <system_error>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/explorer_index.h"
#include "data/explorer_preview.h"
#include "data/explorer_tree.h"
#include "data/kxresultlist.h"
#include "data/main_window_links.h"
#include "data/temp_move.h"
#include "data/ui/file_clipboard_qt.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "platform/clock.h"
#include "platform/message_sink.h"

namespace {

namespace fs = std::filesystem;

// The path sits in the last column, so loops that stop before this index cover all the others.
constexpr std::int32_t kFileColumn = kExplorerColumnCount - 1;
// A column widens to its texts up to this width, so that a long description does not push
// the paths out of view; the user can widen it further.
constexpr int kWidestColumn = 300;
// Preview graph colours as 0x00BBGGRR.
constexpr std::uint32_t kPreviewBackground = 0xFFF2F2;
// Pure blue in this byte order: the top byte, blue, is FF, while green and red are 0.
constexpr std::uint32_t kPreviewSymbols = 0xFF0000;

// fromStdString reads the bytes as UTF-8 and replaces what does not decode, so the result is for
// display and may not convert back to the same bytes.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// A folder node's role that holds the folder's name as it is on disk.
constexpr int kFolderNameRole = Qt::UserRole + 1;

// The hourglass while the window works; restored on every path.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore. Copying is deleted
    // because a copy would restore a second time.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A row of the file list. It sorts by the window's sort with the full texts, not by the
// shortened path the "File" column shows.
class ExplorerRow : public QTreeWidgetItem {
public:
    ExplorerRow(std::vector<std::string> texts, const ExplorerSort& sort)
        : texts_(std::move(texts)), sort_(sort) {}

    // The cast relies on the file list holding ExplorerRow items only; a plain QTreeWidgetItem
    // added there would break it.
    bool operator<(const QTreeWidgetItem& other) const override {
        return sort_.Compare(texts_, static_cast<const ExplorerRow&>(other).texts_) < 0;
    }

private:
    std::vector<std::string> texts_;
    // A reference to the window's sort, so a click on a header changes the order for the existing
    // rows without rebuilding them.
    const ExplorerSort& sort_;
};

// Takes the lowest byte as red: 0xFFF2F2 gives red 242, green 242 and blue 255, a pale blue.
QColor ColorOf(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Adds the nodes in their given order and descends into the children of each. A null parent makes
// them top-level items of tree. Either constructor attaches the new item, which its parent or the
// tree then owns.
void AddNodes(const std::vector<FolderNode>& nodes, QTreeWidgetItem* parent, QTreeWidget* tree) {
    for (const FolderNode& node : nodes) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, Text(node.Name));
        // The name as its bytes: a name in another encoding shows changed.
        item->setData(0, kFolderNameRole, QByteArray::fromStdString(node.Name));
        AddNodes(node.Children, item, tree);
    }
}

// Uses the overload with an error code, so a path whose status cannot be read counts as missing
// instead of throwing. A directory gives false too.
bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

TDatamanagerfrm::TDatamanagerfrm(IMainWindowLinks& links, DataHandlingOptions& options,
                                 DataLibraryState& libraryState, platform::IClock& clock,
                                 QWidget* parent)
    : QDialog(parent),
      links_(links),
      options_(options),
      libraryState_(libraryState),
      clock_(clock),
      previewMethod_(std::make_unique<Tmainmethodparameters>()),
      ztdata1_(std::make_unique<TZtdata>()) {
    setWindowTitle("Data Explorer");
    // The leading :: picks the free function; without it the name would mean this member.
    CopyFilesToClipboard = [](const std::vector<std::string>& paths) {
        ::CopyFilesToClipboard(paths);
    };
    // The temporary folder is read from the options at each call, so a later change of the setting
    // takes effect.
    MoveToTemporaryFolder = [this](const std::filesystem::path& file) {
        MoveToTempFolder(file, options_.TempFolder());
    };
    // The controls must exist before anything else is filled: initTree writes to the tree, and
    // IndexFolder to the file list.
    BuildControls();
    initTree();
    treeView1_->expandAll();
    links_.AttachConfiguratorHandlers(*previewMethod_);
    ztdata1_->Clear();
    ztGraph1_->SetDataContainer(ztdata1_.get());
    // Messages cannot be set yet at this point, so problems found in this first indexing come up
    // as message boxes.
    IndexFolder(options_.ProjectFolder());
    previewpanel_->hide();
}

TDatamanagerfrm::~TDatamanagerfrm() {
    // The grid and the graph die with the window's children, after these members: unbind first.
    previewGrid_->Setparametersource(nullptr);
    ztGraph1_->SetDataContainer(nullptr);
    // The callbacks are emptied before the members go, so nothing can be called through them while
    // the window is being destroyed.
    previewMethod_->OnChange = nullptr;
    previewMethod_->OnMethodChanged = nullptr;
    previewMethod_->OnValidate = nullptr;
}

void TDatamanagerfrm::BuildControls() {
    resize(1000, 700);
    auto* layout = new QVBoxLayout(this);
    toolBar_ = new QToolBar(this);
    QAction* copyTool = toolBar_->addAction("Copy");
    QAction* deleteTool = toolBar_->addAction("Delete");
    connect(copyTool, &QAction::triggered, this, &TDatamanagerfrm::CopyFileClick);
    connect(deleteTool, &QAction::triggered, this, &TDatamanagerfrm::DeleteFileClick);
    toolBar_->hide();
    layout->addWidget(toolBar_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    pages_ = new QTabWidget(split);
    treeView1_ = new QTreeWidget();
    treeView1_->setHeaderHidden(true);
    pages_->addTab(treeView1_, "Projects");
    connect(treeView1_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { TreeView1Click(node); });

    auto* right = new QSplitter(Qt::Vertical, split);
    fileListView_ = new QTreeWidget(right);
    fileListView_->setObjectName("fileListView");
    fileListView_->setRootIsDecorated(false);
    // Equal heights let Qt skip measuring each row, which matters in long lists.
    fileListView_->setUniformRowHeights(true);
    fileListView_->setAllColumnsShowFocus(true);
    // Several rows may be selected. The bookmark commands and SelectedFiles take them all, while
    // the preview, copy and delete take the topmost one.
    fileListView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileListView_->setColumnCount(kExplorerColumnCount);
    QStringList captions;
    for (const char* caption : kExplorerColumnCaptions) captions << caption;
    fileListView_->setHeaderLabels(captions);
    for (std::int32_t c = 0; c < kExplorerColumnCount; ++c)
        fileListView_->setColumnWidth(c, kExplorerColumnWidths[c]);
    fileListView_->header()->setSectionsClickable(true);
    fileListView_->header()->setSortIndicatorShown(false);
    fileListView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileListView_->header(), &QHeaderView::sectionClicked, this,
            &TDatamanagerfrm::fileListViewColumnClick);
    connect(fileListView_, &QTreeWidget::itemSelectionChanged, this,
            &TDatamanagerfrm::fileListViewSelectItem);
    connect(fileListView_, &QTreeWidget::itemDoubleClicked, this,
            [this] { ButtonloadfileClick(); });

    popupMenu_ = new QMenu(this);
    connect(popupMenu_->addAction("Set Bookmark"), &QAction::triggered, this,
            &TDatamanagerfrm::SetBookmarkClick);
    connect(popupMenu_->addAction("Remove Bookmark"), &QAction::triggered, this,
            &TDatamanagerfrm::RemoveBookmarkClick);
    connect(popupMenu_->addAction("Copy File"), &QAction::triggered, this,
            &TDatamanagerfrm::CopyFileClick);
    connect(popupMenu_->addAction("Delete File"), &QAction::triggered, this,
            &TDatamanagerfrm::DeleteFileClick);
    connect(fileListView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports this position in viewport coordinates, so it is the viewport that
        // maps it to the screen; mapping by the list itself would be off by the header's height.
        popupMenu_->popup(fileListView_->viewport()->mapToGlobal(at));
    });

    previewpanel_ = new QWidget(right);
    auto* previewLayout = new QHBoxLayout(previewpanel_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    ztGraph1_ = new TZtGraph(previewpanel_);
    ztGraph1_->setMinimumSize(300, 220);
    ztGraph1_->Graphattributes().mcoloretc.SetBGcolor(kPreviewBackground);
    // A reference into the graph's own attributes, so the assignments below act on the graph
    // directly.
    Tdataoutlook& outlook = ztGraph1_->Graphattributes().mdataoutlook;
    outlook.symbolstyle = 1;
    outlook.symbolcolor = kPreviewSymbols;
    previewLayout->addWidget(ztGraph1_, 3);
    methodpreviewPanel_ = new QWidget(previewpanel_);
    auto* methodLayout = new QVBoxLayout(methodpreviewPanel_);
    methodLayout->setContentsMargins(0, 0, 0, 0);
    previewGrid_ = new Tmulticolparametergrid(methodpreviewPanel_);
    methodLayout->addWidget(previewGrid_);
    previewLayout->addWidget(methodpreviewPanel_, 2);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    loadButton_ = new QPushButton("Load File", this);
    addButton_ = new QPushButton("Add File", this);
    cancelButton_ = new QPushButton("Cancel", this);
    for (QPushButton* button : {loadButton_, addButton_, cancelButton_}) {
        // Buttons in a QDialog are auto-default otherwise, and Enter pressed in the list could
        // then trigger one of them and close the window.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(loadButton_, &QPushButton::clicked, this, &TDatamanagerfrm::ButtonloadfileClick);
    connect(addButton_, &QPushButton::clicked, this, &TDatamanagerfrm::addfileButtonClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TDatamanagerfrm::cancelButtonClick);
}

ExplorerSelection TDatamanagerfrm::SelectedFiles() const {
    return SplitSelection(files_, SelectedRecordNumbers());
}

// Leaves the new nodes collapsed; the constructor expands them afterwards, and another caller that
// wants them open has to do the same.
void TDatamanagerfrm::initTree() {
    WaitCursor hourglass;
    treeView1_->setUpdatesEnabled(false);
    treeView1_->clear();
    (new QTreeWidgetItem(treeView1_))->setText(0, kBookmarksNodeText);
    AddNodes(ReadFolderTree(options_.DataFolder()), nullptr, treeView1_);
    treeView1_->setUpdatesEnabled(true);
}

void TDatamanagerfrm::IndexFolder(const fs::path& folder) {
    std::vector<std::string> problems;
    {
        // The inner block ends the hourglass before problems are reported, so a message box does
        // not appear under a wait cursor.
        WaitCursor hourglass;
        setWindowTitle(Text(IndexingCaption(folder)));
        clock_.ProcessMessages();
        problems = ::IndexFolder(files_, folder);
        shownFolder_ = folder;
        setWindowTitle(Text(IndexedCaption(folder, files_.Count())));
    }
    FillFileList();
    // Reported after the list is filled, so the user already sees the new records behind the
    // messages.
    for (const std::string& problem : problems) Report(problem);
}

void TDatamanagerfrm::FillFileList() {
    fileListView_->clear();
    if (files_.Count() == 0) return;
    fileListView_->setUpdatesEnabled(false);
    // Fixed before the rows are built, because the paths are shortened to this width.
    const std::int32_t fileWidth = ExplorerFileColumnWidth(fileListView_->width());
    fileListView_->setColumnWidth(kFileColumn, fileWidth);
    const QFontMetrics metrics(fileListView_->font());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(files_.Count());
    for (std::int32_t i = 1; i <= files_.Count(); ++i) {
        const TD_QRobject& record = files_.Record(i);
        std::vector<std::string> texts = ExplorerRowTexts(record);
        // The row gets its own copy of the texts for sorting; the originals are still needed for
        // the cells below.
        auto* row = new ExplorerRow(texts, sort_);
        // Record numbers start at 1 and stay with the row when sorting moves it, so a row's
        // position says nothing about its record.
        row->setData(0, Qt::UserRole, i);
        for (std::int32_t c = 0; c < kFileColumn; ++c) row->setText(c, Text(texts[c]));
        const QString path = Text(texts[kFileColumn]);
        // Cutting the middle keeps both the start of the path and the file name in view.
        row->setText(kFileColumn, metrics.elidedText(path, Qt::ElideMiddle, fileWidth));
        row->setToolTip(kFileColumn, path);
        if (const std::optional<std::uint32_t> color = RowColor(record.ScanCount)) {
            for (std::int32_t c = 0; c < kExplorerColumnCount; ++c)
                row->setBackground(c, ColorOf(*color));
        }
        rows.append(row);
    }
    fileListView_->addTopLevelItems(rows);
    // Rows arrive in record order, so a sort chosen for an earlier list is applied again here.
    if (sort_.Sorting()) SortRows();
    // The dates and technique names are wider than the columns' starting widths in most fonts.
    for (std::int32_t c = 0; c < kFileColumn; ++c) {
        fileListView_->resizeColumnToContents(c);
        // With a starting width of 80, contents of 60 give 80, 150 stay 150 and 450 give 300.
        // std::clamp requires that no starting width exceeds kWidestColumn.
        fileListView_->setColumnWidth(
            c, std::clamp(fileListView_->columnWidth(c), kExplorerColumnWidths[c], kWidestColumn));
    }
    fileListView_->setUpdatesEnabled(true);
}

void TDatamanagerfrm::ShowMethodPreview() {
    links_.AttachConfiguratorHandlers(*previewMethod_);
    previewMethod_->RebuildIndex();
    previewMethod_->ListLayout = true;
    previewGrid_->Setparametersource(previewMethod_.get());
    previewGrid_->methodheaders = true;
    previewGrid_->noedit = true;
    // Comes last, so that the grid is refreshed with the source and the flags already set.
    previewGrid_->RefreshParameterGrid();
}

std::vector<std::int32_t> TDatamanagerfrm::SelectedRecordNumbers() const {
    std::vector<std::int32_t> numbers;
    // Walks the rows from top to bottom, so the numbers follow the order on screen, not the order
    // of clicking. In a sorted list they can come out as 7, 2, 5, and front() is the topmost
    // selected row.
    for (int i = 0; i < fileListView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = fileListView_->topLevelItem(i);
        if (row->isSelected()) numbers.push_back(row->data(0, Qt::UserRole).toInt());
    }
    return numbers;
}

void TDatamanagerfrm::TreeView1Click(QTreeWidgetItem* node) {
    if (node == nullptr) return;
    try {
        // Tested first because the bookmarks node carries no folder name; the walk below would
        // give an empty one for it.
        if (IsBookmarksNode(node->text(0).toStdString())) {
            ShowBookmarks();
            return;
        }
        std::vector<std::string> texts;
        // Climbs to the root and inserts each name in front: a node "b" under "a" gives {"a",
        // "b"}. The stored bytes are used, not the displayed text, so the names match the disk.
        for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent())
            texts.insert(texts.begin(), n->data(0, kFolderNameRole).toByteArray().toStdString());
        IndexFolder(NodeFolder(options_.DataFolder(), texts));
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TDatamanagerfrm::ShowBookmarks() {
    files_.AssignFrom(links_.BookmarkList());
    // Bookmarks may come from many folders, so no single folder is shown; DeleteFileClick passes
    // this empty value on to its check.
    shownFolder_.reset();
    try {
        // A failure here is reported, and the list is filled all the same.
        files_.ParseAll();
    } catch (const std::exception& e) {
        Report(e.what());
    }
    FillFileList();
}

void TDatamanagerfrm::fileListViewSelectItem() {
    const std::vector<std::int32_t> numbers = SelectedRecordNumbers();
    // With nothing selected the last preview stays as it is.
    if (numbers.empty()) return;
    previewpanel_->show();
    const TD_QRobject& record = files_.Record(numbers.front());
    if (!FileExists(record.Path)) return;
    ConfigurePreviewGraph(ztGraph1_->Graphattributes(), *ztdata1_, ztGraph1_->SegmentLines,
                          record.Group, record.Technique, libraryState_.Inches());
    ztdata1_->Clear();
    ztdata1_->SelectLine(1);
    const fs::path path = record.Path;
    const std::string extension = path.extension().string();
    try {
        // Curves are loaded through the active result list. Without one, .kdf and .kds files leave
        // the graph empty, while a .kmf method still loads.
        TkxResultlist* list = links_.ActiveResultList();
        if (extension == ".kdf" && list != nullptr) {
            list->LoadOverlayFile(path, *ztdata1_->GetLine(1), previewMethod_.get());
        } else if (extension == ".kds" && list != nullptr) {
            list->LoadDataSetAsOverlay(path, *ztdata1_, previewMethod_.get());
        } else if (extension == ".kmf") {
            // A method file shows its own method.
            previewMethod_->LoadFromFile(path);
        }
    } catch (const std::exception& e) {
        Report(e.what());
    }
    // Also reached after a failed load, so graph and grid are brought up to date in either case.
    ztdata1_->Notify(TZtContainer::kNotifyChanged);
    ztGraph1_->Autoscale();
    ShowMethodPreview();
}

void TDatamanagerfrm::fileListViewColumnClick(int column) {
    // The sort must change first, since the rows compare through it while SortRows runs.
    sort_.ColumnClicked(column);
    SortRows();
}

void TDatamanagerfrm::SortRows() {
    fileListView_->header()->setSortIndicatorShown(true);
    fileListView_->header()->setSortIndicator(
        sort_.SortColumn(), sort_.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The rows' own comparison already holds the direction.
    fileListView_->sortItems(sort_.SortColumn(), Qt::AscendingOrder);
}

void TDatamanagerfrm::SetBookmarkClick() {
    const std::vector<std::int32_t> numbers = SelectedRecordNumbers();
    if (numbers.empty()) return;
    // The numbers were collected beforehand because the refill below deletes the rows and the
    // selection with them.
    SetBookmarks(links_.BookmarkList(), files_, numbers);
    FillFileList();
}

void TDatamanagerfrm::RemoveBookmarkClick() {
    const std::vector<std::int32_t> numbers = SelectedRecordNumbers();
    if (numbers.empty()) return;
    RemoveBookmarks(links_.BookmarkList(), files_, numbers);
    links_.MarkBookmarkedFiles(links_.HistoryList());
    FillFileList();
}

void TDatamanagerfrm::CopyFileClick() {
    const std::vector<std::int32_t> numbers = SelectedRecordNumbers();
    if (numbers.empty() || !CopyFilesToClipboard) return;
    const std::string& path = files_.Record(numbers.front()).Path;
    if (FileExists(path)) CopyFilesToClipboard({path});
}

void TDatamanagerfrm::DeleteFileClick() {
    const std::vector<std::int32_t> numbers = SelectedRecordNumbers();
    if (numbers.empty() || !MoveToTemporaryFolder) return;
    const std::int32_t number = numbers.front();
    // Copied rather than referenced, as the record is deleted further down.
    const fs::path path = files_.Record(number).Path;
    if (!FileExists(path.string())) return;
    // A returned text is the reason for refusing; an empty optional lets the deletion go on.
    if (const std::optional<std::string> refused = CheckDeletable(path, shownFolder_)) {
        Report(*refused);
        return;
    }
    try {
        MoveToTemporaryFolder(path);
    } catch (const std::exception& e) {
        Report(e.what());
        return;
    }
    // The record goes only after the file has been moved, so a failed move leaves the list
    // unchanged. The refill then gives the rows their current record numbers.
    files_.Delete(number);
    FillFileList();
}

void TDatamanagerfrm::ButtonloadfileClick() {
    // Set before accept(), which closes the dialog and emits its signals, so whoever reacts to
    // them reads the right result.
    explorerResult_ = kExplorerLoad;
    accept();
}

void TDatamanagerfrm::addfileButtonClick() {
    explorerResult_ = kExplorerAdd;
    accept();
}

void TDatamanagerfrm::cancelButtonClick() {
    // Overwrites the result of an earlier use of the same window.
    explorerResult_ = -1;
    reject();
}

void TDatamanagerfrm::Report(const std::string& text) {
    // A sink replaces the message box entirely. The box is modal and holds up the caller until it
    // is closed, once for each problem reported.
    if (Messages != nullptr) {
        Messages->ShowMessage(platform::MessageKind::Warning, text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), Text(text));
}
