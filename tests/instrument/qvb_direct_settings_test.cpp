/*
 * Builds a control that has neither a despatcher nor a read-back behind it and compares all 109
 * bytes of its settings block with the expected defaults, so the bytes that should be zero are
 * checked as well.
 */
#include "instrument/qvb_direct_settings.h"

#include <gtest/gtest.h>

#include <array>

#include "instrument/envoptionfile.h"
#include "instrument/link_host.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"

namespace {

TEST(SettingsBlock, HoldsTheDefaultsBeforeAnyReadBack) {
    TEnvoptionfile record;
    platform::VirtualClock clock;
    NullLinkHost host;
    const TQVBdirectcontrol direct(record, clock, host);
    const auto& block = direct.SettingsBlock();
    std::array<std::uint8_t, 109> expected{};
    expected[47] = 1;
    expected[48] = 100;  // word 100 at 48
    expected[50] = 1;
    expected[68] = 1;  // "ADC source" at its first choice
    expected[98] = 8;
    // Words are stored low byte first, so 32768 (0x8000) only needs its high byte set.
    for (std::size_t at : {101u, 103u, 105u, 107u}) expected[at + 1] = 0x80;  // 32768
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block[i], expected[i]);
    }
}

}  // namespace
