/*
 * Paints and edits a parameter set in a Qt table whose cells hold display text only; painting,
 * selection and clicks look the parameter up again through the adapter. A changed current cell
 * leads to SelectCell, which remembers the edit cell and lays one of three shared editors over it.
 * Leaving that cell by key, click, wheel, scroll bar or focus change leads to CommitEdit, which
 * may refuse and keep the editor open. Accepted changes end in RefreshParameterGrid, which refills
 * the cells and then recomputes the widths. Qt's rows count from 0 and the grid's own from 1, so
 * conversions add or subtract one where the two meet.
 */
#include "parameters/ui/g_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/range_choice.h"
#include "parameters/ui/g_interface.h"
#include "platform/clock.h"

namespace {

constexpr int kRowHeight = 20;
constexpr int kNameWidth = 100;
constexpr int kUnitWidth = 40;
constexpr int kTableNameWidth = 40;
// Room beside a name or unit: the cell's text inset on both sides and the grid line.
constexpr int kTextPadding = 8;
constexpr int kAdapterColumns = 5;
const QColor kValueBackground(0xFA, 0xFA, 0xFA);
const QColor kMarkedBackground(0x77, 0xEE, 0xEE);  // 0x00EEEE77 as blue, green, red
const QColor kFrameShadow(0x80, 0x80, 0x80);

bool IsNumber(ParameterKind kind) {
    return kind == ParameterKind::Float || kind == ParameterKind::Integer;
}

bool OpensDialog(ParameterKind kind) {
    return kind == ParameterKind::ListCount || kind == ParameterKind::Group;
}

// Runs a handler of a window event: nothing may leave an event handler, so a failure is
// shown through the message sink.
template <class Handler>
void Guarded(Handler handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ProgramParameterFramework().ShowMessage(e.what());
    }
}

// Draws the cells: value cells on a light ground, booleans as check boxes, list counts and
// groups with an "edit" button, numbers right-aligned and the edited row in a sunken frame.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(Tmulticolparametergrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Paints in layers: ground, text, then the check box or button, and the edit frame last so
    // that nothing covers it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int col = index.column();
        const int row = index.row() + 1;
        const QRect rect = option.rect;
        painter->save();
        QColor ground = grid_->palette().color(QPalette::Base);
        // In a table layout each column after the first holds values, otherwise only column 1
        // does. The marked row is tested afterwards, so its colour wins over the value ground.
        if (grid_->TableLayout() ? col >= 1 : col == 1) ground = kValueBackground;
        if (row == grid_->markedrow()) ground = kMarkedBackground;
        painter->fillRect(rect, ground);
        painter->setPen(grid_->palette().color(QPalette::Text));

        // The adapter keeps parameters of columns 1..5 only and reports any other column.
        const Tmethodparameter* parameter =
            col <= kAdapterColumns && grid_->IsEditableCell(col, row) ? grid_->ParameterAt(col, row)
                                                                      : nullptr;
        const ParameterKind kind =
            parameter != nullptr ? parameter->Working.Kind : ParameterKind::String;
        const QString text = index.data().toString();
        if (parameter != nullptr && IsNumber(kind))
            painter->drawText(rect.adjusted(2, 2, -4, -2), Qt::AlignRight | Qt::AlignVCenter, text);
        else
            painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);

        if (parameter != nullptr && kind == ParameterKind::Boolean)
            DrawCheckBox(painter, option, rect, parameter->Working.Flag);
        if (parameter != nullptr && OpensDialog(kind))
            DrawEditButton(painter, option, rect,
                           row == grid_->PressedButtonRow() && col == grid_->PressedButtonCol());
        if (row == grid_->EditRow()) DrawSunkenFrame(painter, rect, col);
        painter->restore();
    }

private:
    void DrawCheckBox(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                      bool checked) const {
        QStyleOptionButton box;
        // A QRect made from two points includes both corners, so left + 5 to left + 20 gives a box
        // 16 pixels wide.
        box.rect = QRect(QPoint(rect.left() + 5, rect.top() + 2),
                         QPoint(rect.left() + 20, rect.bottom() - 2));
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        box.palette = option.palette;
        grid_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, grid_);
        if (grid_->ShowOnOff)
            painter->drawText(QRect(box.rect.right() + 10, rect.top(), 40, rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              checked ? QStringLiteral("On") : QStringLiteral("Off"));
    }

    // The caption sits inside the button, which grows to the left to hold it.
    void DrawEditButton(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                        bool pressed) const {
        const QString caption = QStringLiteral("edit");
        // The button is 8 pixels wider than its caption and at least 15. Its right edge stays 5
        // pixels inside the cell, so a longer caption or a larger font moves only the left edge.
        const int width = std::max(15, option.fontMetrics.horizontalAdvance(caption) + 8);
        QStyleOptionButton button;
        button.rect = QRect(QPoint(rect.right() - 5 - width, rect.top() + 2),
                            QPoint(rect.right() - 5, rect.bottom() - 2));
        button.text = caption;
        button.state =
            QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        button.palette = option.palette;
        grid_->style()->drawControl(QStyle::CE_PushButton, &button, painter, grid_);
    }

    // Each cell draws its share of one frame around the whole row: top and bottom everywhere, the
    // left edge only in column 0 and the right edge only in the last column.
    void DrawSunkenFrame(QPainter* painter, const QRect& rect, int col) const {
        painter->setPen(QPen(kFrameShadow, 2));
        painter->drawLine(rect.topLeft(), rect.topRight());
        if (col == 0) painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(QPen(Qt::white, 1));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (col == grid_->columnCount() - 1) painter->drawLine(rect.topRight(), rect.bottomRight());
    }

    Tmulticolparametergrid* grid_;  // owns this delegate
};

}  // namespace

Tmulticolparametergrid::Tmulticolparametergrid(QWidget* parent)
    : QTableWidget(parent), gridInterface_(std::make_unique<Parametergridinterface>()) {
    gridInterface_->SetGrid(this);
    setColumnCount(3);
    setHorizontalHeaderLabels({QString(), QStringLiteral("Value"), QStringLiteral("Unit")});
    verticalHeader()->hide();
    // Lets the rows be as low as kRowHeight even where the style's own minimum section size is
    // larger.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt's own item editors stay shut; SelectCell opens the grid's editors instead, so that typed
    // text has to pass through CommitEdit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new GridDelegate(this));
    QPalette face = palette();
    // The delegate takes the ground of non-value cells from Base, so this gives the name and unit
    // cells the window's colour.
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    setPalette(face);
    setColumnWidth(0, kNameWidth);
    setColumnWidth(2, kUnitWidth);
    // The value column gets what the other two leave, less 2 pixels: a viewport of 400 gives 400 -
    // 100 - 40 - 2 = 258.
    setColumnWidth(1, std::max(0, viewport()->width() - kNameWidth - kUnitWidth - 2));

    // The editors are children of the viewport because PlaceEditor positions them with visualRect,
    // which is in viewport coordinates.
    numberEditor_ = new Trightedit(viewport());
    textEditor_ = new QLineEdit(viewport());
    choiceEditor_ = new QComboBox(viewport());
    for (QWidget* editor :
         {static_cast<QWidget*>(numberEditor_), static_cast<QWidget*>(textEditor_),
          static_cast<QWidget*>(choiceEditor_)}) {
        editor->hide();
        editor->installEventFilter(this);
    }
    // textEdited reports typing but not setText, so loading a value into an editor does not mark
    // it as modified.
    connect(numberEditor_, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    connect(textEditor_, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    // activated fires only when the user picks an item, not when FillChoiceEditor sets the current
    // index, so showing a choice does not store it.
    connect(choiceEditor_, &QComboBox::activated, this,
            [this](int item) { Guarded([&] { ChoiceTaken(item); }); });
    // Row and column are -1 when no cell is current, for example after the rows are removed; such
    // a change selects nothing.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (row >= 0 && col >= 0) Guarded([&] { SelectCell(col, row + 1); });
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &Tmulticolparametergrid::ScrollActionTriggered);
}

Tmulticolparametergrid::~Tmulticolparametergrid() {
    // The editors die after this body; their focus changes must not reach a dying grid.
    for (QWidget* editor :
         {static_cast<QWidget*>(numberEditor_), static_cast<QWidget*>(textEditor_),
          static_cast<QWidget*>(choiceEditor_)})
        editor->removeEventFilter(this);
    // Nor may the base class's selection and scroll signals while it takes itself apart.
    disconnect(this, nullptr, this, nullptr);
    disconnect(verticalScrollBar(), nullptr, this, nullptr);
    disconnect(choiceEditor_, nullptr, this, nullptr);
    // The handler set by Setparametersource captures this grid, and the set outlives the binding,
    // so it must not keep the handler.
    if (parametersource_ != nullptr) parametersource_->OnRefresh = nullptr;
}

// Switches the binding in a fixed order: drop the edit state, release the old set, attach the new
// one, fill, then fit the widths. An open entry is discarded, not committed, because its parameter
// belongs to the old set.
void Tmulticolparametergrid::Setparametersource(Tmethodparameters* set) {
    if (activeEditor_ != nullptr) activeEditor_->hide();
    activeEditor_ = nullptr;
    editParameter_ = nullptr;
    editCol_ = editRow_ = 0;
    if (parametersource_ != nullptr) parametersource_->OnRefresh = nullptr;
    parametersource_ = set;
    gridInterface_->SetSource(set);
    if (set == nullptr) {
        gridInterface_->Fill();
        setRowCount(0);
        return;
    }
    if (!set->ListLayout) setColumnWidth(0, kTableNameWidth);
    // Runs before the fill, so the cells show the set as it stands after its index and dependent
    // state were brought up to date.
    set->ParameterChanged("Method");
    gridInterface_->Fill();
    // Attached only after the first fill. From here on a refresh requested by the set comes back
    // to this grid until another set is bound or the grid is destroyed.
    set->OnRefresh = [this](Tmethodparameters&) { RefreshParameterGrid(); };
    FitTextColumns();
    ApplyColumnWidths();
}

void Tmulticolparametergrid::Setmarkedrow(std::int32_t row) {
    if (row > rowCount() || row == markedrow_) return;
    const std::int32_t previous = markedrow_;
    // Stored before the redraws because the delegate reads markedrow() while painting. Only the
    // old and the new row need repainting, and -1 on either side means there is none.
    markedrow_ = row;
    if (previous >= 1) RedrawRow(previous);
    if (row >= 1) RedrawRow(row);
}

void Tmulticolparametergrid::RefreshParameterGrid() {
    // The three steps depend on each other: the fill supplies the texts, FitTextColumns sizes the
    // name and unit columns from them, and ApplyColumnWidths shares out the width those columns
    // leave.
    gridInterface_->Fill();
    // Another technique shows other names.
    FitTextColumns();
    ApplyColumnWidths();
}

Tmethodparameter* Tmulticolparametergrid::ParameterAt(std::int32_t col, std::int32_t row) {
    return gridInterface_->ParameterAt(col, row);
}

std::int32_t Tmulticolparametergrid::ParameterRowCount() const {
    return gridInterface_->RowCount();
}

void Tmulticolparametergrid::RedrawCell(std::int32_t col, std::int32_t row) {
    viewport()->update(visualRect(model()->index(row - 1, col)));
}

void Tmulticolparametergrid::RedrawRow(std::int32_t row) {
    for (int col = 0; col < columnCount(); ++col) RedrawCell(col, row);
}

void Tmulticolparametergrid::SelectRow(std::int32_t row) {
    // If this changes the current cell, SelectCell runs at once and may focus an editor. The next
    // line then takes the focus to the grid, a move that the event filter does not treat as
    // leaving the entry, so the editor stays open.
    setCurrentCell(row - 1, 1);
    setFocus(Qt::OtherFocusReason);
    if (Clock != nullptr) Clock->ProcessMessages();
}

// Returns true when there is nothing to take over, so callers may go on. A number is checked even
// if untouched, then offered to OnValidate, and stored only if it was typed in. A drop-down is
// merely closed, since ChoiceTaken has already stored its choice.
bool Tmulticolparametergrid::CommitEdit() {
    if (activeEditor_ == nullptr || noedit || committing_ || editParameter_ == nullptr) return true;
    // A message shown below, or the focus change when the editor closes, can lead back here. The
    // flag turns such a nested call into a no-op, and the guard object clears it on every way out,
    // exceptions included.
    committing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{committing_};
    if (activeEditor_ == numberEditor_) {
        const std::string text = numberEditor_->text().toStdString();
        if (!editParameter_->CheckDisplayText(text)) {
            ProgramParameterFramework().ShowMessage(editParameter_->LastError);
            numberEditor_->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // A veto shows its own message.
        if (parametersource_->OnValidate &&
            !parametersource_->OnValidate(*parametersource_, *editParameter_, text)) {
            numberEditor_->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (modified_) editParameter_->SetDisplayText(text);
    } else if (activeEditor_ == textEditor_) {
        if (modified_) editParameter_->SetDisplayText(textEditor_->text().toStdString());
    }
    HideEditor(activeEditor_);
    return true;
}

void Tmulticolparametergrid::HideEditor(QWidget* editor) {
    // Cleared first so that the focus loss caused below is not taken for the user leaving an open
    // entry. The grid takes the focus before the editor is hidden, as Qt would otherwise pass it
    // on to another widget.
    activeEditor_ = nullptr;
    if (editor->hasFocus()) setFocus(Qt::OtherFocusReason);
    editor->hide();
    RefreshParameterGrid();
}

bool Tmulticolparametergrid::TableLayout() const {
    return parametersource_ != nullptr && !parametersource_->ListLayout &&
           dynamic_cast<const Tdynamiclistparameters*>(parametersource_) != nullptr;
}

bool Tmulticolparametergrid::IsEditableCell(std::int32_t col, std::int32_t row) const {
    if (row < 1 || row > ParameterRowCount()) return false;
    return TableLayout() ? col >= 1 && col < columnCount() : col == 1;
}

// Makes the cell the edit cell and opens the editor for its kind. An editor still open is
// overwritten or hidden here without being stored, which is why mousePressEvent, Click and
// MoveEditRow commit before they change the selection.
void Tmulticolparametergrid::SelectCell(std::int32_t col, std::int32_t row) {
    // The horizontal scroll bar is switched off, so a user could not bring columns back that had
    // been scrolled out of sight.
    horizontalScrollBar()->setValue(0);
    if (col <= 4 && IsEditableCell(col, row)) {
        editCol_ = col;
        editRow_ = row;
        editParameter_ = gridInterface_->ParameterAt(col, row);
        if (editParameter_ != nullptr) {
            const ParameterKind kind = editParameter_->Working.Kind;
            if (IsNumber(kind) && !noedit) {
                numberEditor_->setText(QString::fromStdString(editParameter_->GetDisplayText()));
                PlaceEditor(numberEditor_);
                numberEditor_->selectAll();
                modified_ = false;
            } else if (kind == ParameterKind::String && !noedit) {
                textEditor_->setText(QString::fromStdString(editParameter_->GetDisplayText()));
                PlaceEditor(textEditor_);
                textEditor_->selectAll();
                modified_ = false;
            } else if (kind == ParameterKind::Choice) {
                FillChoiceEditor(*editParameter_);
            } else {
                // Booleans, list counts and groups have no in-place editor; the repaint only moves
                // the sunken frame to the new row.
                viewport()->update();
            }
        }
    }
    if (editParameter_ != nullptr) HelpContext = editParameter_->Working.HelpId;
    if (OnCellSelected) OnCellSelected(editCol_, editRow_);
}

// Needs editRow_ and editCol_ to be set already, as they give the position. A commit queued by the
// previous editor's focus loss does nothing, because activeEditor_ names the new editor by the
// time it runs.
void Tmulticolparametergrid::PlaceEditor(QWidget* editor) {
    if (activeEditor_ != nullptr && activeEditor_ != editor) activeEditor_->hide();
    editor->setGeometry(visualRect(model()->index(editRow_ - 1, editCol_)));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    activeEditor_ = editor;
    viewport()->update();
}

void Tmulticolparametergrid::FillChoiceEditor(Tmethodparameter& parameter) {
    choiceEditor_->clear();
    choiceOffset_ = 0;
    ChoiceList* list = parameter.Working.List;
    if (list != nullptr) {
        // Rewritten before the drop-down takes the items, so the service items show at once.
        if (list->Count() > 1 && list->Item(1) == "high speed")
            list->SetItems(StabilityItems(ProgramParameterFramework().AccessLevel));
        // The drop-down may show only part of the list. Offset is the list index of its first
        // item, and it has to be kept for ChoiceTaken, which adds it again.
        const RangeChoiceItems choice =
            GridChoiceItems(list->Items(), ActiveInstrumentFacts().Facts(), parameter.Working.Name);
        choiceOffset_ = choice.Offset;
        for (const std::string& item : choice.Items)
            choiceEditor_->addItem(QString::fromStdString(item));
    }
    // With an offset of 2, a stored index of 3 selects item 1. A stored index of 1 gives -1,
    // outside the items shown, and the drop-down then shows no selection.
    const int selected = parameter.Working.Index - choiceOffset_;
    choiceEditor_->setCurrentIndex(selected >= 0 && selected < choiceEditor_->count() ? selected
                                                                                      : -1);
    PlaceEditor(choiceEditor_);
}

void Tmulticolparametergrid::ChoiceTaken(int item) {
    if (editParameter_ == nullptr || parametersource_ == nullptr) return;
    // Reverses the subtraction in FillChoiceEditor: item 1 with an offset of 2 stores index 3. The
    // set reacts to the change first, then the owner, and the refill comes last so that it shows
    // what both of them did.
    editParameter_->Working.Index = item + choiceOffset_;
    parametersource_->ParameterChanged(editParameter_->Working.Name);
    if (OnParameterChanged) OnParameterChanged(*this);
    RefreshParameterGrid();
}

// Asks the question without a message and without storing anything, so that the scroll handlers
// can decide before CommitEdit speaks to the user.
bool Tmulticolparametergrid::NumberTextPasses() {
    if (activeEditor_ != numberEditor_ || editParameter_ == nullptr) return true;
    return editParameter_->CheckDisplayText(numberEditor_->text().toStdString());
}

void Tmulticolparametergrid::MoveEditRow(std::int32_t step) {
    if (step > 0 && editRow_ >= rowCount()) return;
    if (step < 0 && editRow_ < 2) return;
    if (!CommitEdit()) return;
    // setCurrentCell counts from 0: from row 3 a step of 1 passes 3, which is row 4. The resulting
    // signal runs SelectCell, which opens the editor there.
    setCurrentCell(editRow_ + step - 1, editCol_);
}

bool Tmulticolparametergrid::eventFilter(QObject* watched, QEvent* event) {
    const bool isEditor =
        watched == numberEditor_ || watched == textEditor_ || watched == choiceEditor_;
    if (!isEditor) return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps the key from the editor, so Tab does not leave the grid and the
        // arrows do not alter a closed drop-down. At the first or last row the key is swallowed as
        // well.
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            Guarded([&] { MoveEditRow(1); });
            return true;
        }
        if (key == Qt::Key_Up) {
            Guarded([&] { MoveEditRow(-1); });
            return true;
        }
        // Return takes the typed text over and stays on the row; a choice is taken on change.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != choiceEditor_) {
            Guarded([&] { CommitEdit(); });
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* editor = static_cast<QWidget*>(watched);
        // A click into the grid commits in mousePressEvent; a pop-up or another window leaves
        // the entry open.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            QApplication::focusWidget() != this && editor == activeEditor_) {
            // Waits until the focus change is complete, then checks again: another editor may have
            // opened or this one may have regained the focus. With the grid as context, the call
            // is dropped if the grid is destroyed first.
            QTimer::singleShot(0, this, [this, editor] {
                if (activeEditor_ == editor && !editor->hasFocus()) Guarded([&] { CommitEdit(); });
            });
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void Tmulticolparametergrid::hideEvent(QHideEvent* event) {
    // A refused entry shows its message, but the result is not used, since hiding cannot be
    // stopped from here.
    if (activeEditor_ != nullptr) Guarded([&] { CommitEdit(); });
    QTableWidget::hideEvent(event);
}

void Tmulticolparametergrid::mousePressEvent(QMouseEvent* event) {
    bool committed = true;
    Guarded([&] { committed = CommitEdit(); });
    // Keeping a refused press from the base class leaves the current cell where it is, so the
    // faulty entry stays open on its own row.
    if (!committed) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void Tmulticolparametergrid::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The cell's action, including a dialog it opens, is finished before OnClick fires, so the
    // owner sees its result.
    if (index.isValid()) Guarded([&] { Click(index.column(), index.row() + 1); });
    QTableWidget::mouseReleaseEvent(event);
    if (OnClick) Guarded([&] { OnClick(*this); });
}

// Toggles a boolean or opens the dialog of a list count or group. For the other kinds the
// selection made by the press has normally opened the editor already, so there is only a closed
// one to reopen.
void Tmulticolparametergrid::Click(std::int32_t col, std::int32_t row) {
    if (parametersource_ == nullptr || col > kAdapterColumns || !IsEditableCell(col, row)) return;
    Tmethodparameter* parameter = gridInterface_->ParameterAt(col, row);
    if (parameter == nullptr) return;
    const ParameterKind kind = parameter->Working.Kind;
    if (kind != ParameterKind::Boolean && !OpensDialog(kind)) {
        // A click on the selected cell after its editor was closed opens it again.
        if (activeEditor_ == nullptr && currentRow() == row - 1 && currentColumn() == col)
            SelectCell(col, row);
        return;
    }
    // An open entry in another cell is settled first; if it is refused, the flag is not toggled
    // and no dialog opens.
    if (!CommitEdit()) return;
    setCurrentCell(row - 1, col);
    if (kind == ParameterKind::Boolean) {
        // Written straight into the record without ParameterChanged or OnParameterChanged; owners
        // hear of a toggle through OnClick.
        parameter->Working.Flag = !parameter->Working.Flag;
    } else {
        pressedButtonCol_ = col;
        pressedButtonRow_ = row;
        // Only schedules the repaint. The pressed look is remembered until the dialog call
        // returns, and the guard object below clears it even if that call throws.
        RedrawCell(col, row);
        struct Release {
            Tmulticolparametergrid& grid;
            ~Release() {
                grid.pressedButtonCol_ = grid.pressedButtonRow_ = -1;
                grid.viewport()->update();
            }
        } release{*this};
        ProgramParameterDialogs().Open(*parametersource_, *parameter);
    }
    // The dialog or the toggle may have changed texts or the number of rows, so the whole grid is
    // filled again.
    RefreshParameterGrid();
}

void Tmulticolparametergrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    ApplyColumnWidths();
}

void Tmulticolparametergrid::ApplyColumnWidths() {
    if (AutoColumnWidths && parametersource_ != nullptr) {
        // Here width is what the name column leaves. With a viewport of 442, a name column of 40
        // and five columns, a table gives each value column (402 - 2) / 4 = 100.
        const int width = viewport()->width() - columnWidth(0);
        const int columns = columnCount();
        if (TableLayout()) {
            for (int c = 1; c < columns; ++c)
                setColumnWidth(c, std::max(0, (width - 2) / (columns - 1)));
        } else if (LimitColumns) {
            // Column 1 shares the space with columns 3 and 4 in the five-column layout, otherwise
            // with 3 to 5. For a viewport of 400, names of 100 and units of 40, five columns give
            // 260 / 3 = 86 for column 1 and 85 for the other two.
            const int value = (width - columnWidth(2)) / (columns == 5 ? 3 : 4);
            setColumnWidth(1, std::max(0, value));
            for (int c = 3; c <= (columns == 5 ? 4 : 5); ++c)
                if (c < columns) setColumnWidth(c, std::max(0, value - 1));
        } else {
            setColumnWidth(1, std::max(0, width - columnWidth(2) - 2));
        }
    }
    // The editor is a separate widget over the cell, so it must be moved whenever the columns may
    // have changed, even with AutoColumnWidths off.
    if (activeEditor_ != nullptr)
        activeEditor_->setGeometry(visualRect(model()->index(editRow_ - 1, editCol_)));
}

void Tmulticolparametergrid::FitTextColumns() {
    if (parametersource_ == nullptr) return;
    const QFontMetrics metrics(font());
    // A table's rows are named by their number ("Line[12]"); its other columns share the rest.
    const std::vector<std::pair<int, int>> columns =
        TableLayout() ? std::vector<std::pair<int, int>>{{0, kTableNameWidth}}
                      : std::vector<std::pair<int, int>>{{0, kNameWidth}, {2, kUnitWidth}};
    for (const auto& [col, least] : columns) {
        // Starts from the least width each time, so a column shrinks again once its long text is
        // gone. A name 130 pixels wide gives 138, while one of 60 leaves the column at 100.
        int width = least;
        for (int row = 0; row < ParameterRowCount(); ++row)
            if (const QTableWidgetItem* cell = item(row, col))
                width = std::max(width, metrics.horizontalAdvance(cell->text()) + kTextPadding);
        setColumnWidth(col, width);
    }
}

void Tmulticolparametergrid::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() == 0) {  // never sideways
        event->accept();
        return;
    }
    bool scroll = true;
    Guarded([&] {
        // Text that fails is still passed to CommitEdit, which shows the message and returns the
        // focus, but the wheel does not scroll. Text that passes can still be vetoed by
        // OnValidate, hence the result is used in the other branch.
        if (!NumberTextPasses()) {
            CommitEdit();
            scroll = false;
        } else {
            scroll = CommitEdit();
        }
    });
    if (!scroll) {
        event->accept();
        return;
    }
    QTableWidget::wheelEvent(event);
}

void Tmulticolparametergrid::ScrollActionTriggered(int) {
    // Scrolling set off while a commit is running must not start a second one.
    if (committing_) return;
    Guarded([&] {
        if (!NumberTextPasses()) {
            // Qt emits actionTriggered after moving the slider position but before taking it over
            // as the value. Setting the position back to the old value therefore cancels the
            // scroll, and it is done before the message appears.
            verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
            CommitEdit();
            return;
        }
        CommitEdit();
    });
}
