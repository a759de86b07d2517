#include "simulator/electrode_module.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/byte_order.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

constexpr std::uint8_t kModuleEstat4 = 1;
constexpr long double kSaturated = -1;

// The module's electrodes read as its window reads them: a word of the block (or of the
// electrode query) converted as the 1 mA range at gain 0 and scaled by the module's range.
class ElectrodeModuleTest : public DirectAnswersTest {
protected:
    std::vector<std::uint16_t> Block() {
        std::vector<std::uint16_t> words;
        if (!direct.ReadTessel32Currents()) return words;
        for (std::size_t k = 0; k < 96; ++k)
            words.push_back(platform::ReadU16Le(direct.Tessel32Currents().data() + 2 * k));
        return words;
    }
    long double Amperes(std::uint16_t word, std::uint8_t range) {
        return calc.RawToCurrent(word, kRange1mA, 0) / std::pow(10.0L, range);
    }
    long double Count(std::uint8_t range) { return Amperes(1, range) - Amperes(0, range); }
    // The host's offset code: round((V + 2.048) * 16000).
    static std::uint16_t OffsetCode(long double volts) {
        return static_cast<std::uint16_t>(std::lround((volts + 2.048L) * 16000));
    }
};

// The Randles cell on at 0.5 V: an electrode without a cell of its own is the cell's twin,
// E / (Rs + Rct); the others pass E / R of their own resistor at their offset from the working
// electrode, or against the reference in that mode; a current beyond the range's span saturates
// its word and no other. Every figure hand-worked.
TEST_F(ElectrodeModuleTest, EachElectrodeReadsItsOwnCellWhereTheModuleHoldsIt) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::uint8_t range;
        std::size_t electrode;
        long double amperes;  // kSaturated
    };
    ElectrodeModule& module = answers->Module();
    const auto own = [&](std::size_t e, long double ohms) {
        return [&, e, ohms] { module.SetElectrodeCell(e, CellModel::Resistor(ohms)); };
    };
    const auto offset = [&](std::size_t e, long double ohms, long double volts) {
        return [&, e, ohms, volts] {
            module.SetElectrodeCell(e, CellModel::Resistor(ohms));
            control.SetTessel32Offset(static_cast<std::uint16_t>(e), OffsetCode(volts));
        };
    };
    const Case cases[] = {
        {"the cell's twin", [] {}, 0, 1, 0.5L / 1100},
        {"10 kohm of its own", own(2, 1e4L), 0, 2, 0.5L / 1e4L},
        {"1 Mohm on the 1 uA range", own(3, 1e6L), 3, 3, 0.5L / 1e6L},
        {"10 Mohm on the 1 nA range", own(32, 1e7L), 6, 32, kSaturated},
        {"1 Gohm on the 1 nA range", own(31, 1e9L), 6, 31, 0.5L / 1e9L},
        {"100 ohm on the 1 mA range", own(4, 100), 0, 4, kSaturated},
        {"0.1 V above the working electrode", offset(5, 1e4L, 0.1L), 0, 5, 0.6L / 1e4L},
        {"0.3 V below it", offset(6, 1e4L, -0.3L), 0, 6, 0.2L / 1e4L},
        {"0.2 V against the reference",
         [&] {
             offset(7, 1e4L, 0.2L)();
             control.SetTessel32OffsetMode(1);
         },
         0, 7, 0.2L / 1e4L},
    };
    control.SetPotential(0.5L);
    control.SetCellConnection(kModuleEstat4, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.SetTessel32OffsetMode(0);
        c.setUp();
        control.SetTessel32CurrentRange(c.range);
        const std::vector<std::uint16_t> words = Block();
        ASSERT_EQ(words.size(), 96u);
        std::uint16_t echoed = static_cast<std::uint16_t>(c.electrode);
        std::uint16_t single = 0;
        ASSERT_TRUE(direct.ReadTessel32Raw(echoed, single));
        EXPECT_EQ(echoed, c.electrode);
        const std::uint16_t word = words[c.electrode - 1];
        EXPECT_EQ(single, word);
        if (c.amperes == kSaturated) {
            EXPECT_EQ(word, 65535);
            continue;
        }
        EXPECT_NE(word, 0);
        EXPECT_NE(word, 65535);
        // Within a count and the DAC's step (62.5 uV, 0.02 % of 0.5 V).
        EXPECT_NEAR(static_cast<double>(Amperes(word, c.range)), static_cast<double>(c.amperes),
                    static_cast<double>(Count(c.range) + c.amperes * 2e-4L));
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// With the cell off no electrode passes a current, and the words beyond the 32 electrodes read
// 0 A: nothing reads as an overload.
TEST_F(ElectrodeModuleTest, CellOffAndEmptyPlacesReadNoCurrent) {
    control.SetPotential(0.5L);
    control.SetCellConnection(kModuleEstat4, false);
    control.SetTessel32CurrentRange(6);
    const std::vector<std::uint16_t> words = Block();
    ASSERT_EQ(words.size(), 96u);
    for (std::size_t k = 0; k < words.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(static_cast<double>(Amperes(words[k], 6)), 0.0, static_cast<double>(Count(6)));
    }
    control.SetCellConnection(kModuleEstat4, true);
    EXPECT_NEAR(static_cast<double>(Amperes(Block()[40], 6)), 0.0, static_cast<double>(Count(6)));
}

TEST(ElectrodeModule, ElectrodeOutsideTheModuleIsRefused) {
    ElectrodeModule module;
    EXPECT_THAT(
        [&] { module.SetElectrodeCell(33, CellModel::Resistor(1)); },
        testing::ThrowsMessage<std::out_of_range>(testing::StrEq("module electrode 33 (1 to 32)")));
    EXPECT_THROW(module.ElectrodeCell(0), std::out_of_range);
}

}  // namespace
}  // namespace simulator
