#!/usr/bin/env bash
# One fuzz target's smoke (a CTest test): every regression input once, then SECONDS of fuzzing
# with a fixed seed from its seeds, the regressions and a fresh corpus in WORKDIR.
# Usage: fuzz/smoke.sh BINARY NAME SECONDS WORKDIR
set -euo pipefail
binary=$1 name=$2 seconds=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work/corpus"
options=(-timeout=2 -rss_limit_mb=2048 -max_len=16384 -dict="$here/ocs.dict"
    -artifact_prefix="$work/")

if [ -d "$here/regressions/$name" ] && [ -n "$(ls -A "$here/regressions/$name")" ]; then
    echo "== replaying $here/regressions/$name"
    "$binary" "${options[@]}" "$here/regressions/$name"/*
fi

dirs=("$work/corpus")
for dir in "$here/seeds/$name" "$here/regressions/$name"; do
    [ -d "$dir" ] && dirs+=("$dir")
done
exec "$binary" "${options[@]}" -seed=1 -max_total_time="$seconds" -print_final_stats=1 \
    "${dirs[@]}"
