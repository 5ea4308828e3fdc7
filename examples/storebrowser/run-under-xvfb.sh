#!/usr/bin/env bash
# Runs a program on a display of its own: a fresh Xvfb server on a free display number, gone
# when the program ends. Exits 77 (a skip for CTest) when Xvfb is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed (scripts/install-deps.sh installs it): skipped"
    exit 77
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x900x24 -nolisten tcp" "$@"
