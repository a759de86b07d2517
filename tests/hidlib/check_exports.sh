#!/bin/sh
# Compares the dynamic symbols libkxhid.so defines with the list of its exports.
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
expected=$(sort "$2")
if [ "$actual" != "$expected" ]; then
    echo "libkxhid.so exports differ from $2:"
    printf '%s\n' "$actual" >/tmp/kxhid_exports_actual.$$
    printf '%s\n' "$expected" | diff - /tmp/kxhid_exports_actual.$$ || true
    rm -f /tmp/kxhid_exports_actual.$$
    exit 1
fi
echo "libkxhid.so exports the $(printf '%s\n' "$actual" | wc -l) expected functions"
