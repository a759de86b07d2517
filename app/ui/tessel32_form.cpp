/*
 * Builds the window that drives a 32-electrode module and turns its readings into grid text. The
 * constructor lays out the controls and wires them last; range, mode, reference, unit and
 * Initialize go straight to the module, while offsets and reads pass through the click methods.
 * Offsets are validated and converted to a code before they are sent. Single and all-electrode
 * readings are scaled by the checked range and formatted, averages arrive as finished text, and
 * all of them reach the grid through ShowCell.
 */
#include "app/ui/tessel32_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "graph/ui/number_keys.h"
#include "instrument/value_text.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/tkedit.h"
#include "parameters/ui/up_down_box.h"

namespace {

// The box starts at its minimum when that is above 0: setRange(1, 32) moves the default value 0 up
// to 1. It has no parent until its layout belongs to a widget.
QSpinBox* Spin(int min, int max, const char* name) {
    auto* spin = new QSpinBox;
    spin->setRange(min, max);
    spin->setObjectName(name);
    TypeCommasAsPoints(*spin);
    return spin;
}

// An edit limited to -2 to 2 V with three decimals, starting at 0. The click methods call Validate
// before they use what was typed.
TKedit* VoltEdit() {
    auto* edit = new TKedit;
    edit->min_value = -2;
    edit->max_value = 2;
    edit->valueFormat = "0.000";
    edit->Setvalue(0);
    return edit;
}

// The layout may not belong to a widget yet, as with the unit row; the button then gets its parent
// when that layout is added to the window's.
QPushButton* Button(const char* caption, QLayout& layout) {
    auto* button = new QPushButton(caption);
    layout.addWidget(button);
    return button;
}

}  // namespace

TMultiTessel32form::TMultiTessel32form(ITessel32Module& module, platform::IClock& clock,
                                       QWidget* parent)
    : QDialog(parent), module_(module), clock_(clock) {
    setObjectName("MultiTessel32form");
    setWindowTitle("MultiTessel32 control");
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;

    auto* rangeBox = new QGroupBox("Current range");
    rangeBox->setObjectName("CRRadioGroup");
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    ranges_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < kTessel32Ranges.size(); ++i) {
        auto* radio = new QRadioButton(kTessel32Ranges[i]);
        ranges_->addButton(radio, static_cast<int>(i));
        rangeLayout->addWidget(radio);
    }
    // The last range starts checked, so Scaled has a range id to work with from the first reading.
    // setChecked does not emit idClicked, so opening the window sends no range to the module.
    ranges_->button(static_cast<int>(kTessel32Ranges.size()) - 1)->setChecked(true);
    left->addWidget(rangeBox);

    auto* modeBox = new QGroupBox("Mode");
    auto* modeLayout = new QVBoxLayout(modeBox);
    modes_ = new QButtonGroup(this);
    for (const char* item : {"E vs RE", "E vs WEbase"}) {
        auto* radio = new QRadioButton(item);
        // The count is taken before the button is added, giving ids 0 and 1 in list order; the
        // mode handler relies on them.
        modes_->addButton(radio, modes_->buttons().size());
        modeLayout->addWidget(radio);
    }
    left->addWidget(modeBox);

    referenceMode_ = new QCheckBox("Set refereence mode");
    left->addWidget(referenceMode_);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel("Unit"));
    // Each new position selects the unit on the module, so the position is only stepped, and
    // Return, which a spin box otherwise reports as a new value, selects nothing.
    unit_ = new UpDownBox;
    unit_->setRange(0, 7);
    unit_->setObjectName("UpDown3");
    unit_->setKeyboardTracking(false);
    unitRow->addWidget(unit_);
    auto* initialize = Button("Initialize", *unitRow);
    left->addLayout(unitRow);
    left->addStretch();
    // Only here do the widgets of the left column, including the nested unit row, become children
    // of the window, which then owns them.
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* offsetBox = new QGroupBox("Apply offset");
    auto* offsetLayout = new QGridLayout(offsetBox);
    offsetChannel_ = Spin(1, 32, "UpDown1");
    offset_ = VoltEdit();
    allOffset_ = VoltEdit();
    auto* applyOne = new QPushButton("Apply");
    auto* applyAll = new QPushButton("Apply");
    offsetLayout->addWidget(new QLabel("channel"), 0, 0);
    offsetLayout->addWidget(offsetChannel_, 0, 1);
    offsetLayout->addWidget(offset_, 0, 2);
    offsetLayout->addWidget(new QLabel("V"), 0, 3);
    offsetLayout->addWidget(applyOne, 0, 4);
    offsetLayout->addWidget(new QLabel("All channels"), 1, 0, 1, 2);
    offsetLayout->addWidget(allOffset_, 1, 2);
    offsetLayout->addWidget(new QLabel("V"), 1, 3);
    offsetLayout->addWidget(applyAll, 1, 4);
    right->addWidget(offsetBox);

    // One caption row and eight electrode rows: 8 * 4 = 32 cells. Both headers are hidden, so row
    // 0 takes their place.
    grid_ = new QTableWidget(9, 4);
    grid_->setObjectName("Tessel32grid");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    for (int c = 0; c < 4; ++c)
        grid_->setItem(0, c, new QTableWidgetItem(kTessel32Columns[static_cast<std::size_t>(c)]));
    grid_->setMinimumHeight(230);
    right->addWidget(grid_, 1);

    auto* readBox = new QGroupBox("Read current");
    auto* readLayout = new QHBoxLayout(readBox);
    readChannel_ = Spin(1, 32, "UpDown2");
    readLayout->addWidget(readChannel_);
    auto* readOne = Button("Read", *readLayout);
    readLayout->addWidget(new QLabel("All channels"));
    auto* readAll = Button("Read", *readLayout);
    auto* averages = Button("Readaverages", *readLayout);
    right->addWidget(readBox);
    columns->addLayout(right, 1);

    connect(ranges_, &QButtonGroup::idClicked, this,
            [this](int item) { module_.SetCurrentRange(static_cast<std::uint8_t>(item)); });
    // The id is inverted on its way to the module: "E vs RE" (0) sends 1, "E vs WEbase" (1) sends
    // 0.
    connect(modes_, &QButtonGroup::idClicked, this,
            [this](int item) { module_.SetOffsetMode(item == 0 ? 1 : 0); });
    connect(referenceMode_, &QCheckBox::clicked, this,
            [this](bool on) { module_.SetReferenceMode(on); });
    connect(unit_, &QSpinBox::valueChanged, this,
            [this](int unit) { module_.SelectUnit(static_cast<std::uint8_t>(unit)); });
    connect(initialize, &QPushButton::clicked, this, [this] { module_.Initialize(); });
    connect(applyOne, &QPushButton::clicked, this, &TMultiTessel32form::ApplyOffsetClick);
    connect(applyAll, &QPushButton::clicked, this, &TMultiTessel32form::ApplyAllOffsetsClick);
    connect(readOne, &QPushButton::clicked, this, &TMultiTessel32form::ReadOneClick);
    connect(readAll, &QPushButton::clicked, this, &TMultiTessel32form::ReadAllClick);
    connect(averages, &QPushButton::clicked, this, &TMultiTessel32form::ReadAveragesClick);
    KeepEnterFromButtons(*this);
}

// An entry that fails validation sends nothing. The channel comes from a box limited to 1 to 32,
// so this method cannot send the 0 that addresses all channels.
void TMultiTessel32form::ApplyOffsetClick() {
    if (!offset_->Validate()) return;
    module_.SetOffset(offsetChannel_->value(), Tessel32OffsetCode(offset_->TypedValue()));
}

// Channel 0 stands for all channels here, so one call replaces 32.
void TMultiTessel32form::ApplyAllOffsetsClick() {
    if (!allOffset_->Validate()) return;
    module_.SetOffset(0, Tessel32OffsetCode(allOffset_->TypedValue()));
}

// The divisor is ten to the power of the checked button's id: with id 3, a reading of 0.001 gives
// 0.001 / 1000 = 0.000001. Checking another range changes later readings, not texts already in the
// grid.
long double TMultiTessel32form::Scaled(long double current) const {
    return current / std::pow(10.0L, ranges_->checkedId());
}

// An electrode without a cell is ignored. The table owns the new item and deletes the one it
// replaces.
void TMultiTessel32form::ShowCell(int electrode, const std::string& text) {
    const std::optional<Tessel32Cell> cell = Tessel32CellOf(electrode);
    if (!cell) return;
    // Row 0 holds the column captions.
    grid_->setItem(cell->row + 1, cell->column, new QTableWidgetItem(QString::fromStdString(text)));
}

// The text goes to the cell of the electrode the module reports, not to the one in the box.
// Without a reading the grid keeps its old text.
void TMultiTessel32form::ReadOneClick() {
    const auto reading = module_.ReadElectrode(readChannel_->value());
    if (!reading) return;
    std::string text;
    I_config::FormatCurrent(text, static_cast<double>(Scaled(reading->second)));
    ShowCell(reading->first, text);
}

// Index 0 is electrode 1, hence the + 1 for ShowCell. Cells beyond the returned list keep their
// old text.
void TMultiTessel32form::ReadAllClick() {
    const std::vector<Tessel32Current> currents = module_.ReadAllElectrodes();
    for (std::size_t e = 0; e < currents.size(); ++e) {
        std::string text;
        I_config::FormatCurrent(text, static_cast<double>(Scaled(currents[e].amperes)));
        // A saturated word gives the end of the span, not the current: it carries the mark the
        // direct page shows for a current overload.
        if (currents[e].overload) text += " Iovl";
        ShowCell(static_cast<int>(e) + 1, text);
    }
}

// The texts are shown as returned, without Scaled or FormatCurrent; entry 0 goes to electrode 1.
void TMultiTessel32form::ReadAveragesClick() {
    const std::vector<std::string> texts = ReadChannelAverages(module_, clock_);
    for (std::size_t n = 0; n < texts.size(); ++n) ShowCell(static_cast<int>(n) + 1, texts[n]);
}
