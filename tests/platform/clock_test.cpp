#include "platform/clock.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

TEST(Clock, TicksSinceIsSafeAcrossTheWrap) {
    struct Case {
        std::uint32_t start;
        std::uint32_t now;
        std::uint32_t elapsed;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1000, 1500, 500},
        {0xFFFFFFFF, 0, 1},
        {0xFFFFFF00, 0x00000100, 0x200},
        {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.now);
        EXPECT_EQ(TicksSince(c.start, c.now), c.elapsed);
    }
}

TEST(VirtualClock, TickCounterWrapsAndNowKeepsCounting) {
    VirtualClock clock(0xFFFFFFF0, 100.0);
    clock.Advance(0x20);
    EXPECT_EQ(clock.TickCount(), 0x10u);
    // 0x20 ms = 32 ms after day 100 00:00; the day count does not wrap with the ticks.
    EXPECT_DOUBLE_EQ(clock.Now(), 100.0 + 32.0 / 86'400'000.0);
    clock.Sleep(86'400'000 / 2);
    EXPECT_NEAR(clock.Now(), 100.5 + 32.0 / 86'400'000.0, 1e-9);  // 1e-9 days < 0.1 ms
}

TEST(VirtualClock, DefaultStartIsTickZeroOnNewYear2020) {
    VirtualClock clock;
    EXPECT_EQ(clock.TickCount(), 0u);
    EXPECT_DOUBLE_EQ(clock.Now(), 43831.0);  // 2020-01-01 in days since 1899-12-30
}

TEST(WaitUntil, TimesOutAcrossTheWrapInVirtualTime) {
    // Ten minutes of waiting, starting just before the counter wraps.
    VirtualClock clock(0xFFFFFF00);
    const std::uint32_t start = clock.TickCount();
    int checks = 0;
    EXPECT_FALSE(WaitUntil(clock, 600'000, [&] {
        ++checks;
        return false;
    }));
    const std::uint32_t waited = TicksSince(start, clock.TickCount());
    EXPECT_GE(waited, 600'000u);
    EXPECT_LT(waited, 600'010u);
    EXPECT_GT(checks, 1);
}

TEST(WaitUntil, EndsWhenTheTimeoutIsSteppedOverNearTheWrap) {
    // A slow simulated device moves time on by 2^30 ms whenever time moves, so each pass of
    // the wait takes 2^31 + 2 ms. Differences of 32-bit ticks from the start then read
    // 2^31 + 2, 4, 2^31 + 6, ... and never reach 0xFFFFFFFF; the wait must still end.
    VirtualClock clock;
    clock.AddActor([&] { clock.Sleep(0x40000000); });
    int checks = 0;
    // Gives up after 100 checks so that a wait that never times out fails instead of hanging.
    EXPECT_FALSE(WaitUntil(clock, 0xFFFFFFFF, [&] { return ++checks > 100; }));
    EXPECT_EQ(checks, 3);  // at 0, 2^31 + 2 and 2^32 + 4 ms
}

TEST(WaitUntil, ReturnsWhenASimulatedDeviceAnswers) {
    VirtualClock clock(500);
    bool answered = false;
    // The device answers 250 ms after the wait starts.
    clock.AddActor([&] {
        if (TicksSince(500, clock.TickCount()) >= 250) answered = true;
    });
    EXPECT_TRUE(WaitUntil(clock, 1000, [&] { return answered; }));
    const std::uint32_t waited = TicksSince(500, clock.TickCount());
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 260u);
}

TEST(WaitUntil, ChecksOnceEvenWithZeroTimeout) {
    VirtualClock clock;
    EXPECT_TRUE(WaitUntil(clock, 0, [] { return true; }));
    EXPECT_FALSE(WaitUntil(clock, 0, [] { return false; }));
    EXPECT_EQ(clock.TickCount(), 0u);
}

TEST(VirtualClock, ActorsRunInOrderOnEveryAdvanceUntilRemoved) {
    VirtualClock clock;
    std::vector<int> calls;
    const std::size_t first = clock.AddActor([&] { calls.push_back(1); });
    clock.AddActor([&] { calls.push_back(2); });
    clock.Sleep(10);
    clock.ProcessMessages();
    EXPECT_EQ(clock.TickCount(), 11u);
    clock.RemoveActor(first);
    clock.Advance(5);
    EXPECT_THAT(calls, testing::ElementsAre(1, 2, 1, 2, 2));
}

TEST(VirtualClock, ActorThatSleepsMovesTimeWithoutRecursing) {
    VirtualClock clock;
    int calls = 0;
    clock.AddActor([&] {
        ++calls;
        clock.Sleep(3);  // a device that takes 3 ms to respond
    });
    clock.Advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.TickCount(), 4u);
}

TEST(VirtualClock, ActorAddedDuringAnAdvanceRunsFromTheNextOne) {
    // A simulated device that schedules each follow-up step as a new actor: if a step ran in
    // the same advance that scheduled it, a chain that always schedules one more would never
    // let time move on.
    VirtualClock clock;
    int steps = 0;
    std::function<void()> step = [&] {
        ++steps;
        if (steps < 1000) clock.AddActor(step);
    };
    clock.AddActor(step);
    clock.Advance(1);
    EXPECT_EQ(steps, 1);
    clock.Advance(1);
    EXPECT_EQ(steps, 3);  // the first actor and the one it added in the advance before
}

// A waiter may sleep until the soonest actor that says when it acts; an actor that does not
// say keeps it at 1 ms steps.
TEST(VirtualClock, ActorsTellWhenTheyActNext) {
    VirtualClock clock;
    EXPECT_EQ(clock.MsUntilActorsDue(), std::nullopt);
    std::optional<std::uint32_t> reportIn = 40;
    clock.AddActor([] {}, [&] { return reportIn; });
    clock.AddActor([] {}, [] { return std::optional<std::uint32_t>(); });
    EXPECT_EQ(clock.MsUntilActorsDue(), 40u);
    reportIn = std::nullopt;
    EXPECT_EQ(clock.MsUntilActorsDue(), std::nullopt);
    const std::size_t untold = clock.AddActor([] {});
    EXPECT_EQ(clock.MsUntilActorsDue(), 1u);
    clock.RemoveActor(untold);
    reportIn = 7;
    EXPECT_EQ(clock.MsUntilActorsDue(), 7u);
}

TEST(VirtualClock, ThrowingActorLeavesActorsRunnable) {
    VirtualClock clock;
    int calls = 0;
    bool fail = true;
    clock.AddActor([&] {
        ++calls;
        if (fail) throw std::runtime_error("device fault");
    });
    EXPECT_THROW(clock.Advance(1), std::runtime_error);
    fail = false;
    clock.Advance(1);
    EXPECT_EQ(calls, 2);
}

TEST(SteadyClock, ProcessMessagesRunsTheInstalledPump) {
    SteadyClock clock;
    clock.ProcessMessages();  // no pump yet: nothing to run
    int pumped = 0;
    clock.SetEventPump([&] { ++pumped; });
    clock.ProcessMessages();
    clock.ProcessMessages();
    EXPECT_EQ(pumped, 2);
    clock.SetEventPump({});
    clock.ProcessMessages();
    EXPECT_EQ(pumped, 2);
}

TEST(SteadyClock, TicksAndWallClockMoveForward) {
    SteadyClock clock;
    const std::uint32_t start = clock.TickCount();
    const double now = clock.Now();
    EXPECT_LT(TicksSince(start, clock.TickCount()), 60'000u);
    EXPECT_GT(now, 43831.0);  // later than 2020-01-01
}

}  // namespace
}  // namespace platform
