#!/usr/bin/env bash
# Writes a PNG of every page in French and in Arabic (default folder: page-renders/), and of the
# update banner in each state and the updates screen (drawn over the tests' scripted services).
# Runs under Xvfb with Mesa's software OpenGL: the offscreen renderer drops Material's effects.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-page-renders}
build=${TAVELO_BUILD_DIR:-build-render}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVELO_BUILD_TESTS=ON -DTAVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target render_pages
# TAVELO_RENDER_EXACT=1 draws with Qt Quick's software renderer instead: the same pixels on every
# run (Mesa's OpenGL glyph textures differ by a hundred pixels or so per page between two runs), for
# comparing two builds with compare_pages; Material's shadows are left out there.
backend=
[[ ${TAVELO_RENDER_EXACT:-0} == 1 ]] && backend=software
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_BACKEND=$backend \
    xvfb-run -a -s "-screen 0 1400x900x24" "$build/tools/render_pages/render_pages" "$out"
