#!/usr/bin/env bash
# Checks that every suite or test a filter names is in the test program, so that a renamed one
# cannot drop out of the German-locale pass, or into it, or out of its shard, unnoticed.
# Usage: check_locale_filter.sh <program> <filter> [<what the filter chooses>]
#   the filter as GoogleTest takes it: Suite.* patterns or Suite.Test names joined by ':',
#   perhaps '-' first; the last argument names the filter in the message ("German-locale" when
#   it is left out).
set -euo pipefail
program=$1
filter=${2#-}
what=${3:-German-locale}

tests=$("$program" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  / { print suite $1 }')
status=0
IFS=: read -ra patterns <<<"$filter"
for pattern in "${patterns[@]}"; do
    if [[ $pattern == *.\* ]]; then
        awk -v suite="${pattern%\*}" 'index($0, suite) == 1 { found = 1 } END { exit !found }' \
            <<<"$tests" && continue
    else
        grep -qxF -- "$pattern" <<<"$tests" && continue
    fi
    echo "the $what filter of $(basename "$program") names $pattern, which the program" \
         "does not have: rename it in tests/CMakeLists.txt"
    status=1
done
exit $status
