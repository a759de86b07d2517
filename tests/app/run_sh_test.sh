#!/usr/bin/env bash
# Starts the program offscreen with a program folder of its own, waits until it reports that
# it runs, ends it with SIGTERM and expects a clean exit with the settings file written.
# Usage: run_sh_test.sh <kelvosoft executable>
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
log="$folder/output.txt"

QT_QPA_PLATFORM=offscreen KELVOSOFT_PROGRAM_FOLDER="$folder/program" \
    "$program" --simulated-instruments=1 >"$log" 2>&1 &
pid=$!

# Up to 60 s: a sanitizer build starts slowly.
for _ in $(seq 600); do
    grep -q "KelvoSoft: running" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "KelvoSoft: running" "$log"; then
    echo "the program did not start:"; cat "$log"
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status:"; cat "$log"
    exit 1
fi
for file in kelvosoft.ini kelvosoft.kmf; do
    if [ ! -s "$folder/program/$file" ]; then
        echo "$file was not written:"; ls -l "$folder/program"; cat "$log"
        exit 1
    fi
done
echo "ok"
