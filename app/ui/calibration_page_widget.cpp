/*
 * Builds the calibration page and carries out its commands on whichever channel the channel
 * function returns at that moment. Constants travel from the channel's record into the five grids
 * through ShowClick and back through ApplyClick, so typed cells count for nothing until they are
 * applied. Commands that replace constants first call KeepRecord and stop when it returns false.
 * Handlers run inside Guarded, which turns an exception into a message. The AC sheet works on
 * impedance points instead, with the correction mask that CorrectionCheckClick keeps in mask_.
 */
#include "app/ui/calibration_page_widget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "data/ui/calibration_grid_table.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "numerics/smooth_unit.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "service/record_backup.h"

namespace {

// The first index picks the caption column of the general grid (0 goes to column 0, 1 to column
// 2), the second the row below the heading. So "Pdac_offset_code" and "Pdac_gain", both at index
// 12, share row 13. The order must match the order in which the grid's values are filled.
constexpr const char* kGeneralNames[2][28] = {
    {"biasdac",
     "adcoffset",
     "ADCgain",
     "shortedgain",
     "hpf100",
     "hpf5",
     "lpf1M",
     "lpf100k",
     "lpf10k",
     "lpf1k",
     "lpf10",
     "ldaclpf",
     "Pdac_offset_code",
     "el_offset",
     "CA_offset",
     "Cfb",
     "Ls10",
     "Rfb",
     "ADC1A",
     "ADC2A",
     "C10",
     "Bistatdac",
     "ac_dac0",
     "ac_dacG",
     "trimdac1",
     "trimdac3",
     "trimdac5",
     "trimdac7"},
    {"biasdac",   "adcoffset", "ADCgain",  "shortedgain", "hpf100",   "hpf5",
     "lpf1M",     "lpf100k",   "lpf10k",   "lpf1k",       "lpf10",    "ldaclpf",
     "Pdac_gain", "el_gain",   "CA_gain",  "Cp",          "Ls_1",     "lcd_dac",
     "ADC1B",     "ADC2B",     "Cel",      "Bistatdgain", "ac_dacAC", "Bstr_offset",
     "trimdac2",  "trimdac4",  "trimdac6", "trimdac8"}};
// Used twice in the AC grid, once behind "res" and once behind "Im", so another entry here moves
// the rows below it and adds two rows in all.
constexpr const char* kAcStages[] = {"11", "88", "81", "18", "Fast"};
// The second working electrode's ranges start at 10 mA.
constexpr std::uint8_t kFirstBiStatRange = 3;
// Both codes are run with 1 as the second argument of RunCalibration, where the routines on the
// tool bar pass 0.
constexpr std::uint16_t kReadRoutine = 32;
constexpr std::uint16_t kSaveRoutine = 33;

// Takes the column before the row, the reverse of QTableWidget::setItem. The table owns the item;
// clearing the editable flag keeps the user from typing over a caption.
void SetCaption(QTableWidget& table, int column, int row, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(table.palette().button());
    table.setItem(row, column, item);
}

// The Qt headers are hidden because row 0 and the caption columns are ordinary cells filled by
// SetCaption. The table has no parent yet and gets one when it is put into a layout or tab.
QTableWidget* MakeTable(const CalibrationGrid& grid, const char* name) {
    auto* table = new QTableWidget(grid.RowCount(), grid.ColumnCount());
    table->setObjectName(name);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    return table;
}

}  // namespace

// The channel is kept as a function and asked anew by each command, so a click after a channel
// change acts on the new channel. The public callbacks and ProgramFolder are read at click time
// too, and may be set after construction.
CalibrationPageWidget::CalibrationPageWidget(std::function<Ttorvane0&()> channel,
                                             platform::IClock& clock,
                                             platform::IMessageSink& messages, QWidget* parent)
    : QWidget(parent), channel_(std::move(channel)), clock_(clock), messages_(messages) {
    setObjectName("CalibrationPage");
    auto* layout = new QVBoxLayout(this);
    routineBar_ = new QToolBar;
    routineBar_->setObjectName("CalibrationToolBar");
    for (const CalibrationRoutine& routine : kCalibrationRoutines) {
        // Copied so that the lambda, which runs long after the loop has ended, holds the value
        // itself.
        const std::uint16_t code = routine.routine;
        connect(routineBar_->addAction(routine.caption), &QAction::triggered, this, [this, code] {
            if (!KeepRecord("calibration routine")) return;
            Guarded("calibration routine",
                    [&] { channel_().InstrumentControl().RunCalibration(code, 0); });
        });
    }
    // The service sequences come with the service window (SetSequences).
    sequenceActions_ = {routineBar_->addAction("ACresid"), routineBar_->addAction("ACfrontend"),
                        routineBar_->addAction("accal")};
    connect(sequenceActions_[0], &QAction::triggered, this, [this] {
        RunSequence("ACresid", [](ICalibrationSequences& s) { s.CalibrateACGains(); });
    });
    connect(sequenceActions_[1], &QAction::triggered, this, [this] {
        RunSequence("ACfrontend", [](ICalibrationSequences& s) { s.CalibrateACRanges(); });
    });
    connect(sequenceActions_[2], &QAction::triggered, this,
            [this] { RunSequence("accal", [](ICalibrationSequences& s) { s.CalibrateFRA(); }); });
    // Disables the three actions until a real set of sequences arrives. It must follow the filling
    // of sequenceActions_, which it walks through.
    SetSequences(nullptr);
    // Changes the current result of the channel and no calibration constant, so no backup is kept.
    // If the removal throws, the redraw is skipped.
    connect(routineBar_->addAction("remSpikes"), &QAction::triggered, this, [this] {
        Guarded("remove spikes", [&] {
            RemoveSpikes(channel_().ResultList().GetCurrentResult());
            if (RedrawResult) RedrawResult();
        });
    });
    connect(routineBar_->addAction("frasmooth"), &QAction::triggered, this, [this] {
        Guarded("smooth", [&] {
            SmoothLine(channel_().ResultList().GetCurrentResult(), 2);
            if (RedrawResult) RedrawResult();
        });
    });
    layout->addWidget(routineBar_);

    auto* buttons = new QWidget;
    BuildButtons(*buttons);
    layout->addWidget(buttons);
    backupLabel_ = new QLabel;
    backupLabel_->setObjectName("backupLabel");
    backupLabel_->setVisible(false);
    layout->addWidget(backupLabel_);
    sheets_ = new QTabWidget;
    sheets_->addTab(BuildGrids(), "general");
    layout->addWidget(sheets_, 1);
}

// A null handler leaves the connecting to the caller, for buttons that need a lambda. The bar must
// already have its layout. The button is also remembered in buttons_, where Button() finds it by
// caption.
QPushButton* CalibrationPageWidget::AddButton(QWidget& bar, const char* caption,
                                              void (CalibrationPageWidget::*handler)()) {
    auto* button = new QPushButton(caption, &bar);
    bar.layout()->addWidget(button);
    buttons_.push_back(button);
    if (handler != nullptr) connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void CalibrationPageWidget::BuildButtons(QWidget& bar) {
    // Has to exist before the first AddButton, which reaches it through bar.layout().
    new QHBoxLayout(&bar);
    bar.layout()->setContentsMargins(0, 0, 0, 0);
    AddButton(bar, "Show", &CalibrationPageWidget::ShowClick);
    AddButton(bar, "Default", &CalibrationPageWidget::DefaultClick);
    // ApplyClick returns bool and so does not fit the handler type of AddButton; the lambda drops
    // the result, as a failure has already been told.
    connect(AddButton(bar, "Apply", nullptr), &QPushButton::clicked, this,
            [this] { ApplyClick(); });
    AddButton(bar, "override cal values", &CalibrationPageWidget::OverrideClick);
    // Import replaces the record's constants by the instrument's, Export the instrument's by the
    // record's.
    connect(AddButton(bar, "Import", nullptr), &QPushButton::clicked, this, [this] {
        // The grids are shown again inside the same guard, so when the reading throws they stay as
        // they were and only the message appears.
        if (!KeepRecord("import")) return;
        Guarded("import", [&] {
            static_cast<void>(channel_().DirectControl().ReadCalibration());
            ShowClick();
        });
    });
    connect(AddButton(bar, "Export", nullptr), &QPushButton::clicked, this, [this] {
        // Cells typed but not applied are not part of the record and so do not take part in the
        // export.
        if (!KeepRecord("export")) return;
        Guarded("export",
                [&] { static_cast<void>(channel_().DirectControl().WriteCalibration()); });
    });
    connect(AddButton(bar, "Read", nullptr), &QPushButton::clicked, this, [this] {
        Guarded("read", [&] { channel_().InstrumentControl().RunCalibration(kReadRoutine, 1); });
    });
    connect(AddButton(bar, "Save", nullptr), &QPushButton::clicked, this, [this] {
        Guarded("save", [&] { channel_().InstrumentControl().RunCalibration(kSaveRoutine, 1); });
    });
    AddButton(bar, "SaveFile", &CalibrationPageWidget::SaveFileClick);
    AddButton(bar, "LoadFile", &CalibrationPageWidget::LoadFileClick);
    AddButton(bar, "Standard calibration", &CalibrationPageWidget::StandardCalibrationClick);
    connect(AddButton(bar, "Send method", nullptr), &QPushButton::clicked, this, [this] {
        if (SendMethod) SendMethod();
    });
    // The cast holds because the layout was created as a QHBoxLayout at the top of this method;
    // addStretch is not part of QLayout.
    static_cast<QHBoxLayout*>(bar.layout())->addStretch();
}

QWidget* CalibrationPageWidget::BuildGrids() {
    auto* general = MakeTable(grids_.general, "cal_gen_grid");
    // Even columns hold names and odd ones values, which gives two name and value pairs side by
    // side.
    for (int c = 0; c < 4; ++c) SetCaption(*general, c, 0, c % 2 == 0 ? "par" : "value");
    for (int pair = 0; pair < 2; ++pair)
        for (int r = 0; r < 28; ++r) SetCaption(*general, pair * 2, r + 1, kGeneralNames[pair][r]);

    auto* gain = MakeTable(grids_.gain, "cal_gain_grid");
    const char* gainHeaders[] = {"Lgain", "gainX", "gainY"};
    for (int c = 0; c < 3; ++c) SetCaption(*gain, c, 0, gainHeaders[c]);
    // The captions are powers of two, from 1 in row 1 to 32768 in row 16.
    for (int r = 0; r < 16; ++r) SetCaption(*gain, 0, r + 1, QString::number(1 << r));

    auto* range = MakeTable(grids_.range, "cal_cr_grid");
    auto* biStat = MakeTable(grids_.we2Range, "cal_bcr_grid");
    const char* rangeHeaders[] = {"CR", "offset", "gain"};
    for (int c = 0; c < 3; ++c) {
        SetCaption(*range, c, 0, rangeHeaders[c]);
        SetCaption(*biStat, c, 0, rangeHeaders[c]);
    }
    for (int r = 0; r < 14; ++r)
        SetCaption(
            *range, 0, r + 1,
            QString::fromStdString(I_config::CurrentRangeName(static_cast<std::uint8_t>(r))));
    // Row 1 shows range 3 and row 11 range 13, which is also the last range of the first
    // electrode's grid above.
    for (int r = 0; r < 11; ++r)
        SetCaption(*biStat, 0, r + 1,
                   QString::fromStdString(I_config::CurrentRangeName(
                       static_cast<std::uint8_t>(r + kFirstBiStatRange))));

    auto* ac = MakeTable(grids_.frequency, "cal_ac_grid");
    for (int c = 1; c < 6; ++c) SetCaption(*ac, c, 0, QString::number(c));
    // The row counter runs on through three groups: "res" stages in rows 1 to 5, current ranges in
    // rows 6 to 13 and "Im" stages in rows 14 to 18.
    int row = 1;
    for (const char* stage : kAcStages) SetCaption(*ac, 0, row++, QString("res") + stage);
    for (std::uint8_t r = 0; r < 8; ++r)
        SetCaption(*ac, 0, row++, QString::fromStdString(I_config::CurrentRangeName(r)));
    for (const char* stage : kAcStages) SetCaption(*ac, 0, row++, QString("Im") + stage);

    // This order is a contract: ShowClick and ApplyClick pair the tables with the grids by index.
    // It must also be filled before BuildAcSheet is called, which takes the frequency table from
    // index 4.
    tables_ = {general, gain, range, biStat, ac};
    auto* sheets = new QTabWidget;
    sheets->addTab(gain, "gains");
    sheets->addTab(range, "CR");
    sheets->addTab(biStat, "CRbistat");
    sheets->addTab(BuildAcSheet(), "AC cal");
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(general, 1);
    layout->addWidget(sheets, 1);
    return page;
}

// Puts the frequency table above the correction list and the buttons that recalculate impedance.
// The buttons read mask_ when clicked, so they use the checks as they stand then.
QWidget* CalibrationPageWidget::BuildAcSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(tables_[4], 1);
    auto* controls = new QHBoxLayout;
    corrections_ = new QListWidget;
    corrections_->setObjectName("calibCheckListBox");
    corrections_->setFlow(QListView::LeftToRight);
    corrections_->setWrapping(true);
    corrections_->setMaximumHeight(70);
    for (const char* item : kCorrectionItems) {
        // Giving the list as parent appends the entry and hands over ownership. The checks are set
        // before itemChanged is connected, so filling the list does not touch the mask.
        auto* entry = new QListWidgetItem(item, corrections_);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
    connect(corrections_, &QListWidget::itemChanged, this,
            &CalibrationPageWidget::CorrectionCheckClick);
    controls->addWidget(corrections_, 1);
    // The text is the decimal form of mask_'s initial 0xFFFF; the two agree until the first check
    // changes and CorrectionCheckClick rewrites both.
    maskLabel_ = new QLabel("65535");
    maskLabel_->setObjectName("Labelcalvalue");
    controls->addWidget(maskLabel_);
    layout->addLayout(controls);

    auto* actions = new QHBoxLayout;
    // Looks up the data manager on each click instead of holding a reference, so it follows the
    // active channel. The handlers below take copies of this lambda, as the local one ends with
    // the method.
    const auto manager = [this]() -> Tmeasdata_man& { return channel_().DataManager(); };
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("CalexecuteButton");
    connect(apply, &QPushButton::clicked, this, [this, manager] {
        Guarded("recalculate", [&] { manager().RecalculateImpedance(mask_, false, true); });
    });
    // Differs from "Apply" only in the second argument, which is true here.
    auto* third = new QPushButton("3rdorder");
    connect(third, &QPushButton::clicked, this, [this, manager] {
        Guarded("recalculate", [&] { manager().RecalculateImpedance(mask_, true, true); });
    });
    auto* original = new QPushButton("original");
    connect(original, &QPushButton::clicked, this,
            [this, manager] { Guarded("restore", [&] { manager().RestoreImpedanceValues(); }); });
    auto* xfraGroup = new QGroupBox("Xfra");
    auto* xfraLayout = new QHBoxLayout(xfraGroup);
    xfra_ = new QButtonGroup(this);
    for (const char* item : {"freq", "E", "I"}) {
        auto* radio = new QRadioButton(item);
        // The number of buttons already in the group becomes the id, so "freq" is 0, "E" is 1 and
        // "I" is 2. The handler below relies on these ids.
        xfra_->addButton(radio, xfra_->buttons().size());
        xfraLayout->addWidget(radio);
    }
    xfra_->button(0)->setChecked(true);
    // The id turns into two flags: "freq" gives false and false, "E" true and true, "I" true and
    // false.
    connect(xfra_, &QButtonGroup::idClicked, this, [this, manager](int item) {
        Guarded("select", [&] { manager().SelectFrequencyOrAmplitude(item > 0, item == 1); });
    });
    harmonic_ = new QComboBox;
    harmonic_->setObjectName("harmonicComboBox");
    for (int i = 1; i <= 9; ++i) harmonic_->addItem(QString::number(i));
    // The index starts at 0 while the harmonics start at 1, so index 2 asks for harmonic 3. The
    // activated signal comes from the user's choice only, not from setting the index in code.
    connect(harmonic_, &QComboBox::activated, this, [this, manager](int item) {
        Guarded("harmonic", [&] { manager().ShowHarmonicRatios(item + 1); });
    });
    for (QWidget* w : std::initializer_list<QWidget*>{apply, third, original, xfraGroup, harmonic_})
        actions->addWidget(w);
    actions->addStretch();
    layout->addLayout(actions);
    return sheet;
}

// Finds only buttons made by AddButton, by exact caption, and returns null for others. The "Apply"
// of the AC sheet is not among them, so Button("Apply") gives the one that stores the grids.
QPushButton* CalibrationPageWidget::Button(const char* caption) const {
    for (QPushButton* button : buttons_)
        if (button->text() == caption) return button;
    return nullptr;
}

// Each showing of the page reloads the grids, which replaces cells that were typed but not
// applied.
void CalibrationPageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowClick();
}

// A throw ends the handler at that step, yet the code after Guarded still runs. Callers that
// depend on the outcome therefore set a flag as the handler's last step, as KeepRecord and
// ApplyClick do. Only exceptions derived from std::exception are caught.
void CalibrationPageWidget::Guarded(const char* doing, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("Calibration page, ") + doing + ": " + error.what());
    }
}

void CalibrationPageWidget::SetSequences(ICalibrationSequences* sequences) {
    sequences_ = sequences;
    for (QAction* action : sequenceActions_) action->setEnabled(sequences != nullptr);
}

void CalibrationPageWidget::RunSequence(const char* doing,
                                        const std::function<void(ICalibrationSequences&)>& run) {
    // The null test comes first, so no backup is written when there is no sequence to run.
    if (sequences_ == nullptr || !KeepRecord(doing)) return;
    Guarded(doing, [&] { run(*sequences_); });
    // Runs after a failed sequence too, since it may have changed some constants before it threw.
    ShowClick();
}

// Compares the bytes of the block, not the cells. Before the first Show the remembered block is
// empty, so a record with constants counts as changed. ApplyClick does not update the remembered
// block, so constants changed by it lead to a fresh Show here.
void CalibrationPageWidget::ShowIfRecordChanged() {
    const auto block = channel_().Record().CalibrationBlock();
    if (!std::ranges::equal(block, shownBlock_)) ShowClick();
}

void CalibrationPageWidget::ShowClick() {
    Guarded("show", [&] {
        const auto block = channel_().Record().CalibrationBlock();
        // A copy of the bytes, so that later changes to the record can be told from what was
        // shown.
        shownBlock_.assign(block.begin(), block.end());
        ShowCalibration(channel_().DataCalc(), grids_);
        const CalibrationGrid* grids[] = {&grids_.general, &grids_.gain, &grids_.range,
                                          &grids_.we2Range, &grids_.frequency};
        for (std::size_t i = 0; i < tables_.size(); ++i)
            calibration_grid_table::ShowInTable(*grids[i], *tables_[i]);
    });
}

// All five tables are read before anything goes to the record, so one bad cell in the last table
// also keeps the first four from being stored. The flag is set last and stays false after any
// throw.
bool CalibrationPageWidget::ApplyClick() {
    bool stored = false;
    Guarded("apply", [&] {
        CalibrationGrid* grids[] = {&grids_.general, &grids_.gain, &grids_.range, &grids_.we2Range,
                                    &grids_.frequency};
        for (std::size_t i = 0; i < tables_.size(); ++i)
            calibration_grid_table::ReadFromTable(*tables_[i], *grids[i]);
        ApplyCalibration(channel_().DataCalc(), grids_);
        stored = true;
    });
    return stored;
}

void CalibrationPageWidget::DefaultClick() {
    if (!KeepRecord("default")) return;
    Guarded("default", [&] { channel_().Record().SetCalibrationDefaults(); });
    ShowClick();
}

// The result turns true only after the backup is written and its name shown; a throw on the way is
// told by Guarded and leaves it false. Callers must call this before their first change to the
// record, or the backup would hold the new constants.
bool CalibrationPageWidget::KeepRecord(const char* doing) {
    bool kept = false;
    Guarded(doing, [&] {
        const std::filesystem::path backup =
            BackupInstrumentRecord(channel_().Record(), ProgramFolder, clock_.Now());
        backupLabel_->setText(QString::fromStdString(BackupNotice(backup)));
        backupLabel_->setVisible(true);
        kept = true;
    });
    return kept;
}

// A cell that cannot be read makes ApplyClick return false, and the instrument is then not written
// at all.
void CalibrationPageWidget::OverrideClick() {
    // The instrument's constants are replaced by the typed ones; the record still holds them
    // as the instrument had them until the typed cells are applied.
    if (!KeepRecord("override") || !ApplyClick()) return;
    Guarded("override",
            [&] { channel_().DirectControl().Synchronize(synchronize_mode::kCalibrationWritten); });
}

// Writes the record, so typed cells reach the file only after "Apply". Without a chosen name
// nothing is written.
void CalibrationPageWidget::SaveFileClick() {
    Guarded("save file", [&] {
        std::optional<std::filesystem::path> name;
        if (AskSettingsFile) {
            name = AskSettingsFile(true);
        } else {
            QFileDialog dialog(this, "SaveFile", QString(), "Kelvo Settings File (*.kos)");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without an extension gets this one: "cell" is saved as "cell.kos".
            dialog.setDefaultSuffix("kos");
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                name = dialog.selectedFiles().front().toStdString();
        }
        if (name) channel_().Record().SaveToFile(*name);
    });
}

void CalibrationPageWidget::LoadFileClick() {
    Guarded("load file", [&] {
        std::optional<std::filesystem::path> name;
        if (AskSettingsFile) {
            name = AskSettingsFile(false);
        } else {
            const QString chosen = QFileDialog::getOpenFileName(this, "LoadFile", QString(),
                                                                "Kelvo Settings File (*.kos)");
            if (!chosen.isEmpty()) name = chosen.toStdString();
        }
        if (!name) return;
        // Read into a copy, so that a file that is no whole record leaves the record as it was.
        TEnvoptionfile& record = channel_().Record();
        TEnvoptionfile loaded = record;
        const RecordLoadResult result = loaded.LoadFromFile(*name);
        if (!result.IsUsable()) {
            messages_.ShowMessage(platform::MessageKind::Error,
                                  result.message + " (the record was left as it was)");
            return;
        }
        // The backup waits until the file has proved usable, so a cancelled or unusable load
        // leaves none behind. KeepRecord has its own guard and has already told its failure, so
        // returning is enough.
        if (!KeepRecord("load file")) return;
        // Overwrites the bytes in place, so the channel keeps the same record object and
        // references to it stay valid.
        std::ranges::copy(loaded.StoredBytes(), record.StoredBytes().begin());
        // A usable file may still carry a remark, which is shown as a warning once the record has
        // been replaced.
        if (!result.message.empty())
            messages_.ShowMessage(platform::MessageKind::Warning, result.message);
    });
}

void CalibrationPageWidget::StandardCalibrationClick() {
    if (!KeepRecord("standard calibration")) return;
    Guarded("standard calibration", [&] {
        ChannelCalibrationCommands commands(channel_());
        RunStandardCalibration(commands, clock_);
    });
    // The grids are read again whether or not the calibration finished, so they show what the
    // record holds now.
    ShowClick();
}

// Rebuilds the whole mask from all checks instead of flipping one bit. List row i stands for
// kCorrectionItems[i], the order in which BuildAcSheet filled the list. No impedance is
// recalculated until one of the buttons is pressed.
void CalibrationPageWidget::CorrectionCheckClick() {
    std::array<bool, kCorrectionItems.size()> checked{};
    for (std::size_t i = 0; i < checked.size(); ++i)
        checked[i] = corrections_->item(static_cast<int>(i))->checkState() == Qt::Checked;
    mask_ = CorrectionMask(checked);
    maskLabel_->setText(QString::number(mask_));
}
