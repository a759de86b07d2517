#!/usr/bin/env bash
# Installs what is missing, builds KelvoSoft (Release, in build-run) and starts it with one
# simulated instrument beside the attached ones. Further arguments go to the program, e.g. a
# data file to open. KELVOSOFT_PROGRAM_FOLDER chooses the folder of the settings files.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install_deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF \
    -DKELVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "${KELVO_BUILD_JOBS:-3}" --target kelvosoft
# exec: a SIGTERM sent to this script reaches the program, which then closes and saves.
exec build-run/app/kelvosoft --simulated-instruments=1 "$@"
