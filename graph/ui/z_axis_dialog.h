#pragma once

#include <QDialog>
#include <functional>
#include <string>

class IGraphDialogHost;
class QLabel;
class QLineEdit;
class QRadioButton;
class RadioGroup;
class Taxisparameters;

// The axis form ("axisdialog"): scaling and transform of one axis. It changes the axis
// settings only on its buttons: "update graph" applies and redraws, "close" applies, redraws
// and closes. A min or max that is not a number is reported, changes nothing and keeps the
// form open. A transform beyond the "Axis type" items is fixed: the form shows no item and
// cannot change it. The graph and the axis settings are not owned and outlive the form. GUI
// thread only.
class Taxisdialog : public QDialog {
    Q_OBJECT

public:
    Taxisdialog(IGraphDialogHost& graph, Taxisparameters& axis, QWidget* parent = nullptr);

    // Tells the user why the values were not applied; a warning box unless replaced.
    std::function<void(const std::string& message)> ShowError;

    // Fills the controls from the axis settings.
    void LoadAxis();
    // Writes the controls into the axis settings; false, after ShowError, when min or max is
    // not a number (nothing is written then).
    bool ApplyToAxis();

private:
    void UpdateGraphClick();
    void CloseClick();

    IGraphDialogHost& graph_;  // not owned
    Taxisparameters& axis_;    // not owned
    bool fixedTransform_ = false;

    // Owned by the form through Qt's parent chain.
    QLabel* title_ = nullptr;
    RadioGroup* axisType_ = nullptr;
    QLineEdit* expression_ = nullptr;
    QRadioButton* automatic_ = nullptr;
    QRadioButton* manual_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
};

// Creates an axis form for the axis, loads it, shows it modally and frees it.
void EditAxis(IGraphDialogHost& graph, Taxisparameters& axis, QWidget* parent = nullptr);
