#!/bin/sh
# The sorvane program at scale: the cost per provider of a large providers file, and the peak
# memory of `sorvane download` against curl's for a large file from the local server.
#   benchmarks/cli/run.sh BUILD_FOLDER [MEGABYTES]   (default 100)
# curl is installed from Debian's packages when it is missing (as root), for this measure only.
set -eu
if [ $# -lt 1 ] || [ ! -x "$1/benchmarks/cli/bench_cli" ]; then
    echo "usage: $0 BUILD_FOLDER [MEGABYTES]   (a build with bench_cli and sorvane)" >&2
    exit 2
fi
if ! command -v curl >/dev/null 2>&1; then
    apt-get install -y --no-install-recommends curl >/dev/null
fi
exec "$1/benchmarks/cli/bench_cli" "$1/tools/sorvane/sorvane" "$(command -v curl)" \
    "${2:-100}"
