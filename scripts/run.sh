#!/usr/bin/env bash
# Installs what building and running need, builds the programs (the preset default, tree
# build/default) and starts the window. Builds with CMAKE_BUILD_PARALLEL_LEVEL jobs when set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh" --run
cd "$root"
cmake --preset default
cmake --build --preset default --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec "$root/build/default/ravelind"
