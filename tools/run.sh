#!/usr/bin/env bash
# Installs what is missing, builds KelvoSoft (Release, in build-run) and starts it with one
# simulated instrument beside the attached ones. Further arguments go to the program, e.g. a
# data file to open. KELVOSOFT_PROGRAM_FOLDER chooses the folder of the settings files, and
# KELVO_BUILD_JOBS the build's parallel jobs (3 by default).
# KELVO_RUN_BUILD_DIR names a build folder whose program is started as it is, without
# configuring or building anything (the test command starts its own test build this way).
set -euo pipefail
build_dir=${KELVO_RUN_BUILD_DIR:+$(realpath "$KELVO_RUN_BUILD_DIR")}
cd "$(dirname "$0")/.."

if [ -n "$build_dir" ]; then
    program="$build_dir/app/kelvosoft"
    if [ ! -x "$program" ]; then
        echo "no program at $program: build that folder first, or unset KELVO_RUN_BUILD_DIR" >&2
        exit 1
    fi
else
    tools/install_deps.sh
    cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF \
        -DKELVO_BUILD_BENCH=OFF >/dev/null
    cmake --build build-run -j "${KELVO_BUILD_JOBS:-3}" --target kelvosoft
    program=build-run/app/kelvosoft
fi
# exec: a SIGTERM sent to this script reaches the program, which then closes and saves.
exec "$program" --simulated-instruments=1 "$@"
