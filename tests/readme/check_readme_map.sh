#!/usr/bin/env bash
# Checks the README's map of the code against the tree it describes:
# - every folder named in a row of the map exists, and every unit or class named in the row is
#   there (unit: <folder>/<unit>.h or .cpp, also in its ui/ or support/ subfolder; class: declared
#   in a header below the folder);
# - every unit, class and header path named in the text after the table exists in the tree;
# - every folder with a CMakeLists.txt, except the top one, has its row.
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

declare -A rows=()
while IFS= read -r row; do
    folder=$(cut -d'|' -f2 <<<"$row" | tr -d '` ')
    folder=${folder%/}
    units=$(cut -d'|' -f6 <<<"$row")
    rows[$folder]=1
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

exit $((faults > 0))
