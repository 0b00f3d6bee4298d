#!/usr/bin/env bash
# Checks the Windows-only code on any machine:
#  1. compiles every Qt-free Windows source (src/**/*_win32.cpp) with the MinGW-w64 cross-compiler,
#     warnings as errors, and checks the syntax of the Qt host's Windows glue against the Qt
#     headers of this machine;
#  2. makes the executable's resource script (version resource, icon group 101, manifest) from the
#     one version text and compiles it with windres; a missing icon or manifest must fail that step;
#  3. builds the Qt-free unit tests (tests/win32/test_*.cpp), linked with every Windows source and
#     the resources, and runs them under Wine in a throw-away Wine prefix (one wineboot per run).
# Exit code: 0 all passed, 1 a failure, 2 a tool is missing, 77 everything compiled but wine64 is
# not installed (or WINE is set empty), so the tests were not run (ctest shows the test as skipped).
# TAVELO_VERSION_TEXT overrides the version text read from the top-level CMakeLists.txt.
set -u

cd "$(dirname "$0")/.."
compiler="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
windres="${MINGW_WINDRES:-x86_64-w64-mingw32-windres}"
cmake="${CMAKE_COMMAND:-cmake}"
for tool in "$compiler" "$windres" "$cmake"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check_win32: $tool not found (Debian: g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64, cmake)" >&2
        exit 2
    fi
done

# WINE names the Wine loader; set but empty, the tests are compiled and not run.
wine="${WINE-$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2>/dev/null || true)}"
work="$(mktemp -d -t tavelo-win32.XXXXXX)"
cleanup() {
    if [ -n "$wine" ] && [ -d "$work/wineprefix" ]; then
        WINEPREFIX="$work/wineprefix" "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

flags=(-std=c++20 -Wall -Wextra -Werror -O1 -I src/app -I src/host)

# 1. Every Windows source, compiled once; the tests link these objects.
mkdir -p "$work/objects"
objects=()
checked=0
failed=0
while IFS= read -r -d '' source; do
    echo "$source"
    object="$work/objects/$checked.o"
    if "$compiler" "${flags[@]}" -c "$source" -o "$object"; then
        objects+=("$object")
    else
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

# 1b. The Qt host's Windows glue (src/host/windows_host.cpp) needs Qt for Windows, which is not
# here; its syntax is checked with MinGW against this machine's Qt headers instead.
qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
if [ -n "$qt_headers" ] && [ -d "$qt_headers/QtCore" ]; then
    echo src/host/windows_host.cpp
    # -Wno-attributes: the Linux headers declare Qt's functions without dllimport.
    if ! "$compiler" "${flags[@]}" -Wno-attributes -fsyntax-only -DUNICODE -I "$qt_headers" \
        -I "$qt_headers/QtCore" -I "$qt_headers/QtGui" src/host/windows_host.cpp; then
        echo "check_win32: src/host/windows_host.cpp failed the syntax check" >&2
        exit 1
    fi
else
    echo "check_win32: no Qt headers (qmake6), src/host/windows_host.cpp not checked"
fi

# 2. The executable's resources, made the way the Windows build makes them.
version="${TAVELO_VERSION_TEXT:-$(sed -n 's/^set(TAVELO_VERSION_TEXT "\([^"]*\)".*/\1/p' CMakeLists.txt)}"
if [ -z "$version" ]; then
    echo "check_win32: no TAVELO_VERSION_TEXT definition in CMakeLists.txt" >&2
    exit 1
fi
resources_script=packaging/windows/WindowsResources.cmake
if ! "$cmake" -DOUTPUT_DIR="$work/resources" -DVERSION_TEXT="$version" -P "$resources_script" \
    || ! "$windres" -O coff "$work/resources/tavelo.rc" -o "$work/resources.o"; then
    echo "check_win32: the resource script for version $version failed to build" >&2
    exit 1
fi
if "$cmake" -DOUTPUT_DIR="$work/no-icon" -DVERSION_TEXT="$version" -DICON_FILE="$work/missing.ico" \
    -P "$resources_script" >/dev/null 2>&1; then
    echo "check_win32: resources were made without an icon; a missing icon must fail the build" >&2
    exit 1
fi
mkdir -p "$work/no-manifest"
sed "s|$work/resources/tavelo.exe.manifest|$work/no-manifest/tavelo.exe.manifest|" "$work/resources/tavelo.rc" \
    >"$work/no-manifest/tavelo.rc"
if "$windres" -O coff "$work/no-manifest/tavelo.rc" -o "$work/no-manifest/resources.o" 2>/dev/null; then
    echo "check_win32: the resource script compiled without its manifest; that must fail the build" >&2
    exit 1
fi
echo "check_win32: resources of version $version compiled"

# 3. Qt-free unit tests of the Windows code.
tests=()
for test in tests/win32/test_*.cpp; do
    [ -e "$test" ] || continue
    exe="$work/$(basename "$test" .cpp).exe"
    echo "$test"
    if ! "$compiler" "${flags[@]}" -static -DTAVELO_EXPECTED_VERSION_TEXT="\"$version\"" \
        -o "$exe" "$test" "${objects[@]}" "$work/resources.o" \
        -lcrypt32 -lbcrypt -ldwmapi -lversion -lgdi32 -lshell32 -lws2_32 -lsetupapi; then
        echo "check_win32: $test failed to build" >&2
        exit 1
    fi
    tests+=("$exe")
done

if [ -z "$wine" ]; then
    echo "check_win32: SKIPPED: wine64 is not installed (Debian: wine64), so the ${#tests[@]} Windows" \
        "test programs were compiled but not run"
    exit 77
fi

# A prefix of its own: the tests write registry values that must never reach the user's ~/.wine.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TAVELO_WIN32_SCRATCH_PREFIX=1
unset DISPLAY WAYLAND_DISPLAY
# The first start of a prefix takes a minute or more on a busy machine.
if ! timeout 900 "$wine" wineboot --init >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log" >&2
    echo "check_win32: wineboot did not finish within 15 minutes" >&2
    exit 1
fi
for exe in "${tests[@]}"; do
    echo "wine $(basename "$exe")"
    if ! timeout 600 "$wine" "$exe"; then
        echo "check_win32: $(basename "$exe") failed under Wine" >&2
        exit 1
    fi
done
echo "check_win32: ${#tests[@]} test programs passed under Wine"
