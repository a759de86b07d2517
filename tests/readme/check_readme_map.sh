#!/usr/bin/env bash
# Checks the README's map of the code against the tree it describes:
# - every folder named in a row of the map exists, and every unit or class named in the row is
#   there (unit: <folder>/<unit>.h or .cpp, also in its ui/ or support/ subfolder; class: declared
#   in a header below the folder);
# - every unit, class and header path named in the text after the table exists in the tree;
# - every folder with a CMakeLists.txt, except the top one, has its row;
# - the top CMakeLists.txt builds the folders in the order of the rows;
# - every #include "<folder>/..." of a folder names a folder its row's "May include" column
#   allows, read by the rules the README states: a row names only folders of rows above it;
#   "<f> and all it includes" is f and everything f's row allows, and so on down; "the C header
#   of hidlib" is hidlib/kxhid.h alone; a folder's ui/ subfolder may include what the folder
#   may, the ui/ subfolders of those folders and Qt, and the program's app/main.cpp counts as
#   app/ui; no other code includes Qt or a ui/ subfolder. tests/ and bench/ may include anything;
# - every folder of a row, except tests/ and bench/, has a README.md that lists each of its units
#   once on a line "- `<unit>` — <what it is for>", a subfolder's units with the subfolder in
#   front (`ui/g_grid`), and every unit such a line names exists.
# Usage: check_readme_map.sh <source root>. Prints each fault and exits 1 when there is one.
set -u
root=${1:?usage: check_readme_map.sh <source root>}
cd "$root" || exit 2

map=$(awk '/^## Map of the code/{on=1; next} /^## /{on=0} on' README.md)
if [[ -z $map ]]; then
    echo "README.md has no section \"## Map of the code\""
    exit 1
fi

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}

# Backticked words of a text, one per line.
ticked() { grep -o '`[^`]*`' <<<"$1" | tr -d '`'; }

has_class() {  # <name> <folder...>
    local name=$1
    shift
    grep -rqsE --include='*.h' "^(class|struct) $name( final)?( :| \\{|\$)" "$@"
}

has_unit() {  # <unit> <folder>
    local sub
    for sub in "" ui/ support/; do
        [[ -f $2/$sub$1.h || -f $2/$sub$1.cpp ]] && return 0
    done
    return 1
}

# Folders whose code may include every library.
exempt=" tests bench "

# What a row's "May include" cell allows, as " <folder> <header path> ... ", and the same with
# everything those folders allow, down to the bottom. Rows are read top down, so a folder named
# in a cell must have its row already.
declare -A allowed=() below=()
read_may_include() {  # <folder> <cell>
    local folder=$1 cell=${2//\`/} entry base
    while [[ $cell =~ ^(.*)\([^\)]*\)(.*)$ ]]; do
        cell=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
    done
    allowed[$folder]=" "
    below[$folder]=" "
    [[ $exempt == *" $folder "* ]] && return
    local -a entries
    IFS=',' read -ra entries <<<"$cell"
    for entry in "${entries[@]}"; do
        entry=${entry#"${entry%%[![:space:]]*}"}
        entry=${entry%"${entry##*[![:space:]]}"}
        entry=${entry#the }
        case $entry in
        "" | nothing) continue ;;
        "C header of hidlib") base=hidlib ;;
        *" and all it includes") base=${entry% and all it includes} ;;
        *) base=$entry ;;
        esac
        if [[ ! $base =~ ^[a-z][a-z0-9_/]*$ ]]; then
            fault "map row $folder/: cannot read \"$entry\" in its May include column"
            continue
        fi
        if [[ -z ${rows[$base]:-} ]]; then
            fault "map row $folder/ may include $base/, which has no row above it"
            continue
        fi
        case $entry in
        "C header of hidlib") allowed[$folder]+="hidlib/kxhid.h " ;;
        *" and all it includes") allowed[$folder]+="$base${below[$base]}" ;;
        *) allowed[$folder]+="$base " ;;
        esac
    done
    for entry in ${allowed[$folder]}; do
        below[$folder]+="$entry ${below[$entry]:-}"
    done
}

declare -A rows=()
order=()
while IFS='|' read -r _ folder _ _ may units _; do
    folder=${folder//[\` ]/}
    folder=${folder%/}
    read_may_include "$folder" "$may"
    rows[$folder]=1
    order+=("$folder")
    if [[ ! -d $folder ]]; then
        fault "map row names the folder $folder/, which does not exist"
        continue
    fi
    for name in $(ticked "$units"); do
        if [[ $name =~ ^[A-Z] ]]; then
            has_class "$name" "$folder" || fault "map row $folder/: no class $name in $folder/"
        else
            has_unit "$name" "$folder" || fault "map row $folder/: no unit $name in $folder/"
        fi
    done
done < <(grep '^| `' <<<"$map")

sources=$(find . -path ./.git -prune -o -path './build*' -prune -o -name '*.h' -print)
while IFS= read -r name; do
    [[ -z $name ]] && continue
    if [[ $name == */*.h ]]; then
        [[ -f $name ]] || fault "map text names $name, which does not exist"
    elif [[ $name =~ ^[A-Z][A-Za-z0-9_]*$ ]]; then
        has_class "$name" $sources || fault "map text names the class $name, declared nowhere"
    elif [[ $name =~ ^[a-z][a-z0-9_]*$ ]]; then
        grep -q "/$name\\.h\$" <<<"$sources" || fault "map text names the unit $name, which does not exist"
    fi
done < <(ticked "$(grep -v '^|' <<<"$map")")

while IFS= read -r list; do
    folder=${list#./}
    folder=${folder%/CMakeLists.txt}
    [[ $folder == CMakeLists.txt ]] && continue
    [[ -n ${rows[$folder]:-} ]] || fault "the folder $folder/ has a CMakeLists.txt but no row in the map"
done < <(find . -path ./.git -prune -o -path './build*' -prune -o -name CMakeLists.txt -print)

if [[ -f CMakeLists.txt ]]; then
    mapfile -t lines <CMakeLists.txt
    list=" ${lines[*]} "
    built=()
    if [[ $list =~ \ foreach\(folder\ ([^\)]*)\) ]]; then
        for folder in ${BASH_REMATCH[1]}; do
            [[ -n ${rows[$folder]:-} ]] && built+=("$folder")
        done
    fi
    listed=()
    for folder in "${order[@]}"; do
        [[ " ${built[*]} " == *" $folder "* ]] && listed+=("$folder")
    done
    [[ "${built[*]}" == "${listed[*]}" ]] ||
        fault "the top CMakeLists.txt builds ${built[*]}; the map's rows list them as ${listed[*]}"
fi

# The row folder a path lies in (the longest that is a prefix), or nothing, into $owner.
owner_of() {  # <path>
    owner=${1%/*}
    while [[ -z ${rows[$owner]:-} && $owner == */* ]]; do
        owner=${owner%/*}
    done
    [[ -n ${rows[$owner]:-} && $1 == */* ]] || owner=""
}

declare -A owners=()
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    file=${file#./}
    if [[ -z ${owners[$file]+set} ]]; then
        owner_of "$file"
        owners[$file]=$owner
    fi
    folder=${owners[$file]}
    [[ -z $folder || $exempt == *" $folder "* ]] && continue
    inner=${file#"$folder"/}
    in_ui=false
    [[ $inner == ui/* || $file == app/main.cpp ]] && in_ui=true
    if [[ $text =~ \<(Q[A-Za-z0-9_/]*)\> ]]; then
        $in_ui || fault "$file:$line includes <${BASH_REMATCH[1]}>: Qt belongs in $folder/ui/"
        continue
    fi
    [[ $text =~ \"([^\"]+)\" ]] || continue
    path=${BASH_REMATCH[1]}
    owner_of "$path"
    target=$owner
    [[ -z $target ]] && continue
    ui_target=false
    [[ ${path#"$target"/} == ui/* ]] && ui_target=true
    if $ui_target && ! $in_ui; then
        fault "$file:$line includes \"$path\": only a ui/ subfolder includes window code"
    elif [[ $target != "$folder" && ${allowed[$folder]} != *" $target "* &&
        ${allowed[$folder]} != *" $path "* ]]; then
        fault "$file:$line includes \"$path\", which the map row $folder/ does not allow"
    fi
done < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f \
    \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
    xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]')

# The units of a row folder: the base names of its .h, .cpp and .c files, those of subfolders with
# the subfolder in front, leaving out subfolders that have a row of their own.
units_of() {  # <folder>
    local file inner owner
    while IFS= read -r file; do
        file=${file#./}
        owner_of "$file"
        [[ $owner == "$1" ]] || continue
        inner=${file#"$1"/}
        echo "${inner%.*}"
    done < <(find "./$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print) | sort -u
}

# The units a folder's README.md lists: the first backticked word of each "- `unit` ..." line.
listed_units() {  # <readme>
    sed -nE 's/^- `([^`]+)`.*/\1/p' "$1"
}

for folder in "${order[@]}"; do
    [[ $exempt == *" $folder "* || ! -d $folder ]] && continue
    readme=$folder/README.md
    if [[ ! -f $readme ]]; then
        fault "$readme is missing: add it with the folder's job and a line per unit"
        continue
    fi
    named=$(listed_units "$readme" | sort)
    while IFS= read -r unit; do
        [[ -z $unit ]] && continue
        grep -qxF -- "$unit" <<<"$named" && continue
        fault "$readme does not list the unit $unit: add the line \"- \`$unit\` — <what it is for>\""
    done < <(units_of "$folder")
    while IFS= read -r unit; do
        [[ -z $unit ]] && continue
        [[ -f $folder/$unit.h || -f $folder/$unit.cpp || -f $folder/$unit.c ]] ||
            fault "$readme lists the unit $unit, which has no file $folder/$unit.h, .cpp or .c"
    done <<<"$named"
    while IFS= read -r unit; do
        fault "$readme lists the unit $unit more than once"
    done < <(uniq -d <<<"$named")
done

exit $((faults > 0))
