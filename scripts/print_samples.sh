#!/usr/bin/env bash
# Prints a sample preparation ticket, cash receipt, French labels and Arabic labels through the
# real renderers into virtual printers on 127.0.0.1; each job lands as PNG and text transcript
# under the folder given (default print-samples/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-print-samples}
build=${TAVELO_BUILD_DIR:-build-render}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVELO_BUILD_TESTS=OFF -DTAVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target print_samples
QT_QPA_PLATFORM=offscreen "$build/tools/print_samples/print_samples" "$out"
