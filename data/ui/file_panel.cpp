/*
 * Builds the file and scan panel and carries out its commands. One list view serves both the
 * history and the bookmarks: the checked button decides which list is read, and each row carries
 * the number of its record, so a command goes from selected rows to record numbers to records.
 * Those numbers hold only until the list changes, which is why the commands that add or remove
 * records refill the view afterwards. The project box writes its text into the options while it is
 * typed, and on leaving it the history is flushed to the project's folder.
 */
#include "data/ui/file_panel.h"

#include <QAction>
#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "data/datahandoptions.h"
#include "data/file_panel_links.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles.h"
#include "data/kxresultlist.h"
#include "data/scan_info.h"
#include "data/ui/file_clipboard_qt.h"
#include "platform/errors.h"
#include "platform/message_sink.h"

namespace fs = std::filesystem;

namespace {

struct Column {
    const char* caption;
    std::int32_t field;  // of TD_QRobject::GetFieldText
    int width;           // pixels; the "File" column's follows the list's width
};
// The columns but "File" take about the 633 pixels that its width rule leaves them.
constexpr Column kColumns[] = {
    {"Scan id", 101, 66},   {"Nscans", 106, 46}, {"Date", 5, 144}, {"Description", 18, 110},
    {"Technique", 104, 70}, {"SN", 10, 56},      {"Chan", 13, 36}, {"Cycle", 14, 40},
    {"Status", 8, 48},      {"File", 102, 250},
};
// Position of "File" in kColumns. RefreshFileList fills columns 0 to 8 through GetFieldText and
// this one from the record's path, so it has to stay the last entry: a column added behind it
// would get no text.
constexpr int kPanelFileColumn = 9;
constexpr int kRowHeight = 17;
// Room the view keeps around a cell's text.
constexpr int kCellPadding = 8;
const QColor kAlternateRowColour(0xF0, 0xF0, 0xFF);

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// A record whose group or technique lies outside the tables still gets its row.
QString FieldText(const TD_QRobject& record, std::int32_t field) {
    try {
        return FromUtf8(record.GetFieldText(field));
    } catch (const platform::RangeError&) {
        return {};
    }
}

// The project box: its drop-down refills it, and leaving it takes the project over.
class ProjectBox : public QComboBox {
public:
    ProjectBox(std::function<void()> dropDown, std::function<void()> exit, QWidget* parent)
        : QComboBox(parent), dropDown_(std::move(dropDown)), exit_(std::move(exit)) {}

    // The panel is going away: its handlers must not run from the focus change that
    // destroying the box causes.
    void Detach() {
        // Handlers that do nothing, not empty std::function objects: showPopup and focusOutEvent
        // call them without a test, and calling an empty one throws.
        dropDown_ = [] {};
        exit_ = [] {};
    }

    void showPopup() override {
        // Runs before the base class opens the list, so that the list opens with the new items.
        dropDown_();
        QComboBox::showPopup();
    }

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QComboBox::focusOutEvent(event);
        // Opening a pop-up, such as the box's own list, also takes the focus but is not leaving
        // the box. Any other reason counts as leaving, even a switch to another window.
        if (event->reason() != Qt::PopupFocusReason) exit_();
    }

private:
    std::function<void()> dropDown_;
    std::function<void()> exit_;
};

}  // namespace

bool PanelFileExists(const std::string& path) {
    std::error_code ec;
    // With an error_code, a failed look-up gives false where the plain overload would throw.
    return !path.empty() && fs::exists(path, ec);
}

FilePanel::FilePanel(IFilePanelLinks& links, DataHandlingOptions& options,
                     platform::IMessageSink& messages, QWidget* parent)
    : QWidget(parent), links_(links), options_(options), messages_(messages) {
    setObjectName(QStringLiteral("FilePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BuildFileview());
    layout->addWidget(BuildScanPanel());
    layout->addStretch(1);
}

// This body runs before QWidget's destructor deletes the children, so the box still exists here.
// Later its handlers would call into a panel that is already gone. The cast holds because
// BuildFileview creates the box as a ProjectBox.
FilePanel::~FilePanel() { static_cast<ProjectBox*>(projectnameComboBox_)->Detach(); }

QWidget* FilePanel::BuildFileview() {
    fileviewPanel_ = new QWidget(this);
    fileviewPanel_->setObjectName(QStringLiteral("FileviewPanel"));
    auto* layout = new QVBoxLayout(fileviewPanel_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* bar = new QHBoxLayout;
    histSpeedButton_ = new QToolButton(fileviewPanel_);
    histSpeedButton_->setObjectName(QStringLiteral("histSpeedButton"));
    histSpeedButton_->setText(QStringLiteral("Files"));
    bookmarkSpeedButton_ = new QToolButton(fileviewPanel_);
    bookmarkSpeedButton_->setObjectName(QStringLiteral("bookmarkSpeedButton"));
    bookmarkSpeedButton_->setText(QStringLiteral("Bmrks"));
    // A button group is exclusive by default: checking one button releases the other, so
    // HistoryShown needs to look at only one of them.
    listChoice_ = new QButtonGroup(fileviewPanel_);
    for (QToolButton* button : {histSpeedButton_, bookmarkSpeedButton_}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        listChoice_->addButton(button);
        bar->addWidget(button);
    }
    histSpeedButton_->setChecked(true);
    // buttonClicked follows a click, not setChecked, so code that switches the list itself has to
    // call ListChoiceClicked as well.
    connect(listChoice_, &QButtonGroup::buttonClicked, this, &FilePanel::ListChoiceClicked);

    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Project"), fileviewPanel_));
    projectnameComboBox_ = new ProjectBox([this] { FillProjectList(); },
                                          [this] { LeaveProjectBox(); }, fileviewPanel_);
    projectnameComboBox_->setObjectName(QStringLiteral("projectnameComboBox"));
    projectnameComboBox_->setEditable(true);
    // Enter in the box adds no item; the items come from FillProjectList alone.
    projectnameComboBox_->setInsertPolicy(QComboBox::NoInsert);
    projectnameComboBox_->setMinimumContentsLength(16);
    // Sent for each change of the text, by typing, by choosing an item or by code. Code that
    // rewrites the text without meaning a new project name therefore blocks the box's signals
    // first.
    connect(projectnameComboBox_, &QComboBox::editTextChanged, this,
            &FilePanel::ProjectTextChanged);
    bar->addWidget(projectnameComboBox_);
    bar->addStretch(1);
    layout->addLayout(bar);

    fileListView_ = new QTreeWidget(fileviewPanel_);
    fileListView_->setObjectName(QStringLiteral("FileListView"));
    fileListView_->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList captions;
    for (const Column& column : kColumns) captions << QString::fromLatin1(column.caption);
    fileListView_->setHeaderLabels(captions);
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
        fileListView_->setColumnWidth(c, kColumns[c].width);
    // "File" is the last column; stretching it would override the width that RefreshFileList
    // computes and shortens the paths to.
    fileListView_->header()->setStretchLastSection(false);
    fileListView_->setRootIsDecorated(false);
    fileListView_->setUniformRowHeights(true);
    fileListView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileListView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileListView_, &QTreeWidget::itemDoubleClicked, this, &FilePanel::OpenSelectedFile);
    connect(fileListView_, &QWidget::customContextMenuRequested, this, &FilePanel::ShowPopupMenu);
    layout->addWidget(fileListView_, 1);

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("FilePopupMenu"));
    copyFilesAction_ = popupMenu_->addAction(QStringLiteral("Copy Files"));
    connect(copyFilesAction_, &QAction::triggered, this, &FilePanel::CopySelectedFiles);
    popupMenu_->addSeparator();
    addToBookmarksAction_ = popupMenu_->addAction(QStringLiteral("Add to Bookmarks"));
    connect(addToBookmarksAction_, &QAction::triggered, this, &FilePanel::AddSelectedToBookmarks);
    removeBookmarkAction_ = popupMenu_->addAction(QStringLiteral("Remove Bookmark"));
    connect(removeBookmarkAction_, &QAction::triggered, this, &FilePanel::RemoveSelectedBookmarks);
    // The panel starts with the history, where there is no bookmark to remove. From then on
    // ListChoiceClicked swaps the two bookmark commands.
    removeBookmarkAction_->setVisible(false);
    return fileviewPanel_;
}

// Editing the description or the tick box has no effect by itself; the values are read when
// "Apply" calls ApplyScanInfo.
QWidget* FilePanel::BuildScanPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("defineScanPanel"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 2);
    defscanLabel_ = new QLabel(panel);
    defscanLabel_->setObjectName(QStringLiteral("defscanLabel"));
    defscanEdit_ = new QLineEdit(panel);
    defscanEdit_->setObjectName(QStringLiteral("defscanEdit"));
    bookmarkscanCheckBox_ = new QCheckBox(QStringLiteral("Bookmark"), panel);
    bookmarkscanCheckBox_->setObjectName(QStringLiteral("bookmarkscanCheckBox"));
    scaninfoapplyButton_ = new QPushButton(QStringLiteral("Apply"), panel);
    scaninfoapplyButton_->setObjectName(QStringLiteral("scaninfoapplyButton"));
    connect(scaninfoapplyButton_, &QPushButton::clicked, this, &FilePanel::ApplyScanInfo);
    layout->addWidget(defscanLabel_);
    layout->addWidget(defscanEdit_, 1);
    layout->addWidget(bookmarkscanCheckBox_);
    layout->addWidget(scaninfoapplyButton_);
    return panel;
}

bool FilePanel::HistoryShown() const { return histSpeedButton_->isChecked(); }

// Looks at the button on each call, so record numbers taken from the view must be used before the
// choice changes.
TD_QRlist& FilePanel::ShownList() const {
    return HistoryShown() ? links_.HistoryList() : links_.BookmarkList();
}

void FilePanel::RefreshFileList() {
    const TD_QRlist& list = ShownList();
    // Handled apart because the code below needs at least one row: rows.first() is not allowed on
    // an empty list. The panel keeps its earlier height.
    if (list.Count() == 0) {
        fileListView_->clear();
        return;
    }
    // Painting is off while the rows are replaced. The return for an empty list comes before this
    // line, so it does not leave the view switched off.
    fileListView_->setUpdatesEnabled(false);
    fileListView_->clear();
    fileviewPanel_->setFixedHeight(FilePanelHeight(list.Count()));
    const int fileWidth = FileColumnWidth(fileListView_->width());
    fileListView_->setColumnWidth(kPanelFileColumn, fileWidth);
    const QFontMetrics metrics(fileListView_->font());
    QList<QTreeWidgetItem*> rows;
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        const TD_QRobject& record = list.Record(i);
        auto* row = new QTreeWidgetItem;
        // The record's 1-based number travels with the row; SelectedRecords reads it back from
        // this role.
        row->setData(0, Qt::UserRole, i);
        for (int c = 0; c < kPanelFileColumn; ++c)
            row->setText(c, FieldText(record, kColumns[c].field));
        // The text is shortened to the column less its padding: a column of 250 pixels leaves 242
        // for the path. Because the middle may be cut out, commands take the path from the record
        // and not from the cell.
        row->setText(kPanelFileColumn, metrics.elidedText(FromUtf8(record.Path), Qt::ElideMiddle,
                                                          fileWidth - kCellPadding));
        row->setCheckState(0, record.Bookmarked ? Qt::Checked : Qt::Unchecked);
        // The tick only shows the bookmark state. Without this a click would toggle it in the view
        // while the record stayed as it was.
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        row->setSizeHint(0, QSize(-1, kRowHeight));

        // Records count from 1 and rows from 0, so record 1 is asked for as row 0.
        const FileRowLook look = FileRowLookOf(i - 1, record);
        QFont font = fileListView_->font();
        font.setUnderline(look.underlined);
        for (int c = 0; c < fileListView_->columnCount(); ++c) {
            if (look.alternate) row->setBackground(c, kAlternateRowColour);
            row->setForeground(c, look.red ? QColor(Qt::red) : QColor(Qt::black));
            row->setFont(c, font);
        }
        rows.append(row);
    }
    // Added in one call instead of one by one; from here on the view owns the rows.
    fileListView_->addTopLevelItems(rows);
    fileListView_->setCurrentItem(rows.first());
    fileListView_->setUpdatesEnabled(true);
}

void FilePanel::AddToHistory(TD_QRobject& record) {
    links_.HistoryList().AddRecord(record);
    // setChecked sends no buttonClicked, so the refill and the menu update are called by hand.
    // This also shows the new record when the history was already chosen.
    histSpeedButton_->setChecked(true);
    ListChoiceClicked();
}

// Walks the rows from the top instead of asking the view for its selected items, whose order need
// not be that of the rows. The callers rely on this order, for instance to open the topmost
// selected file.
std::vector<std::int32_t> FilePanel::SelectedRecords() const {
    std::vector<std::int32_t> numbers;
    for (int r = 0; r < fileListView_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = fileListView_->topLevelItem(r);
        if (row->isSelected()) numbers.push_back(row->data(0, Qt::UserRole).toInt());
    }
    return numbers;
}

void FilePanel::SetHistoryOnlyActions(std::vector<QAction*> actions) {
    // The new set replaces the earlier one, whose actions keep the visibility they had. The new
    // actions are matched to the shown list at once, without waiting for the next click.
    historyOnlyActions_ = std::move(actions);
    for (QAction* action : historyOnlyActions_) action->setVisible(HistoryShown());
}

void FilePanel::ListChoiceClicked() {
    // The refill reads the button that is already down, so the choice must be made before this
    // method is called.
    RefreshFileList();
    const bool history = HistoryShown();
    addToBookmarksAction_->setVisible(history);
    for (QAction* action : historyOnlyActions_) action->setVisible(history);
    removeBookmarkAction_->setVisible(!history);
}

void FilePanel::OpenSelectedFile() {
    if (links_.ActiveChannelMeasuring()) return;
    const std::vector<std::int32_t> selected = SelectedRecords();
    if (selected.empty()) return;
    // A copy of the path, not a reference into the record, so it stays valid if opening the file
    // changes the list.
    const std::string path = ShownList().Record(selected.front()).Path;
    if (!PanelFileExists(path)) return;
    try {
        if (OpensAsDataFile(path)) {
            links_.OpenDataFile(path);
        } else {
            links_.OpenDataSet(path);
            // The active result list is fetched after the data set was opened, and may be null.
            // Scans are numbered from 1, so Count() is the last one.
            if (TkxResultlist* results = links_.ActiveResultList())
                results->SetCurrent(results->Count());
        }
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

void FilePanel::CopySelectedFiles() {
    std::vector<std::string> paths;
    const TD_QRlist& list = ShownList();
    // The paths are handed over in row order from the top, not in the order in which the rows were
    // clicked.
    for (const std::int32_t number : SelectedRecords()) paths.push_back(list.Record(number).Path);
    CopyFilesToClipboard(paths);
}

void FilePanel::AddSelectedToBookmarks() {
    // The selected numbers belong to the shown list; with the bookmarks shown they would pick
    // unrelated history records.
    if (!HistoryShown()) return;
    TD_QRlist& history = links_.HistoryList();
    for (const std::int32_t number : SelectedRecords())
        links_.BookmarkList().AddRecord(history.Record(number));
    // The marks must be renewed before the refill, because the ticks are drawn from each record's
    // Bookmarked.
    links_.MarkBookmarkedFiles(history);
    RefreshFileList();
}

void FilePanel::RemoveSelectedBookmarks() {
    // As in AddSelectedToBookmarks, the numbers fit only the list that is shown, here the
    // bookmarks.
    if (HistoryShown()) return;
    TD_QRlist& bookmarks = links_.BookmarkList();
    // Copies: removing a bookmark renumbers the list and frees the records.
    std::vector<TD_QRobject> removed;
    for (const std::int32_t number : SelectedRecords()) removed.push_back(bookmarks.Record(number));
    for (const TD_QRobject& record : removed) bookmarks.RemoveRecord(record);
    // The history is not on view now, but ListChoiceClicked only refills and does not mark, so its
    // records have to be right before the user goes back to it.
    links_.MarkBookmarkedFiles(links_.HistoryList());
    RefreshFileList();
}

void FilePanel::FillProjectList() {
    // Shows the text in the normal colour while the list is open; typing or leaving the box
    // colours it again.
    ColourProjectText(false);
    // clear() also empties the edit text. Unblocked, that would reach ProjectTextChanged and put
    // an empty project name into the options. The typed text is therefore kept and written back
    // below.
    const QSignalBlocker block(projectnameComboBox_);
    const QString text = projectnameComboBox_->currentText();
    projectnameComboBox_->clear();
    for (const std::string& name : ProjectEntries(options_.LibraryFolder()))
        projectnameComboBox_->addItem(FromUtf8(name));
    projectnameComboBox_->setEditText(text);
}

void FilePanel::ShowProject() {
    {
        // The name comes from the options and need not be written back to them. The inner block
        // ends the blocking before LeaveProjectBox, which then checks and colours the text as if
        // the user had left the box.
        const QSignalBlocker block(projectnameComboBox_);
        projectnameComboBox_->setEditText(FromUtf8(options_.ProjectName()));
    }
    LeaveProjectBox();
}

void FilePanel::ProjectTextChanged(const QString& text) {
    // A name that could leave the library is not taken; leaving the box tells why.
    try {
        // Runs on every change, so typing "abc" offers "a", "ab" and "abc" in turn. A warning here
        // would interrupt the typing, so a refused name is passed over and LeaveProjectBox deals
        // with it.
        options_.SetProjectName(ToUtf8(text));
    } catch (const StoreNameError&) {
    }
    ColourProjectText(true);
}

void FilePanel::LeaveProjectBox() {
    const std::string typed = ToUtf8(projectnameComboBox_->currentText());
    // CheckStoreName gives a message for a refused name and nothing for an accepted one. After a
    // refusal the box goes back to the name held in the options, with signals blocked since that
    // name is already stored.
    if (auto refusal = CheckStoreName("project name", typed)) {
        messages_.ShowMessage(platform::MessageKind::Warning, *refusal);
        const QSignalBlocker block(projectnameComboBox_);
        projectnameComboBox_->setEditText(FromUtf8(options_.ProjectName()));
    }
    // Comes after the possible reset, as the colour is worked out from the text now in the box.
    ColourProjectText(true);
    try {
        // Done after a refusal too, then for the project that the options still hold. A file error
        // is shown and the box stays usable.
        links_.HistoryList().FlushToIndex(options_.ProjectFolder());
    } catch (const platform::FileError& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

// With byProject false the text gets the normal colour whatever the name; with true, the name of a
// temporary project turns red. WindowText serves as the normal colour because Text itself may
// still be red from an earlier call.
void FilePanel::ColourProjectText(bool byProject) {
    QPalette palette = projectnameComboBox_->palette();
    const bool red = byProject && IsTemporaryProject(ToUtf8(projectnameComboBox_->currentText()));
    palette.setColor(QPalette::Text, red ? QColor(Qt::red) : palette.color(QPalette::WindowText));
    projectnameComboBox_->setPalette(palette);
}

void FilePanel::ShowPopupMenu(const QPoint& position) {
    // A scrolling view reports the click in the coordinates of its viewport. Mapping from the view
    // itself would shift the menu, by the header's height for one.
    popupMenu_->popup(fileListView_->viewport()->mapToGlobal(position));
}

void FilePanel::ShowScanInfo() {
    TkxResultlist* results = links_.ActiveResultList();
    if (results == nullptr) return;
    try {
        // Everything is read before a control is touched, so a failed read leaves the panel
        // showing what it showed before.
        const ScanInfo info = ReadScanInfo(*results);
        defscanLabel_->setText(FromUtf8(info.label));
        defscanEdit_->setText(FromUtf8(info.description));
        bookmarkscanCheckBox_->setChecked(info.bookmarked);
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

void FilePanel::ApplyScanInfo() {
    TkxResultlist* results = links_.ActiveResultList();
    if (results == nullptr) return;
    try {
        // The leading :: picks the free function; inside the class the plain name means this
        // method, which takes no arguments.
        const ScanInfoApplied applied =
            ::ApplyScanInfo(*results, links_.HistoryList(), links_.BookmarkList(),
                            ToUtf8(defscanEdit_->text()), bookmarkscanCheckBox_->isChecked());
        // Both the description and the bookmark tick appear in the list, so a change of either
        // needs a refill.
        if (applied.descriptionChanged || applied.bookmarkChanged) RefreshFileList();
        if (!applied.fileLeftAlone.empty())
            messages_.ShowMessage(platform::MessageKind::Warning, applied.fileLeftAlone);
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}
