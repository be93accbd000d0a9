#!/usr/bin/env bash
# Installs what is missing, then configures and builds the tree build/ (preset tests: the program,
# every test and the benchmarks); extra arguments pass on to cmake. Builds with
# CMAKE_BUILD_PARALLEL_LEVEL jobs when set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cd "$root"
cmake --preset tests "$@"
cmake --build --preset tests --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
