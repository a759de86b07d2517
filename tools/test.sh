#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, parses alone every unit that may compile only inside its unity
# batch (tools/check_units.sh), and runs every test (the suites that read or write number text
# also under a German locale); then runs every benchmark the test build made once, runs the HID
# library's tests once more under ThreadSanitizer, and starts the program the test build made
# through the README's run command (offscreen) and ends it with SIGTERM. Each step prints its
# wall time and CPU-seconds.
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
    local report
    report=$(mktemp)
    local TIMEFORMAT='%R %U %S'
    # The time keyword reports on the shell's standard error: only that goes to the report.
    { time "$@" 2>&3 || status=$?; } 3>&2 2>"$report"
    local wall user system
    read -r wall user system <"$report"
    rm -f "$report"
    local used
    used=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.0f", u + s }')
    cpu_total=$((cpu_total + used))
    echo "== $name: ${wall%.*} s, $used CPU-s"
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

# One benchmark program for a minimal time (one iteration of each benchmark): a benchmark that
# reports an error, crashes or ends with a failure status fails the step, with its output.
bench_once() {
    local output
    if ! output=$(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen \
        KELVO_BENCH_SMALL=1 "$1" --benchmark_min_time=0 2>&1); then
        printf '%s\n%s: failed\n' "$output" "$1"
        return 1
    fi
    if grep -q "ERROR OCCURRED" <<<"$output"; then
        printf '%s\n%s: a benchmark reported an error\n' "$output" "$1"
        return 1
    fi
}
export -f bench_once

# Every benchmark of the test build, so that one that no longer runs to its end is noticed.
# The sanitizer build's programs are already built; their timings mean nothing here, so the
# heaviest set-ups are built small (KELVO_BENCH_SMALL).
benchmarks_once() {
    find "$build/bench" -maxdepth 1 -type f -name '*_bench' -perm -u+x -print0 |
        xargs -0 -r -n 1 -P "$jobs" bash -c 'bench_once "$1"' bench_once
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
step "units compiled alone" tools/check_units.sh "$build"
step "tests" run_tests
step "benchmarks once" benchmarks_once
step "ThreadSanitizer tests" tsan_tests
step "run command" run_command
echo "== all steps: $cpu_total CPU-s"
exit $status
