#pragma once

#include <QDialog>
#include <cstdint>

class ParameterDialogs;
class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;

// The modal "Define levels" dialog: edits a list of levels (a potential, or for
// current-controlled techniques a current, held for a time) in place: level count, insert and
// delete, the time unit, the method's current range, and the cells in its grid. Closing it, by
// "Close" or by the title bar, is refused while the levels ask for more points than the
// acquisition mode records. The set and the parameter are not owned and must outlive the
// dialog. GUI thread only.
class TEtimedialogform : public QDialog {
    Q_OBJECT

public:
    explicit TEtimedialogform(QWidget* parent = nullptr);

    void LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list);

    // The handlers of the controls, run on the user's actions.
    void UpDown1Click();
    void unitComboBox1Change();
    void ComboBox1Change(int item);
    void insertButtonClick();
    void DeleteButtonClick();
    void Button1Click();

    // The points the levels ask for, with the interval the dialog times them by.
    std::int64_t CountDataPoints();

    Tmulticolparametergrid* Grid() const { return grid_; }
    QSpinBox* LevelCount() const { return UpDown1_; }
    QComboBox* UnitBox() const { return unitComboBox1_; }
    QComboBox* RangeBox() const { return ComboBox1_; }
    QWidget* RangePanel() const { return galvanopanel_; }

    // The title bar's close and Escape come here: closed only when the points fit.
    void reject() override;

private:
    long double Interval();
    // The limits of every row, again after rows came or went: rows taken from the list's
    // spares keep the limits they were made with.
    void ApplyRowLimits();
    void ApplyCurrentRange(std::int32_t range);
    void SetupCurrentRanges();
    void ResizeLevels(std::int32_t count);
    // The selected level (1-based), 0 for none.
    std::int32_t SelectedLevel() const;
    bool PointsFit();
    void SetLevelCount(std::int32_t count);

    Tmethodparameters* set_ = nullptr;  // not owned
    Tmethodparameter* list_ = nullptr;  // not owned
    bool currentControlled_ = false;
    bool pretreatment_ = false;
    std::int32_t currentRange_ = 0;
    std::int32_t rangeOffset_ = 0;  // range index of the range drop-down's first item
    // Owned by the dialog through Qt's parent chain.
    Tmulticolparametergrid* grid_ = nullptr;
    QSpinBox* UpDown1_ = nullptr;
    QComboBox* unitComboBox1_ = nullptr;
    QWidget* galvanopanel_ = nullptr;
    QComboBox* ComboBox1_ = nullptr;
    QPushButton* insertButton_ = nullptr;
    QPushButton* DeleteButton_ = nullptr;
};

// Runs the dialog modally on the level list parameter of set.
void EditLevelList(Tmethodparameters& set, Tmethodparameter& list);
// Registers EditLevelList for the potential and current level lists (list types 2 and 3).
void RegisterLevelTimeDialog(ParameterDialogs& dialogs);
