#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "graph/z_lists.h"

class TZtLine;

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

// The peaks of one result, owned by the result: created empty, emptied with Clear, freed with
// the result. Items are Tpeak; views from GetItem stay valid until the list frees them.
class Tpeaklist : public Tztbaseobjectlist<Tpeak> {
protected:
    std::unique_ptr<Tpeak> NewItem() override;
};
