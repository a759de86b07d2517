#include "service/verification_procedures.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "instrument/tdevice_conf.h"
#include "parameters/service_test_sets.h"
#include "service/test_frame.h"
#include "tests/service/test_procedures_fixture.h"

namespace {

using service_test::ProcedureTest;
using testing::ElementsAre;

constexpr std::uint8_t kRange1mA = 4;

class VerificationProcedures : public ProcedureTest {
protected:
    void SetUp() override {
        ProcedureTest::SetUp();
        stick = std::make_unique<TSticktestparameters>();
        MarkApplicableItems(*stick, Channel().Record());
    }
    void TearDown() override {
        stick.reset();
        ProcedureTest::TearDown();
    }

    VerificationRun Run() { return VerificationRun{Channel(), clock, *stick, window}; }
    double Value(std::int32_t group, const char* name) {
        return FindTestItem(TestGroupSet(*stick, group), name)->Working.Value;
    }
    bool Passes(std::int32_t group, const char* name) {
        return ItemPasses(*FindTestItem(TestGroupSet(*stick, group), name));
    }
    // The potential the DAC really applies for a set value.
    long double Applied(long double volts) {
        Tdevice_conf& conf = Channel().DeviceConf();
        return conf.DacToPotential(conf.PotentialToDac(volts));
    }
    void ExpectCellOffAtZero() {
        EXPECT_FALSE(Settings().cellOn);
        EXPECT_EQ(Settings().dacCode, Channel().DeviceConf().PotentialToDac(0));
    }

    std::unique_ptr<TSticktestparameters> stick;
};

// The 1 kOhm dummy reads back the potential applied, within a millivolt.
TEST_F(VerificationProcedures, EappliedReadsThePotentialOverTheDummy) {
    VerificationRun run = Run();
    EappliedTest(run);
    const std::pair<const char*, long double> rows[] = {
        {"0V", 0}, {"+1V", 1}, {"-1V", -1}, {"+4V", 4}, {"-4V", -4}, {"+10V", 10}, {"-10V", -10}};
    for (const auto& [name, volts] : rows) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(Value(1, name), static_cast<double>(Applied(volts)), 1e-3);
        EXPECT_TRUE(Passes(1, name));
    }
    EXPECT_THAT(window.Names(), ElementsAre("0V", "+1V", "-1V", "+4V", "-4V", "+10V", "-10V"));
    ExpectCellOffAtZero();
    EXPECT_EQ(window.refreshes, 1);
}

// The ±10 V rows follow at once, and are left out where "+10V" does not apply (a Mirlo).
TEST_F(VerificationProcedures, EappliedSkipsTenVoltsWhereTheyDoNotApply) {
    Channel().Record().Flags().IsMirlo = true;
    MarkApplicableItems(*stick, Channel().Record());
    VerificationRun run = Run();
    const std::uint32_t start = clock.TickCount();
    EappliedTest(run);
    EXPECT_THAT(window.Names(), ElementsAre("0V", "+1V", "-1V", "+4V", "-4V"));
    EXPECT_EQ(Value(1, "+10V"), 0);
    // Five readings after the stabilisation time each, and the settle waits of none.
    EXPECT_GE(clock.TickCount() - start, 5u * 20u);
}

// Ohm's law through the internal dummies from 100 mA (10 V on 100 ohm) down to 1 nA (10 mV on
// 10 MOhm), both signs.
TEST_F(VerificationProcedures, EstatCurrentsFollowTheDummies) {
    VerificationRun run = Run();
    EstatTest(run);
    const struct {
        const char* plus;
        const char* minus;
        long double volts;
        long double ohms;
    } rows[] = {
        {"+100mA", "-100mA", 10, 100}, {"+10mA", "-10mA", 1, 1e3L},
        {"+1mA", "-1mA", 1, 1e3L},     {"+100uA", "-100uA", 1, 1e4L},
        {"+10uA", "-10uA", 1, 1e5L},   {"+1uA", "-1uA", 1, 1e6L},
        {"+100nA", "-100nA", 1, 1e7L}, {"+10nA", "-10nA", 0.1L, 1e7L},
        {"+1nA", "-1nA", 0.01L, 1e7L},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plus);
        const double expected = static_cast<double>(Applied(row.volts) / row.ohms);
        // Within 0.5 % of the current: a count of the range, and the DAC's step.
        EXPECT_NEAR(Value(2, row.plus), expected, std::abs(expected) * 5e-3);
        EXPECT_NEAR(Value(2, row.minus), -static_cast<double>(Applied(row.volts) / row.ohms),
                    std::abs(expected) * 5e-3 + 1e-12);
    }
    ExpectCellOffAtZero();
    EXPECT_EQ(Settings().connection, 0);
}

TEST_F(VerificationProcedures, IstatAndBiStatEndWithTheCellOffAtZero) {
    VerificationRun run = Run();
    IstatTest(run);
    ExpectCellOffAtZero();
    BiStatTest(run);
    ExpectCellOffAtZero();
    // BiStat measures seven ranges, both signs; its 1 nA items are never measured.
    EXPECT_EQ(window.stored.size() - 18u, 14u);
    EXPECT_EQ(Value(4, "+1nA"), 0);
}

// The alarm comparators: the first item right after its setting, the others after 500 ms; the
// cell is left on connection 3 at -3.2 V in range 1 mA.
TEST_F(VerificationProcedures, SignalsEndOnAtMinusThreePointTwoVolts) {
    VerificationRun run = Run();
    const std::uint32_t start = clock.TickCount();
    SignalsTest(run);
    EXPECT_THAT(window.Names(),
                ElementsAre("Ece0", "Ece+", "Ece-", "Ere0", "Ere+", "Ere-", "I0", "I+", "I-"));
    EXPECT_GE(clock.TickCount() - start, 8u * 500u);
    EXPECT_TRUE(Settings().cellOn);
    EXPECT_EQ(Settings().connection, 3);
    EXPECT_EQ(Settings().currentRange, kRange1mA);
    EXPECT_EQ(Settings().dacCode, Channel().DeviceConf().PotentialToDac(-3.2L));
}

TEST_F(VerificationProcedures, DummyCodesSelectTheirInternalDummies) {
    const struct {
        std::int32_t code;
        std::uint8_t dummy;
    } cases[] = {{2, 6}, {3, 1}, {4, 5}, {5, 2}, {6, 7}, {7, 3}, {20, 4}, {-1, 4}, {8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SelectDummyByCode(Channel(), c.code);
        EXPECT_EQ(Settings().internalDummy, c.dummy);
    }
}

}  // namespace

namespace {

// A relay of the 10 kOhm dummy that does not switch leaves the 1 kOhm dummy in place: the two
// 100 uA items read ten times their current and fail, and nothing else changes its verdict.
// (The ampere rows keep the 1 kOhm dummy, whose milliamperes fail them either way.)
TEST_F(VerificationProcedures, AStuckDummyFailsExactlyItsItems) {
    const auto failing = [this] {
        VerificationRun run = Run();
        EstatTest(run);
        std::vector<std::string> names;
        Tmethodparameters& estat = TestGroupSet(*stick, 2);
        for (std::int32_t i = 1; i <= estat.Count(); ++i) {
            const Tmethodparameter& item = estat.Param(i);
            if (item.Working.InUse && !ItemPasses(item)) names.push_back(item.Working.Name);
        }
        return names;
    };
    EXPECT_THAT(failing(), ElementsAre("+5A", "-5A", "+1A", "-1A"));
    auto command = instruments[0]->OnCommand;
    instruments[0]->OnCommand = [command](std::uint8_t code,
                                          std::span<const std::uint8_t> parameters) {
        if (code == direct_command::kSelectInternalDummy && !parameters.empty() &&
            parameters[0] == 5)
            return std::uint8_t{0};
        return command(code, parameters);
    };
    EXPECT_THAT(failing(), ElementsAre("+5A", "-5A", "+1A", "-1A", "+100uA", "-100uA"));
}

}  // namespace

namespace {

// The items of a group that were measured and fail their limits, in table order.
std::vector<std::string> FailingItems(
    Tmethodparameters& set, const std::vector<service_test::RecordingWindow::Stored>& stored) {
    std::vector<std::string> names;
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        const Tmethodparameter& item = set.Param(i);
        const bool measured = std::any_of(stored.begin(), stored.end(), [&](const auto& s) {
            return s.set == &set && s.name == item.Working.Name;
        });
        if (measured && !ItemPasses(item)) names.push_back(item.Working.Name);
    }
    return names;
}

// Galvanostatic currents through the internal dummies read back what was set, within 0.5 % (a
// count of the range and the current DAC's step), both signs.
TEST_F(VerificationProcedures, IstatCurrentsReadBackWhatWasSet) {
    VerificationRun run = Run();
    IstatTest(run);
    const std::pair<const char*, long double> rows[] = {
        {"100mA", 0.1L}, {"10mA", 1e-3L}, {"1mA", 1e-3L},   {"100uA", 1e-4L},
        {"10uA", 1e-5L}, {"1uA", 1e-6L},  {"100nA", 1e-7L},
    };
    for (const auto& [name, amperes] : rows) {
        SCOPED_TRACE(name);
        const double expected = static_cast<double>(amperes);
        EXPECT_NEAR(Value(3, (std::string("+") + name).c_str()), expected, expected * 5e-3);
        EXPECT_NEAR(Value(3, (std::string("-") + name).c_str()), -expected, expected * 5e-3);
    }
}

// A healthy instrument passes every row its internal dummies can carry: Eapplied on the 1 kOhm
// dummy, Estat from 100 mA down to 1 nA, every Istat row. Only the Estat ampere rows fail: they
// keep the 1 kOhm dummy, so 0.5 V and 0.1 V drive milliamperes. Under current control the
// simulated instrument drives what was set whatever the load, so the Istat ampere rows pass.
TEST_F(VerificationProcedures, HealthyInstrumentPassesEveryRowItsDummiesCarry) {
    VerificationRun run = Run();
    EappliedTest(run);
    EstatTest(run);
    IstatTest(run);
    EXPECT_THAT(FailingItems(TestGroupSet(*stick, 1), window.stored), testing::IsEmpty());
    EXPECT_THAT(FailingItems(TestGroupSet(*stick, 2), window.stored),
                ElementsAre("+5A", "-5A", "+1A", "-1A"));
    EXPECT_THAT(FailingItems(TestGroupSet(*stick, 3), window.stored), testing::IsEmpty());
    // Every Estat row was measured, the 1 nA pair included.
    EXPECT_EQ(std::count_if(window.stored.begin(), window.stored.end(),
                            [&](const auto& s) { return s.set == &TestGroupSet(*stick, 2); }),
              22);
}

}  // namespace
