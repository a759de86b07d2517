/*
 * Builds the dialog for the data storage options and moves values between its fields and two
 * settings objects that it refers to but does not own. The constructor only creates the controls;
 * ShowSettings has to be called to fill them. "Apply" checks the number fields, sets all values on
 * copies of both objects and assigns the copies back only when no name was refused, so the
 * caller's settings change together or not at all. "Cancel" closes the dialog without touching
 * them.
 */
#include "data/ui/tdatahandlingoptionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "parameters/ui/tkedit.h"
#include "platform/rounding.h"

namespace {

// An editable drop-down whose items are read afresh each time its list opens, so that
// folders made since the dialog opened are offered. The typed text stays as it is.
class FolderComboBox : public QComboBox {
public:
    // The function is kept and called at each opening of the list, so whatever it captures must
    // live as long as the box.
    FolderComboBox(std::function<std::vector<std::string>()> listItems, QWidget* parent)
        : QComboBox(parent), listItems_(std::move(listItems)) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setMinimumContentsLength(18);
        // The width follows the 18 characters set above, not the longest folder name, so refilling
        // the list does not change the size of the dialog.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    void showPopup() override {
        // clear() empties the edit text along with the items, so the text is saved first and put
        // back once the items are in. Adding items to an empty box can also select the first one,
        // which setEditText overrides. The base class opens the list last, with the new items in
        // it.
        const QString typed = currentText();
        clear();
        for (const std::string& item : listItems_()) addItem(QString::fromStdString(item));
        setEditText(typed);
        QComboBox::showPopup();
    }

private:
    std::function<std::vector<std::string>()> listItems_;
};

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A whole-number field for an integer setting, with the setting's limits.
TKedit* CountEdit(const char* name, std::int32_t min, std::int32_t max, QWidget* parent) {
    auto* edit = Named(new TKedit(parent), name);
    edit->min_value = min;
    edit->max_value = max;
    edit->valueFormat = "#0";
    // Wide enough for the largest limit, 5000000 points.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return edit;
}

// ApplySettings calls this only after Validate has accepted every number field.
std::int32_t Rounded(const TKedit* edit) { return platform::RoundToI32(edit->value()); }

// Label, then the field with its unit label to its right, in one row of a grid.
void AddRow(QGridLayout* grid, const QString& caption, QWidget* field, const QString& unit = {}) {
    // rowCount() is the first row below those in use, so each call appends a row. In the storage
    // group the library and project rows take 0 and 1, and the first AddRow lands in row 2. The
    // order of the calls is therefore the order on the screen.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption), row, 0);
    auto* fieldAndUnit = new QHBoxLayout;
    fieldAndUnit->addWidget(field);
    if (!unit.isEmpty()) fieldAndUnit->addWidget(new QLabel(unit));
    // Takes up the spare width, so that the field and its unit stay together on the left.
    fieldAndUnit->addStretch();
    grid->addLayout(fieldAndUnit, row, 1);
}

}  // namespace

// Both settings objects are held by reference and must outlive the dialog. The group builders
// create many widgets without a parent; they get one when their layout is installed, so the dialog
// deletes them in the end.
TdatahandlingoptionsForm::TdatahandlingoptionsForm(DataHandlingOptions& options,
                                                   DataLibraryState& libraryState, QWidget* parent)
    : QDialog(parent), options_(options), libraryState_(libraryState) {
    setWindowTitle(QStringLiteral("Datahandling options"));

    auto* pages = Named(new QTabWidget(this), "PageControl1");
    auto* storing = new QWidget;
    auto* storingLayout = new QVBoxLayout(storing);
    // Each builder also sets the member pointers that ShowSettings and ApplySettings use without a
    // test, so every one of them has to run here.
    storingLayout->addWidget(BuildOperatorGroup());
    storingLayout->addWidget(BuildStorageGroup());
    storingLayout->addWidget(BuildCopyGroup());
    storingLayout->addWidget(BuildDeleteGroup());
    storingLayout->addStretch();
    pages->addTab(storing, QStringLiteral("Storing data"));
    pages->addTab(BuildContentPage(), QStringLiteral("Content"));

    auto* applyButton = Named(new QPushButton(QStringLiteral("Apply")), "closeButton");
    auto* cancelButton = Named(new QPushButton(QStringLiteral("Cancel")), "Button1");
    // Enter in a field must not apply past it: only a click or Space on "Apply" applies.
    applyButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // A dialog border: the size follows the contents and cannot be dragged.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(applyButton, &QPushButton::clicked, this, &TdatahandlingoptionsForm::closeButtonClick);
    // reject closes the dialog without going through ApplySettings, so edits are dropped simply by
    // not being read.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QGroupBox* TdatahandlingoptionsForm::BuildOperatorGroup() {
    auto* operatorGroup = new QGroupBox(QStringLiteral("Operator name"));
    auto* operatorLayout = new QVBoxLayout(operatorGroup);
    operatorEdit_ = Named(new QLineEdit, "operatorEdit");
    operatorLayout->addWidget(operatorEdit_);

    return operatorGroup;
}

QGroupBox* TdatahandlingoptionsForm::BuildStorageGroup() {
    auto* storageGroup = new QGroupBox(QStringLiteral("Data storage"));
    auto* storage = new QGridLayout(storageGroup);
    // The folders are listed when the drop-down opens, not now; the boxes start without items and
    // get their text from ShowSettings.
    LibraryNameComboBox_ =
        Named(new FolderComboBox([this] { return ListSubfolders(options_.DataFolder()); }, this),
              "LibraryNameComboBox");
    // The projects offered belong to the library named in the box above at that moment, not to the
    // stored one, so a library just typed already shows its own projects.
    projComboBox_ = Named(new FolderComboBox(
                              [this]() -> std::vector<std::string> {
                                  // A library name that could leave the data folder lists
                                  // nothing rather than some other folder's contents.
                                  const std::string library =
                                      LibraryNameComboBox_->currentText().toStdString();
                                  // An empty name is stopped as well: joined to the data folder it
                                  // would give that folder itself, and the libraries would be
                                  // offered as projects. CheckStoreName gives a value when it
                                  // refuses a name.
                                  if (library.empty() || CheckStoreName("library name", library))
                                      return {};
                                  return ListSubfolders(options_.DataFolder() / library);
                              },
                              this),
                          "projComboBox");
    // The limits are the constants that belong to each setting, so changing a limit there changes
    // what the field accepts.
    timedsavingsedit_ =
        CountEdit("timedsavingsedit", kSavetimingLimits.min, kSavetimingLimits.max, this);
    scanlenghtmaxedit_ =
        CountEdit("scanlenghtmaxedit", kMaxScanPointsLimits.min, kMaxScanPointsLimits.max, this);
    // This limit pair comes from DataLibraryState because the history maximum is stored there and
    // not in the options, as the apply step shows.
    maxhistlist_ = CountEdit("maxhistlist", DataLibraryState::kMinHistoryMaximum,
                             DataLibraryState::kMaxHistoryMaximum, this);
    alwaysCSVsaveCheckBox_ = Named(new QCheckBox(QStringLiteral("always create data CSV file")),
                                   "alwaysCSVsaveCheckBox");
    multiscaninsetCheckBox_ =
        Named(new QCheckBox(QStringLiteral("save multiscan runs in dataset files")),
              "multiscaninsetCheckBox");
    MaxVisCyclesedit_ =
        CountEdit("MaxVisCyclesedit", kMaxVisCyclesLimits.min, kMaxVisCyclesLimits.max, this);
    MaxMemCyclesedit_ =
        CountEdit("MaxMemCyclesedit", kMaxMemCyclesLimits.min, kMaxMemCyclesLimits.max, this);
    // These two rows have fixed numbers and must be added before the first AddRow call, which
    // counts on from them.
    storage->addWidget(new QLabel(QStringLiteral("Library")), 0, 0);
    storage->addWidget(LibraryNameComboBox_, 0, 1);
    storage->addWidget(new QLabel(QStringLiteral("Project")), 1, 0);
    storage->addWidget(projComboBox_, 1, 1);
    AddRow(storage, QStringLiteral("Timed saving every "), timedsavingsedit_,
           QStringLiteral("minutes"));
    AddRow(storage, QStringLiteral("Maximum workfile size"), scanlenghtmaxedit_,
           QStringLiteral("points"));
    AddRow(storage, QStringLiteral("Maximum in historylist "), maxhistlist_,
           QStringLiteral("files"));
    // A tick box carries its own caption, so it spans both columns. rowCount() is evaluated anew
    // for each: after the three AddRow calls this box gets row 5 and the next one row 6.
    storage->addWidget(alwaysCSVsaveCheckBox_, storage->rowCount(), 0, 1, 2);
    storage->addWidget(multiscaninsetCheckBox_, storage->rowCount(), 0, 1, 2);
    AddRow(storage, QStringLiteral("Maximum Nr of visible cycles"), MaxVisCyclesedit_);
    AddRow(storage, QStringLiteral("Maximum Nr of stored cycles"), MaxMemCyclesedit_);
    storage->setColumnStretch(1, 1);

    return storageGroup;
}

QGroupBox* TdatahandlingoptionsForm::BuildCopyGroup() {
    auto* copyGroup = new QGroupBox(QStringLiteral("Copy data to external folder"));
    auto* copy = new QGridLayout(copyGroup);
    extcopyCheckBox_ = Named(new QCheckBox(QStringLiteral("Save datacopy:")), "extcopyCheckBox");
    extfolderEdit_ = Named(new QLineEdit, "extfolderEdit");
    auto* browseButton = Named(new QPushButton(QStringLiteral("---")), "Button2");
    // In a dialog push buttons take Enter by default; without this, Enter in a text field could
    // open the folder dialog.
    browseButton->setAutoDefault(false);
    browseButton->setFixedWidth(
        browseButton->fontMetrics().horizontalAdvance(QStringLiteral("-----")) + 16);
    extcopyredefineCheckBox_ =
        Named(new QCheckBox(QStringLiteral("Redefine filename")), "extcopyredefineCheckBox");
    extfilenameEdit_ = Named(new QLineEdit, "extfilenameEdit");
    copy->addWidget(extcopyCheckBox_, 0, 0);
    copy->addWidget(extfolderEdit_, 0, 1);
    copy->addWidget(browseButton, 0, 2);
    copy->addWidget(extcopyredefineCheckBox_, 1, 0);
    // Spans the columns of the folder field and the browse button, so the right edges line up.
    copy->addWidget(extfilenameEdit_, 1, 1, 1, 2);
    copy->setColumnStretch(1, 1);
    connect(browseButton, &QPushButton::clicked, this, &TdatahandlingoptionsForm::Button2Click);

    return copyGroup;
}

QGroupBox* TdatahandlingoptionsForm::BuildDeleteGroup() {
    auto* deleteGroup = new QGroupBox(QStringLiteral("Delete temporary files"));
    auto* deleting = new QHBoxLayout(deleteGroup);
    // Ticking "Never" does not disable the days field. The two are separate settings: both are
    // shown and stored, and the number has to be valid even when the box is ticked.
    neverdeleteCheckBox_ = Named(new QCheckBox(QStringLiteral("Never")), "neverdeleteCheckBox");
    tempdeleteedit_ =
        CountEdit("tempdeleteedit", kDeletetimingLimits.min, kDeletetimingLimits.max, this);
    deleting->addWidget(neverdeleteCheckBox_);
    deleting->addStretch();
    deleting->addWidget(new QLabel(QStringLiteral("After ")));
    deleting->addWidget(tempdeleteedit_);
    deleting->addWidget(new QLabel(QStringLiteral("days")));
    return deleteGroup;
}

QWidget* TdatahandlingoptionsForm::BuildContentPage() {
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    auto* exportGroup = new QGroupBox(QStringLiteral("Exported data"));
    auto* exporting = new QVBoxLayout(exportGroup);
    exporttimestampCheckBox_ =
        Named(new QCheckBox(QStringLiteral("Add timestamp")), "exporttimestampCheckBox");
    exporting->addWidget(exporttimestampCheckBox_);
    // Kept hidden: neither filled nor read.
    auto* chargeCheckBox =
        Named(new QCheckBox(QStringLiteral("Automatic charge calc.")), "chargecalcCheckBox");
    // The box is still created under its object name, and the group's layout gives it no room
    // while it is hidden.
    chargeCheckBox->hide();
    exporting->addWidget(chargeCheckBox);
    contentLayout->addWidget(exportGroup);
    auto* displayGroup = new QGroupBox(QStringLiteral("Data display"));
    auto* display = new QVBoxLayout(displayGroup);
    // This choice is kept in the library state, not in the options, so ShowSettings and
    // ApplySettings handle it through the other object.
    inchesCheckBox_ =
        Named(new QCheckBox(QStringLiteral("mpy instead of mm/yr")), "inchesCheckBox");
    display->addWidget(inchesCheckBox_);
    contentLayout->addWidget(displayGroup);
    contentLayout->addStretch();
    return content;
}

// Has to run before the dialog is shown, since an Apply on unfilled fields would store their blank
// contents. It is the counterpart of ApplySettings: a new setting needs a line in both, or it is
// either shown and lost or overwritten with an unfilled field.
void TdatahandlingoptionsForm::ShowSettings() {
    inchesCheckBox_->setChecked(libraryState_.Inches());
    operatorEdit_->setText(ToQString(options_.Operator()));
    // setEditText is used because the box has no items until its list is first opened, so there is
    // nothing to select by index.
    LibraryNameComboBox_->setEditText(ToQString(options_.Libraryname()));
    projComboBox_->setEditText(ToQString(options_.ProjectName()));
    // Taken from the library state; the other numbers below come from the options.
    maxhistlist_->Setvalue(libraryState_.HistoryMaximum());
    scanlenghtmaxedit_->Setvalue(options_.MaxScanPoints());
    timedsavingsedit_->Setvalue(options_.Savetiming());
    MaxVisCyclesedit_->Setvalue(options_.MaxVisCycles());
    MaxMemCyclesedit_->Setvalue(options_.MaxMemCycles());
    alwaysCSVsaveCheckBox_->setChecked(options_.ForceCSVsaving());
    extfolderEdit_->setText(ToQString(options_.ExternalFolder()));
    multiscaninsetCheckBox_->setChecked(options_.MultiScanInSet());
    tempdeleteedit_->Setvalue(options_.Deletetiming());
    extcopyCheckBox_->setChecked(options_.ExternSaving());
    extcopyredefineCheckBox_->setChecked(options_.Forcefilename());
    neverdeleteCheckBox_->setChecked(options_.Neverdelete());
    extfilenameEdit_->setText(ToQString(options_.ExternalFilename()));
    exporttimestampCheckBox_->setChecked(options_.Exporttimestamp());
}

// Returns true only when both settings objects have been replaced. On false nothing was stored and
// the user has already been told about a refused name, or still has a field to correct.
bool TdatahandlingoptionsForm::ApplySettings() {
    // Text typed last may not have been checked yet (its field still has the focus).
    for (TKedit* edit : {timedsavingsedit_, scanlenghtmaxedit_, maxhistlist_, MaxVisCyclesedit_,
                         MaxMemCyclesedit_, tempdeleteedit_}) {
        // Stops at the first field that fails, before any value is read, so Rounded works on
        // checked numbers only.
        if (!edit->Validate()) return false;
    }
    // Filled on copies, so that a refused name leaves both settings objects as they were.
    DataHandlingOptions options = options_;
    // The second copy is needed because its values are set in between those of the options: a name
    // refused halfway would otherwise leave the library state already changed.
    DataLibraryState libraryState = libraryState_;
    try {
        libraryState.SetInches(inchesCheckBox_->isChecked());
        options.SetOperator(operatorEdit_->text().toStdString());
        options.SetLibraryname(LibraryNameComboBox_->currentText().toStdString());
        // Suppose the library name is accepted and this project name is refused: the new library
        // is then only in the local copy, and options_ still holds the old pair.
        options.SetProjectName(projComboBox_->currentText().toStdString());
        // The field edits a number that may have a fraction, while the setting is a whole one, so
        // Rounded converts it here and for the numbers below.
        libraryState.SetHistoryMaximum(Rounded(maxhistlist_));
        options.SetMaxScanPoints(Rounded(scanlenghtmaxedit_));
        options.SetSavetiming(Rounded(timedsavingsedit_));
        options.SetMaxVisCycles(Rounded(MaxVisCyclesedit_));
        options.SetMaxMemCycles(Rounded(MaxMemCyclesedit_));
        options.SetForceCSVsaving(alwaysCSVsaveCheckBox_->isChecked());
        options.SetExternalFolder(extfolderEdit_->text().toStdString());
        options.SetMultiScanInSet(multiscaninsetCheckBox_->isChecked());
        options.SetDeletetiming(Rounded(tempdeleteedit_));
        options.SetExternSaving(extcopyCheckBox_->isChecked());
        options.SetForcefilename(extcopyredefineCheckBox_->isChecked());
        options.SetNeverdelete(neverdeleteCheckBox_->isChecked());
        options.SetExternalFilename(extfilenameEdit_->text().toStdString());
        options.SetExporttimestamp(exporttimestampCheckBox_->isChecked());
    } catch (const StoreNameError& e) {
        // Only a refused name is handled here; any other exception passes on to the caller, again
        // with both settings objects unchanged.
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    // options_ and libraryState_ are references, so these assignments write into the caller's
    // objects. They come after the last setter that can refuse a name.
    options_ = std::move(options);
    libraryState_ = libraryState;
    return true;
}

void TdatahandlingoptionsForm::closeButtonClick() {
    // When the settings are refused the dialog stays open with the typed values, so that they can
    // be corrected.
    if (ApplySettings()) accept();
}

void TdatahandlingoptionsForm::Button2Click() {
    // Qt's folder dialog offers a button that creates a new folder after asking its name.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select folder"), extfolderEdit_->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The result is empty when the user cancels, and the field then keeps its text. A chosen
    // folder only fills the field; it is stored when "Apply" is pressed.
    if (!folder.isEmpty()) extfolderEdit_->setText(folder);
}
