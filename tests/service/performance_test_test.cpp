#include "service/performance_test.h"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "simulator/test_cells.h"
#include "tests/service/loads_channel_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using loads_test::LoadsChannelTest;
using loads_test::PutWord;
using simulator::TestCells;

std::map<std::string, std::string> Statuses(const std::vector<ResultRow>& rows) {
    std::map<std::string, std::string> found;
    for (std::size_t r = 1; r < rows.size(); ++r) found[rows[r][0].substr(2)] = rows[r][5];
    return found;
}

std::vector<std::string> Names(const std::vector<ResultRow>& rows) {
    std::vector<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r) names.push_back(rows[r][0].substr(2));
    return names;
}

TEST(PerformanceReport, DeviceTextNamesModelEditionAndOptions) {
    struct Case {
        const char* name;
        void (*set)(DerivedFlags&);
        const char* text;
    };
    const Case cases[] = {
        {"plain", [](DerivedFlags&) {}, "Torvane"},
        {"Mirlo over Brisane", [](DerivedFlags& f) { f.IsBrisane = f.IsMirlo = true; }, "Mirlo"},
        {"Brisane with FRA", [](DerivedFlags& f) { f.IsBrisane = f.HasFRA = true; }, "Brisane+FRA"},
        {"Dunmere variants",
         [](DerivedFlags& f) { f.IsDunmere = f.Is100mAVariant = f.IsIOVariant = true; },
         "Dunmere.100mA.IO"},
        {"GemmelS replaces the model", [](DerivedFlags& f) { f.IsGemmelS = true; }, "GemmelS"},
        {"PellixE before Pellix and 20 V",
         [](DerivedFlags& f) { f.IsPellixE = f.IsPellix = f.Has20V = true; }, "Torvane.PellixE"},
        {"20 V", [](DerivedFlags& f) { f.Has20V = true; }, "Torvane+20V"},
        {"options in order",
         [](DerivedFlags& f) {
             f.HasFRA = f.HasHiSens = f.HasCoul = f.HasLinScan = f.HasBiStat = true;
         },
         "Torvane+BiStat+LinScan+Coul+HiSens+FRA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        record.Flags() = DerivedFlags{};
        c.set(record.Flags());
        EXPECT_EQ(PerformanceDeviceText(record), c.text);
    }
}

TEST(PerformanceReport, RefusesPowerEditionAndExtendedRange) {
    TEnvoptionfile record;
    record.Flags() = DerivedFlags{};
    EXPECT_FALSE(PerformanceTestRefused(record));
    record.Flags().PowerEdition = 2;
    EXPECT_TRUE(PerformanceTestRefused(record));
    record.Flags().PowerEdition = 0;
    record.Set(envoption_layout::kOptionWord, std::uint16_t{1u << 6});
    EXPECT_TRUE(PerformanceTestRefused(record));
}

// Names padded to 12, cells to 9 on the left (in characters: a micro sign is one), a dash
// line under the header line.
TEST(PerformanceReport, ResultTableLinesAreLaidOutByteForByte) {
    const std::vector<ResultRow> rows = {
        {"", "Value", "Unit", "min limit", "max limit", "status"},
        {"  E_offset", "0.0012", "V", "-0.0030", "0.0030", "Pass"},
        {"  I_1mA", "", "mA", "0.997", "1.003", ""},
        {"  I_1uA", "1.000", "\u00b5A", "0.980", "1.020", "Fail"},
    };
    const std::vector<std::string> expected = {
        "",
        "|              |     Value |      Unit | min limit | max limit |    status | ",
        std::string(77, '-'),
        "|   E_offset   |    0.0012 |         V |   -0.0030 |    0.0030 |      Pass | ",
        "|   I_1mA      |           |        mA |     0.997 |     1.003 |           | ",
        "|   I_1uA      |     1.000 |        \u00b5A |     0.980 |     1.020 |      Fail | ",
    };
    EXPECT_EQ(ResultTableLines(rows), expected);
}

// Every line is printed once, in order, the first bold; each page starts with the title, and
// a line that would reach past the page's foot goes to the next page.
TEST(PerformanceReport, PrintLayoutKeepsEveryLineAndTitlesEachPage) {
    const std::vector<std::string> lines = {"one", "two", "three", "four", "five"};
    std::vector<std::string> placed;
    for (const PrintedText& t : ReportPrintLayout(lines, 700))
        placed.push_back(std::to_string(t.page) + " " + std::to_string(t.x) + " " +
                         std::to_string(t.y) +
                         (t.title  ? " title "
                          : t.bold ? " bold "
                                   : " ") +
                         t.text);
    EXPECT_THAT(placed, testing::ElementsAre("1 0 100 title Performance test", "1 20 300 bold one",
                                             "1 20 400 two", "1 20 500 three", "1 20 600 four",
                                             "2 0 100 title Performance test", "2 20 300 five"));
    // A page too short for one line still takes one line each, never none.
    EXPECT_EQ(ReportPrintLayout(lines, 100).size(), 10u);
}

// A second run replaces the file; a serial that would leave the folder is made safe.
TEST(PerformanceReport, ReportFileIsReplacedAndNamedBySafeSerial) {
    TempDir dir;
    EXPECT_EQ(WriteReportFile(dir.Path(), "A04001", {"first", "run"}), dir.Path() / "A04001.kpt");
    WriteReportFile(dir.Path(), "A04001", {"second"});
    EXPECT_EQ(platform::ReadFileBytes(dir.Path() / "A04001.kpt"), "second\r\n");
    EXPECT_EQ(FileSafeSerial("../A 1\\x:y"), "___A_1_x_y");
    EXPECT_EQ(WriteReportFile(dir.Path(), "../evil", {"x"}), dir.Path() / "___evil.kpt");
    EXPECT_THROW(WriteReportFile(dir.Path() / "missing", "A1", {"x"}), platform::FileError);
}

TEST_F(LoadsChannelTest, ShownItemsFollowModelOptionsAndQuickTest) {
    DerivedFlags& f = Channel().Record().Flags();
    const std::vector<std::string> base = {"E_offset", "E_applied", "I_10mA", "I_1mA",
                                           "I_100uA",  "I_10uA",    "I_1uA",  "I_100nA",
                                           "I_10nA",   "I_cable",   "E_cable"};
    f = DerivedFlags{};
    EXPECT_EQ(Names(PerformanceTest(Channel(), clock, false).Rows()), base);

    f.IsDunmere = true;
    std::vector<std::string> dunmere = base;
    dunmere.erase(dunmere.begin() + 8);
    EXPECT_EQ(Names(PerformanceTest(Channel(), clock, false).Rows()), dunmere);

    f = DerivedFlags{};
    f.IsGemmelS = f.HasFRA = true;
    std::vector<std::string> gemmel = base;
    gemmel.erase(gemmel.begin() + 2);
    for (const char* n : {"AC_test_R1", "AC_test_R2", "AC_test_C1"}) gemmel.push_back(n);
    EXPECT_EQ(Names(PerformanceTest(Channel(), clock, false).Rows()), gemmel);

    f.HasFRA = false;
    std::vector<std::string> quick = base;
    quick.insert(quick.end(), {"I_100mA", "I_1A", "I_10A"});
    EXPECT_EQ(Names(PerformanceTest(Channel(), clock, true).Rows()), quick);
}

TEST_F(LoadsChannelTest, QuickTestLimitsReplaceOnlyTheBoardItems) {
    PerformanceTest test(Channel(), clock, false);
    test.EnterQuickTest();
    const auto row = [&](const std::string& name) {
        for (const ResultRow& r : test.Rows())
            if (r[0] == "  " + name) return r;
        return ResultRow{};
    };
    EXPECT_EQ(row("E_offset")[3], "-0.0200");
    EXPECT_EQ(row("E_offset")[4], "0.0200");
    EXPECT_EQ(row("E_cable")[3], "0.9500");
    EXPECT_EQ(row("I_cable")[4], "1.050");
    EXPECT_EQ(row("I_10mA")[3], "0.90");  // judged as ever: about 1 mA on the 10 mA range
    EXPECT_EQ(row("I_10mA")[4], "1.10");
}

class DcTest : public LoadsChannelTest {
protected:
    void SetUp() override {
        LoadsChannelTest::SetUp();
        Channel().Record().Flags() = DerivedFlags{};
        answers->Fixtures().AttachToCable(TestCells::Fixture::TestCell1);
    }
    std::size_t Readings() const { return Frames('Q', direct_query::kReadAdcAveraged).size(); }
};

// The connection loads, Testcell 1 and the internal dummies give every shown item in limits:
// each current is read once.
TEST_F(DcTest, SimulatedLoadsPassEveryShownItem) {
    PerformanceTest test(Channel(), clock, false);
    std::vector<std::int32_t> stored;
    test.OnStored = [&](bool stick, std::int32_t row) {
        EXPECT_FALSE(stick);
        stored.push_back(row);
    };
    test.DCTest();
    for (const auto& [name, status] : Statuses(test.Rows())) EXPECT_EQ(status, "Pass") << name;
    EXPECT_EQ(stored.size(), 11u);
    EXPECT_EQ(test.MarkedRow(), stored.back());
    // E_offset, E_applied, 7 current items, two readings of I_10nA, E_cable.
    EXPECT_EQ(Readings(), 12u);
    EXPECT_EQ(answers->Settings().connection, 0);
    EXPECT_FALSE(answers->Settings().cellOn);
}

// The DC test measures no AC item: on an instrument with the FRA option their rows stay shown
// but read as not measured, on screen and in the report, instead of their nominal values.
TEST_F(DcTest, ItemsTheRunDidNotMeasureReadAsNotMeasured) {
    Channel().Record().Flags().HasFRA = true;
    PerformanceTest test(Channel(), clock, false);
    for (const ResultRow& row :
         std::vector<ResultRow>(test.Rows().begin() + 1, test.Rows().end())) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(row[1], kNotMeasuredValue);
        EXPECT_EQ(row[5], kNotMeasuredStatus);
    }
    test.DCTest();
    const auto statuses = Statuses(test.Rows());
    EXPECT_EQ(statuses.at("I_1mA"), "Pass");
    std::vector<std::string> acLines;
    for (const std::string& line : ResultTableLines(test.Rows()))
        if (line.find("AC_test_") != std::string::npos) acLines.push_back(line);
    EXPECT_THAT(acLines,
                testing::ElementsAre(
                    "|   AC_test_R1 |         - |       Ohm |      90.0 |     300.0 |   not run | ",
                    "|   AC_test_R2 |         - |       Ohm |     980.0 |    1020.0 |   not run | ",
                    "|   AC_test_C1 |         - |        \xC2\xB5"
                    "F |    0.8000 |    1.2000 |   not run | "));
}

// A "1kOhm Estat" load off its value: a failing 1 mA or 100 uA item is read seven times, the
// 10 mA item (0.9 to 1.1 mA) passes at once. The 100 uA item is judged at 0.1 V within 98 to
// 102 uA: a load 2 % high reads 98.04 uA and still passes it, one 2 % low reads 102.04 uA and
// fails it, as one 3 % high (97.09 uA) does.
TEST_F(DcTest, OffValueOneKiloOhmLoadFailsAfterSevenReadings) {
    const struct {
        long double loadFactor;
        const char* i1mA;
        const char* i100uA;
    } cases[] = {
        {1.03L, "Fail", "Fail"},
        {0.98L, "Fail", "Fail"},
        {1.02L, "Fail", "Pass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.loadFactor));
        log.clear();
        OnQueryHook = [this, &c](std::uint8_t code, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8> result) -> std::optional<std::uint8_t> {
            if (code != direct_query::kReadAdcAveraged || answers->Settings().connection != 3)
                return std::nullopt;
            const std::uint8_t range = answers->Settings().currentRange;
            PutWord(result, 0, CurrentWord(range, answers->CellCurrent() / c.loadFactor));
            PutWord(result, 1, 0);
            return 0;
        };
        PerformanceTest test(Channel(), clock, false);
        test.DCTest();
        const auto statuses = Statuses(test.Rows());
        EXPECT_EQ(statuses.at("I_10mA"), "Pass");
        EXPECT_EQ(statuses.at("I_1mA"), c.i1mA);
        EXPECT_EQ(statuses.at("I_100uA"), c.i100uA);
        EXPECT_EQ(statuses.at("I_10uA"), "Pass");
        const std::size_t failing =
            (std::string(c.i1mA) == "Fail" ? 1u : 0u) + (std::string(c.i100uA) == "Fail" ? 1u : 0u);
        EXPECT_EQ(Readings(), 12u + 6 * failing);
    }
}

// A reading that fails twice and then passes is stored after its third reading with "Pass".
TEST_F(DcTest, CurrentPassingOnItsThirdReadingIsStoredAsPass) {
    // The first two readings on the 1 mA range behind the 1 kOhm load are the potential items.
    int onekOhm1mA = -2;
    OnQueryHook = [&](std::uint8_t code, std::span<const std::uint8_t>,
                      std::span<std::uint8_t, 8> result) -> std::optional<std::uint8_t> {
        if (code != direct_query::kReadAdcAveraged || answers->Settings().connection != 3 ||
            answers->Settings().currentRange != 4)
            return std::nullopt;
        if (++onekOhm1mA <= 0 || onekOhm1mA > 2) return std::nullopt;
        PutWord(result, 0, CurrentWord(4, 0.0009L));
        return 0;
    };
    PerformanceTest test(Channel(), clock, false);
    test.DCTest();
    EXPECT_EQ(onekOhm1mA, 3);
    EXPECT_EQ(Statuses(test.Rows()).at("I_1mA"), "Pass");
    EXPECT_EQ(Readings(), 14u);
}

// Quick test on the test board: its switches go over the cell bus (160 + code, + 64 on) and
// the high currents are read once each on scripted replies.
TEST_F(DcTest, QuickTestSwitchesTheBoardAndReadsTheHighCurrents) {
    const std::map<std::uint8_t, long double> high = {{2, 0.1L}, {1, 1.0L}, {0, 2.0L}};
    OnQueryHook = [&](std::uint8_t code, std::span<const std::uint8_t>,
                      std::span<std::uint8_t, 8> result) -> std::optional<std::uint8_t> {
        const std::uint8_t range = answers->Settings().currentRange;
        if (code != direct_query::kReadAdcAveraged || range > 2) return std::nullopt;
        PutWord(result, 0, CurrentWord(range, high.at(range)));
        return 0;
    };
    PerformanceTest test(Channel(), clock, true);
    test.DCTest();
    std::vector<int> board;
    for (const auto& f : Frames('Q', direct_query::kSendCellBusCommand)) {
        EXPECT_EQ(f.body[1], 2);  // the test board's address
        board.push_back(f.body[2]);
    }
    const std::vector<int> expected = {168, 226, 227, 233, 169, 226, 227,
                                       231, 167, 229, 165, 162, 163};
    EXPECT_EQ(board, expected);
    const auto statuses = Statuses(test.Rows());
    for (const char* name : {"I_100mA", "I_1A", "I_10A"}) EXPECT_EQ(statuses.at(name), "Pass");
}

// The stick test reads the first electrode's ranges on X and the second's on Y; on scripted
// nominal readings every item passes, and the stick positions go out in the table's order.
TEST_F(LoadsChannelTest, CstickTestReadsBothElectrodesThroughTheStick) {
    Channel().Record().Flags() = DerivedFlags{};
    std::uint8_t we2Range = 1;
    std::uint8_t range = 4;
    answers->Fixtures().AttachToCable(TestCells::Fixture::CalibrationStick);
    OnQueryHook = [&](std::uint8_t code, std::span<const std::uint8_t>,
                      std::span<std::uint8_t, 8> result) -> std::optional<std::uint8_t> {
        if (code != direct_query::kReadAdcAveraged) return std::nullopt;
        // Nominal currents: 5 A on the 10 A range, then 1 A, 100 mA ... in decades.
        const long double nominal[] = {5, 1, 0.1L, 0.01L, 1e-3L, 1e-4L, 1e-5L, 1e-6L, 1e-7L, 1e-8L};
        PutWord(result, 0, CurrentWord(range, nominal[range]));
        PutWord(result, 1, WE2Word(we2Range, 0.01L / std::pow(10.0L, we2Range)));
        return 0;
    };
    auto frameTracker = instruments.front()->OnFrame;
    instruments.front()->OnFrame = [&, frameTracker](const simulator::HostFrame& frame) {
        if (frame.lead == 'B' && frame.body.size() > 1) {
            if (frame.body[0] == 19) range = frame.body[1];
            if (frame.body[0] == 20) we2Range = frame.body[1];
        }
        return frameTracker(frame);
    };
    PerformanceTest test(Channel(), clock, false);
    std::vector<std::int32_t> stored;
    test.OnStored = [&](bool stick, std::int32_t row) {
        EXPECT_TRUE(stick);
        stored.push_back(row);
    };
    test.CstickTest();
    for (const auto& [name, status] : Statuses(test.StickRows())) EXPECT_EQ(status, "Pass") << name;
    EXPECT_EQ(stored.size(), 17u);
    std::vector<int> positions;
    for (const auto& f : Frames('C', direct_command::kSetCalStick)) positions.push_back(f.body[1]);
    const std::vector<int> expected = {1, 2, 2, 3, 4, 5, 6, 7, 7, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(answers->Settings().connection, 0);
}

// On the simulated stick itself, with no reading scripted, every range of both electrodes reads
// its position's resistor: the applied potential over it (hand-worked), within 0.1 %.
TEST_F(LoadsChannelTest, CstickTestReadsTheStickPositionsAtTheirNominalCurrents) {
    Channel().Record().Flags() = DerivedFlags{};
    answers->Fixtures().AttachToCable(TestCells::Fixture::CalibrationStick);
    const std::map<std::string, long double> nominal = {
        {"I_10A", 0.5L / 0.1L},  {"I_1A", 0.1L / 0.1L},    {"I_100mA", 10 / 100.0L},
        {"I_10mA", 1 / 100.0L},  {"I_1mA", 0.995L / 995},  {"I_100uA", 0.995L / 1e4L},
        {"I_10uA", 1 / 1e5L},    {"I_1uA", 1 / 1e6L},      {"I_100nA", 1 / 1e7L},
        {"I_10nA", 0.1L / 1e7L}, {"I2_10mA", 1 / 100.0L},  {"I2_1mA", 1 / 1e3L},
        {"I2_100uA", 1 / 1e4L},  {"I2_10uA", 1 / 1e5L},    {"I2_1uA", 1 / 1e6L},
        {"I2_100nA", 1 / 1e7L},  {"I2_10nA", 0.1L / 1e7L},
    };
    PerformanceTest test(Channel(), clock, false);
    test.CstickTest();
    const auto statuses = Statuses(test.StickRows());
    for (const auto& [name, amperes] : nominal) {
        SCOPED_TRACE(name);
        EXPECT_EQ(statuses.at(name), "Pass");
        EXPECT_NEAR(test.StickItems().ParamByName(name).Working.Value, static_cast<double>(amperes),
                    static_cast<double>(amperes) * 1e-3);
    }
}

// On a Brisane the stick test leaves out the three high ranges.
TEST_F(LoadsChannelTest, CstickTestSkipsHighRangesOnABrisane) {
    Channel().Record().Flags() = DerivedFlags{};
    Channel().Record().Flags().IsBrisane = true;
    PerformanceTest test(Channel(), clock, false);
    test.CstickTest();
    const auto statuses = Statuses(test.StickRows());
    for (const char* name : {"I_10A", "I_1A", "I_100mA"})
        EXPECT_EQ(statuses.at(name), kNotMeasuredStatus);
    EXPECT_NE(statuses.at("I_10mA"), "");
    EXPECT_EQ(Frames('C', direct_command::kSetCalStick).front().body[1], 2);
}

}  // namespace
