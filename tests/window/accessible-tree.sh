#!/usr/bin/env bash
# What a screen reader reads of the window, through AT-SPI as Orca reads it, in a D-Bus
# session of its own. Run by under-window-manager.sh.
# Usage: accessible-tree.sh PROGRAM
# Exits 77 (a skip for CTest) where D-Bus, AT-SPI or its Python binding is not installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
if [[ -z "${RAVELIND_BUS_SESSION:-}" ]]; then
    if ! command -v dbus-run-session >/dev/null; then
        echo "SKIP: dbus-run-session (dbus-daemon) is not installed"
        exit 77
    fi
    exec env RAVELIND_BUS_SESSION=1 dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
# Debian's own interpreter, which holds the binding, whatever python3 comes first in PATH.
python=/usr/bin/python3
if [[ ! -x "$launcher" ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: AT-SPI (at-spi2-core) or its binding (python3-pyatspi) is not installed"
    exit 77
fi
pids=()
cleanup() {
    local index
    for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
        kill "${pids[index]}" 2>/dev/null || true
        wait "${pids[index]}" 2>/dev/null || true
    done
}
trap cleanup EXIT
"$launcher" --launch-immediately &
pids+=($!)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" &
pids+=($!)
"$python" "$here/accessible_tree.py"
