#include "app/direct_readout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "instrument/point_record.h"

namespace {

// An idle report of current word 0x82D8, potential word 0x1234, gains 2 and 1, the 1 mA range,
// second range 3, the current overload bit and booster type 1, as the parser stores it.
TEST(IdleSampleOf, ReadsTheIdleReportsFields) {
    const std::array<std::uint8_t, 16> raw{0xD8, 0x82, 0x34, 0x12, 2,    1,    4,    3,
                                           0x04, 1,    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const DirectSample sample = IdleSampleOf(DecodePointRecord(raw));
    EXPECT_EQ(sample.currentWord, 0x82D8);
    EXPECT_EQ(sample.secondWord, 0x1234);
    EXPECT_EQ(sample.currentGain, 2);
    EXPECT_EQ(sample.secondGain, 1);
    EXPECT_EQ(sample.currentRange, 4);
    EXPECT_EQ(sample.secondRange, 3);
    EXPECT_EQ(sample.status, 0x04);
}

}  // namespace
