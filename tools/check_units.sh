#!/usr/bin/env bash
# tools/check_units.sh [--record] [build directory, default build-test]
#
# Parses alone, without the precompiled header, every unit whose inputs changed since
# cmake/units_parsed_alone.txt was recorded, so that a unit that compiles only inside its unity
# batch or only with the precompiled header is found. With --record it then adds the units that
# parsed to the record. The build must be configured (the test command does it);
# cmake/check_units.cmake says what a unit's key covers.
set -euo pipefail
cd "$(dirname "$0")/.."

record=OFF
if [ "${1:-}" = "--record" ]; then
    record=ON
    shift
fi
build=${1:-build-test}

cmake -DBUILD_DIR="$build" -P cmake/check_units.cmake
status=0
ninja -C "$build" -f check_units.ninja -k 0 -j "$(nproc)" | grep -v '^\[' || status=${PIPESTATUS[0]}
if [ "$record" = ON ]; then
    cmake -DBUILD_DIR="$build" -DSTAGE=record -P cmake/check_units.cmake || status=1
fi
if [ "$status" -ne 0 ]; then
    echo "check_units: a unit above does not compile on its own; include what it uses" >&2
fi
exit "$status"
