/*
 * Builds the options dialog and moves values between its widgets and an OptionsView. While the two
 * sheets are built, check boxes and number fields are entered in the tables boxes_ and edits_,
 * each with a pointer to the OptionsView member it edits. Fill writes a view into the widgets and
 * keeps it in filled_; Edited reads the widgets back over a copy of filled_. Finish hands both
 * views to CloseOptions, so filled_ must stay the view that the widgets were last filled from. The
 * radio buttons, the unit list and the two spin boxes are outside the tables and are handled by
 * name in Fill and Edited.
 */
#include "app/ui/options_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/calibration_page.h"
#include "graph/ui/number_keys.h"
#include "parameters/ui/tkedit.h"

namespace {

// Made without a parent; the layout it is added to later gives it to the sheet.
QGroupBox* Group(const char* title) { return new QGroupBox(QString::fromUtf8(title)); }

// A caption, the field and its unit in one row of a grid.
void AddRow(QGridLayout& grid, const char* caption, QWidget* field, const char* unit = "") {
    // Rows are appended, so they appear in the order of the calls. An empty QGridLayout already
    // counts one row, which puts the first field in row 1.
    const int row = grid.rowCount();
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setBuddy(field);
    grid.addWidget(label, row, 0);
    grid.addWidget(field, row, 1);
    grid.addWidget(new QLabel(QString::fromUtf8(unit)), row, 2);
}

}  // namespace

TOptionsForm::TOptionsForm(TEnvoptionfile& record, const Tdevice_conf& conf,
                           ProgramWideOptions& program, IOptionsInstrument& instrument,
                           QWidget* parent)
    : QDialog(parent), record_(record), conf_(conf), program_(program), instrument_(instrument) {
    setObjectName("OptionsForm");
    setWindowTitle("Torvane Options");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    pages_->addTab(BuildSettingsSheet(), "Settings");
    pages_->addTab(BuildFraSheet(), "FRAsettingsheet");
    layout->addWidget(pages_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    closeButton_ = new QPushButton("Close");
    closeButton_->setObjectName("Button3");
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Must come after both Build calls, because Fill uses the widgets they make.
    Fill(ReadOptionsView(record_, conf_, program_));
}

// Binds the box to its member, after which Fill and Edited serve it without further code. Bind a
// member once: with two boxes, Box would find the first while Edited would keep the value of the
// last. The caller has to place the box in a layout, which gives it its parent.
QCheckBox* TOptionsForm::AddBox(bool OptionsView::*value, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption));
    boxes_.push_back({value, box});
    return box;
}

// As AddBox, for a number: the limits and the display pattern go to the editor, and the binding
// goes to edits_. The caller places the field.
TKedit* TOptionsForm::AddEdit(long double OptionsView::*value, long double min, long double max,
                              const char* pattern) {
    auto* edit = new TKedit;
    edit->min_value = min;
    edit->max_value = max;
    edit->valueFormat = pattern;
    edits_.push_back({value, edit});
    return edit;
}

QWidget* TOptionsForm::BuildSettingsSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName("SettingSheet");
    auto* columns = new QHBoxLayout(sheet);

    auto* hardware = Group("Hardware options");
    auto* hardwareLayout = new QVBoxLayout(hardware);
    // A braced list is evaluated from left to right, so the boxes are made and laid out in the
    // order written here.
    for (QWidget* w : std::initializer_list<QWidget*>{
             AddBox(&OptionsView::hz60, "60 Hz"), AddBox(&OptionsView::audioOff, "Audio off"),
             AddBox(&OptionsView::edoubler, "Edoubler/ X100V"),
             AddBox(&OptionsView::brisanePlus, "BrisanePlus"),
             AddBox(&OptionsView::type2, "type II"), AddBox(&OptionsView::brisane8V, "Brisane.8V"),
             AddBox(&OptionsView::acInput, "AC input"),
             AddBox(&OptionsView::extendedRange, "E extended range"),
             AddBox(&OptionsView::e50, "E50 module"), AddBox(&OptionsView::fastScan, "FastScan")})
        hardwareLayout->addWidget(w);
    auto* tessel = new QHBoxLayout;
    tessel->addWidget(AddBox(&OptionsView::tessel32, "MultiTessel32"));
    tessel32Units_ = new QComboBox;
    tessel32Units_->setObjectName("Tessel32ComboBox");
    // The view holds the index and not the number shown: the entry "3" is stored as 2.
    for (int i = 1; i <= 8; ++i) tessel32Units_->addItem(QString::number(i));
    tessel->addWidget(tessel32Units_);
    hardwareLayout->addLayout(tessel);

    auto* booster = Group("Booster");
    auto* boosterLayout = new QVBoxLayout(booster);
    boosterLayout->addWidget(AddBox(&OptionsView::booster, "KelvoBoost"));
    boosterLayout->addWidget(AddBox(&OptionsView::boosterType2, "type II"));
    boosterRange_ = new QButtonGroup(this);
    auto* ranges = new QHBoxLayout;
    for (const char* item : {"40A", "20A"}) {
        auto* radio = new QRadioButton(item);
        // The id is the number of buttons already in the group, so "40A" gets 0 and "20A" gets 1.
        // These ids are the values of OptionsView::boosterRange; changing the order of the items
        // would change the meaning of stored values.
        boosterRange_->addButton(radio, boosterRange_->buttons().size());
        ranges->addWidget(radio);
    }
    boosterLayout->addLayout(ranges);
    hardwareLayout->addWidget(booster);
    hardwareLayout->addStretch();
    columns->addWidget(hardware);

    auto* right = new QVBoxLayout;
    auto* user = Group("User options");
    auto* userLayout = new QVBoxLayout(user);
    userLayout->addWidget(AddBox(&OptionsView::autoChargeCalc, "Automatic charge calc."));
    userLayout->addWidget(AddBox(&OptionsView::mea, "MEA"));
    // Made without AddBox, because its value lies in the nested program part of the view, which a
    // pointer to an OptionsView member of type bool cannot name. ACfactor below is made by hand
    // for the same reason.
    auto* inches = new QCheckBox("mpy instead of mm/yr");
    inches->setObjectName("inchesCheckBox");
    userLayout->addWidget(inches);
    right->addWidget(user);

    auto* amplitude = Group("Amplitude modification");
    auto* amplitudeGrid = new QGridLayout(amplitude);
    auto* acFactor = new TKedit;
    acFactor->setObjectName("ACfactorEdit");
    acFactor->min_value = 0.001L;
    acFactor->max_value = 50;
    acFactor->valueFormat = "0.000";
    AddRow(*amplitudeGrid, "ACfactor", acFactor);
    right->addWidget(amplitude);

    auto* autoCr = Group("AutoCR");
    auto* autoCrGrid = new QGridLayout(autoCr);
    AddRow(*autoCrGrid, "Underload at", AddEdit(&OptionsView::underloadPercent, 0.2L, 25, "0.0#"),
           "%");
    right->addWidget(autoCr);

    auto* compliance = Group("Compliance");
    auto* complianceGrid = new QGridLayout(compliance);
    AddRow(*complianceGrid, "Max CE ABS(current)",
           AddEdit(&OptionsView::maxCeCurrent, 0, 1e6L, "0.000"), "A");
    AddRow(*complianceGrid, "Max potential",
           AddEdit(&OptionsView::maxPotential, -1e6L, 1e6L, "0.000"), "V");
    AddRow(*complianceGrid, "CE overload", AddEdit(&OptionsView::ceOverload, -1e6L, 1e6L, "0.000"),
           "V");
    // Hidden, but its three fields remain in edits_: Fill still sets them and Edited still reads
    // them, so they must be kept as long as the view has these members.
    compliance->hide();
    right->addWidget(compliance);

    auto* disconnect = Group("Disconnect");
    auto* disconnectGrid = new QGridLayout(disconnect);
    QCheckBox* atCompliance = AddBox(&OptionsView::disconnectAtCompliance, "at compliance limits");
    // Hidden explicitly, so it stays hidden when the dialog is shown. It is bound all the same and
    // takes its place in row 4 below.
    atCompliance->hide();
    disconnectGrid->addWidget(
        AddBox(&OptionsView::disconnectAtCurrentOverload, "at Current OVL (WE electrode)"), 0, 0);
    TKedit* weOverload = AddEdit(&OptionsView::weOverload, 0, 1e6L, "0.0#");
    // The user sees the limit but cannot change it; it is still filled and read back like the
    // other fields.
    weOverload->setEnabled(false);
    disconnectGrid->addWidget(weOverload, 0, 1);
    disconnectGrid->addWidget(new QLabel("X CR"), 0, 2);
    disconnectGrid->addWidget(AddBox(&OptionsView::disconnectAtEovl, "at Eovl  (CE electrode)"), 1,
                              0);
    disconnectGrid->addWidget(AddBox(&OptionsView::disconnectAtExt1, "at external signal, Ext1 > "),
                              2, 0);
    disconnectGrid->addWidget(AddEdit(&OptionsView::ext1Limit, -2, 4.096L, "0.000"), 2, 1);
    disconnectGrid->addWidget(new QLabel("Volt"), 2, 2);
    QCheckBox* temperature = AddBox(&OptionsView::disconnectAtTemperature, "at temperature>");
    temperature->setEnabled(false);
    disconnectGrid->addWidget(temperature, 3, 0);
    disconnectGrid->addWidget(atCompliance, 4, 0);
    right->addWidget(disconnect);
    right->addStretch();
    columns->addLayout(right);

    // The program-wide settings have no member of their own in the bindings (null).
    boxes_.push_back({nullptr, inches});
    edits_.push_back({nullptr, acFactor});
    return sheet;
}

QWidget* TOptionsForm::BuildFraSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName("FRAsettingsheet");
    auto* layout = new QVBoxLayout(sheet);

    auto* result = Group("Result optimalization");
    auto* resultGrid = new QGridLayout(result);
    maxRepeats_ = new QSpinBox;
    // A stored count may lie outside 0 to 10; setValue then shows the nearer end, and Edited takes
    // care that the stored count is not lost by that.
    maxRepeats_->setRange(0, 10);
    maxGainChanges_ = new QSpinBox;
    maxGainChanges_->setRange(0, 10);
    TypeCommasAsPoints(*maxRepeats_);
    TypeCommasAsPoints(*maxGainChanges_);
    AddRow(*resultGrid, "Max repeats", maxRepeats_);
    AddRow(*resultGrid, "Max gain changes", maxGainChanges_);
    layout->addWidget(result);

    auto* amplitude = Group("Amplitude optimalization");
    auto* amplitudeGrid = new QGridLayout(amplitude);
    AddRow(*amplitudeGrid, "Max valid amplitude",
           AddEdit(&OptionsView::maxValidAmplitude, 0, 1e6L, "0.000"), "V");
    // Out of sight but still bound, like the Compliance group of the other sheet; the same holds
    // for "Pre measurement" below.
    amplitude->hide();
    layout->addWidget(amplitude);

    auto* stabilisation = Group("Stabilisation period");
    auto* stabilisationGrid = new QGridLayout(stabilisation);
    // The period has two minimums, one in seconds and one in cycles. They share a caption, so only
    // the unit tells the user which is which.
    AddRow(*stabilisationGrid, "Minimum",
           AddEdit(&OptionsView::stabilisationTime, 0.01L, 2, "0.00#"), "sec.");
    AddRow(*stabilisationGrid, "Minimum",
           AddEdit(&OptionsView::stabilisationCycles, 0.001L, 10, "0.00#"), "cls");
    layout->addWidget(stabilisation);

    auto* pre = Group("Pre measurement");
    auto* preGrid = new QGridLayout(pre);
    AddRow(*preGrid, "DC acq. time", AddEdit(&OptionsView::dcAcqTime, 0, 1e6L, "0.00#"), "sec.");
    pre->hide();
    layout->addWidget(pre);

    auto* acquisition = Group("Acquisition period");
    auto* acquisitionGrid = new QGridLayout(acquisition);
    AddRow(*acquisitionGrid, "Minimum", AddEdit(&OptionsView::acquisitionTime, 0.01L, 60, "0.00#"),
           "sec.");
    AddRow(*acquisitionGrid, "Minimum", AddEdit(&OptionsView::acquisitionCycles, 1, 10, "0.##"),
           "cls");
    layout->addWidget(acquisition);

    auto* buttons = new QHBoxLayout;
    defaultButton_ = new QPushButton("Set default");
    defaultButton_->setObjectName("defaultButton");
    calibrateFastScan_ = new QPushButton("Calibrate FastScan (wait 20s)");
    // The FastScan calibration belongs to the service window (SetCalibrationSequences).
    calibrateFastScan_->setEnabled(false);
    connect(calibrateFastScan_, &QPushButton::clicked, this, [this] {
        // The button is disabled while there are no sequences; the test keeps the handler harmless
        // however it is reached.
        if (sequences_ == nullptr) return;
        // An exception must not leave a slot into Qt's event loop, so a failure is shown to the
        // user here and the dialog stays open.
        try {
            sequences_->CalibrateFastScan();
        } catch (const std::exception& error) {
            QMessageBox::warning(
                this, "Torvane Options",
                QString::fromStdString(std::string("Calibrate FastScan failed: ") + error.what()));
        }
    });
    buttons->addWidget(defaultButton_);
    buttons->addWidget(calibrateFastScan_);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(defaultButton_, &QPushButton::clicked, this, &TOptionsForm::defaultButtonClick);
    return sheet;
}

// Null takes the sequences away and disables the button. Otherwise the object must stay alive
// until another call replaces it, since the button's handler calls through the pointer.
void TOptionsForm::SetCalibrationSequences(ICalibrationSequences* sequences) {
    sequences_ = sequences;
    calibrateFastScan_->setEnabled(sequences != nullptr);
}

// Finds the box bound to a member, or null when no box is bound to it. Passing null finds the
// inches box, whose entry has no member.
QCheckBox* TOptionsForm::Box(bool OptionsView::*value) const {
    for (const BoxBinding& b : boxes_)
        if (b.value == value) return b.box;
    return nullptr;
}

// The counterpart of Box for number fields; here a null argument finds the ACfactor field.
TKedit* TOptionsForm::Edit(long double OptionsView::*value) const {
    for (const EditBinding& e : edits_)
        if (e.value == value) return e.edit;
    return nullptr;
}

void TOptionsForm::Fill(const OptionsView& view) {
    // From here on this is the view that Edited starts from and that Finish passes on as the state
    // before the user's changes.
    filled_ = view;
    for (const BoxBinding& b : boxes_)
        b.box->setChecked(b.value != nullptr ? view.*b.value : view.program.inches);
    for (const EditBinding& e : edits_)
        e.edit->Setvalue(e.value != nullptr ? view.*e.value : view.program.acFactor);
    // Needs 0 or 1, the ids given in BuildSettingsSheet, as button() returns null for an id it
    // does not know.
    boosterRange_->button(view.boosterRange)->setChecked(true);
    tessel32Units_->setCurrentIndex(view.tessel32Units);
    maxRepeats_->setValue(view.maxRepeats);
    maxGainChanges_->setValue(view.maxGainChanges);
}

OptionsView TOptionsForm::Edited() const {
    // Starting from the filled view carries through whatever has no widget here.
    OptionsView view = filled_;
    // The conditional yields a reference to the bound member or to the program-wide setting, and
    // the box's state is assigned to that.
    for (const BoxBinding& b : boxes_)
        (b.value != nullptr ? view.*b.value : view.program.inches) = b.box->isChecked();
    for (const EditBinding& e : edits_)
        (e.value != nullptr ? view.*e.value : view.program.acFactor) = e.edit->TypedValue();
    view.boosterRange = boosterRange_->checkedId();
    view.tessel32Units = tessel32Units_->currentIndex();
    // A box shows a stored count beyond its range at its end: unmoved, it keeps the count.
    const auto count = [](const QSpinBox& box, std::int32_t filled) {
        // With 15 stored, the box shows 10; while it still reads 10, clamp(15, 0, 10) matches and
        // 15 is returned. Set to 4, it no longer matches and 4 is returned. With 3 stored and 7
        // set, 3 differs from 7, so 7 is returned.
        return box.value() == std::clamp(filled, box.minimum(), box.maximum()) ? filled
                                                                               : box.value();
    };
    view.maxRepeats = count(*maxRepeats_, filled_.maxRepeats);
    view.maxGainChanges = count(*maxGainChanges_, filled_.maxGainChanges);
    return view;
}

// Reads the widgets at the moment of the call. The edited view goes first and the filled one
// second; both have the same type, so the compiler would not notice them swapped.
void TOptionsForm::Finish() {
    CloseOptions(Edited(), filled_, record_, conf_, program_, instrument_);
}

// The returned view overwrites what the user had typed on both sheets and becomes the new filled_,
// so a later Finish passes the defaults as the starting state.
void TOptionsForm::defaultButtonClick() {
    Fill(SetDefaultOptions(record_, conf_, program_, instrument_));
}
