#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds everything and runs every test and check, with
# CMAKE_BUILD_PARALLEL_LEVEL jobs when set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/tsan.sh"
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/lint.sh" "$root/build"
bash "$root/scripts/package-test.sh" "$root/build"
bash "$root/scripts/python-package-test.sh"
