#!/usr/bin/env bash
# The check of units compiled alone, on a project of three units in one unity batch with a
# precompiled header: it names the unit that leans on its batch and the one that leans on the
# precompiled header, records the units that parse, and parses again only the unit whose header
# changed. Usage: check_units_test.sh <repository folder>
set -euo pipefail
repository=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$work/project
build=$work/build
record=$work/record.txt
mkdir -p "$project"

fail() {
    echo "check_units_test: $*" >&2
    exit 1
}

cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fixture CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
add_library(fixture STATIC first.cpp second.cpp third.cpp)
target_precompile_headers(fixture PRIVATE <vector>)
CMAKE
cat >"$project/first.cpp" <<'CPP'
#include <string>
std::string First() { return "first"; }
CPP
# Uses std::string with no include of its own: it builds only after first.cpp in the batch.
cat >"$project/second.cpp" <<'CPP'
#include "second.h"
std::string Second() { return "second"; }
CPP
echo "int SecondCount();" >"$project/second.h"
# Uses std::vector with no include of its own: it builds only with the precompiled header.
cat >"$project/third.cpp" <<'CPP'
std::vector<int> Third() { return {3}; }
CPP

check() {
    cmake -DBUILD_DIR="$build" -DSOURCE_DIR="$project" -DRECORD_FILE="$record" "$@" \
        -P "$repository/cmake/check_units.cmake"
}
parse() {
    ninja -C "$build" -f check_units.ninja -k 0
}

cmake -S "$project" -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null || fail "the unity build of the fixture should build"

plan=$(check)
grep -q "3 units: 0 unchanged since their recorded parse, 3 to parse" <<<"$plan" ||
    fail "unexpected plan: $plan"
if output=$(parse 2>&1); then
    fail "second.cpp compiles only in its batch, but the parse passed: $output"
fi
grep -q "second.cpp" <<<"$output" || fail "the failure does not name second.cpp: $output"
grep -q "third.cpp" <<<"$output" || fail "the failure does not name third.cpp: $output"

# A record holds only units that parse; the failing one is named and left out.
if output=$(check -DSTAGE=record 2>&1); then
    fail "the record of a failing unit should fail: $output"
fi
grep -q "second.cpp" <<<"$output" || fail "the record does not name second.cpp: $output"
grep -q "^second.cpp " "$record" && fail "second.cpp is recorded though it failed"
grep -q "^first.cpp " "$record" || fail "first.cpp should be recorded"

# Mended: only the unit the record does not hold is parsed, and both are recorded. Nothing is
# left to parse until a file a unit reads changes.
sed -i '1i #include <string>' "$project/second.cpp"
sed -i '1i #include <vector>' "$project/third.cpp"
plan=$(check)
grep -q "3 units: 1 unchanged since their recorded parse, 2 to parse" <<<"$plan" ||
    fail "unexpected plan after the mend: $plan"
parse >/dev/null || fail "the mended units should parse"
check -DSTAGE=record >/dev/null || fail "the record of a passing tree should pass"
grep -q "^first.cpp " "$record" || fail "first.cpp should stay recorded"
grep -q "^second.cpp " "$record" || fail "second.cpp should be recorded once it parses"
plan=$(check)
grep -q "0 to parse" <<<"$plan" || fail "a recorded tree should need no parse: $plan"
echo "int SecondTotal();" >>"$project/second.h"
plan=$(check)
grep -q "1 to parse" <<<"$plan" || fail "a changed header should bring its unit back: $plan"
parse >/dev/null || fail "the mended unit should still parse"
echo "check_units_test: passed"
