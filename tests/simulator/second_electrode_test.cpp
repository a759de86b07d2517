#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/direct_answers.h"
#include "simulator/test_cells.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

constexpr std::uint8_t kWe2TestEstat4 = 1;
constexpr std::uint8_t kWe2TestBiStat2 = 11;
constexpr std::uint8_t kWe2Scanning = 1;
constexpr std::uint8_t kWe2Standard = 0;

// The second working electrode read as the host reads it.
class SecondElectrodeTest : public DirectAnswersTest {
protected:
    // One count of the second electrode's input on range w, as the host converts it.
    long double Count(std::uint8_t w) {
        return std::fabs(calc.RawToWE2Current(1, w, 0) - calc.RawToWE2Current(0, w, 0));
    }
};

// The calibration stick's second-electrode positions read their resistors on the second
// electrode's ranges as the stick test sets them up (scanning mode, no BiStat potential: the
// second electrode at the first one's potential); the Randles cell's twin electrode reads
// E / (Rs + Rct); the standard mode holds the BiStat potential whatever the first electrode's.
TEST_F(SecondElectrodeTest, ReadsTheLoadOnItsLeadAtItsPotentialOnItsRange) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::uint8_t mode;
        long double bistatV;
        long double volts;  // the first electrode's
        std::uint8_t range;
        long double amperes;  // hand-worked
    };
    const auto stick = [this](int position) {
        return [=, this] {
            answers->Fixtures().AttachToCable(TestCells::Fixture::CalibrationStick);
            direct.SetCalStick(position);
        };
    };
    const auto cell = [this] { answers->Fixtures().DetachFromCable(); };
    const Case cases[] = {
        {"stick 10: 100 ohm at 1 V", stick(10), kWe2Scanning, 0, 1, 0, 1 / 100.0L},
        {"stick 11: 1 kohm at 1 V", stick(11), kWe2Scanning, 0, 1, 1, 1e-3L},
        {"stick 13: 100 kohm at 1 V", stick(13), kWe2Scanning, 0, 1, 3, 1e-5L},
        {"stick 15: 10 Mohm at 1 V", stick(15), kWe2Scanning, 0, 1, 5, 1e-7L},
        {"stick 16: 10 Mohm at 0.1 V", stick(16), kWe2Scanning, 0, 0.1L, 6, 1e-8L},
        {"stick 3: a load of the first electrode only", stick(3), kWe2Scanning, 0, 1, 6, 0},
        {"scanning 0.2 V below the first", stick(11), kWe2Scanning, 0.2L, 1, 1, 0.8e-3L},
        {"standard mode at 0.5 V", stick(11), kWe2Standard, 0.5L, 1, 1, 0.5e-3L},
        {"the Randles cell's twin electrode", cell, kWe2Standard, 0.55L, 0, 1, 0.55L / 1100},
        {"the twin scanning with the first", cell, kWe2Scanning, -0.25L, 0.3L, 1, 0.55L / 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        control.SetBistatMode(c.mode);
        control.SetBistatPotential(c.bistatV);
        control.SetBistatCurrentRange(c.range);
        control.SetPotential(c.volts);
        control.SetCellConnection(kWe2TestBiStat2, true);
        const Sampled r = SampleNow();
        EXPECT_EQ(r.secondRange, c.range);
        EXPECT_EQ(r.status, 0);
        // Within a count of the input and the coding of the two potentials (62.5 uV steps,
        // at most 0.05 % of the smallest, 0.1 V).
        EXPECT_NEAR(static_cast<double>(r.secondAmperes), static_cast<double>(c.amperes),
                    static_cast<double>(Count(c.range) + std::fabs(c.amperes) * 5e-4L));
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// Off a BiStat connection the second word is the potential again; with the cell off, or a dummy
// inside the instrument in the cell's place, the second electrode carries nothing; a current
// beyond its input's span ends the word there without a status bit (the byte has none for it).
TEST_F(SecondElectrodeTest, IsOnlyOnABiStatConnectionAndSaturatesBeyondItsSpan) {
    answers->Fixtures().AttachToCable(TestCells::Fixture::CalibrationStick);
    direct.SetCalStick(10);
    control.SetBistatMode(kWe2Scanning);
    control.SetBistatCurrentRange(3);
    control.SetPotential(1);
    control.SetCellConnection(kWe2TestEstat4, true);
    EXPECT_NEAR(static_cast<double>(SampleNow().volts), 1.0, 2e-3);

    control.SetCellConnection(kWe2TestBiStat2, false);
    EXPECT_NEAR(static_cast<double>(SampleNow().secondAmperes), 0.0, static_cast<double>(Count(3)));

    control.SetCellConnection(kWe2TestBiStat2, true);
    ASSERT_TRUE(direct.SetDummyCell(true));
    EXPECT_NEAR(static_cast<double>(SampleNow().secondAmperes), 0.0, static_cast<double>(Count(3)));
    ASSERT_TRUE(direct.SetDummyCell(false));

    // 10 mA on the 10 uA range.
    const Sampled r = SampleNow();
    EXPECT_EQ(r.secondWord, 65535);
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

}  // namespace
}  // namespace simulator
