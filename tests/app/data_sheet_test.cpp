/*
 * Checks the text a data sheet shows for measured scans, cell by cell, as copied text and as saved
 * files. A test adds scans to the result list, binds the containers to it, refreshes the sheet
 * with choices and a view, then compares rows in which row 0 is the heading. The order matters:
 * Bind makes scan 1 current, so a test that wants another scan selects it afterwards, and charge
 * curves are filled in after Bind as well. Points are given in base units, so 0.002 A is expected
 * as 2.000 under a mA heading.
 */
#include "app/data_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/result_view_setup.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Joins the result list of the base fixture to a sheet and its containers, so that each test
// starts with no scans added.
class DataSheetTest : public app_test::ChannelFixture {
protected:
    // Runs before the members and the base part are destroyed, so the containers let go of the
    // result list while it still exists.
    ~DataSheetTest() override { containers_.Unbind(); }

    // Result i gets technique (g, t) with dconfig and the points (x, y, z).
    TD_result& AddScan(int g, int t, std::int32_t dconfig,
                       const std::vector<std::array<long double, 3>>& points) {
        // The technique is chosen first, Dconfig is then set on it, and only after that is the
        // method assigned to the result, so that the result's method set carries this control
        // mode.
        Choose(g, t);
        Param("Dconfig").Working.IntValue = dconfig;
        // Result numbers start at 1: the counter is raised before use, so the first scan goes to
        // result 1.
        TD_result& result = results_->GetResult(++scans_);
        result.MethodSet.Assign(Method());
        result.MethodSet.RebuildIndex();
        for (const auto& p : points) result.Append(p[0], p[1], p[2]);
        return result;
    }
    void Bind() {
        containers_.Bind(*results_);
        // Result 1 becomes current whatever number of scans was added.
        results_->SetCurrent(1);
    }
    void Refresh(const DataSheetChoices& choices, const DataSheetView& view,
                 const DataSheetExtras& extras = {}) {
        sheet_.Refresh(*results_, choices, view, extras);
    }
    std::vector<std::string> Row(std::int32_t row, std::int32_t columns) const {
        std::vector<std::string> cells;
        // CellText takes the column before the row. Asking for one column more than expected
        // proves that the sheet ends there, as that cell must be empty.
        for (std::int32_t c = 0; c < columns; ++c) cells.push_back(sheet_.Grid().CellText(c, row));
        return cells;
    }
    std::string Exported() const {
        // A sheet without a used area gives an empty text instead of an export.
        const auto area = UsedArea(sheet_.Grid());
        return area ? GridExportText(sheet_.Grid(), *area) : "";
    }

    // The list starts with one empty result, which the first scan fills.
    std::int32_t scans_ = 0;
    MainWindowContainers containers_;
    // Built from containers_, which must stay declared above it: members are constructed in order
    // of declaration and destroyed in reverse.
    DataSheet sheet_{containers_};
};

using Cells = std::vector<std::string>;

TEST_F(DataSheetTest, AllSideBySideSharesTheFirstScansPotentialColumn) {
    // The first currents are 0.002, 0.004 and 0.006 A, so a mixed-up column shows at once as the
    // wrong one of 2.000, 4.000 and 6.000. The x values are equal, which lets the scans share one
    // column.
    for (int i = 1; i <= 3; ++i) AddScan(1, 0, 0, {{0.1L, 0.002L * i, 0.001L}, {0.2L, 0.004L, 0}});
    Bind();
    DataSheetChoices choices;
    choices.showData = 1;
    Refresh(choices, DataSheetView{0, false});
    EXPECT_EQ(Row(0, 5), (Cells{"E /V", "I /mA", "I /mA", "I /mA", ""}));
    EXPECT_EQ(Row(1, 5), (Cells{"0.100", "2.000", "4.000", "6.000", ""}));

    Refresh(choices, DataSheetView{0, true});
    EXPECT_EQ(Row(0, 8),
              (Cells{"E /V", "I /mA", "IWE2 /mA", "I /mA", "IWE2 /mA", "I /mA", "IWE2 /mA", ""}));
    EXPECT_EQ(Row(2, 3), (Cells{"0.200", "4.000", "0.000"}));
}

// Side by side, a scan whose x values are not the first scan's (its potentials corrected for
// the ohmic drop, or more points than the first) gets its own x column before its currents;
// one with the same x still shares the first column. Before, every scan's currents stood
// beside the first scan's potentials.
TEST_F(DataSheetTest, AllSideBySideGivesAScanWithOtherXItsOwnXColumn) {
    AddScan(1, 0, 0, {{0.1L, 0.002L, 0}, {0.2L, 0.004L, 0}});
    AddScan(1, 0, 0, {{0.115L, 0.006L, 0}, {0.23L, 0.008L, 0}});  // E - I x 2.5 ohm
    AddScan(1, 0, 0, {{0.1L, 0.001L, 0}, {0.2L, 0.003L, 0}});
    // The first two x values match scan 1, but the third has no partner there, so the whole scan
    // needs its own x column.
    AddScan(1, 0, 0, {{0.1L, 0.005L, 0}, {0.2L, 0.007L, 0}, {0.3L, 0.009L, 0}});
    Bind();
    DataSheetChoices choices;
    choices.showData = 1;
    Refresh(choices, DataSheetView{0});
    EXPECT_EQ(Row(0, 8), (Cells{"E /V", "I /mA", "E /V", "I /mA", "I /mA", "E /V", "I /mA", ""}));
    EXPECT_EQ(Row(1, 8),
              (Cells{"0.100", "2.000", "0.115", "6.000", "1.000", "0.100", "5.000", ""}));
    // Row 3 exists only for the fourth scan; the columns of the shorter scans stay empty there.
    EXPECT_EQ(Row(3, 8), (Cells{"", "", "", "", "", "0.300", "9.000", ""}));
}

// The extended dataset's charge column is the current scan's: its curve of the charge plot
// (one curve per scan), or the extra plot computation's single curve when that named the
// column. Before, the first scan's charge stood beside the second scan's points.
TEST_F(DataSheetTest, ExtendedDatasetTakesTheChargeOfTheCurrentScan) {
    AddScan(1, 0, 0, {{0.1L, 0.002L, 0}, {0.2L, 0.004L, 0}});
    AddScan(1, 0, 0, {{0.1L, 0.006L, 0}, {0.2L, 0.008L, 0}});
    Bind();
    results_->SetCurrent(2);
    // At 0.1 s a point: the running sums of I dt of each scan.
    containers_.ChargeData.GetLine(1)->Append(0.1L, 0.0002L, 0);
    containers_.ChargeData.GetLine(1)->Append(0.2L, 0.0006L, 0);
    // Curve 2 belongs to scan 2: 0.006 A x 0.1 s = 0.0006 C, then 0.008 A x 0.1 s more makes
    // 0.0014 C, shown as 0.600 and 1.400 mC.
    containers_.ChargeData.GetLine(2)->Append(0.1L, 0.0006L, 0);
    containers_.ChargeData.GetLine(2)->Append(0.2L, 0.0014L, 0);
    DataSheetChoices choices;
    choices.showData = 2;
    DataSheetExtras extras;
    extras.buildChargePlot = [] { return std::string(); };
    Refresh(choices, DataSheetView{0}, extras);
    EXPECT_EQ(Row(0, 3), (Cells{"E /V", "I /mA", "Q /mC"}));
    EXPECT_EQ(Row(1, 3), (Cells{"0.100", "6.000", "0.600"}));
    EXPECT_EQ(Row(2, 3), (Cells{"0.200", "8.000", "1.400"}));

    // The extra plot computation left the current scan's curve alone.
    extras.buildChargePlot = [this] {
        // Only curve 1 is filled again after the clearing, though scan 2 is current. The charge
        // must now be read from curve 1 and not from the curve with the scan's number.
        containers_.ChargeData.Clear();
        containers_.ChargeData.GetLine(1)->Append(0.1L, 0.0006L, 0);
        return std::string("Charge/C");
    };
    Refresh(choices, DataSheetView{0}, extras);
    EXPECT_EQ(Row(0, 3), (Cells{"E /V", "I /mA", "Charge/C"}));
    EXPECT_EQ(Row(1, 3), (Cells{"0.100", "6.000", "0.600"}));
}

TEST_F(DataSheetTest, SequentialPutsTheScansBelowEachOtherUnderOneHeader) {
    AddScan(2, 0, 0, {{0, 1e-3L, 0}, {1, 2e-3L, 0}});
    AddScan(2, 0, 0, {{0, 3e-3L, 0}});
    Bind();
    DataSheetChoices choices;
    choices.showData = 1;
    choices.sequential = true;
    choices.timeUnit = 1;
    Refresh(choices, DataSheetView{2});
    // Cells are parted by tabs and rows by a carriage return, with none after the last row. Time
    // unit 1 turns 1 s into 1000.000 ms, and the second scan starts again at 0.000 without a new
    // heading.
    EXPECT_EQ(Exported(), "time /ms\tI /mA\r0.000\t1.000\r1000.000\t2.000\r0.000\t3.000");
}

TEST_F(DataSheetTest, ColumnsFollowTheViewKindAndTheControlMode) {
    struct Case {
        const char* name;
        int group, technique;
        std::int32_t dconfig;
        DataSheetView view;
        Cells header;
        Cells first;
    };
    // Every case holds the one point (1, 0.002, 3), so the text tells which value a column took
    // and how it was scaled. The third value reads 3000.000 as a second current in mA but 3.000 as
    // a potential in mixed mode; in a current sweep the first value is the current, 1000.000 mA.
    const Case cases[] = {
        {"chronoamperometry", 2, 0, 0, {2}, {"time /s", "I /mA", ""}, {"1.000", "2.000", ""}},
        {"with second electrode",
         2,
         0,
         0,
         {2, true},
         {"time /s", "I /mA", "IWE2 /mA"},
         {"1.000", "2.000", "3000.000"}},
        {"current controlled",
         2,
         1,
         1,
         {3, true},
         {"time /s", "E /V", "IWE2 /mA"},
         {"1.000", "0.002", "3000.000"}},
        {"mixed mode", 2, 2, 0, {7}, {"time /s", "I /mA", "E /V"}, {"1.000", "2.000", "3.000"}},
        {"current sweep", 0, 0, 1, {1}, {"I /mA", "E /V", ""}, {"1000.000", "0.002", ""}},
        {"dt/dE is not listed", 3, 0, 0, {4}, {"", "", ""}, {"", "", ""}},
        {"corrosion rate is not listed", 5, 0, 0, {8}, {"", "", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results_->Clear();
        // Restarts the numbering with the emptied list; otherwise the next case would fill result
        // 2 while Bind makes result 1 current.
        scans_ = 0;
        AddScan(c.group, c.technique, c.dconfig, {{1, 0.002L, 3}});
        Bind();
        Refresh(DataSheetChoices{}, c.view);
        EXPECT_EQ(Row(0, 3), c.header);
        EXPECT_EQ(Row(1, 3), c.first);
    }
}

TEST_F(DataSheetTest, ImpedanceChoicesKeepTheirExponentFormat) {
    // The point is Z1 = 3, Z2 = -4 at 100 Hz. That gives |Z| = 5, phi = atan(-4/3) = -53.13
    // degrees, Cs = 1/(2 pi x 100 x 4) = 3.979E-04 F, 1/Cs^2 = 6.317E+06, Y1 = 3/25 and Y2 =
    // -4/25.
    TD_result& result = AddScan(4, 0, 0, {{3, -4, 100}});
    // The E column of choice 3 comes from this summary value, as the point itself holds no
    // potential.
    result.SummaryValues[1] = 0.25L;
    Bind();
    const Cells expected[] = {
        {"freq. /Hz", "Z1 /ohm", "Z2 /ohm", "1.000E+02", "3.000E+00", "-4.000E+00"},
        {"freq. /Hz", "|Z| /ohm", "phi /deg", "1.000E+02", "5.000E+00", "-5.313E+01"},
        {"freq. /Hz", "Rs /ohm", "Cs /F", "1.000E+02", "3.000E+00", "3.979E-04"},
        {"freq. /Hz", "E /V", "1/C^2 /F^-1", "1.000E+02", "2.500E-01", "6.317E+06"},
        {"freq. /Hz", "Y1 /S", "Y2 /S", "1.000E+02", "1.200E-01", "-1.600E-01"},
    };
    for (std::int32_t choice = 0; choice < 5; ++choice) {
        SCOPED_TRACE(choice);
        DataSheetChoices choices;
        choices.impedance = choice;
        // The number format and the current unit are varied on purpose: the expected texts stay in
        // exponent form and in ohm, F and S regardless.
        choices.scientific = choice % 2 == 0;
        choices.currentUnit = 2;
        Refresh(choices, DataSheetView{5});
        Cells cells = Row(0, 3);
        for (const std::string& cell : Row(1, 3)) cells.push_back(cell);
        EXPECT_EQ(cells, expected[choice]);
    }
}

TEST_F(DataSheetTest, CurrentDensityAndCorrectedPotentialChangeOnlyTheirColumns) {
    TD_result& result = AddScan(0, 0, 0, {{0.5L, 0.002L, 0}, {0.6L, 0.004L, 0}});
    result.SetDataOption(1, 0.1L);  // E_corr
    result.SetDataOption(2, 2);     // area
    Bind();
    // This curve point lies at x = 0 while the scan starts at 0.5, yet both are expected in row 1:
    // charge is matched by point number, not by x.
    containers_.ChargeData.GetLine(1)->Append(0, 0.001L, 0);
    DataSheetChoices choices;
    choices.showData = 2;
    choices.currentUnit = 0;
    DataSheetExtras extras;
    extras.buildChargePlot = [] { return std::string(); };
    Refresh(choices, DataSheetView{0, false, true, true}, extras);
    EXPECT_EQ(Row(0, 3), (Cells{"E /V", "I /A", "Q /C"}));
    // 0.5 V less E_corr 0.1 V gives 0.400, and 0.002 A over area 2 gives 0.001. The charge of
    // 0.001 C is not divided by the area.
    EXPECT_EQ(Row(1, 3), (Cells{"0.400", "0.001", "0.001"}));

    extras.buildChargePlot = [] { return std::string("Charge/C"); };
    choices.currentUnit = 1;
    Refresh(choices, DataSheetView{0}, extras);
    EXPECT_EQ(Row(0, 3), (Cells{"E /V", "I /mA", "Charge/C"}));
    EXPECT_EQ(Row(1, 3), (Cells{"0.500", "2.000", "1.000"}));
}

TEST_F(DataSheetTest, CellsOfAVanishedScanAreEmpty) {
    AddScan(0, 0, 0, {{0.1L, 0.002L, 0}, {0.2L, 0.004L, 0}});
    Bind();
    Refresh(DataSheetChoices{}, DataSheetView{0});
    // No refresh follows, so the grid has to look up the scan at each read and cope with a point,
    // or later a whole result, that is gone.
    results_->GetResult(1).Clear();
    EXPECT_EQ(Row(1, 2), (Cells{"", ""}));
    results_->Clear();
    EXPECT_EQ(Row(2, 2), (Cells{"", ""}));
}

TEST_F(DataSheetTest, SeparateFilesHoldEachScanWithoutHeader) {
    AddScan(0, 0, 0, {{0.1L, 0.002L, 0}, {0.2L, 0.004L, 0}});
    AddScan(0, 0, 0, {{0.3L, 0.006L, 0}});
    Bind();
    TempDir dir;
    const auto names = SeparateFileNames(dir / "run.txt", 2);
    // Asserted because names[0] and names[1] are indexed below. The scan number goes between the
    // stem and the extension.
    ASSERT_EQ(names, (std::vector<std::filesystem::path>{dir / "run_1.txt", dir / "run_2.txt"}));
    sheet_.SaveScansInSeparateFiles(*results_, DataSheetChoices{}, DataSheetView{0}, names);
    // Each cell is followed by a tab, the last one of a line too, and each line ends with CR LF,
    // unlike the copied text.
    EXPECT_EQ(ReadBytes(names[0]), "0.100\t2.000\t\r\n0.200\t4.000\t\r\n");
    EXPECT_EQ(ReadBytes(names[1]), "0.300\t6.000\t\r\n");
    // Saving passes the scans through the sheet's own grid, which is left holding the last one
    // written.
    EXPECT_EQ(sheet_.Grid().CellText(0, 1), "0.300");
}

TEST_F(DataSheetTest, ShowCodesListsTheEntriesOverWhatTheSheetHeld) {
    AddScan(0, 0, 0, {{0.1L, 0.002L, 0}, {0.2L, 0.004L, 0}, {0.3L, 0.006L, 0}});
    Bind();
    DataSheetChoices choices;
    choices.showData = 1;
    Refresh(choices, DataSheetView{0, true});
    // The first four bytes are not listed. Each entry then takes four bytes: LO, HI and a value
    // with its low byte first, so 0x34, 0x12 is 0x1234 = 4660.
    const std::vector<std::uint8_t> array = {1, 2, 3, 4, 31, 7, 0x34, 0x12, 254, 0, 0, 0};
    sheet_.ShowCommandCodes(array);
    EXPECT_EQ(Row(0, 4), (Cells{"index", "LO", "HI", "Value"}));
    EXPECT_EQ(Row(1, 4), (Cells{"1", "31", "7", "4660"}));
    EXPECT_EQ(Row(2, 4), (Cells{"2", "254", "0", "0"}));
    // Two entries overwrite rows 0 to 2 only; row 3 still shows the third point, as the listing
    // does not clear the sheet first.
    EXPECT_EQ(Row(3, 4), (Cells{"0.300", "6.000", "0.000", ""}));
}

}  // namespace
