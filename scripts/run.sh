#!/usr/bin/env bash
# Installs the dependencies, builds the terminal and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
build=${TAVELO_BUILD_DIR:-build-demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELO_BUILD_TESTS=OFF -DTAVELO_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target tavelo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the terminal in a virtual X server (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/src/host/tavelo" "$@"
fi
exec "$build/src/host/tavelo" "$@"
