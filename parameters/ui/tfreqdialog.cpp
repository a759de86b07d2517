/*
 * Builds the frequency dialog and keeps the "freq" and "amp" columns of a list in step with a few
 * scan settings. LoadFromParameter fills the fields from the first and last rows and the mode from
 * "Mconfig". After that, validated fields, "Apply", decade choices and the switch to multi sine
 * lead to GenerateFrequencies, which resizes the list, overwrites both columns, redraws the grid
 * and stores the mode bits. The Hz fields and Kedit4_ are the common source for both panels; the
 * multi-sine controls are copied to and from them. For current-controlled techniques the fields
 * show mA while the rows hold A.
 */
#include "parameters/ui/tfreqdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <vector>

#include "parameters/frequency_list_rules.h"
#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "parameters/list_parameter.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/range_choice.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "platform/rounding.h"

namespace {

constexpr std::uint8_t kPotentialFrequencies = 4;
constexpr std::uint8_t kCurrentFrequencies = 5;
constexpr std::int32_t kFreqCurrentControlledBit = 1;
// These three are bits of "Mconfig"; single sine has no bit and is the state with neither
// kMultisineBit nor kDualsineBit set.
constexpr std::int32_t kManualBit = 1;
constexpr std::int32_t kMultisineBit = 2;
constexpr std::int32_t kDualsineBit = 4;
constexpr std::int32_t kDefaultPerDecade = 5;
// Factor between amperes in the rows and milliamperes in the fields.
constexpr long double kMilli = 1000;

// Shared by the frequency, count and amplitude fields, which differ in range, format and start
// value.
TKedit* FrequencyEdit(const char* name, long double min, long double max, const char* format,
                      long double start, QWidget* parent) {
    auto* edit = new TKedit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->min_value = min;
    edit->max_value = max;
    edit->valueFormat = format;
    edit->Setvalue(start);
    return edit;
}

// The button is merely checkable; that one mode excludes the others comes from the button group in
// the constructor.
QToolButton* ModeButton(const char* caption, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(caption));
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// Both decade boxes get the same items in the same order, so their indexes can be compared and
// subtracted. The length is passed because a string_view need not end in a null character.
QComboBox* DecadeBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (std::string_view text : kDecadeTexts)
        box->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return box;
}

}  // namespace

Tfreqdialog::Tfreqdialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit frequencies"));

    auto* toolBar = new QWidget(this);
    singlesineToolButton_ = ModeButton("Single sine", toolBar);
    multisineToolButton_ = ModeButton("Multi sine", toolBar);
    FEMToolButton_ = ModeButton("Dual sine", toolBar);
    singlesineToolButton_->setChecked(true);
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    auto* toolLayout = new QHBoxLayout(toolBar);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    for (QToolButton* button : {singlesineToolButton_, multisineToolButton_, FEMToolButton_}) {
        modes->addButton(button);
        toolLayout->addWidget(button);
        // clicked is not emitted by setChecked, so LoadFromParameter can set the mode and call
        // SetMultisineMode itself at the right moment.
        connect(button, &QToolButton::clicked, this, &Tfreqdialog::multisineToolButtonClick);
    }
    femattentionLabel_ =
        new QLabel(QStringLiteral("EFM applies 2x and 5x base frequency"), toolBar);
    femattentionLabel_->setStyleSheet(QStringLiteral("color: red"));
    femattentionLabel_->hide();
    toolLayout->addWidget(femattentionLabel_);
    toolLayout->addStretch(1);

    // The upper panel; the multi-sine panel takes its place in multi-sine mode.
    auto* upper = new QStackedWidget(this);
    auto* scanPanel = new QWidget(upper);
    Label3_ = new QLabel(QStringLiteral("N frequencies"), scanPanel);
    Kedit3_ = FrequencyEdit("Kedit3", 1, kMaxFrequencies, "#0.", 5, scanPanel);
    auto* scan = new QGroupBox(QStringLiteral("Frequency scan"), scanPanel);
    Kedit1_ = FrequencyEdit("Kedit1", 1e-05L, 1e7L, "#0.#####", 10000, scan);
    Kedit2_ = FrequencyEdit("Kedit2", 1e-05L, 1e7L, "#0.#####", 100, scan);
    Kedit4_ = FrequencyEdit("Kedit4", 0.0001L, 1, "0.0#######", 0.01L, scan);
    Label7_ = new QLabel(QStringLiteral("V"), scan);
    auto* scanLayout = new QGridLayout(scan);
    scanLayout->addWidget(new QLabel(QStringLiteral("Start"), scan), 0, 0);
    scanLayout->addWidget(Kedit1_, 0, 1);
    scanLayout->addWidget(new QLabel(QStringLiteral("Hz"), scan), 0, 2);
    scanLayout->addWidget(new QLabel(QStringLiteral("End"), scan), 1, 0);
    scanLayout->addWidget(Kedit2_, 1, 1);
    scanLayout->addWidget(new QLabel(QStringLiteral("Hz"), scan), 1, 2);
    scanLayout->addWidget(new QLabel(QStringLiteral("Amplitude"), scan), 2, 0);
    scanLayout->addWidget(Kedit4_, 2, 1);
    scanLayout->addWidget(Label7_, 2, 2);
    manualCheckBox_ = new QCheckBox(QStringLiteral("Manual override"), scanPanel);
    ampScanButton_ = new QPushButton(QStringLiteral("Amp.Scan"), scanPanel);
    ampScanButton_->hide();
    auto* perDecade = new QGroupBox(QStringLiteral("Frequencies each decade"), scanPanel);
    Kedit5_ = FrequencyEdit("Kedit5", 1, 128, "#0.", kDefaultPerDecade, perDecade);
    auto* apply = new QPushButton(QStringLiteral("Apply"), perDecade);
    auto* perDecadeLayout = new QHBoxLayout(perDecade);
    perDecadeLayout->addWidget(Kedit5_);
    perDecadeLayout->addWidget(apply);
    auto* close = new QPushButton(QStringLiteral("Close"), scanPanel);
    auto* scanPanelLayout = new QGridLayout(scanPanel);
    scanPanelLayout->addWidget(Label3_, 0, 0);
    scanPanelLayout->addWidget(Kedit3_, 0, 1);
    scanPanelLayout->addWidget(scan, 1, 0, 3, 2);
    scanPanelLayout->addWidget(manualCheckBox_, 0, 2);
    scanPanelLayout->addWidget(ampScanButton_, 1, 2);
    scanPanelLayout->addWidget(perDecade, 2, 2);
    scanPanelLayout->addWidget(close, 3, 2);

    multifreqPanel_ = new QWidget(upper);
    startfreqComboBox_ = DecadeBox(multifreqPanel_);
    endfreqComboBox_ = DecadeBox(multifreqPanel_);
    Kedit8_ = FrequencyEdit("Kedit8", 0.0001L, 1, "0.0#######", 0.01L, multifreqPanel_);
    Label13_ = new QLabel(QStringLiteral("V"), multifreqPanel_);
    auto* close3 = new QPushButton(QStringLiteral("Close"), multifreqPanel_);
    auto* multiLayout = new QGridLayout(multifreqPanel_);
    multiLayout->addWidget(new QLabel(QStringLiteral("Start"), multifreqPanel_), 0, 0);
    multiLayout->addWidget(startfreqComboBox_, 0, 1);
    multiLayout->addWidget(new QLabel(QStringLiteral("End"), multifreqPanel_), 1, 0);
    multiLayout->addWidget(endfreqComboBox_, 1, 1);
    multiLayout->addWidget(new QLabel(QStringLiteral("Amplitude"), multifreqPanel_), 2, 0);
    multiLayout->addWidget(Kedit8_, 2, 1);
    multiLayout->addWidget(Label13_, 2, 2);
    multiLayout->addWidget(close3, 3, 2);
    multiLayout->setRowStretch(4, 1);
    // The first widget added to a stack becomes the current one, so the scan panel shows until
    // SetMultisineMode switches.
    upper->addWidget(scanPanel);
    upper->addWidget(multifreqPanel_);

    grid_ = new Tmulticolparametergrid(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(upper);
    layout->addWidget(grid_, 1);
    resize(520, 560);

    // Kedit5_ is left out on purpose of this loop's effect: a new number per decade waits for
    // "Apply".
    for (TKedit* edit : {Kedit3_, Kedit1_, Kedit2_, Kedit4_, Kedit8_})
        edit->onvalidateEvent = [this](NumericEditValue&) { Kedit3Change(); };
    connect(apply, &QPushButton::clicked, this, &Tfreqdialog::Button2Click);
    // Both panels have their own "Close". The rows are edited in place, so accept has no values to
    // carry over.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(close3, &QPushButton::clicked, this, &QDialog::accept);
    connect(manualCheckBox_, &QCheckBox::clicked, this, &Tfreqdialog::manualCheckBoxClick);
    connect(ampScanButton_, &QPushButton::clicked, this, &Tfreqdialog::ampScanButtonClick);
    connect(startfreqComboBox_, &QComboBox::activated, this, &Tfreqdialog::startfreqComboBoxChange);
    connect(endfreqComboBox_, &QComboBox::activated, this, &Tfreqdialog::endfreqComboBoxChange);
    KeepEnterFromButtons(*this);
}

// Order matters here: currentControlled_ and the check box must be set before SetMultisineMode,
// because in multi-sine mode that call already regenerates the rows and rewrites the mode bits
// from the controls.
void Tfreqdialog::LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list) {
    set_ = &set;
    list_ = &list;
    Tdynamiclistparameters& rows = ChildList(list);
    grid_->Setparametersource(&rows);
    // The grid gives a table's name column 40 pixels, which cuts "freq[255]".
    grid_->setColumnWidth(0,
                          grid_->fontMetrics().horizontalAdvance(QStringLiteral("freq[255]")) + 8);
    Label3_->setText(QString::fromStdString(list.Working.Name));
    const std::int32_t count = list.Working.Rows;
    Kedit3_->Setvalue(count);
    currentControlled_ =
        (set.ParamByName("Dconfig").Working.IntValue & kFreqCurrentControlledBit) != 0;
    const std::int32_t mconfig = set.ParamByName("Mconfig").Working.IntValue;
    manualCheckBox_->setChecked((mconfig & kManualBit) != 0);
    // An empty list, or a table shorter than its stated count, has no usable first and last row;
    // the frequency and amplitude fields then keep their start values.
    if (count > 0 && rows.RowCount() >= count) {
        rows.RebuildIndex();
        const std::int32_t freq = ColumnIndex(rows, "freq");
        const std::int32_t amp = ColumnIndex(rows, "amp");
        // Column index 0 stands for a column that was not found; valid columns count from 1.
        if (freq != 0 && amp != 0) {
            Kedit1_->Setvalue(rows.Items(freq, 1).Working.Value);
            // A stored 0.001 A is shown as 1 mA; a potential amplitude is shown unchanged.
            Kedit4_->Setvalue(rows.Items(amp, 1).Working.Value * (currentControlled_ ? kMilli : 1));
            Kedit2_->Setvalue(rows.Items(freq, count).Working.Value);
            startfreqComboBox_->setCurrentIndex(DecadeIndex(Kedit1_->value()));
            endfreqComboBox_->setCurrentIndex(DecadeIndex(Kedit2_->value()));
            Kedit8_->Setvalue(Kedit4_->value());
        }
    }
    multisineToolButton_->setChecked((mconfig & kMultisineBit) != 0);
    // If both bits are set, multi sine wins. The group is exclusive, so at most one of the buttons
    // stays checked.
    FEMToolButton_->setChecked((mconfig & kDualsineBit) != 0 && !multisineToolButton_->isChecked());
    if (!multisineToolButton_->isChecked() && !FEMToolButton_->isChecked())
        singlesineToolButton_->setChecked(true);
    SetMultisineMode(multisineToolButton_->isChecked());
    if (currentControlled_) SetCurrentUnits();
    UpdatePerDecade();
    femattentionLabel_->setVisible(FEMToolButton_->isChecked());
    ampScanButton_->setVisible(manualCheckBox_->isChecked());
}

bool Tfreqdialog::Multisine() const { return multisineToolButton_->isChecked(); }

// Returns the amplitude in the rows' unit, so 5 mA becomes 0.005 A. In multi-sine mode the visible
// field is Kedit8_, and it is first copied to Kedit4_, which therefore holds the latest value when
// the mode changes.
long double Tfreqdialog::RowAmplitude() {
    if (Multisine()) Kedit4_->Setvalue(Kedit8_->value());
    return Kedit4_->value() / (currentControlled_ ? kMilli : 1);
}

// Overwrites the rows from the fields, including cells edited by hand. Callers that must respect
// "Manual override" check it themselves, as Kedit3Change does.
void Tfreqdialog::GenerateFrequencies() {
    if (list_ == nullptr) return;
    const long double amplitude = RowAmplitude();
    const std::int32_t count = platform::RoundToI32(Kedit3_->value());
    const FrequencyList plan =
        GenerateFrequencyList(Kedit1_->value(), Kedit2_->value(), count, Multisine(),
                              startfreqComboBox_->currentIndex(), endfreqComboBox_->currentIndex());
    // The list follows the size of the generated plan, which need not equal the count asked for;
    // this also keeps the index i - 1 below inside the plan.
    const auto rows = static_cast<std::int32_t>(plan.Frequencies.size());
    ResizeListParameter(*list_, rows);
    Tdynamiclistparameters& list = ChildList(*list_);
    const std::int32_t freq = ColumnIndex(list, "freq");
    const std::int32_t amp = ColumnIndex(list, "amp");
    for (std::int32_t i = 1; i <= rows && freq != 0 && amp != 0; ++i) {
        p_parrecord& frequency = list.Items(freq, i).Working;
        frequency.Value = static_cast<double>(plan.Frequencies[static_cast<std::size_t>(i - 1)]);
        // The number format travels with the record, so it has to be written to each row along
        // with the value.
        frequency.Format = plan.Format;
        list.Items(amp, i).Working.Value = static_cast<double>(amplitude);
    }
    list.RebuildIndex();
    grid_->RefreshParameterGrid();
    WriteModeBits();
}

// Clears the three mode bits and sets them again from the controls; other bits of "Mconfig"
// survive. For example, 9 with multi sine checked and manual off becomes 8 after the mask and 10
// after kMultisineBit is added.
void Tfreqdialog::WriteModeBits() {
    if (set_ == nullptr) return;
    std::int32_t& mconfig = set_->ParamByName("Mconfig").Working.IntValue;
    mconfig &= ~(kManualBit | kMultisineBit | kDualsineBit);
    if (manualCheckBox_->isChecked()) mconfig |= kManualBit;
    if (multisineToolButton_->isChecked()) mconfig |= kMultisineBit;
    if (FEMToolButton_->isChecked()) mconfig |= kDualsineBit;
}

void Tfreqdialog::Kedit3Change() {
    // shown stays false while the dialog is being loaded, so a validation event at that time
    // cannot replace the stored rows.
    if (shown && !manualCheckBox_->isChecked()) GenerateFrequencies();
}

// Turns frequencies per decade into a total count for the span between Kedit1_ and Kedit2_.
void Tfreqdialog::Button2Click() {
    const std::int32_t perDecade = platform::RoundToI32(Kedit5_->value());
    const std::int64_t count =
        FrequencyCountForDecades(perDecade, Kedit1_->value(), Kedit2_->value());
    // Checked before Kedit3_ is touched: on refusal this method leaves both the count and the rows
    // as they were.
    if (count > kMaxFrequencies) {
        ProgramParameterFramework().ShowMessage(
            "Number of frequencies too large, must be smaller than 256");
        return;
    }
    Kedit3_->Setvalue(static_cast<long double>(count));
    GenerateFrequencies();
}

// Works back from the count to a number per decade. In a normal scan, 10000 Hz to 100 Hz spans |4
// - 2| = 2 decades; in multi-sine mode one step in the drop-downs counts as one decade. The
// absolute value allows scans in either direction.
void Tfreqdialog::UpdatePerDecade() {
    const long double decades =
        Multisine()
            ? std::abs(startfreqComboBox_->currentIndex() - endfreqComboBox_->currentIndex())
            : std::fabs(std::log10(Kedit1_->value()) - std::log10(Kedit2_->value()));
    Kedit5_->Setvalue(FrequenciesPerDecade(platform::RoundToI32(Kedit3_->value()), decades));
}

// Copies the scan fields into the multi-sine controls in both directions of the switch. Turning
// the mode on also resets the density to kDefaultPerDecade and regenerates the rows; turning it
// off leaves the rows alone.
void Tfreqdialog::SetMultisineMode(bool on) {
    startfreqComboBox_->setCurrentIndex(DecadeIndex(Kedit1_->value()));
    endfreqComboBox_->setCurrentIndex(DecadeIndex(Kedit2_->value()));
    Kedit8_->Setvalue(Kedit4_->value());
    if (on) {
        Kedit5_->Setvalue(kDefaultPerDecade);
        Button2Click();
        GenerateFrequencies();
    }
    // Neither the stack nor the scan panel is kept as a member. The stack is found as the parent
    // of multifreqPanel_ and the scan panel as the parent of Label3_, so moving either widget to
    // another parent would make the cast or the page wrong.
    static_cast<QStackedWidget*>(multifreqPanel_->parentWidget())
        ->setCurrentWidget(on ? multifreqPanel_ : Label3_->parentWidget());
    // Multi-sine rows come from the generator, so the grid is locked while that mode is on.
    grid_->noedit = on;
}

void Tfreqdialog::multisineToolButtonClick() {
    femattentionLabel_->setVisible(FEMToolButton_->isChecked());
    SetMultisineMode(Multisine());
}

// A new start or end decade changes the span, so the count is worked out again from the default
// density before the rows are rebuilt.
void Tfreqdialog::DecadeChosen() {
    Kedit5_->Setvalue(kDefaultPerDecade);
    Button2Click();
    GenerateFrequencies();
}

void Tfreqdialog::startfreqComboBoxChange(int index) {
    // Kedit1_ must be updated before DecadeChosen, because Button2Click takes the span from the Hz
    // fields and not from the drop-downs.
    Kedit1_->Setvalue(DecadeFrequency(index));
    DecadeChosen();
}

void Tfreqdialog::endfreqComboBoxChange(int index) {
    Kedit2_->Setvalue(DecadeFrequency(index));
    DecadeChosen();
}

// Just shows or hides the scan button; the bit in "Mconfig" follows at the next WriteModeBits.
void Tfreqdialog::manualCheckBoxClick() {
    ampScanButton_->setVisible(manualCheckBox_->isChecked());
}

// Needs set_ and list_, since the current range comes from the method and its limits go into the
// list's rows.
void Tfreqdialog::SetCurrentUnits() {
    Label7_->setText(QStringLiteral("mA"));
    Label13_->setText(QStringLiteral("mA"));
    ApplyCurrentRange(set_->ParamByName("Current Range").Working.Index);
}

// Fits the amplitude fields and the "amp" column to one current range.
void Tfreqdialog::ApplyCurrentRange(std::int32_t range) {
    const long double fullScale = ActiveInstrumentFacts().CurrentRangeFullScale(
        static_cast<std::uint8_t>(std::clamp(range, 0, 255)));
    for (TKedit* edit : {Kedit4_, Kedit8_}) {
        edit->max_value = fullScale * kMilli;
        // The full scale in A, taken unchanged as a number of mA, is a thousandth of the range. A
        // full scale of 0.001 A thus allows 0.001 .. 1 mA.
        edit->min_value = fullScale;
    }
    Tdynamiclistparameters& list = ChildList(*list_);
    const std::int32_t prefix = CurrentRangePrefix(range);
    ForEachColumnRecord(list, "amp", [&](p_parrecord& amp) {
        // The rows hold amperes, so their limit is the unscaled full scale; the prefix affects the
        // unit and not this number.
        amp.Max = static_cast<double>(fullScale);
        amp.Prefix = prefix;
    });
    list.RebuildIndex();
    grid_->RefreshParameterGrid();
}

// Turns the list into an amplitude scan at one frequency: the end is set to the start, the rows
// are generated, and their equal amplitudes are then replaced by the scanned ones.
void Tfreqdialog::ampScanButtonClick() {
    if (list_ == nullptr) return;
    Kedit2_->Setvalue(Kedit1_->value());
    GenerateFrequencies();
    // With the box checked, a later field validation does not regenerate the rows and wipe out the
    // scan.
    manualCheckBox_->setChecked(true);
    const long double amplitude = RowAmplitude();
    // Taken after GenerateFrequencies so that the number of amplitudes follows the resized list.
    const std::vector<long double> amplitudes = AmplitudeScan(amplitude, list_->Working.Rows);
    Tdynamiclistparameters& list = ChildList(*list_);
    const std::int32_t amp = ColumnIndex(list, "amp");
    for (std::int32_t i = 1; i <= list_->Working.Rows && amp != 0; ++i)
        list.Items(amp, i).Working.Value =
            static_cast<double>(amplitudes[static_cast<std::size_t>(i - 1)]);
    list.RebuildIndex();
    grid_->RefreshParameterGrid();
}

void EditFrequencyList(Tmethodparameters& set, Tmethodparameter& list) {
    Tfreqdialog dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(set, list);
    // Set after loading, so that field validation starts to regenerate rows only from here on.
    dialog.shown = true;
    dialog.exec();
    // Picks up mode or check box changes made since the rows were last generated. It runs however
    // the dialog was closed.
    dialog.WriteModeBits();
}

// Potential and current lists share the dialog; LoadFromParameter picks the unit from "Dconfig".
void RegisterFrequencyDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterListDialog(kPotentialFrequencies, EditFrequencyList);
    dialogs.RegisterListDialog(kCurrentFrequencies, EditFrequencyList);
}
