#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/kxresultfiles_index.h"
#include "graph/one_based_array.h"
#include "graph/z_data.h"
#include "graph/z_lists.h"
#include "numerics/k_analysis.h"
#include "parameters/g_parametersets.h"

class TkxResultlist;
namespace platform {
class OutputBuffer;
}

// A data-object type in a file that no data object of the result has.
class ETD_dataerror : public std::runtime_error {
public:
    ETD_dataerror() : std::runtime_error("unknown dataresult type while reading file") {}
};

// Value kinds of a data object, as numbered in the default table.
enum class DataObjectKind : std::uint8_t {
    Extended = 0,
    Integer = 1,
    Boolean = 2,
    DataLine = 3,
    LineList = 4,
};

// One data object's description and value. A data line is either a curve of the result
// (Line) or curve 1 of one of its curve lists (FirstLineOf), looked up each time it is used so
// that emptying the list can never leave a dangling curve. Nothing here is owned.
struct TD_itemrecord {
    std::uint16_t Type = 0;  // 0..7, the key by which a file's item is matched
    std::string Name;
    DataObjectKind Kind = DataObjectKind::Extended;
    bool Present = false;              // written to a file / found in the file read last
    std::int32_t StreamPosition = -1;  // section position just behind the value last written
    long double ExtendedValue = 0;
    std::int32_t IntegerValue = 0;
    bool BooleanValue = false;
    TZtLine* Line = nullptr;
    Tztlinelist* FirstLineOf = nullptr;
    Tztlinelist* LineList = nullptr;  // kind LineList; none for "primary_datalist"

    // The curve of a data line: Line, else curve 1 of FirstLineOf (created when missing);
    // none for other kinds.
    TZtLine* BoundLine() const;
};

// One data object of a result: its current record and the default it returns to.
class TD_resultitem {
public:
    TD_itemrecord Current;
    TD_itemrecord Default;

    // Current := Default.
    void ResetItem() { Current = Default; }
};

// The eight data objects of a result, 1-based (see Tztbaseobjectlist for ownership).
class TD_resultlist : public Tztbaseobjectlist<TD_resultitem> {
public:
    // The last item of that type; none when no item has it.
    TD_resultitem* FindType(std::uint16_t type);

protected:
    std::unique_ptr<TD_resultitem> NewItem() override;
};

inline constexpr std::int32_t kDataObjectCount = 8;

// One measured or loaded scan: its own curve (column 1 x, 2 current, 3 the third value), its
// index record, method, operational, option and analysis sets, peaks, the auxiliary curve
// lists, the charge and energy integrals and the data objects that decide what a data file
// stores. Owns everything in its fields except OwnerList and the curves the data objects name.
// Made by its result list or, as a scratch result, by the file readers. GUI thread only.
//
// Number text in the exports is the exponent form of six digits ("1.23457E+02"); lines end
// with CR LF.
class TD_result : public TZtLine {
public:
    // owner: the result list that makes the result, or none; not owned. The method, option and
    // operational sets need the parameter-set factories installed.
    explicit TD_result(TkxResultlist* owner = nullptr);
    ~TD_result() override;

    TD_resultlist DataObjects;
    bool Saved = false;
    TD_QRobject IndexRecord;
    std::int32_t CsvRowsWritten = 0;  // points already in the CSV copy
    // Data file whose CSV copy a run of this result streamed: that copy holds points no longer
    // in memory, so a save of the data file leaves it alone. Empty when none.
    std::string StreamedCsvOf;
    std::int32_t IntegratedRows = 0;  // points already in the integrals
    long double TimeStep = 0;         // seconds between points, for the text table
    // Integrals over column 1 (time): of column 2, of column 2 x column 3, split by the sign of
    // column 2 (zero counts as cathodic).
    double Charge = 0;
    double AnodicEnergy = 0;
    double CathodicEnergy = 0;
    double AnodicCharge = 0;
    double CathodicCharge = 0;
    bool TimeColumn = false;  // the text table starts rows with a time ("time/s")
    // The time of each row for that column, which then takes it in place of (row - 1) x
    // TimeStep; rows beyond it take the step.
    std::vector<long double> RowTimes;
    // A line of text the text table writes before its header, such as why it has no time
    // column; none when empty. Set before an export, as TimeColumn.
    std::string TableNote;
    // The names of columns 1..3 with their units, which head the text table (after "time/s"
    // with TimeColumn); no header when empty. Set before an export, as TimeColumn.
    std::vector<std::string> ColumnNames;
    Tztlinelist OscLines;
    Tztlinelist AnalogLines;
    Tztlinelist OcpLines;                // curve 1 is the stored one
    Tztlinelist ExtraLines;              // computed for display, never stored
    Tztlinelist PretreatmentLines;       // curve 1 is the stored one
    TkxResultlist* OwnerList = nullptr;  // not owned
    Tztlinelist RsCsLines;               // curve 1 is the stored one
    OneBasedArray<long double, 3> SummaryValues{};
    std::string Title;
    Tmainmethodparameters MethodSet;
    std::unique_ptr<Tanalysisparameters> AnalysisSet;  // none until a file brings one
    Toperationalparameters OperationalSet;
    Toptionresults OptionSet;
    Tpeaklist PeakList;

    // Removes the points, the title, the peaks, the integrals and summary values, clears Saved,
    // TimeColumn, ColumnNames and every Present flag. CsvRowsWritten, the curve lists, the sets and
    // the index record stay.
    void Clear();
    // Removes the first n points and lowers CsvRowsWritten by n (not below 0), so the CSV copy
    // goes on with the right point. Throws EztlistError "invalid deletion index".
    void DeleteFirst(std::int32_t n) override;
    // After point row (1-based) was deleted from the points: deletes what was recorded for
    // that point alone, so the later points keep theirs: an impedance point's waveform (curve
    // row of OscLines) and, in a corrosion monitor's result (its method has "Repeat
    // interval"), the sweep the rate point came from (curve row of AnalogLines). A curve
    // list without a curve row is left as it is.
    void DeletePointCurves(std::int32_t row);
    // Item 1 always; 5 and 6 never; 3, 4, 7 when their curve has points; 2 and 8 when curve 1
    // of their list has points.
    void UpdatePresentFlags();
    // Brings the integrals up to date over the points added since the last call; a result of
    // one point integrates with a step of 1.
    void IntegrateCharge();

    // Appends the "Data Objects" section: the present items in item order; sets Saved. Each
    // item's StreamPosition counts from where the section starts in stream.
    void WriteDataObjects(std::string& stream);
    // The same through a buffer that may send the section on to a file as it is written.
    void WriteDataObjects(platform::OutputBuffer& out);
    // Reads a "Data Objects" section; each item's kind comes from the result's item of that
    // type. Throws ETD_dataerror for a type no item has, and what DataObjectReader throws for
    // a damaged section; items read before the fault keep their new values.
    void ReadDataObjects(std::string_view section);

    // Every point as "x,y,z" lines (replacing out).
    void WriteCsv(std::string& out) const;
    // Appends the points CsvRowsWritten+1..Count as CSV lines; CsvRowsWritten := Count.
    void AppendCsv(std::string& out);
    // The text table (replacing out): with withTimestamp the start time first, then the header
    // of ColumnNames, then per row the time with TimeColumn and the values padded to 12
    // characters; each name of the header stands at the start of its column.
    void WriteTextTable(std::string& out, bool withTimestamp) const;

    // Reads "<fileName without extension>.csv" into the points, keeping every k-th line
    // (k = 1 + size / 400000, rounded to even) and every line whose column-2 value moved by
    // more than tolerance (relative) from the last kept one; at most 199,999 points. A field
    // that is not a number is told to onBadField (skipped when empty) and the line is still
    // used. Throws platform::FileError when the file cannot be read.
    void ImportCSV(const std::filesystem::path& fileName, long double tolerance,
                   const std::function<void(std::string_view message)>& onBadField);

private:
    void BindDataObjects();
};

// Reads a blank- or tab-separated text file into target (emptied first): column 1, 2 and 3
// from the first three values of each line (column 3 := value 2 when a line has two), or from
// the values that a header of the program's own text table names (StoredColumnFields), which
// sets a sweep's time aside. Lines with letters other than "E"/"e" are skipped. Throws
// platform::FileError when the file cannot be read and platform::ConvertError for a value that is
// not a number; the points read before stay.
void ImportText(const std::filesystem::path& fileName, TZtLine& target);

// Size in bytes, -1 when there is no such file.
std::int64_t FileSizeOf(const std::filesystem::path& fileName);
