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

# The files exist before the provider writes to them: the wait below reads them at once.
: >"$work/provider.out"
: >"$work/provider.err"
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

# Each command is printed before it runs, as it would be typed; a failing one stops the session
# with its exit code, its own message above.
step() {
    echo
    printf '$'
    printf ' %q' "$@"
    echo
    local status=0
    "$@" || status=$?
    if [[ $status -ne 0 ]]; then
        echo "run-demo.sh: the command above failed with exit code $status" >&2
        exit "$status"
    fi
}

section() {
    echo
    echo "== $1"
}

section "The example program: discovery through the provider manager, then the catalogue"
step sorvane-catalogue --providers "${base_url}providers.xml"

export SORVANE_PROVIDERS="${base_url}providers.xml"
section "Discovery: the providers file and the services it names"
step sorvane providers

section "Content: the catalogue, a search over all pages, one item with its downloads and comments"
step sorvane categories
step sorvane search --all --pagesize 2 --sort down wallpaper
step sorvane content 1002
step sorvane comments content 1001 0

# The demo account's password comes from the environment, never from the command line.
export SORVANE_PASSWORD=demo-password
section "Content with the demo account: a vote, a comment and a download"
step sorvane --user demo vote 1002 80
step sorvane --user demo comment content 1002 0 --subject "From the demo" --message "Tried the demo store."
(cd "$work" && step sorvane download 1002 1 --output low-poly-mountains-1.3.zip)

section "Social: a person, friends, messages, the activity feed"
step sorvane person kaiaw
step sorvane friends kaiaw
step sorvane --user demo messages 0
step sorvane activities

section "Community: forums and topics, events, achievements"
step sorvane forums
step sorvane topics 1
step sorvane events
step sorvane achievements 1001

section "Build service: projects and their build jobs"
step sorvane --user demo projects
step sorvane --user demo jobs 1

section "Account data: the server's configuration, the balance, private data"
step sorvane config
step sorvane --user demo balance
step sorvane --user demo data set demo-app theme dark
step sorvane --user demo data get demo-app theme
