#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/data_sheet_grid.h"

class MainWindowContainers;
class TkxResultlist;

// The main window's data sheet: the active channel's results as number columns in the units
// and format the user picks, by the result view kind of the method; the command code listing;
// the file names of the export into one file per scan. The cells read the window's containers
// (resultdata, ocpdata, ChargeData, peripheraldata, RsCsdata) when they are drawn, so a curve
// that lost points or lines since the fill shows empty cells, never stale memory. GUI thread
// only.

// The page's choices.
struct DataSheetChoices {
    std::int32_t showData = 0;  // 0 "selected data", 1 "all", 2 "extended dataset", 3 "OCP values"
    std::int32_t currentUnit = 1;    // "A", "mA", "uA", "nA", "pA", "fA"
    std::int32_t timeUnit = 0;       // "s", "ms", "us"
    std::int32_t potentialUnit = 0;  // "V", "mV", "uV"
    // "Z1, Z2", "|Z|, phi", "Rs, Cs", "E, C^-2", "Y1, Y2"
    std::int32_t impedance = 0;
    bool scientific = false;  // "scientific notation"
    bool sequential = false;  // "sequentially"
};

// What the sheet reads of the result view and its buttons.
struct DataSheetView {
    std::uint8_t kind = 0;    // the result view kind (data/view_kinds.h)
    bool biStat = false;      // the second working electrode is shown
    bool idensity = false;    // "Idens" down: currents per area
    bool ecorrected = false;  // "Ecor" down: potentials less the scan's correction
};

// The extended dataset's window parts.
struct DataSheetExtras {
    // Rebuilds the charge plot in ChargeData; returns the charge column header the extra plot
    // computation set (ChargeData then holds the current scan's curve alone), empty for none
    // (ChargeData then holds one curve per scan, curve k for scan k).
    std::function<std::string()> buildChargePlot;
    // The value of point (1-based) of analog channel (1-based) as its extra graph shows it.
    std::function<long double(std::int32_t channel, std::int32_t point)> analogValue;
};

class DataSheet {
public:
    // containers: the window's, outliving the sheet.
    explicit DataSheet(MainWindowContainers& containers);

    const DataSheetGrid& Grid() const { return grid_; }

    // "Refresh": every cell emptied, then filled by choices.showData from results (the active
    // channel's list, bound to the containers).
    void Refresh(TkxResultlist& results, const DataSheetChoices& choices, const DataSheetView& view,
                 const DataSheetExtras& extras);
    // The columns of result scan (1-based) from column and row on; both advance past them. At
    // column 0 the scan writes the x column; beside it (column above 0) a scan writes its own x
    // column first unless its x values are those of the x column already written.
    void FillScanColumns(TkxResultlist& results, std::int32_t scan, const DataSheetChoices& choices,
                         const DataSheetView& view, std::int32_t& column, std::int32_t& row);
    // "Show Codes": the command array (4 bytes an entry: command, argument, value low, high)
    // listed from entry 1 on under "index", "LO", "HI", "Value"; other cells keep their text.
    void ShowCommandCodes(std::span<const std::uint8_t> commandArray);
    // "Save all in separate files": for each result, its columns alone (no header row) into
    // the file named by SeparateFileNames; the sheet keeps the last result. Throws
    // platform::FileError; files written before the failure stay.
    void SaveScansInSeparateFiles(TkxResultlist& results, const DataSheetChoices& choices,
                                  const DataSheetView& view,
                                  const std::vector<std::filesystem::path>& fileNames);

private:
    void FillOcpColumns(TkxResultlist& results, const DataSheetChoices& choices,
                        std::int32_t& column, std::int32_t& row);
    // The charge column of result scan (1-based).
    void FillChargeColumn(std::int32_t scan, const DataSheetChoices& choices,
                          const DataSheetView& view, const DataSheetExtras& extras,
                          std::int32_t& column);
    void FillAnalogColumns(TkxResultlist& results, const DataSheetExtras& extras,
                           std::int32_t& column);
    void FillRsCsColumns(const DataSheetChoices& choices, const DataSheetView& view,
                         std::int32_t& column);

    // Whether source gives, for points 1..points, the values of the x column in column 0.
    bool SharesX(const DataSheetGrid::ValueSource& source, std::int32_t points) const;

    MainWindowContainers& containers_;
    DataSheetGrid grid_;
    // The x column written last at column 0 and its number of points.
    struct SharedX {
        DataSheetGrid::ValueSource source;
        std::int32_t points = 0;
    } sharedX_;
};

// The files of "Save all in separate files" for count results and the chosen name: folder +
// base name + "_" + i + extension, i = 1..count ("run.txt" gives "run_1.txt", "run_2.txt").
std::vector<std::filesystem::path> SeparateFileNames(const std::filesystem::path& chosen,
                                                     std::int32_t count);
