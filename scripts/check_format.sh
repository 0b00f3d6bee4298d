#!/usr/bin/env bash
# Checks that every C++ source of the repository (src, tests, tools, bench) is laid out as
# .clang-format says: prints the files clang-format would change and exits 1 when there is any.
# To lay a file out: clang-format -i FILE.
#
# Usage: check_format.sh [repository root] [clang-format program]
set -euo pipefail

root=${1:-"$(dirname "$0")/.."}
program=${2:-clang-format}
cd "$root"
command -v "$program" >/dev/null || { echo "$program: not found" >&2; exit 1; }

# One clang-format for all the files: it names each place it would change as
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
report=$(find src tests tools bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 "$program" --dry-run --Werror --style=file 2>&1 >/dev/null) && status=0 || status=$?
files=$(grep -o '^[^:]*:[0-9]*:[0-9]*: error: code should be clang-formatted' <<<"$report" | cut -d: -f1 | sort -u || true)
if [[ -n $files ]]; then
    sed 's/$/: not laid out as .clang-format says/' <<<"$files"
    echo "$(wc -l <<<"$files") file(s) to lay out (clang-format -i FILE)"
    exit 1
fi
if [[ $status -ne 0 ]]; then
    echo "$report"
    exit 1
fi
