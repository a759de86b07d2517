/*
 * Compares snapshots of a text list over time and raises an event when two in a row differ. Poll
 * waits out the interval, takes the snapshot and stores it before it reports; ListedSerials makes
 * such a list from the driver.
 */
#include "platform/device_change.h"

#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/d2xx.h"

namespace platform {

namespace {

constexpr std::size_t kSerialBufferBytes = 64;

}  // namespace

IDeviceChangeMonitor::~IDeviceChangeMonitor() = default;

PresencePollMonitor::PresencePollMonitor(IClock& clock, std::uint32_t intervalMs,
                                         std::function<std::vector<std::string>()> snapshot)
    : clock_(clock), intervalMs_(intervalMs), snapshot_(std::move(snapshot)) {}

void PresencePollMonitor::Poll() {
    const std::uint32_t now = clock_.TickCount();
    // The first call passes whatever the clock says. With an interval of 500, 499 elapsed ticks
    // return here and 500 go on.
    if (started_ && TicksSince(lastTick_, now) < intervalMs_) return;
    lastTick_ = now;
    std::vector<std::string> current = snapshot_ ? snapshot_() : std::vector<std::string>();
    const bool changed = started_ && current != last_;
    // Stored before the handler runs, so a handler that polls again does not meet the same change
    // twice.
    last_ = std::move(current);
    started_ = true;
    if (changed && OnDeviceChange) OnDeviceChange();
}

std::vector<std::string> ListedSerials(ID2xx& d2xx) {
    std::vector<std::string> serials;
    std::uint32_t count = 0;
    if (d2xx.FT_ListDevices(&count, nullptr, kFtListNumberOnly) != FtStatus::Ok) return serials;
    for (std::uint32_t index = 0; index < count; ++index) {
        std::array<char, kSerialBufferBytes> buffer{};
        const FtStatus status =
            d2xx.FT_ListDevices(index, buffer, kFtListByIndex | kFtOpenBySerialNumber);
        // An unreadable serial still takes its place, so the list length follows the count.
        serials.emplace_back(status == FtStatus::Ok ? buffer.data() : "");
    }
    return serials;
}

}  // namespace platform
