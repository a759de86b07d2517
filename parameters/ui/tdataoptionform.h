#pragma once

#include <QDialog>
#include <map>
#include <string>

class ParameterDialogs;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TKedit;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;

// The modal "Data Options" dialog: how the peripheral inputs are plotted and scaled, a
// potential offset for another reference electrode, and the electrode constants that turn
// currents and charges into densities, capacitances and corrosion figures. Its fields hold a
// working copy that is stored however the dialog closes (there is no Cancel); the rows of
// "AnalogInputData" are edited in place. "Apply to selected data" and "Apply to all data" also
// push the electrode constants into the active channel's measured results. The parameter is
// not owned and must outlive the dialog. GUI thread only.
class TDataOptionForm : public QDialog {
    Q_OBJECT

public:
    explicit TDataOptionForm(QWidget* parent = nullptr);

    void LoadFromParameter(Tmethodparameter& dataOptions);
    // Writes every field back without the parameters' range checks.
    void StoreToParameter();

    // "OK", "Set default", "Apply to selected data", "Calculate", "Apply to all data".
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

    // The number field of a "Data Options" parameter ("Area", "A_B2" ...).
    TKedit* Edit(const std::string& parameter) const { return edits_.at(parameter); }
    QLineEdit* TitleEdit(int i) const;  // 1..4: Edit1 .. Edit4
    QComboBox* TransformBox(int plot) const;
    QComboBox* BaseReference() const { return referenceCombo_; }
    QComboBox* ActualReference() const { return actualREcombo_; }
    Tmulticolparametergrid* Grid() const { return grid_; }
    QTabWidget* Pages() const { return PageControl1_; }

private:
    Tmethodparameters* Options() const;
    // The four titles, both transforms and the eight coefficients into the edited set.
    void StoreAnalogInputOptions();
    // The electrode constants or the plot coefficients into a "Data Options" set.
    void WriteFields(Tmethodparameters& options, bool electrode);
    // The electrode constants into result i's method set and curve.
    void ApplyToResult(std::int32_t i);

    Tmethodparameter* dataOptions_ = nullptr;  // not owned
    // Owned by the dialog through Qt's parent chain.
    QTabWidget* PageControl1_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QLineEdit* Edit2_ = nullptr;
    QLineEdit* Edit3_ = nullptr;
    QLineEdit* Edit4_ = nullptr;
    QComboBox* AtransformComboBox_ = nullptr;
    QComboBox* AtransformComboBox2_ = nullptr;
    QComboBox* referenceCombo_ = nullptr;
    QComboBox* actualREcombo_ = nullptr;
    Tmulticolparametergrid* grid_ = nullptr;
    std::map<std::string, TKedit*> edits_;  // by parameter name
};

// Runs the dialog modally on a "Data Options" group and stores it when it closes.
void EditDataOptions(Tmethodparameter& dataOptions);
// Registers EditDataOptions for the data option groups (child set type 17).
void RegisterDataOptionsDialog(ParameterDialogs& dialogs);
