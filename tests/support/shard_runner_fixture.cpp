// A test program for the shard runner's own test: its middle test aborts the process, as a
// sanitizer report does, when KELVO_SHARD_FIXTURE_ABORT is set.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(ShardFixture, RunsFirst) {}

TEST(ShardFixture, Aborts) {
    if (std::getenv("KELVO_SHARD_FIXTURE_ABORT") != nullptr) std::abort();
}

TEST(ShardFixture, RunsLast) {}

TEST(ShardFixture, DISABLED_NeverRuns) { std::abort(); }
