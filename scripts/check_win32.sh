#!/usr/bin/env bash
# Compiles every Qt-free Windows source (src/**/*_win32.cpp) with the MinGW-w64 cross-compiler,
# warnings as errors, so Windows-only code is checked on any machine. Exits non-zero on any error.
set -u

cd "$(dirname "$0")/.."
compiler="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "check_win32: $compiler not found (Debian: g++-mingw-w64-x86-64)" >&2
    exit 2
fi

objects="$(mktemp -d)"
trap 'rm -rf "$objects"' EXIT

checked=0
failed=0
while IFS= read -r -d '' source; do
    echo "$source"
    if ! "$compiler" -std=c++20 -Wall -Wextra -Werror -I src/app -c "$source" -o "$objects/check.o"; then
        failed=$((failed + 1))
    fi
    checked=$((checked + 1))
done < <(find src -name '*_win32.cpp' -print0 | sort -z)

if [ "$checked" -eq 0 ]; then
    echo "check_win32: no *_win32.cpp files found" >&2
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    echo "check_win32: $failed of $checked files failed" >&2
    exit 1
fi
echo "check_win32: $checked files compiled"

# Qt-free unit tests of the Windows code: linked statically with every Windows source, and run
# under Wine where it is installed.
wine=$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2>/dev/null || true)
for test in tests/win32/test_*.cpp; do
    [ -e "$test" ] || continue
    exe="$objects/$(basename "$test" .cpp).exe"
    echo "$test"
    if ! "$compiler" -std=c++20 -Wall -Wextra -Werror -O1 -static -I src/app -o "$exe" "$test" \
        $(find src -name '*_win32.cpp' | sort) -lcrypt32 -lbcrypt; then
        echo "check_win32: $test failed to build" >&2
        exit 1
    fi
    if [ -n "$wine" ]; then
        WINEDEBUG=-all WINEPREFIX="$objects/wineprefix" "$wine" "$exe" || { echo "check_win32: $test failed under Wine" >&2; exit 1; }
    else
        echo "check_win32: wine not found, $test compiled but not run"
    fi
done
