#!/usr/bin/env bash
# Runs one shard of a GoogleTest program with GoogleTest's own sharding. A shard that fails is
# run again test by test, each test in a process of its own: a sanitizer report aborts its
# process, and the tests after it in the shard must still report. Every failing test is named.
# Usage: run_test_shard.sh <index> <count> <program> [arguments...]
#   index counts from 0; the arguments (a filter, say) go to every run of the program.
set -uo pipefail
index=$1
count=$2
shift 2

GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index "$@"
status=$?
[ "$status" -eq 0 ] && exit 0

echo
echo "shard $((index + 1)) of $count ended with status $status; its tests once more, one by one:"

# GoogleTest numbers the enabled tests in the order it lists them and gives test i to shard
# i mod count. The listing names a suite on a line of its own ending in '.', then its tests
# indented, each perhaps followed by a comment on its parameter.
mapfile -t tests < <("$@" --gtest_list_tests | awk -v index_="$index" -v count="$count" '
    /^[^ ]/ { suite = $1; next }
    /^  / {
        name = suite $1
        if (name ~ /(^|\/)DISABLED_/ || name ~ /\.DISABLED_/) next
        if (n++ % count == index_) print name
    }')
if [ "${#tests[@]}" -eq 0 ]; then
    echo "the program lists no test for this shard; it failed before running any"
    exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for test in "${tests[@]}"; do
    if "$@" --gtest_filter="$test" >"$log" 2>&1; then
        echo "passes alone: $test"
    else
        failed+=("$test")
        cat "$log"
    fi
done

if [ "${#failed[@]}" -eq 0 ]; then
    echo "every test of the shard passes alone, so they fail only together: one of them leaves"
    echo "a state behind that another test trips over"
else
    echo "failing alone (${#failed[@]} of ${#tests[@]}):"
    printf '  %s\n' "${failed[@]}"
fi
exit 1
