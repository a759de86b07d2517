#pragma once

#include <QDialog>

class QCheckBox;
class RadioGroup;
class Tmethodparameters;

// "Define fitting options": the fit's optimized quantity, its error weights and the "allow
// negative values" switch of an impedance-analysis set. OK writes them back; closing otherwise
// changes nothing. GUI thread only.
class TfitoptionForm : public QDialog {
    Q_OBJECT

public:
    explicit TfitoptionForm(QWidget* parent = nullptr);

    // set: not owned; must outlive the dialog.
    void SetParameters(Tmethodparameters& set);
    // OK: the controls into the set, then the dialog closes.
    void Button1Click();

    RadioGroup* optimizeRadioGroup = nullptr;
    RadioGroup* weightRadioGroup = nullptr;
    QCheckBox* negvaluesCheckBox = nullptr;

private:
    Tmethodparameters* set_ = nullptr;
};
