#!/usr/bin/env bash
# The main job: builds the library and its programs, starts the bundled demo provider on
# 127.0.0.1 and shows the library at work against it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${SORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
exec demo/run-demo.sh "$build"
