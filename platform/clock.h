#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The program's only source of time: a 32-bit millisecond tick counter that wraps after about
// 49.7 days, a sleep, "run pending events", and the wall clock. Waits and time-outs go through
// this seam so that tests can run them in virtual time. GUI thread only.
class IClock {
public:
    virtual ~IClock();
    // Milliseconds; wraps from 0xFFFFFFFF to 0. Compare ticks only through TicksSince.
    virtual std::uint32_t TickCount() = 0;
    // Blocks for ms milliseconds without pumping events.
    virtual void Sleep(std::uint32_t ms) = 0;
    // Runs the events that are waiting (window messages, simulated devices).
    virtual void ProcessMessages() = 0;
    // Wall clock as a day count (days since 1899-12-30, fraction = local time of day).
    virtual double Now() = 0;
};

// Milliseconds from start to now, correct across one wrap of the tick counter.
constexpr std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
    return static_cast<std::uint32_t>(now - start);
}

// Checks done() until it returns true or timeoutMs passed, pumping events and sleeping 1 ms
// between checks. Returns true when done() returned true, false on time-out. done() is always
// asked at least once, so a zero time-out still reports a condition that already holds.
bool WaitUntil(IClock& clock, std::uint32_t timeoutMs, const std::function<bool()>& done);

// The real clock: monotonic ticks, real sleeps, and the event pump the application installs.
class SteadyClock : public IClock {
public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms) override;
    // Calls the event pump when one is set; does nothing otherwise.
    void ProcessMessages() override;
    double Now() override;

    // The application's event loop step (e.g. processing pending window events); empty clears.
    void SetEventPump(std::function<void()> pump);

private:
    std::function<void()> pump_;
};

// Clock for tests: time moves only when Advance, Sleep or ProcessMessages is called, so a
// ten-minute time-out runs in microseconds. Actors stand for simulated devices: each is
// called once after every advance of time, and may look at TickCount() to decide what to do.
class VirtualClock : public IClock {
public:
    // 2020-01-01 00:00 as a day count.
    static constexpr double kDefaultNow = 43831.0;

    explicit VirtualClock(std::uint32_t startTick = 0, double startNow = kDefaultNow);

    std::uint32_t TickCount() override;
    // Advances virtual time by ms.
    void Sleep(std::uint32_t ms) override;
    // Advances virtual time by 1 ms, so that pump loops always make progress.
    void ProcessMessages() override;
    // The start day count plus the virtual time elapsed since construction.
    double Now() override;

    // Moves time forward by ms (the tick counter wraps) and then calls every actor once, in
    // the order they were added; an actor added meanwhile is first called on the next advance.
    // An actor that sleeps or pumps moves time on, but does not call the actors again while
    // they are running.
    void Advance(std::uint32_t ms);
    // The wall clock steps by days (daylight saving, a time server); the ticks go on as they were.
    void StepWallClock(double days) { startNow_ += days; }

    // Milliseconds from now until an actor may next act on its own; none while it only answers
    // what is asked of it.
    using ActorDue = std::function<std::optional<std::uint32_t>()>;

    // Returns a handle for RemoveActor. An actor that refers to an object must be removed
    // before that object dies. Without `due` it may act at every advance.
    std::size_t AddActor(std::function<void()> actor, ActorDue due = nullptr);
    void RemoveActor(std::size_t handle);
    // The soonest any actor may act on its own (1 ms when one cannot tell); none when no actor
    // will. A waiter that sleeps this long sees what stepping by 1 ms would have shown.
    std::optional<std::uint32_t> MsUntilActorsDue() const;

private:
    std::uint32_t tick_;
    double startNow_;
    std::uint64_t elapsedMs_ = 0;
    std::vector<std::function<void()>> actors_;  // removed ones are left empty
    std::vector<ActorDue> dues_;                 // by actor; empty when it cannot tell
    bool runningActors_ = false;
};

}  // namespace platform
