/*
 * Builds the levels dialog and edits the rows of a level list in place. LoadFromParameter binds
 * the grid, then derives from the list's name and the method's "Dconfig" whether this is a
 * pretreatment list and whether levels are currents or potentials; the later handlers depend on
 * those two flags. Changes of the row count end in ApplyRowLimits, which renews limits and time
 * unit and redraws the grid. The spin box, Working.Rows and the child rows have to agree, so code
 * that sets the spin box itself blocks its signal. Both ways of closing pass through PointsFit.
 */
#include "parameters/ui/tetimedialogform.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "parameters/level_list_rules.h"
#include "parameters/list_parameter.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/range_choice.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/up_down_box.h"

namespace {

constexpr std::uint8_t kPotentialLevels = 2;
constexpr std::uint8_t kCurrentLevels = 3;
// Bit of "Dconfig" that marks a current-controlled technique.
constexpr std::int32_t kCurrentControlledBit = 1;

}  // namespace

TEtimedialogform::TEtimedialogform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define levels"));

    UpDown1_ = new UpDownBox(this);
    UpDown1_->setRange(0, kMaxLevels);
    UpDown1_->setValue(1);
    unitComboBox1_ = new QComboBox(this);
    // The item's position is the negated time prefix: 0 for s, 1 for ms (prefix -1), 2 for µs
    // (prefix -2). Reordering the items would break that mapping.
    unitComboBox1_->addItems({QStringLiteral("s"), QStringLiteral("ms"), QStringLiteral("µs")});
    insertButton_ = new QPushButton(QStringLiteral("Insert Level"), this);
    DeleteButton_ = new QPushButton(QStringLiteral("Delete Level"), this);

    galvanopanel_ = new QWidget(this);
    ComboBox1_ = new QComboBox(galvanopanel_);
    auto* rangeLayout = new QHBoxLayout(galvanopanel_);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Current range"), galvanopanel_));
    rangeLayout->addWidget(ComboBox1_);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Levels"), this));
    top->addWidget(UpDown1_);
    top->addWidget(new QLabel(QStringLiteral("unit"), this));
    top->addWidget(unitComboBox1_);
    top->addWidget(insertButton_);
    top->addWidget(DeleteButton_);
    top->addStretch(1);

    grid_ = new Tmulticolparametergrid(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(galvanopanel_);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(480, 420);

    // valueChanged also fires when code sets the value, which is why LoadFromParameter and
    // SetLevelCount use a QSignalBlocker. The activated signals below come from user choices
    // alone.
    connect(UpDown1_, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
    connect(unitComboBox1_, &QComboBox::activated, this, [this] { unitComboBox1Change(); });
    connect(ComboBox1_, &QComboBox::activated, this, &TEtimedialogform::ComboBox1Change);
    connect(insertButton_, &QPushButton::clicked, this, &TEtimedialogform::insertButtonClick);
    connect(DeleteButton_, &QPushButton::clicked, this, &TEtimedialogform::DeleteButtonClick);
    connect(close, &QPushButton::clicked, this, &TEtimedialogform::Button1Click);
    KeepEnterFromButtons(*this);
}

// Order matters: list_ and pretreatment_ must be set before Interval is used, and
// currentControlled_ before any call of ApplyRowLimits.
void TEtimedialogform::LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list) {
    set_ = &set;
    list_ = &list;
    grid_->Setparametersource(&ChildList(list));
    setWindowTitle(QString::fromStdString(list.Working.Name));
    pretreatment_ = IsPretreatmentList(list.Working.Name);
    {
        // Without the blocker, setValue would run UpDown1Click and resize the list in the middle
        // of loading, before currentControlled_ is known.
        const QSignalBlocker blocker(UpDown1_);
        if (pretreatment_) UpDown1_->setMaximum(kMaxPretreatmentLevels);
        UpDown1_->setValue(list.Working.Rows);
    }
    // Pretreatment levels are fixed to seconds and do not offer a choice of current range.
    if (pretreatment_) {
        unitComboBox1_->setCurrentIndex(0);
        unitComboBox1_->setEnabled(false);
        galvanopanel_->setEnabled(false);
    } else {
        const std::int32_t prefix = set.ParamByName("Interval time").Working.Prefix;
        // Prefix -1 selects item 1 (ms). Values outside the list are pulled to its ends: -3 gives
        // item 2 (µs), and 1 gives item 0 (s).
        unitComboBox1_->setCurrentIndex(std::clamp(-prefix, 0, 2));
    }
    currentControlled_ = (set.ParamByName("Dconfig").Working.IntValue & kCurrentControlledBit) != 0;
    if (currentControlled_) {
        SetupCurrentRanges();
    } else {
        galvanopanel_->hide();
        ApplyLevelPotentialLimits(list, ActiveInstrumentFacts().MaxPotential());
    }
    ApplyLevelTimeLimits(list, Interval());
    // setCurrentIndex does not emit activated, so the handler is called here to put the shown unit
    // into the rows.
    unitComboBox1Change();
}

// Pretreatment lists use a fixed interval of 1; others read the method's current value on each
// call, so set_ must be loaded.
long double TEtimedialogform::Interval() {
    return pretreatment_ ? 1.0L : set_->ParamByName("Interval time").Working.Value;
}

// Covers all three things a fresh row may lack: time limits, level limits for the technique, and
// the time prefix chosen in the drop-down.
void TEtimedialogform::ApplyRowLimits() {
    ApplyLevelTimeLimits(*list_, Interval());
    if (currentControlled_)
        ApplyCurrentRange(currentRange_);
    else
        ApplyLevelPotentialLimits(*list_, ActiveInstrumentFacts().MaxPotential());
    SetLevelTimePrefix(*list_, -unitComboBox1_->currentIndex());
    grid_->RefreshParameterGrid();
}

// Remembers the range so that ApplyRowLimits can apply it again to rows added later.
void TEtimedialogform::ApplyCurrentRange(std::int32_t range) {
    currentRange_ = range;
    // The clamp comes before the narrowing to 8 bits: 300 becomes 255 instead of wrapping to 44,
    // and -1 becomes 0.
    ApplyLevelCurrentLimits(*list_, range,
                            ActiveInstrumentFacts().CurrentRangeFullScale(
                                static_cast<std::uint8_t>(std::clamp(range, 0, 255))));
    grid_->RefreshParameterGrid();
}

void TEtimedialogform::SetupCurrentRanges() {
    const std::int32_t range = set_->ParamByName("Current Range").Working.Index;
    ApplyCurrentRange(range);
    const RangeChoiceItems choice = LevelCurrentRangeItems(ActiveInstrumentFacts().Facts());
    rangeOffset_ = choice.Offset;
    ComboBox1_->clear();
    for (const std::string& item : choice.Items) ComboBox1_->addItem(QString::fromStdString(item));
    const std::int32_t item = range - rangeOffset_;
    // The drop-down starts at range index rangeOffset_. With an offset of 2, range 5 selects item
    // 3, while range 1 would be item -1 and leaves the box without a selection.
    ComboBox1_->setCurrentIndex(item >= 0 && item < ComboBox1_->count() ? item : -1);
    galvanopanel_->show();
}

void TEtimedialogform::UpDown1Click() {
    if (list_ == nullptr) return;
    // An open cell editor is closed first, since its row may disappear in the resize.
    grid_->CommitEdit();
    ResizeLevels(UpDown1_->value());
}

void TEtimedialogform::ResizeLevels(std::int32_t count) {
    ResizeListParameter(*list_, count);
    ApplyRowLimits();
}

void TEtimedialogform::unitComboBox1Change() {
    if (list_ == nullptr) return;
    SetLevelTimePrefix(*list_, -unitComboBox1_->currentIndex());
    grid_->RefreshParameterGrid();
}

// Reverses the mapping of SetupCurrentRanges: item plus rangeOffset_ is the range index. Here the
// user's choice is also stored in the method; loading only reads it.
void TEtimedialogform::ComboBox1Change(int item) {
    if (list_ == nullptr || item < 0) return;
    const std::int32_t range = item + rangeOffset_;
    ApplyCurrentRange(range);
    set_->ParamByName("Current Range").Working.Index = range;
}

std::int32_t TEtimedialogform::SelectedLevel() const {
    // currentRow counts from 0 and is -1 without a current cell, so adding 1 turns "none" into 0.
    // A row beyond the list's count is treated as none too.
    const int row = grid_->currentRow() + 1;
    return row >= 1 && row <= list_->Working.Rows ? row : 0;
}

// Sets the spin box without running UpDown1Click, whose resize would come on top of the caller's
// own change.
void TEtimedialogform::SetLevelCount(std::int32_t count) {
    const QSignalBlocker blocker(UpDown1_);
    UpDown1_->setValue(count);
}

// With a level selected, a row is inserted at its position; without one the list grows by a row at
// the end. Nothing happens if the open cell cannot be committed or the maximum is reached.
void TEtimedialogform::insertButtonClick() {
    if (list_ == nullptr || !grid_->CommitEdit()) return;
    if (UpDown1_->value() >= UpDown1_->maximum()) return;
    const std::int32_t row = SelectedLevel();
    if (row == 0) {
        SetLevelCount(UpDown1_->value() + 1);
        ResizeLevels(UpDown1_->value());
        return;
    }
    ChildList(*list_).InsertRow(row);
    // The count is kept by hand here because this path bypasses ResizeListParameter. With 3 levels
    // and level 2 selected, Rows becomes 4 and row 2 stays selected.
    list_->Working.Rows += 1;
    SetLevelCount(list_->Working.Rows);
    ApplyRowLimits();
    grid_->SelectRow(row);
}

// Deletes the selected level, or shortens the list by one from the end when none is selected. An
// empty list stays as it is.
void TEtimedialogform::DeleteButtonClick() {
    if (list_ == nullptr || !grid_->CommitEdit()) return;
    const std::int32_t row = SelectedLevel();
    if (row == 0) {
        if (list_->Working.Rows == 0) return;
        SetLevelCount(UpDown1_->value() - 1);
        ResizeLevels(UpDown1_->value());
        return;
    }
    ChildList(*list_).DeleteRow(row);
    list_->Working.Rows -= 1;
    SetLevelCount(list_->Working.Rows);
    ApplyRowLimits();
    // The selection stays at the same position if a level is left there: deleting level 2 of 3
    // selects the new level 2, but deleting level 3 of 3 selects nothing here.
    if (row <= list_->Working.Rows) grid_->SelectRow(row);
}

std::int64_t TEtimedialogform::CountDataPoints() {
    // The leading :: is needed because the member function hides the free function of the same
    // name.
    return ::CountDataPoints(*list_, UpDown1_->value(), Interval());
}

// Commits the open cell first so that its value is counted; a refused cell keeps the dialog open.
// A dialog that was not loaded may close.
bool TEtimedialogform::PointsFit() {
    if (list_ == nullptr) return true;
    if (!grid_->CommitEdit()) return false;
    const auto message =
        DataPointLimitMessage(set_->ParamByName("Dconfig").Working.IntValue, CountDataPoints());
    if (!message) return true;
    ProgramParameterFramework().ShowMessage(*message);
    return false;
}

// accept does not pass through reject, so "Close" needs its own check.
void TEtimedialogform::Button1Click() {
    if (PointsFit()) accept();
}

void TEtimedialogform::reject() {
    if (PointsFit()) QDialog::reject();
}

void EditLevelList(Tmethodparameters& set, Tmethodparameter& list) {
    TEtimedialogform dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(set, list);
    dialog.exec();
}

// One dialog serves both list types, because LoadFromParameter reads from "Dconfig" which kind of
// level it edits.
void RegisterLevelTimeDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterListDialog(kPotentialLevels, EditLevelList);
    dialogs.RegisterListDialog(kCurrentLevels, EditLevelList);
}
