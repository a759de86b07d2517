/*
 * Fills an instrument record with known calibration constants and passes it through five
 * calibration grids, comparing cell texts and record bytes. The fixture ties the record, a device
 * configuration and a data calculator together: the show methods turn record fields into cell
 * texts, and the store methods take edited cells back into the record. The texts are rounded, so a
 * store must leave a field alone unless its cell was edited. Further tests fix the cell positions
 * and formats, the all-or-nothing store, and the range errors for wrong sizes and positions.
 */
#include "data/calibration_grids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

namespace layout = envoption_layout;

using Show = std::function<void(const Tdatacalc&, CalibrationGrid&)>;
using Store = std::function<void(Tdatacalc&, const CalibrationGrid&)>;

// Pairs the two directions of one grid with its size, so that a single loop can run the same check
// over all five grids although each has its own pair of methods.
struct GridKind {
    const char* name;
    std::int32_t columns;
    std::int32_t rows;
    Show show;
    Store store;
};

// Built on the first call and kept for the whole test program; the lambdas capture nothing, so the
// table holds no reference to a fixture and can serve one test after another.
const std::vector<GridKind>& Grids() {
    static const std::vector<GridKind> grids = {
        {"general", kGeneralGridColumns, kGeneralGridRows,
         [](const Tdatacalc& c, CalibrationGrid& g) { c.ShowGeneralCalibration(g); },
         [](Tdatacalc& c, const CalibrationGrid& g) { c.StoreGeneralCalibration(g); }},
        {"gain", kGainGridColumns, kGainGridRows,
         [](const Tdatacalc& c, CalibrationGrid& g) { c.ShowGainCalibration(g); },
         [](Tdatacalc& c, const CalibrationGrid& g) { c.StoreGainCalibration(g); }},
        {"range", kRangeGridColumns, kRangeGridRows,
         [](const Tdatacalc& c, CalibrationGrid& g) { c.ShowRangeCalibration(g); },
         [](Tdatacalc& c, const CalibrationGrid& g) { c.StoreRangeCalibration(g); }},
        {"BiStat range", kWE2RangeGridColumns, kWE2RangeGridRows,
         [](const Tdatacalc& c, CalibrationGrid& g) { c.ShowWE2RangeCalibration(g); },
         [](Tdatacalc& c, const CalibrationGrid& g) { c.StoreWE2RangeCalibration(g); }},
        {"frequency", kFrequencyGridColumns, kFrequencyGridRows,
         [](const Tdatacalc& c, CalibrationGrid& g) { c.ShowFrequencyCalibration(g); },
         [](Tdatacalc& c, const CalibrationGrid& g) { c.StoreFrequencyCalibration(g); }},
    };
    return grids;
}

// Returns a copy, not a view, so a snapshot taken before a store keeps its bytes when the record
// changes afterwards.
std::vector<std::uint8_t> Bytes(const TEnvoptionfile& record) {
    return {record.Image().begin(), record.Image().end()};
}

// A calibrated record: every 6-byte constant of the calibration block holds a value that no
// grid pattern shows in full (pi-like digits over many decades, both signs), every word an
// odd number.
class GridTest : public testing::Test {
protected:
    GridTest() {
        // The record is bound here, before it holds its constants. The tests also set fields later
        // and expect the next show to display them, so the calculator must go on reading this
        // record.
        deviceConf.SetRecord(record);
        calc.SetCalibration(record, deviceConf);
        std::size_t k = 0;
        // k numbers the constants across all blocks, so no two share the same factor 1 + k / 977.
        // Every third is negative, and the decade is k % 13, upwards for even k and downwards for
        // odd: k = 1 gives about 0.31448, k = 2 about 314.80, k = 3 about -0.0031512.
        auto real = [&](layout::Real48Field field) {
            ++k;
            const long double sign = k % 3 == 0 ? -1 : 1;
            long double scale = 1;
            for (std::size_t d = 0; d < k % 13; ++d) scale *= (k % 2 == 0) ? 10 : 0.1L;
            record.Set(field, sign * 3.14159265358979L * (1 + k / 977.0L) * scale);
        };
        for (const layout::InputChannelLayout* s :
             {&layout::kInputChannelX, &layout::kInputChannelY}) {
            // k is 0 for the first channel and 27 for the second, after 11 constants and 16 gains,
            // so the words are 32771 and 32798 and a mix-up of the two channels shows.
            record.Set(s->biasDac, static_cast<std::uint16_t>(32771 + k));
            for (layout::Real48Field f :
                 {s->adcOffset, s->adcGain, s->shortedGain, s->hpf100, s->hpf5, s->lpf1M,
                  s->lpf100k, s->lpf10k, s->lpf1k, s->lpf10, s->ldacLpf})
                real(f);
            for (std::size_t n = 0; n < 16; ++n) real(s->gain[n]);
        }
        for (layout::Real48Field f :
             {layout::kPdacGain, layout::kElOffset, layout::kElGain, layout::kCaOffset,
              layout::kCaGain, layout::kCfb, layout::kCp, layout::kLs10, layout::kLs1, layout::kRfb,
              layout::kC10, layout::kCel, layout::kBistatDGain, layout::kAcDacG,
              layout::kBstrOffset})
            real(f);
        for (std::size_t r = 0; r < 14; ++r) {
            real(layout::kCurrentRangeOffset[r]);
            real(layout::kCurrentRangeGain[r]);
        }
        for (std::size_t w = 0; w < 11; ++w) {
            real(layout::kBiStatRangeOffset[w]);
            real(layout::kBiStatRangeGain[w]);
        }
        for (std::size_t i = 0; i < 50; ++i) real(layout::kAcCalStage[i]);
        for (std::size_t i = 0; i < 32; ++i) real(layout::kAcCalRange[i]);
        // The increment comes before each use: the first word stored is 12347 and the seventeenth
        // and last 12379, all different, so a word written to its neighbour's place would change
        // the image.
        std::uint16_t word = 12345;
        for (layout::WordField f : {layout::kPdacOffsetCode, layout::kLcdDac, layout::kAcDac0,
                                    layout::kAcDacAc, layout::kBistatDac})
            record.Set(f, word += 2);
        for (std::size_t i = 0; i < 4; ++i) record.Set(layout::kAdcTrim[i], word += 2);
        for (std::size_t i = 0; i < 8; ++i) record.Set(layout::kTrimDac[i], word += 2);
    }
    // The body runs before the members are destroyed, so the program-wide records are reset while
    // this fixture's record still exists.
    ~GridTest() override { InstrumentRecords().Reset(); }

    // The order matters: members are destroyed in reverse, so the calculator and the device
    // configuration go before the record they were given.
    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    Tdatacalc calc{1};
};

// Shows and stores without an edit in between. All five grids work on the same record, so a single
// byte changed by any of them fails the comparison at the end.
TEST_F(GridTest, ShowThenStoreLeavesACalibratedRecordByteForByte) {
    const std::vector<std::uint8_t> before = Bytes(record);
    for (const GridKind& kind : Grids()) {
        SCOPED_TRACE(kind.name);
        CalibrationGrid grid(kind.columns, kind.rows);
        kind.show(calc, grid);
        kind.store(calc, grid);
    }
    EXPECT_EQ(Bytes(record), before);

    // The texts are rounded: storing them as shown would have changed the constants.
    CalibrationGrid general(kGeneralGridColumns, kGeneralGridRows);
    calc.ShowGeneralCalibration(general);
    EXPECT_NE(platform::StrToFloat(general.Cell(1, 14)), record.Get(layout::kElOffset));
}

TEST_F(GridTest, CellsShowTheirFieldInItsFormat) {
    // The values are picked so that rounding reveals each format: 26843.556 with two decimals
    // becomes 26843.56, 6000000.4 with none becomes 6000000, 1.00006 with four becomes 1.0001, and
    // 0.99999 carries over to 1.0000. Several fields are the last of their array, where a wrong
    // row count would show.
    record.Set(layout::kInputChannelX.biasDac, 32768);
    record.Set(layout::kInputChannelY.adcOffset, 26843.556L);
    record.Set(layout::kInputChannelX.ldacLpf, 6000000.4L);
    record.Set(layout::kElOffset, -0.0012345L);
    record.Set(layout::kElGain, 0.4L);
    record.Set(layout::kCfb, 3.3e-11L);
    record.Set(layout::kTrimDac[7], 4711);
    record.Set(layout::kInputChannelY.gain[15], 1.00006L);
    record.Set(layout::kCurrentRangeOffset[13], 1.5e-4L);
    record.Set(layout::kBiStatRangeGain[10], 0.99999L);
    record.Set(layout::AcCalStageField(4, 1, 4), -1.234e-21L);
    record.Set(layout::AcCalRangeField(0, 0, 1), 2.5e-9L);
    record.Set(layout::AcCalRangeField(7, 1, 1), 7e-3L);

    CalibrationGrid general(kGeneralGridColumns, kGeneralGridRows);
    CalibrationGrid gain(kGainGridColumns, kGainGridRows);
    CalibrationGrid range(kRangeGridColumns, kRangeGridRows);
    CalibrationGrid we2(kWE2RangeGridColumns, kWE2RangeGridRows);
    CalibrationGrid frequency(kFrequencyGridColumns, kFrequencyGridRows);
    calc.ShowGeneralCalibration(general);
    calc.ShowGainCalibration(gain);
    calc.ShowRangeCalibration(range);
    calc.ShowWE2RangeCalibration(we2);
    calc.ShowFrequencyCalibration(frequency);
    // The grid is held by reference, so the table must not outlive the five grids above.
    struct Case {
        const char* what;
        const CalibrationGrid& grid;
        std::int32_t column;
        std::int32_t row;
        const char* text;
    };
    // In the gain and range grids an element stands one row below its index: gain[15] in row 16,
    // offset[13] in row 14. In the general grid the X channel's values are in column 1 and the Y
    // channel's in column 3.
    const Case cases[] = {
        {"biasdac X", general, 1, 1, "32768"},
        {"adcoffset Y", general, 3, 2, "26843.56"},
        {"ldaclpf X", general, 1, 12, "6000000"},
        {"el_offset", general, 1, 14, "-0.00123"},
        {"el_gain", general, 3, 14, "0.4000"},
        {"Cfb", general, 1, 16, "3.300E-11"},
        {"trimdac8", general, 3, 28, "4711"},
        {"gainY[15]", gain, 2, 16, "1.0001"},
        {"offset[13]", range, 1, 14, "1.500E-04"},
        {"bgain[10]", we2, 2, 11, "1.0000"},
        {"ImFast f^5", frequency, 5, 18, "-1.23E-21"},
        {"range 0 f^4", frequency, 2, 6, "2.50E-09"},
        {"range 7 f^2 imaginary", frequency, 4, 13, "7.00E-03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.grid.Cell(c.column, c.row), c.text);
    }
    EXPECT_FALSE(general.IsValueCell(0, 1));  // captions belong to the form
    EXPECT_FALSE(general.IsValueCell(2, 5));
}

TEST_F(GridTest, StoreWritesOnlyEditedCells) {
    CalibrationGrid general(kGeneralGridColumns, kGeneralGridRows);
    calc.ShowGeneralCalibration(general);
    // Taken before the store and then patched by hand with the two edits, so that a write to any
    // other byte of the record shows.
    std::vector<std::uint8_t> expected = Bytes(record);
    general.SetCell(3, 14, "0.41");               // el_gain
    general.SetCell(1, 19, "1001");               // ADC1A
    general.SetCell(1, 16, general.Cell(1, 16));  // retyped as shown: unchanged
    calc.StoreGeneralCalibration(general);

    // A second record encodes the two new values, which spares the test a 6-byte real encoder of
    // its own.
    TEnvoptionfile reference;
    reference.Set(layout::kElGain, 0.41L);
    reference.Set(layout::kAdcTrim[0], 1001);
    for (std::size_t i = 0; i < 6; ++i)
        expected[layout::kElGain.Offset() + i] = reference.Image()[layout::kElGain.Offset() + i];
    // A word field takes two bytes, where the real above took six.
    for (std::size_t i = 0; i < 2; ++i)
        expected[layout::kAdcTrim[0].Offset() + i] =
            reference.Image()[layout::kAdcTrim[0].Offset() + i];
    EXPECT_EQ(Bytes(record), expected);
}

// A store is all or nothing: one cell that does not convert must keep the valid edits of the same
// grid out of the record as well.
TEST_F(GridTest, ABadCellStoresNothing) {
    struct Case {
        std::int32_t column;
        std::int32_t row;
        const char* text;
        const char* error;
    };
    // 70000 is above 65535 and -1 below 0, the limits of a 16-bit word. 1E40 is a valid number in
    // text but beyond the 6-byte real, which ends near 1.7E38.
    const Case cases[] = {
        {1, 15, "abc", "'abc' is not a valid floating point value"},
        {3, 15, "", "'' is not a valid floating point value"},
        {1, 13, "70000", "Range check error"},
        {3, 18, "-1", "Range check error"},
        {1, 22, "1.5", "'1.5' is not a valid integer value"},
        {3, 16, "1E40", "Floating point overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::uint8_t> before = Bytes(record);
        CalibrationGrid general(kGeneralGridColumns, kGeneralGridRows);
        calc.ShowGeneralCalibration(general);
        general.SetCell(3, 14, "0.41");  // a good edit before the bad cell
        general.SetCell(c.column, c.row, c.text);
        // The matcher names the common base class, so the exact message is what tells the
        // different errors apart.
        EXPECT_THAT([&] { calc.StoreGeneralCalibration(general); },
                    testing::Throws<std::runtime_error>(
                        testing::Property(&std::runtime_error::what, testing::StrEq(c.error))));
        EXPECT_EQ(Bytes(record), before);
    }
}

TEST_F(GridTest, GridsOfTheWrongSizeOrCellsOutsideAreRangeErrors) {
    // Columns run from 0 to 2 and rows from 0 to 28, so column 3 and row 29 below are the first
    // ones outside. The general grid has values in column 3, which this grid lacks.
    CalibrationGrid small(3, 29);
    EXPECT_THROW(calc.ShowGeneralCalibration(small), platform::RangeError);
    EXPECT_THROW(small.Cell(3, 0), platform::RangeError);
    EXPECT_THROW(small.SetCell(0, 29, "x"), platform::RangeError);
    EXPECT_THROW(CalibrationGrid(0, 5), platform::RangeError);
}

}  // namespace
