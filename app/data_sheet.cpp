/*
 * Turns measured curves into sheet columns: a header text plus a value source that computes a
 * number whenever its cell is read. Refresh empties the grid and runs the fill methods with a
 * column and row cursor that they advance past what they wrote, so their order decides the layout.
 * ScalesOf fixes units, area and potential correction at fill time, while the curve points are
 * looked up in the window's containers at read time. Changed choices therefore show after the next
 * fill, changed points at the next read.
 */
#include "app/data_sheet.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>

#include "app/result_view_setup.h"
#include "data/kxresultlist.h"
#include "graph/z_strans.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "platform/number_text.h"

namespace {

using method_set_values::kDconfigPosition;
using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;
using method_set_values::ValueAt;
using technique_catalogue::kElectrochemicalNoise;
using technique_catalogue::kMixedMode;
using technique_catalogue::kTransients;

constexpr std::string_view kPlainPattern = "0.000";
constexpr std::string_view kScientificPattern = "0.0000E+00";
// Impedance, analog input and code columns, whatever "scientific notation" says.
constexpr std::string_view kFixedExponentPattern = "0.000E+00";

// The multiplier turns a value in the base unit into this unit: 0.25 V times 1e3 shows as 250 mV.
struct Unit {
    std::string_view text;
    long double multiplier;
};
constexpr std::array<Unit, 3> kTimeUnits = {{{"s", 1}, {"ms", 1e3L}, {"us", 1e6L}}};
constexpr std::array<Unit, 3> kPotentialUnits = {{{"V", 1}, {"mV", 1e3L}, {"uV", 1e6L}}};
constexpr std::array<Unit, 6> kCurrentUnits = {
    {{"A", 1}, {"mA", 1e3L}, {"uA", 1e6L}, {"nA", 1e9L}, {"pA", 1e12L}, {"fA", 1e15L}}};

// A choice outside the table, such as -1, falls back to the first unit, so the index stays in
// range.
template <std::size_t N>
const Unit& UnitOf(const std::array<Unit, N>& units, std::int32_t choice) {
    return units[choice >= 0 && static_cast<std::size_t>(choice) < N
                     ? static_cast<std::size_t>(choice)
                     : 0];
}

// The grid prints NaN as an empty cell, and NaN equals nothing, so SharesX takes a missing point
// for a difference.
constexpr long double kMissing = std::numeric_limits<long double>::quiet_NaN();

// A curve of a window container, looked up whenever a cell is read.
struct CurveRef {
    TZtContainer* container;
    std::int32_t line;  // 1-based
};

// A value source reading point p of the curve through value(curve, p); a curve or point that is
// gone reads as missing.
template <class Value>
DataSheetGrid::ValueSource Values(CurveRef ref, Value value) {
    // Line and point are checked against the counts on each read because the container may shrink
    // after the fill. Callers must pass a line of at least 1; the grid asks for points from 1 on.
    return [ref, value](std::int32_t point) -> long double {
        if (ref.line > ref.container->LineCount()) return kMissing;
        const TZtLine& curve = *ref.container->GetLine(ref.line);
        if (point > curve.Count()) return kMissing;
        return value(curve, point);
    };
}

// A source of column c (1 x, 2 y, 3 z) times multiplier less offset.
DataSheetGrid::ValueSource Scaled(CurveRef ref, std::int32_t c, long double multiplier,
                                  long double offset = 0) {
    // The offset is subtracted after scaling, so it must already be in the shown unit: 0.5 V in mV
    // with offset 100 gives 0.5 * 1000 - 100 = 400.
    return Values(ref, [c, multiplier, offset](const TZtLine& curve, std::int32_t p) {
        return curve.Get(c, p) * multiplier - offset;
    });
}

// What one scan's columns are written with.
struct ScanScales {
    std::string_view pattern;
    long double time;
    long double potential;
    long double current;
    long double potentialOffset;  // the correction in the chosen potential unit, or 0
    std::string timeHeader;
    std::string potentialHeader;
    std::string currentHeader;
    std::string secondCurrentHeader;
};

ScanScales ScalesOf(const TZtLine& scan, const DataSheetChoices& choices,
                    const DataSheetView& view) {
    const Unit& time = UnitOf(kTimeUnits, choices.timeUnit);
    const Unit& potential = UnitOf(kPotentialUnits, choices.potentialUnit);
    const Unit& current = UnitOf(kCurrentUnits, choices.currentUnit);
    // Dividing the multiplier by the area turns currents into densities: in mA with an area of 0.5
    // the factor is 1e3 / 0.5 = 2000. An area of 1 leaves currents as they are.
    const long double area = view.idensity ? scan.DataOptions[2] : 1;
    ScanScales s{choices.scientific ? kScientificPattern : kPlainPattern,
                 time.multiplier,
                 potential.multiplier,
                 current.multiplier / area,
                 view.ecorrected ? scan.DataOptions[1] * potential.multiplier : 0,
                 "time /" + std::string(time.text),
                 "E /" + std::string(potential.text),
                 "I /" + std::string(current.text),
                 "IWE2 /" + std::string(current.text)};
    return s;
}

// One impedance point: the two components and the frequency.
struct ImpedancePoint {
    long double z1;
    long double z2;
    long double f;
};

long double TwoPiF(long double f) { return 2 * std::numbers::pi_v<long double> * f; }

// For kind 5 the capacitance follows from z2 = -1 / (2 pi f C): at 1000 Hz and z2 = -159.155 ohm
// it is 1 / (6283.19 * 159.155), about 1e-6 F. Other kinds take column 3 with its sign reversed
// and do not use p.
long double SeriesCapacitance(const ImpedancePoint& p, const TZtLine& curve, std::int32_t kind,
                              std::int32_t point) {
    return kind == 5 ? -1 / (TwoPiF(p.f) * p.z2) : -curve.Get(3, point);
}

// One column of the "Impedance" choice (0..4, in the order of the box).
struct ImpedanceSource {
    std::int32_t choice;
    std::int32_t kind;
    long double frequency;  // the method's "Frequency" (kind 6)
    long double dc;         // the potential recorded with the result
    bool second;            // the second of the two columns

    long double operator()(const TZtLine& curve, std::int32_t point) const {
        const long double x = curve.Get(1, point);
        const long double y = curve.Get(2, point);
        const long double z = curve.Get(3, point);
        // Kind 5 keeps z1, z2 and the frequency in columns 1 to 3. Kind 6 has z1 in column 2 and a
        // capacitance in column 3, which is turned into a reactance at the method's single
        // frequency.
        const ImpedancePoint p = kind == 5
                                     ? ImpedancePoint{x, y, z}
                                     : ImpedancePoint{y, -1 / (TwoPiF(frequency) * z), frequency};
        // Squared magnitude: z1 = 3 and z2 = 4 give 25, so choice 1 shows sqrt(25) = 5 and the
        // first column of choice 4 shows 3 / 25 = 0.12.
        const long double squared = p.z1 * p.z1 + p.z2 * p.z2;
        switch (choice) {
            case 1:
                if (!second) return std::sqrt(squared);
                return kind == 5 ? PhaseDegrees(p.z2, p.z1)
                                 : PhaseDegrees(1 / (TwoPiF(frequency) * z), y);
            case 2:
                return second ? SeriesCapacitance(p, curve, kind, point) : p.z1;
            case 3: {
                if (!second) return dc;
                const long double cs = SeriesCapacitance(p, curve, kind, point);
                return 1 / (cs * cs);
            }
            case 4:
                return (second ? p.z2 : p.z1) / squared;
            default:
                return second ? p.z2 : p.z1;
        }
    }
};

// Indexed by impedance choice, then by first or second column. The order must match the switch in
// ImpedanceSource, or headers and values no longer belong together.
constexpr std::array<std::array<std::string_view, 2>, 5> kImpedanceHeaders = {{
    {"Z1 /ohm", "Z2 /ohm"},
    {"|Z| /ohm", "phi /deg"},
    {"Rs /ohm", "Cs /F"},
    {"E /V", "1/C^2 /F^-1"},
    {"Y1 /S", "Y2 /S"},
}};

bool IsTimeKind(std::int32_t kind) { return kind == 2 || kind == 3 || kind == 7; }

// A scan's x column: its header, values and number pattern.
struct XColumn {
    std::string header;
    DataSheetGrid::ValueSource source;
    std::string_view pattern;
};

// The x column of a scan listed in view kind `kind`; none for the kinds that list nothing.
std::optional<XColumn> XColumnOf(std::int32_t kind, const ScanScales& s, CurveRef ref) {
    if (IsTimeKind(kind)) return XColumn{s.timeHeader, Scaled(ref, 1, s.time), s.pattern};
    switch (kind) {
        case 0:
            return XColumn{s.potentialHeader, Scaled(ref, 1, s.potential, s.potentialOffset),
                           s.pattern};
        case 1:
            return XColumn{s.currentHeader, Scaled(ref, 1, s.current), s.pattern};
        case 5:
            // An impedance curve keeps its frequency in column 3, as columns 1 and 2 hold the
            // components.
            return XColumn{"freq. /Hz", Scaled(ref, 3, 1), kFixedExponentPattern};
        case 6:
            return XColumn{"Time /s", Scaled(ref, 1, 1), kFixedExponentPattern};
        default:
            // For such a kind FillScanColumns writes no value columns either, but still advances
            // the row by the scan's points.
            return std::nullopt;
    }
}

long double FloatOr(Tmethodparameters& method, std::string_view path, long double missing) {
    return method.Exists(path) ? method_set_values::FloatValue(method, path) : missing;
}

}  // namespace

DataSheet::DataSheet(MainWindowContainers& containers) : containers_(containers) {}

void DataSheet::Refresh(TkxResultlist& results, const DataSheetChoices& choices,
                        const DataSheetView& view, const DataSheetExtras& extras) {
    grid_.ClearCells();
    // ClearCells drops the x column's run, so the remembered source must go too; otherwise SharesX
    // could match a column that is no longer on the sheet.
    sharedX_ = {};
    std::int32_t column = 0;
    std::int32_t row = 0;
    const std::int32_t current = results.CurrentIndex;
    switch (choices.showData) {
        case 1:
            for (std::int32_t scan = 1; scan <= results.Count(); ++scan) {
                // Side by side, each scan starts again at the top and moves right. In sequential
                // mode row keeps growing and FillScanColumns resets the column, so the scans stack
                // downwards.
                if (!choices.sequential) row = 0;
                FillScanColumns(results, scan, choices, view, column, row);
            }
            break;
        case 2:
            // Each call starts at the column where the one before it stopped, so the order fixes
            // the layout. The extra columns start at row 1 and do not use the row cursor.
            FillScanColumns(results, current, choices, view, column, row);
            FillChargeColumn(current, choices, view, extras, column);
            FillAnalogColumns(results, extras, column);
            FillRsCsColumns(choices, view, column);
            break;
        case 3:
            FillOcpColumns(results, choices, column, row);
            break;
        default:
            FillScanColumns(results, current, choices, view, column, row);
    }
}

void DataSheet::FillScanColumns(TkxResultlist& results, std::int32_t scan,
                                const DataSheetChoices& choices, const DataSheetView& view,
                                std::int32_t& column, std::int32_t& row) {
    if (scan < 1 || scan > results.Count()) return;
    TD_result& result = results.GetResult(scan);
    Tmainmethodparameters& method = result.MethodSet;
    const ScanScales s = ScalesOf(result, choices, view);
    const std::int32_t group = ValueAt(method, kMethodPosition);
    const std::int32_t technique = ValueAt(method, kTechniquePosition);
    // These techniques record current and potential together, so column 3 holds the potential and
    // no second electrode current is listed.
    const bool mixed =
        group == kTransients && (technique == kMixedMode || technique == kElectrochemicalNoise);
    // With bit 0 set the current was controlled and column 2 holds the potential; otherwise column
    // 2 holds the current.
    const bool currentControlled = (ValueAt(method, kDconfigPosition) & 1) != 0;
    const std::int32_t points = result.Count();

    grid_.EnsureSize(0, points + 1);
    if (choices.sequential) column = 0;
    // Column 0 is kept for x, so the first values go to column 1. For potential against current,
    // scan 1 fills columns 0 and 1 and leaves column at 2. Scan 2 then writes its current at 2
    // when x is shared, or its own x at 2 and its current at 3 when it is not.
    const std::int32_t c0 = column == 0 ? 1 : column;
    grid_.EnsureSize(column + 2, points + row + 2);
    const bool xColumn = column == 0;
    const bool headers = row == 0;
    const CurveRef ref{&containers_.resultdata, scan};
    // Row 0 holds the headers. After a stacked scan of 100 points row is 100, so the next scan
    // starts at 101.
    const std::int32_t first = row + 1;
    std::int32_t n = 0;

    // x column, then value columns from c0 on.
    auto put = [&](std::int32_t at, std::string_view header, DataSheetGrid::ValueSource source,
                   std::string_view pattern) {
        if (at == 0 && !xColumn) return;
        if (at == 0 || headers) grid_.SetHeader(at, std::string(header));
        grid_.SetValues(at, first, points, std::move(source), pattern);
    };
    // Appends the next value column; n counts them, so the order of the calls below is the order
    // of the columns.
    auto value = [&](std::string_view header, DataSheetGrid::ValueSource source,
                     std::string_view pattern) {
        put(c0 + n, header, std::move(source), pattern);
        ++n;
    };
    const std::int32_t kind = view.kind;
    if (const std::optional<XColumn> x = XColumnOf(kind, s, ref)) {
        if (xColumn) {
            put(0, x->header, x->source, x->pattern);
            sharedX_ = {x->source, points};
        } else if (!SharesX(x->source, points)) {
            // The first scan's x column stands for the scans beside it only where they have the
            // same x; otherwise this scan's rows would show another scan's potentials or times.
            value(x->header, x->source, x->pattern);
        }
    }
    if (IsTimeKind(kind)) {
        if (mixed) {
            value(s.currentHeader, Scaled(ref, 2, s.current), s.pattern);
            value(s.potentialHeader, Scaled(ref, 3, s.potential, s.potentialOffset), s.pattern);
        } else if (currentControlled) {
            value(s.potentialHeader, Scaled(ref, 2, s.potential, s.potentialOffset), s.pattern);
            if (view.biStat) value(s.secondCurrentHeader, Scaled(ref, 3, s.current), s.pattern);
        } else {
            value(s.currentHeader, Scaled(ref, 2, s.current), s.pattern);
            if (view.biStat) value(s.secondCurrentHeader, Scaled(ref, 3, s.current), s.pattern);
        }
    } else if (kind == 0) {
        value(s.currentHeader, Scaled(ref, 2, s.current), s.pattern);
        if (view.biStat) value(s.secondCurrentHeader, Scaled(ref, 3, s.current), s.pattern);
    } else if (kind == 1) {
        value(s.potentialHeader, Scaled(ref, 2, s.potential, s.potentialOffset), s.pattern);
    } else if (kind == 5 || kind == 6) {
        const std::int32_t choice =
            choices.impedance >= 0 && choices.impedance < 5 ? choices.impedance : 0;
        const long double frequency = FloatOr(method, "Frequency", 0);
        const long double dc = result.SummaryValues[1];
        for (bool second : {false, true})
            value(kImpedanceHeaders[static_cast<std::size_t>(choice)][second ? 1 : 0],
                  Values(ref, ImpedanceSource{choice, kind, frequency, dc, second}),
                  kFixedExponentPattern);
    }
    row += points;
    column = c0 + n;
}

// Lists the first curve of ocpdata as time and potential. ScalesOf needs a result to work on,
// hence the early return on an empty list.
void DataSheet::FillOcpColumns(TkxResultlist& results, const DataSheetChoices& choices,
                               std::int32_t& column, std::int32_t& row) {
    if (results.Count() == 0 || containers_.ocpdata.LineCount() < 1) return;
    // A default view has density and correction off, so the potentials carry just the unit factor.
    const ScanScales s = ScalesOf(results.GetCurrentResult(), choices, DataSheetView{});
    const CurveRef ref{&containers_.ocpdata, 1};
    const std::int32_t points = containers_.ocpdata.GetLine(1)->Count();
    grid_.EnsureSize(0, points + 1);
    if (choices.sequential) column = 0;
    const std::int32_t c0 = column == 0 ? 1 : column;
    grid_.EnsureSize(column + 2, points + row + 2);
    if (column == 0) {
        grid_.SetHeader(0, s.timeHeader);
        grid_.SetValues(0, row + 1, points, Scaled(ref, 1, s.time), s.pattern);
    }
    if (row == 0) grid_.SetHeader(c0, s.potentialHeader);
    grid_.SetValues(c0, row + 1, points, Scaled(ref, 2, s.potential), s.pattern);
    row += points;
    column = c0 + 1;
}

// Compares the scaled values exactly and stops at the first difference. A shorter scan may share a
// longer column: 80 points match a 100-point x when the first 80 are equal, but 120 points do not.
bool DataSheet::SharesX(const DataSheetGrid::ValueSource& source, std::int32_t points) const {
    if (!sharedX_.source || points > sharedX_.points) return false;
    for (std::int32_t p = 1; p <= points; ++p)
        if (!(source(p) == sharedX_.source(p))) return false;
    return true;
}

void DataSheet::FillChargeColumn(std::int32_t scan, const DataSheetChoices& choices,
                                 const DataSheetView& view, const DataSheetExtras& extras,
                                 std::int32_t& column) {
    if (view.kind != 0 && view.kind != 2 && view.kind != 7) return;
    const Unit& current = UnitOf(kCurrentUnits, choices.currentUnit);
    std::string header = "Q /" + std::string(current.text);
    // Ampere becomes coulomb under the same prefix: "Q /mA" turns into "Q /mC".
    header.back() = 'C';
    // This must run before ChargeData is read below, since it rebuilds that container and its
    // result decides which line applies.
    const std::string chargeHeader = extras.buildChargePlot ? extras.buildChargePlot() : "";
    if (!chargeHeader.empty()) header = chargeHeader;
    grid_.SetHeader(column, header);
    // The extra plot computation leaves the current scan's curve alone in ChargeData; the
    // charge plot holds one curve per scan, in the scans' order.
    const std::int32_t line = chargeHeader.empty() ? scan : 1;
    // Without a matching curve the column keeps its header and stays empty, but is still counted.
    if (line >= 1 && containers_.ChargeData.LineCount() >= line) {
        const std::int32_t points = containers_.ChargeData.GetLine(line)->Count();
        grid_.SetValues(column, 1, points,
                        Scaled(CurveRef{&containers_.ChargeData, line}, 2, current.multiplier),
                        choices.scientific ? kScientificPattern : kPlainPattern);
    }
    ++column;
}

void DataSheet::FillAnalogColumns(TkxResultlist& results, const DataSheetExtras& extras,
                                  std::int32_t& column) {
    if (results.Count() == 0 || !extras.analogValue) return;
    Tmainmethodparameters& method = results.GetCurrentResult().MethodSet;
    if (!method.Exists("Data Options")) return;
    const std::int32_t n = AnalogChannelCount(method);
    if (n == 0) return;
    // Each sample fills half as many rows as there are channels; one channel still shows its
    // samples, one a row.
    const std::int32_t half = std::max(1, n / 2);
    grid_.EnsureSize(column + n, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::string path = "Data Options.AnalogInputData.Id[" + platform::IntToStr(i) + "]";
        grid_.SetHeader(column + i - 1,
                        method.Exists(path) ? method.ParamByName(path).Working.Text : "");
        if (i > containers_.peripheraldata.LineCount()) continue;
        const std::int32_t points = containers_.peripheraldata.GetLine(i)->Count();
        // Copied into the source because the cells are read after this call, when the caller's
        // extras may be gone.
        auto analogValue = extras.analogValue;
        grid_.SetValues(
            column + i - 1, 1, points * half,
            [analogValue, i, half](std::int32_t row) {
                // Integer division repeats each sample over half rows: with 4 channels half is 2,
                // so rows 1 and 2 show sample 1, and rows 3 and 4 show sample 2.
                return analogValue(i, (row - 1) / half + 1);
            },
            kFixedExponentPattern);
    }
    column += n;
}

void DataSheet::FillRsCsColumns(const DataSheetChoices& choices, const DataSheetView& view,
                                std::int32_t& column) {
    if (view.kind != 7) return;
    grid_.EnsureSize(column + 2, 0);
    grid_.SetHeader(column, "Rs");
    grid_.SetHeader(column + 1, "Cs");
    if (containers_.RsCsdata.LineCount() >= 1) {
        const std::int32_t points = containers_.RsCsdata.GetLine(1)->Count();
        const std::string_view pattern = choices.scientific ? kScientificPattern : kPlainPattern;
        const CurveRef ref{&containers_.RsCsdata, 1};
        // Both columns are shown as stored, whatever units are chosen for the other columns.
        grid_.SetValues(column, 1, points, Scaled(ref, 2, 1), pattern);
        grid_.SetValues(column + 1, 1, points, Scaled(ref, 3, 1), pattern);
    }
    column += 2;
}

// Written as texts, which the grid prefers over number runs in the same cell, so the listing
// covers results shown there before.
void DataSheet::ShowCommandCodes(std::span<const std::uint8_t> commandArray) {
    constexpr std::size_t kEntryBytes = 4;
    // Integer division drops an incomplete last entry, and 1 is subtracted because entry 0 is not
    // listed: 12 bytes make 3 entries, so last is 2. An empty array gives -1, and just the headers
    // appear.
    const auto last = static_cast<std::int32_t>(commandArray.size() / kEntryBytes) - 1;
    grid_.EnsureSize(4, last + 1);
    constexpr std::array<std::string_view, 4> kHeaders = {"index", "LO", "HI", "Value"};
    for (std::int32_t c = 0; c < 4; ++c) grid_.SetHeader(c, std::string(kHeaders[c]));
    for (std::int32_t i = 1; i <= last; ++i) {
        const std::uint8_t* entry = commandArray.data() + static_cast<std::size_t>(i) * kEntryBytes;
        // The value is stored low byte first: the bytes 0x34 and 0x12 give 0x1234, shown as 4660.
        const std::array<std::int64_t, 4> fields = {i, entry[0], entry[1],
                                                    entry[2] | (entry[3] << 8)};
        for (std::int32_t c = 0; c < 4; ++c) grid_.SetText(c, i, platform::IntToStr(fields[c]));
    }
}

void DataSheet::SaveScansInSeparateFiles(TkxResultlist& results, const DataSheetChoices& choices,
                                         const DataSheetView& view,
                                         const std::vector<std::filesystem::path>& fileNames) {
    for (std::int32_t scan = 1; scan <= results.Count(); ++scan) {
        if (static_cast<std::size_t>(scan) > fileNames.size()) return;
        // The one sheet is reused for each scan; without clearing, a short scan would show the
        // rows of a longer one below its own.
        grid_.ClearCells();
        std::int32_t column = 0;
        std::int32_t row = 0;
        FillScanColumns(results, scan, choices, view, column, row);
        // Starting at row 1 leaves the headers out of the file.
        SaveGridToFile(fileNames[static_cast<std::size_t>(scan) - 1], grid_,
                       GridRect{0, 1, 2, results.GetResult(scan).Count()});
    }
}

// Only the last extension is split off: "a.b.txt" gives "a.b_1.txt", and "run" gives "run_1". A
// count of 0 or less yields an empty list.
std::vector<std::filesystem::path> SeparateFileNames(const std::filesystem::path& chosen,
                                                     std::int32_t count) {
    std::vector<std::filesystem::path> names;
    for (std::int32_t i = 1; i <= count; ++i) {
        std::filesystem::path name = chosen.parent_path();
        name /= chosen.stem().string() + "_" + platform::IntToStr(i) + chosen.extension().string();
        names.push_back(std::move(name));
    }
    return names;
}
