#pragma once

#include <QDialog>

class ParameterDialogs;
class QRadioButton;
class TKedit;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;

// The modal "Define MultiTessel32 offsets" dialog: switches a method between no potential
// offsets and one per electrode of the 32-electrode module, and fills the 32 values with one
// value or a linear ramp; single values are edited in its grid. It edits the list parameter's
// rows in place (no copy, no Cancel). The set and the parameter are not owned and must outlive
// the dialog. GUI thread only.
class TElistdialogForm : public QDialog {
    Q_OBJECT

public:
    explicit TElistdialogForm(QWidget* parent = nullptr);

    void LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list);

    // The handlers of the radio group and of the two "Apply" buttons.
    void offsetRadioGroupClick();
    void Button1Click();
    void Button2Click();

    Tmulticolparametergrid* Grid() const { return grid_; }

private:
    // Writes values into E[1] .. E[32] (rows the list has) without the rows' range check.
    template <class ValueOf>
    void WriteOffsets(ValueOf valueOf);

    Tmethodparameters* set_ = nullptr;  // not owned
    Tmethodparameter* list_ = nullptr;  // not owned
    // Owned by the dialog through Qt's parent chain.
    Tmulticolparametergrid* grid_ = nullptr;
    QRadioButton* noOffsets_ = nullptr;
    QRadioButton* allOffsets_ = nullptr;
    TKedit* Kedit1_ = nullptr;
    TKedit* Kedit2_ = nullptr;
    TKedit* Kedit3_ = nullptr;
};

// Runs the dialog modally on the list parameter of set.
void EditOffsetList(Tmethodparameters& set, Tmethodparameter& list);
// Registers EditOffsetList for the offset lists (list type 0).
void RegisterOffsetsDialog(ParameterDialogs& dialogs);
