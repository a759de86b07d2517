/*
 * Runs the performance test dialog: it shows the rows of a PerformanceTest in two grids, starts
 * the calibrations of a CalibrateTab, and turns the memo and the result rows into a report to
 * copy, save or print. The constructor makes both worker objects and gives them callbacks into the
 * window, so that a stored result updates its grid row and a busy change locks the controls. Tests
 * and calibrations run through Guarded, which turns an exception into a message. A refused
 * instrument gets neither workers nor pages, so entry points test accepted_ or the worker pointer
 * first.
 */
#include "service/ui/performance_test_form.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/text_encoding.h"
#include "service/record_backup.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "service/tbatchprocess.h"
#include "service/ui/service_tab_kit.h"

namespace {

// At this access level the Cstick page is kept and the offset trimming group is visible from the
// start.
constexpr std::int32_t kServiceLevel = 2;
// The stored AC test on internal dummy 4.
constexpr std::int32_t kAcTestMethod = 451;
constexpr const char* kAcFitFailedText =
    "The AC test gave no R(RC) fit (its run delivered no usable points), so the AC items were "
    "not measured. Check the test cell and run the test again.";

// Draws "X" in the name cell of the row stored last, 2 pixels from its top left corner.
class MarkedRowDelegate : public QStyledItemDelegate {
public:
    explicit MarkedRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    // The initial -1 matches no row, so nothing is marked until ShowRow sets it.
    std::int32_t markedRow = -1;  // 0-based table row

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The normal cell is painted first; in the other order its background could cover the X.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != 0 || index.row() != markedRow) return;
        painter->save();
        const QFontMetrics metrics(option.font);
        // drawText places the baseline at the given point, so the ascent is added to keep the
        // letter inside the cell. With an ascent of 12 the baseline lies 14 pixels below the
        // cell's top.
        painter->drawText(option.rect.topLeft() + QPoint(2, 2 + metrics.ascent()),
                          QStringLiteral("X"));
        painter->restore();
    }
};

// The cast is unchecked and holds for grids from MakeGrid, which puts this delegate on column 0. A
// grid made another way must not be passed.
MarkedRowDelegate* Marker(QTableWidget& grid) {
    return static_cast<MarkedRowDelegate*>(grid.itemDelegateForColumn(0));
}

QTableWidget* MakeGrid(QWidget* parent, const char* name) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Six columns, because FillGrid copies cells 0 to 5 of each result row. ShowRow later rewrites
    // columns 1 and 5, so a change of column order has to be made in all three places.
    grid->setColumnCount(6);
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Value"), QStringLiteral("Unit"),
                                     QStringLiteral("min limit"), QStringLiteral("max limit"),
                                     QStringLiteral("status")});
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // The view does not take ownership of a delegate; the grid is given as its parent so that both
    // are destroyed together.
    grid->setItemDelegateForColumn(0, new MarkedRowDelegate(grid));
    return grid;
}

}  // namespace

// Returns the number of the last page drawn, or 0 when the painter could not start on the device,
// which Print1Click reports as an error. A layout without any text still gives 1.
int PrintReport(QPagedPaintDevice& device, const std::vector<std::string>& lines) {
    QPainter painter(&device);
    if (!painter.isActive()) return 0;
    painter.setPen(Qt::black);
    // Layout positions are in 1/600 inch and are scaled to the device. At 1200 dpi the unit is 2,
    // so a device height of 13200 is laid out as 6600 and an x of 300 is drawn at 600.
    const double unit = device.logicalDpiY() / 600.0;
    QFont title(QStringLiteral("Courier"), 12);
    title.setStyleHint(QFont::TypeWriter);
    title.setFixedPitch(true);
    title.setBold(true);
    title.setUnderline(true);
    QFont body = title;
    body.setPointSize(9);
    body.setUnderline(false);
    int page = 1;
    for (const PrintedText& text :
         ReportPrintLayout(lines, static_cast<int>(device.height() / unit))) {
        // One new page is started per change of page number, so the layout must deliver its texts
        // in page order without skipping a page.
        if (text.page != page) {
            device.newPage();
            page = text.page;
        }
        if (text.title) {
            painter.setFont(title);
        } else {
            // Set for each text, since the font object keeps the weight of the text before it and
            // starts out bold as a copy of the title font.
            body.setBold(text.bold);
            painter.setFont(body);
        }
        painter.drawText(QPointF(text.x * unit, text.y * unit), Text(text.text));
    }
    return page;
}

TPerformancetestform::TPerformancetestform(IServiceHost& host, bool quickTest, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("Performancetestform"));
    setWindowTitle(QStringLiteral("Test performance: connect Testcell 1 to cellcable"));
    Ttorvane0& channel = host_.GetChannel(0);
    // The refusal comes before anything is made or sent to the instrument. The early return leaves
    // the worker objects and pages unmade, and the destructor then leaves idle sampling alone.
    if (PerformanceTestRefused(channel.Record())) {
        host_.Messages().ShowMessage(platform::MessageKind::Warning, kPerformanceRefusedText);
        return;
    }
    accepted_ = true;
    // Both workers must exist before the grids are filled and the calibration groups enabled
    // further down, as those steps read them.
    test_ = std::make_unique<PerformanceTest>(channel, host_.Clock(), quickTest);
    calibrate_ = std::make_unique<CalibrateTab>(channel, host_.Clock());
    calibrate_->OnBusy = [this](bool busy, std::string_view text) {
        SetCalibrationBusy(busy, text);
    };
    calibrate_->ApplyCellMode = [this] { host_.ApplyCellMode(); };
    // The default impedance calibration, which SetImpedanceCalibration can replace.
    calibrate_->CalibrateFra = [this] { return Tbatchprocess(host_).CalibrateFRAFromDefaults(); };
    // Runs the stored method, then fits its result, and returns the values in the order r1, r2,
    // c1. Either failure shows a warning and returns nullopt, so no numbers are handed on as if
    // they had been measured.
    test_->RunAcTest = [this]() -> std::optional<std::array<long double, 3>> {
        Tbatchprocess steps(host_);
        if (!steps.RunStoredMethod(kAcTestMethod)) {
            host_.Messages().ShowMessage(platform::MessageKind::Warning,
                                         iresourcebase::MissingEntryText(kAcTestMethod));
            return std::nullopt;
        }
        double r1 = 0;
        double r2 = 0;
        double c1 = 0;
        // A fit that never ran hands back its start values, which are the nominal ones and
        // would pass.
        if (!steps.CalibrationFitRRC(Tbatchprocess::kRRC, r1, r2, c1)) {
            host_.Messages().ShowMessage(platform::MessageKind::Warning, kAcFitFailedText);
            return std::nullopt;
        }
        return std::array<long double, 3>{r1, r2, c1};
    };
    // Each stored result updates its own row, so the grid fills while the test is still running.
    test_->OnStored = [this](bool stick, std::int32_t row) { ShowRow(stick, row); };

    auto* layout = new QVBoxLayout(this);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    QMenu* report = menuBar_->addMenu(QStringLiteral("Report"));
    // The action of the menu itself is kept, so SetMenusEnabled greys the whole menu and not its
    // single items.
    menuActions_.push_back(report->menuAction());
    report->addAction(QStringLiteral("Copy"), this, [this] { Copy1Click(); });
    report->addAction(QStringLiteral("Save"), this, [this] { Save1Click(); });
    report->addAction(QStringLiteral("Print"), this, [this] { Print1Click(); });
    QMenu* extReport = menuBar_->addMenu(QStringLiteral("ExtReport"));
    menuActions_.push_back(extReport->menuAction());
    // The extended report has no content yet; its items do nothing.
    extReport->addAction(QStringLiteral("Copy"));
    extReport->addAction(QStringLiteral("Save"));
    extReport->addAction(QStringLiteral("Print"));

    pages_ = new QTabWidget(this);
    layout->addWidget(pages_, 1);
    BuildTestPage();
    BuildCstickPage();
    BuildCalibratePage();

    auto* buttons = new QHBoxLayout;
    abortButton_ = new QPushButton(QStringLiteral("Abort"), this);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(abortButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(abortButton_, &QPushButton::clicked, this, [this] { abortButtonClick(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { reject(); });
    closeButton_->setAutoDefault(false);
    abortButton_->setAutoDefault(false);

    // ShowRow writes into existing table items, so both grids need their rows before a test can
    // store a result.
    FillGrid(*resultGrid_, test_->Rows());
    FillGrid(*cstickGrid_, test_->StickRows());
    (void)channel.DirectControl().SetIdleSampling(false);
    channel.InstrumentControl().SetAutoERanging(false);
    memo1_->setPlainText(quickTest
                             ? QStringLiteral("Connect ITEST module, and press <Run test> to start")
                             : QStringLiteral("Connect TestCell 1, and press <Run test> to start"));
    // The report menus stay off until Button1Click has put a report together.
    SetMenusEnabled(false);
    const bool serviceLevel = channel.Configurator().AccessLevel() == kServiceLevel;
    // removeTab takes the page out of the tabs without deleting it, so cstickGrid_ remains a valid
    // pointer at lower access levels.
    if (!serviceLevel) pages_->removeTab(pages_->indexOf(cstickPage_));
    trimGroup_->setVisible(serviceLevel);
    EnableCalibrationGroups();
    resize(720, 600);
}

TPerformancetestform::~TPerformancetestform() {
    // Undoes the constructor's switch-off of idle sampling. A refused form never switched it off
    // and so sends nothing.
    if (accepted_) (void)host_.GetChannel(0).DirectControl().SetIdleSampling(true);
}

void TPerformancetestform::BuildTestPage() {
    testPage_ = new QWidget(this);
    testPage_->setObjectName(QStringLiteral("TestPage"));
    auto* layout = new QVBoxLayout(testPage_);
    auto* top = new QHBoxLayout;
    memo1_ = new QPlainTextEdit(testPage_);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setFont(QFont(QStringLiteral("Courier")));
    runTestButton_ = new QPushButton(QStringLiteral("Run test"), testPage_);
    // Push buttons in a QDialog are auto-default, so Enter could start a run by accident; the
    // other buttons of this form clear the property too.
    runTestButton_->setAutoDefault(false);
    top->addWidget(memo1_, 1);
    top->addWidget(runTestButton_, 0, Qt::AlignTop);
    layout->addLayout(top, 1);
    resultGrid_ = MakeGrid(testPage_, "ResultGrid");
    layout->addWidget(resultGrid_, 2);
    connect(runTestButton_, &QPushButton::clicked, this, [this] { Button1Click(); });
    pages_->addTab(testPage_, QStringLiteral("Test"));
}

void TPerformancetestform::BuildCstickPage() {
    cstickPage_ = new QWidget(this);
    cstickPage_->setObjectName(QStringLiteral("CstickPage"));
    auto* layout = new QVBoxLayout(cstickPage_);
    cstickButton_ = new QPushButton(QStringLiteral("Run test"), cstickPage_);
    cstickButton_->setAutoDefault(false);
    layout->addWidget(cstickButton_, 0, Qt::AlignLeft);
    cstickGrid_ = MakeGrid(cstickPage_, "CstickGrid");
    layout->addWidget(cstickGrid_, 1);
    connect(cstickButton_, &QPushButton::clicked, this, [this] { CsticktestButtonClick(); });
    pages_->addTab(cstickPage_, QStringLiteral("Cstick"));
}

// Builds one group with a hint and an "Execute" button that calls the given member function. The
// page must already have its layout, because the group is appended through page->layout(). The
// group is also kept in groups_, where Group finds it by caption.
QGroupBox* TPerformancetestform::AddCalibrationGroup(QWidget* page, const char* caption,
                                                     const char* hint,
                                                     void (TPerformancetestform::*handler)()) {
    auto* group = new QGroupBox(QString::fromLatin1(caption), page);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QString::fromLatin1(hint), group), 1);
    auto* execute = new QPushButton(QStringLiteral("Execute"), group);
    execute->setAutoDefault(false);
    row->addWidget(execute);
    connect(execute, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    page->layout()->addWidget(group);
    groups_.push_back(group);
    return group;
}

void TPerformancetestform::BuildCalibratePage() {
    calibratePage_ = new QWidget(this);
    calibratePage_->setObjectName(QStringLiteral("CalibratePage"));
    auto* layout = new QVBoxLayout(calibratePage_);
    trimGroup_ = AddCalibrationGroup(calibratePage_, "Offset trimming",
                                     "Connect electrode cable to Testcell 1",
                                     &TPerformancetestform::trimexecuteButtonClick);
    dcGroup_ = AddCalibrationGroup(calibratePage_, "General DC calibration",
                                   "Remove electrode cable", &TPerformancetestform::Button7Click);
    // A group box has no double-click signal, so the form watches its events itself; eventFilter
    // then reveals the offset trimming group.
    dcGroup_->installEventFilter(this);
    // The caption is also the lookup key in EnableCalibrationGroups, so its two spaces must be
    // spelled the same there.
    AddCalibrationGroup(calibratePage_, "Impedance  calibration", "Remove electrode cable",
                        &TPerformancetestform::Button6Click);
    AddCalibrationGroup(calibratePage_, "Electrometer calibration",
                        "Connect electrode cable to Testcell 1",
                        &TPerformancetestform::ElectrometercalibClick);
    AddCalibrationGroup(calibratePage_, "BiStat calibration",
                        "Connect electrode cable to Testcell 1",
                        &TPerformancetestform::Button5Click);
    AddCalibrationGroup(calibratePage_, "LinScan calibration",
                        "Connect electrode cable to Testcell 1",
                        &TPerformancetestform::Button4Click);
    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(QStringLiteral("Apply new values"), calibratePage_);
    auto* defaults = new QPushButton(QStringLiteral("Set default"), calibratePage_);
    apply->setAutoDefault(false);
    defaults->setAutoDefault(false);
    buttons->addWidget(apply);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(defaults, &QPushButton::clicked, this, [this] { Button8Click(); });
    layout->addStretch(1);
    caltextPanel_ = new QLabel(calibratePage_);
    caltextPanel_->setObjectName(QStringLiteral("caltextPanel"));
    caltextPanel_->setFrameShape(QFrame::Panel);
    caltextPanel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(caltextPanel_);
    // Shown as a page only after F1.
    calibratePage_->hide();
}

// Matches the whole caption exactly and returns nullptr when none fits. EnableCalibrationGroups
// uses the result without a check, so renaming a group means changing both places.
QGroupBox* TPerformancetestform::Group(const char* caption) const {
    for (QGroupBox* group : groups_)
        if (group->title() == QString::fromLatin1(caption)) return group;
    return nullptr;
}

// Needs the Calibrate page built and calibrate_ set. It touches just the three groups that depend
// on the instrument's equipment; impedance needs the FRA flag and a calibration that is available.
void TPerformancetestform::EnableCalibrationGroups() {
    const DerivedFlags& f = host_.GetChannel(0).Record().Flags();
    Group("Impedance  calibration")->setEnabled(f.HasFRA && calibrate_->ImpedanceAvailable());
    Group("BiStat calibration")->setEnabled(f.HasBiStat);
    Group("LinScan calibration")->setEnabled(f.HasLinScan);
}

// Replaces the stored-method run and fit set by the constructor; on a refused form there is no
// test and the call does nothing.
void TPerformancetestform::SetAcTest(
    std::function<std::optional<std::array<long double, 3>>()> run) {
    if (test_) test_->RunAcTest = std::move(run);
}

void TPerformancetestform::SetImpedanceCalibration(std::function<bool()> run) {
    if (!calibrate_) return;
    calibrate_->CalibrateFra = std::move(run);
    // The impedance group depends on ImpedanceAvailable, so its state is worked out again after
    // the function is exchanged.
    EnableCalibrationGroups();
}

void TPerformancetestform::QuickTest() {
    if (!test_) return;
    test_->EnterQuickTest();
    // Rebuilt from the rows as they stand after the switch to the quick test, which also removes
    // the X mark.
    FillGrid(*resultGrid_, test_->Rows());
    setWindowTitle(QStringLiteral("Quick Test"));
}

// Entry 0 of rows gets no table row, so entry r is shown in table row r - 1: 14 entries give 13
// table rows. The vector must hold at least entry 0, and each entry at least six cells.
void TPerformancetestform::FillGrid(QTableWidget& grid, const std::vector<ResultRow>& rows) {
    grid.setRowCount(static_cast<int>(rows.size()) - 1);
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < 6; ++c)
            grid.setItem(static_cast<int>(r) - 1, c,
                         new QTableWidgetItem(Text(rows[r][static_cast<std::size_t>(c)])));
    Marker(grid)->markedRow = -1;
    // The sixth column stretches to the window's edge, so only the first five are sized to their
    // content.
    for (int c = 0; c < 5; ++c) grid.resizeColumnToContents(c);
}

// Takes an index into the result rows, not a table row: row 3 is shown in table row 2. It must be
// 1 or more, since 0 would look up an item in table row -1. The stick flag picks the grid and its
// rows together.
void TPerformancetestform::ShowRow(bool stick, std::int32_t row) {
    QTableWidget& grid = stick ? *cstickGrid_ : *resultGrid_;
    const ResultRow& cells =
        (stick ? test_->StickRows() : test_->Rows())[static_cast<std::size_t>(row)];
    const int tableRow = row - 1;
    grid.item(tableRow, 1)->setText(Text(cells[1]));
    grid.item(tableRow, 5)->setText(Text(cells[5]));
    // The column was sized to "Value" and the "-" of rows not run; a reading is mostly wider
    // and would show cut short ("100...").
    grid.resizeColumnToContents(1);
    Marker(grid)->markedRow = tableRow;
    grid.scrollToItem(grid.item(tableRow, 0));
    // Moving the mark changes no table item, so the view would not know that the old row needs
    // repainting; redrawing the viewport takes the earlier X away.
    grid.viewport()->update();
}

void TPerformancetestform::SetMenusEnabled(bool on) {
    for (QAction* action : menuActions_) action->setEnabled(on);
}

// Runs a step and shows a std::exception as an error message; other exception types pass through.
// The text doing must be a verb phrase: "calibrate DC" with the reason "timeout" gives "Cannot
// calibrate DC: timeout".
void TPerformancetestform::Guarded(const char* doing, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // A calibration that raised leaves the busy state first, so the window stays usable.
        if (calibrationBusy_) calibrate_->SetBusy(false, {});
        host_.Messages().ShowMessage(platform::MessageKind::Error,
                                     std::string("Cannot ") + doing + ": " + e.what());
    }
}

void TPerformancetestform::Button1Click() {
    // busy_ is also set by a running calibration, so neither a second click nor a calibration in
    // progress can be overlapped by a new run.
    if (!accepted_ || busy_) return;
    test_->ApplyShownItems();
    FillGrid(*resultGrid_, test_->Rows());
    busy_ = true;
    runTestButton_->setEnabled(false);
    closeButton_->setEnabled(false);
    SetMenusEnabled(false);
    abort_ = false;
    // FillGrid has already reset the mark kept by the grid; this call is for the test object.
    test_->ClearMarkedRow();
    memo1_->clear();
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const std::string dateTime = (locale.toString(now.date(), QLocale::ShortFormat) + ' ' +
                                  locale.toString(now.time(), QLocale::LongFormat))
                                     .toStdString();
    for (const std::string& line : test_->HeaderLines(dateTime))
        memo1_->appendPlainText(Text(line));
    // Guarded swallows the exception, so the lines below run after a failed test as well: the
    // buttons come back, and the report is made from the rows as they stand.
    Guarded("run the performance test", [&] { test_->DCTest(); });
    runTestButton_->setEnabled(true);
    closeButton_->setEnabled(true);
    busy_ = false;
    abort_ = false;
    report_.clear();
    // The report starts with the memo's text, one entry per line, followed by the result table.
    // Three memo lines and ten table lines give 13 entries.
    for (const QString& line : memo1_->toPlainText().split('\n'))
        report_.push_back(line.toStdString());
    for (std::string& line : ResultTableLines(test_->Rows())) report_.push_back(std::move(line));
    // Enabled before the file is written, so the report can still be copied, printed or saved
    // elsewhere if that write fails.
    SetMenusEnabled(true);
    Guarded("save the performance report", [&] {
        WriteReportFile(host_.ProgramFolder(), host_.GetChannel(0).Record().GetSerialNumber(),
                        report_);
    });
}

void TPerformancetestform::CsticktestButtonClick() {
    if (!accepted_ || busy_) return;
    Guarded("run the Cstick test", [&] { test_->CstickTest(); });
}

// Asks for a stop and returns at once, without waiting for the running step. The request goes to
// the form, the calibration tab and the shared service values; the despatcher's abort line is
// raised only while the channel is measuring. On a refused form calibrate_ is null and is passed
// over.
void TPerformancetestform::abortButtonClick() {
    abort_ = true;
    if (calibrate_) calibrate_->abort = true;
    ProgramServiceValues().CalibrationAborted = true;
    Ttorvane0& channel = host_.GetChannel(0);
    if (channel.State() == ChannelState::Measuring) channel.Despatcher().SetAbortLine(true);
}

void TPerformancetestform::Copy1Click() {
    QApplication::clipboard()->setText(Text(ReportText(report_)));
}

void TPerformancetestform::Save1Click() {
    std::string name;
    // AskSaveName, when set, takes the place of the file dialog. An empty name from either means
    // that nothing is saved.
    if (AskSaveName) {
        name = AskSaveName();
    } else {
        QFileDialog dialog(this, QStringLiteral("Save report"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Beside the reports the test itself writes, not wherever the process was started.
        dialog.setDirectory(QString::fromStdString(host_.ProgramFolder().string()));
        // Added when the name has no suffix, so the proposed "Report" is saved as "Report.txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(QStringLiteral("Report"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().front().toStdString();
    }
    if (name.empty()) return;
    Guarded("save the report", [&] { platform::WriteFileAtomically(name, ReportText(report_)); });
}

void TPerformancetestform::Print1Click() {
    const auto print = [this](QPagedPaintDevice& device) {
        if (PrintReport(device, report_) == 0)
            host_.Messages().ShowMessage(platform::MessageKind::Error,
                                         "The report cannot be printed: the printer did not "
                                         "start. Check the printer or the file chosen, and "
                                         "print again.");
    };
    // AskPrinter, when set, takes the place of the print dialog. It must return true and supply a
    // device; otherwise nothing is printed and no message appears. The device is not deleted here.
    if (AskPrinter) {
        QPagedPaintDevice* device = nullptr;
        if (AskPrinter(device) && device != nullptr) print(*device);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Performance test"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    print(printer);
}

void TPerformancetestform::ShowCalibratePage() {
    // accepted_ is tested first because pages_ is made only for an accepted instrument. The index
    // test keeps a second F1 from adding the page again.
    if (!accepted_ || pages_->indexOf(calibratePage_) >= 0) return;
    pages_->addTab(calibratePage_, QStringLiteral("Calibrate"));
    pages_->setCurrentWidget(calibratePage_);
}

void TPerformancetestform::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowCalibratePage();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPerformancetestform::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dcGroup_ && event->type() == QEvent::MouseButtonDblClick) {
        GroupBox5DblClick();
        // The double click is consumed here, so the group box does not receive it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Locks or frees the window around a calibration. The Abort button lies outside the tab pages and
// is left alone, so a calibration can still be asked to stop.
void TPerformancetestform::SetCalibrationBusy(bool busy, std::string_view text) {
    busy_ = busy;
    calibrationBusy_ = busy;
    caltextPanel_->setText(Text(text));
    // The caption panel stays readable: on the Calibrate page every control but it follows.
    for (int i = 0; i < pages_->count(); ++i) {
        QWidget* page = pages_->widget(i);
        if (page != calibratePage_) {
            page->setEnabled(!busy);
            continue;
        }
        // Direct children are enough: disabling a group box also disables the label and button
        // inside it.
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control != caltextPanel_) control->setEnabled(!busy);
    }
    // The loop may have enabled groups for equipment the instrument lacks, so the restrictions are
    // applied again after it.
    if (!busy) EnableCalibrationGroups();
    closeButton_->setEnabled(!busy);
}

void TPerformancetestform::trimexecuteButtonClick() {
    Guarded("trim the offsets", [&] { calibrate_->OffsetTrim(); });
}

void TPerformancetestform::GroupBox5DblClick() { trimGroup_->setVisible(true); }

void TPerformancetestform::Button7Click() {
    Guarded("calibrate DC", [&] { calibrate_->GeneralDc(); });
}

void TPerformancetestform::Button6Click() {
    // Tested before the question, so no backup is written for a calibration that is not available.
    if (!calibrate_->ImpedanceAvailable()) return;
    const std::string serial = host_.GetChannel(0).Record().GetSerialNumber();
    if (!ConfirmAndBackUp("The impedance calibration replaces the factory options and the "
                          "impedance constants of instrument " +
                          serial + ". Continue?"))
        return;
    Guarded("calibrate the impedance path", [&] { calibrate_->Impedance(); });
}

void TPerformancetestform::ElectrometercalibClick() {
    Guarded("calibrate the electrometer", [&] { calibrate_->Electrometer(); });
}

void TPerformancetestform::Button5Click() {
    Guarded("calibrate the BiStat", [&] { calibrate_->BiStat(); });
}

void TPerformancetestform::Button4Click() {
    Guarded("calibrate the LinScan", [&] { calibrate_->LinScan(); });
}

void TPerformancetestform::Button3Click() {
    Guarded("apply the new values", [&] { calibrate_->ApplyNewValues(); });
}

void TPerformancetestform::Button8Click() {
    const std::string serial = host_.GetChannel(0).Record().GetSerialNumber();
    // Setting the defaults replaces the present constants, so the step is reached only after the
    // user agrees and the backup is written.
    if (!ConfirmAndBackUp("Set the calibration constants of instrument " + serial +
                          " to their defaults?"))
        return;
    Guarded("set the default calibration", [&] { calibrate_->SetDefault(); });
}

// Returns true only when the user agreed and the backup was written; both callers stop on false.
// The backup has to come before the change, as a later one would hold the new values.
bool TPerformancetestform::ConfirmAndBackUp(const std::string& question) {
    platform::IMessageSink& messages = host_.Messages();
    if (!messages.AskYesNo(question + " The record as it stands is saved to the folder "
                                      "\"calibration_backup\" first."))
        return false;
    try {
        BackupInstrumentRecord(host_.GetChannel(0).Record(), host_.ProgramFolder(),
                               host_.Clock().Now());
    } catch (const std::exception& e) {
        messages.ShowMessage(platform::MessageKind::Error,
                             std::string("Cannot save the calibration backup: ") + e.what() +
                                 ". Nothing was changed.");
        // A failed backup counts as a refusal, so constants are not replaced without a saved copy
        // of the record.
        return false;
    }
    return true;
}
