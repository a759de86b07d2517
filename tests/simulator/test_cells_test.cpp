/*
 * Checks the loads that can take the cell's place on the simulated instrument, by the current read
 * through them. A test attaches a fixture to the cable, switches it with cell-bus or calibration
 * commands, may break or short one of its elements, and compares the reading with Ohm's law.
 * ExpectReadings runs such cases in order on one instrument, so attachments, switches and faults
 * last into later cases unless a set-up changes them. The last tests cover unanswered bus commands
 * and refused fixture names.
 */
#include "simulator/test_cells.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "instrument/protocol_codes.h"
#include "simulator/direct_answers.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

using Fixture = TestCells::Fixture;

using cell_bus::kItestAddress;
// Added to a switch code to form the command byte, so switch 9 goes on with 224 + 9 = 233 and off
// with 160 + 9 = 169.
constexpr std::uint8_t kItestOff = 160;
constexpr std::uint8_t kItestOn = 224;
constexpr std::uint8_t kCellEstat4 = 1;
// Markers for the ohms field, compared exactly, so they must stay values that no real load can
// have.
constexpr long double kOpen = 0;
constexpr long double kOverload = -1;

// The service procedures' fixtures seen through the direct readings on "Cell Estat4", each set
// up by the commands those procedures send: the current within one count for the applied
// potential over the network's resistance, nothing through an open network, an overload through
// a shorted one. The switch codes and expected currents are the performance test's (ITEST
// switches 2 and 3 join the board's leads; 9 is 1 kOhm, 7 10 ohm, 5 0.1 ohm).
class TestCellsTest : public DirectAnswersTest {
protected:
    // Codes must stay below 32: 224 + 32 no longer fits the byte and would wrap to 0.
    void Itest(std::uint8_t code, bool on) {
        EXPECT_EQ(direct.SendCellBusCommand(
                      static_cast<std::uint8_t>((on ? kItestOn : kItestOff) + code), kItestAddress),
                  0);
    }
    TestCells& Fixtures() { return answers->Fixtures(); }

    // setUp runs after the range, potential and cell connection are set and right before the
    // sample is taken.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::uint8_t range;
        long double volts;
        long double ohms;  // kOpen, kOverload
    };
    void ExpectReadings(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            control.SetCurrentRange(c.range);
            control.SetPotential(c.volts);
            control.SetCellConnection(kCellEstat4, true);
            c.setUp();
            // The potential is rounded to a DAC code, so the expected current is worked out from
            // what that code really applies and not from the volts asked for.
            const long double appliedV = conf.DacToPotential(conf.PotentialToDac(c.volts));
            const Sampled s = SampleNow();
            // On an overload only the status is checked, as the marker gives no current to
            // compare. Likewise kOpen is caught below before it can become a division by zero.
            if (c.ohms == kOverload) {
                EXPECT_EQ(s.status, 0x04);
                continue;
            }
            EXPECT_EQ(s.status, 0);
            const long double amperes = c.ohms == kOpen ? 0.0L : appliedV / c.ohms;
            EXPECT_NEAR(static_cast<double>(s.amperes), static_cast<double>(amperes),
                        static_cast<double>(conf.CurrentPerCount(c.range)));
        }
        EXPECT_THAT(Failures(), testing::IsEmpty());
    }
};

TEST_F(TestCellsTest, CalibrationStickPositionsAndFaults) {
    Fixtures().AttachToCable(Fixture::CalibrationStick);
    // The position is captured by value because the returned function runs later, inside
    // ExpectReadings, when this call's argument is gone.
    const auto stick = [this](int position) { return [=, this] { direct.SetCalStick(position); }; };
    // Faults outlast the case that set them, so the old one is cleared first; otherwise the 1 kOhm
    // element would still be open when the next case shorts it.
    const auto fault = [this](int position, const char* element, ElementFault f) {
        return [=, this] {
            Fixtures().ClearFaults();
            Fixtures().SetFault(Fixture::CalibrationStick, element, f);
            direct.SetCalStick(position);
        };
    };
    // The last case shorts an element that position 3 does not use, so the reading must still be
    // that of 995 ohm.
    ExpectReadings({
        {"stick 1: 0.1 ohm at 0.5 V", stick(1), 0, 0.5L, 0.1L},
        {"stick 2: 100 ohm at 1 V", stick(2), 3, 1, 100},
        {"stick 3: 995 ohm, 1 mA at 0.995 V", stick(3), 4, 0.995L, 995},
        {"stick 5: 100 kOhm", stick(5), 6, 1, 1e5L},
        {"stick 7: 10 MOhm", stick(7), 8, 1, 1e7L},
        {"stick 0: no load", stick(0), 8, 1, kOpen},
        {"stick 10: a load of the second electrode only", stick(10), 8, 1, kOpen},
        {"1 kOhm broken open", fault(3, "1k ohm", ElementFault::Open), 8, 1, kOpen},
        {"1 kOhm shorted", fault(3, "1k ohm", ElementFault::Short), 4, 1, kOverload},
        {"a fault elsewhere on the stick", fault(3, "100 ohm", ElementFault::Short), 4, 1, 995},
    });
}

TEST_F(TestCellsTest, ItestBoardSwitchesLoadsInParallelBehindItsLeads) {
    Fixtures().AttachToCable(Fixture::ItestBoard);
    // All loads off, then the switches on, then what follows.
    const auto board = [this](
                           std::vector<std::uint8_t> on, std::function<void()> then = [] {}) {
        return [=, this] {
            Fixtures().ClearFaults();
            ASSERT_TRUE(direct.ItestLoadsOff());
            for (std::uint8_t code : on) Itest(code, true);
            then();
        };
    };
    const auto fault = [this](const char* element, ElementFault f) {
        return [=, this] { Fixtures().SetFault(Fixture::ItestBoard, element, f); };
    };
    // Loads that are on together add as conductances: 1 kOhm and 10 kOhm give 1e7 / 11000 = 1e4 /
    // 11, about 909 ohm, or 1.1 mA at 1 V. Open networks are read on range 8, which the stick test
    // uses for the 0.1 uA through 10 MOhm, so a stray current would show.
    ExpectReadings({
        {"1 kOhm with both leads", board({2, 3, 9}), 4, 1, 1e3L},
        {"1 kOhm without the CE-RE lead", board({3, 9}), 8, 1, kOpen},
        {"10 ohm for the 100 mA item", board({2, 3, 7}), 2, 1, 10},
        {"0.1 ohm for the 10 A item", board({2, 3, 5}), 0, 0.2L, 0.1L},
        {"1 kOhm parallel to 10 kOhm", board({2, 3, 9, 10}), 3, 1, 1e4L / 11},
        {"1 kOhm switched on and off again", board({2, 3, 9}, [this] { Itest(9, false); }), 8, 1,
         kOpen},
        {"the code pair (255, 0) releases every load",
         board({2, 3, 9}, [this] { ASSERT_TRUE(direct.SendItestCode(255, 0)); }), 8, 1, kOpen},
        {"the CE-RE lead broken open", board({2, 3, 9}, fault("CE-RE", ElementFault::Open)), 8, 1,
         kOpen},
        {"the 10 ohm load shorted", board({2, 3, 7}, fault("WE 10 ohm", ElementFault::Short)), 2, 1,
         kOverload},
    });
}

TEST_F(TestCellsTest, TestCellIcalModuleAndTheInstrumentsCalibrationLoad) {
    // The order of these cases matters: the second one only sets a fault and relies on the first
    // having attached Testcell 1.
    ExpectReadings({
        {"Testcell 1", [&] { Fixtures().AttachToCable(Fixture::TestCell1); }, 4, 1, 1e3L},
        {"Testcell 1 broken open",
         [&] { Fixtures().SetFault(Fixture::TestCell1, "1 kOhm", ElementFault::Open); }, 8, 1,
         kOpen},
        {"ICAL module: 100 kOhm behind its leads",
         [&] {
             Fixtures().AttachToCable(Fixture::IcalModule);
             for (std::uint8_t command : {204, 205, 195})  // CE-RE, WE-S, 100 kohm on
                 EXPECT_EQ(direct.SendCellBusCommand(command, 3), 0);
         },
         6, 1, 1e5L},
        {"calibration load 10 kOhm || 22 nF in the cell's place",
         [&] {
             // The cable is emptied before the instrument's own load is switched in. The capacitor
             // carries no steady current, so the reading is that of the 10 kOhm alone.
             Fixtures().DetachFromCable();
             control.SetIcalLoad(3, 5);
         },
         5, 1, 1e4L},
        {"calibration load reset: the cell again", [&] { control.ResetIcal(); }, 4, 1, kRs + kRct},
    });
}

TEST_F(TestCellsTest, CellBusAnswersOnlyForAnAttachedModule) {
    // The same command is tried without and with the board, so only the attachment can change the
    // result. The ICAL module's address 3 stays unanswered because the board is what hangs on the
    // cable.
    EXPECT_EQ(direct.SendCellBusCommand(kItestOn + 9, kItestAddress), TestCells::kNoModuleAnswered);
    Fixtures().AttachToCable(Fixture::ItestBoard);
    EXPECT_EQ(direct.SendCellBusCommand(kItestOn + 9, kItestAddress), 0);
    EXPECT_EQ(direct.SendCellBusCommand(192, 3), TestCells::kNoModuleAnswered);
}

// Needs no instrument, as both refusals come from TestCells itself. The message lists the elements
// that do exist, and a refused attachment leaves the cable without a load.
TEST(TestCells, MisnamedElementOrAttachedInstrumentLoadIsRefused) {
    TestCells cells;
    EXPECT_THAT([&] { cells.SetFault(Fixture::TestCell1, "2 kOhm", ElementFault::Open); },
                testing::ThrowsMessage<std::invalid_argument>(
                    testing::StrEq("the Testcell 1 has no element '2 kOhm' (it has '1 kOhm')")));
    EXPECT_THAT([&] { cells.AttachToCable(Fixture::InternalIcal); },
                testing::Throws<std::invalid_argument>());
    EXPECT_FALSE(cells.CableLoad().has_value());
}

}  // namespace
}  // namespace simulator
