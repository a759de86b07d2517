#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <string>

#include "instrument/envoption_layout.h"
#include "instrument/qvb_direct.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

constexpr std::uint8_t kRange10mA = 3;
// Where the settings block keeps the current range and the cell relay.
constexpr std::size_t kRangeAt = 83;
constexpr std::size_t kCellRelayAt = 85;

// The settings query answers the whole block with the cell switch and the range the host set,
// not a block of zeros that would read as "cell off, 10A".
TEST_F(DirectAnswersTest, SettingsBlockCarriesTheCellAndRangeTheHostSet) {
    const struct {
        const char* name;
        std::uint8_t range;
        bool on;
    } cases[] = {
        {"on at 10 mA", kRange10mA, true},
        {"off at 1 mA", kRange1mA, false},
        {"on at 10 uA", kRange10uA, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.SetCurrentRange(c.range);
        control.SetCellConnection(1, c.on);
        ASSERT_TRUE(direct.ReadSettings());
        EXPECT_EQ(direct.SettingsBlock()[kRangeAt], c.range);
        EXPECT_EQ(direct.SettingsBlock()[kCellRelayAt], c.on ? 1 : 0);
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// The service window's cell relay, current range and pDAC act on the cell as the run's commands
// do: the 1 kOhm dummy carries 0.5 V / 1 kOhm once the relay is on and the pDAC holds 0.5 V, and
// the settings block reads back what was set.
TEST_F(DirectAnswersTest, ServiceSwitchesActOnTheCell) {
    constexpr std::size_t kPdacAt = 34;
    control.SetCurrentRange(kRange10uA);
    control.SetPotential(0.0L);
    control.SetCellConnection(3, false);  // the 1 kOhm dummy, switch open
    const std::uint16_t code = conf.PotentialToDac(0.5L);
    ASSERT_TRUE(direct.SetCurrentRange(kRange1mA));
    ASSERT_TRUE(direct.SetPdac(code));
    // Off, the reading is the range's zero: within two counts (0.5 mA when on).
    const double offCounts = 2 * static_cast<double>(conf.CurrentPerCount(kRange1mA));
    EXPECT_NEAR(static_cast<double>(SampleNow().amperes), 0.0, offCounts);
    ASSERT_TRUE(direct.SetCellRelay(true));
    const Sampled on = SampleNow();
    EXPECT_EQ(on.range, kRange1mA);
    // Within one count of the 1 mA range.
    EXPECT_NEAR(static_cast<double>(on.amperes),
                static_cast<double>(conf.DacToPotential(code) / 1e3L),
                static_cast<double>(conf.CurrentPerCount(kRange1mA)));
    ASSERT_TRUE(direct.ReadSettings());
    EXPECT_EQ(direct.SettingsBlock()[kCellRelayAt], 1);
    EXPECT_EQ(direct.SettingsBlock()[kRangeAt], kRange1mA);
    EXPECT_EQ(direct.SettingsBlock()[kPdacAt] | direct.SettingsBlock()[kPdacAt + 1] << 8, code);
    ASSERT_TRUE(direct.SetCellRelay(false));
    EXPECT_NEAR(static_cast<double>(SampleNow().amperes), 0.0, offCounts);
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// A block shorter than the settings is refused instead of leaving the rest of the buffer to
// pass for the instrument's settings.
TEST_F(DirectAnswersTest, ShortSettingsBlockIsNoReadBack) {
    instrument->SetExtendedBlock(211, {});
    EXPECT_FALSE(direct.ReadSettings());
    instrument->SetExtendedBlock(211, std::vector<std::uint8_t>(108, 1));
    EXPECT_FALSE(direct.ReadSettings());
}

// The fixture's instrument is "KXA04001": the host's record calls it "A04001".
TEST_F(DirectAnswersTest, SerialQueriesAnswerTheInstrumentsOwnSerial) {
    std::array<std::uint16_t, 3> words{};
    ASSERT_TRUE(direct.ReadSerialNumber(words));
    // "A0", "40", "01" in ASCII.
    EXPECT_THAT(words, testing::ElementsAre(0x4130, 0x3430, 0x3031));

    std::string config;
    for (std::uint16_t at = 2; at < 8; ++at)
        config.push_back(static_cast<char>(direct.ReadConfigByte(at)));
    EXPECT_EQ(config, "A04001");
    EXPECT_EQ(direct.ReadConfigByte(8), 0);  // no ship date yet

    ASSERT_TRUE(direct.WriteConfigByte(8, 0x2A));
    EXPECT_EQ(direct.ReadConfigByte(8), 0x2A);
    // The option bytes a connect reads stay the instrument record's.
    model->Record().Set(envoption_layout::kInstrumentOptionWord, std::uint16_t{0x1234});
    EXPECT_EQ(direct.ReadConfigByte(12), 0x34);
    EXPECT_EQ(direct.ReadConfigByte(13), 0x12);
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

}  // namespace
}  // namespace simulator
