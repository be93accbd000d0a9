#!/usr/bin/env bash
# Installs what is missing, then configures and builds the tree build/ (extra cmake arguments pass on).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" "$@"
cmake --build "$root/build" --parallel "$(nproc)"
