#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12, if it is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev nginx-light)
# The format check of scripts/test.sh.
packages+=(clang-format)
# The API reference (the docs target, which scripts/test.sh builds with warnings as errors).
packages+=(doxygen)
# The streaming XML parser the built-in records are read on (a private dependency of the library).
packages+=(libxml2-dev)
# The time zones the suites that run again under a local zone with clock changes set.
packages+=(tzdata)
# The fuzz targets: clang and the compiler runtime that holds libFuzzer and the sanitizers.
packages+=(clang libclang-rt-dev)
# The keychain platform plugin (qtkeychain) and its suite: a private D-Bus session bus with a
# gnome-keyring daemon of its own, and secret-tool to read what the plugin stored.
packages+=(qtkeychain-qt6-dev gnome-keyring dbus dbus-bin libsecret-tools)
# The Qt Quick store browser: Qt Quick with the QML modules its pages import, the SVG image
# plugin for the demo store's previews, and Xvfb (with xauth for xvfb-run) for its test.
packages+=(qt6-declarative-dev qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtquick-window libqt6svg6 xvfb xauth)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    # The tests start nginx themselves on a port of their own: keep the package from starting
    # the system's nginx on port 80 while it installs.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
        $sudo chmod +x "$policy"
        trap '$sudo rm -f "$policy"' EXIT
    fi
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
