#!/usr/bin/env bash
# Makes the Debian package from a built tree (default build/) and checks it as a user's machine
# would take it: its fields and contents, the desktop entry and the AppStream metainfo through
# their validators, whether apt would install it here, and that the packaged program opens its
# window on a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one package, got: ${debs[*]}"
deb=${debs[0]}

# Fields. The library dependencies come from dpkg-shlibdeps, so they name the program's links.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ "$(dpkg-deb -f "$deb" Package)" == ravelind ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 fonts-liberation2; do
    [[ ", $depends," == *", $dependency "* || ", $depends," == *", $dependency,"* ]] ||
        fail "Depends lacks $dependency: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == qt6-translations-l10n ]] || fail "Recommends"

# Contents: exactly the program and its desktop files; no test, benchmark or build tool.
dpkg-deb -x "$deb" "$work/root"
expected="./usr/bin/ravelind
./usr/share/applications/ravelind.desktop
./usr/share/icons/hicolor/256x256/apps/ravelind.png
./usr/share/icons/hicolor/32x32/apps/ravelind.png
./usr/share/icons/hicolor/scalable/apps/ravelind.svg
./usr/share/metainfo/org.ravelind.Ravelind.metainfo.xml"
contents=$(cd "$work/root" && find . ! -type d | LC_ALL=C sort)
[[ "$contents" == "$expected" ]] || fail "contents differ:"$'\n'"$contents"

# The PNG header holds width and height as big-endian 32-bit numbers at bytes 16 to 23.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
icons=$work/root/usr/share/icons/hicolor
[[ "$(png_size "$icons/32x32/apps/ravelind.png")" == 32x32 ]] || fail "32x32 icon size"
[[ "$(png_size "$icons/256x256/apps/ravelind.png")" == 256x256 ]] || fail "256x256 icon size"
grep -q 'viewBox="0 0 32 32"' "$icons/scalable/apps/ravelind.svg" || fail "scalable icon"

desktop=$work/root/usr/share/applications/ravelind.desktop
metainfo=$work/root/usr/share/metainfo/org.ravelind.Ravelind.metainfo.xml
desktop-file-validate "$desktop"
appstreamcli validate --no-net --strict "$metainfo"
# What the validators do not see: the entries name files that the package holds.
[[ "$(sed -n 's/^Exec=//p' "$desktop")" == ravelind ]] || fail "Exec is not the program"
[[ "$(sed -n 's/^Icon=//p' "$desktop")" == ravelind ]] || fail "Icon is not the theme icon"
grep -q '<launchable type="desktop-id">ravelind.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch ravelind.desktop"

# apt resolves the dependencies against this machine's packages without installing anything.
apt-get install --simulate -q "$deb" >"$work/apt.log" || {
    cat "$work/apt.log" >&2
    fail "apt would not install the package"
}
grep -q '^Inst ravelind ' "$work/apt.log" || fail "apt simulation did not install ravelind"

# The packaged program on a virtual display: its window must be shown while the program runs.
# Xvfb picks a free display number and reports it on descriptor 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -m 700 "$work/runtime"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    "$work/root/usr/bin/ravelind" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
shown=
for _ in $(seq 150); do
    kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
    if xwininfo -name Ravelind >"$work/window" 2>/dev/null &&
        grep -q 'Map State: IsViewable' "$work/window"; then
        shown=yes
        break
    fi
    sleep 0.1
done
[[ -n "$shown" ]] || fail "no window named Ravelind was shown"
window=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' "$work/window")
# The desktop matches a window to its entry by the window's class.
xprop -id "$window" WM_CLASS | grep -q '"ravelind"' || fail "window class is not ravelind"
kill -0 "$program" 2>/dev/null || fail "the program ended after showing its window"
echo "package test: $(basename "$deb") passed"
