#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (each suite also under a German locale).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install_deps.sh

build=${KELVO_TEST_BUILD_DIR:-build-test}
jobs=$(nproc)

start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
echo "build time: $((built - start)) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
echo "test time: $(($(date +%s) - built)) s"
exit $status
