#!/usr/bin/env bash
# tools/check_units.sh [--record] [build directory, default build-test]
#
# Parses alone every unit that may compile only inside its unity batch: those whose inputs
# changed since cmake/units_parsed_alone.txt was recorded, except the ones the build compiles
# alone anyway. With --record it parses every unit not in the record with its present inputs
# and writes the record of the units that parse. The build must be configured and its precompiled headers built (the test command
# does both); cmake/check_units.cmake says what a unit's key covers.
set -euo pipefail
cd "$(dirname "$0")/.."

record=OFF
if [ "${1:-}" = "--record" ]; then
    record=ON
    shift
fi
build=${1:-build-test}

cmake --build "$build" --target kelvo_pch >/dev/null
cmake -DBUILD_DIR="$build" -DRECORD="$record" -P cmake/check_units.cmake
status=0
ninja -C "$build" -f check_units.ninja -k 0 -j "$(nproc)" | grep -v '^\[' || status=${PIPESTATUS[0]}
if [ "$record" = ON ]; then
    cmake -DBUILD_DIR="$build" -DSTAGE=record -P cmake/check_units.cmake || status=1
fi
if [ "$status" -ne 0 ]; then
    echo "check_units: a unit above does not compile on its own; include what it uses" >&2
fi
exit "$status"
