#include "platform/clock.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/date_time.h"

namespace platform {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

}  // namespace

IClock::~IClock() = default;

bool WaitUntil(IClock& clock, std::uint32_t timeoutMs, const std::function<bool()>& done) {
    // Summed pass by pass in 64 bits: one difference against the start tick forgets every
    // full turn of the counter, so a time-out near 2^32 ms could be stepped over for ever.
    std::uint32_t last = clock.TickCount();
    std::uint64_t elapsed = 0;
    for (;;) {
        if (done()) return true;
        const std::uint32_t now = clock.TickCount();
        elapsed += TicksSince(last, now);
        last = now;
        if (elapsed >= timeoutMs) return false;
        clock.ProcessMessages();
        // Without this the real clock would spin a core at full load for the whole wait.
        clock.Sleep(1);
    }
}

std::uint32_t SteadyClock::TickCount() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // Keeping only the low 32 bits is the wrap every caller is written for.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void SteadyClock::Sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::ProcessMessages() {
    if (pump_) pump_();
}

double SteadyClock::Now() { return NowDateTime(); }

void SteadyClock::SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }

VirtualClock::VirtualClock(std::uint32_t startTick, double startNow)
    : tick_(startTick), startNow_(startNow) {}

std::uint32_t VirtualClock::TickCount() { return tick_; }

void VirtualClock::Sleep(std::uint32_t ms) { Advance(ms); }

void VirtualClock::ProcessMessages() { Advance(1); }

double VirtualClock::Now() { return startNow_ + static_cast<double>(elapsedMs_) / kMsPerDay; }

void VirtualClock::Advance(std::uint32_t ms) {
    tick_ = static_cast<std::uint32_t>(tick_ + ms);
    elapsedMs_ += ms;
    if (runningActors_) return;
    runningActors_ = true;
    // A throwing actor (a simulated device fault) must not leave the actors switched off.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{runningActors_};
    // By index: an actor may add another actor, which reallocates the vector. Actors added
    // now run from the next advance on; running them at once would let a device that keeps
    // scheduling follow-up actors hold time still for ever.
    const std::size_t count = actors_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (actors_[i]) {
            const std::function<void()> actor = actors_[i];  // survives its own removal
            actor();
        }
    }
}

std::size_t VirtualClock::AddActor(std::function<void()> actor, ActorDue due) {
    actors_.push_back(std::move(actor));
    dues_.push_back(std::move(due));
    return actors_.size() - 1;
}

void VirtualClock::RemoveActor(std::size_t handle) {
    if (handle >= actors_.size()) return;
    actors_[handle] = nullptr;
    dues_[handle] = nullptr;
}

std::optional<std::uint32_t> VirtualClock::MsUntilActorsDue() const {
    std::optional<std::uint32_t> soonest;
    for (std::size_t i = 0; i < actors_.size(); ++i) {
        if (!actors_[i]) continue;
        const std::optional<std::uint32_t> due = dues_[i] ? dues_[i]() : 1;
        if (due && (!soonest || *due < *soonest)) soonest = due;
    }
    return soonest;
}

}  // namespace platform
