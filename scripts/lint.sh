#!/usr/bin/env bash
# Fails on a formatting difference from .clang-format, on an include that runs up a layer or
# closes a circle (scripts/check-includes.py), and on any finding of the checks that
# .clang-tidy enables. Needs a configured and built tree (default build/): clang-tidy reads its
# compile database and the moc files that the build generates.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
cd "$root"

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files as formatted"

# No include runs up a layer, and no two units include each other.
python3 "$root/scripts/check-includes.py"

# The catalogs as msgfmt checks them (the tests also hold them to the program's texts).
for catalog in po/*.po; do
    msgfmt --check -o /dev/null "$catalog"
done
echo "msgfmt: every catalog of po/ checked"

# The program's own code and its tests; bench/ and fuzz/ are tools around it.
mapfile -t units < <(git ls-files -- 'extraction/*.cpp' 'frontend/*.cpp' 'batch/*.cpp' 'cli/*.cpp' 'python/*.cpp' 'components/*.cpp' \
    'window/*.cpp' 'tests/*.cpp' Project1.cpp)
missing=()
for unit in "${units[@]}"; do
    grep -qF "\"file\": \"$root/$unit\"" "$build/compile_commands.json" || missing+=("$unit")
done
if ((${#missing[@]} > 0)); then
    echo "lint: not in $build/compile_commands.json (configure with the GUI and the tests):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\0' "${units[@]}" |
    xargs -0 -n 1 -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" clang-tidy --quiet -p "$build" >"$log" 2>&1; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" >&2
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: ${#units[@]} files without findings"
