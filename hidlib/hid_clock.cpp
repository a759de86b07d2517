/*
 * Serves the library's clock from real time: steady-clock ticks and blocking sleeps.
 */
#include "hidlib/hid_clock.h"

#include <chrono>
#include <thread>

namespace kxhid {

IHidClock::~IHidClock() = default;

std::uint32_t SteadyHidClock::TickCount() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so 4294967295 is followed by 0.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

void SteadyHidClock::Sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kxhid
