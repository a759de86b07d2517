/*
 * Carries what the test windows have in common: the widgets, the grid that shows one group of the
 * record, and the frame around a run. Execute and ExecuteAll go through BeginRun, the derived
 * class's procedures and EndRun, all on the GUI thread. Results come back through SetItemValue,
 * which also processes messages, so user actions can arrive in the middle of a run; busy_ is what
 * keeps them from starting a second run, changing the group or closing the window. Errors from
 * this work end in Guarded as a message.
 */
#include "service/ui/test_frame_form.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "service/record_backup.h"
#include "service/service_host.h"
#include "service/test_record_port.h"
#include "service/typed_values.h"

namespace {

// Bit 0 of the instrument option word is set while a test window is open; no flag reads it.
constexpr std::uint16_t kTestWindowOptionBit = 0x0001;

std::string Text(const QString& text) { return text.toStdString(); }

// Paints the grid's own cells first, then fills a failing value red (its text in white on top)
// and writes "X" into the name cell of the row stored last.
class TestGridDelegate : public QStyledItemDelegate {
public:
    // gridPainting is borrowed, not owned: it is the delegate the grid had before and must live as
    // long as this one paints.
    TestGridDelegate(TTestFrameForm& form, QAbstractItemDelegate& gridPainting)
        : QStyledItemDelegate(&form), form_(form), gridPainting_(gridPainting) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        gridPainting_.paint(painter, option, index);
        // The model counts rows from 0, the form from 1: index.row() 0 is row 1 for RowFails and
        // MarkedRow.
        const std::int32_t row = index.row() + 1;
        // The painter is shared between cells; without save and restore the white pen of a failing
        // value would carry over to the next one.
        painter->save();
        if (index.column() == 1 && form_.RowFails(row)) {
            painter->fillRect(option.rect, QColor(255, 0, 0));
            painter->setPen(Qt::white);
            painter->drawText(option.rect.adjusted(2, 2, -4, -2), Qt::AlignRight | Qt::AlignVCenter,
                              index.data().toString());
        }
        if (index.column() == 0 && row == form_.MarkedRow()) {
            painter->setPen(form_.palette().color(QPalette::Text));
            painter->drawText(
                option.rect.topLeft() + QPoint(2, 2 + painter->fontMetrics().ascent()),
                QStringLiteral("X"));
        }
        painter->restore();
    }

private:
    TTestFrameForm& form_;
    QAbstractItemDelegate& gridPainting_;
};

}  // namespace

TTestFrameForm::TTestFrameForm(IServiceHost& host, ITestRecord& record, const Setup& setup,
                               QWidget* parent)
    : QDialog(parent), host_(host), record_(record), channel_(host.GetChannel(0)) {
    verification_ = setup.verification;
    fileFilter_ = setup.fileFilter;
    TEnvoptionfile& instrument = channel_.Record();
    // The bit is or-ed in so that the other options of the word stay as they are: 0x0010 becomes
    // 0x0011.
    instrument.Set(
        envoption_layout::kInstrumentOptionWord,
        static_cast<std::uint16_t>(instrument.Get(envoption_layout::kInstrumentOptionWord) |
                                   kTestWindowOptionBit));
    // The flags are derived again from the changed word before model_ is taken from them. model_
    // is not refreshed later, and it decides whether group 7 can be chosen.
    instrument.DeriveFlags();
    model_ = TestModelOf(instrument.Flags());
    Build(setup);
}

TTestFrameForm::~TTestFrameForm() {
    // A test that ran since the record was made or loaded is never lost with the window, also
    // when the window goes without being closed.
    if (!resultsKept_) {
        // An exception that left a destructor would end the program, so a failed save becomes a
        // message here. A window closed through done has resultsKept_ set already and does not
        // come this far.
        try {
            record_.SaveIfStarted();
        } catch (const std::exception& error) {
            host_.Messages().ShowMessage(
                platform::MessageKind::Error,
                std::string("The test results were not saved: ") + error.what());
        }
    }
    (void)channel_.DirectControl().SetIdleSampling(true);
}

void TTestFrameForm::Build(const Setup& setup) {
    setWindowTitle(setup.title);
    resize(820, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(QStringLiteral("File"));
    saveAction_ = file->addAction(QStringLiteral("Save"), this, [this] { Save(); });
    loadAction_ = file->addAction(QStringLiteral("Load"), this, [this] { Load(); });
    toolsMenu_ = menus->addMenu(QStringLiteral("Tools"));
    disconnectAction_ = toolsMenu_->addAction(QStringLiteral("Disconnect all loads"), this,
                                              [this] { Guarded([this] { DisconnectLoads(); }); });
    defaultsAction_ = toolsMenu_->addAction(QStringLiteral("Settings to default"), this,
                                            [this] { SettingsToDefault(); });
    layout->setMenuBar(menus);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->setSpacing(1);
    auto* group = new QButtonGroup(bar);
    group->setExclusive(true);
    for (std::int32_t g = 1; g <= kTestGroupCount; ++g) {
        auto* button = new QToolButton(bar);
        // Groups count from 1 and the arrays from 0, so group 7 has its caption and its button at
        // index 6. The same number is the button's id in the group.
        button->setText(setup.captions[static_cast<std::size_t>(g - 1)]);
        button->setCheckable(true);
        button->setMinimumWidth(54);
        group->addButton(button, g);
        barLayout->addWidget(button);
        groupButtons_[static_cast<std::size_t>(g - 1)] = button;
        // g is captured by value, because the loop variable is gone by the time of a click.
        connect(button, &QToolButton::clicked, this, [this, g] { SelectGroup(g); });
    }
    barLayout->addStretch();
    toolBar_ = bar;
    layout->addWidget(bar);

    // The order of the addTab calls fixes the page numbers used elsewhere: 0 for the tables, 1 for
    // the scans, 2 for the report. A page put in between would make SelectGroupWhileBusy,
    // FinishOpening and CreateReport show the wrong one.
    pages_ = new QTabWidget(this);
    grid_ = new Tmulticolparametergrid;
    grid_->Tag = 1;
    grid_->LimitColumns = true;
    grid_->noedit = true;
    grid_->Clock = &host_.Clock();
    pages_->addTab(grid_, QStringLiteral("Tables"));
    scanList_ = new QListWidget;
    // Several scans can be selected at once; ScanClicked loads the clicked one and lays the others
    // over it.
    scanList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pages_->addTab(scanList_, QStringLiteral("Scans"));
    auto* reportPage = new QWidget;
    auto* reportLayout = new QVBoxLayout(reportPage);
    memo_ = new QPlainTextEdit;
    memo_->setReadOnly(true);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    memo_->setFont(courier);
    reportLayout->addWidget(memo_);
    auto* reportButtons = new QHBoxLayout;
    createReportButton_ = new QPushButton(QStringLiteral("Create report"));
    copyReportButton_ = new QPushButton(QStringLiteral("Copy report"));
    reportButtons->addWidget(createReportButton_);
    reportButtons->addWidget(copyReportButton_);
    reportButtons->addStretch();
    reportLayout->addLayout(reportButtons);
    pages_->addTab(reportPage, QStringLiteral("Report"));
    layout->addWidget(pages_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 2, 6, 2);
    executeButton_ = new QPushButton(QStringLiteral("Execute"));
    executeAllButton_ = new QPushButton(QStringLiteral("Execute all"));
    abortButton_ = new QPushButton(QStringLiteral("Abort"));
    closeButton_ = new QPushButton(QStringLiteral("Close"));
    stabTimeButton_ = new QPushButton(setup.stabTimeCaption);
    stabTimeEdit_ = new TKedit;
    stabTimeEdit_->valueFormat = "#0.";
    // A wait is never negative: the field's own limits are the only rule a typed value meets.
    stabTimeEdit_->min_value = 0;
    // The upper limit also keeps the value inside the 16-bit word that SetStabTime takes, whose
    // largest value is 65535.
    stabTimeEdit_->max_value = 50000;
    stabTimeEdit_->setMaximumWidth(90);
    for (QPushButton* button : {executeButton_, executeAllButton_, abortButton_, closeButton_})
        bottom->addWidget(button);
    bottom->addStretch();
    bottom->addWidget(stabTimeButton_);
    bottom->addWidget(stabTimeEdit_);
    bottom->addWidget(new QLabel(QStringLiteral("ms")));
    layout->addLayout(bottom);
    statusBar_ = new QStatusBar(this);
    layout->addWidget(statusBar_);

    connect(executeButton_, &QPushButton::clicked, this, [this] { Execute(); });
    connect(executeAllButton_, &QPushButton::clicked, this, [this] { ExecuteAll(); });
    connect(abortButton_, &QPushButton::clicked, this, [this] { Abort(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    connect(stabTimeButton_, &QPushButton::clicked, this, [this] { ApplyStabTime(); });
    connect(createReportButton_, &QPushButton::clicked, this, [this] { CreateReport(); });
    connect(copyReportButton_, &QPushButton::clicked, this, [this] { CopyReport(); });
    connect(scanList_, &QListWidget::itemClicked, this, [this] { ScanClicked(); });
    // A click anywhere in a row, its name cell too, shows that item's limits.
    connect(grid_, &QTableWidget::cellPressed, this, [this](int row, int) { ClickRow(row + 1); });
    // Takes the grid's present delegate before the two columns are given the new one. Only the
    // name and value columns need it, for the "X" and the red fill; the unit and limit columns
    // stay with the grid's own painting.
    auto* painting = new TestGridDelegate(*this, *grid_->itemDelegate());
    grid_->setItemDelegateForColumn(0, painting);
    grid_->setItemDelegateForColumn(1, painting);
}

// Must be called from the derived constructor, not from this class's: StabTime is virtual, and
// while the base is being constructed the call would not reach the derived override. It also
// leaves the report page in front, where a later choice of a group shows the tables.
void TTestFrameForm::FinishOpening() {
    ShowGroup(1);
    groupButtons_[0]->setChecked(true);
    pages_->setCurrentIndex(2);
    currentGroup_ = 1;
    // Rows count from 1, so -1 matches none and no name cell gets the "X".
    markedRow_ = -1;
    (void)channel_.DirectControl().SetIdleSampling(false);
    channel_.InstrumentControl().SetAutoERanging(false);
    busy_ = false;
    FillScanList();
    stabTimeEdit_->Setvalue(StabTime());
    // The same condition as in SetToolBarEnabled, so that the end of a run does not enable a
    // button that was disabled at opening.
    groupButtons_[6]->setEnabled(model_.GemmelS);
}

// Points the grid at the group's parameter set inside the record and keeps its address in
// shownSet_. SetItemValue compares that address to tell whether a new result is on screen, and
// ClickRow checks rows against itemCount_, so the three have to change together.
void TTestFrameForm::ShowGroup(std::int32_t group) {
    Tmethodparameters& set = TestGroupSet(record_.TestSet(), group);
    shownSet_ = &set;
    grid_->Setparametersource(&set);
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Value"), QStringLiteral("Unit"),
                                      QStringLiteral("min limit"), QStringLiteral("max limit")});
    set.RebuildIndex();
    itemCount_ = grid_->ParameterRowCount();
    RefreshValueColumn();
}

void TTestFrameForm::SelectGroup(std::int32_t group) {
    if (busy_) {
        // Qt has already checked the clicked button when this runs. Checking the current group's
        // button again undoes that, as the button group is exclusive.
        groupButtons_[static_cast<std::size_t>(currentGroup_ - 1)]->setChecked(true);
        return;
    }
    SelectGroupWhileBusy(group);
}

// Leaves out the busy check, because a run itself changes the group: ExecuteAllGroups shows each
// group before it is tested. Clicks of the user go through SelectGroup instead.
void TTestFrameForm::SelectGroupWhileBusy(std::int32_t group) {
    currentGroup_ = group;
    groupButtons_[static_cast<std::size_t>(group - 1)]->setChecked(true);
    ShowGroup(group);
    pages_->setCurrentIndex(0);
}

// A row without an item, or whose item is not a Float, never counts as failing, so the delegate
// leaves its value as the grid painted it.
bool TTestFrameForm::RowFails(std::int32_t row) {
    Tmethodparameter* item = grid_->ParameterAt(1, row);
    return item != nullptr && item->Working.Kind == ParameterKind::Float && !ItemPasses(*item);
}

// Rewrites the texts from the items: ParameterAt takes the row from 1, QTableWidget::item from 0.
// The update of the whole viewport is needed for the name column as well, since a moved "X"
// changes no cell text and would otherwise stay in the old row.
void TTestFrameForm::RefreshValueColumn() {
    for (std::int32_t row = 1; row <= grid_->ParameterRowCount(); ++row) {
        Tmethodparameter* item = grid_->ParameterAt(1, row);
        QTableWidgetItem* value = grid_->item(row - 1, 1);
        if (item != nullptr && value != nullptr)
            value->setText(QString::fromStdString(item->GetDisplayText()));
    }
    grid_->viewport()->update();
}

// Stores a result in the group's set whether or not that group is on screen. If group 3 receives a
// value while group 1 is shown, the record and the status bar change but the grid and its mark do
// not. A name the set does not hold is dropped without a message.
void TTestFrameForm::SetItemValue(Tmethodparameters& groupSet, std::string_view name,
                                  double value) {
    Tmethodparameter* item = FindTestItem(groupSet, name);
    if (item == nullptr) return;
    item->Working.Value = value;
    if (&groupSet == shownSet_) {
        const std::int32_t row = GridRowOf(groupSet, *item);
        if (row > 0) {
            markedRow_ = row;
            grid_->Setmarkedrow(row);
            RefreshValueColumn();
        }
    }
    statusBar_->showMessage(
        QString::fromStdString(std::string(name) + "=" + item->GetDisplayText()));
    // Keeps the window alive during a long procedure. Clicks on Abort, a row or Close can be
    // handled inside this call, so code after SetItemValue must not assume that the window's state
    // is unchanged.
    ProcessMessages();
}

void TTestFrameForm::StoreScan(const std::string& name) {
    record_.StoreScan(name, channel_.ResultList());
    FillScanList();
}

// The Close button, the window frame and Escape all lead here through QDialog::reject. During a
// run the procedure is still on the call stack and uses this window, so the request is only
// remembered and the run aborted; EndRun then calls done again.
void TTestFrameForm::done(int result) {
    if (busy_) {
        closeAfterRun_ = true;
        Abort();
        statusBar_->showMessage(
            QStringLiteral("The window closes when the running test has stopped"));
        return;
    }
    if (!KeepResultsBeforeClosing()) return;
    QDialog::done(result);
}

// Returns whether the window may go. resultsKept_ is set after a successful save and also when the
// user agrees to lose the results, so the destructor does not try a second time against that
// answer. After a No it stays false and the next attempt to close saves again.
bool TTestFrameForm::KeepResultsBeforeClosing() {
    if (resultsKept_) return true;
    try {
        record_.SaveIfStarted();
    } catch (const std::exception& error) {
        if (!host_.Messages().AskYesNo(std::string("The test results were not saved: ") +
                                       error.what() +
                                       ". Close the window without them? (No keeps it open, "
                                       "so that File > Save can try again.)"))
            return false;
    }
    resultsKept_ = true;
    return true;
}

// row counts from 1, as the grid's signal handler adds 1 to Qt's row. Anything outside 1 to
// itemCount_ clears the status bar.
void TTestFrameForm::ClickRow(std::int32_t row) {
    if (row < 1 || row > itemCount_ || shownSet_ == nullptr) {
        statusBar_->clearMessage();
        return;
    }
    Tmethodparameter* item = grid_->ParameterAt(1, row);
    if (item == nullptr) {
        statusBar_->clearMessage();
        return;
    }
    statusBar_->showMessage(QString::fromStdString(LimitsText(*item)));
    // During a run only the limits are shown: loading a scan writes to the channel's result list,
    // from which StoreScan takes the running test's data.
    if (!busy_ && record_.ScanExists(item->Working.Name)) ShowStoredScan(item->Working.Name);
}

void TTestFrameForm::ShowStoredScan(const std::string& name) {
    Guarded([this, &name] {
        // When there is nothing to load, the graph and the peaks stay as they are; the calls below
        // are made only for a scan that was read.
        if (!record_.LoadScan(name, channel_.ResultList())) return;
        host_.ClearPeakMarkers();
        host_.RefreshParameterGrid();
        host_.PrepareResultGraph();
        host_.ReloadAllPeaks();
        host_.SelectTechniqueNode();
        host_.ShowAccessLevel(2);
        host_.SelectZoomTool();
        host_.RedrawResultGraph();
    });
}

void TTestFrameForm::ScanClicked() {
    if (busy_) return;
    QListWidgetItem* clicked = scanList_->currentItem();
    if (clicked == nullptr) return;
    ShowStoredScan(Text(clicked->text()));
    // The other selected scans are laid over it, the first of them on top.
    Guarded([this, clicked] {
        TZtContainer& overlay = host_.OverlayData();
        overlay.Clear();
        for (int i = 0; i < scanList_->count(); ++i) {
            QListWidgetItem* item = scanList_->item(i);
            if (item == clicked || !item->isSelected()) continue;
            const bool oneEmptyLine = overlay.LineCount() == 1 && overlay.GetLine(1)->Count() == 0;
            if (!oneEmptyLine) overlay.InsertLine(1);
            (void)record_.ReadScanLine(Text(item->text()), channel_.ResultList(),
                                       *overlay.GetLine(1));
        }
        host_.RefreshOverlayList();
        host_.RedrawResultGraph();
    });
}

// Clearing deletes the list's items, so the selection and any QListWidgetItem pointer held
// elsewhere are lost after this call.
void TTestFrameForm::FillScanList() {
    scanList_->clear();
    for (const std::string& name : record_.ScanNames())
        scanList_->addItem(QString::fromStdString(name));
}

void TTestFrameForm::ProcessMessages() { host_.Clock().ProcessMessages(); }

// Even with on set, group 7 is enabled only when model_.GemmelS is true.
void TTestFrameForm::SetToolBarEnabled(bool on) {
    for (std::int32_t g = 1; g <= kTestGroupCount; ++g)
        groupButtons_[static_cast<std::size_t>(g - 1)]->setEnabled(on &&
                                                                   (g != 7 || model_.GemmelS));
}

// An exception skips the rest of work but not the caller's next statement, which is how Execute
// and ExecuteAll reach EndRun after a failed procedure. Only types derived from std::exception are
// caught.
void TTestFrameForm::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        host_.Messages().ShowMessage(platform::MessageKind::Error, error.what());
    }
}

// Makes at most one backup in a run: runBackup_ is empty until the first succeeds, and BeginRun
// empties it again. If the backup throws, the exception goes on to the caller, so whatever was to
// follow this call is not carried out.
void TTestFrameForm::KeepRecordBeforeCalibration() {
    if (!runBackup_.empty()) return;
    runBackup_ =
        BackupInstrumentRecord(channel_.Record(), host_.ProgramFolder(), host_.Clock().Now());
    const QString notice = QString::fromStdString(BackupNotice(runBackup_));
    statusBar_->showMessage(notice);
    // Kept as a note too, because the next SetItemValue overwrites the status bar; EndRun shows it
    // once more.
    AddRunNote(notice);
}

void TTestFrameForm::AddRunNote(const QString& note) { runNotes_.append(note); }

// Disables the two execute buttons but not the group buttons, so in a run of a single group it is
// SelectGroup's check of busy_ that refuses a change.
void TTestFrameForm::BeginRun() {
    busy_ = true;
    runBackup_.clear();
    runNotes_.clear();
    executeButton_->setEnabled(false);
    executeAllButton_->setEnabled(false);
}

// Has to follow every BeginRun, also after a failure, or the window would stay busy and refuse to
// close.
void TTestFrameForm::EndRun() {
    // The values named in the status bar while the run went on give way to what the user
    // must know after it, such as where the record was kept.
    if (!runNotes_.isEmpty()) statusBar_->showMessage(runNotes_.join(QStringLiteral("; ")));
    markedRow_ = -1;
    grid_->Setmarkedrow(-1);
    RefreshValueColumn();
    // Guarded on its own, so that an error here still lets the buttons come back and busy_ be
    // cleared.
    Guarded([this] { record_.EndTestRun(); });
    executeButton_->setEnabled(true);
    executeAllButton_->setEnabled(true);
    SetToolBarEnabled(true);
    // Cleared before done is called, which would otherwise only postpone the closing again.
    // closeAfterRun_ is reset first as well: if the save fails and the user keeps the window open,
    // the next run must not close it.
    busy_ = false;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        done(QDialog::Rejected);
    }
}

void TTestFrameForm::Execute() {
    if (busy_) return;
    BeginRun();
    // A procedure that fails leaves the window usable and the values stored so far in place.
    Guarded([this] {
        record_.BeginTestRun();
        ExecuteGroup(currentGroup_);
    });
    EndRun();
    abort_ = false;
}

void TTestFrameForm::ExecuteAll() {
    if (busy_) return;
    // A click on Abort while nothing was running also sets the flag; left standing, it would end
    // this run after its first group.
    abort_ = false;
    BeginRun();
    // The run itself steps through the groups here, so the buttons are off until EndRun enables
    // them again.
    SetToolBarEnabled(false);
    Guarded([this] {
        record_.BeginTestRun();
        ExecuteAllGroups();
    });
    EndRun();
}

// Only asks for the stop and returns. During a run this is called from inside message processing,
// so the procedure goes on until it notices the flag or the despatcher's abort line.
void TTestFrameForm::Abort() {
    abort_ = true;
    channel_.Despatcher().SetAbortLine(true);
}

void TTestFrameForm::ApplyStabTime() {
    // A refused text has its message from the field; the value before it is not applied.
    if (!stabTimeEdit_->TypedTextPasses()) return;
    Guarded(
        [this] { SetStabTime(RoundedWord(stabTimeEdit_->TypedValue(), "stabilisation time")); });
}

void TTestFrameForm::CreateReport() {
    Guarded([this] {
        // The lines are collected before the memo is cleared, so a report that fails leaves the
        // previous one readable.
        const std::vector<std::string> lines = ReportLines();
        memo_->clear();
        QStringList text;
        for (const std::string& line : lines) text << QString::fromStdString(line);
        memo_->setPlainText(text.join(QLatin1Char('\n')));
        // Writing the report may show another group; the report stays in front.
        pages_->setCurrentIndex(2);
    });
}

void TTestFrameForm::CopyReport() {
    memo_->selectAll();
    QApplication::clipboard()->setText(memo_->toPlainText());
}

void TTestFrameForm::Save() {
    Guarded([this] {
        const std::filesystem::path saved = record_.SaveResults();
        statusBar_->showMessage(
            QStringLiteral("Saved as \"%1\"").arg(QString::fromStdString(saved.string())));
    });
}

void TTestFrameForm::Load() {
    std::filesystem::path file;
    // A ChooseLoadFile that is set takes the place of the file dialog. In both cases an empty path
    // means that nothing was chosen, and the record is left alone.
    if (ChooseLoadFile) {
        file = ChooseLoadFile();
    } else {
        // The result files are kept in "product_test" under the program folder.
        const std::filesystem::path folder = host_.ProgramFolder() / "product_test";
        const QString start = std::filesystem::is_directory(folder)
                                  ? QString::fromStdString(folder.string())
                                  : QString();
        const QString chosen =
            QFileDialog::getOpenFileName(this, QStringLiteral("Load"), start, fileFilter_);
        if (!chosen.isEmpty()) file = std::filesystem::path(chosen.toStdString());
    }
    if (!file.empty()) Guarded([this, &file] { record_.LoadResults(file); });
    // The shown group's rows and values come from the record as it now stands; a refused file
    // left it as it was, and showing it again does no harm.
    ShowGroup(currentGroup_);
    FillScanList();
}

void TTestFrameForm::DisconnectLoads() {
    channel_.InstrumentControl().SetCellConfig(Tinstrumentcontrol::kCellOff);
}

void TTestFrameForm::SettingsToDefault() {
    // The defaults replace every calibration constant of the instrument, so the user confirms
    // and the record as it stands is kept first.
    if (!host_.Messages().AskYesNo(
            "Reset the instrument's settings and calibration to their defaults? The present "
            "record is saved to the folder \"calibration_backup\" first."))
        return;
    Guarded([this] {
        TEnvoptionfile& instrument = channel_.Record();
        // If the backup cannot be written, the exception ends the work here and the defaults are
        // not set.
        const std::filesystem::path backup =
            BackupInstrumentRecord(instrument, host_.ProgramFolder(), host_.Clock().Now());
        statusBar_->showMessage(QString::fromStdString(BackupNotice(backup)));
        // The cell is switched off before the constants change, and Synchronize comes last because
        // it has to work with the defaults already in the record.
        channel_.InstrumentControl().SetCellConfig(Tinstrumentcontrol::kCellOff);
        instrument.SetDefaults();
        channel_.DirectControl().Synchronize(synchronize_mode::kAll);
    });
}
