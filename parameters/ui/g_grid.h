#pragma once

#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class Parametergridinterface;
class Tmethodparameter;
class Tmethodparameters;
class Trightedit;
namespace platform {
class IClock;
}

// The control through which every parameter set is edited. It shows the bound set through its
// Parametergridinterface, opens an in-place editor fitting the clicked parameter (a
// right-aligned number editor, a text editor, a drop-down for choices), checks typed numbers
// before taking them over, toggles booleans on a click and opens the dialog of a list count
// or group (ProgramParameterDialogs). It keeps no values of its own: every change goes
// straight into the bound set, which is not owned and must outlive the binding. Rows are
// 1-based below the header, columns 0-based (column 0 names, 1 values). Messages go through
// the program's parameter message sink. GUI thread only.
class Tmulticolparametergrid : public QTableWidget {
    Q_OBJECT

public:
    explicit Tmulticolparametergrid(QWidget* parent = nullptr);
    ~Tmulticolparametergrid() override;

    // Binds the set (none unbinds): rebuilds its index, fills the grid and makes the set's
    // OnRefresh refill it.
    void Setparametersource(Tmethodparameters* set);
    Tmethodparameters* parametersource() const { return parametersource_; }

    // The highlighted row, -1 for none; a row past the last one is ignored.
    void Setmarkedrow(std::int32_t row);
    std::int32_t markedrow() const { return markedrow_; }

    // Kept for the owners; the grid does not read it.
    bool methodheaders = false;
    // No value is typed in; booleans still toggle and dialogs still open.
    bool noedit = false;
    // Check boxes read "On" or "Off" beside them.
    bool ShowOnOff = true;
    // Column widths follow the grid's width (see resizeEvent); LimitColumns narrows the value
    // column of the five-column layout.
    bool AutoColumnWidths = true;
    bool LimitColumns = false;
    // 1 lays the set out in five columns (service windows: minimum and maximum).
    std::int32_t Tag = 0;
    // The help id of the parameter selected last.
    std::int32_t HelpContext = 0;
    // Runs pending events in SelectRow; skipped while unset. Not owned.
    platform::IClock* Clock = nullptr;

    // Fired after a choice was taken from the drop-down.
    std::function<void(Tmulticolparametergrid& sender)> OnParameterChanged;
    // Fired after every click into the grid has been handled (a boolean toggled, a dialog
    // closed), so an owner can follow what the click changed.
    std::function<void(Tmulticolparametergrid& sender)> OnClick;
    // Fired after every cell selection with the cell (column, 1-based row).
    std::function<void(std::int32_t col, std::int32_t row)> OnCellSelected;

    Parametergridinterface& GridInterface() { return *gridInterface_; }

    void RefreshParameterGrid();
    // The adapter's parameter of cell (col, row); see Parametergridinterface::ParameterAt.
    Tmethodparameter* ParameterAt(std::int32_t col, std::int32_t row);
    std::int32_t ParameterRowCount() const;
    void RedrawCell(std::int32_t col, std::int32_t row);
    void RedrawRow(std::int32_t row);
    // Selects column 1 of row, focuses the grid and runs pending events (Clock).
    void SelectRow(std::int32_t row);
    // Takes the shown editor's text over (also run by Return in the editor). False when the
    // number editor's text fails its check: the message is shown, the editor stays and keeps
    // the focus.
    bool CommitEdit();
    void HideEditor(QWidget* editor);
    bool IsEditableCell(std::int32_t col, std::int32_t row) const;
    // The bound set is a dynamic list shown as a table (one column per list column).
    bool TableLayout() const;

    // The shown in-place editor, none while no editor is shown.
    QWidget* ActiveEditor() const { return activeEditor_; }
    Trightedit* NumberEditor() const { return numberEditor_; }
    QLineEdit* TextEditor() const { return textEditor_; }
    QComboBox* ChoiceEditor() const { return choiceEditor_; }
    // Range index of the drop-down's first item.
    std::int32_t ChoiceOffset() const { return choiceOffset_; }
    bool Modified() const { return modified_; }
    Tmethodparameter* EditParameter() const { return editParameter_; }
    std::int32_t EditCol() const { return editCol_; }
    std::int32_t EditRow() const { return editRow_; }
    // The list-count or group cell whose dialog is open, for drawing its button pressed.
    std::int32_t PressedButtonRow() const { return pressedButtonRow_; }
    std::int32_t PressedButtonCol() const { return pressedButtonCol_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // A window that closes with an entry open takes the entry over, as a click elsewhere does.
    void hideEvent(QHideEvent* event) override;

private:
    void SelectCell(std::int32_t col, std::int32_t row);
    void PlaceEditor(QWidget* editor);
    void FillChoiceEditor(Tmethodparameter& parameter);
    void ChoiceTaken(int item);
    // False when the number editor is shown with text that fails the range check.
    bool NumberTextPasses();
    void MoveEditRow(std::int32_t step);
    void Click(std::int32_t col, std::int32_t row);
    // The name and unit columns of the list layout take their longest text in the grid's
    // font (never less than their least widths), so that no name is cut.
    void FitTextColumns();
    void ApplyColumnWidths();
    void ScrollActionTriggered(int action);

    std::unique_ptr<Parametergridinterface> gridInterface_;
    Tmethodparameters* parametersource_ = nullptr;  // not owned
    std::int32_t markedrow_ = -1;
    // Owned by the grid through Qt's parent chain.
    Trightedit* numberEditor_ = nullptr;
    QLineEdit* textEditor_ = nullptr;
    QComboBox* choiceEditor_ = nullptr;
    QWidget* activeEditor_ = nullptr;
    std::int32_t choiceOffset_ = 0;
    bool modified_ = false;
    Tmethodparameter* editParameter_ = nullptr;  // a parameter of the bound set
    std::int32_t editCol_ = 0;
    std::int32_t editRow_ = 0;
    std::int32_t pressedButtonCol_ = -1;
    std::int32_t pressedButtonRow_ = -1;
    bool committing_ = false;
};
