#!/usr/bin/env bash
# The window include check on small trees: the window's own files and the program entry pass;
# an opener or a part that includes the window's header fails, named in the message.
set -u
check=$(dirname "$0")/check_window_includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {
    local tree=$work/$1
    mkdir -p "$tree/app/ui"
    printf '#pragma once\n' >"$tree/app/ui/gui_form.h"
    printf '#include "app/ui/gui_form.h"\n' >"$tree/app/ui/gui_form_build.cpp"
    printf '#include "app/ui/gui_form.h"\n' >"$tree/app/ui/gui_form_status_bar.h"
    printf '#include "app/ui/gui_form.h"\n' >"$tree/app/main.cpp"
    printf '#include "app/ui/main_window_parts.h"\n' >"$tree/app/ui/some_opener.cpp"
    # A comment naming the header is no include.
    printf '// app/ui/gui_form.h composes this part\n' >"$tree/app/ui/some_part.h"
}

expect() {  # name, expected exit status, expected text in the output ("" for none)
    local output status
    output=$(bash "$check" "$work/$1" 2>&1)
    status=$?
    if [ "$status" != "$2" ] || { [ -n "$3" ] && [[ $output != *"$3"* ]]; }; then
        echo "FAIL $1: status $status (expected $2), output: $output"
        failures=$((failures + 1))
    fi
}

make_tree sound
expect sound 0 ""

make_tree opener
printf '#include "app/ui/gui_form.h"\n' >"$work/opener/app/ui/some_opener.cpp"
expect opener 1 "app/ui/some_opener.cpp includes app/ui/gui_form.h"

make_tree part_header
printf '#pragma once\n#include "app/ui/gui_form.h"\n' >"$work/part_header/app/ui/some_part.h"
expect part_header 1 "app/ui/some_part.h includes app/ui/gui_form.h"

# The measurement changes are a part of their own now, given the parts they apply to.
make_tree changes_view
printf '#pragma once\n#include "app/ui/gui_form.h"\n' >"$work/changes_view/app/ui/measurement_changes_view.h"
expect changes_view 1 "app/ui/measurement_changes_view.h includes app/ui/gui_form.h"

make_tree rule_layer
printf '#include "app/ui/gui_form.h"\n' >"$work/rule_layer/app/batch_run.cpp"
expect rule_layer 1 "app/batch_run.cpp includes app/ui/gui_form.h"

exit $((failures > 0))
