/*
 * Builds the offsets dialog and writes its choices straight into the child rows of the list
 * parameter. LoadFromParameter has to run first, because the handlers change nothing while no list
 * is set. The radio buttons decide how many rows exist; both "Apply" buttons go through
 * WriteOffsets, which fills the existing rows and redraws the grid. EditOffsetList runs one dialog
 * from load to close, and RegisterOffsetsDialog makes it reachable by list type.
 */
#include "parameters/ui/telistdialogform.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "parameters/g_database.h"
#include "parameters/list_parameter.h"
#include "parameters/offset_list_rules.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"

namespace {

constexpr std::uint8_t kOffsetListType = 0;

// Makes a field limited to -2 .. 2 and shown with four decimals. The limits belong to the field
// alone, so the click handlers call Validate before they use its value.
TKedit* OffsetEdit(const char* name, long double start, QWidget* parent) {
    auto* edit = new TKedit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->min_value = -2;
    edit->max_value = 2;
    edit->valueFormat = "#0.0000";
    edit->Setvalue(start);
    return edit;
}

}  // namespace

TElistdialogForm::TElistdialogForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define MultiTessel32 offsets"));

    auto* radioGroup = new QGroupBox(QStringLiteral("Select offsets"), this);
    noOffsets_ = new QRadioButton(QStringLiteral("no offsets"), radioGroup);
    allOffsets_ = new QRadioButton(QStringLiteral("32 offset values"), radioGroup);
    auto* radioLayout = new QVBoxLayout(radioGroup);
    radioLayout->addWidget(noOffsets_);
    radioLayout->addWidget(allOffsets_);
    // clicked reports the user's clicks but not setChecked, so LoadFromParameter can preset a
    // button without resizing the list it is loading.
    connect(noOffsets_, &QRadioButton::clicked, this, &TElistdialogForm::offsetRadioGroupClick);
    connect(allOffsets_, &QRadioButton::clicked, this, &TElistdialogForm::offsetRadioGroupClick);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new Tmulticolparametergrid(left);
    leftLayout->addWidget(radioGroup);
    leftLayout->addWidget(grid_, 1);

    auto* single = new QGroupBox(QStringLiteral("Single value offset"), this);
    Kedit1_ = OffsetEdit("Kedit1", 0, single);
    auto* apply1 = new QPushButton(QStringLiteral("Apply"), single);
    apply1->setObjectName(QStringLiteral("Button1"));
    auto* singleLayout = new QHBoxLayout(single);
    singleLayout->addWidget(Kedit1_);
    singleLayout->addWidget(new QLabel(QStringLiteral("V"), single));
    singleLayout->addWidget(apply1);
    connect(apply1, &QPushButton::clicked, this, &TElistdialogForm::Button1Click);

    auto* ramp = new QGroupBox(QStringLiteral("Linear distribution"), this);
    Kedit2_ = OffsetEdit("Kedit2", -1, ramp);
    Kedit3_ = OffsetEdit("Kedit3", 1, ramp);
    auto* apply2 = new QPushButton(QStringLiteral("Apply"), ramp);
    apply2->setObjectName(QStringLiteral("Button2"));
    auto* rampLayout = new QGridLayout(ramp);
    rampLayout->addWidget(new QLabel(QStringLiteral("offset[1]"), ramp), 0, 0);
    rampLayout->addWidget(Kedit2_, 0, 1);
    rampLayout->addWidget(new QLabel(QStringLiteral("offset[32]"), ramp), 1, 0);
    rampLayout->addWidget(Kedit3_, 1, 1);
    rampLayout->addWidget(apply2, 2, 1);
    connect(apply2, &QPushButton::clicked, this, &TElistdialogForm::Button2Click);

    auto* closeGroup = new QGroupBox(this);
    auto* close = new QPushButton(QStringLiteral("Close"), closeGroup);
    close->setObjectName(QStringLiteral("Button4"));
    auto* closeLayout = new QHBoxLayout(closeGroup);
    closeLayout->addWidget(close);
    // The edits are already in the list, so closing has nothing to store, and leaving with Escape
    // keeps them just the same.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(single);
    right->addWidget(ramp);
    right->addStretch(1);
    right->addWidget(closeGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addLayout(right);
    resize(460, 520);
    KeepEnterFromButtons(*this);
}

// Binds the grid to the list's own child rows, then checks the button that fits the row count: 0
// rows give "no offsets", 1 or more give "32 offset values". The list is not resized here.
void TElistdialogForm::LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list) {
    set_ = &set;
    list_ = &list;
    grid_->Setparametersource(&ChildList(list));
    setWindowTitle(QString::fromStdString(list.Working.Name));
    (list.Working.Rows >= 1 ? allOffsets_ : noOffsets_)->setChecked(true);
}

void TElistdialogForm::offsetRadioGroupClick() {
    if (list_ == nullptr) return;
    // The row count itself records the choice: kOffsetCount rows for offsets, 0 for none.
    ResizeListParameter(*list_, allOffsets_->isChecked() ? kOffsetCount : 0);
    grid_->RefreshParameterGrid();
}

// valueOf receives the 1-based row number and returns the value for that row. With "no offsets"
// selected nothing is written, so "Apply" cannot bring rows back.
template <class ValueOf>
void TElistdialogForm::WriteOffsets(ValueOf valueOf) {
    if (list_ == nullptr || !allOffsets_->isChecked()) return;
    Tdynamiclistparameters& rows = ChildList(*list_);
    // The list may hold fewer rows than kOffsetCount, and the loop must not run past them.
    const std::int32_t count = std::min(kOffsetCount, rows.RowCount());
    for (std::int32_t i = 1; i <= count; ++i) rows.Items(1, i).Working.Value = valueOf(i);
    rows.RebuildIndex();
    grid_->RefreshParameterGrid();
}

// Uses the same value for every row; a field that fails validation leaves the list as it was.
void TElistdialogForm::Button1Click() {
    if (!Kedit1_->Validate()) return;
    const auto value = static_cast<double>(Kedit1_->value());
    WriteOffsets([&](std::int32_t) { return value; });
}

void TElistdialogForm::Button2Click() {
    if (!Kedit2_->Validate() || !Kedit3_->Validate()) return;
    const auto ramp = OffsetRamp(Kedit2_->value(), Kedit3_->value());
    // Rows count from 1 but the ramp from 0: row 1 takes ramp[0] and row 32 takes ramp[31].
    WriteOffsets([&](std::int32_t i) { return static_cast<double>(ramp[i - 1]); });
}

// The dialog lives on the stack and exec blocks, so its pointers to set and list are gone before
// the caller continues.
void EditOffsetList(Tmethodparameters& set, Tmethodparameter& list) {
    TElistdialogForm dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(set, list);
    dialog.exec();
}

void RegisterOffsetsDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterListDialog(kOffsetListType, EditOffsetList);
}
