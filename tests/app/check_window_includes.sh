#!/usr/bin/env bash
# The main window's header app/ui/gui_form.h is included only by the window's own files
# (app/ui/gui_form*) and the program entry (app/main.cpp). The parts the window composes and
# the openers it installs are handed the pieces they work on (app/ui/main_window_parts.h), so
# no loop of files runs through the window. Tests and benchmarks may drive the whole window.
# Usage: check_window_includes.sh <source root>. Exit 1 names each file that breaks the rule.
set -u
root=${1:?usage: check_window_includes.sh <source root>}
[ -d "$root/app" ] || { echo "no app/ folder under '$root'"; exit 2; }
status=0
while IFS= read -r file; do
    relative=${file#"$root"/}
    case $relative in
        app/ui/gui_form*.h | app/ui/gui_form*.cpp) continue ;;
        app/main.cpp) continue ;;
    esac
    echo "$relative includes app/ui/gui_form.h: hand it the parts it works on" \
        "(app/ui/main_window_parts.h) instead of the main window"
    status=1
done < <(grep -rlE --include='*.h' --include='*.cpp' '^#include "app/ui/gui_form\.h"' "$root/app" |
    sort)
exit $status
