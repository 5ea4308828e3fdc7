#!/usr/bin/env bash
# keyring-session.sh COMMAND [ARGUMENTS...]
# Runs the command in a private D-Bus session bus with a gnome-keyring daemon of its own, unlocked
# with an empty password, whose keyrings live in a temporary home: nothing of the user's own
# session or keyring is touched. Exits 77 (CTest's SKIP) when the bus or the daemon cannot start.
set -u

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

home=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/data" "$home/cache"
chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

dbus-run-session -- bash -c '
    if ! started=$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets 2>&1); then
        echo "SKIP: gnome-keyring-daemon did not start: $started"
        exit 77
    fi
    eval "$(printf "%s\n" "$started" | grep "^GNOME_KEYRING_CONTROL=")"
    export GNOME_KEYRING_CONTROL
    # The daemon claims the Secret Service name on the bus once it serves it.
    for _ in $(seq 100); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; then
            exec "$@"
        fi
        sleep 0.1
    done
    echo "SKIP: the keyring daemon never served org.freedesktop.secrets"
    exit 77
' keyring-session "$@"
