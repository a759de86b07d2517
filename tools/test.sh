#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the suites that read or write number text
# also under a German locale); then runs the HID library's tests once more under
# ThreadSanitizer, and starts the program the test build made through the README's run command
# (offscreen) and ends it with SIGTERM. Each step prints its wall time and CPU-seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVO_TEST_BUILD_DIR:-build-test}
jobs=$(nproc)
status=0
cpu_total=0

# step <name> <command...>: runs the command, prints its wall time and the CPU-seconds (user +
# system) of everything it started, and remembers a failure without stopping the script.
step() {
    local name=$1
    shift
    local before after
    before=$(cpu_seconds)
    local start=$SECONDS
    "$@" || status=$?
    after=$(cpu_seconds)
    local used=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.0f", a - b }')
    cpu_total=$((cpu_total + used))
    echo "== $name: $((SECONDS - start)) s, $used CPU-s"
}

# User + system time of this script's finished children, in seconds.
cpu_seconds() {
    times | awk 'NR == 2 { print minutes($1) + minutes($2) }
                 function minutes(t) { split(t, p, "m"); return p[1] * 60 + p[2] }'
}

configure_and_build() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON >/dev/null &&
        cmake --build "$build" -j "$jobs"
}

run_tests() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

# The HID library's worker threads under ThreadSanitizer: a second, small build of that library
# and its tests only.
tsan_tests() {
    local tsan_build="${build}-tsan"
    cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_TSAN=ON \
        -DKELVO_BUILD_BENCH=OFF >/dev/null &&
        cmake --build "$tsan_build" -j "$jobs" --target hidlib_tests &&
        TSAN_OPTIONS=halt_on_error=1 LC_ALL=C.UTF-8 "$tsan_build/tests/hidlib_tests"
}

# The run command, started on the program the test build made.
run_command() {
    KELVO_RUN_BUILD_DIR="$build" KELVO_START_WAIT=120 \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        bash tests/app/run_sh_test.sh tools/run.sh
}

step "install" tools/install_deps.sh
step "build" configure_and_build
[ "$status" -eq 0 ] || exit "$status"
step "tests" run_tests
step "ThreadSanitizer tests" tsan_tests
step "run command" run_command
echo "== all steps: $cpu_total CPU-s"
exit $status
