#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and its programs in a default
# configuration of their own, starts the bundled demo provider on 127.0.0.1 and shows the library
# at work against it.
#   scripts/demo.sh    (build folder: build-demo, or $SORVANE_DEMO_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

# Never the folder scripts/test.sh configures: a developer build left there would hide what a
# user's build does.
build=${SORVANE_DEMO_BUILD_DIR:-build-demo}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# step NAME COMMAND...: one line for the step; its output goes to a log that is shown, in its
# last lines, only when the step fails.
step() {
    local name=$1
    shift
    echo "-- $name"
    if ! "$@" >"$logs/$name.log" 2>&1; then
        echo "demo.sh: the step '$name' failed; the last lines of its output:" >&2
        tail -n 40 "$logs/$name.log" >&2
        exit 1
    fi
}

step install scripts/install-deps.sh
step configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
step build cmake --build "$build" -j "$(nproc)"
echo "-- session"
exec demo/run-demo.sh "$build"
