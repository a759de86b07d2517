#!/usr/bin/env bash
# The map check on small trees: a sound tree passes; each kind of fault fails with its message.
set -u
check=$(dirname "$0")/check_readme_map.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sound tree: three layers (hidlib, core with its ui/, app with the program's main.cpp) whose
# includes keep to their rows, tests that include anything, a map that names it all, and a
# README.md in each library folder that lists its units.
make_tree() {
    local tree=$1
    mkdir -p "$tree/hidlib" "$tree/core/ui" "$tree/app" "$tree/tests/support"
    printf 'foreach(folder hidlib core app)\nendforeach()\n' >"$tree/CMakeLists.txt"
    touch "$tree/hidlib/CMakeLists.txt" "$tree/core/CMakeLists.txt" "$tree/app/CMakeLists.txt" \
        "$tree/tests/CMakeLists.txt" "$tree/hidlib/kxhid.h" "$tree/hidlib/hid_device.h"
    printf '#include "hidlib/kxhid.h"\nclass Tcore {\n};\n' >"$tree/core/core_unit.h"
    printf '#include "core/core_unit.h"\n#include <QWidget>\n' >"$tree/core/ui/core_window.cpp"
    printf '#include "core/core_unit.h"\n#include "hidlib/kxhid.h"\n' >"$tree/app/app_unit.cpp"
    printf '#include "app/app_unit.h"\n#include "core/ui/core_window.h"\n#include <QApplication>\n' \
        >"$tree/app/main.cpp"
    printf '#include "app/app_unit.h"\n#include "core/ui/core_window.h"\n#include <QWidget>\n' \
        >"$tree/tests/support/test_main.cpp"
    cat >"$tree/README.md" <<'MAP'
# Tree
## Map of the code
| Folder | Job | Target | May include | Main units |
|---|---|---|---|---|
| `hidlib/` | transport | `kxhid` | (hidapi) | `kxhid` |
| `core/` | the core | `kelvo_core` | the C header of hidlib | `core_unit` (the core), `core_window` (ui), `Tcore` |
| `app/` | the program | `kelvo_app` | `core` and all it includes | `app_unit` |
| `tests/` | tests | | the library tested | `test_main` |

Road: `Tcore` in `core_unit`, see `core/core_unit.h`.
## Next
`not_checked_here`
MAP
    printf '# hidlib/\n\n## Units\n\n- `hid_device` — one device\n- `kxhid` — the C header\n' \
        >"$tree/hidlib/README.md"
    printf '# core/\n\n## Units\n\n- `core_unit` — the core\n\n## ui/\n\n%s\n' \
        '- `ui/core_window` — its window' >"$tree/core/README.md"
    printf '# app/\n\n## Units\n\n- `app_unit` — the rules\n- `main` — the program entry\n' \
        >"$tree/app/README.md"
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
run_case forbidden_include 1 'core/core_unit.h:1 includes "app/app_unit.h", which the map row core/' \
    "sed -i '1s|hidlib/kxhid.h|app/app_unit.h|' core/core_unit.h"
run_case beyond_c_header 1 'app/app_unit.cpp:2 includes "hidlib/hid_device.h", which the map row app/' \
    "sed -i 's|kxhid.h|hid_device.h|' app/app_unit.cpp"
run_case core_includes_its_ui 1 'core/core_unit.h:1 includes "core/ui/core_window.h": only a ui/' \
    "sed -i '1s|hidlib/kxhid.h|core/ui/core_window.h|' core/core_unit.h"
run_case core_includes_lower_ui 1 'app/app_unit.cpp:1 includes "core/ui/core_window.h": only a ui/' \
    "sed -i '1s|core/core_unit.h|core/ui/core_window.h|' app/app_unit.cpp"
run_case core_includes_qt 1 'app/app_unit.cpp:3 includes <QString>: Qt belongs in app/ui/' \
    "echo '#include <QString>' >>app/app_unit.cpp"
run_case names_a_higher_row 1 'map row core/ may include app/, which has no row above it' \
    "sed -i 's|the C header of hidlib|the C header of hidlib, app|' README.md"
run_case unreadable_entry 1 'map row core/: cannot read "everything below"' \
    "sed -i 's|the C header of hidlib|everything below|' README.md"
run_case cmake_order 1 'the top CMakeLists.txt builds core hidlib app; the map' \
    "sed -i 's|hidlib core app|core hidlib app|' CMakeLists.txt"
run_case readme_missing 1 "hidlib/README.md is missing" rm hidlib/README.md
run_case readme_lacks_unit 1 'core/README.md does not list the unit core_extra: add the line' \
    "touch core/core_extra.cpp"
run_case readme_lacks_ui_unit 1 'core/README.md does not list the unit ui/core_panel: add the line' \
    "touch core/ui/core_panel.h"
run_case readme_names_missing_unit 1 'app/README.md lists the unit ghost, which has no file' \
    "echo '- \`ghost\` — gone' >>app/README.md"
run_case readme_ui_unit_without_prefix 1 'core/README.md lists the unit core_window, which has no file' \
    "sed -i 's|ui/core_window|core_window|' core/README.md"
run_case readme_lists_twice 1 'app/README.md lists the unit main more than once' \
    "echo '- \`main\` — again' >>app/README.md"

exit $((failures > 0))
