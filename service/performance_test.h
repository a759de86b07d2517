#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/service_test_sets.h"

class TEnvoptionfile;
class Ttorvane0;
namespace platform {
class IClock;
}

// The message of an instrument the performance test refuses.
inline constexpr std::string_view kPerformanceRefusedText =
    "Cannot run performance test with present activated options.";

// A power edition or the extended potential range: the test's loads and limits do not fit.
bool PerformanceTestRefused(const TEnvoptionfile& record);

// The "Config" text of the report: model word, edition and options ("Brisane+FRA").
std::string PerformanceDeviceText(const TEnvoptionfile& record);

// The serial number as it may stand in a file name: letters, digits, "_" and "-" stay, every
// other character becomes "_", so a serial never names a path outside the program folder.
std::string FileSafeSerial(std::string_view serial);

// The quick-test window of the items judged on the test board (the limits of the other items
// stay); rebuilds the set's index.
void SetQuickTestLimits(Tmethodparameters& items);

// One grid row of a test's results: name cell ("  " + item name), "Value", "Unit",
// "min limit", "max limit", "status". Row 0 is the header row with an empty name cell. A row
// whose item no test has measured yet reads kNotMeasuredValue and kNotMeasuredStatus; a stored
// value reads as its display text with "Pass" or "Fail".
using ResultRow = std::array<std::string, 6>;
inline constexpr std::string_view kNotMeasuredValue = "-";
inline constexpr std::string_view kNotMeasuredStatus = "not run";

// The report's result table: an empty line, the header row's line, a line of "-" as long as
// it, then one line per row. Names are padded to 12 on the right, the other cells to 9 on the
// left, each cell closed by " | ".
std::vector<std::string> ResultTableLines(const std::vector<ResultRow>& rows);

// The report lines joined with CR LF, as the ".kpt" file and the clipboard take them.
std::string ReportText(const std::vector<std::string>& lines);

// The report "<serial>.kpt" in folder (serial made file-safe), replaced whole through a
// temporary file. Returns its path; throws platform::FileError naming it.
std::filesystem::path WriteReportFile(const std::filesystem::path& folder, std::string_view serial,
                                      const std::vector<std::string>& lines);

// One text of the printed report, placed on its page's grid of 1/600 inch: x and the baseline
// y from the page's top left corner.
struct PrintedText {
    int page = 1;  // 1-based
    int x = 0;
    int y = 0;
    bool title = false;  // "Performance test", 12 point, bold and underlined
    bool bold = false;   // the report's first line
    std::string text;
};

// The printed report: on every page the title at (0, 100), then the lines 100 apart from
// (20, 300); a line that would reach past pageHeight (grid units) starts the next page.
std::vector<PrintedText> ReportPrintLayout(const std::vector<std::string>& lines, int pageHeight);

// The DC and calibration-stick tests of one instrument on the active channel: its fixed
// sequence of settings and averaged readings, each result judged against its item's limits.
// The two item sets are at once the limit tables and the results; their shown items are the
// rows of the two result grids. Owned by the performance test window; the channel and the
// clock outlive it. GUI thread only; waits go through the clock and block (no pumping), each
// stored result pumps once.
class PerformanceTest {
public:
    // quickTest: the production window's quick test on the test board (high currents, the
    // test board's switches and quick-test limits).
    PerformanceTest(Ttorvane0& channel, platform::IClock& clock, bool quickTest);

    bool QuickTest() const { return quickTest_; }
    // The production window's quick test: its limits, and the caption changes (window's part).
    void EnterQuickTest();

    Tperformancetestparameters& Items() { return items_; }
    Tstickparameters& StickItems() { return stickItems_; }

    // Sets which performance items are rows of the result grid for this instrument and mode,
    // and rebuilds the rows.
    void ApplyShownItems();
    // The rows of the two grids, header row first.
    const std::vector<ResultRow>& Rows() const { return rows_; }
    const std::vector<ResultRow>& StickRows() const { return stickRows_; }
    // The row last stored, -1 for none.
    std::int32_t MarkedRow() const { return markedRow_; }
    void ClearMarkedRow() { markedRow_ = -1; }

    // The report's first lines: date, serial, software and firmware versions, device text.
    // dateTime is the present date and time as the system shows it.
    std::vector<std::string> HeaderLines(std::string_view dateTime) const;

    // The DC test with its connection loads (or the test board in quick-test mode), then the
    // AC test when the instrument has the FRA option. Nothing is checked of the replies.
    void DCTest();
    // The current ranges of both working electrodes through the calibration stick positions.
    void CstickTest();

    // Fired after a result was stored: false for the result grid, true for the Cstick grid,
    // with the 1-based row. The window repaints the row there.
    std::function<void(bool stick, std::int32_t row)> OnStored;
    // The AC test on internal dummy 4: runs the stored method and fits R(RC) to it; the
    // values R1, R2 (ohm) and C1 (F), or none when the run or the fit did not come about.
    // Skipped while unset.
    std::function<std::optional<std::array<long double, 3>>()> RunAcTest;

private:
    void BuildRows(Tmethodparameters& items, std::vector<ResultRow>& rows);
    std::int32_t RowOf(const std::vector<ResultRow>& rows, std::string_view name) const;
    void Store(bool stick, std::string_view name, long double value);
    bool TryResult(std::string_view name, long double value);
    bool Passes(Tmethodparameter& item) const;
    void TakeGainIndices();
    long double ReadPotential();
    long double ReadRangeCurrent(std::uint8_t range);
    long double MeasureRangeCurrent(std::uint8_t range);
    void MeasureItemCurrent(std::uint8_t mode, std::uint8_t range, std::string_view name);
    void ResetLowRange(std::uint8_t range);
    void ItestSwitch(std::uint8_t code, bool on);
    long double MeasureStickCurrent(std::uint8_t range, std::uint32_t wait);
    long double MeasureStickWE2Current(std::uint8_t range, std::uint32_t wait);
    bool BrisaneBit13() const;

    Ttorvane0& channel_;       // not owned
    platform::IClock& clock_;  // not owned
    bool quickTest_;
    Tperformancetestparameters items_;
    Tstickparameters stickItems_;
    std::vector<ResultRow> rows_;
    std::vector<ResultRow> stickRows_;
    std::int32_t markedRow_ = -1;
    std::uint8_t currentGain_ = 0;
    std::uint8_t potentialGain_ = 0;
};
