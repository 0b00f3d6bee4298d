#!/usr/bin/env bash
# Checks that the includes of the application library point down its layers: every
# `#include "folder/..."` of src/app/**/*.{h,cpp} must be allowed by the tables of docs/LAYERS.md
# (the folder's row, or a row of the exceptions naming that file and that include).
# Prints one line per include it refuses (file:line: include: reason) and exits 1 when there is any.
#
# Usage: check_layers.sh [repository root]   (default: the repository this script is in)
set -euo pipefail

root=${1:-"$(dirname "$0")/.."}
cd "$root"
map=docs/LAYERS.md
sources=src/app

[[ -f $map ]] || { echo "$map: missing" >&2; exit 1; }
[[ -d $sources ]] || { echo "$sources: missing" >&2; exit 1; }

declare -A allowed=()      # folder -> " dep dep ... "
declare -A exceptions=()   # "file include" -> 1
problems=0

complain() {
    echo "$*"
    problems=$((problems + 1))
}

# The rows of the table under the heading "## $1": the first two cells of each body row, without
# backticks, separated by a tab.
table_rows() {
    awk -v heading="## $1" '
        $0 == heading { inside = 1; rows = 0; next }
        inside && /^## / { exit }
        inside && /^\|/ {
            rows++
            if (rows <= 2) next   # the header and its separator
            n = split($0, cells, "|")
            first = cells[2]; second = cells[3]
            gsub(/[` ]/, "", first); gsub(/`/, "", second); gsub(/,/, " ", second)
            print first "\t" second
        }
    ' "$map"
}

while IFS=$'\t' read -r folder deps; do
    [[ -n $folder ]] || continue
    allowed[$folder]=" $(echo $deps) "
done < <(table_rows "Allowed includes")

while IFS=$'\t' read -r file include; do
    [[ -n $file ]] || continue
    exceptions["$sources/$file $(echo $include)"]=1
done < <(table_rows "Exceptions")

((${#allowed[@]})) || { echo "$map: no rows under \"## Allowed includes\"" >&2; exit 1; }

# Every folder of the library has a row, and every row names a folder (or "." for the files at
# the library's top).
for dir in "$sources"/*/; do
    folder=$(basename "$dir")
    [[ -v allowed[$folder] ]] || complain "$sources/$folder: folder without a row in $map"
done
for folder in "${!allowed[@]}"; do
    [[ $folder == . || -d $sources/$folder ]] || complain "$map: row for $folder, which is not a folder of $sources"
    for dep in ${allowed[$folder]}; do
        [[ -v allowed[$dep] ]] || complain "$map: $folder may include $dep, which has no row"
    done
done

# Arrows point down: the allowed includes between folders form no cycle.
pairs=$(for folder in "${!allowed[@]}"; do
    for dep in ${allowed[$folder]}; do echo "$folder $dep"; done
done)
if [[ -n $pairs ]] && ! tsort <<<"$pairs" >/dev/null 2>&1; then
    circle=$(tsort <<<"$pairs" 2>&1 >/dev/null | sed -n 's/^tsort: \([a-z0-9_.]*\)$/\1/p' | sort -u | tr '\n' ' ' || true)
    complain "$map: the allowed includes go round in a circle through: $circle"
fi

declare -A used=()
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    include=${BASH_REMATCH[1]}
    relative=${file#"$sources"/}
    if [[ $relative == */* ]]; then folder=${relative%%/*}; else folder=.; fi
    where="$file:$line: #include \"$include\""

    if [[ $include != */* ]]; then
        # By file name alone: only a file of the same folder (the library's include path would
        # otherwise let a name alone reach into ui/).
        [[ -f $(dirname "$file")/$include ]] || complain "$where: not a file of this folder; name its folder"
        continue
    fi
    target=${include%%/*}
    if [[ ! -v allowed[$target] || $target == . ]]; then
        complain "$where: names no folder of $sources"
        continue
    fi
    [[ $target == "$folder" ]] && continue
    [[ ${allowed[$folder]-} == *" $target "* ]] && continue
    if [[ -v exceptions["$file $include"] ]]; then
        used["$file $include"]=1
        continue
    fi
    others=$(echo ${allowed[$folder]-})
    complain "$where: $folder may not include $target (it may include: ${others:+${others// /, } and }its own files)"
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$sources" | sort -t: -k1,1 -k2,2n)

# An exception that no include uses any more is taken out of the map.
for exception in "${!exceptions[@]}"; do
    [[ -v used[$exception] ]] || complain "$map: exception \"${exception/ / -> }\" matches no include"
done

if ((problems)); then
    echo "$problems problem(s) with the layers of $map"
    exit 1
fi
echo "Includes follow the layers of $map."
