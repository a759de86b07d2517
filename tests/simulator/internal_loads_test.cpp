#include "simulator/internal_loads.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/cell_models.h"
#include "tests/simulator/direct_answers_fixture.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using run_model_test::LinearSweepLevels;
using run_model_test::LinearSweepXs;
using run_model_test::StaircaseCurrents;

constexpr std::uint8_t kCurrentOverload = 0x04;
constexpr std::uint8_t kPotentialOverload = 0x20;

// The direct page's reading of each load the instrument switches in place of the cell, by the
// commands the main window and the verification test send: the current within one count of the
// current input for the potential the DAC applies over the load's resistance (Rs + Rp for the
// R(RC) dummy, whose capacitor has charged), nothing through the open dummy, and an overload
// through the short.
TEST_F(DirectAnswersTest, EachInternalLoadReadsItsOhmsLaw) {
    constexpr long double kOpen = 0;
    const struct {
        const char* name;
        std::uint8_t connection;
        int dummy;  // SelectInternalDummy after the connection; -1 none
        bool dummyCell;
        std::uint8_t range;
        long double ohms;  // kOpen: no current
        std::uint8_t status;
    } cases[] = {
        {"1kOhm Estat", 3, -1, false, 3, 1e3L, 0},
        {"100kOhm Estat", 4, -1, false, 5, 1e5L, 0},
        {"10MOhm Estat", 5, -1, false, 7, 1e7L, 0},
        {"R(RC) Estat", 6, -1, false, 3, 1100, 0},
        {"100ohm Estat (code 15, dummy 6)", 15, 6, false, 2, 100, 0},
        {"10kohm Estat (code 16, dummy 5)", 16, 5, false, 4, 1e4L, 0},
        {"1MOhm Estat (code 17, dummy 7)", 17, 7, false, 6, 1e6L, 0},
        {"10MOhm Estat after 100ohm Estat selects its own dummy again", 5, -1, false, 7, 1e7L, 0},
        {"dummy 2 behind 1kOhm Estat", 3, 2, false, 5, 1e5L, 0},
        {"dummy 1 by the dummy cell switch", 1, 1, true, 3, 1e3L, 0},
        {"dummy 4 by the dummy cell switch", 1, 4, true, 3, 1100, 0},
        {"dummy 3 by the dummy cell switch", 1, 3, true, 7, 1e7L, 0},
        {"dummy 0 is open", 3, 0, false, 8, kOpen, 0},
        {"dummy 8 is a short", 3, 8, false, 0, 0, kCurrentOverload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(direct.SetDummyCell(c.dummyCell));
        control.SetCurrentRange(c.range);
        control.SetPotential(1.0L);
        control.SetCellConnection(c.connection, true);
        if (c.dummy >= 0) {
            ASSERT_TRUE(direct.SelectInternalDummy(static_cast<std::uint8_t>(c.dummy)));
        }
        const long double appliedV = conf.DacToPotential(conf.PotentialToDac(1.0L));
        const Sampled s = SampleNow();
        EXPECT_EQ(s.status, c.status);
        EXPECT_NEAR(static_cast<double>(s.volts), static_cast<double>(appliedV), 1e-3);
        if (c.status != 0) continue;
        const long double amperes = c.ohms == kOpen ? 0.0L : appliedV / c.ohms;
        EXPECT_NEAR(static_cast<double>(s.amperes), static_cast<double>(amperes),
                    static_cast<double>(conf.CurrentPerCount(c.range)));
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// With the dummy cell switch off again the cell is back; a current driven into the open dummy
// charges the input to its rail.
TEST_F(DirectAnswersTest, DummyCellSwitchOffGivesBackTheCellAndAnOpenDummyTakesNoCurrent) {
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.5L);
    control.SetCellConnection(1, true);
    ASSERT_TRUE(direct.SelectInternalDummy(5));
    ASSERT_TRUE(direct.SetDummyCell(true));
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.5L));
    const long double count = conf.CurrentPerCount(kRange1mA);
    EXPECT_NEAR(static_cast<double>(SampleNow().amperes), static_cast<double>(appliedV / 1e4L),
                static_cast<double>(count));
    ASSERT_TRUE(direct.SetDummyCell(false));
    EXPECT_NEAR(static_cast<double>(SampleNow().amperes),
                static_cast<double>(appliedV / (kRs + kRct)), static_cast<double>(count));

    control.SetCurrent(kRange1mA, 1e-4L);
    control.SetCellConnection(9, true);  // "dummy Istat"
    ASSERT_TRUE(direct.SelectInternalDummy(0));
    EXPECT_EQ(SampleNow().status, kPotentialOverload);
}

TEST(InternalDummy, IndexBeyondTheBankIsRefused) {
    EXPECT_THAT(
        [] { InternalDummy(kInternalDummyCount); },
        testing::ThrowsMessage<std::out_of_range>(testing::StrEq("internal dummy 9 (0 to 8)")));
}

// A run measures the load the switches put in the cell's place: a linear sweep over the R(RC)
// dummy ("R(RC) Estat") gives that network's staircase current, not the cell's.
TEST_F(RunModelTest, RunMeasuresTheSelectedDummyInPlaceOfTheCell) {
    ASSERT_TRUE(ReadCalibration());
    DirectAnswers answers(*instrument, *model, clock);
    Tinstrumentcontrol control;
    control.SetDespatcher(despatch.get());
    control.SetCellConnection(6, true);
    run_model_test::LinearSweep(*method_);
    Run();
    const std::vector<long double> levels = LinearSweepLevels(conf_);
    ExpectPoints(LinearSweepXs(conf_, levels.size()),
                 StaircaseCurrents(CellModel::Randles(100, 1e3L, 1e-6L), levels, 0.1L),
                 run_model_test::kRange1mA);
}

// What the verification's "Signals" group leaves: the 1 kOhm dummy on at -3.2 V. The cell
// configuration byte of "Disconnect all loads" opens the cell switch and gives back the path
// to the cell. A run whose method names "Cell-4EL" or "Cell-2EL" measures the cell (1.1 kOhm)
// even when the direct control left a dummy connected, "dummy 2" the 100 kOhm dummy; without
// the entry it measures what is connected, the cell when nothing is. The connection stays as
// the run made it. Each point of the last run's sweep: its potential over the load's ohms.
TEST_F(RunModelTest, CellConfigurationAndTheMethodsConnectionChooseTheLoad) {
    ASSERT_TRUE(ReadCalibration());
    DirectAnswers answers(*instrument, *model, clock);
    model->SetCell(CellModel::Resistor(1100));
    Tinstrumentcontrol control;
    control.SetDespatcher(despatch.get());
    control.SetCellConnection(3, true);
    control.SetPotential(-3.2L);
    control.SetCellConfig(Tinstrumentcontrol::kCellOff);
    clock.Advance(10);
    EXPECT_FALSE(answers.Settings().cellOn);
    EXPECT_EQ(answers.Settings().connection, 1);
    EXPECT_EQ(answers.CellCurrent(), 0.0L);

    const struct {
        const char* name;
        int connectTo;  // -1: the method does not say
        std::uint8_t connectedBefore;
        long double ohms;
        std::uint8_t connectionAfter;
    } cases[] = {
        {"Cell-4EL after the 1 kOhm dummy", 0, 3, 1100, 1},
        {"Cell-2EL", 1, 3, 1100, 2},
        {"dummy 2: 100 kOhm", 3, 1, 1e5L, 4},
        {"no choice: the dummy connected", -1, 3, 1000, 3},
        {"no choice, nothing connected: the cell", -1, 0, 1100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.SetCellConnection(c.connectedBefore, false);
        clock.Advance(10);
        run_model_test::LinearSweep(*method_);
        if (c.connectTo >= 0) {
            Tmethodparameter& connectTo = translator_test::ParamAt(*method_, "Connect to");
            connectTo.Working.InUse = true;
            connectTo.Working.Index = c.connectTo;
        }
        Run();
        const TZtLine& line = list->GetResult(list->Count());
        ASSERT_GT(line.Count(), 50);
        const long double count = conf_.CurrentPerCount(run_model_test::kRange1mA);
        for (std::int32_t row = 1; row <= line.Count(); row += 10) {
            SCOPED_TRACE(row);
            EXPECT_NEAR(static_cast<double>(line.Get(2, row)),
                        static_cast<double>(line.Get(1, row) / c.ohms),
                        2 * static_cast<double>(count));
        }
        EXPECT_EQ(answers.Settings().connection, c.connectionAfter);
    }
}

}  // namespace
}  // namespace simulator
