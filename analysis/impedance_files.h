#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ImpFittingModel;
class TZtLine;
class TZtextendedList;

// The equivalent-circuit window's files and its operations on the measured line: impedance
// text files ".z" of the outside ZPlot program, fit results ".kfr" (the window's
// impedance-analysis set, drawing included), swapping impedance for admittance and taking the
// model off the data. Lines are 1-based: column 1 Z' (ohm), 2 Z'' (ohm), 3 frequency (hertz).

// The ".z" text of the measured points: eleven header lines with fixed texts, then one line of
// nine ", "-separated fields per point; CR LF line ends.
std::string ZPlotFileText(const TZtextendedList& measured);
// Throws std::invalid_argument naming the file when there are no points (nothing is written),
// platform::FileError when the file cannot be written (an old file stays whole).
void ExportZPlot(const std::filesystem::path& path, const TZtextendedList& measured);

struct ZPlotPoint {
    long double re = 0;
    long double im = 0;
    long double frequency = 0;
};
struct ZPlotData {
    std::vector<ZPlotPoint> points;  // in file order, up to the first bad line
    // The conversion error of the first bad line ("'x' is not a valid floating point value").
    std::optional<std::string> error;
};
// The data start after the first line "End Comments" (any letter case), else after the column
// header line, else at line 1; every non-empty line from there is a point: comma fields when
// it has a comma, tab fields otherwise; fields 1, 5 and 6 are frequency, Z' and Z''; fields 2
// to 4 must be numbers too. LF or CR LF.
ZPlotData ParseZPlotText(std::string_view text);

// Reads the whole file, then: with at least one point the measured line holds exactly the
// file's points, and they replace the attached result's first points (the result grows when
// it had fewer; its later points and their signal lines stay); a bad
// line leaves the result as it was and the measured line with the points before it, and
// throws platform::ConvertError; a file without points changes nothing. Returns the point
// count. Throws platform::FileError when the file cannot be read.
std::int32_t ImportZPlot(const std::filesystem::path& path, ImpFittingModel& model);

// The drawing into the set's "Circuit" list, then the set into the file.
void SaveFitResult(const std::filesystem::path& path, ImpFittingModel& model);
// Reads the file into a copy first; a file that cannot be read or is no fit result (a line
// that is no parameter of the set, a "Circuit" list of other than 25 rows) throws
// std::runtime_error naming the file and the fault, and the window's set, fit and drawing stay
// as they were. Otherwise the set, the fit (not available) and the drawing are the file's and
// the model field shows the drawing's equation. The caller simulates afterwards.
void LoadFitResult(const std::filesystem::path& path, ImpFittingModel& model);

// Every point z becomes z / |z|^2. Throws the numeric errors at a point 0.
void SwapZForY(TZtLine& measured);
// Row k of measured loses, as a parallel element, simulated row k. Rows pair by number: a
// missing simulated row throws the list's read error, the rows before it changed.
void SubtractParallel(TZtLine& measured, const TZtLine& simulated);
// Row k of measured loses, as a series element, simulated row k.
void SubtractSeries(TZtLine& measured, const TZtLine& simulated);
