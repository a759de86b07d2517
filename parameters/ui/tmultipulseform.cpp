/*
 * Edits one pulse definition through a table of number fields and weight boxes, with a delay row
 * and a row per level. The level rows are all built once, and the spin box only shows or hides
 * them. Unlike an in-place editor, the form works on its own controls: LoadFromParameter fills
 * them from the parameter's child set, and StoreToParameter writes them back after the dialog has
 * closed, then has the pulse timing updated. Both find the parameters by name, so the index is
 * rebuilt first.
 */
#include "parameters/ui/tmultipulseform.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/pbuilder.h"
#include "parameters/pulse_builder_rules.h"
#include "parameters/ui/tkedit.h"
#include "parameters/ui/up_down_box.h"

namespace {

constexpr std::uint8_t kPulseDefinitionSetType = 35;
constexpr int kPulseRowHeight = 32;
constexpr int kFixedHeight = 182;
constexpr int kDialogWidth = 400;

// The format must be in place before the value is set: TKedit compares the shown text with the
// formatted value to tell typed text from untouched text.
TKedit* PulseEdit(const QString& name, long double min, long double max, const char* format,
                  long double start, QWidget* parent) {
    auto* edit = new TKedit(parent);
    edit->setObjectName(name);
    edit->min_value = min;
    edit->max_value = max;
    edit->valueFormat = format;
    edit->Setvalue(start);
    return edit;
}

QComboBox* MakeWeightBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The parameters store the index of the chosen item and not its number, so the order is part
    // of the stored data: 0 means +1 and 3 means 0.5. Reordering the items would change the
    // meaning of existing definitions.
    box->addItems({QStringLiteral("+1"), QStringLiteral("-1"), QStringLiteral("0"),
                   QStringLiteral("0.5"), QStringLiteral("-0.5")});
    return box;
}

// One row of the table: its name, then the potential, period and weight columns, each as
// wide as in every other row, so the headings stand above their columns.
void LayOutRow(QWidget* row, QWidget* name, QWidget* potential, QWidget* period, QWidget* weight) {
    row->setFixedHeight(kPulseRowHeight);
    name->setFixedWidth(80);
    potential->setFixedWidth(76);
    period->setFixedWidth(76);
    weight->setFixedWidth(90);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* cell : {name, potential, period, weight}) layout->addWidget(cell);
    layout->addStretch(1);
}

// Builds the parameter name of a level, for example "E" and 2 give "E2".
std::string Numbered(const char* stem, int i) { return stem + std::to_string(i); }

// Takes over text that is still being typed if it passes the field's check; otherwise the last
// accepted value is returned.
double Current(TKedit& edit) { return static_cast<double>(edit.TypedValue()); }

// An item index as the drop-down can show it: -1 (no selection) for one outside its items.
int ShownIndex(const QComboBox& box, std::int32_t index) {
    return index >= 0 && index < box.count() ? index : -1;
}

}  // namespace

TMultipulseForm::TMultipulseForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define MultiPulse detection "));

    UpDown1_ = new UpDownBox(this);
    UpDown1_->setObjectName(QStringLiteral("UpDown1"));
    // Button2Click uses the spin box value to index the period fields, so the upper limit must not
    // exceed kLevelRows.
    UpDown1_->setRange(1, 4);
    UpDown1_->setValue(2);
    auto* levelsRow = new QHBoxLayout;
    levelsRow->addWidget(new QLabel(QStringLiteral("Levels"), this));
    levelsRow->addWidget(UpDown1_);
    levelsRow->addStretch(1);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    auto* Lev0 = new QWidget(this);
    LayOutRow(Lev0, new QLabel(Lev0), new QLabel(QStringLiteral("E /Volt"), Lev0),
              new QLabel(QStringLiteral("Period /ms"), Lev0),
              new QLabel(QStringLiteral("Add to Result"), Lev0));
    rows->addWidget(Lev0);

    auto* Panel3 = new QWidget(this);
    Kedit13_ = PulseEdit(QStringLiteral("Kedit13"), 5, 5000, "#0.#", 100, Panel3);
    // Slot 0 of weights_ belongs to the delay row, so level i has its weight at index i, while its
    // potential and period are at index i - 1.
    weights_[0] = MakeWeightBox(QStringLiteral("ComboBox6"), Panel3);
    // The delay has no potential; an empty widget fills that column so that the period and weight
    // stay under their headings.
    LayOutRow(Panel3, new QLabel(QStringLiteral("Delay Time"), Panel3), new QWidget(Panel3),
              Kedit13_, weights_[0]);
    rows->addWidget(Panel3);

    for (int i = 1; i <= kLevelRows; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("lev%1").arg(i));
        E_[at] = PulseEdit(QStringLiteral("E%1").arg(i), -2, 2, "#0.000#", 0.01, row);
        P_[at] = PulseEdit(QStringLiteral("P%1").arg(i), 1, 200, "#0.#", 5, row);
        weights_[at + 1] = MakeWeightBox(QStringLiteral("ComboBox%1").arg(i), row);
        LayOutRow(row, new QLabel(QStringLiteral("Level[%1]").arg(i), row), E_[at], P_[at],
                  weights_[at + 1]);
        levelRows_[at] = row;
        rows->addWidget(row);
    }

    auto* Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* Button2 = new QPushButton(QStringLiteral("Verify"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* Panel8 = new QHBoxLayout;
    Panel8->addWidget(Button1);
    Panel8->addWidget(Button2);
    Panel8->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(levelsRow);
    layout->addLayout(rows);
    layout->addStretch(1);
    layout->addLayout(Panel8);

    connect(UpDown1_, &QSpinBox::valueChanged, this, [this](int n) { SetLevelRows(n); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TMultipulseForm::Button2Click);
    // The spin box got its start value before the signal was connected, so the rows are set up by
    // hand once.
    SetLevelRows(UpDown1_->value());
}

// Hidden rows keep their values, so lowering the count and raising it again brings the old entries
// back. The fixed height follows the count: 2 levels give 32 * 2 + 182 = 246 pixels, 4 levels give
// 310.
void TMultipulseForm::SetLevelRows(std::int32_t n) {
    for (int i = 1; i <= kLevelRows; ++i)
        levelRows_[static_cast<std::size_t>(i - 1)]->setVisible(i <= n);
    setFixedSize(kDialogWidth, kPulseRowHeight * n + kFixedHeight);
}

void TMultipulseForm::LoadFromParameter(Tmethodparameter& pulseDefinition) {
    pulseDefinition_ = &pulseDefinition;
    // Without a child set the fields keep their start values, and StoreToParameter likewise writes
    // nothing.
    if (!pulseDefinition.ChildSet) return;
    Tmethodparameters& set = *pulseDefinition.ChildSet;
    set.RebuildIndex();
    UpDown1_->setValue(set.ParamByName("Nlevels").Working.IntValue);
    // The spin box clamps the stored count to its range, so the rows follow the box and not the
    // parameter. The call is explicit because valueChanged does not fire when the stored count
    // equals the value already shown.
    SetLevelRows(UpDown1_->value());
    weights_[0]->setCurrentIndex(
        ShownIndex(*weights_[0], set.ParamByName("Xdata0").Working.IntValue));
    Kedit13_->Setvalue(set.ParamByName("DelayTime").Working.Value);
    for (int i = 1; i <= kLevelRows; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        QComboBox& weight = *weights_[at + 1];
        weight.setCurrentIndex(
            ShownIndex(weight, set.ParamByName(Numbered("Xdata", i)).Working.IntValue));
        P_[at]->Setvalue(set.ParamByName(Numbered("t", i)).Working.Value);
        E_[at]->Setvalue(set.ParamByName(Numbered("E", i)).Working.Value);
    }
}

void TMultipulseForm::StoreToParameter() {
    if (pulseDefinition_ == nullptr || !pulseDefinition_->ChildSet) return;
    Tmethodparameters& set = *pulseDefinition_->ChildSet;
    set.RebuildIndex();
    set.ParamByName("Nlevels").Working.IntValue = UpDown1_->value();
    set.ParamByName("Xdata0").Working.IntValue = weights_[0]->currentIndex();
    set.ParamByName("DelayTime").Working.Value = Current(*Kedit13_);
    // All level rows are written, including those hidden by the current count.
    for (int i = 1; i <= kLevelRows; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        set.ParamByName(Numbered("Xdata", i)).Working.IntValue = weights_[at + 1]->currentIndex();
        set.ParamByName(Numbered("t", i)).Working.Value = Current(*P_[at]);
        set.ParamByName(Numbered("E", i)).Working.Value = Current(*E_[at]);
    }
    // Comes last because the timing has to be worked out from the values just stored.
    Pbuilder::UpdatePulseTiming(*pulseDefinition_);
}

// Checks the fields as they stand without storing them in the parameter. Only the periods of the
// levels in use are passed on, together with the delay time; each message gets its own box, and no
// message means no box.
void TMultipulseForm::Button2Click() {
    std::vector<double> periods;
    for (int i = 1; i <= UpDown1_->value(); ++i)
        periods.push_back(Current(*P_[static_cast<std::size_t>(i - 1)]));
    for (const std::string& message : PulseDurationMessages(periods, Current(*Kedit13_)))
        QMessageBox::information(this, windowTitle(), QString::fromStdString(message));
}

void EditPulseDefinition(Tmethodparameter& pulseDefinition) {
    TMultipulseForm dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(pulseDefinition);
    dialog.exec();
    // Runs whatever exec returned, so leaving with Escape stores the fields just as "Close" does.
    // The controls still hold their contents because the dialog object lives until the end of this
    // function.
    dialog.StoreToParameter();
}

// Ties the dialog to groups by their set type, so a parameter group of type 35 is opened with
// EditPulseDefinition.
void RegisterPulseBuilderDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterGroupDialog(kPulseDefinitionSetType, EditPulseDefinition);
}
