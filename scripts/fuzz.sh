#!/usr/bin/env bash
# Runs the fuzz targets long, on demand: scripts/fuzz.sh SECONDS [TARGET ...]
# Each target (all of them by default) fuzzes for SECONDS with AddressSanitizer and
# UndefinedBehaviorSanitizer, growing its corpus under fuzz/corpus/ (not in git). At the end a
# table gives executions, speed, slowest input and findings per target. A crash, leak, timeout
# or out-of-memory input is copied to fuzz/regressions/TARGET/, which the smoke tests replay:
# fix the fault, keep the input. FUZZ_JOBS targets run at once (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET ...]}
shift
build=${SORVANE_FUZZ_BUILD_DIR:-build-fuzz}
parallel=${FUZZ_JOBS:-4}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSORVANE_FUZZ=ON -DSORVANE_DEVELOPER_BUILD=ON \
    -DSORVANE_BUILD_DEMO=OFF -DSORVANE_BUILD_TOOLS=OFF -DSORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j 8

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in "$build"/fuzz/fuzz_*; do
        [ -x "$binary" ] && [ -f "$binary" ] && targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
    done
fi

logs=fuzz/logs
mkdir -p "$logs"
run() {
    local name=$1
    local corpus=fuzz/corpus/$name artifacts=fuzz/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    local dirs=("$corpus")
    for dir in "fuzz/seeds/$name" "fuzz/regressions/$name"; do
        [ -d "$dir" ] && dirs+=("$dir")
    done
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -max_len=16384 -dict=fuzz/ocs.dict -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "${dirs[@]}" >"$logs/$name.log" 2>&1 || true
    if [ -n "$(ls -A "$artifacts")" ]; then
        mkdir -p "fuzz/regressions/$name"
        cp "$artifacts"/* "fuzz/regressions/$name/"
    fi
}

running=0
for name in "${targets[@]}"; do
    run "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

printf '%-20s %14s %10s %12s %s\n' target executions "exec/s" "slowest (s)" findings
status=0
for name in "${targets[@]}"; do
    log=$logs/$name.log
    stat() { grep -o "stat::$1: *[0-9]*" "$log" | tail -1 | grep -o '[0-9]*$' || echo '?'; }
    findings=$(ls fuzz/artifacts/"$name" 2>/dev/null | wc -l)
    [ "$findings" -eq 0 ] || status=1
    printf '%-20s %14s %10s %12s %s\n' "$name" "$(stat number_of_executed_units)" \
        "$(stat average_exec_per_sec)" "$(stat slowest_unit_time_sec)" "$findings"
done
exit $status
