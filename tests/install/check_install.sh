#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks what a user or packager gets: the program,
# the two shared libraries under their versioned names with the development links, their C
# headers and pkg-config files, the help, the desktop
# entry with its icon and file types, and the udev rule, each in its place under the prefix;
# the installed program finds its library; a C client built through pkg-config against the
# installed remote-control library runs, and the help's own example compiles; the desktop
# entry passes desktop-file-validate where that is installed.
# Usage: check_install.sh <build dir> <scratch dir> <prefix> <bindir> <libdir> <includedir>
#                         <datadir> <source dir> [client compiler flags...]
set -euo pipefail
build=$1 scratch=$2 prefix=$3 bindir=$4 libdir=$5 includedir=$6 datadir=$7 source=$8
shift 8
client_flags=("$@")

faults=0
fault() {
    echo "FAULT: $1"
    faults=$((faults + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root
DESTDIR=$root cmake --install "$build" >"$scratch/install.log"
top=$root$prefix

expected=(
    "$bindir/kelvosoft"
    "$libdir/libkxhid.so.1.0.0"
    "$libdir/libKELVO_remdriver.so.1.0.0"
    "$includedir/kxhid.h"
    "$includedir/kelvo_remdriver.h"
    "$libdir/pkgconfig/kxhid.pc"
    "$libdir/pkgconfig/kelvo_remdriver.pc"
    "$datadir/applications/kelvosoft.desktop"
    "$datadir/icons/hicolor/scalable/apps/kelvosoft.svg"
    "$datadir/mime/packages/kelvosoft.xml"
    "lib/udev/rules.d/70-kelvosoft.rules"
)
for page in "$source"/help/*.html; do
    expected+=("$datadir/kelvosoft/help/$(basename "$page")")
done
for file in "${expected[@]}"; do
    [[ -f $top/$file ]] || fault "not installed: $prefix/$file"
done
for page in "$source"/help/*.html; do
    cmp -s "$page" "$top/$datadir/kelvosoft/help/$(basename "$page")" ||
        fault "installed help page differs: $(basename "$page")"
done
[[ -x $top/$bindir/kelvosoft ]] || fault "the program is not executable"

# Each library carries its soname, under which the loader finds it, and the development link
# that -l takes; both lead to the versioned file.
for library in libkxhid libKELVO_remdriver; do
    file=$top/$libdir/$library.so.1.0.0
    [[ -f $file ]] || continue
    soname=$(objdump -p "$file" | awk '$1 == "SONAME" {print $2}')
    [[ $soname == "$library.so.1" ]] || fault "$library has the soname '$soname'"
    for link in "$library.so.1" "$library.so"; do
        [[ -L $top/$libdir/$link && $(realpath "$top/$libdir/$link") == "$(realpath "$file")" ]] ||
            fault "$link is not a link to $library.so.1.0.0"
    done
done

# The installed program takes kxhid from the installed library folder.
resolved=$(ldd "$top/$bindir/kelvosoft" | awk '$1 == "libkxhid.so.1" {print $3}')
[[ $(realpath -m "$resolved") == "$(realpath -m "$top/$libdir/libkxhid.so.1.0.0")" ]] ||
    fault "the installed program finds libkxhid.so.1 at '$resolved'"

# The udev rule opens to the seated user only the devices the program lists: each of its rules
# names a vendor and a product id.
rule=$top/lib/udev/rules.d/70-kelvosoft.rules
if [[ -f $rule ]]; then
    while IFS= read -r line; do
        [[ $line == *'ATTRS{idVendor}=="'* && $line == *'ATTRS{idProduct}=="'* ]] ||
            fault "the udev rule opens devices of any product: $line"
    done < <(grep -v '^#' "$rule" | grep 'uaccess')
fi

# The file types read as the shared MIME database reads them.
if command -v update-mime-database >/dev/null; then
    mkdir -p "$scratch/mime/packages"
    cp "$top/$datadir/mime/packages/kelvosoft.xml" "$scratch/mime/packages/"
    if update-mime-database "$scratch/mime" 2>"$scratch/mime.log"; then
        for type in kdf kds kmf kbf; do
            grep -q "application/x-${type}file:\*\.${type}\$" "$scratch/mime/globs2" ||
                fault "no file type for .$type"
        done
    else
        fault "update-mime-database refuses the file types: $(cat "$scratch/mime.log")"
    fi
fi

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$top/$datadir/applications/kelvosoft.desktop" ||
        fault "desktop-file-validate refuses the desktop entry"
else
    echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi

# A client built only through the installed pkg-config file.
export PKG_CONFIG_PATH=$top/$libdir/pkgconfig
read -r -a pc_flags <<<"$(pkg-config --cflags --libs kelvo_remdriver)"
cc -std=c11 -Wall -Werror "${client_flags[@]}" "$source/tests/install/remote_smoke.c" \
    -o "$scratch/remote_smoke" "${pc_flags[@]}" || fault "the client does not build"
if [[ -x $scratch/remote_smoke ]]; then
    LD_LIBRARY_PATH=$top/$libdir "$scratch/remote_smoke" || fault "the client failed at step $?"
    resolved=$(LD_LIBRARY_PATH=$top/$libdir ldd "$scratch/remote_smoke" |
        awk '$1 == "libKELVO_remdriver.so.1" {print $3}')
    installed=$top/$libdir/libKELVO_remdriver.so.1.0.0
    [[ $(realpath -m "$resolved") == "$(realpath -m "$installed")" ]] ||
        fault "the client took libKELVO_remdriver.so.1 from '$resolved'"
fi

# The example on the help's remote-control page builds as it stands.
sed -n '/^<pre>$/,/^<\/pre>$/p' "$source/help/remote_control.html" |
    awk 'BEGIN {n = 0} /^<pre>$/ {n++; next} /^<\/pre>$/ {next} n == 1' |
    sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' >"$scratch/help_example.c"
grep -q "KX_open" "$scratch/help_example.c" || fault "no example found on the help page"
cc -std=gnu11 -Wall -Werror "${client_flags[@]}" "$scratch/help_example.c" \
    -o "$scratch/help_example" "${pc_flags[@]}" || fault "the help's example does not build"

if ((faults > 0)); then
    echo "$faults fault(s)"
    exit 1
fi
echo "install tree complete"
