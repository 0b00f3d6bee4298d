#!/usr/bin/env bash
# Compiles the Qt-free Windows spooler and its unit test with the MinGW cross-compiler, and runs
# the test under Wine when Wine is installed (otherwise the compile check alone).
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
out=${TAVELO_BUILD_DIR:-build}/win32
mkdir -p "$out"

# Static runtime, so the test runs under Wine without MinGW's DLLs beside it.
"$cxx" -std=c++20 -Wall -Wextra -Werror -O1 -static -Isrc/app \
    -o "$out/test_windows_spooler_win32.exe" \
    tests/win32/test_windows_spooler_win32.cpp \
    src/app/printing/windows_spooler_win32.cpp
echo "compiled $out/test_windows_spooler_win32.exe"

wine=$(command -v wine64 || command -v wine || true)
if [ -n "$wine" ]; then
    WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/$out/wineprefix} "$wine" "$out/test_windows_spooler_win32.exe"
else
    echo "wine not found: the test was compiled, not run"
fi
