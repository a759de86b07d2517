#!/usr/bin/env bash
# Starts the program offscreen with a program folder of its own, waits until it reports that
# it runs, ends it with SIGTERM and expects a clean exit with the settings files written.
# Usage: run_sh_test.sh <command> [arguments...]
#   The command is the built program (with its options) or tools/run.sh, which builds the
#   program first. KELVO_START_WAIT is how many seconds it may take to report (default 60).
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
log="$folder/output.txt"
wait_s=${KELVO_START_WAIT:-60}

# A process group of its own, so a start that never reports can be ended with its children.
QT_QPA_PLATFORM=offscreen KELVOSOFT_PROGRAM_FOLDER="$folder/program" \
    setsid "$@" >"$log" 2>&1 &
pid=$!

for _ in $(seq $((wait_s * 10))); do
    grep -q "KelvoSoft: running" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "KelvoSoft: running" "$log"; then
    echo "the program did not start within $wait_s s:"; tail -n 50 "$log"
    kill -KILL -- "-$pid" 2>/dev/null || true
    exit 1
fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status:"; tail -n 50 "$log"
    exit 1
fi
for file in kelvosoft.ini kelvosoft.kmf; do
    if [ ! -s "$folder/program/$file" ]; then
        echo "$file was not written:"; ls -l "$folder/program"; tail -n 50 "$log"
        exit 1
    fi
done
echo "ok: $*"
