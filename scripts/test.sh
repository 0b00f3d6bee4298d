#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test headless; then builds the unit
# tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
jobs=$(nproc)

# Memory errors and undefined behaviour (stored numbers out of range, use after free) fail the
# run; the unit tests are enough to reach them and keep this second build short.
# Its debug information is line tables only (-g1): the reports still name file and line, and
# compiling and linking it costs less than with full debug information.
sanitize=${TAVELO_SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVELO_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake --build "$sanitize" -j "$jobs" --target unit_tests
# The installer script check reads text files and needs the whole program staged: it runs below.
(cd "$sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" -L unit -E test_windows_installer)

# Only what ctest runs is built (target test_programs): no benchmark, no tool that no test uses.
build=${TAVELO_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVELO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target test_programs
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
