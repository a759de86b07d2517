#pragma once

#include <cstdint>

namespace kxhid {

// The library's time: a 32-bit millisecond tick that wraps, and a sleep. Every wait of the
// exports (read time-out, latency, device-data answer) goes through it, so tests run them in
// virtual time. Unlike the program's GUI-thread clock, an implementation must be safe to call
// from every thread: the exports run on the callers' threads and the workers stamp ticks on
// their own.
class IHidClock {
public:
    virtual ~IHidClock();
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
};

// Milliseconds from start to now, correct across one wrap.
constexpr std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
    return static_cast<std::uint32_t>(now - start);
}

// Monotonic ticks and real sleeps.
class SteadyHidClock : public IHidClock {
public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms) override;
};

}  // namespace kxhid
