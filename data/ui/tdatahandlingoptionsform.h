#pragma once

#include <QDialog>

class DataHandlingOptions;
class DataLibraryState;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TKedit;

// The modal "Datahandling options" dialog: edits the data-handling settings and the two
// settings of the main window's file (history length, corrosion-rate unit). "Apply" takes
// every control over and closes; "Cancel" closes and changes nothing. The dialog never
// writes the settings file. The controls carry the names the settings are known by
// (objectName), so that the dialog can be driven by name. GUI thread only; the caller owns
// the dialog and the two settings objects, which must outlive it.
class TdatahandlingoptionsForm : public QDialog {
    Q_OBJECT

public:
    TdatahandlingoptionsForm(DataHandlingOptions& options, DataLibraryState& libraryState,
                             QWidget* parent = nullptr);

    // Fills every control from the settings.
    void ShowSettings();
    // Takes every control over into the settings, all or nothing: false, changing nothing,
    // when a number is outside its field's limits (the field then shows its range message)
    // or a library, project or file name is refused (shown in a warning box).
    bool ApplySettings();

private:
    // The pages and groups, each creating the controls it holds.
    QGroupBox* BuildOperatorGroup();
    QGroupBox* BuildStorageGroup();
    QGroupBox* BuildCopyGroup();
    QGroupBox* BuildDeleteGroup();
    QWidget* BuildContentPage();

    void closeButtonClick();
    void Button2Click();

    DataHandlingOptions& options_;    // not owned
    DataLibraryState& libraryState_;  // not owned

    // Owned by the dialog through Qt's parent chain.
    QLineEdit* operatorEdit_ = nullptr;
    QComboBox* LibraryNameComboBox_ = nullptr;
    QComboBox* projComboBox_ = nullptr;
    TKedit* timedsavingsedit_ = nullptr;
    TKedit* scanlenghtmaxedit_ = nullptr;
    TKedit* maxhistlist_ = nullptr;
    QCheckBox* alwaysCSVsaveCheckBox_ = nullptr;
    QCheckBox* multiscaninsetCheckBox_ = nullptr;
    TKedit* MaxVisCyclesedit_ = nullptr;
    TKedit* MaxMemCyclesedit_ = nullptr;
    QCheckBox* extcopyCheckBox_ = nullptr;
    QLineEdit* extfolderEdit_ = nullptr;
    QCheckBox* extcopyredefineCheckBox_ = nullptr;
    QLineEdit* extfilenameEdit_ = nullptr;
    QCheckBox* neverdeleteCheckBox_ = nullptr;
    TKedit* tempdeleteedit_ = nullptr;
    QCheckBox* exporttimestampCheckBox_ = nullptr;
    QCheckBox* inchesCheckBox_ = nullptr;
};
