/*
 * Checks the round trip of calibration values: the calculator fills a grid from the option record,
 * the grid is copied into a Qt table, the table is read back into the same grid, and the grid is
 * stored in the record. Reading back into the grid that was shown matters, because it lets the
 * grid tell edited cells from untouched ones.
 */
#include "data/ui/calibration_grid_table.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTableWidgetItem>
#include <memory>

#include "data/calibration_grids.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"

namespace {

namespace layout = envoption_layout;

class CalibrationTableTest : public testing::Test {
protected:
    CalibrationTableTest() {
        deviceConf.SetRecord(record);
        calc.SetCalibration(record, deviceConf);
        // The form's own captions, which the grid must leave alone.
        table.setItem(2, 0, new QTableWidgetItem("adcoffset"));
        table.setItem(0, 1, new QTableWidgetItem("X"));
    }
    ~CalibrationTableTest() override { InstrumentRecords().Reset(); }

    QString Text(int row, int column) const {
        const QTableWidgetItem* item = table.item(row, column);
        return item != nullptr ? item->text() : QString("<none>");
    }

    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    Tdatacalc calc{1};
    QTableWidget table{29, 4};
};

TEST_F(CalibrationTableTest, ValueCellsGoToTheTableAndEditsComeBack) {
    record.Set(layout::kInputChannelX.adcOffset, 26843.556L);
    record.Set(layout::kElGain, 0.4L);
    CalibrationGrid grid(kGeneralGridColumns, kGeneralGridRows);
    calc.ShowGeneralCalibration(grid);
    calibration_grid_table::ShowInTable(grid, table);
    EXPECT_EQ(Text(2, 1), "26843.56");
    // The table takes the row first and the grid the column first: table cell (14, 3) is grid cell
    // (3, 14).
    EXPECT_EQ(Text(14, 3), "0.4000");
    EXPECT_EQ(Text(2, 0), "adcoffset");
    EXPECT_EQ(Text(0, 1), "X");

    table.item(14, 3)->setText("0.3999");
    calibration_grid_table::ReadFromTable(table, grid);
    EXPECT_TRUE(grid.Edited(3, 14));
    EXPECT_FALSE(grid.Edited(1, 2));
    calc.StoreGeneralCalibration(grid);
    EXPECT_NEAR(static_cast<double>(record.Get(layout::kElGain)), 0.3999, 1e-12);
    // The cell showed 26843.56, yet the record keeps 26843.556: an unedited cell is not stored
    // from its rounded text.
    EXPECT_NEAR(static_cast<double>(record.Get(layout::kInputChannelX.adcOffset)), 26843.556, 1e-8);
}

TEST_F(CalibrationTableTest, ASmallerTableGrowsAndAMissingCellReadsEmpty) {
    QTableWidget small(2, 2);
    CalibrationGrid grid(kGainGridColumns, kGainGridRows);
    calc.ShowGainCalibration(grid);
    calibration_grid_table::ShowInTable(grid, small);
    EXPECT_EQ(small.rowCount(), kGainGridRows);
    EXPECT_EQ(small.columnCount(), kGainGridColumns);
    const std::unique_ptr<QTableWidgetItem> removed(small.takeItem(16, 2));
    calibration_grid_table::ReadFromTable(small, grid);
    EXPECT_EQ(grid.Cell(2, 16), "");
    // An absent cell reads as empty text, which differs from what was shown, so it counts as
    // edited.
    EXPECT_TRUE(grid.Edited(2, 16));
}

}  // namespace
