#!/usr/bin/env bash
# The shard runner on a program whose second test aborts: the shard fails, the aborting test is
# named, and the tests around it still pass when run alone. A passing shard says nothing more.
# Usage: run_test_shard_test.sh <shard_runner_fixture>
set -uo pipefail
runner="$(dirname "$0")/run_test_shard.sh"
fixture=$1

output=$(KELVO_SHARD_FIXTURE_ABORT=1 bash "$runner" 0 1 "$fixture" 2>&1)
status=$?
fail() { echo "$1"; echo "--- runner output:"; echo "$output"; exit 1; }

[ "$status" -eq 1 ] || fail "a failed shard must end with status 1, not $status"
grep -q '^failing alone (1 of 3):$' <<<"$output" || fail "the summary must count 1 of 3 tests"
grep -q '^  ShardFixture.Aborts$' <<<"$output" || fail "the aborting test must be named"
[ "$(grep -c '^passes alone: ShardFixture.Runs\(First\|Last\)$' <<<"$output")" -eq 2 ] ||
    fail "the two other tests must be reported passing alone"

# Shard 2 of 2 holds only the second test; without the abort it passes quietly.
output=$(bash "$runner" 1 2 "$fixture" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "a passing shard must end with status 0, not $status"
grep -q 'ShardFixture.Aborts' <<<"$output" || fail "shard 2 of 2 must run the second test"
grep -q 'RunsFirst\|RunsLast' <<<"$output" && fail "shard 2 of 2 must run only the second test"

# A shard of named tests: the one-by-one runs keep to the tests its filter names.
output=$(KELVO_SHARD_FIXTURE_ABORT=1 bash "$runner" 0 1 "$fixture" \
    --gtest_filter='ShardFixture.Aborts:ShardFixture.RunsLast' 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "a failed filtered shard must end with status 1, not $status"
grep -q '^failing alone (1 of 2):$' <<<"$output" || fail "the summary must count 1 of 2 tests"
grep -q '^passes alone: ShardFixture.RunsLast$' <<<"$output" ||
    fail "the other named test must be reported passing alone"
grep -q 'RunsFirst' <<<"$output" && fail "a test the filter leaves out must not run"
echo "ok"
