#!/usr/bin/env bash
# Checks that the core units are standard C++20 that Debian's clang 14 accepts: GCC takes a
# few extensions and newer rules that clang 14 refuses. The core units are every .cpp outside
# tests/, bench/ and any ui/ folder, except the program's main, which belongs with app/ui.
# Runs clang++-14 -fsyntax-only on each unit, JOBS at a time (default 4), prints the errors of
# the units that fail and exits 1 when any fails (2 when a tool is missing).
#
#     tools/check_clang14.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

missing=()
command -v clang++-14 >/dev/null || missing+=(clang-14)
command -v pkg-config >/dev/null || missing+=(pkg-config)
if ((${#missing[@]} == 0)); then
    pkg-config --exists libftdi1 || missing+=(libftdi1-dev)
    pkg-config --exists hidapi-libusb || missing+=(libhidapi-dev)
fi
if ((${#missing[@]} > 0)); then
    echo "check_clang14: missing ${missing[*]}; install with: sudo apt-get install -y ${missing[*]}" >&2
    exit 2
fi

# The include paths of the platform (libftdi1) and hidlib (hidapi) units; the other units
# find them harmless.
flags="-std=c++20 -fsyntax-only -I$root $(pkg-config --cflags libftdi1 hidapi-libusb)"

mapfile -t units < <(git ls-files --cached --others --exclude-standard -- '*.cpp' |
    grep -Ev '^(tests|bench)/|(^|/)ui/|^app/main\.cpp$' | sort)
if ((${#units[@]} == 0)); then
    echo "check_clang14: no units found under $root (run it in a git checkout)" >&2
    exit 2
fi

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
export flags log
# shellcheck disable=SC2016  # expanded by the inner shell
printf '%s\0' "${units[@]}" | xargs -0 -n 1 -P "${JOBS:-4}" bash -c '
    out="$log/$(printf %s "$1" | tr / _).txt"
    # shellcheck disable=SC2086  # flags is a list of words
    if ! clang++-14 $flags "$1" >"$out" 2>&1; then mv "$out" "$out.failed"; fi
' _

failed=("$log"/*.failed)
if [[ -e ${failed[0]} ]]; then
    for f in "${failed[@]}"; do cat "$f"; done
    echo "check_clang14: ${#failed[@]} of ${#units[@]} units fail with clang++-14" >&2
    exit 1
fi
echo "check_clang14: all ${#units[@]} core units pass clang++-14 -std=c++20 -fsyntax-only"
