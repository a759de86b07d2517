#include "platform/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A flag set for a routine's length must come back however the routine ends.
TEST(ScopeExit, RunsOnReturnAndOnException) {
    bool busy = false;
    const auto work = [&busy](bool fail) {
        busy = true;
        const platform::ScopeExit idle{[&busy]() noexcept { busy = false; }};
        if (fail) throw std::runtime_error("failed");
    };
    work(false);
    EXPECT_FALSE(busy);
    EXPECT_THROW(work(true), std::runtime_error);
    EXPECT_FALSE(busy);
}

}  // namespace
