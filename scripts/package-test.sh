#!/usr/bin/env bash
# Makes the Debian packages from a built tree (default build/) and checks each as a distribution
# and a user's machine would take it: lintian with no error and no warning, its fields, its
# copyright, changelog and manual pages, whether apt would install it here, and then what each
# package holds of its own (check_PACKAGE below; for the window: its files, the validators of
# the desktop entry and the metainfo, and the packaged program's window on a virtual X display;
# for the command line: its files, no Qt, and the packaged program's runs). A tree with the
# window makes both packages; then a tree without the window is built from the same sources,
# whose packages must be the command line's alone, checked the same way.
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

# cached TREE NAME: the value of the cache variable NAME of the build tree TREE.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

version=$(cached "$build" CMAKE_PROJECT_VERSION)
source_package=$(cached "$build" CMAKE_PROJECT_NAME)
architecture=$(dpkg --print-architecture)

# The PNG header holds width and height as big-endian 32-bit numbers at bytes 16 to 23.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }

# has_dependency FIELD NAME: whether the comma-separated FIELD names the package NAME.
has_dependency() { [[ ", $1," == *", $2 "* || ", $1," == *", $2,"* ]]; }

# What every package must pass. A package whose name has no check_NAME function fails.
# check_package DEB FOLDER: FOLDER is where the package is unpacked.
check_package() {
    local deb=$1 tree=$2 package source
    package=$(dpkg-deb -f "$deb" Package)
    echo "package test: checking $package"
    [[ "$(basename "$deb")" == "${package}_${version}_${architecture}.deb" ]] ||
        fail "file name $(basename "$deb")"
    [[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "$package: version is not $version"
    declare -F "check_${package//-/_}" >/dev/null || fail "$package: no checks for this package"
    # Every package is built from the one source, whose name a package of another name carries.
    source=$(dpkg-deb -f "$deb" Source)
    [[ "${source:-$package}" == "$source_package" ]] ||
        fail "$package: source is '${source:-$package}', not $source_package"

    # Tags of every level are shown; an error or a warning fails. An override would have to sit
    # in the package with its reason beside it.
    if ! lintian --fail-on error,warning --display-info --pedantic "$deb" \
        >"$work/lintian-$package.log" 2>&1; then
        cat "$work/lintian-$package.log" >&2
        fail "$package: lintian found errors or warnings"
    fi
    grep -E '^[A-Z]: ' "$work/lintian-$package.log" || true

    dpkg-deb -x "$deb" "$tree"
    local doc=$tree/usr/share/doc/$package
    [[ -f "$doc/copyright" ]] || fail "$package: no copyright file"
    grep -q '^License: Expat$' "$doc/copyright" || fail "$package: copyright does not name the licence"
    # The changelog is the source's; its first entry is this version's release.
    zcat "$doc/changelog.gz" | head -n 1 | grep -q "^$source_package ($version) " ||
        fail "$package: changelog does not start with $source_package ($version)"
    local released
    released=$(zcat "$doc/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
    [[ -n "$released" ]] && released=$(date -u -d "$released" +%F) ||
        fail "$package: the changelog's entry has no date"
    # Every program has its manual page, dated as the release rather than the build, and man
    # reads it without a complaint.
    for program in "$tree"/usr/bin/*; do
        [[ -e "$program" ]] || continue  # a package without programs
        local name page complaints
        name=$(basename "$program")
        page=$tree/usr/share/man/man1/$name.1.gz
        [[ -f "$page" ]] || fail "$package: no manual page for $name"
        [[ "$(zcat "$page" | sed -n 's/^\.TH //p')" == "\"$name\" \"1\" \"$released\"" ]] ||
            fail "$package: manual page of $name is not dated $released"
        complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [[ -z "$complaints" ]] || fail "$package: manual page: $complaints"
    done

    # apt resolves the dependencies against this machine's packages without installing anything.
    apt-get install --simulate -q "$deb" >"$work/apt-$package.log" || {
        cat "$work/apt-$package.log" >&2
        fail "apt would not install $package"
    }
    grep -q "^Inst $package " "$work/apt-$package.log" || fail "apt simulation did not install $package"

    "check_${package//-/_}" "$deb" "$tree"
    echo "package test: $(basename "$deb") passed"
}

check_ravelind() {
    local deb=$1 tree=$2
    # The library dependencies come from dpkg-shlibdeps, so they name the program's links.
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 fonts-liberation2; do
        has_dependency "$depends" "$dependency" || fail "Depends lacks $dependency: $depends"
    done
    # The window reads its sources as stored; only the command line links the decompressors.
    [[ ! "$depends" =~ libisal|liblzma|libbz2|libzstd ]] ||
        fail "Depends names a decompression library: $depends"
    ! readelf -d "$tree/usr/bin/ravelind" | grep -Eq 'NEEDED.*(libisal|liblzma|libbz2|libzstd)' ||
        fail "the window's program links a decompression library"
    [[ "$(dpkg-deb -f "$deb" Recommends)" == qt6-translations-l10n ]] || fail "Recommends"

    # Contents: exactly the program and its desktop files; no test, benchmark or build tool.
    local expected contents
    expected="./usr/bin/ravelind
./usr/share/applications/ravelind.desktop
./usr/share/doc/ravelind/changelog.gz
./usr/share/doc/ravelind/copyright"
    for size in 128 16 256 32 48 64; do
        expected+=$'\n'"./usr/share/icons/hicolor/${size}x${size}/apps/ravelind.png"
    done
    expected+="
./usr/share/icons/hicolor/scalable/apps/ravelind.svg
./usr/share/man/man1/ravelind.1.gz
./usr/share/metainfo/org.ravelind.Ravelind.metainfo.xml"
    contents=$(cd "$tree" && find . ! -type d | LC_ALL=C sort)
    [[ "$contents" == "$expected" ]] || fail "contents differ:"$'\n'"$contents"

    local icons=$tree/usr/share/icons/hicolor
    for size in 16 32 48 64 128 256; do
        [[ "$(png_size "$icons/${size}x${size}/apps/ravelind.png")" == "${size}x${size}" ]] ||
            fail "${size}x${size} icon size"
    done
    grep -q 'viewBox="0 0 32 32"' "$icons/scalable/apps/ravelind.svg" || fail "scalable icon"

    local desktop=$tree/usr/share/applications/ravelind.desktop
    local metainfo=$tree/usr/share/metainfo/org.ravelind.Ravelind.metainfo.xml
    desktop-file-validate "$desktop"
    appstreamcli validate --no-net --strict "$metainfo"
    # What the validators do not see: the entries name files that the package holds.
    [[ "$(sed -n 's/^Exec=//p' "$desktop")" == ravelind ]] || fail "Exec is not the program"
    [[ "$(sed -n 's/^Icon=//p' "$desktop")" == ravelind ]] || fail "Icon is not the theme icon"
    grep -q '<launchable type="desktop-id">ravelind.desktop</launchable>' "$metainfo" ||
        fail "metainfo does not launch ravelind.desktop"
    # The release's date as the changelog and the manual pages give it ($released of check_package).
    grep -q "<release version=\"$version\" date=\"$released\"" "$metainfo" ||
        fail "metainfo has no release $version of $released"

    # A minimal install has only the fonts of the packages the window's depends on; the window,
    # its dialogs and boxes are drawn in the design's substitute face (DesignFaceSubstitutes in
    # components/Controls.cpp), which must be among them: fontconfig's sans-serif there is
    # Liberation Mono. The window is then shown with those fonts alone.
    local fonts_conf=$work/dependency-fonts.conf package folders=() face
    for package in $(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//'); do
        while read -r folder; do folders+=("$folder"); done < <(
            dpkg -L "$package" 2>/dev/null | grep -E '\.(ttf|otf)$' | xargs -r -n1 dirname | sort -u)
    done
    ((${#folders[@]} > 0)) || fail "no dependency of the window's package holds a font"
    {
        echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        printf '  <dir>%s</dir>\n' "${folders[@]}"
        echo "  <cachedir>$work/font-cache</cachedir>"
        echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
        echo '</fontconfig>'
    } >"$fonts_conf"
    face=$(FONTCONFIG_FILE=$fonts_conf fc-match -f '%{family}' 'Liberation Sans')
    [[ "$face" == "Liberation Sans" ]] ||
        fail "the window's face is not among its dependencies' fonts (fontconfig gives $face)"
    FONTCONFIG_FILE=$fonts_conf check_window_on_x "$tree/usr/bin/ravelind"
}

check_ravelind_extract() {
    local deb=$1 tree=$2 program=$2/usr/bin/ravelind-extract
    # Only the libraries that dpkg-shlibdeps reads off the program: no Qt, no font, nothing a
    # display needs. Each dependency holds one of the libraries the program links.
    local depends needed
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "${depends,,}" != *qt* ]] || fail "Depends names Qt: $depends"
    for dependency in libc6 libstdc++6; do
        has_dependency "$depends" "$dependency" || fail "Depends lacks $dependency: $depends"
    done
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
    local dependency
    while read -r dependency; do
        dpkg -L "${dependency%% *}" | awk -F/ -v needed=" $needed" \
            'index(needed, " " $NF " ") {found = 1} END {exit !found}' ||
            fail "Depends names $dependency, which holds none of the program's libraries ($needed)"
    done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
    [[ -z "$(dpkg-deb -f "$deb" Recommends)" ]] || fail "ravelind-extract recommends something"

    local expected contents
    expected="./usr/bin/ravelind-extract
./usr/share/bash-completion/completions/ravelind-extract
./usr/share/doc/ravelind-extract/changelog.gz
./usr/share/doc/ravelind-extract/copyright
./usr/share/locale/de/LC_MESSAGES/ravelind-extract.mo
./usr/share/man/man1/ravelind-extract.1.gz"
    contents=$(cd "$tree" && find . ! -type d | LC_ALL=C sort)
    [[ "$contents" == "$expected" ]] || fail "contents differ:"$'\n'"$contents"

    # The packaged program runs as installed: its version, and one record from standard input
    # to standard output by each method (the column method drops the position and the blocks'
    # separating columns, the filter every space and digit).
    [[ "$("$program" --version)" == "ravelind-extract $version" ]] ||
        fail "ravelind-extract --version: $("$program" --version 2>&1)"
    printf '%s\n' \
        "LOCUS       TEST                      64 aa            linear   UNA 31-DEC-2026" \
        "DEFINITION  A record of two sequence lines." \
        "ORIGIN      " \
        "        1 mkvlaagtrs pqwertyvnm likhgdeacf mkvlaagtrs pqwertyvnm likhgdeacf" \
        "       61 mkwy" \
        "//" >"$work/record"
    printf '%s' mkvlaagtrspqwertyvnmlikhgdeacfmkvlaagtrspqwertyvnmlikhgdeacfmkwy >"$work/expected"
    # Its catalogs where the package put them, found from where the program is.
    LC_ALL=C.UTF-8 LANGUAGE=de "$program" --help | grep -q '^Aufruf: ravelind-extract ' ||
        fail "ravelind-extract --help is not German under LANGUAGE=de"
    for method in column filter; do
        "$program" --method "$method" - <"$work/record" >"$work/chain" 2>"$work/errors" ||
            fail "ravelind-extract -m $method - failed: $(cat "$work/errors")"
        cmp -s "$work/chain" "$work/expected" && [[ ! -s "$work/errors" ]] ||
            fail "ravelind-extract -m $method - wrote '$(cat "$work/chain")' ($(cat "$work/errors"))"
    done
}

check_python3_ravelind() {
    local deb=$1 tree=$2 depends module
    # The interpreter it was built for, and the libraries the module links; no Qt.
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "${depends,,}" != *qt* ]] || fail "python3-ravelind depends on Qt: $depends"
    for dependency in python3 libc6 libstdc++6; do
        has_dependency "$depends" "$dependency" || fail "Depends lacks $dependency: $depends"
    done
    module=$(cd "$tree" && find . -name '_ravelind.*.so')
    [[ "$module" == ./usr/lib/python3/dist-packages/ravelind/_ravelind.cpython-*-linux-gnu.so ]] ||
        fail "python3-ravelind: the module is at '$module'"
    local expected contents
    expected="$module
./usr/lib/python3/dist-packages/ravelind/__init__.py
./usr/lib/python3/dist-packages/ravelind/__init__.pyi
./usr/lib/python3/dist-packages/ravelind/py.typed
./usr/share/doc/python3-ravelind/changelog.gz
./usr/share/doc/python3-ravelind/copyright"
    expected=$(LC_ALL=C sort <<<"$expected")
    contents=$(cd "$tree" && find . ! -type d | LC_ALL=C sort)
    [[ "$contents" == "$expected" ]] || fail "python3-ravelind: contents differ:"$'\n'"$contents"
    # The system's interpreter imports the package from where it is installed, alone, and
    # reads a record with it.
    local dist=$tree/usr/lib/python3/dist-packages
    [[ "$(cd "$work" && PYTHONPATH=$dist PYTHONNOUSERSITE=1 /usr/bin/python3 -I -c \
        "import sys; sys.path.insert(0, '$dist'); import ravelind; print(ravelind.__version__)")" \
        == "$version" ]] || fail "python3-ravelind: the installed package does not import"
    printf '%s\n' "LOCUS       TEST" "ORIGIN" "        1 mkvl aagt" "//" >"$work/python-record"
    [[ "$(cd "$work" && /usr/bin/python3 -I -c "import sys; sys.path.insert(0, '$dist')
import ravelind
print(*(r.chain.decode() for r in ravelind.records('python-record', keep_case=True)))")" == mkvlaagt ]] ||
        fail "python3-ravelind: the installed package does not read a record"
}

# The packaged program on a virtual display without a window manager: at the screen's density
# and at twice it, its window must be shown with its top-left corner at 378, 236 in the
# screen's pixels. Xvfb picks a free display number and reports it on descriptor 3.
check_window_on_x() {
    local program=$1
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    mkdir -m 700 "$work/runtime"
    for scale in 1 2; do
        env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
            XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/program.log" 2>&1 &
        local pid=$! shown=
        pids+=("$pid")
        for _ in $(seq 150); do
            kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
            if xwininfo -name Ravelind >"$work/window" 2>/dev/null &&
                grep -q 'Map State: IsViewable' "$work/window"; then
                shown=yes
                break
            fi
            sleep 0.1
        done
        [[ -n "$shown" ]] || fail "no window named Ravelind was shown"
        local window corner
        window=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' "$work/window")
        # The desktop matches a window to its entry by the window's class.
        xprop -id "$window" WM_CLASS | grep -q '"ravelind"' || fail "window class is not ravelind"
        corner=$(awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                      END {print x "," y}' "$work/window")
        [[ "$corner" == 378,236 ]] || fail "at scale $scale the window is at $corner, not 378,236"
        kill -0 "$pid" 2>/dev/null || fail "the program ended after showing its window"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        # The next start must not find this window.
        for _ in $(seq 50); do
            xwininfo -name Ravelind >/dev/null 2>&1 || break
            sleep 0.1
        done
        ! xwininfo -name Ravelind >/dev/null 2>&1 || fail "the window of scale $scale stays shown"
    done
}

# check_tree BUILD LABEL: makes the packages of the tree BUILD and checks each; the tree makes
# the command line's package, and the window's exactly when it builds the window.
check_tree() {
    local tree=$1 label=$2 debs expected packages=()
    (cd "$tree" && cpack -G DEB -B "$work/out-$label" >"$work/cpack-$label.log" 2>&1) || {
        cat "$work/cpack-$label.log" >&2
        fail "cpack failed in $tree"
    }
    debs=("$work/out-$label"/*.deb)
    [[ -e "${debs[0]}" ]] || fail "cpack made no package in $tree"
    for deb in "${debs[@]}"; do
        packages+=("$(dpkg-deb -f "$deb" Package)")
        check_package "$deb" "$work/root-$label-${packages[-1]}"
    done
    mapfile -t packages < <(printf '%s\n' "${packages[@]}" | LC_ALL=C sort)
    expected=ravelind-extract
    [[ "$(cached "$tree" RAVELIND_GUI)" == ON ]] && expected="ravelind $expected"
    [[ "$(cached "$tree" RAVELIND_PYTHON_MODULE)" == ON ]] && expected="python3-ravelind $expected"
    [[ "${packages[*]}" == "$expected" ]] ||
        fail "$tree made the packages '${packages[*]}', not '$expected'"
    echo "package test: ${#debs[@]} package(s) of $label passed: ${packages[*]}"
}

check_tree "$build" "$(basename "$build")"
# The same sources without the window (the preset command-line, in a tree of its own): the
# command line's package alone.
if [[ "$(cached "$build" RAVELIND_GUI)" == ON ]]; then
    sources=$(cached "$build" CMAKE_HOME_DIRECTORY)
    cli_tree=$work/without-window
    echo "package test: building $sources without the window"
    {
        (cd "$sources" && cmake --preset command-line -B "$cli_tree" \
            -DRAVELIND_PACKAGE_CONTACT="$(cached "$build" RAVELIND_PACKAGE_CONTACT)") &&
            cmake --build "$cli_tree" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
    } >"$work/without-window.log" 2>&1 || {
        cat "$work/without-window.log" >&2
        fail "the tree without the window did not build"
    }
    check_tree "$cli_tree" without-window
fi
