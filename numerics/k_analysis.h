#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graph/z_lists.h"

class TZtContainer;
class TZtLine;
class Tmethodparameters;

// Data-line helpers of the peak search and the analysis windows: Savitzky-Golay smoothing of a
// line or an array, the linearity of a scan and the mean absolute deviation of a column, and
// the peak list that every result owns. Lines are 1-based (column 1 x, 2 y, 3 z).

// Smooths column 2 of the line in place with the Savitzky-Golay weights of level 1, 2 or 3
// (5, 11 or 25 points). Every new value is computed from the unchanged data; the first and last
// half-window rows keep their values. Any other level, or a line of no more than two half
// windows (4, 10 or 24 rows), leaves the line unchanged.
void SmoothLineSG(TZtLine& line, int level);

// As SmoothLineSG on an array (position p stands for row p + 1).
void SmoothArraySG(std::span<long double> values, int level);

// Column c of rows 1..Count as an array (position p holds row p + 1).
std::vector<long double> ColumnValues(const TZtLine& line, std::int32_t column);

// Deviation of a scan from a straight line in percent: the slopes of the first and last thirds
// compared with the middle third's, whose slope and intercept are returned too. Throws EMathError
// when the middle slope is 0.
long double ScanLinearity(int xColumn, int yColumn, const TZtLine& line, long double& slope,
                          long double& intercept);

// Mean absolute deviation from the mean over all rows of the column. Throws EMathError for an
// empty line.
long double MeanAbsoluteDeviation(int column, const TZtLine& line);

// One peak of a result's curve; created by its list's item factory and owned by the list.
class Tpeak {
public:
    long double LeftX = 0.0L;
    long double LeftY = 0.0L;
    long double RightX = 0.0L;
    long double RightY = 0.0L;
    long double TopX = 0.0L;
    long double TopY = 0.0L;
    long double BaseX = 0.0L;  // the baseline under the top: BaseX == TopX
    long double BaseY = 0.0L;
    long double Height = 0.0L;
    long double Width = 0.0L;
    long double Area = 0.0L;
    long double LeftSlope = 0.0L;
    long double RightSlope = 0.0L;
    std::int32_t TopIndex = 0;  // 1-based row of the top in the sweep that was searched
    std::int32_t Flag = 0;      // 0 for peaks added by hand
    std::int32_t ConstructionMode = 0;
    std::int32_t FindMethod = 0;
    std::int32_t Sensitivity = 0;
    std::string Label;
};

// The settings one search carries into each sweep.
struct Ranalysisproperties {
    long double MinimumWidth = 0.0L;
    long double MinimumHeight = 0.0L;
    std::int32_t ConstructionMode = 0;  // 0 whole peak, 1 front flank, 2 rear flank
    std::int32_t FindMethod = 0;        // 0 first derivative, 1 second derivative
    std::int32_t Sensitivity = 0;       // points
};

// The peaks of one result, owned by the result: created empty, emptied with Clear, freed with
// the result. Items are Tpeak; views from GetItem stay valid until the list frees them. Peak
// numbers are 1-based. GUI thread only.
class Tpeaklist : public Tztbaseobjectlist<Tpeak> {
public:
    long double MinimumHeight = 0.0L;
    long double MinimumWidth = 0.0L;
    std::int32_t HalfWindow = 2;
    std::int32_t Window = 5;
    // Peaks that existed before the sweep being analysed; after a search the peak count.
    std::int32_t BranchStart = 0;

    // Clears the list and searches the line (column 1 x, column 2 y) with the settings of a
    // peak analysis set ("Construct from", "Find method", "Height mode", "Minimum height",
    // "Width mode", "Minimum width", "Sensitivity", "Smoothing"). The rising sweep is analysed
    // first. Peaks lower or narrower than the minimum are dropped, and the peaks found are
    // stored in the set's "Peakresults", with 0 rows when none was found. Of two peaks with the
    // same ends (two tops of one noisy peak) the first is kept. A line of two rows or more
    // with a NaN or infinite x or y, or with the same x on every row, raises EMathError naming
    // the bad input; the list is empty and the set unchanged then.
    void Search(const TZtLine& line, Tmethodparameters& settings);
    // As Search, on a line already split into its two sweeps: rows 1..firstSweepEnd and the
    // rows after them. The peak window's working curve is such a line: where the scan's end
    // meets its start inside its rising sweep, x may repeat or step back a little, which
    // Search would take for a turn. scanStartRow (1-based) is the row that holds the scan's
    // first point (ScanStartRow): the smoothing does not reach across it; 1 when the line
    // starts with the scan.
    void SearchSplit(const TZtLine& line, std::int32_t firstSweepEnd, std::int32_t scanStartRow,
                     Tmethodparameters& settings);
    // Finds the candidates of one sweep (local maxima, minima on a falling sweep, above the two
    // points on either side; a top of equal values counts once, at its middle) and delimits
    // them. Sweeps of fewer than 15 rows give no candidate.
    void SearchBranch(const TZtLine& sweep, const Ranalysisproperties& properties);
    // Delimits the candidates BranchStart+1..Count on the sweep being analysed; y holds its
    // y values (0-based), negated on a falling sweep.
    void DelimitPeaks(bool falling, std::span<const long double> y);

    // Measures the peak whose top lies at row topIndex (1-based) of one sweep (a line whose x
    // runs one way) as the search measures a candidate found there: the sweep smoothed by the
    // set's "Smoothing", the ends and baseline by its "Construct from", "Find method" and
    // "Sensitivity". The minimum height and width do not apply. Empty when the search could not
    // have found a top at that row (closer than 9 rows to the sweep's start or 6 to its end, so
    // always on a sweep of fewer than 15 rows) or cannot delimit it there. Throws EMathError for
    // a NaN or infinite value as Search does. scanStartRow is the sweep's row that holds the
    // scan's first point, which the smoothing does not reach across (1: none), as in
    // SearchSplit.
    static std::optional<Tpeak> MeasureAt(const TZtLine& sweep, std::int32_t topIndex,
                                          Tmethodparameters& settings,
                                          std::int32_t scanStartRow = 1);
    // Throws EMathError naming the first row whose x or y is NaN or infinite, or when every row
    // has the same x: a curve the search cannot work on.
    static void RequireSearchableLine(const TZtLine& line);

    // Stores the peaks as the rows of "Peakresults" of the set, and reads them back (top
    // index, slopes and settings are not stored).
    void WriteResults(Tmethodparameters& settings);
    void ReadResults(Tmethodparameters& settings);

    // Each peak becomes one line of four points (left, right, base, top) with z as third value
    // and a label with its height at the top. With `clear` the container is emptied first,
    // otherwise the lines go after its last line. Nothing happens without a container.
    void DrawMarkers(TZtContainer* container, bool clear, long double z);

    // Peak i (1-based); the list grows to i first.
    Tpeak& Peak(std::int32_t i) { return *GetItem(i); }
    // Appends a peak with that top index (a 1-based row of the sweep) and returns it.
    Tpeak& AddPeak(std::int32_t topIndex);

protected:
    std::unique_ptr<Tpeak> NewItem() override;

private:
    struct SweepShape;
    // Delimits the candidates BranchStart+1..Count on the prepared sweep.
    void DelimitCandidates(const SweepShape& shape, bool falling);
    // Deletes the peaks from `first` on that are lower or narrower than the minimum.
    void DropSmallPeaks(std::int32_t first);
    // Deletes every peak whose ends equal those of an earlier one.
    void DropRepeatedPeaks();

    const TZtLine* sweep_ = nullptr;  // the sweep being analysed, only while a search runs
    // The row of that sweep holding the scan's first point, 1 when the scan starts it; set
    // by SearchSplit for each sweep, 1 otherwise.
    std::int32_t scanStart_ = 1;
};

// A current with its unit prefix: "1.500 mA" for 0.0015. Values of magnitude above 1 are
// written in A, down to fA below 1e-12. Under the program-wide micro-sign setting the micro
// sign becomes "u".
std::string FormatCurrent(long double value);
