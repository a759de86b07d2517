/*
 * Carries calibration values between the instrument record and text grids that a user can edit.
 * Tables of cell bindings tie each grid position to a field's byte offset, its kind and its
 * display pattern, and the show and store methods of a pair build the same table, so a value
 * returns to the field it came from. Showing formats the fields and remembers the text as a
 * baseline; storing reads back only the cells whose text has since changed. A grid must therefore
 * be shown before it is edited and stored, or its unedited cells have no baseline taken from the
 * record.
 */
#include "data/calibration_grids.h"

#include <cstddef>
#include <utility>
#include <variant>

#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/real48.h"

namespace {

namespace layout = envoption_layout;

constexpr char kInteger[] = "";  // 16-bit fields are shown as plain decimal integers
constexpr char kExponent3[] = "0.000E+00";
constexpr char kExponent2[] = "0.00E+00";
constexpr char kGainPattern[] = "0.0000";
constexpr char kOffsetPattern[] = "0.00000";

// One value cell: where it sits, the record field it shows and how.
struct CellBinding {
    // Zero-based grid position, column first as in CalibrationGrid::At. The tables below bind
    // nothing in row 0.
    std::int32_t column;
    std::int32_t row;
    std::size_t offset;   // byte offset of the field in the record image
    bool word;            // u16 field, else Real48
    const char* pattern;  // Real48 display pattern
};

// Only the offset survives into the binding, so the word flag set here is what later picks the
// 16-bit reading of that offset rather than the Real48 one.
CellBinding Word(std::int32_t column, std::int32_t row, layout::WordField field) {
    return {column, row, field.Offset(), true, kInteger};
}

CellBinding Real(std::int32_t column, std::int32_t row, layout::Real48Field field,
                 const char* pattern) {
    return {column, row, field.Offset(), false, pattern};
}

// Rows 1 to 12 of one input's column; input 0 is X, 1 is Y, and anything higher throws. The caller
// picks the column, which lets the general grid place both inputs side by side with the same
// table.
std::vector<CellBinding> InputColumnCells(std::uint8_t input, std::int32_t column) {
    if (input > 1) throw platform::RangeError();
    const layout::InputChannelLayout& s =
        input == 0 ? layout::kInputChannelX : layout::kInputChannelY;
    return {Word(column, 1, s.biasDac),
            Real(column, 2, s.adcOffset, "0.##"),
            Real(column, 3, s.adcGain, kExponent3),
            Real(column, 4, s.shortedGain, kExponent3),
            Real(column, 5, s.hpf100, kExponent3),
            Real(column, 6, s.hpf5, kExponent3),
            Real(column, 7, s.lpf1M, kExponent3),
            Real(column, 8, s.lpf100k, kExponent3),
            Real(column, 9, s.lpf10k, kExponent3),
            Real(column, 10, s.lpf1k, kExponent3),
            Real(column, 11, s.lpf10, kExponent3),
            Real(column, 12, s.ldacLpf, "0")};
}

// Values sit in columns 1 and 3 only: the two inputs in rows 1 to 12, the single fields in rows 13
// to 24, the trim DACs in rows 25 to 28. A grid thus needs at least 4 columns and 29 rows,
// counting row and column 0.
std::vector<CellBinding> GeneralCells() {
    std::vector<CellBinding> cells = InputColumnCells(0, 1);
    const std::vector<CellBinding> y = InputColumnCells(1, 3);
    cells.insert(cells.end(), y.begin(), y.end());
    const std::vector<CellBinding> rest = {
        Word(1, 13, layout::kPdacOffsetCode),
        Real(3, 13, layout::kPdacGain, kExponent3),
        Real(1, 14, layout::kElOffset, kOffsetPattern),
        Real(3, 14, layout::kElGain, kGainPattern),
        Real(1, 15, layout::kCaOffset, kOffsetPattern),
        Real(3, 15, layout::kCaGain, kGainPattern),
        Real(1, 16, layout::kCfb, kExponent3),
        Real(3, 16, layout::kCp, kExponent3),
        Real(1, 17, layout::kLs10, kExponent3),
        Real(3, 17, layout::kLs1, kExponent3),
        Real(1, 18, layout::kRfb, kExponent3),
        Word(3, 18, layout::kLcdDac),
        Word(1, 19, layout::kAdcTrim[0]),
        Word(3, 19, layout::kAdcTrim[1]),
        Word(1, 20, layout::kAdcTrim[2]),
        Word(3, 20, layout::kAdcTrim[3]),
        Real(1, 21, layout::kC10, kExponent3),
        Real(3, 21, layout::kCel, kExponent3),
        Word(1, 22, layout::kBistatDac),
        Real(3, 22, layout::kBistatDGain, kExponent3),
        Word(1, 23, layout::kAcDac0),
        Word(3, 23, layout::kAcDacAc),
        Real(1, 24, layout::kAcDacG, kExponent3),
        Real(3, 24, layout::kBstrOffset, kOffsetPattern),
    };
    cells.insert(cells.end(), rest.begin(), rest.end());
    // Two trim DACs to a row, alternating between columns 1 and 3: k = 5 gives column 1 + 2 * 1 =
    // 3 and row 25 + 2 = 27.
    for (std::int32_t k = 0; k < 8; ++k)
        cells.push_back(Word(1 + 2 * (k % 2), 25 + k / 2, layout::kTrimDac[k]));
    return cells;
}

std::vector<CellBinding> GainCells() {
    std::vector<CellBinding> cells;
    for (std::size_t n = 0; n < 16; ++n) {
        const auto row = static_cast<std::int32_t>(n) + 1;
        cells.push_back(Real(1, row, layout::kInputChannelX.gain[n], kGainPattern));
        cells.push_back(Real(2, row, layout::kInputChannelY.gain[n], kGainPattern));
    }
    return cells;
}

// One row per range, offset in column 1 and gain in column 2. Sharing Count makes the compiler
// reject an offset array paired with a gain array of another length.
template <std::size_t Count>
std::vector<CellBinding> OffsetGainCells(const layout::FieldArray<6, Count>& offsets,
                                         const layout::FieldArray<6, Count>& gains) {
    std::vector<CellBinding> cells;
    for (std::size_t i = 0; i < Count; ++i) {
        const auto row = static_cast<std::int32_t>(i) + 1;
        cells.push_back(Real(1, row, offsets[i], kExponent3));
        cells.push_back(Real(2, row, gains[i], kGainPattern));
    }
    return cells;
}

// Three blocks share the columns: stages with middle index 0 from row 1, ranges from row 6, stages
// with middle index 1 from row 14. They stay apart only while there are at most 5 stages and 8
// ranges; beyond that two fields would share a cell, the later one would be shown, and an edit
// would be written to both.
std::vector<CellBinding> FrequencyCells() {
    std::vector<CellBinding> cells;
    for (std::size_t s = 0; s < layout::kAcCalStages; ++s) {
        for (std::size_t k = 0; k < layout::kAcCalStageCoefficients; ++k) {
            const auto column = static_cast<std::int32_t>(k) + 1;
            const auto row = static_cast<std::int32_t>(s) + 1;
            cells.push_back(Real(column, row, layout::AcCalStageField(s, 0, k), kExponent2));
            cells.push_back(Real(column, row + 13, layout::AcCalStageField(s, 1, k), kExponent2));
        }
    }
    // The column is 1 + 2 * second index + third index, so indices (r, 1, 0) land in column 3.
    for (std::size_t r = 0; r < layout::kAcCalRanges; ++r) {
        const auto row = static_cast<std::int32_t>(r) + 6;
        cells.push_back(Real(1, row, layout::AcCalRangeField(r, 0, 0), kExponent2));
        cells.push_back(Real(2, row, layout::AcCalRangeField(r, 0, 1), kExponent2));
        cells.push_back(Real(3, row, layout::AcCalRangeField(r, 1, 0), kExponent2));
        cells.push_back(Real(4, row, layout::AcCalRangeField(r, 1, 1), kExponent2));
    }
    return cells;
}

// Runs before any cell is touched, so a grid that is too small is refused whole instead of being
// half filled. Larger grids are accepted.
void RequireSize(const CalibrationGrid& grid, std::int32_t columns, std::int32_t rows) {
    if (grid.ColumnCount() < columns || grid.RowCount() < rows)
        throw platform::RangeError("calibration grid of " + platform::IntToStr(grid.ColumnCount()) +
                                   " x " + platform::IntToStr(grid.RowCount()) +
                                   " cells is too small for " + platform::IntToStr(columns) +
                                   " x " + platform::IntToStr(rows));
}

// Overwrites whatever was typed into the bound cells, since ShowCell also resets the baseline for
// Edited.
void Show(const TEnvoptionfile& record, const std::vector<CellBinding>& cells,
          CalibrationGrid& grid) {
    for (const CellBinding& cell : cells) {
        const std::string text =
            cell.word
                ? platform::IntToStr(record.Get(layout::WordField(cell.offset)))
                : platform::FormatFloat(cell.pattern, record.Get(layout::Real48Field(cell.offset)));
        grid.ShowCell(cell.column, cell.row, text);
    }
}

// Converts every edited cell first and writes only when all converted, so that a bad cell
// leaves the record as it was.
void Store(TEnvoptionfile& record, const std::vector<CellBinding>& cells,
           const CalibrationGrid& grid) {
    // The variant's alternative records the field kind, so the writing pass needs no access to the
    // bindings.
    struct Pending {
        std::size_t offset;
        std::variant<std::uint16_t, long double> value;
    };
    std::vector<Pending> pending;
    for (const CellBinding& cell : cells) {
        // Shown text is rounded, so writing back an untouched cell would lose digits: a gain of
        // 1.00004 appears as 1.0000 and would be stored as exactly 1.
        if (!grid.Edited(cell.column, cell.row)) continue;
        const std::string& text = grid.Cell(cell.column, cell.row);
        if (cell.word) {
            const std::int64_t value = platform::StrToInt(text);
            // Checked before the narrowing cast, which would wrap silently: 65536 would become 0
            // and -1 would become 65535.
            if (value < 0 || value > 0xFFFF) throw platform::RangeError();
            pending.push_back({cell.offset, static_cast<std::uint16_t>(value)});
        } else {
            const long double value = platform::StrToFloat(text);
            // The result is dropped; the call is here for its exception, raised while the record
            // is still unchanged.
            platform::EncodeReal48(value);  // throws OverflowError for what Real48 cannot hold
            pending.push_back({cell.offset, value});
        }
    }
    // Reached only when every edited cell has converted. The grid is const and keeps its
    // baselines, so these cells still count as edited until they are shown again.
    for (const Pending& p : pending) {
        if (const auto* word = std::get_if<std::uint16_t>(&p.value))
            record.Set(layout::WordField(p.offset), *word);
        else
            record.Set(layout::Real48Field(p.offset), std::get<long double>(p.value));
    }
}

}  // namespace

CalibrationGrid::CalibrationGrid(std::int32_t columns, std::int32_t rows)
    : columns_(columns), rows_(rows) {
    // Must precede the casts below, where a negative count would turn into a huge size.
    if (columns < 1 || rows < 1) throw platform::RangeError();
    // Widened before multiplying, because a product of two 32-bit counts can overflow.
    cells_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
}

// Cells lie row by row: with 5 columns, column 3 of row 2 is index 2 * 5 + 3 = 13. Both
// coordinates are checked separately, since column 5 of row 2 would otherwise quietly reach column
// 0 of row 3.
const CalibrationGrid::CellText& CalibrationGrid::At(std::int32_t column, std::int32_t row) const {
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        throw platform::RangeError("calibration grid cell (" + platform::IntToStr(column) + ", " +
                                   platform::IntToStr(row) + ") out of bounds");
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
}

CalibrationGrid::CellText& CalibrationGrid::At(std::int32_t column, std::int32_t row) {
    // as_const selects the const overload, without which this would call itself forever. Casting
    // const away is valid because this object is not const here.
    return const_cast<CellText&>(std::as_const(*this).At(column, row));
}

const std::string& CalibrationGrid::Cell(std::int32_t column, std::int32_t row) const {
    return At(column, row).text;
}

// Leaves the baseline alone, which is how Edited notices the change.
void CalibrationGrid::SetCell(std::int32_t column, std::int32_t row, std::string_view text) {
    At(column, row).text = text;
}

// Sets text and baseline together, so the cell counts as unedited, and marks it as a value cell.
void CalibrationGrid::ShowCell(std::int32_t column, std::int32_t row, std::string_view text) {
    CellText& cell = At(column, row);
    cell.text = text;
    cell.shown = text;
    cell.value = true;
}

bool CalibrationGrid::IsValueCell(std::int32_t column, std::int32_t row) const {
    return At(column, row).value;
}

// Compares text, not numbers: 1.00 typed over 1.0000 counts as an edit, while retyping the shown
// text exactly undoes one.
bool CalibrationGrid::Edited(std::int32_t column, std::int32_t row) const {
    const CellText& cell = At(column, row);
    return cell.text != cell.shown;
}

// The column is the caller's, so there is no fixed size to require; a grid that is too small
// throws from At at the first cell outside it.
void Tdatacalc::ShowInputColumn(CalibrationGrid& grid, std::uint8_t input,
                                std::int32_t column) const {
    Show(Record(), InputColumnCells(input, column), grid);
}

// The column must be the one the input was shown in, as the grid does not remember which input a
// column holds.
void Tdatacalc::StoreInputColumn(const CalibrationGrid& grid, std::uint8_t input,
                                 std::int32_t column) {
    Store(Record(), InputColumnCells(input, column), grid);
}

void Tdatacalc::ShowGeneralCalibration(CalibrationGrid& grid) const {
    RequireSize(grid, kGeneralGridColumns, kGeneralGridRows);
    Show(Record(), GeneralCells(), grid);
}

// Throws on a small grid, on text that does not convert or on a value out of range, in each case
// before the record changes.
void Tdatacalc::StoreGeneralCalibration(const CalibrationGrid& grid) {
    RequireSize(grid, kGeneralGridColumns, kGeneralGridRows);
    Store(Record(), GeneralCells(), grid);
}

void Tdatacalc::ShowGainCalibration(CalibrationGrid& grid) const {
    RequireSize(grid, kGainGridColumns, kGainGridRows);
    Show(Record(), GainCells(), grid);
}

void Tdatacalc::StoreGainCalibration(const CalibrationGrid& grid) {
    RequireSize(grid, kGainGridColumns, kGainGridRows);
    Store(Record(), GainCells(), grid);
}

void Tdatacalc::ShowRangeCalibration(CalibrationGrid& grid) const {
    RequireSize(grid, kRangeGridColumns, kRangeGridRows);
    Show(Record(), OffsetGainCells(layout::kCurrentRangeOffset, layout::kCurrentRangeGain), grid);
}

void Tdatacalc::StoreRangeCalibration(const CalibrationGrid& grid) {
    RequireSize(grid, kRangeGridColumns, kRangeGridRows);
    Store(Record(), OffsetGainCells(layout::kCurrentRangeOffset, layout::kCurrentRangeGain), grid);
}

// Same layout as the current range grid, but bound to the BiStat arrays, so the two grids must not
// be swapped between their store methods.
void Tdatacalc::ShowWE2RangeCalibration(CalibrationGrid& grid) const {
    RequireSize(grid, kWE2RangeGridColumns, kWE2RangeGridRows);
    Show(Record(), OffsetGainCells(layout::kBiStatRangeOffset, layout::kBiStatRangeGain), grid);
}

void Tdatacalc::StoreWE2RangeCalibration(const CalibrationGrid& grid) {
    RequireSize(grid, kWE2RangeGridColumns, kWE2RangeGridRows);
    Store(Record(), OffsetGainCells(layout::kBiStatRangeOffset, layout::kBiStatRangeGain), grid);
}

void Tdatacalc::ShowFrequencyCalibration(CalibrationGrid& grid) const {
    RequireSize(grid, kFrequencyGridColumns, kFrequencyGridRows);
    Show(Record(), FrequencyCells(), grid);
}

// These cells show just three significant digits, so an edited coefficient is stored with the
// precision typed, while its untouched neighbours keep their full Real48 value.
void Tdatacalc::StoreFrequencyCalibration(const CalibrationGrid& grid) {
    RequireSize(grid, kFrequencyGridColumns, kFrequencyGridRows);
    Store(Record(), FrequencyCells(), grid);
}
