#!/usr/bin/env bash
# Starts the demo provider on a free port of 127.0.0.1, shows the library at work against it (the
# example client, then a short session of the sorvane command-line client) and stops the
# provider again.
#   demo/run-demo.sh [BUILD_DIR]     (default: build in the source tree)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build}
if [[ ! -d $build ]]; then
    echo "run-demo.sh: no build folder $build; build the project first" >&2
    exit 1
fi
# Absolute, since the session changes into a folder of its own for the download.
build=$(cd "$build" && pwd)
provider_bin=$build/demo/sorvane-demo-provider
catalogue_bin=$build/examples/catalogue/sorvane-catalogue
sorvane_bin=$build/tools/sorvane/sorvane

for program in "$provider_bin" "$catalogue_bin" "$sorvane_bin"; do
    if [[ ! -x $program ]]; then
        echo "run-demo.sh: $program is missing; build the project first" >&2
        exit 1
    fi
done

work=$(mktemp -d)
provider_pid=
stop_provider() {
    if [[ -n $provider_pid ]] && kill -0 "$provider_pid" 2>/dev/null; then
        kill -TERM "$provider_pid" 2>/dev/null || true
        wait "$provider_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_provider EXIT

# --exit-after is a safety net: the provider goes away even if this script is killed hard.
"$provider_bin" --port 0 --exit-after 600 >"$work/provider.out" 2>"$work/provider.err" &
provider_pid=$!

base_url=
for _ in $(seq 100); do
    base_url=$(sed -n 's|^sorvane-demo-provider listening on \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' \
        "$work/provider.out")
    [[ -n $base_url ]] && break
    if ! kill -0 "$provider_pid" 2>/dev/null; then
        echo "run-demo.sh: the demo provider did not start:" >&2
        cat "$work/provider.err" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ -z $base_url ]]; then
    echo "run-demo.sh: the demo provider did not report its port within 10 seconds" >&2
    exit 1
fi

echo "Demo provider at $base_url"
echo "Provider file: ${base_url}providers.xml"

sorvane() { "$sorvane_bin" "$@"; }
sorvane-catalogue() { "$catalogue_bin" "$@"; }

# Each step is printed before it runs, as it would be typed.
step() {
    echo
    printf '$'
    printf ' %q' "$@"
    echo
    "$@"
}

echo
echo "== The example program: discovery through the provider manager, then the catalogue"
step sorvane-catalogue --providers "${base_url}providers.xml"

echo
echo "== A session of the sorvane command-line client"
export SORVANE_PROVIDERS="${base_url}providers.xml"
step sorvane providers
step sorvane categories
step sorvane search --sort down --pagesize 5 --page 1
step sorvane content 1001
step sorvane downloads 1001
step sorvane comments content 1001 0
# The demo account's password comes from the environment, never from the command line.
export SORVANE_PASSWORD=demo-password
step sorvane --user demo comment content 1001 0 --subject "From the demo" --message "Tried the demo store."
unset SORVANE_PASSWORD
cd "$work"
step sorvane download 1001 1 --output aurora-borealis-4k.tar.gz
