#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>
#include <vector>

#include "parameters/g_database.h"

class ChoiceList;
class QKeyEvent;
class Tmulticolparametergrid;

// Lays a parameter set out in a parameter grid and remembers which parameter each cell shows.
// List layout: one row per shown parameter (name, value, unit, and minimum and maximum when
// the grid's Tag is 1), children of inline child sets below their parent. Table layout (a
// dynamic list): one column per template column, one row per list row. Rows are 1-based
// below the header; a row's parameter is the one of its column-1 cell. The grid owns the
// adapter; the set is not owned and must outlive the binding. GUI thread only.
class Parametergridinterface {
public:
    explicit Parametergridinterface(Tmethodparameters* set = nullptr);
    virtual ~Parametergridinterface();
    Parametergridinterface(const Parametergridinterface&) = delete;
    Parametergridinterface& operator=(const Parametergridinterface&) = delete;

    // Set by the grid that owns the adapter.
    void SetGrid(Tmulticolparametergrid* grid) { grid_ = grid; }
    Tmulticolparametergrid* Grid() const { return grid_; }
    void SetSource(Tmethodparameters* set) { set_ = set; }
    Tmethodparameters* Source() const { return set_; }

    // Rewrites the grid from the set. List layout clears the rows below the header and never
    // removes rows; table layout sizes the grid to the list.
    void Fill();

    // The parameter of cell (col, row) for columns 1..5; none for an empty cell. Any other
    // column shows "invalid col " + col through the program's message sink and gives none.
    Tmethodparameter* ParameterAt(std::int32_t col, std::int32_t row);

    virtual std::string RowName(std::int32_t row);
    virtual ParameterKind RowKind(std::int32_t row);
    virtual std::int32_t RowCount();
    virtual std::string RowDisplayText(std::int32_t row);
    virtual bool SetRowValueText(std::int32_t row, std::string_view text);
    virtual bool CheckRowText(std::int32_t row, std::string_view text);
    virtual std::string ErrorText();
    virtual bool GetRowFlag(std::int32_t row);
    virtual void SetRowFlag(std::int32_t row, bool flag);
    virtual ChoiceList* GetRowList(std::int32_t row);
    // The choice index; an integer parameter's value.
    virtual std::int32_t GetRowIndex(std::int32_t row);
    virtual void SetRowIndex(std::int32_t row, std::int32_t index);
    // The list number; a list count's row count. SetRowListId throws platform::RangeError for
    // a list number outside 0..255.
    virtual std::int32_t GetRowListId(std::int32_t row);
    virtual void SetRowListId(std::int32_t row, std::int32_t id);
    virtual std::string ButtonText();

private:
    void FillList();
    void FillTable(Tdynamiclistparameters& list);
    void WriteRow(std::int32_t row, const std::string& label, Tmethodparameter& parameter);
    void SetText(std::int32_t col, std::int32_t row, const std::string& text);
    // The parameter of row's column-1 cell; throws std::out_of_range past the rows written.
    Tmethodparameter& RowParameter(std::int32_t row);

    Tmulticolparametergrid* grid_ = nullptr;  // not owned; owns this adapter
    std::int32_t rowCount_ = 0;
    Tmethodparameters* set_ = nullptr;  // not owned
    // cells_[row - 1][col]: the parameter each cell shows (columns 0..5), null for none.
    std::vector<std::vector<Tmethodparameter*>> cells_;
};

// The grid's right-aligned number editor. A typed comma is the decimal point and shows as ".";
// every other character is typed as it is, so that text that is no number of the parameter's
// kind is refused with a message when the grid takes it over: a character dropped here would
// change the value silently ("1.5" into an integer would become 15).
class Trightedit : public QLineEdit {
    Q_OBJECT

public:
    explicit Trightedit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
