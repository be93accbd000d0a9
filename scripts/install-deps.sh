#!/usr/bin/env bash
# Installs whatever Debian package of debian-packages.txt is missing, without asking:
#   install-deps.sh           every package (building, running, tests and checks)
#   install-deps.sh --run     only what building and running the programs needs
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
only_run=
case "${1:-}" in
    "") ;;
    --run) only_run=yes ;;
    *) echo "usage: install-deps.sh [--run]" >&2; exit 2 ;;
esac

missing=()
while read -r package group _; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    [[ -n "$only_run" && "$group" == tests ]] && continue
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done <"$here/debian-packages.txt"

if ((${#missing[@]} == 0)); then
    exit 0
fi
echo "Installing: ${missing[*]}"
if [[ "$(id -u)" -eq 0 ]]; then
    as_root=()
else
    as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
