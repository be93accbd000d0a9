#!/usr/bin/env bash
# Runs a program on a virtual X display of the given size, with openbox drawing the windows'
# frames as on a desktop; the display and the window manager are started here and ended after.
# Usage: under-window-manager.sh WIDTHxHEIGHT PROGRAM [ARGUMENT...]
# RAVELIND_MONITORS, when set, divides the screen into monitors before the window manager starts:
# "NAME:GEOMETRY ..." as xrandr --setmonitor takes them (a NAME that begins with "*" is the
# primary monitor), for example "*left:600/159x800/212+0+0 right:1280/339x800/212+600+0".
# RAVELIND_OPENBOX_CONFIG names another configuration of openbox in this folder than
# openbox-rc.xml.
# Exits 77 (a skip for CTest) where Xvfb or openbox is not installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
screen=$1
shift
tools=(Xvfb openbox xprop xdotool)
[[ -n "${RAVELIND_MONITORS:-}" ]] && tools+=(xrandr)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (test packages of scripts/debian-packages.txt)"
        exit 77
    fi
done
work=$(mktemp -d)
pids=()
# Ends what was started, the last first.
stop_started() {
    local index
    for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
        kill "${pids[index]}" 2>/dev/null || true
        wait "${pids[index]}" 2>/dev/null || true
    done
    pids=()
}
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and reports it on descriptor 3, so tests run side by side;
# the number is whole once its line has ended. On a loaded machine a display that many tests
# start at once can fail to come up, or go before openbox reaches it: the pair is started again,
# three times at most, each attempt's logs kept for the message.
start_display() {
    local attempt=$1
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb-$attempt.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    local waited
    for waited in $(seq 200); do
        (($(wc -l <"$work/display") > 0)) && break
        sleep 0.1
    done
    (($(wc -l <"$work/display") > 0)) || return 1
    export DISPLAY=":$(head -n 1 "$work/display")"
    openbox --sm-disable --config-file "$here/${RAVELIND_OPENBOX_CONFIG:-openbox-rc.xml}" >"$work/openbox-$attempt.log" 2>&1 &
    pids+=($!)
    # The window manager is ready once it has named its check window on the root.
    local ready=
    for waited in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && ready=yes && break
        sleep 0.1
    done
    [[ -n "$ready" ]] || return 1
    # Monitors are set while the window manager holds its connection: the server forgets them
    # when its last client leaves.
    local monitor
    for monitor in ${RAVELIND_MONITORS:-}; do
        xrandr --setmonitor "${monitor%%:*}" "${monitor#*:}" none >>"$work/xvfb-$attempt.log" 2>&1 ||
            return 1
    done
}
started=
for attempt in 1 2 3; do
    if start_display "$attempt"; then
        started=yes
        break
    fi
    stop_started
done
if [[ -z "$started" ]]; then
    echo "Xvfb and openbox did not start:"
    cat "$work"/xvfb-*.log "$work"/openbox-*.log
    exit 1
fi

mkdir -m 700 "$work/runtime"
status=0
env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" "$@" || status=$?
exit "$status"
