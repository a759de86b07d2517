/*
 * Checks how plugging and unplugging is noticed by polling. The monitor gets its list of serials
 * from a callback, compares it with the last one seen and calls OnDeviceChange when they differ. A
 * virtual clock is advanced by hand, so the test decides exactly when a poll is due.
 */
#include "platform/device_change.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/d2xx_simulated.h"

namespace platform {
namespace {

TEST(PresencePollMonitor, RaisesOncePerChangeSeenAtItsInterval) {
    VirtualClock clock;
    SimulatedD2xx d2xx(clock);
    SimulatedFtdiInfo info;
    info.serialNumber = "KXA04001";
    SimulatedFtdiDevice& bridge = d2xx.AddDevice(info);
    PresencePollMonitor monitor(clock, 1000, [&] { return ListedSerials(d2xx); });
    int changes = 0;
    monitor.OnDeviceChange = [&] { ++changes; };

    monitor.Poll();  // the baseline
    EXPECT_EQ(changes, 0);
    bridge.Unplug();
    clock.Advance(999);
    monitor.Poll();  // not due yet
    EXPECT_EQ(changes, 0);
    // 999 + 1 reaches the interval of 1000. The early poll must not have used up the change, or it
    // would go unreported here.
    clock.Advance(1);
    monitor.Poll();
    EXPECT_EQ(changes, 1);
    clock.Advance(1000);
    monitor.Poll();  // nothing changed since
    EXPECT_EQ(changes, 1);

    bridge.Replug();
    clock.Advance(1000);
    monitor.Poll();
    EXPECT_EQ(changes, 2);
}

TEST(ListedSerials, GivesTheSerialsInListingOrder) {
    VirtualClock clock;
    SimulatedD2xx d2xx(clock);
    EXPECT_TRUE(ListedSerials(d2xx).empty());
    // Added in descending order, so a list sorted by serial would fail the check.
    for (const char* serial : {"KXA00002", "KXA00001"}) {
        SimulatedFtdiInfo info;
        info.serialNumber = serial;
        d2xx.AddDevice(info);
    }
    EXPECT_EQ(ListedSerials(d2xx), (std::vector<std::string>{"KXA00002", "KXA00001"}));
}

}  // namespace
}  // namespace platform
