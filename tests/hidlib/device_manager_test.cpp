#include "hidlib/device_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "hidlib/trace_log.h"
#include "tests/hidlib/kxhid_test_support.h"

namespace {

class DeviceManagerTest : public KxhidTest {};

// An open that fails after the claim, for rings that cannot be had, releases the claim: the
// device is listed and opened again by this process and any other.
TEST_F(DeviceManagerTest, AnOpenFailingAfterTheClaimReleasesIt) {
    AddInstrument();
    kxhid::TraceLog trace(std::nullopt, clock);
    kxhid::DeviceManager manager(backend, clock, trace, tableFolder.Path());
    const auto free = manager.ListFree();
    ASSERT_EQ(free.size(), 1u);
    EXPECT_THROW(manager.OpenDevice(free[0], std::numeric_limits<std::size_t>::max(), 1024),
                 std::length_error);
    ASSERT_EQ(manager.ListFree().size(), 1u);
    EXPECT_NE(manager.OpenDevice(free[0], 1024, 1024), nullptr);
    EXPECT_TRUE(manager.ListFree().empty());
}

}  // namespace
