#!/bin/sh
# Runs every speed and memory measure from an existing optimised build and prints the table.
# Builds nothing:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_DEVELOPER_BUILD=ON
#   cmake --build build-release -j8
#   benchmarks/speed/run.sh build-release [--quick]
# --quick makes fewer rounds and requests: a check that every command runs, not figures.
# Each command's own output (the rounds, the absolute times) goes to the log file named at the
# end; the exit status is 1 when any target is missed or any command fails.
set -u

if [ $# -lt 1 ] || [ ! -d "$1/benchmarks/speed" ]; then
    echo "usage: $0 BUILD_FOLDER [--quick]   (a Release build with benchmarks/speed built)" >&2
    exit 2
fi
bin="$1/benchmarks/speed"
quick=${2:-}
log=$(mktemp "${TMPDIR:-/tmp}/sorvane-speed.XXXXXX")
rows=$(mktemp "${TMPDIR:-/tmp}/sorvane-speed-rows.XXXXXX")
status=0

run() {
    echo "== $*" >>"$log"
    "$@" >>"$log" 2>&1 || status=1
}

if [ "$quick" = "--quick" ]; then
    run "$bin/speed_peak" 20000 1
    run "$bin/speed_parse" 2000 20000
    run "$bin/speed_parse" --heap 2000
    run "$bin/speed_records" 1
    run "$bin/speed_get" 500 1
    run "$bin/speed_get" --qt-dispatcher 500 1
    run "$bin/speed_get" --tls http1 500 1
    run "$bin/speed_get" --tls http1 --qt-dispatcher 500 1
    run "$bin/speed_get" --tls http2 500 1
    run "$bin/speed_get" --tls http2 --qt-dispatcher 500 1
    run "$bin/speed_inflight" 1 100 1000
    run "$bin/speed_discovery" 1000
else
    run "$bin/speed_peak" 100000 5
    run "$bin/speed_parse" 10000 100000
    run "$bin/speed_parse" --heap 10000
    run "$bin/speed_records" 10
    run "$bin/speed_get"
    run "$bin/speed_get" --qt-dispatcher
    run "$bin/speed_get" --tls http1
    run "$bin/speed_get" --tls http1 --qt-dispatcher
    run "$bin/speed_get" --tls http2
    run "$bin/speed_get" --tls http2 --qt-dispatcher
    # Five rounds: the rounds of one size spread by up to a third, and the row is their medians.
    run "$bin/speed_inflight" 5
    run "$bin/speed_discovery" 1000 10000
fi

grep '^ROW | ' "$log" | sed 's/^ROW | //' >"$rows"
printf '| %-72s | %6s | %-7s | %s\n' measure ratio target ""
sed 's/^/| /' "$rows"
if grep -q '^shot .* failed\|failed\|did not\|cannot' "$log"; then
    echo "some measures failed; see the log"
    status=1
fi
echo "log: $log"
rm -f "$rows"
exit $status
