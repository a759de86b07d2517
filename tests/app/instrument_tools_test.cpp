/*
 * Checks the conversions behind the pulse and Tessel32 settings, and the console through which
 * firmware is restored. The pulse cases go from a current range to its unit and bounds, then from
 * levels and periods to the codes sent, using the fixture's record and device configuration. The
 * Tessel32 functions need no instrument. The console cases run on simulated instruments: a port
 * lists its devices and has one selected before the console opens and lines are typed.
 */
#include "app/instrument_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "instrument/usb_com1.h"
#include "platform/errors.h"
#include "tests/app/app_test_support.h"
#include "tests/channel/channel_test_support.h"

namespace {

using testing::ElementsAre;

using PulseTest = app_test::ChannelFixture;

TEST_F(PulseTest, CurrentUnitsAndBoundsFollowTheRange) {
    struct Case {
        std::uint8_t range;
        const char* prefix;
        long double high;  // 2 x full scale in the unit
    };
    // Range 3 is the 10 mA range: twice full scale is 20 mA, so the bound is 20 with the prefix
    // "m".
    const Case cases[] = {{1, "", 2}, {3, "m", 20}, {5, "u", 200}, {8, "n", 200}, {13, "p", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.range));
        EXPECT_STREQ(PulseUnitOf(c.range).prefix, c.prefix);
        const PulseBounds bounds = PulseLevelBounds(true, c.range, record_);
        // Full scale times a power of ten: a few ulps.
        EXPECT_NEAR(static_cast<double>(bounds.high), static_cast<double>(c.high),
                    1e-12 * static_cast<double>(c.high));
        EXPECT_NEAR(static_cast<double>(bounds.low), static_cast<double>(2 * c.high),
                    2e-12 * static_cast<double>(c.high));
    }
    // A potential pulse is bounded above by the record's largest potential instead of the current
    // range.
    EXPECT_EQ(PulseLevelBounds(false, 3, record_).high, record_.MaxPotential());
}

TEST_F(PulseTest, CodesOfLevelsAndPeriods) {
    // Codes count hundredths, so 650 gives 65000. 655.36 would give 65536, one more than 16 bits
    // hold, and is refused.
    EXPECT_EQ(PulsePeriodCode(650), 65000);
    EXPECT_EQ(PulsePeriodCode(0.01L), 1);
    EXPECT_THROW(PulsePeriodCode(655.36L), platform::RangeError);

    const PulseCodes estat = MakePulseCodes(conf_, false, 3, 1, 0, 650, 1);
    EXPECT_EQ(estat, (PulseCodes{conf_.PotentialToDac(1), conf_.PotentialToDac(0), 65000, 100}));
    // 20 mA on the 10 mA range is 0.02 A.
    const PulseCodes istat = MakePulseCodes(conf_, true, 3, 20, -5, 1, 2);
    EXPECT_EQ(istat,
              (PulseCodes{conf_.CurrentToDac(3, 0.02L), conf_.CurrentToDac(3, -0.005L), 100, 200}));
}

TEST(Tessel32, OffsetCodesAndGridCells) {
    // The scale has 16000 codes per unit and starts at -2.048: for 2 that is 4.048 x 16000 =
    // 64768. At 2.1 the result, 66368, no longer fits 16 bits.
    EXPECT_EQ(Tessel32OffsetCode(-2.048L), 0);
    EXPECT_EQ(Tessel32OffsetCode(0), 32768);
    EXPECT_EQ(Tessel32OffsetCode(2), 64768);
    EXPECT_THROW(Tessel32OffsetCode(2.1L), platform::RangeError);

    // Electrodes count from 1, eight to a column: 17 gives 16 / 8 = 2 with remainder 0. Numbers
    // outside 1 to 32 have no cell.
    const std::pair<int, Tessel32Cell> cells[] = {
        {1, {0, 0}}, {8, {0, 7}}, {9, {1, 0}}, {17, {2, 0}}, {32, {3, 7}}};
    for (const auto& [electrode, cell] : cells) {
        SCOPED_TRACE(electrode);
        EXPECT_EQ(Tessel32CellOf(electrode), cell);
    }
    EXPECT_EQ(kTessel32Columns[1], std::string("9-16"));
    EXPECT_FALSE(Tessel32CellOf(33));
    EXPECT_FALSE(Tessel32CellOf(0));
}

class RestoreConsoleTest : public channel_test::ChannelTest {};

TEST_F(RestoreConsoleTest, LinesReachTheBootShell) {
    Build(1);
    Ttorvane0& channel = channels->GetChannel(1);
    std::vector<SlotListEntry> names;
    channel.Despatcher().Port().EnumerateDevices(names);
    channel.Despatcher().Port().SetSelectedEntry(0);
    ASSERT_TRUE(OpenConsole(channel.Despatcher(), channel.DirectControl()));
    const RestoreCommand& restore = RestoreCommands()[2];
    // The command is picked by position, so its caption is checked before its lines are relied on.
    EXPECT_STREQ(restore.caption, "Restore previous firmware");
    TypeConsoleLines(channel.Despatcher(), clock, restore.lines);
    // The old image is deleted before the backup is copied to its name, and the boot command comes
    // last.
    EXPECT_THAT(
        instruments[0]->ConsoleLines(),
        ElementsAre("", "del firmware.upg", "", "copy firmware.bak firmware.upg", "", "portboot"));
}

TEST_F(RestoreConsoleTest, NoDeviceNoConsole) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    EXPECT_FALSE(OpenConsole(channel.Despatcher(), channel.DirectControl()));
}

}  // namespace
