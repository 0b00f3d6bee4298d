#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
build=${TAVELO_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
