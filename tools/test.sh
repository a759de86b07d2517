#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (each suite also under a German locale); then
# runs the HID library's tests once more under ThreadSanitizer, and starts the program the way
# the README's run command does (offscreen) and ends it with SIGTERM.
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

# The HID library's worker threads under ThreadSanitizer: a second, small build of that library
# and its tests only.
tsan_build="${build}-tsan"
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_TSAN=ON \
    -DKELVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_build" -j "$jobs" --target hidlib_tests
TSAN_OPTIONS=halt_on_error=1 LC_ALL=C.UTF-8 "$tsan_build/tests/hidlib_tests" || status=$?

# The run command itself: its release build may take a while on a cold cache.
KELVO_BUILD_JOBS=$jobs KELVO_START_WAIT=3600 bash tests/app/run_sh_test.sh tools/run.sh || status=$?
exit $status
