/*
 * Lays out and runs the modal editor for mixed-mode levels: a grid of levels on the left and the
 * property set of the selected level on the right. Nothing can be edited until LoadFromParameter
 * has bound a list; the handlers do nothing while list_ is null. Edits go straight into the list,
 * after which the handlers reapply visibility rules and limits, rebuild the summary texts and
 * repaint the grids. The level count lives in the list parameter's Working.Rows, in the child
 * list's rows and in the spin box, and the three have to be moved together.
 */
#include "parameters/ui/tmixedmodeform.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "parameters/g_database.h"
#include "parameters/instrument_facts.h"
#include "parameters/list_parameter.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/up_down_box.h"

namespace {

// Widths of the levels grid's row labels and mode column; the summary takes the rest.
constexpr int kLabelWidth = 50;
constexpr int kModeWidth = 64;
constexpr int kPropertyNameWidth = 130;

// A null widget counts as outside; Qt passes null when the focus comes from or goes to another
// application. isAncestorOf does not count the widget itself, hence the separate comparison.
bool IsWithin(const QWidget* widget, const QWidget* ancestor) {
    return widget != nullptr && (widget == ancestor || ancestor->isAncestorOf(widget));
}

}  // namespace

TMixedModeForm::TMixedModeForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define levels for Mixed Mode"));
    // No system menu: the dialog ends through "Close".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* Panel2 = new QWidget(this);
    UpDown1_ = new UpDownBox(Panel2);
    UpDown1_->setObjectName(QStringLiteral("UpDown1"));
    // The lower limit keeps at least one level in the list, the same rule that
    // ButtondeletelineClick enforces by refusing to delete the last one.
    UpDown1_->setRange(1, mixed_mode::kMaxLevels);
    auto* ButtonInsertLine = new QPushButton(QStringLiteral("Insert Level"), Panel2);
    ButtonInsertLine->setObjectName(QStringLiteral("ButtonInsertLine"));
    auto* Buttondeleteline = new QPushButton(QStringLiteral("Delete Level"), Panel2);
    Buttondeleteline->setObjectName(QStringLiteral("Buttondeleteline"));
    auto* Panel4 = new QHBoxLayout;
    Panel4->addWidget(new QLabel(QStringLiteral("Levels"), Panel2));
    Panel4->addWidget(UpDown1_);
    Panel4->addWidget(ButtonInsertLine);
    Panel4->addWidget(Buttondeleteline);
    Panel4->addStretch(1);
    levelsGrid_ = new Tmulticolparametergrid(Panel2);
    levelsGrid_->noedit = true;
    levelsGrid_->AutoColumnWidths = false;
    auto* leftLayout = new QVBoxLayout(Panel2);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(Panel4);
    leftLayout->addWidget(levelsGrid_, 1);

    Panel5_ = new QGroupBox(QStringLiteral("Define Level Properties"), this);
    propertiesGrid_ = new Tmulticolparametergrid(Panel5_);
    // Room for the longest property names ("+Until Ifraction<").
    propertiesGrid_->setColumnWidth(0, kPropertyNameWidth);
    auto* rightLayout = new QVBoxLayout(Panel5_);
    rightLayout->addWidget(propertiesGrid_);

    auto* Splitter1 = new QSplitter(this);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel5_);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);

    auto* Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* Panel1 = new QHBoxLayout;
    Panel1->addStretch(1);
    Panel1->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(Panel1);
    resize(820, 480);

    levelsGrid_->OnCellSelected = [this](std::int32_t col, std::int32_t row) {
        OnLevelSelected(col, row);
    };
    levelsGrid_->OnParameterChanged = [this](Tmulticolparametergrid&) { OnLevelModeChanged(); };
    propertiesGrid_->OnClick = [this](Tmulticolparametergrid&) { OnPropertiesClick(); };
    // The properties grid's exit: typed values reach the summaries once the focus leaves it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Moving between the grid and its own cell editors stays inside and triggers nothing; only
        // a move from inside to outside does.
        if (IsWithin(old, propertiesGrid_) && !IsWithin(now, propertiesGrid_))
            RefreshAllSummaries();
    });
    // The viewport is watched instead of the grid because its width also changes when a scroll bar
    // appears, with the grid's own size unchanged.
    levelsGrid_->viewport()->installEventFilter(this);
    // valueChanged also fires when code sets the value, so code that has already adjusted the list
    // must go through SetUpDown, which blocks the signal.
    connect(UpDown1_, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
    connect(ButtonInsertLine, &QPushButton::clicked, this, &TMixedModeForm::ButtonInsertLineClick);
    connect(Buttondeleteline, &QPushButton::clicked, this, &TMixedModeForm::ButtondeletelineClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    KeepEnterFromButtons(*this);
}

TMixedModeForm::~TMixedModeForm() {
    // The grids and their editors die after this body; their focus and selection changes must
    // not reach a dialog that is taking itself apart.
    disconnect(qApp, nullptr, this, nullptr);
    levelsGrid_->viewport()->removeEventFilter(this);
    // The callbacks capture this. They are cleared before the sources are detached, so a selection
    // change caused by detaching finds no handler to run.
    levelsGrid_->OnCellSelected = nullptr;
    levelsGrid_->OnParameterChanged = nullptr;
    propertiesGrid_->OnClick = nullptr;
    propertiesGrid_->Setparametersource(nullptr);
    levelsGrid_->Setparametersource(nullptr);
}

// Null until LoadFromParameter has run; callers check list_ before they dereference the result.
Tdynamiclistparameters* TMixedModeForm::Levels() const {
    return list_ != nullptr ? &ChildList(*list_) : nullptr;
}

// The child list can hold spare rows beyond the levels in use, so the smaller count wins: Rows 3
// with 5 stored rows gives 3, and Rows 6 with 5 stored rows gives 5, which keeps row access within
// the stored rows.
std::int32_t TMixedModeForm::LevelCount() const {
    return list_ != nullptr ? std::min(list_->Working.Rows, Levels()->RowCount()) : 0;
}

// Moves the spin box without running UpDown1Click, which would resize a list whose count the
// caller has already settled.
void TMixedModeForm::SetUpDown(std::int32_t position) {
    const QSignalBlocker blocker(UpDown1_);
    UpDown1_->setValue(position);
}

// The order matters: context_ must be set before properties are shown or summaries built, because
// both use it, and the spin box must hold the count before ApplyLimits, which reads the count from
// there.
void TMixedModeForm::LoadFromParameter(Tmethodparameters& set, Tmethodparameter& list) {
    set_ = &set;
    list_ = &list;
    context_ = mixed_mode::ContextOf(set, ActiveInstrumentFacts());
    levelsGrid_->Setparametersource(Levels());
    setWindowTitle(QString::fromStdString(list.Working.Name));
    SetUpDown(list.Working.Rows);
    ShowLevelProperties(1);
    SetColumnWidths();
    RefreshAllSummaries();
    ApplyLimits();
}

// Column 1 of a level's row holds its mode and column 2 its property set. currentLevel_ is written
// last, so after an early return it still names the level that was shown before.
void TMixedModeForm::ShowLevelProperties(std::int32_t level) {
    if (list_ == nullptr || level < 1 || level > LevelCount()) return;
    Tdynamiclistparameters& levels = *Levels();
    Tmethodparameters* props = levels.Items(2, level).ChildSet.get();
    if (props == nullptr) return;
    props->RebuildIndex();
    mixed_mode::ApplyModeVisibility(levels.Items(1, level).Working.Index, *props, context_);
    props->RebuildIndex();
    propertiesGrid_->Setparametersource(props);
    Panel5_->setTitle(QStringLiteral("Properties for Level[%1]").arg(level));
    currentLevel_ = level;
}

void TMixedModeForm::RefreshAllSummaries() {
    if (list_ == nullptr) return;
    for (std::int32_t level = 1; level <= LevelCount(); ++level)
        mixed_mode::UpdateLevelSummary(*Levels(), level, context_);
    levelsGrid_->RefreshParameterGrid();
}

// Takes the count from the spin box, so callers that change the number of levels update the box
// first. The limit inputs are gathered anew on each call, unlike context_, which is fixed at load
// time.
void TMixedModeForm::ApplyLimits() {
    if (list_ == nullptr) return;
    mixed_mode::ApplyLimits(*Levels(), UpDown1_->value(),
                            mixed_mode::LimitInputsOf(*set_, ActiveInstrumentFacts()));
    if (LevelCount() >= 1) {
        levelsGrid_->RefreshParameterGrid();
        propertiesGrid_->RefreshParameterGrid();
    }
}

void TMixedModeForm::OnLevelSelected(std::int32_t, std::int32_t row) { ShowLevelProperties(row); }

// The mode decides which properties apply, so the property grid is bound again first. The limits
// follow, and the summary comes last so that it is built from the state they leave.
void TMixedModeForm::OnLevelModeChanged() {
    if (list_ == nullptr) return;
    ShowLevelProperties(currentLevel_);
    ApplyLimits();
    mixed_mode::UpdateLevelSummary(*Levels(), currentLevel_, context_);
    levelsGrid_->RefreshParameterGrid();
}

// Reapplies the visibility rules after a click, since the properties that apply may have changed,
// and binds the same set again so the grid picks that up. The level check covers a shown level
// that has since been cut from the list.
void TMixedModeForm::OnPropertiesClick() {
    if (list_ == nullptr || currentLevel_ > LevelCount()) return;
    Tdynamiclistparameters& levels = *Levels();
    Tmethodparameters* props = levels.Items(2, currentLevel_).ChildSet.get();
    if (props == nullptr) return;
    mixed_mode::ApplyModeVisibility(levels.Items(1, currentLevel_).Working.Index, *props, context_);
    propertiesGrid_->Setparametersource(props);
    mixed_mode::UpdateLevelSummary(levels, currentLevel_, context_);
    levelsGrid_->RefreshParameterGrid();
}

void TMixedModeForm::UpDown1Click() {
    if (list_ == nullptr) return;
    // The resize comes first because the steps below work with the new count. Going from 5 to 3
    // while level 5 is shown ends with level 3 in the property grid.
    ResizeListParameter(*list_, UpDown1_->value());
    ApplyLimits();
    RefreshAllSummaries();
    // The shown level may have been cut: its set stays alive as a spare but is no level.
    if (currentLevel_ > LevelCount()) ShowLevelProperties(LevelCount());
}

void TMixedModeForm::ButtonInsertLineClick() {
    // currentRow() counts from 0 and levels from 1. With no current cell it is -1, which gives 0
    // and is refused below.
    const std::int32_t row = levelsGrid_->currentRow() + 1;
    if (list_ == nullptr || row < 1 || row > LevelCount() || LevelCount() >= mixed_mode::kMaxLevels)
        return;
    Tdynamiclistparameters& levels = *Levels();
    levels.InsertRow(row);
    // InsertRow works on the child list, so the parameter's own count is raised by hand.
    // LevelCount takes the smaller of the two, and without this line the last level would drop out
    // of use.
    list_->Working.Rows += 1;
    SetUpDown(list_->Working.Rows);
    levels.RebuildIndex();
    ApplyLimits();
    RefreshAllSummaries();
    levelsGrid_->setCurrentCell(row - 1, 1);
    // The cell may already have been the current one, in which case Qt reports no change, so the
    // inserted level's properties are shown by an explicit call.
    ShowLevelProperties(row);
}

void TMixedModeForm::ButtondeletelineClick() {
    const std::int32_t row = levelsGrid_->currentRow() + 1;
    if (list_ == nullptr || LevelCount() < 2 || row < 1 || row > LevelCount()) return;
    // Deleting level 3 selects level 2. Deleting level 1 keeps row 1 selected, which then holds
    // the former level 2.
    const std::int32_t above = std::max(row - 1, 1);
    levelsGrid_->setCurrentCell(above - 1, 1);
    Levels()->DeleteRow(row);
    list_->Working.Rows -= 1;
    SetUpDown(list_->Working.Rows);
    Levels()->RebuildIndex();
    ApplyLimits();
    RefreshAllSummaries();
    // Needed even when the number stays the same: after level 1 is deleted, level 1 has a
    // different property set, and the grid must be bound to that one.
    ShowLevelProperties(above);
}

// Accepting, rejecting, Escape and closing the window all pass through done in QDialog, which
// makes this the one place for the last refresh.
void TMixedModeForm::done(int result) {
    RefreshAllSummaries();
    QDialog::done(result);
}

// The viewport may get its real width only when the dialog is shown, so the widths set at load
// time are computed again here.
void TMixedModeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetColumnWidths();
    RefreshAllSummaries();
}

// Only observes the resize; the event is passed on, so the grid still handles it itself.
bool TMixedModeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == levelsGrid_->viewport() && event->type() == QEvent::Resize) SetColumnWidths();
    return QDialog::eventFilter(watched, event);
}

void TMixedModeForm::SetColumnWidths() {
    if (levelsGrid_->columnCount() < 3) return;
    // The row names are not cut, even the longest.
    const int labelWidth = std::max(
        kLabelWidth, levelsGrid_->fontMetrics().horizontalAdvance(QStringLiteral("Mode[255]")) + 8);
    levelsGrid_->setColumnWidth(0, labelWidth);
    levelsGrid_->setColumnWidth(1, kModeWidth);
    // With a viewport of 500 and labels of 80 pixels the summary gets 500 - 80 - 64 - 2 = 354. The
    // lower bound of 0 prevents a negative width in a very narrow grid.
    levelsGrid_->setColumnWidth(
        2, std::max(0, levelsGrid_->viewport()->width() - labelWidth - kModeWidth - 2));
}

// The result of exec is ignored because the edits are already in the list when the dialog closes.
void EditMixedModeLevels(Tmethodparameters& set, Tmethodparameter& list) {
    TMixedModeForm dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(set, list);
    dialog.exec();
}

void RegisterMixedModeDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterListDialog(mixed_mode::kStagesListType, EditMixedModeLevels);
}
