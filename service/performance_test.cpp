/*
 * Measures an instrument's potentials and currents step by step, judges each reading against its
 * item's limits and lays the results out as a table, a report file or printed pages. DCTest works
 * on the main item list and CstickTest on the stick list; both take the gain indices first,
 * because later conversions use them. Readings go through Store, which updates the item and its
 * row together and notifies the window. Items without a row are dropped there, so the choice of
 * shown items also decides what is reported.
 */
#include "service/performance_test.h"

#include <algorithm>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

namespace {

// Connection modes as the main window's full connection list numbers them.
constexpr std::uint8_t kCellEstat4 = 1;
constexpr std::uint8_t kCellBistat2 = 11;
using cell_bus::kItestAddress;
constexpr std::uint8_t kItestSwitchCommand = 160;
constexpr std::uint8_t kItestSwitchOn = 64;
// The total number of readings, the first one included.
constexpr int kItemRetries = 7;

struct QuickLimit {
    std::string_view name;
    double min;
    double max;
};

// The current limits are the nominal value plus or minus 5 percent, such as 0.00095 to 0.00105 for
// 1 mA. Items not listed keep the limits they already have.
constexpr QuickLimit kQuickLimits[] = {
    {"E_offset", -0.02, 0.02},    {"E_applied", 0.98, 1.02},   {"I_1mA", 0.00095, 0.00105},
    {"I_100uA", 9.5e-5, 1.05e-4}, {"I_10uA", 9.5e-6, 1.05e-5}, {"I_1uA", 9.5e-7, 1.05e-6},
    {"I_100nA", 9.5e-8, 1.05e-7}, {"I_10nA", 9.5e-9, 1.05e-8}, {"I_cable", 0.00095, 0.00105},
    {"E_cable", 0.95, 1.05},
};

// Items are numbered from 1. The pointer refers to the item inside the list, so changes through it
// are changes to the list; null means the name is absent.
Tmethodparameter* FindItem(Tmethodparameters& items, std::string_view name) {
    for (std::int32_t i = 1; i <= items.Count(); ++i)
        if (items.Param(i).Working.Name == name) return &items.Param(i);
    return nullptr;
}

void SetShown(Tmethodparameters& items, std::string_view name, bool shown) {
    if (Tmethodparameter* item = FindItem(items, name)) item->Working.Visible = shown;
}

// Characters, not bytes: unit texts such as "µA" are UTF-8.
std::size_t Characters(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "µA" is C2 B5 41, three
    // bytes but two characters.
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Text wider than the column is returned uncut, so a long cell pushes the line out instead of
// losing characters.
std::string PadRight(std::string text, std::size_t width) {
    const std::size_t n = Characters(text);
    if (n < width) text.append(width - n, ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    const std::size_t n = Characters(text);
    if (n >= width) return text;
    return std::string(width - n, ' ') + text;
}

}  // namespace

// The caller has to ask this before a test; neither the constructor nor the test methods do.
bool PerformanceTestRefused(const TEnvoptionfile& record) {
    return record.Flags().PowerEdition != 0 || record.HasExtendedRange();
}

std::string PerformanceDeviceText(const TEnvoptionfile& record) {
    const DerivedFlags& f = record.Flags();
    std::string text = f.IsMirlo     ? "Mirlo"
                       : f.IsBrisane ? "Brisane"
                       : f.IsDunmere ? "Dunmere"
                                     : "Torvane";
    // Later assignments replace the model chosen above, so these lines have to stay after it and
    // before the suffixes are added.
    if (f.IsGemmelS) text = "GemmelS";
    if (f.IsBrisane && record.IsBrisane8V()) text = "Brisane.8V";
    if (f.IsPellixE)
        text += ".PellixE";
    else if (f.IsPellix)
        text += ".Pellix";
    else if (f.Has20V)
        text += "+20V";
    if (f.Is100mAVariant) text += ".100mA";
    if (f.IsIOVariant) text += ".IO";
    if (f.HasBiStat) text += "+BiStat";
    if (f.HasLinScan) text += "+LinScan";
    if (f.HasCoul) text += "+Coul";
    if (f.HasHiSens) text += "+HiSens";
    if (f.HasFRA) text += "+FRA";
    return text;
}

// Replaces byte by byte, so the length stays the same: "AB/12.3" becomes "AB_12_3", and a two-byte
// UTF-8 character becomes two underscores. Serials that differ only in replaced characters give
// the same name.
std::string FileSafeSerial(std::string_view serial) {
    std::string safe(serial);
    for (char& c : safe) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return safe;
}

// Rows built earlier still hold the old limit texts, so BuildRows has to run afterwards;
// EnterQuickTest gets that through ApplyShownItems.
void SetQuickTestLimits(Tmethodparameters& items) {
    for (const QuickLimit& limit : kQuickLimits) {
        if (Tmethodparameter* item = FindItem(items, limit.name)) {
            item->Working.Min = limit.min;
            item->Working.Max = limit.max;
        }
    }
    items.RebuildIndex();
}

std::vector<std::string> ResultTableLines(const std::vector<ResultRow>& rows) {
    std::vector<std::string> lines{std::string()};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = "| " + PadRight(rows[r][0], 12) + " | ";
        for (std::size_t c = 1; c < 6; ++c) line += PadLeft(rows[r][c], 9) + " | ";
        lines.push_back(line);
        if (r == 0) lines.push_back(std::string(Characters(line), '-'));
    }
    return lines;
}

std::string ReportText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The name depends on the serial alone, so another report for the same serial goes to the same
// path.
std::filesystem::path WriteReportFile(const std::filesystem::path& folder, std::string_view serial,
                                      const std::vector<std::string>& lines) {
    const std::filesystem::path path = folder / (FileSafeSerial(serial) + ".kpt");
    platform::WriteFileAtomically(path, ReportText(lines));
    return path;
}

std::vector<PrintedText> ReportPrintLayout(const std::vector<std::string>& lines, int pageHeight) {
    constexpr int kLineStep = 100;
    constexpr int kFirstLine = 300;
    // Room below a baseline for the descenders of a 9 point line.
    constexpr int kDescent = 50;
    std::vector<PrintedText> texts;
    int page = 1;
    texts.push_back({page, 0, 100, true, true, "Performance test"});
    int y = kFirstLine;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With a page height of 1000, lines stand at 300 to 900, seven to a page; the eighth would
        // need 1050 and starts a new one. The second condition keeps a very low page from leaving
        // page 1 with nothing but its title.
        if (y + kDescent > pageHeight && y > kFirstLine) {
            ++page;
            texts.push_back({page, 0, 100, true, true, "Performance test"});
            y = kFirstLine;
        }
        texts.push_back({page, 20, y, false, i == 0, lines[i]});
        y += kLineStep;
    }
    return texts;
}

// Reads the channel's record straight away to choose the shown items, so the record has to be
// loaded by then. The stick rows are built once here, as no flag hides a stick item.
PerformanceTest::PerformanceTest(Ttorvane0& channel, platform::IClock& clock, bool quickTest)
    : channel_(channel), clock_(clock), quickTest_(quickTest) {
    items_.RebuildIndex();
    stickItems_.RebuildIndex();
    ApplyShownItems();
    BuildRows(stickItems_, stickRows_);
}

// There is no way back to the normal test. The flag has to be set before ApplyShownItems reads it,
// and rebuilding the rows clears readings already shown and can shift row numbers.
void PerformanceTest::EnterQuickTest() {
    quickTest_ = true;
    SetQuickTestLimits(items_);
    ApplyShownItems();
}

// These conditions have to match those in DCTest: a measured item that is hidden has no row and
// its result is lost, while a shown item that is skipped stays marked as not measured.
void PerformanceTest::ApplyShownItems() {
    const DerivedFlags& f = channel_.Record().Flags();
    for (const char* name : {"AC_test_R1", "AC_test_R2", "AC_test_C1"})
        SetShown(items_, name, f.HasFRA);
    SetShown(items_, "I_10nA", !f.IsDunmere);
    SetShown(items_, "I_10mA", quickTest_ || !f.IsGemmelS);
    for (const char* name : {"I_100mA", "I_1A", "I_10A"}) SetShown(items_, name, quickTest_);
    BuildRows(items_, rows_);
}

void PerformanceTest::BuildRows(Tmethodparameters& items, std::vector<ResultRow>& rows) {
    // Row 0 is the heading. Hidden and unused items take no row, so a row number is not an item
    // number.
    rows.assign(1, ResultRow{"", "Value", "Unit", "min limit", "max limit", "status"});
    for (std::int32_t i = 1; i <= items.Count(); ++i) {
        Tmethodparameter& item = items.Param(i);
        if (!item.Working.InUse || !item.Working.Visible) continue;
        // Until a test stores its value, the item holds its nominal value: the row must not
        // show it as a reading, on screen or in the report.
        rows.push_back(ResultRow{"  " + item.ShortName(), std::string(kNotMeasuredValue),
                                 item.UnitText(), item.MinText(), item.MaxText(),
                                 std::string(kNotMeasuredStatus)});
    }
}

// Undoes the two-space indent BuildRows puts before the name. The length is compared first, which
// also keeps position 2 inside the cell, since compare throws beyond the end. The heading row is
// never searched.
std::int32_t PerformanceTest::RowOf(const std::vector<ResultRow>& rows,
                                    std::string_view name) const {
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r][0].size() == name.size() + 2 && rows[r][0].compare(0, 2, "  ") == 0 &&
            rows[r][0].compare(2, std::string::npos, name) == 0)
            return static_cast<std::int32_t>(r);
    return -1;
}

// Both limits count as passing. A value that is not a number fails both comparisons and so the
// test.
bool PerformanceTest::Passes(Tmethodparameter& item) const {
    return item.Working.Min <= item.Working.Value && item.Working.Value <= item.Working.Max;
}

void PerformanceTest::Store(bool stick, std::string_view name, long double value) {
    std::vector<ResultRow>& rows = stick ? stickRows_ : rows_;
    Tmethodparameters& items = stick ? static_cast<Tmethodparameters&>(stickItems_)
                                     : static_cast<Tmethodparameters&>(items_);
    const std::int32_t row = RowOf(rows, name);
    Tmethodparameter* item = FindItem(items, name);
    if (row < 0 || item == nullptr) return;
    // Set before the text and the verdict, because both are taken from the item.
    item->Working.Value = static_cast<double>(value);
    ResultRow& cells = rows[static_cast<std::size_t>(row)];
    cells[1] = item->GetDisplayText();
    cells[5] = Passes(*item) ? "Pass" : "Fail";
    markedRow_ = row;
    if (OnStored) OnStored(stick, row);
    // Messages are handled here, in the middle of a test, so the row is completed and announced
    // first.
    clock_.ProcessMessages();
}

// Leaves its value in the item but does not touch the row. An item without a row never passes, so
// MeasureItemCurrent then uses up its attempts before Store drops the result.
bool PerformanceTest::TryResult(std::string_view name, long double value) {
    Tmethodparameter* item = FindItem(items_, name);
    if (RowOf(rows_, name) < 0 || item == nullptr) return false;
    item->Working.Value = static_cast<double>(value);
    return Passes(*item);
}

std::vector<std::string> PerformanceTest::HeaderLines(std::string_view dateTime) const {
    const TEnvoptionfile& record = channel_.Record();
    return {"Testdate   : " + std::string(dateTime), "Serial No. : " + record.GetSerialNumber(),
            "Software vs: " + std::to_string(record.Get(envoption_layout::kReleaseNumber)),
            "Firmware vs: " + std::to_string(channel_.FirmwareVersionWord),
            "Config     : " + PerformanceDeviceText(record)};
}

bool PerformanceTest::BrisaneBit13() const { return channel_.Record().Flags().IsBrisaneHigh; }

// Has to run before the first conversion of a test: the potential and current conversions use
// these two members and do not refresh them. The first range byte serves the current, the second
// the potential.
void PerformanceTest::TakeGainIndices() {
    std::uint16_t potential = 0;
    std::uint16_t current = 0;
    std::array<std::uint8_t, 4> ranges{};
    (void)channel_.DirectControl().Sample(potential, current, ranges);
    currentGain_ = ranges[0];
    potentialGain_ = ranges[1];
}

long double PerformanceTest::ReadPotential() {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    (void)channel_.DirectControl().ReadAdcAveraged(2, x, y);
    // One ADC read delivers two values: y is converted as the potential here, while
    // ReadRangeCurrent converts x.
    return channel_.DataCalc().RawToPotential(y, potentialGain_);
}

long double PerformanceTest::ReadRangeCurrent(std::uint8_t range) {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    (void)channel_.DirectControl().ReadAdcAveraged(range > 7 ? 20 : 2, x, y);
    return channel_.DataCalc().RawToCurrent(x, range, currentGain_);
}

// Ranges 8 and 9 get 240 ms to settle, the others 40 ms.
long double PerformanceTest::MeasureRangeCurrent(std::uint8_t range) {
    channel_.InstrumentControl().SetCurrentRange(range);
    clock_.Sleep(40);
    if (range > 7) clock_.Sleep(200);
    return ReadRangeCurrent(range);
}

// Mode 1, 2 or 3 selects cell connection 3, 4 or 5; mode 0 keeps the connection the caller made.
// Ranges above 7 use n = 3, giving a 60 ms wait and an averaging argument of 6, against 20 ms and
// 2 for the rest.
void PerformanceTest::MeasureItemCurrent(std::uint8_t mode, std::uint8_t range,
                                         std::string_view name) {
    Tinstrumentcontrol& control = channel_.InstrumentControl();
    control.SetCurrentRange(range);
    clock_.Sleep(40);
    const std::uint16_t n = range > 7 ? 3 : 1;
    if (mode > 0) control.SetCellConnection(static_cast<std::uint8_t>(mode + 2), true);
    control.SetCurrentRange(range);
    clock_.Sleep(20u * n);
    long double current = 0;
    for (int attempt = 0; attempt < kItemRetries; ++attempt) {
        clock_.Sleep(40);
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        (void)channel_.DirectControl().ReadAdcAveraged(static_cast<std::uint16_t>(2 * n), x, y);
        current = channel_.DataCalc().RawToCurrent(x, range, currentGain_);
        // The first passing reading ends the loop. If none passes, the seventh is the one stored,
        // and Store marks it as failed.
        if (TryResult(name, current)) break;
    }
    Store(false, name, current);
}

void PerformanceTest::ResetLowRange(std::uint8_t range) {
    // On these instruments nothing is sent, so the CF filter the caller has set stays in force.
    if (channel_.Record().Flags().IsBrisane && BrisaneBit13()) return;
    TQVBdirectcontrol& direct = channel_.DirectControl();
    channel_.InstrumentControl().SetCurrentRange(7);
    (void)direct.SelectInternalDummy(2);
    clock_.Sleep(20);
    (void)direct.SetCfFilter(2);
    (void)direct.SelectInternalDummy(3);
    // The target range is selected only after the detour over range 7 and the internal dummies,
    // and the filter ends at 3 whatever it was before.
    channel_.InstrumentControl().SetCurrentRange(range);
    (void)direct.SetCfFilter(3);
}

// Switch 8 is sent as 168 for off and 232 for on. Codes above 24 are ignored without an error.
void PerformanceTest::ItestSwitch(std::uint8_t code, bool on) {
    if (code > 24) return;
    const auto command =
        static_cast<std::uint8_t>(kItestSwitchCommand + code + (on ? kItestSwitchOn : 0));
    (void)channel_.DirectControl().SendCellBusCommand(command, kItestAddress);
}

// Runs in a fixed order in which each step builds on the connection, potential and filter left by
// the one before, so moving a measurement means restoring its setup as well. The limits show the
// loads: 1 mA at 1 V on connection 3 is 1 kOhm, 10 uA at 1 V on connection 4 is 100 kOhm, and 100
// nA at 1 V on connection 5 is 10 MOhm. Lowering the potential to 0.1 V then gives the next lower
// range its nominal current.
void PerformanceTest::DCTest() {
    Tinstrumentcontrol& control = channel_.InstrumentControl();
    TQVBdirectcontrol& direct = channel_.DirectControl();
    const DerivedFlags& f = channel_.Record().Flags();

    control.SetCellConfig(Tinstrumentcontrol::kCellOff);
    control.SetCellConnection(3, true);
    (void)direct.SetCalStick(3);
    control.SetStability(1);
    control.SetFilter(3);
    control.SetPotential(0);
    control.SetCurrentRange(4);
    TakeGainIndices();

    Store(false, "E_offset", ReadPotential());
    control.SetPotential(1.0L);
    clock_.Sleep(200);
    Store(false, "E_applied", ReadPotential());

    // The same condition as in ApplyShownItems, which hides this row otherwise.
    if (quickTest_ || !f.IsGemmelS) MeasureItemCurrent(1, 3, "I_10mA");
    (void)direct.SetCfFilter(3);
    MeasureItemCurrent(1, 4, "I_1mA");
    control.SetPotential(0.1L);
    MeasureItemCurrent(1, 5, "I_100uA");
    control.SetCellConnection(4, true);
    control.SetPotential(1.0L);
    MeasureItemCurrent(2, 6, "I_10uA");
    control.SetPotential(0.1L);
    MeasureItemCurrent(2, 7, "I_1uA");
    control.SetCellConnection(5, true);
    control.SetPotential(1.0L);
    (void)direct.SetCfFilter(2);
    MeasureItemCurrent(3, 8, "I_100nA");
    (void)direct.SetCfFilter(3);

    if (!f.IsDunmere) {
        // ResetLowRange returns at once on these instruments, so filter 2 set here holds for both
        // readings below.
        if (f.IsBrisane && BrisaneBit13()) (void)direct.SetCfFilter(2);
        control.SetFilter(4);
        control.SetPotential(0.1L);
        control.SetPotential(-0.05L);
        ResetLowRange(9);
        const long double i1 = MeasureRangeCurrent(9);
        control.SetPotential(0.05L);
        ResetLowRange(9);
        const long double i2 = MeasureRangeCurrent(9);
        // Taking the difference removes a constant offset. Over 10 MOhm, -0.05 V and 0.05 V give
        // -5 nA and 5 nA; with a 2 nA offset the readings are -3 and 7, and the difference is
        // still 10 nA.
        Store(false, "I_10nA", i2 - i1);
    }

    control.SetCurrentRange(4);
    control.SetPotential(1.0L);
    control.SetCellConnection(kCellEstat4, true);
    if (quickTest_) {
        ItestSwitch(8, false);
        ItestSwitch(2, true);
        ItestSwitch(3, true);
        ItestSwitch(9, true);
    }
    // Mode 0 keeps the connection made just above, and E_cable is then read at the same 1 V
    // setting.
    MeasureItemCurrent(0, 4, "I_cable");
    if (quickTest_) ItestSwitch(9, false);
    Store(false, "E_cable", ReadPotential());

    if (quickTest_) {
        ItestSwitch(2, true);
        ItestSwitch(3, true);
        ItestSwitch(7, true);
        Store(false, "I_100mA", MeasureRangeCurrent(2));
        control.SetPotential(10.0L);
        Store(false, "I_1A", MeasureRangeCurrent(1));
        // The potential comes down from 10 V before switch 7 opens and switch 5 closes, so the 10
        // A load is never connected at 10 V.
        control.SetPotential(0.2L);
        ItestSwitch(7, false);
        ItestSwitch(5, true);
        Store(false, "I_10A", MeasureRangeCurrent(0));
        ItestSwitch(5, false);
        control.SetPotential(0);
        ItestSwitch(2, false);
        ItestSwitch(3, false);
    }
    control.SetPotential(0);

    // Needs both the option and the callback. When the fit returns nothing, the three rows stay
    // marked as not measured. The results come in the order R1, R2, C1.
    if (f.HasFRA && RunAcTest) {
        if (const auto fit = RunAcTest()) {
            Store(false, "AC_test_R1", (*fit)[0]);
            Store(false, "AC_test_R2", (*fit)[1]);
            Store(false, "AC_test_C1", (*fit)[2]);
        }
    }
    control.SetCellConnection(0, false);
    (void)direct.SetCfFilter(0);
}

long double PerformanceTest::MeasureStickCurrent(std::uint8_t range, std::uint32_t wait) {
    channel_.InstrumentControl().SetCurrentRange(range);
    clock_.Sleep(wait);
    if (range > 7) clock_.Sleep(100);
    return ReadRangeCurrent(range);
}

// The second electrode has its own range numbers, so the longer wait and stronger averaging begin
// above 3 here, not above 7. Its current is in y, the value that elsewhere holds the potential.
long double PerformanceTest::MeasureStickWE2Current(std::uint8_t range, std::uint32_t wait) {
    channel_.InstrumentControl().SetBistatCurrentRange(range);
    clock_.Sleep(wait);
    if (range > 3) clock_.Sleep(100);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    (void)channel_.DirectControl().ReadAdcAveraged(range > 3 ? 20 : 2, x, y);
    return channel_.DataCalc().RawToWE2Current(y, range, currentGain_);
}

// Measures the main current ranges from high to low and then those of the second electrode,
// choosing a stick position and a potential for each. Each reading waits 200 ms after its range is
// set, and 300 ms in the low ranges.
void PerformanceTest::CstickTest() {
    constexpr std::uint32_t kWait = 200;
    Tinstrumentcontrol& control = channel_.InstrumentControl();
    TQVBdirectcontrol& direct = channel_.DirectControl();
    const DerivedFlags& f = channel_.Record().Flags();
    auto stick = [&](int position) { (void)direct.SetCalStick(position); };
    auto potential = [&](long double volts) { control.SetPotential(volts); };
    auto store = [&](std::string_view name, std::uint8_t range) {
        Store(true, name, MeasureStickCurrent(range, kWait));
    };

    control.SetCellConfig(130);
    control.SetBistatCurrentRange(1);
    control.SetCellConnection(kCellEstat4, true);
    control.SetStability(1);
    control.SetFilter(3);
    potential(0);
    control.SetCurrentRange(4);
    TakeGainIndices();
    control.SetCellConnection(kCellEstat4, true);
    clock_.Sleep(200);

    // The three highest ranges are skipped on a Brisane, but their rows remain and show as not
    // measured.
    if (!f.IsBrisane) {  // a Mirlo counts as a Brisane
        stick(1);
        potential(0.5L);
        store("I_10A", 0);
        potential(0.1L);
        store("I_1A", 1);
        stick(2);
        potential(10.0L);
        store("I_100mA", 2);
    }
    // Set again because the block above, which also selects position 2, may have been skipped.
    stick(2);
    potential(1.0L);
    store("I_10mA", 3);
    potential(0.995L);
    stick(3);
    store("I_1mA", 4);
    stick(4);
    store("I_100uA", 5);
    potential(1.0L);
    stick(5);
    store("I_10uA", 6);
    stick(6);
    store("I_1uA", 7);
    stick(7);
    store("I_100nA", 8);
    // Same stick position as for 100 nA: a tenth of the potential gives a tenth of the current, 10
    // nA.
    potential(0.1L);
    stick(7);
    store("I_10nA", 9);

    control.SetCellConnection(kCellBistat2, true);
    // The main electrode goes back to range 4 from range 9 before the second electrode is
    // measured.
    control.SetCurrentRange(4);
    control.SetBistatMode(1);
    // Range numbers here are three below those of the main electrode for the same current: 10 mA
    // is 0 instead of 3, and 10 nA is 6 instead of 9.
    auto store2 = [&](std::string_view name, std::uint8_t range) {
        Store(true, name, MeasureStickWE2Current(range, kWait));
    };
    stick(10);
    potential(1.0L);
    store2("I2_10mA", 0);
    stick(11);
    store2("I2_1mA", 1);
    stick(12);
    store2("I2_100uA", 2);
    potential(1.0L);
    stick(13);
    store2("I2_10uA", 3);
    stick(14);
    store2("I2_1uA", 4);
    stick(15);
    store2("I2_100nA", 5);
    potential(0.1L);
    stick(16);
    store2("I2_10nA", 6);

    control.SetBistatCurrentRange(1);
    // The potential is brought to zero before the cell is disconnected.
    potential(0);
    control.SetCellConnection(0, false);
}
