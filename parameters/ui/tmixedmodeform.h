#pragma once

#include <QDialog>
#include <cstdint>

#include "parameters/mixed_mode_rules.h"

class ParameterDialogs;
class QGroupBox;
class QPushButton;
class QSpinBox;
class Tdynamiclistparameters;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;

// The modal mixed-mode dialog: the levels of "Stages" with their control mode and a one-line
// summary each, and beside them the properties of the selected level, restricted to those that
// apply to its mode and to the instrument. It edits the list and the levels' property sets in
// place (no copy, no Cancel); however it closes, every summary is refreshed first. The set and
// the parameter are not owned and must outlive the dialog. GUI thread only.
class TMixedModeForm : public QDialog {
    Q_OBJECT

public:
    explicit TMixedModeForm(QWidget* parent = nullptr);
    ~TMixedModeForm() override;

    void LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list);

    // Shows level i's properties (1 <= i <= the count; nothing otherwise).
    void ShowLevelProperties(std::int32_t level);
    void RefreshAllSummaries();
    void ApplyLimits();

    // Handlers of the grids and buttons.
    void OnLevelSelected(std::int32_t col, std::int32_t row);
    void OnLevelModeChanged();
    void OnPropertiesClick();
    void UpDown1Click();
    void ButtonInsertLineClick();
    void ButtondeletelineClick();

    // Refreshes every summary however the dialog ends.
    void done(int result) override;

    std::int32_t CurrentLevel() const { return currentLevel_; }
    Tmulticolparametergrid* LevelsGrid() const { return levelsGrid_; }
    Tmulticolparametergrid* PropertiesGrid() const { return propertiesGrid_; }
    QSpinBox* UpDown() const { return UpDown1_; }
    QGroupBox* PropertiesPanel() const { return Panel5_; }

protected:
    void showEvent(QShowEvent* event) override;
    // The summary column follows the width of the levels grid's viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tdynamiclistparameters* Levels() const;
    std::int32_t LevelCount() const;
    void SetColumnWidths();
    void SetUpDown(std::int32_t position);

    Tmethodparameters* set_ = nullptr;  // not owned
    Tmethodparameter* list_ = nullptr;  // not owned
    mixed_mode::LevelContext context_;
    std::int32_t currentLevel_ = 1;
    // Owned by the dialog through Qt's parent chain.
    QSpinBox* UpDown1_ = nullptr;
    Tmulticolparametergrid* levelsGrid_ = nullptr;
    Tmulticolparametergrid* propertiesGrid_ = nullptr;
    QGroupBox* Panel5_ = nullptr;
};

// Runs the dialog modally on the "Stages" list parameter of set.
void EditMixedModeLevels(Tmethodparameters& set, Tmethodparameter& list);
// Registers EditMixedModeLevels for the mixed-mode level lists (list type 11).
void RegisterMixedModeDialog(ParameterDialogs& dialogs);
