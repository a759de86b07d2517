/*
 * Turns a parameter set into the rows and cells of a table grid and carries edits of a row back to
 * the parameter behind it. Fill picks the list or the table layout, writes the texts through
 * SetText and records in cells_ which parameter a cell stands for. Row values are then read and
 * written through RowParameter, which uses that map, so the map is valid only after a Fill and
 * while the set's parameters stay where they are. A set given by SetSource shows up with the next
 * Fill.
 */
#include "parameters/ui/g_interface.h"

#include <QKeyEvent>
#include <QTableWidgetItem>
#include <stdexcept>

#include "graph/ui/number_keys.h"
#include "parameters/ui/g_grid.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr std::int32_t kServiceTag = 1;  // grids of the service windows show min and max
constexpr int kListColumns = 3;
constexpr int kServiceColumns = 5;
// Entries per row of cells_, for columns 0 to 5. Entry 0 belongs to the label column and stays
// null, so a grid column number indexes a row directly.
constexpr std::size_t kCellColumns = 6;

bool Shown(const Tmethodparameter& parameter) {
    return parameter.Working.InUse && parameter.Working.Visible;
}

bool HasInlineChildren(const Tmethodparameter& parameter) {
    return parameter.ChildSet != nullptr && parameter.ChildSet->ExpandInline;
}

std::string CellText(const Tmethodparameter& parameter) {
    return parameter.Working.Kind == ParameterKind::Boolean ? std::string()
                                                            : parameter.GetDisplayText();
}

// Holds a widget's updates off for a scope, also when it ends by an exception. It puts back
// the widget's own switch, not updatesEnabled(): that is also off while an ancestor has updates
// off (a tab page hiding, when the grid takes the open editor's value), and putting that back
// kept the widget unpainted after the ancestor turned its updates on again.
class UpdatesOff {
public:
    explicit UpdatesOff(QWidget& widget)
        : widget_(widget), wasOff_(widget.testAttribute(Qt::WA_ForceUpdatesDisabled)) {
        widget_.setUpdatesEnabled(false);
    }
    ~UpdatesOff() {
        if (!wasOff_) widget_.setUpdatesEnabled(true);
    }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget& widget_;
    const bool wasOff_;
};

}  // namespace

Parametergridinterface::Parametergridinterface(Tmethodparameters* set) : set_(set) {}

Parametergridinterface::~Parametergridinterface() = default;

void Parametergridinterface::Fill() {
    if (grid_ == nullptr) return;
    // Without a set the map is emptied: RowCount gives 0 and RowParameter throws, so no pointer
    // into the former set is followed.
    if (set_ == nullptr) {
        cells_.clear();
        rowCount_ = 0;
        return;
    }
    {
        // The inner block ends the guard before the viewport update below, since Qt ignores
        // update() while a widget's updates are off.
        const UpdatesOff off(*grid_);
        auto* list = dynamic_cast<Tdynamiclistparameters*>(set_);
        // A set that asks for the table layout but is no dynamic list falls back to the list
        // layout.
        if (!set_->ListLayout && list != nullptr)
            FillTable(*list);
        else
            FillList();
    }
    grid_->viewport()->update();
}

void Parametergridinterface::FillList() {
    grid_->setColumnCount(grid_->Tag == kServiceTag ? kServiceColumns : kListColumns);
    const QTableWidgetItem* valueHeader = grid_->horizontalHeaderItem(1);
    // Labels are set again only if column 1 does not already read "Value", as after a table layout
    // put its own headers there.
    if (valueHeader == nullptr || valueHeader->text() != QStringLiteral("Value"))
        grid_->setHorizontalHeaderLabels(
            {QString(), QStringLiteral("Value"), QStringLiteral("Unit")});
    // Old texts are wiped first because WriteRow fills columns 3 and 4 only for a Float: a row
    // that now shows another kind would keep the former limits.
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            if (QTableWidgetItem* item = grid_->item(r, c)) item->setText(QString());
    for (auto& row : cells_) row.assign(kCellColumns, nullptr);

    // n counts written rows, not parameters. With a plain parameter, a hidden one and a Boolean
    // that has two shown inline children, n ends at 4 if the Boolean's flag is set and at 2 if it
    // is not.
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= set_->Count(); ++i) {
        Tmethodparameter& parameter = set_->Param(i);
        if (!Shown(parameter)) continue;
        const bool inlineChildren = HasInlineChildren(parameter);
        WriteRow(++n, (inlineChildren ? "+" : "  ") + parameter.ShortName(), parameter);
        if (!inlineChildren) continue;
        // An inline group headed by a Boolean is folded while the flag is off; other kinds of
        // parent list their children regardless.
        if (parameter.Working.Kind == ParameterKind::Boolean && !parameter.Working.Flag) continue;
        Tmethodparameters& children = *parameter.ChildSet;
        for (std::int32_t k = 1; k <= children.Count(); ++k) {
            Tmethodparameter& child = children.Param(k);
            if (Shown(child)) WriteRow(++n, "    " + child.ShortName(), child);
        }
    }
    rowCount_ = n;
    // Rows that showed the parameters of another technique go.
    grid_->setRowCount(n);
    // WriteRow has grown the map to at least n rows, so this can only cut it and no row without
    // its six entries arises.
    cells_.resize(static_cast<std::size_t>(n));
}

void Parametergridinterface::FillTable(Tdynamiclistparameters& list) {
    const std::int32_t columns = list.ColCount();
    const std::int32_t rows = list.RowCount();
    grid_->setColumnCount(columns + 1);
    grid_->setRowCount(rows);
    cells_.assign(static_cast<std::size_t>(rows),
                  std::vector<Tmethodparameter*>(kCellColumns, nullptr));
    for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t c = 1; c <= columns; ++c) {
            Tmethodparameter& cell = list.Items(c, r);
            // Columns from 6 on are shown but not recorded in the map, whose rows end at entry 5.
            if (static_cast<std::size_t>(c) < kCellColumns)
                cells_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] = &cell;
            if (c == 1) SetText(0, r, cell.Working.Name);
            SetText(c, r, CellText(cell));
        }
    }
    QStringList headers{QString()};
    for (std::int32_t c = 1; c <= columns; ++c) {
        const Tmethodparameter& column = *list.Template.Items(c);
        std::string header = column.Working.Name;
        if (!column.Working.Units.empty()) header += " /" + column.UnitText();
        headers << QString::fromStdString(header);
    }
    grid_->setHorizontalHeaderLabels(headers);
    rowCount_ = rows;
}

void Parametergridinterface::WriteRow(std::int32_t row, const std::string& label,
                                      Tmethodparameter& parameter) {
    // Rows are only added here; FillList cuts the surplus once the final count is known.
    if (grid_->rowCount() < row) grid_->setRowCount(row);
    if (cells_.size() < static_cast<std::size_t>(row))
        cells_.resize(static_cast<std::size_t>(row),
                      std::vector<Tmethodparameter*>(kCellColumns, nullptr));
    // Only column 1 leads to the parameter; ParameterAt gives null for the unit and limit cells of
    // a list row.
    cells_[static_cast<std::size_t>(row - 1)][1] = &parameter;
    SetText(0, row, label);
    SetText(2, row, parameter.UnitText());
    SetText(1, row, CellText(parameter));
    if (grid_->columnCount() == kServiceColumns && parameter.Working.Kind == ParameterKind::Float) {
        SetText(3, row, parameter.MinText());
        SetText(4, row, parameter.MaxText());
    }
}

void Parametergridinterface::SetText(std::int32_t col, std::int32_t row, const std::string& text) {
    QTableWidgetItem* item = grid_->item(row - 1, col);
    // Items are made on first use and then kept, with flags that leave out ItemIsEditable, so the
    // table's own in-place editing of an item cannot start.
    if (item == nullptr) {
        item = new QTableWidgetItem;  // owned by the grid
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(row - 1, col, item);
    }
    item->setText(QString::fromStdString(text));
}

Tmethodparameter* Parametergridinterface::ParameterAt(std::int32_t col, std::int32_t row) {
    if (col < 1 || col > 5) {
        ProgramParameterFramework().ShowMessage("invalid col " + platform::IntToStr(col));
        return nullptr;
    }
    if (row < 1 || static_cast<std::size_t>(row) > cells_.size()) return nullptr;
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)];
}

Tmethodparameter& Parametergridinterface::RowParameter(std::int32_t row) {
    Tmethodparameter* parameter =
        row >= 1 && row <= rowCount_ && static_cast<std::size_t>(row) <= cells_.size()
            ? cells_[static_cast<std::size_t>(row - 1)][1]
            : nullptr;
    if (parameter == nullptr)
        throw std::out_of_range("grid row " + platform::IntToStr(row) + " shows no parameter");
    return *parameter;
}

// The name is read back from the label cell, so it carries the "+" or the leading blanks that
// FillList put before it. A missing cell gives an empty name.
std::string Parametergridinterface::RowName(std::int32_t row) {
    const QTableWidgetItem* item = grid_ != nullptr ? grid_->item(row - 1, 0) : nullptr;
    return item != nullptr ? item->text().toStdString() : std::string();
}

ParameterKind Parametergridinterface::RowKind(std::int32_t row) {
    return RowParameter(row).Working.Kind;
}

std::int32_t Parametergridinterface::RowCount() { return rowCount_; }

std::string Parametergridinterface::RowDisplayText(std::int32_t row) {
    return RowParameter(row).GetDisplayText();
}

bool Parametergridinterface::SetRowValueText(std::int32_t row, std::string_view text) {
    return RowParameter(row).SetValueText(text);
}

bool Parametergridinterface::CheckRowText(std::int32_t row, std::string_view text) {
    return RowParameter(row).CheckDisplayText(text);
}

std::string Parametergridinterface::ErrorText() { return "error"; }

bool Parametergridinterface::GetRowFlag(std::int32_t row) { return RowParameter(row).Working.Flag; }

// Only the flag changes; the rows of inline children that hang on it come or go with the next
// Fill.
void Parametergridinterface::SetRowFlag(std::int32_t row, bool flag) {
    RowParameter(row).Working.Flag = flag;
}

ChoiceList* Parametergridinterface::GetRowList(std::int32_t row) {
    return RowParameter(row).Working.List;
}

std::int32_t Parametergridinterface::GetRowIndex(std::int32_t row) {
    const p_parrecord& record = RowParameter(row).Working;
    return record.Kind == ParameterKind::Integer ? record.IntValue : record.Index;
}

void Parametergridinterface::SetRowIndex(std::int32_t row, std::int32_t index) {
    p_parrecord& record = RowParameter(row).Working;
    if (record.Kind == ParameterKind::Integer)
        record.IntValue = index;
    else
        record.Index = index;
}

std::int32_t Parametergridinterface::GetRowListId(std::int32_t row) {
    const p_parrecord& record = RowParameter(row).Working;
    return record.Kind == ParameterKind::ListCount ? record.Rows : record.ListId;
}

void Parametergridinterface::SetRowListId(std::int32_t row, std::int32_t id) {
    p_parrecord& record = RowParameter(row).Working;
    if (record.Kind == ParameterKind::ListCount)
        record.Rows = id;
    else
        record.ListId = platform::CheckedNarrow<std::uint8_t>(id);
}

std::string Parametergridinterface::ButtonText() { return "press to edit"; }

Trightedit::Trightedit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Typing "1,5" leaves "1.5" in the field. A key that TypeCommaAsPoint has handled must not reach
// QLineEdit as well, or the comma would be inserted too.
void Trightedit::keyPressEvent(QKeyEvent* event) {
    if (!TypeCommaAsPoint(*this, *event)) QLineEdit::keyPressEvent(event);
}
