#!/usr/bin/env bash
# The map check on small trees: a sound tree passes; each kind of fault fails with its message.
set -u
check=$(dirname "$0")/check_readme_map.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sound tree: two folders with their units and a class, and a map that names them.
make_tree() {
    local tree=$1
    mkdir -p "$tree/core/ui" "$tree/tests/support"
    touch "$tree/CMakeLists.txt" "$tree/core/CMakeLists.txt" "$tree/tests/CMakeLists.txt"
    printf 'class Tcore {\n};\n' >"$tree/core/core_unit.h"
    touch "$tree/core/ui/core_window.cpp" "$tree/tests/support/test_main.cpp"
    cat >"$tree/README.md" <<'MAP'
# Tree
## Map of the code
| Folder | Job | Target | May include | Main units |
|---|---|---|---|---|
| `core/` | the core | `kelvo_core` | nothing | `core_unit` (the core), `core_window` (ui), `Tcore` |
| `tests/` | tests | | core | `test_main` |

Road: `Tcore` in `core_unit`, see `core/core_unit.h`.
## Next
`not_checked_here`
MAP
}

failures=0
run_case() {  # <name> <expected exit> <expected message> <change...>
    local name=$1 expected=$2 message=$3
    shift 3
    local tree=$work/$name
    make_tree "$tree"
    (cd "$tree" && eval "$*")
    local output status
    output=$("$check" "$tree" 2>&1)
    status=$?
    if [[ $status != "$expected" || $output != *"$message"* ]]; then
        echo "case $name: exit $status (expected $expected), output: $output"
        failures=$((failures + 1))
    fi
}

run_case sound 0 "" true
run_case unit_missing 1 "no unit core_unit in core/" rm core/core_unit.h
run_case ui_unit_missing 1 "no unit core_window in core/" rm core/ui/core_window.cpp
run_case class_missing 1 "no class Tcore in core/" "printf 'struct Other {};\n' >core/core_unit.h"
run_case folder_missing 1 "names the folder core/" "mv core elsewhere"
run_case row_missing 1 "the folder extra/ has a CMakeLists.txt but no row" \
    "mkdir extra && touch extra/CMakeLists.txt"
run_case nested_row_missing 1 "the folder core/sub/ has a CMakeLists.txt but no row" \
    "mkdir core/sub && touch core/sub/CMakeLists.txt"
run_case text_path_missing 1 "names core/core_unit.h" \
    "mv core/core_unit.h core/core_unit.cpp"
run_case no_map 1 'no section "## Map of the code"' "printf '# Tree\n' >README.md"

exit $((failures > 0))
