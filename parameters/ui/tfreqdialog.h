#pragma once

#include <QDialog>
#include <cstdint>

class ParameterDialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class TKedit;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;

// The modal "Edit frequencies" dialog of the impedance methods: generates the frequency list
// (frequency and amplitude rows) from start, end, count and amplitude, or lets the rows be
// edited by hand ("Manual override"), and chooses single, multi or dual sine, kept in bits 0..2
// of the method's "Mconfig". It edits the list parameter's rows in place (no copy, no Cancel).
// Amplitudes of current-controlled methods are typed in mA and stored in A. The set and the
// parameter are not owned and must outlive the dialog. GUI thread only.
class Tfreqdialog : public QDialog {
    Q_OBJECT

public:
    explicit Tfreqdialog(QWidget* parent = nullptr);

    void LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list);

    // Set once the dialog is about to be shown: only then do edits regenerate the list.
    bool shown = false;

    void GenerateFrequencies();
    // The handlers of the controls, run on the user's actions.
    void Kedit3Change();
    void Button2Click();
    void multisineToolButtonClick();
    void startfreqComboBoxChange(int index);
    void endfreqComboBoxChange(int index);
    void manualCheckBoxClick();
    void ampScanButtonClick();
    // Writes "Mconfig" bits 0, 1 and 2 from "Manual override", "Multi sine" and "Dual sine".
    void WriteModeBits();

    Tmulticolparametergrid* Grid() const { return grid_; }
    QWidget* MultisinePanel() const { return multifreqPanel_; }

private:
    bool Multisine() const;
    // The amplitude of the rows in their unit (A or V).
    long double RowAmplitude();
    void SetMultisineMode(bool on);
    void UpdatePerDecade();
    void SetCurrentUnits();
    void ApplyCurrentRange(std::int32_t range);
    void DecadeChosen();

    Tmethodparameters* set_ = nullptr;  // not owned
    Tmethodparameter* list_ = nullptr;  // not owned
    bool currentControlled_ = false;
    // Owned by the dialog through Qt's parent chain.
    Tmulticolparametergrid* grid_ = nullptr;
    QToolButton* singlesineToolButton_ = nullptr;
    QToolButton* multisineToolButton_ = nullptr;
    QToolButton* FEMToolButton_ = nullptr;
    QLabel* Label3_ = nullptr;
    TKedit* Kedit1_ = nullptr;
    TKedit* Kedit2_ = nullptr;
    TKedit* Kedit3_ = nullptr;
    TKedit* Kedit4_ = nullptr;
    TKedit* Kedit5_ = nullptr;
    TKedit* Kedit8_ = nullptr;
    QLabel* Label7_ = nullptr;
    QLabel* Label13_ = nullptr;
    QCheckBox* manualCheckBox_ = nullptr;
    QPushButton* ampScanButton_ = nullptr;
    QLabel* femattentionLabel_ = nullptr;
    QWidget* multifreqPanel_ = nullptr;
    QComboBox* startfreqComboBox_ = nullptr;
    QComboBox* endfreqComboBox_ = nullptr;
};

// Runs the dialog modally on the frequency list parameter of set and writes the mode bits.
void EditFrequencyList(Tmethodparameters& set, Tmethodparameter& list);
// Registers EditFrequencyList for the frequency lists (list types 4 and 5).
void RegisterFrequencyDialog(ParameterDialogs& dialogs);
